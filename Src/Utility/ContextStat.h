#ifndef QV_UTILITY_CONTEXTSTAT_H
#define QV_UTILITY_CONTEXTSTAT_H

// Tag transition statistics: how often tag b follows tag a, how often each
// tag starts a pair, and the total; the tagger asks for smoothed transition
// probabilities.
//
// ".ctx" file: uint8 n, [n names of 100 bytes, only when written with names],
// int32 total, int32 freq[n], int32 count[n][n] (row = previous tag).

#include <cstdint>
#include <string>
#include <vector>

class CPOSmap;

class CContextStat {
public:
    CContextStat();
    virtual ~CContextStat();

    // Whether the file holds names is not recorded in it: the caller says.
    // False, table kept, when the file cannot be opened or does not have the
    // layout's size.
    bool Load(const char* sFilename, bool bSymbol = false);
    // Writes the ".ctx" file and its text dump "<sFilename>.shw".
    bool Save(const char* sFilename, const CPOSmap* pMap);
    // Only the text dump.
    bool Export(const char* sFilename, const CPOSmap* pMap) const;

    // Sorts the names in place (ASCII case ignored) and keeps copies of them;
    // counts start at zero. False when n is outside 0..255.
    bool SetSymbol(int n, const char** sSymbol);
    bool SetSymbol(unsigned char n);

    bool Add(const char* sPrev, const char* sNext, int nFreq);
    bool Add(unsigned char nPrev, unsigned char nNext, int nFreq);
    int GetFrequency(const char* sSymbol) const;
    int GetFrequency(unsigned char nSymbol) const;
    double GetContextPossibility(const char* sPrev, const char* sNext) const;
    double GetContextPossibility(unsigned char nPrev, unsigned char nNext) const;
    bool Destroy();

    unsigned char GetTableLen() const { return m_nTableLen; }
    // Grows with every change of the counts, so a caller that keeps values
    // derived from them knows when to derive them again.
    uint64_t GetVersion() const { return m_nVersion; }
    int GetTotalFreq() const { return m_nTotalFreq; }

    static const size_t kNameSize = 100;

private:
    int FindSymbol(const char* sSymbol) const;
    int Count(int a, int b) const { return m_aContextArray[static_cast<size_t>(a) * m_nTableLen + b]; }
    bool WriteDump(const char* sFilename, const CPOSmap* pMap) const;

    unsigned char m_nTableLen = 0;
    std::vector<std::string> m_pSymbolTable;  // empty when the table has no names
    std::vector<int32_t> m_aContextArray;     // n x n, row by row
    std::vector<int32_t> m_aTagFreq;
    int32_t m_nTotalFreq = 0;
    uint64_t m_nVersion = 0;
};

#endif
