#ifndef QV_UTILITY_NUM2FONTSIZE_H
#define QV_UTILITY_NUM2FONTSIZE_H

// Font-size names of the report checker: the size a Word document stores
// ("w:sz", in half points) to its name (UTF-8, e.g. 小四 for 24) and back.
// "Font/FontSize.dat": a header line, then "name number" per line. A later
// line for a number replaces its name; one number may have several names.

#include <map>
#include <mutex>
#include <string>

class CNum2FontSize {
public:
    CNum2FontSize() = default;
    ~CNum2FontSize() = default;
    CNum2FontSize(const CNum2FontSize&) = delete;
    CNum2FontSize& operator=(const CNum2FontSize&) = delete;

    // Replaces the table by the file; the number of names held afterwards.
    // -1 (table unchanged) when it cannot be opened. Lines without a
    // decimal number after the name are skipped.
    int Import(const char* sFilename);
    // The number's name, owned by the table; for a number without one its
    // decimal digits, which stay valid for the table's life and may be asked
    // for by several threads at once.
    const char* GetFontSizeName(int nSize);
    // The name's number; 0 for a name not in the table (or null).
    int GetFontSizeNum(const char* sName) const;

    std::map<int, std::string> m_mapFontSize2Name;
    std::map<std::string, int> m_mapName2FontSize;

private:
    std::mutex m_hDigits;
    std::map<int, std::string> m_mapDigits;  // texts handed out for unnamed numbers
};

#endif
