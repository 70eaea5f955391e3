/*
 * Keeps a finite-state acceptor in flat tables, reads and writes it in a binary and a text form,
 * and runs it over a word array to merge accepted runs in place. Load or Import fills the tables,
 * and MaxPR then walks them through Next. Both readers let in only existing states as targets, so
 * MaxPR can index by a next state without testing it. Until one of them has succeeded there are no
 * states, and MaxPR merges nothing.
 */
#include "Utility/FSA.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Utility/BinaryFile.h"
#include "Utility/LexTable.h"

CFSA::CFSA() = default;
CFSA::~CFSA() = default;

// Leaves no state accepting and every transition at -1, the default of _transitive, so Import has
// to fill in only what its file lists.
void CFSA::Reset(int nStates, int nInputs)
{
    m_nStateCount = nStates;
    m_nInputSetSize = nInputs;
    m_pStateAccepted.assign(nStates, 0);
    m_pPosIdAccepted.assign(nStates, 0);
    m_pTransData.assign(static_cast<size_t>(nStates) * nInputs, _transitive());
}

bool CFSA::Load(const char* sFilename)
{
    CBinReader reader;
    if (!reader.Open(sFilename)) return false;
    int32_t m = 0, n = 0;
    if (!reader.Read(m) || !reader.Read(n) || m < 0 || n < 0)
        return LexTableFail("Damaged acceptor file", sFilename);
    // Two states and three inputs must leave 8 * 2 + 4 * 6 = 40 bytes. Testing this before the
    // arrays are read keeps a wrong count from causing a huge allocation, and in 64 bits the sum
    // of two int32 counts cannot overflow.
    const uint64_t nCells = static_cast<uint64_t>(n) * static_cast<uint64_t>(m);
    if (reader.Left() != 8 * static_cast<uint64_t>(n) + 4 * nCells)
        return LexTableFail("Damaged acceptor file", sFilename);
    std::vector<int32_t> accepted, tags, next;
    reader.ReadArray(accepted, n);
    reader.ReadArray(tags, n);
    reader.ReadArray(next, nCells);
    for (int32_t s : next)
        if (s < -1 || s >= n) return LexTableFail("Damaged acceptor file", sFilename);

    m_nStateCount = n;
    m_nInputSetSize = m;
    m_pStateAccepted.swap(accepted);
    m_pPosIdAccepted.swap(tags);
    m_pTransData.resize(nCells);
    for (size_t i = 0; i < nCells; ++i) m_pTransData[i].state_to = next[i];
    return true;
}

bool CFSA::Save(const char* sFilename) const
{
    // Inputs go before states, as Load reads them. A _transitive is a single int32_t, so the raw
    // cells match the int32 array that Load expects.
    CBinWriter writer;
    if (!writer.Open(sFilename)) return false;
    writer.Write<int32_t>(m_nInputSetSize);
    writer.Write<int32_t>(m_nStateCount);
    writer.WriteArray(m_pStateAccepted.data(), m_pStateAccepted.size());
    writer.WriteArray(m_pPosIdAccepted.data(), m_pPosIdAccepted.size());
    writer.WriteArray(m_pTransData.data(), m_pTransData.size());
    return writer.Commit();
}

namespace {

// Whitespace-separated integers of a line.
std::vector<long> LineNumbers(const char* sLine)
{
    std::vector<long> values;
    const char* p = sLine;
    while (*p) {
        char* pEnd = nullptr;
        long v = std::strtol(p, &pEnd, 10);
        // strtol found no number at p. Stepping over one character keeps the loop moving and lets
        // a line of plain words give an empty list.
        if (pEnd == p) {
            ++p;
            continue;
        }
        values.push_back(v);
        p = pEnd;
    }
    return values;
}

}  // namespace

