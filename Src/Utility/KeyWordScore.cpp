// Scoring: new words joined from neighbours, keyword weights, the fallback
// score, the list calls and the two steps the summary uses.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "MORVALE/System/MainSystem.h"
#include "Utility/KeyWordFinder.h"
#include "Utility/PDAT.h"
#include "Utility/StrUtility.h"
#include "Utility/Trie.h"
#include "Utility/Unigram.h"

namespace {

// Joins frequent neighbours into new words, then weights and ranks the candidates for the list
// calls. GenerateNewWordList feeds pairs to SetNewWord, which appends merged candidates to
// m_vecWordAV and to the new-word list. ComputeKeyWord scores either list into a ranking of
// indexes, filling person, author, place and organisation slots on the way. The list calls run
// these steps in that order, as merged words must exist before they can be ranked. ThresholdFilter
// and ModifyWordList work on a finished ranking.
bool IsWord(const std::string& sWord) { return g_pKALPE && g_pKALPE->IsWord(sWord.c_str()); }

// Gives 0.0 without the model, so the rarity test in SetNewWord takes the word as rare.
double UniProb(const std::string& sWord) { return g_pKALPE ? g_pKALPE->GetUniProb(sWord.c_str()) : 0.0; }

bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }

// Looks at the first byte only; an empty string is not ASCII.
bool IsAscii(const std::string& s) { return !s.empty() && static_cast<unsigned char>(s[0]) < 0x80; }

bool IsPersonTag(int nPOS) { return nPOS == 24 || nPOS == 27 || nPOS == 28; }

// Words with these tags are neither extended nor used as a partner when new words are joined.
bool NoPartnerTag(int nPOS) { return IsPersonTag(nPOS) || nPOS == 30; }

// Gives NUL for an empty string, so the tag and letter tests need no check of their own.
char FirstOf(const std::string& s) { return s.empty() ? 0 : s[0]; }

// Appends "word#" to a slot of the scoring step when there is room (and,
// with bDupTest, when the slot does not contain the word yet).
void AppendSlot(_tPageSiftData* pData, int nType, const std::string& sWord, bool bDupTest)
{
    char* pSlot = pData->GetElement(nType);
    if (!pSlot || sWord.empty()) return;
    // The test is for a substring: with "abcd#" in the slot, "bc" counts as present.
    if (bDupTest && strstr(pSlot, sWord.c_str())) return;
    const size_t nLen = strlen(pSlot);
    // Leaves room for "#" and NUL in the 601-byte slot. With 590 bytes used, a word of 8 fits
    // (599) and one of 9 is refused (600).
    if (nLen + sWord.size() + 1 >= 600) return;
    memcpy(pSlot + nLen, sWord.c_str(), sWord.size());
    pSlot[nLen + sWord.size()] = '#';
    pSlot[nLen + sWord.size() + 1] = 0;
}

}  // namespace

void CKeyWordFinder::RestoreScanState(std::vector<_tWordAV>& vecWordAV)
{
    for (_tWordAV& c : vecWordAV) c.RestoreScanState();
}

