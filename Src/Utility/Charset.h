#ifndef QV_UTILITY_CHARSET_H
#define QV_UTILITY_CHARSET_H

// One type byte per character code ("charset.type"): a one-byte character has
// its byte as code, a GBK character lead x 256 + trail. The atom builder
// gives the type numbers their meaning.
//
// File: int32 entry count of the last import, then 65,536 type bytes.

#include <cstdint>
#include <vector>

class CCharset {
public:
    CCharset();
    virtual ~CCharset();

    // Lines "character type"; tab, LF, CR and blank always get type 28.
    // Returns the number of lines taken, 0 when the file cannot be opened.
    int Import(const char* sFilename);
    int Export(const char* sFilename) const;
    bool Save(const char* sFilename) const;
    // False, table kept, when the file cannot be read or is not 65,540 bytes.
    bool Load(const char* sFilename);

    // -1 for a code outside 0..65535.
    int GetType(int nChar) const { return (nChar < 0 || nChar >= kCodeCount) ? -1 : m_pData[nChar]; }
    // Type of the first character of the text (-1 for a null text).
    int GetType(const char* sChar) const;

    static const int kBlankType = 28;
    static const int kCodeCount = 65536;

private:
    std::vector<uint8_t> m_pData;
    int m_nSize = 0;
};

#endif
