/*
 * Maps ids to texts held in one growing buffer. Added texts first collect as pairs of id and
 * offset; BuildOffsets then turns the pairs into an array indexed by id, which GetWord reads. The
 * call order is therefore AddWordInit, AddWord for each text, AddWordComplete. The two Import
 * methods fill the same state from a file or from records, Load and Save move it to and from a
 * binary file, and Export writes the texts as plain lines.
 */
#include "Utility/WordList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Encript/CipherKeys.h"
#include "Encript/VDKEncript.h"
#include "Utility/BinaryFile.h"
#include "Utility/Log.h"
#include "Utility/PDAT.h"
#include "Utility/Progress.h"

namespace {

const size_t kBufferStep = 1024000;
const size_t kPairStep = 10000;

void Encipher(char* pData, size_t nLen)
{
    // Load and Save both come through here, so the cipher must undo itself when applied twice with
    // the same key.
    CVDKEncript cipher(QV_WORDLIST_KEY);
    cipher.Encrypt(pData, nLen);
}

}  // namespace

CWordList::CWordList(bool bEncript, CPDAT* pDict) : m_pDict(pDict), m_bEncript(bEncript)
{
    AddWordInit();
}

CWordList::~CWordList() = default;

// Starts a new list but reuses the memory of the last one. The old offset array also stays until
// the offsets are next built.
int CWordList::AddWordInit()
{
    m_nSize = 0;
    m_nWordListDataSize = 0;
    m_bAddCompleted = false;
    m_vecPair.clear();
    if (m_vecPair.capacity() == 0) m_vecPair.reserve(kPairStep);
    if (m_pWordListBuf.empty()) m_pWordListBuf.resize(kBufferStep);
    return 1;
}

void CWordList::Append(const char* sText, int nId, std::vector<word_elem>& vecPairs)
{
    size_t nLen = std::strlen(sText);
    // Offsets are 32-bit, so the data may not grow past INT32_MAX. A refused text leaves pairs,
    // count and bound unchanged.
    if ((size_t)m_nWordListDataSize + nLen + 1 > (size_t)INT32_MAX) {
        WriteError("Word list buffer full: a text was not stored");
        return;
    }
    if (vecPairs.size() + 1 >= vecPairs.capacity()) vecPairs.reserve(vecPairs.capacity() + kPairStep);
    vecPairs.push_back({nId, m_nWordListDataSize});
    size_t nNeed = (size_t)m_nWordListDataSize + nLen + 1;
    // The buffer stays strictly larger than the data, so the index of the next free byte is valid.
    // With 1024000 bytes allocated and 1024000 needed, the difference 0 still gives one step,
    // making 2048000.
    if (nNeed >= m_pWordListBuf.size()) {
        size_t nSteps = (nNeed - m_pWordListBuf.size()) / kBufferStep + 1;
        m_pWordListBuf.resize(m_pWordListBuf.size() + nSteps * kBufferStep);
    }
    std::memcpy(&m_pWordListBuf[m_nWordListDataSize], sText, nLen + 1);
    m_nWordListDataSize += (int)(nLen + 1);
    m_nSize++;
    if (nId + 1 > m_nBound) m_nBound = nId + 1;
}

int CWordList::AddWord(const char* sText, int nId)
{
    if (!sText) return 1;
    if (nId < 0) {
        // The text itself stays out of the log: lists may hold sensitive terms.
        WriteLog("Word list: a word the dictionary does not know was not stored");
        return 1;
    }
    Append(sText, nId, m_vecPair);
    return 1;
}

int CWordList::AddWord(const char* sWord)
{
    if (!sWord) return 1;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sWord);
    // Skips a UTF-8 byte order mark, which would keep a file's first word from matching. A shorter
    // string ends the test at its NUL.
    if (p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) sWord += 3;
    return AddWord(sWord, m_pDict ? m_pDict->Find(sWord) : -1);
}

void CWordList::BuildOffsets(const std::vector<word_elem>& vecPairs)
{
    // Ids without a pair keep offset 0. If an id occurs twice the later pair wins, though both
    // texts stay in the buffer and in the count.
    m_pData.assign((size_t)m_nBound + 1, 0);
    for (const word_elem& e : vecPairs) m_pData[e.handle] = e.nWordIndex;
}

int CWordList::AddWordComplete()
{
    // After Load the pair list is empty, so a rebuild would zero the loaded offsets; the flag
    // prevents that.
    if (m_bAddCompleted) return 1;
    BuildOffsets(m_vecPair);
    m_bAddCompleted = true;
    return 1;
}

const char* CWordList::GetWord(int nId) const
{
    if (nId < 0 || nId >= m_nBound || (size_t)nId >= m_pData.size()) return "";
    int32_t nOffset = m_pData[nId];
    // Offsets left from before an AddWordInit may point past the texts.
    if (nOffset < 0 || nOffset >= m_nWordListDataSize) return "";
    return &m_pWordListBuf[nOffset];
}