// Tries each frequent candidate with its left and right neighbours. Returns the size of the
// new-word list, entries of earlier passes included, or 0 when nothing was scanned.
int CKeyWordFinder::GenerateNewWordList()
{
    if (m_vecWordIDList.empty()) return 0;
    RestoreScanState(m_vecWordAV);
    // Lets each merged word be refreshed once more in this pass.
    m_setMergedThisPass.clear();
    // The floor counts the scanned words only: merged words of an earlier
    // pass would lower it and let a second list join more pairs.
    const size_t nScanned = static_cast<size_t>(std::count_if(
        m_vecWordAV.begin(), m_vecWordAV.end(), [](const _tWordAV& c) { return c.unit_count == 1; }));
    // The average number of positions per scanned word, at least 2: 1000 positions and 300 words
    // give a floor of 3.
    size_t nFloor = m_vecWordIDList.size() / std::max<size_t>(nScanned, 1);
    if (nFloor < 2) nFloor = 2;

    // Tests a neighbour x as partner of candidate i, where nCount is how often they stood
    // together. The pair must make up 40% of the occurrences of at least one side: 5 times
    // together is enough for frequencies 20 and 10, since 5 is at least 4. The partner also needs
    // four neighbour entries in all, so that it occurs in varied surroundings.
    auto acceptable = [&](int x, int nCount, int i) {
        if (x < 0 || x >= static_cast<int>(m_vecWordAV.size())) return false;
        const _tWordAV& X = m_vecWordAV[x];
        const _tWordAV& I = m_vecWordAV[i];
        if (X.is_stopword || nCount < 2) return false;
        if (!(nCount >= 0.4 * I.freq || nCount >= 0.4 * X.freq)) return false;
        if (X.vecLV.size() + X.vecRV.size() < 4) return false;
        if (!m_bEnglishText && X.unit_count == 1 && !IsWord(X.word)) return false;
        return !NoPartnerTag(X.pos_id);
    };

    // The size is read anew in each round, so words merged here are tried as candidates too and
    // can grow further, from two parts to three and more.
    for (size_t i = 0; i < m_vecWordAV.size(); ++i) {
        const _tWordAV& c = m_vecWordAV[i];
        if (c.is_stopword || static_cast<size_t>(std::max(c.freq, 0)) < nFloor) continue;
        if (!m_bEnglishText && c.unit_count == 1 && c.word.size() >= 5 && !IsWord(c.word)) continue;
        if (NoPartnerTag(c.pos_id)) continue;
        // English words starting with two capitals go into the new-word list without a merge. The
        // map remembers the place of each copy, so a later pass updates it and adds no second one.
        if (m_bEnglishText && c.word.size() >= 2 && IsCapital(c.word[0]) && IsCapital(c.word[1])) {
            auto it = m_mapCapitalCopy.find(static_cast<int>(i));
            if (it == m_mapCapitalCopy.end()) {
                m_mapCapitalCopy.emplace(static_cast<int>(i), m_vecNewWordInfo.size());
                m_vecNewWordInfo.push_back(c);
            } else {
                m_vecNewWordInfo[it->second] = c;
            }
        }
        // SetNewWord appends to m_vecWordAV: work on copies of the lists.
        const std::vector<_word_freq> vecLV = m_vecWordAV[i].vecLV, vecRV = m_vecWordAV[i].vecRV;
        const int n = static_cast<int>(i);
        // A pair can come up from both sides. The second time its spelling is already registered
        // or noted as tried, so no second candidate arises.
        for (const _word_freq& e : vecLV)
            if (acceptable(e.handle, e.freq, n)) SetNewWord(e.handle, n, e.freq);
        for (const _word_freq& e : vecRV)
            if (acceptable(e.handle, e.freq, n)) SetNewWord(n, e.handle, e.freq);
    }
    return static_cast<int>(m_vecNewWordInfo.size());
}

