/*
 * Sets up and clears the finder's tables, maps words to handles and fills the extraction slots. A
 * new word's handle comes from m_trie and is copied into m_mapHandle by AddToRegistry, so that
 * Lookup needs only the map. Add relies on Find for both the hit and the insertion point, which
 * keeps its lists ascending without a sort. Candidates and registry have to be emptied together,
 * because a handle is also an index into m_vecWordAV.
 */
#include "Utility/KeyWordFinder.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "Utility/PDAT.h"
#include "Utility/StrUtility.h"
#include "Utility/Trie.h"
#include "Utility/Unigram.h"

namespace {

// (total x 10) / items; a table without items makes no word frequent.
int64_t FrequentThreshold(const CUnigram* pUnigram)
{
    if (!pUnigram || pUnigram->GetItemCount() <= 0) return std::numeric_limits<int64_t>::max();
    // Ten times the mean frequency: a total of 1000 over 50 items gives 200. Widening before the
    // multiplication keeps the product in 64 bits.
    return static_cast<int64_t>(pUnigram->GetTotalFreq()) * 10 / pUnigram->GetItemCount();
}

}  // namespace

CKeyWordFinder::CKeyWordFinder(CUnigram* pUnigram, const char* sUserDefPos, unsigned int nFuncRequired)
    : m_nFuncRequired(nFuncRequired), m_trie(new CTrie()), m_pUnigram(pUnigram)
{
    m_nCnWordThreshold = FrequentThreshold(m_pUnigram);
    m_nEnWordThreshold = FrequentThreshold(g_pEnglishUnigram);

    std::vector<std::string> vecTags;
    if (sUserDefPos && *sUserDefPos) GetStrVector(sUserDefPos, "#", vecTags);
    if (vecTags.empty()) {
        // Without user tags m_pUserDefPos and m_pVecUserPosHandle stay null, and only the fixed
        // slots exist.
        m_pPageSiftData = new _tPageSiftData(0);
        return;
    }
    m_pUserDefPos = new CPDAT(CPDAT::MODE_GBK);
    m_pUserDefPos->AddWordInit();
    m_pVecUserPosHandle = new int[vecTags.size()];
    m_pPageSiftData = new _tPageSiftData(static_cast<unsigned int>(vecTags.size()));
    for (size_t i = 0; i < vecTags.size(); ++i) m_pVecUserPosHandle[i] = m_pUserDefPos->AddWord(vecTags[i].c_str());
    m_pUserDefPos->AddWordComplete();
}

CKeyWordFinder::~CKeyWordFinder()
{
    delete m_trie;
    delete[] m_pVecUserPosHandle;
    delete m_pUserDefPos;
    delete m_pPageSiftData;
}

void CKeyWordFinder::Reset()
{
    m_vecWordAV.clear();
    m_vecNewWordInfo.clear();
    m_vecSentInfo.clear();
    m_vecWordIDList.clear();
    // m_mapCapitalCopy and m_mapMergedCopy hold indices into m_vecNewWordInfo, so they must go
    // when that list is emptied.
    ResetRegistry();
    m_nDocLength = 0;
}

void CKeyWordFinder::ResetRegistry()
{
    delete m_trie;
    m_trie = new CTrie();
    m_mapHandle.clear();
    m_setTriedWords.clear();
    m_mapCapitalCopy.clear();
    m_mapMergedCopy.clear();
    m_setMergedThisPass.clear();
}

std::string CKeyWordFinder::RegistryKey(const std::string& sWord)
{
    // The registry's own character rule: a high byte and the next one form
    // one code; one-byte codes fold ASCII capitals.
    std::string sKey(sWord);
    for (size_t i = 0; i < sKey.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(sKey[i]);
        // The second byte of a GBK pair can lie in the range A to Z. Folding it would turn one
        // character into another, so bytes B0 41 stay as they are while "Ab" becomes "ab".
        if (c >= 0x80 && i + 1 < sKey.size())
            ++i;
        else if (c >= 'A' && c <= 'Z')
            sKey[i] = static_cast<char>(c + 32);
    }
    return sKey;
}

int CKeyWordFinder::Lookup(const std::string& sWord) const
{
    auto it = m_mapHandle.find(RegistryKey(sWord));
    return it == m_mapHandle.end() ? -1 : it->second;
}

int CKeyWordFinder::AddToRegistry(const std::string& sWord)
{
    // A word the trie does not report as new gives -1 and leaves the map alone; the handle of a
    // known word comes from Lookup.
    if (m_trie->AddTrie(sWord.c_str(), true) != CTrie::ADD_NEW) return -1;
    const int nHandle = m_trie->Find(sWord.c_str(), static_cast<int>(sWord.size()));
    m_mapHandle.emplace(RegistryKey(sWord), nHandle);
    return nHandle;
}

int CKeyWordFinder::Add(int nHandle, std::vector<_word_freq>& vecList)
{
    int nMid = 0;
    if (Find(nHandle, vecList, nMid)) {
        ++vecList[nMid].freq;
        return nMid;
    }
    // With handles 3 and 7 in the list, 5 goes in at index 1 with a count of 1; adding 5 again
    // only raises that count.
    vecList.insert(vecList.begin() + nMid, _word_freq(nHandle, 1));
    return nMid;
}

bool CKeyWordFinder::Find(int nHandle, const std::vector<_word_freq>& vecList, int& nMid)
{
    int nLow = 0, nHigh = static_cast<int>(vecList.size()) - 1;
    nMid = (nLow + nHigh) / 2;
    while (nLow <= nHigh) {
        nMid = (nLow + nHigh) / 2;
        if (vecList[nMid].handle == nHandle) return true;
        if (nHandle > vecList[nMid].handle)
            nLow = nMid + 1;
        else
            nHigh = nMid - 1;
    }
    // The last probe may lie beside the insertion point, so step back and walk up to the first
    // handle that is not smaller. Seeking 8 in 3, 7, 9 ends the search at index 2, steps back to 0
    // and stops at 2 again. An empty list gives 0.
    nMid = nMid - 2 < 0 ? 0 : nMid - 2;
    while (nMid < static_cast<int>(vecList.size()) && vecList[nMid].handle < nHandle) ++nMid;
    return false;
}

const char* CKeyWordFinder::GetExtractElement(int nType) const { return m_pPageSiftData->GetElement(nType); }

void CKeyWordFinder::SetExtractName(int nType, int nCurHandle, int nScore)
{
    char* pSlot = m_pPageSiftData->GetElement(nType);
    if (!pSlot || nCurHandle < 0 || nCurHandle >= static_cast<int>(m_vecWordAV.size())) return;
    const _tWordAV& c = m_vecWordAV[nCurHandle];
    // This is a substring test: a word that already occurs inside a longer entry is not added
    // either.
    if (strstr(pSlot, c.word.c_str())) return;
    const size_t nLen = strlen(pSlot);
    // The tag's length counts in the room test although it is not written.
    if (nLen + c.word.size() + c.pos.size() + 10 >= 600) return;
    std::string sEntry = c.word;
    if (nType == 9 || nType == 10) sEntry += "/" + std::to_string(nScore);
    sEntry += "#";
    // The 10 spare bytes above do not cover the longest score, which takes 13 with its "/" and
    // "#", so the finished entry is measured again, leaving room for the NUL.
    if (nLen + sEntry.size() >= _tPageSiftData::kSlotSize) return;
    memcpy(pSlot + nLen, sEntry.c_str(), sEntry.size() + 1);
}