bool CWordList::Load(const char* sFilename)
{
    CBinReader r;
    if (!sFilename || !r.Open(sFilename)) return false;
    uint32_t nSize = 0;
    int32_t nBound = 0, nData = 0;
    std::vector<int32_t> vecOffsets;
    std::vector<char> vecBuf;
    // Everything is read into locals and swapped in after the checks, so a failed load leaves the
    // current list intact. Each text takes at least its NUL byte, hence the count cannot exceed
    // the data size.
    bool bOk = r.Read(nSize) && r.ReadCount(nBound, sizeof(int32_t)) &&
               r.ReadArray(vecOffsets, (size_t)nBound + 1) && r.ReadCount(nData, 1) &&
               r.ReadArray(vecBuf, (size_t)nData) && r.AtEnd() && nSize <= (uint32_t)nData;
    if (bOk && m_bEncript) Encipher(vecBuf.data(), vecBuf.size());
    // A NUL past the data ends the last text even when the file was written
    // with the other cipher flag; every offset must point into the data.
    vecBuf.push_back('\0');
    for (int32_t i = 0; bOk && i < nBound; i++) bOk = vecOffsets[i] == 0 || (vecOffsets[i] > 0 && vecOffsets[i] < nData);
    if (!bOk) {
        FailWithHostText("Invalid word list file ", sFilename);
        return false;
    }
    m_nSize = nSize;
    m_nBound = nBound;
    m_pData.swap(vecOffsets);
    m_pWordListBuf.swap(vecBuf);
    m_nWordListDataSize = nData;
    m_vecPair.clear();
    m_bAddCompleted = true;
    return true;
}

bool CWordList::Save(const char* sFilename)
{
    if (!sFilename) return false;
    CBinWriter w;
    if (!w.Open(sFilename)) return false;
    // A list never completed writes zero offsets.
    std::vector<int32_t> vecOffsets((size_t)m_nBound + 1, 0);
    for (size_t i = 0; i < (size_t)m_nBound && i < m_pData.size(); i++) vecOffsets[i] = m_pData[i];
    // Enciphers a copy, because GetWord goes on reading the plain texts in the member buffer.
    std::vector<char> vecBuf(m_pWordListBuf.begin(), m_pWordListBuf.begin() + m_nWordListDataSize);
    if (m_bEncript) Encipher(vecBuf.data(), vecBuf.size());
    w.Write((uint32_t)m_nSize);
    w.Write((int32_t)m_nBound);
    w.WriteArray(vecOffsets.data(), vecOffsets.size());
    w.Write((int32_t)m_nWordListDataSize);
    w.WriteArray(vecBuf.data(), vecBuf.size());
    return w.Commit();
}

int CWordList::Import(const char* sFilename, CPDAT* pDict)
{
    CDictListFiles files(sFilename, "_wordlist_export.txt");
    if (!files.IsOpen()) return 0;
    if (pDict) m_pDict = pDict;
    AddWordInit();
    char sLine[1024];
    std::string sEntry;
    int nCounter = 1;
    const bool bGBK = !m_pDict || m_pDict->GetMode() != CPDAT::MODE_BYTE;
    while (std::fgets(sLine, sizeof(sLine), files.List())) {
        if (!GetDictListEntry(sLine, sEntry, bGBK)) continue;
        WriteDictListEntry(files.Export(), sEntry);
        // Counts accepted entries, not raw lines: at the 100th, nCounter goes from 100 to 101 and
        // 100 is printed.
        if (nCounter++ % 100 == 0) ImportProgress("Line %d\r", nCounter - 1);
        AddWord(sEntry.c_str());
    }
    AddWordComplete();
    return (int)m_nSize;
}

int CWordList::Import(const std::vector<WORD_INFO>& vecWords, CPDAT* pDict, bool bKeepInfo)
{
    if (!pDict) return 0;
    m_nSize = 0;
    m_nWordListDataSize = 0;
    if (m_pWordListBuf.empty()) m_pWordListBuf.resize(kBufferStep);
    std::vector<word_elem> vecPairs;
    vecPairs.reserve(kPairStep);
    m_nBound = 0;
    for (const WORD_INFO& info : vecWords) {
        int nId = pDict->Find(info.word.c_str());
        // Skipped records are not counted, so the result can be smaller than the input.
        if (nId < 0) continue;
        Append(bKeepInfo ? info.store_info.c_str() : info.word.c_str(), nId, vecPairs);
    }
    // Room for the highest id even when the dictionary counts fewer words.
    m_nBound = std::max(m_nBound, (int)pDict->GetItemCount());
    BuildOffsets(vecPairs);
    // A later AddWordComplete rebuilds the same offsets.
    m_vecPair.swap(vecPairs);
    return (int)m_nSize;
}

// The ids come from pDict but the texts from this list, so both must number the words alike. An id
// at or past the bound gives an empty line.
int CWordList::Export(const char* sFilename, CPDAT* pDict, const char* sFilterFile)
{
    if (!pDict) pDict = m_pDict;
    int n = pDict ? (int)pDict->GetItemCount() : 0;
    std::vector<bool> vecMarked((size_t)n, false);
    if (sFilterFile && pDict) {
        if (FILE* fpFilter = std::fopen(sFilterFile, "rb")) {
            char sLine[1024], sToken[1024];
            while (std::fgets(sLine, sizeof(sLine), fpFilter)) {
                if (std::sscanf(sLine, "%1023s", sToken) != 1) continue;
                int nId = pDict->Find(sToken);
                // A token filters only if it starts with a non-ASCII byte and has three or more
                // bytes, so a single two-byte GBK character does not.
                if (nId >= 0 && nId < n && (unsigned char)sToken[0] >= 0x80 && std::strlen(sToken) >= 3)
                    vecMarked[nId] = true;
            }
            std::fclose(fpFilter);
        }
    }
    FILE* fp = sFilename ? std::fopen(sFilename, "wt") : nullptr;
    if (!fp) {
        ImportProgress("Error open file %s.\n", sFilename ? sFilename : "");
        return 1;
    }
    for (int i = 0; i < n; i++)
        if (!vecMarked[i]) std::fprintf(fp, "%s\n", GetWord(i));
    bool bOk = !std::ferror(fp);
    // ferror must be read before fclose ends the stream. fclose stands first in the condition so
    // that it runs even after a write error.
    return (std::fclose(fp) == 0) && bOk ? 0 : 1;
}