// Checks one pair in order of cost and appends the merged word if it passes. Returns -1 for a
// black-listed or overlong word and 0 in every other case, success included, so the result does
// not tell whether a word was added.
int CKeyWordFinder::SetNewWord(int nPrev, int nNext, int nFreq)
{
    const int nSize = static_cast<int>(m_vecWordAV.size());
    if (nPrev < 0 || nNext < 0 || nPrev >= nSize || nNext >= nSize) return 0;
    // These references point into m_vecWordAV and end with the push_back below; nothing may use
    // them after it.
    const _tWordAV& A = m_vecWordAV[nPrev];
    const _tWordAV& B = m_vecWordAV[nNext];
    if (A.word.empty() || B.word.empty()) return 0;
    // Two ASCII parts are joined with a blank, "machine" and "learning" to "machine learning";
    // other parts follow each other directly.
    const char* sGap = IsAscii(A.word) && IsAscii(B.word) ? " " : "";
    const std::string sWord = A.word + sGap + B.word;
    const std::string sBase = A.original_word + sGap + B.original_word;

    // A doubled character (打打) is no new word.
    if ((!IsAscii(A.word) || !IsAscii(B.word)) && A.word.size() == 2 && A.word == B.word) return 0;
    if ((kKeyBlacklistRules && g_pKeyBlackList && g_pKeyBlackList->Find(sWord.c_str()) >= 0) || sWord.size() > 40)
        return -1;
    // A word the core dictionary already holds is not new. This test applies to Chinese text only.
    if (!m_bEnglishText && g_pCoreDict && g_pCoreDict->Find(sWord.c_str()) >= 0) return 0;
    // A merged word spans at most 7 scanned words: 3 + 4 passes, 4 + 4 does not.
    if (A.unit_count + B.unit_count >= 8) return 0;
    if (A.pos.empty() || B.pos.empty()) return 0;
    const char a = A.pos[0], b = B.pos[0];
    // Refused by first tag letter: anything before a, v before d, m before q or n, and t before t.
    if (b == 'a' || (b == 'd' && a == 'v') || ((b == 'q' || b == 'n') && a == 'm') || (a == 't' && b == 't'))
        return 0;
    if ((A.pos_id == 3 || A.pos_id == 11 || A.pos_id == 12 || A.pos_id == 13) &&
        (B.pos_id == 68 || B.pos_id == 76 || b == 'd')) {
        // Both parts must be rare: p <= 419.5 / total frequency.
        const double dTotal = m_pUnigram ? static_cast<double>(m_pUnigram->GetTotalFreq()) : 0.0;
        // Without a total frequency there is no limit to compare with, so the pair is refused.
        // With a total of 1,000,000 each part may have a probability of at most 0.0004195.
        if (dTotal <= 0) return 0;
        const double t = std::log(419.5 / dTotal);
        if (!(std::log(UniProb(A.word)) <= t && std::log(UniProb(B.word)) <= t)) return 0;
    }
    // Skips spellings whose merge already failed, before the more costly work of building them.
    if (m_setTriedWords.count(RegistryKey(sWord))) return 0;
    const int nKnown = Lookup(sWord);
    // A known spelling gets no second candidate; at most its record is brought up to date with
    // later scans.
    if (nKnown >= 0) {
        RefreshMerged(nKnown, nPrev, nNext, nFreq, sWord, sBase);
        return 0;
    }

    _tWordAV merged;
    if (!BuildMerged(nPrev, nNext, nFreq, sWord, sBase, merged)) {
        // Remembered as tried without taking a handle.
        m_setTriedWords.insert(RegistryKey(sWord));
        return 0;
    }
    const int nHandle = AddToRegistry(sWord);
    // As in Register, the new handle must be the index the candidate is about to get.
    if (nHandle != static_cast<int>(m_vecWordAV.size())) return 0;
    m_setMergedThisPass.insert(nHandle);
    // Notes the place of the copy before it is appended, so the size read here is its index. The
    // parts are kept so that only the same pair can refresh the word.
    m_mapMergedCopy.emplace(nHandle, MergedCopy{m_vecNewWordInfo.size(), nPrev, nNext});
    m_vecWordAV.push_back(merged);
    m_vecNewWordInfo.push_back(std::move(merged));
    return 0;
}

void CKeyWordFinder::RefreshMerged(int nHandle, int nPrev, int nNext, int nFreq, const std::string& sWord,
                                   const std::string& sBase)
{
    // One spelling can arise from different parts, such as AB + C and A + BC; only the pair that
    // created it may refresh it. The insert stands last in the condition so that another pair does
    // not use up the word's one turn in this pass.
    auto itCopy = m_mapMergedCopy.find(nHandle);
    if (itCopy == m_mapMergedCopy.end() || itCopy->second.nPrev != nPrev || itCopy->second.nNext != nNext ||
        !m_setMergedThisPass.insert(nHandle).second)
        return;
    // Where a scan counted the merged word itself (a user word by now), its
    // record mixes both countings and stays as it is.
    const _tWordAV& old = m_vecWordAV[nHandle];
    // The same test holds for positions to which ModifyWordList has written the merged handle.
    for (int p : old.vecInvertList)
        if (p >= 0 && p < static_cast<int>(m_vecWordIDList.size()) && m_vecWordIDList[p] == nHandle) return;
    _tWordAV merged;
    // If the rebuild fails, both old records stay as they are.
    if (!BuildMerged(nPrev, nNext, nFreq, sWord, sBase, merged)) return;
    m_vecNewWordInfo[itCopy->second.nCopy] = merged;
    m_vecWordAV[nHandle] = std::move(merged);
}