bool CFSA::Import(const char* sFilename)
{
    FILE* fp = sFilename ? std::fopen(sFilename, "rb") : nullptr;
    if (!fp) return false;
    char sLine[1024];
    std::vector<std::vector<long>> head;
    while (head.size() < 9 && std::fgets(sLine, sizeof sLine, fp)) head.push_back(LineNumbers(sLine));
    long n = head.size() > 1 && !head[1].empty() ? head[1][0] : -1;
    long m = head.size() > 3 && !head[3].empty() ? head[3][0] : -1;
    // The single limits are tested before the product, which keeps n * m within 2^32. With 256
    // inputs, 65536 states are the limit.
    if (head.size() < 9 || n < 0 || m < 0 || m > kMaxInputs || n > kMaxCells || n * m > kMaxCells) {
        std::fclose(fp);
        return LexTableFail("Bad acceptor text head", sFilename);
    }
    Reset(static_cast<int>(n), static_cast<int>(m));
    const std::vector<long>& accepted = head[5];
    const std::vector<long>& tags = head[7];
    // States and tags pair up by position: a skipped state also skips its tag, and a state without
    // a tag keeps 0.
    for (size_t k = 0; k < accepted.size(); ++k) {
        long s = accepted[k];
        if (s < 0 || s >= n) continue;
        m_pStateAccepted[s] = 1;
        if (k < tags.size()) m_pPosIdAccepted[s] = static_cast<int32_t>(tags[k]);
    }
    while (std::fgets(sLine, sizeof sLine, fp)) {
        std::vector<long> t = LineNumbers(sLine);
        if (t.size() < 3) continue;
        if (t[0] < 0 || t[0] >= n || t[1] < 0 || t[1] >= m || t[2] < 0 || t[2] >= n) continue;
        m_pTransData[static_cast<size_t>(t[0]) * m + t[1]].state_to = static_cast<int32_t>(t[2]);
    }
    std::fclose(fp);
    return true;
}

bool CFSA::Export(const char* sFilename) const
{
    FILE* fp = sFilename ? std::fopen(sFilename, "wt") : nullptr;
    if (!fp) return false;
    std::fprintf(fp, "state count\n%d\ninput size\n%d\nAccepted State\n", m_nStateCount, m_nInputSetSize);
    for (int s = 0; s < m_nStateCount; ++s)
        if (m_pStateAccepted[s] == 1) std::fprintf(fp, "%d\t", s);
    std::fprintf(fp, "\nAccepted POS\n");
    // The same filter in the same order as above puts each tag at the position of its state, as
    // Import needs.
    for (int s = 0; s < m_nStateCount; ++s)
        if (m_pStateAccepted[s] == 1) std::fprintf(fp, "%d\t", m_pPosIdAccepted[s]);
    std::fprintf(fp, "\nTransitive State-Input-NextState\n");
    for (int s = 0; s < m_nStateCount; ++s)
        for (int i = 0; i < m_nInputSetSize; ++i) {
            int nNext = Next(s, i);
            if (nNext >= 0) std::fprintf(fp, "%d\t%d\t%d\n", s, i, nNext);
        }
    bool bOk = !std::ferror(fp);
    return (std::fclose(fp) == 0) && bOk;
}

int CFSA::MaxPR(word_t* pWords, int& nCount, int nHandle, std::vector<int>& vecMerged) const
{
    vecMerged.clear();
    if (!pWords || nCount <= 0) return 0;
    int nState = 0, i = 0, nStart = 0, nLast = 0, nTag = 0, nRemoved = 0;
    auto moveDown = [&](int from, int to) {
        if (nRemoved > 0)
            for (int k = from; k <= to; ++k) pWords[k - nRemoved] = pWords[k];
    };
    // With no states there is no transition: every run fails at once.
    while (i < nCount) {
        int nNext = m_nStateCount > 0 ? Next(nState, pWords[i].POS_id) : -1;
        if (nNext != -1) {
            if (m_pStateAccepted[nNext] == 1) {
                nLast = i;
                nTag = m_pPosIdAccepted[nNext];
            }
            nState = nNext;
        } else {
            // True when the accepted part spans at least two words. A value of nLast left from an
            // earlier run cannot pass, since nStart has moved beyond it.
            if (nLast > nStart) {
                int nTo = nStart - nRemoved;
                if (nRemoved > 0) pWords[nTo] = pWords[nStart];
                pWords[nTo].end = pWords[nLast].end;
                pWords[nTo].handle = nHandle;
                pWords[nTo].type = static_cast<unsigned char>(nTag);
                vecMerged.push_back(nTo);
                nRemoved += nLast - nStart;
                nStart = nLast + 1;
                // Words read past nLast are read again from state 0. If words 0 and 1 of five
                // merge and word 2 has no transition, word 0 takes the end of word 1, nRemoved
                // becomes 1 and word 2 then moves to slot 1.
                i = nLast;
            } else {
                moveDown(nStart, i);
                nStart = i + 1;
            }
            nState = 0;
        }
        ++i;
    }
    // The array ended inside a run: its words stay as they are.
    moveDown(nStart, nCount - 1);
    nCount -= nRemoved;
    return 0;
}
