#ifndef QV_UTILITY_PROFILE_H
#define QV_UTILITY_PROFILE_H

// Single values of a sectioned key file ("[section]" headers, "key = value"
// or "key: value" lines; ";" and "#" start comments). Each call opens the
// file, works and closes it; a write rewrites the whole file through a
// temporary file renamed over it, copying every other line byte for byte.
// Keys and section names compare exactly; white space inside a header's
// brackets and around a key does not count. No locking: two writers of one
// file at once can lose one another's change.

#include <string>

class Profile {
public:
    // A null path gives an empty name (every read gives the default).
    explicit Profile(const char* sPath);

    // The value of key in section (null: the first key of that name in any
    // section), or the default when the key, its value or the file is missing.
    int fn_iReadInt(const char* sSection, const char* sKey, int nDefault) const;
    float fn_fReadFloat(const char* sSection, const char* sKey, float fDefault) const;
    // Copies the value (else the default) into sOut, cut to nSize - 1 bytes;
    // returns its length. 0, buffer untouched, for a null buffer, a size of 0
    // or less or a null default.
    int fn_iReadString(const char* sSection, const char* sKey, const char* sDefault, char* sOut, int nSize) const;

    // Sets key in section ("%d", "%f", "%s"): replaces its line, else adds it
    // at the end of the section, else appends the section and the line.
    // 1 when the file was rewritten; 0 for a null key or a file that cannot
    // be read or written (the old content then stays).
    int fn_iWriteInt(const char* sSection, const char* sKey, int nValue) const;
    int fn_iWriteFloat(const char* sSection, const char* sKey, float fValue) const;
    int fn_iWriteString(const char* sSection, const char* sKey, const char* sValue) const;

    // In place; a null text is ignored. Blank, tab, CR and LF count as space.
    static void fn_vFilterLRSpace(char* s);
    static void fn_vFilterSpace(char* s);
    static void fn_vReverse(char* s);
    // Digits of nValue in base 2..36 (0-9 then A-Z), minus sign first; 1, or 0
    // (nothing written) for another base or a null buffer. 34 bytes suffice.
    static int fn_pIntToString(int nValue, char* sOut, int nBase);
    // "%f"; 1, or 0 for a null buffer. 48 bytes suffice.
    static int fn_pFloatToString(float fValue, char* sOut);

private:
    // The value of the first counting entry of key, false when none.
    bool Find(const char* sSection, const char* sKey, std::string& sValue) const;
    int Write(const char* sSection, const char* sKey, const std::string& sEntryLine) const;

    std::string m_sPath;
};

#endif