// Fills merged from its two parts without touching the finder's lists. Returns false when no
// common positions are found; the contents of merged are then not to be used.
bool CKeyWordFinder::BuildMerged(int nPrev, int nNext, int nFreq, const std::string& sWord, const std::string& sBase,
                                 _tWordAV& merged) const
{
    const _tWordAV& A = m_vecWordAV[nPrev];
    const _tWordAV& B = m_vecWordAV[nNext];
    merged = _tWordAV(sWord, "n_new", 32, A.unit_count + B.unit_count);
    merged.is_stopword = false;
    merged.original_word = sBase;
    merged.freq = merged.scan_freq = nFreq;
    // Each part hands over the share of its weight that falls on the pair. With weights 6 and 4,
    // frequencies 10 and 8 and 4 joint occurrences this is 2.4 + 2.0 = 4.4.
    merged.weight = (A.freq > 0 ? A.weight * (static_cast<double>(nFreq) / A.freq) : 0.0) +
                    (B.freq > 0 ? B.weight * (static_cast<double>(nFreq) / B.freq) : 0.0);
    merged.scan_weight = merged.weight;
    merged.is_freq_bigram = !m_bEnglishText && g_pKALPE && g_pKALPE->IsFreqAssociate(A.word.c_str(), B.word.c_str());
    Intersection(A.vecInvertList, B.vecInvertList, A.unit_count, merged.vecInvertList);
    // Neighbour counts include pairs seen through a quotation mark, so a high count does not prove
    // that the parts ever stood side by side.
    if (merged.vecInvertList.empty()) return false;

    const int nPositions = static_cast<int>(m_vecWordIDList.size());
    const int n = merged.unit_count;
    // Gives -1 outside the text, and also for positions ModifyWordList has blanked, so callers
    // test just for a handle of 0 or more.
    auto handleAt = [&](int p) { return p >= 0 && p < nPositions ? m_vecWordIDList[p] : -1; };
    auto isQuote = [&](int h) { return h >= 0 && BeginsNoCase(m_vecWordAV[h].pos, "wy"); };
    // Collects the neighbours of the whole word anew. For a word of 3 units at position 10 the
    // left one is at 9 and the right one at 13; if 13 is a quotation mark, the word at 14 counts
    // as well.
    for (int p : merged.vecInvertList) {
        const int nLeft = handleAt(p - 1);
        if (nLeft >= 0) {
            Add(nLeft, merged.vecLV);
            if (p - 1 >= 2 && isQuote(nLeft) && handleAt(p - 2) >= 0) Add(handleAt(p - 2), merged.vecLV);
        }
        const int nRight = handleAt(p + n);
        if (nRight >= 0) {
            Add(nRight, merged.vecRV);
            if (isQuote(nRight) && handleAt(p + n + 1) >= 0) Add(handleAt(p + n + 1), merged.vecRV);
        }
    }
    return true;
}

// Works in two rounds. The first weights every candidate on its own and sorts; the second goes
// down that order to reject, damp and extract names, then sorts again. The list may be the scanned
// words or the new words.
int CKeyWordFinder::ComputeKeyWord(std::vector<_tWordAV>& vecWordAV, std::vector<_tWordAVWeight>& vecWordAVWeight,
                                   bool bNewWordExtract)
{
    // The factors below multiply the stored weight, so without this step a second call would apply
    // them twice.
    RestoreScanState(vecWordAV);
    m_keptTextIndex.bBuilt = false;  // the kept text may have changed since
    vecWordAVWeight.clear();
    for (size_t k = 0; k < vecWordAV.size(); ++k) {
        _tWordAV& c = vecWordAV[k];
        double w = c.ComputeAVEntropy();
        if (w < 0.0) continue;
        const int nPOS = c.pos_id;
        // Words under these tags are raised, and more so when the model does not know them: 10
        // becomes 11, or 33 for an unknown word.
        if (IsPersonTag(nPOS) || nPOS == 29 || nPOS == 30 || nPOS == 52) {
            w *= 1.1;
            if (!IsWord(c.word)) w *= 3.0;
        } else if (m_bEnglishText && c.word.size() >= 3 && IsCapital(c.word[0]) && IsCapital(c.word[1])) {
            w *= 2;
        } else if (!IsWord(c.word)) {
            w *= 1.2;
        }
        const char t = FirstOf(c.pos);
        if (t == 'a')
            w *= 0.5;
        else if (t == 'd')
            w *= 0.4;
        else if (t != 'n' && t != 'v' && w < 100.0)
            w *= 0.3;
        if (c.is_freq_bigram && bNewWordExtract) w *= 0.1;
        // Longer merges gain: one unit gives 0.8, two give 1.2, three give 1.8. An unknown noun of
        // three units with weight 10 reaches 10 * 1.2 * 1.8 = 21.6, if no other factor applies.
        w *= c.unit_count == 1 ? 0.8 : c.unit_count * 0.6;
        c.weight = w;
        if (w > 0.0) vecWordAVWeight.emplace_back(static_cast<int>(k), w);
    }
    // The round below needs this order, as both IsExist and the damping depend on which entries
    // rank higher.
    std::sort(vecWordAVWeight.begin(), vecWordAVWeight.end());

    // Repeated names of one tag group are damped in ranking order:
    // the second by 1.2, the third by 2.2, ...
    int nGroup[4] = {0, 0, 0, 0};
    auto damp = [](_tWordAV& c, int nCount) {
        if (nCount >= 2) c.weight /= (nCount - 0.8);
    };
    for (size_t j = 0; j < vecWordAVWeight.size(); ++j) {
        const int k = vecWordAVWeight[j].index;
        _tWordAV& c = vecWordAV[k];
        // A merged word needs two neighbour entries on each side and must not be part of a
        // higher-ranked word: "data base" falls if "data base system" stands above it. Rejected
        // entries stay in the ranking with -1.0 and sink in the next sort.
        if (vecWordAV.size() >= 2 && c.unit_count >= 2 &&
            (c.vecLV.size() < 2 || c.vecRV.size() < 2 || IsExist(vecWordAV, vecWordAVWeight, static_cast<int>(j)))) {
            c.weight = -1.0;
        } else if (IsPersonTag(c.pos_id)) {
            // Person words below 3 bytes are neither taken as names nor counted for the damping.
            if (c.word.size() >= 3) {
                RecognizeAuthor(vecWordAV, k);
                damp(vecWordAV[k], ++nGroup[0]);
            }
        } else if (c.pos_id == 29 || c.pos_id == 30) {
            if (m_nFuncRequired & kFuncPlace) AppendSlot(m_pPageSiftData, 1, c.word, true);
            damp(c, ++nGroup[1]);
        } else if (c.pos_id == 31) {
            if (m_nFuncRequired & kFuncOrg) AppendSlot(m_pPageSiftData, 2, c.word, true);
            damp(c, ++nGroup[2]);
        } else if (c.pos_id == 52) {
            damp(c, ++nGroup[3]);
        }
        // Brings the changed weight into the ranking entry, which is what the sort compares.
        vecWordAVWeight[j].weight = vecWordAV[k].weight;
    }
    std::sort(vecWordAVWeight.begin(), vecWordAVWeight.end());
    // Must come after the sort, since each spelling is gathered in its highest-ranked entry.
    MergeEnglishSameWords(vecWordAV, vecWordAVWeight);
    return 1;
}

// True when an entry ranked above nCurIndex contains this word, an equal word included. The caller
// changes weights during its loop but not the order, so the answer stays consistent.
bool CKeyWordFinder::IsExist(const std::vector<_tWordAV>& vecWord, const std::vector<_tWordAVWeight>& vecWordAVWeight,
                             int nCurIndex) const
{
    if (nCurIndex < 0 || nCurIndex >= static_cast<int>(vecWordAVWeight.size())) return false;
    const std::string& sWord = vecWord[vecWordAVWeight[nCurIndex].index].word;
    for (int e = 0; e < nCurIndex; ++e)
        if (vecWord[vecWordAVWeight[e].index].word.find(sWord) != std::string::npos) return true;
    return false;
}

// Prepares the kept text once per scoring pass, so that each name needs only one search of its
// own. The character table must be filled first, because Find reads it.
void CKeyWordFinder::KeptTextIndex::Build(const std::string& sText)
{
    vecCharStart.assign(sText.size(), 0);
    // A byte from 0x80 up takes the next one with it as a two-byte character, unless it is the
    // last byte of the text.
    for (size_t i = 0; i < sText.size(); i += (static_cast<unsigned char>(sText[i]) >= 0x80 && i + 1 < sText.size()) ? 2 : 1)
        vecCharStart[i] = 1;
    nReporter = Find(sText, "记者");
    nAuthor = Find(sText, "作者");
    nTrainee = Find(sText, "实习生");
    vecPhoto.clear();
    // Stored in ascending order, which the binary search in RecognizeAuthor needs.
    for (size_t o = Find(sText, "摄"); o != std::string::npos; o = Find(sText, "摄", o + 1)) vecPhoto.push_back(o);
    bBuilt = true;
}

// Accepts a hit only where a character begins. Otherwise the second byte of one character and the
// first of the next could pass for a match.
size_t CKeyWordFinder::KeptTextIndex::Find(const std::string& sText, const std::string& sWord, size_t nFrom) const
{
    if (sWord.empty()) return std::string::npos;
    for (size_t o = sText.find(sWord, nFrom); o != std::string::npos; o = sText.find(sWord, o + 1))
        if (o < vecCharStart.size() && vecCharStart[o]) return o;
    return std::string::npos;
}

// Decides from the first occurrence of a person word whether it is an author, by its distance in
// bytes to certain marker words, and puts it into the author and person slots if those are asked
// for. A name missing from the kept text enters neither.
void CKeyWordFinder::RecognizeAuthor(std::vector<_tWordAV>& vecWordAV, int i)
{
    const std::string& s = m_sText;
    const std::string& w = vecWordAV[i].word;
    KeptTextIndex& index = m_keptTextIndex;
    // ComputeKeyWord resets the flag for each pass; the size test catches a text whose length has
    // changed since the index was built.
    if (!index.bBuilt || index.vecCharStart.size() != s.size()) index.Build(s);
    const size_t nFound = index.Find(s, w);
    if (w.empty() || nFound == std::string::npos) return;
    const long long q = static_cast<long long>(nFound);
    long long d = 1000;
    // Offsets of a marker's first occurrence; the differences may be negative.
    size_t o = index.nReporter;
    // The 4 is the byte length of the marker, so d is the gap between marker and name: marker at
    // 100 and name at 104 give 0. A marker behind the name gives a negative d, which ends the
    // search for a closer one.
    if (o != std::string::npos && q - static_cast<long long>(o) < 1000) d = q - static_cast<long long>(o) - 4;
    o = index.nAuthor;
    if (o != std::string::npos && q - static_cast<long long>(o) < d) d = q - static_cast<long long>(o) - 4;
    if (d > 0) {
        o = index.nTrainee;
        // This marker has three characters, hence 6 bytes.
        if (o != std::string::npos && q - static_cast<long long>(o) < d) d = q - static_cast<long long>(o) - 6;
    }
    if (d > 0) {
        // The first "摄" at or after the name.
        auto it = std::lower_bound(index.vecPhoto.begin(), index.vecPhoto.end(), nFound);
        o = it == index.vecPhoto.end() ? std::string::npos : *it;
        if (o != std::string::npos && static_cast<long long>(o) - q < d) d = static_cast<long long>(o) - q;
    }
    if (m_nFuncRequired & kFuncAuthor) {
        const char* pAuthors = m_pPageSiftData->GetElement(4);
        // An author stands within 10 bytes of a marker. While the slot is still empty, a name in
        // the first 30 or last 20 bytes of the text is taken as well.
        const bool bAuthor = (d >= 0 && d <= 10) ||
                             (pAuthors && !*pAuthors && (q < 30 || q + 20 > static_cast<long long>(s.size())));
        if (bAuthor) AppendSlot(m_pPageSiftData, 4, w, false);
    }
    if (m_nFuncRequired & kFuncPerson) AppendSlot(m_pPageSiftData, 0, w, true);
}

int CKeyWordFinder::MergeEnglishSameWords(std::vector<_tWordAV>& vecWordAV,
                                          std::vector<_tWordAVWeight>& vecWordAVWeight)
{
    if (!m_bEnglishText) return 0;
    // Spellings that differ in ASCII case only are one word. Every later
    // entry of a spelling merges into its first one, which never merges
    // itself; found through a map, since a long English text ranks
    // thousands of words. Merged from the last entry up, as the sums'
    // order decides their last bits.
    auto key = [&](const _tWordAVWeight& e) {
        // The key is the base form in small letters, not the word as it was counted.
        std::string s(vecWordAV[e.index].original_word.c_str());
        toLower(s);
        return s;
    };
    std::unordered_map<std::string, size_t> mapFirst;
    mapFirst.reserve(vecWordAVWeight.size());
    std::vector<size_t> vecFirst(vecWordAVWeight.size());
    // emplace leaves an existing key alone, so every entry gets the rank of the first with its
    // spelling.
    for (size_t j = 0; j < vecWordAVWeight.size(); ++j) vecFirst[j] = mapFirst.emplace(key(vecWordAVWeight[j]), j).first->second;

    std::vector<bool> vecGone(vecWordAVWeight.size(), false);
    int nMerged = 0;
    for (size_t j = vecWordAVWeight.size(); j-- > 1;) {
        const size_t i = vecFirst[j];
        // Entries below 1.0 are not added to the first one but stay in the ranking.
        if (i == j || vecWordAVWeight[j].weight < 1.0) continue;
        _tWordAV& ci = vecWordAV[vecWordAVWeight[i].index];
        const _tWordAV& cj = vecWordAV[vecWordAVWeight[j].index];
        // Both the candidate and its ranking entry are raised, because the output reads the first
        // and its cut-off reads the second.
        ci.weight += cj.weight;
        ci.freq += cj.freq;
        vecWordAVWeight[i].weight += vecWordAVWeight[j].weight;
        vecGone[j] = true;
        ++nMerged;
    }
    // Closes the gaps in place and keeps the order of the remaining entries.
    size_t nKept = 0;
    for (size_t j = 0; j < vecWordAVWeight.size(); ++j)
        if (!vecGone[j]) vecWordAVWeight[nKept++] = vecWordAVWeight[j];
    vecWordAVWeight.erase(vecWordAVWeight.begin() + static_cast<std::ptrdiff_t>(nKept), vecWordAVWeight.end());
    return nMerged;
}

// Gives weak entries a weight from word length and tag when the normal scoring found too little.
// Entries above 1.0 keep their weight; those rejected with -1.0 are weighted anew.
int CKeyWordFinder::ComputeSingleKeyWord(std::vector<_tWordAV>& vecWordAV,
                                         std::vector<_tWordAVWeight>& vecWordAVWeight)
{
    for (_tWordAVWeight& e : vecWordAVWeight) {
        _tWordAV& c = vecWordAV[e.index];
        if (c.weight > 1.0) continue;
        const double n = static_cast<double>(c.word.size());
        // Stop words and these tags end up negative; the factor 1.5 below does not change the
        // sign.
        if (c.is_stopword || FirstOf(c.word) == '@' || c.pos_id == 96 || c.pos_id == 99) {
            c.weight = -1.0;
        } else if (isLetter(FirstOf(c.word))) {
            c.weight = n * 0.5;
        } else {
            switch (c.pos_id) {
            case 21: c.weight = n * 0.3; break;
            case 24: case 27: case 28: c.weight = n * 0.8; break;
            case 29: case 30: case 32: case 74: c.weight = n * 0.6; break;
            // The length counts bytes: 6 bytes under tag 31 give 6.0, or 9.0 if the model does not
            // know the word, while the default gives 0.6 and 0.9.
            case 31: c.weight = n; break;
            case 52: c.weight = n * 0.4; break;
            default: c.weight = n * 0.1; break;
            }
        }
        if (!IsWord(c.word)) c.weight *= 1.5;
        e.weight = c.weight;
    }
    std::sort(vecWordAVWeight.begin(), vecWordAVWeight.end());
    // Five or more entries are cut to the best four. The fill value is never used when shrinking,
    // but resize needs it as the entry has no default constructor.
    if (vecWordAVWeight.size() >= 5) vecWordAVWeight.resize(4, _tWordAVWeight(0, 0.0));
    return static_cast<int>(vecWordAVWeight.size());
}

// Runs the whole chain for the keyword list. The vecWordAV parameter only receives the listed
// candidates, and only with bGetVector; the scoring works on the finder's own list.
const char* CKeyWordFinder::GetKeyWordListEx(std::vector<_tWordAV>& vecWordAV, int nOutFormat, int nMaxLimt,
                                             bool bGetVector)
{
    GenerateNewWordList();
    ComputeKeyWord(m_vecWordAV, m_vecWordAVWeight, false);
    // The ranking is sorted, so a second entry below 1.0 means at most one strong keyword was
    // found.
    if (m_vecWordAVWeight.size() >= 2 && m_vecWordAVWeight[1].weight < 1.0)
        ComputeSingleKeyWord(m_vecWordAV, m_vecWordAVWeight);
    return GenerateResultString(nMaxLimt, m_vecWordAV, m_vecWordAVWeight, vecWordAV, bGetVector, nOutFormat);
}

const char* CKeyWordFinder::GetKeyWordList(int nOutFormat, int nMaxLim)
{
    // Only fills the parameter; with bGetVector false it stays empty.
    std::vector<_tWordAV> vecScratch;
    return GetKeyWordListEx(vecScratch, nOutFormat, nMaxLim, false);
}

// Ranks the new words alone, without the length-based fallback of the keyword list. The result
// vector is left as it was.
const char* CKeyWordFinder::GetNewWordList(int nOutFormat, int nMaxLim)
{
    GenerateNewWordList();
    ComputeKeyWord(m_vecNewWordInfo, m_vecNewWordAVWeight, true);
    return GenerateResultString(nMaxLim, m_vecNewWordInfo, m_vecNewWordAVWeight, m_vecNewWordResult, false,
                                nOutFormat);
}

// Returns the finder's own vector, which the next call refills; a caller who needs the entries
// longer must copy them.
std::vector<_tWordAV>& CKeyWordFinder::GetNewWordListE(int nOutFormat, int nMaxLim)
{
    GenerateNewWordList();
    ComputeKeyWord(m_vecNewWordInfo, m_vecNewWordAVWeight, true);
    GenerateResultString(nMaxLim, m_vecNewWordInfo, m_vecNewWordAVWeight, m_vecNewWordResult, true, nOutFormat);
    return m_vecNewWordResult;
}

// Rejects candidates below the weight of the 21st ranking entry, apart from the person tags and
// 29, 30 and 52. With 20 entries or fewer the limit is 10000.0. It needs a sorted ranking from
// ComputeKeyWord; entries equal to the limit stay.
void CKeyWordFinder::ThresholdFilter()
{
    const double dLimit = m_vecWordAVWeight.size() >= 21 ? m_vecWordAVWeight[20].weight : 10000.0;
    for (_tWordAVWeight& e : m_vecWordAVWeight) {
        _tWordAV& c = m_vecWordAV[e.index];
        const int p = c.pos_id;
        if (m_vecWordAV.size() >= 2 && c.weight < dLimit && !IsPersonTag(p) && p != 29 && p != 30 && p != 52) {
            c.weight = -1.0;
            e.weight = -1.0;
        }
    }
}

// Writes merged words into the position list in place of their parts. It reads the current
// weights, so words rejected by the scoring or by ThresholdFilter are left out.
void CKeyWordFinder::ModifyWordList()
{
    const size_t nPositions = m_vecWordIDList.size();
    for (size_t k = 0; k < m_vecWordAV.size(); ++k) {
        const _tWordAV& c = m_vecWordAV[k];
        if (c.unit_count < 2 || c.weight < 1.0) continue;
        for (int p : c.vecInvertList) {
            if (p < 0 || static_cast<size_t>(p) >= nPositions) continue;
            // The first position takes the merged handle and the rest become -1: a word of 3 units
            // at 10 leaves 11 and 12 blank. The number of positions stays the same, so sentence
            // bounds and inverted lists still fit. Where words overlap, the later candidate
            // overwrites the earlier.
            m_vecWordIDList[p] = static_cast<int32_t>(k);
            for (int q = 1; q < c.unit_count && static_cast<size_t>(p + q) < nPositions; ++q) m_vecWordIDList[p + q] = -1;
        }
    }
}
