// The discovery run of CParserCore: seeds, growth by right neighbours,
// neighbour variety, weights, results with their documents, and pruning.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "ParserCore/ParserCore.h"
#include "Utility/WordList.h"

namespace {

// Adds to nVariety the number of distinct ids of the sorted list; when -1 is
// among them the count is compressed to its square root (at least 2).
void AddVariety(const std::vector<int32_t>& vecSorted, int32_t& nVariety)
{
    // nVariety comes in holding the number of -1 entries, as counted by ComputAV. Seven -1 entries
    // and two real ids make 7 + 3 distinct = 10, less one is 9, and the square root gives 3.
    // Without a -1 the result is the plain distinct count: 5, 5, 9 gives 2.
    bool bMinusOne = false;
    for (size_t i = 0; i < vecSorted.size(); ++i) {
        if (i == 0 || vecSorted[i] != vecSorted[i - 1]) ++nVariety;
        bMinusOne = bMinusOne || vecSorted[i] == -1;
    }
    if (bMinusOne) {
        const float v = static_cast<float>(nVariety - 1);
        nVariety = static_cast<int32_t>(std::max(std::sqrt(static_cast<double>(v)), 2.0));
    }
}

}  // namespace

// The words are joined without a separator, so different term sequences can give the same text;
// CombineMiddleResult merges those.
std::string CParserCore::PhraseText(const _st_candicate_item& c) const
{
    std::string s;
    for (int32_t i = 0; i < c.nTermCount; ++i) s += m_pWordList->GetWord(c.nTermID[i]);
    return s;
}

bool CParserCore::IsFiltered(const std::string& sPhrase) const
{
    // A phrase holding CR LF itself can only be found in the text.
    if (sPhrase.find("\r\n") != std::string::npos)
        return m_sFilterText.find("\r\n" + sPhrase + "\r\n") != std::string::npos;
    // The whole phrase must equal a filter line: a line "ab" does not drop the phrase "abc".
    return m_setFilterWord.count(sPhrase) != 0;
}

// The least frequency for a seed or a neighbour, a tenth of the mean over the terms in use.
// Frequencies 3, 47 and 100 have the mean 50 and give 5; a mean of 8 gives 0 and is raised to the
// floor of 1, or 2 in a large batch.
int32_t CParserCore::ComputAvgDF() const
{
    int64_t nSum = 0, nTerms = 0;
    const CIndexer& index = m_pIndexer->Indexer();
    for (int32_t t : index.GetTermIDs()) {
        const int32_t nDF = index.GetDF(t);
        if (nDF <= 0) continue;
        nSum += nDF;
        ++nTerms;
    }
    int32_t m = nTerms ? static_cast<int32_t>(nSum / nTerms) : 800000;
    m /= 10;
    const int32_t nFloor = IsLargeBatch() ? 2 : 1;
    return std::max(m, nFloor);
}

// Measures how varied the tokens on both sides of the phrase are and collects the right neighbours
// it can grow by. A posting's nDocID is the position of the phrase's last term and nPos the id
// that follows it. With two terms ending at position 10, the left neighbour is therefore at 10 - 2
// = 8.
bool CParserCore::ComputAV(_st_candicate_item& c, int32_t nMinCount)
{
    c.nLeftAV = c.nRightAV = 0;
    m_vecLeft.clear();
    m_vecRight.clear();
    const tINDEX_STRUCTURE* pPosts = c.Posts();
    const int64_t nTokens = static_cast<int64_t>(m_vecTokens.size());
    for (int32_t i = 0; i < c.nDF; ++i) {
        // The token before the phrase's first term; none at the start of the
        // batch (nor for a position no token has).
        const int64_t nLeftPos = static_cast<int64_t>(pPosts[i].nDocID) - c.nTermCount;
        const int32_t nLeft = nLeftPos >= 0 && nLeftPos < nTokens ? m_vecTokens[nLeftPos] : -1;
        const int32_t nRight = pPosts[i].nPos;
        if (nLeft < 0) ++c.nLeftAV;
        if (nRight < 0) ++c.nRightAV;
        m_vecLeft.push_back(nLeft);
        m_vecRight.push_back(nRight);
    }
    // Sorting puts equal ids side by side, which both AddVariety and the run count below depend
    // on.
    std::sort(m_vecLeft.begin(), m_vecLeft.end());
    std::sort(m_vecRight.begin(), m_vecRight.end());
    AddVariety(m_vecLeft, c.nLeftAV);
    AddVariety(m_vecRight, c.nRightAV);
    // False makes the caller discard the candidate altogether, so it is neither weighted nor
    // grown. A small batch never fails here.
    if (IsLargeBatch() && c.nLeftAV < 2) return false;

    c.vecNeibor.clear();
    for (size_t i = 0; i < m_vecRight.size();) {
        size_t j = i;
        while (j < m_vecRight.size() && m_vecRight[j] == m_vecRight[i]) ++j;
        const int32_t nID = m_vecRight[i];
        const int32_t nFreq = static_cast<int32_t>(j - i);
        // With a minimum of 2, the right ids -1, 7, 7, 7, 9 leave only 7 with frequency 3. Terms
        // of class 1 are left out because fn_bAddContent does not index them, so there would be no
        // postings to join.
        if (nID >= 0 && nFreq >= nMinCount && WordClass(nID) != 1) c.vecNeibor.push_back({nID, nFreq});
        i = j;
    }
    return true;
}

// Weighs a phrase by the smaller of its two varieties, so one that varies on one side only scores
// low. A weight of 0 keeps the phrase out of the results but does not stop its growth.
void CParserCore::ComputWeight(_st_candicate_item& c) const
{
    const int32_t L = c.nLeftAV, R = c.nRightAV, n = c.nTermCount;
    const int32_t nLow = std::min(L, R), nHigh = std::max(L, R);
    const int C = WordClass(c.nTermID[n - 1]);
    float fWeight;
    if (IsLargeBatch()) {
        // Left 4, right 6 and two terms give 4 * 50 + 2 = 202: variety decides and the term count
        // only separates near equals. Single terms get 0 in a large batch and serve only as seeds.
        fWeight = static_cast<float>(nLow * 50 + n);
        if (n < 2 || R < 2 || C == 3 || C == 4) fWeight = 0;
    } else {
        // The same 4 and 6 give 6.0 here. The branches below are tried in order, so a single term
        // of class 3 gets the tenth even when it is also short.
        fWeight = static_cast<float>(1.5 * nLow);
        if (n > 1 && nHigh < 2) fWeight = 0.8f * nLow;
        const size_t nLen = n == 1 ? std::strlen(m_pWordList->GetWord(c.nTermID[0])) : 0;
        // Lengths are in bytes and a Chinese character takes two in GBK, so this drops single
        // characters, and the limit of 6 further down means three of them.
        if (n == 1 && nLen <= 2)
            fWeight = 0;
        else if (C == 3 || C == 4)
            fWeight *= 0.1f;
        else if (n == 1 && nLen <= 6)
            fWeight = static_cast<float>(nLow);
    }
    int nRepeats = 0;
    for (int32_t i = 0; i < n; ++i) {
        // Applied for each such term, so two of them multiply the weight by 900.
        if (WordClass(c.nTermID[i]) == 5) fWeight *= 30;
        if (i > 0 && c.nTermID[i] == c.nTermID[i - 1]) ++nRepeats;
    }
    // Counts adjacent equal pairs, so A A A has two and is dropped while A A B has one and stays.
    if (nRepeats >= 2) fWeight = 0;
    if (fWeight != 0 && IsFiltered(PhraseText(c))) fWeight = 0;
    c.fWeight = fWeight;
}

// Joins two position lists, both ascending, by walking them together and keeping B's posting
// wherever B stands right after A. A at 3, 8, 12 and B at 4, 9, 20 give 4 and 9. The kept postings
// again point at the last term, so the result can be joined once more. nCount comes in as the
// upper bound and leaves as the number found.
bool CParserCore::COMBINE(const tINDEX_STRUCTURE* pA, int32_t nA, const tINDEX_STRUCTURE* pB, int32_t nB,
                          int32_t& nCount, std::vector<tINDEX_STRUCTURE>& vecOut)
{
    vecOut.clear();
    if (nCount <= 0 || !pA || !pB) return false;
    try {
        // The loop stops at nCount entries, so after this reserve no push_back has to allocate.
        vecOut.reserve(static_cast<size_t>(nCount));
    } catch (const std::bad_alloc&) {
        return false;
    }
    int32_t i = 0, j = 0;
    while (j < nA && i < nB && static_cast<int32_t>(vecOut.size()) < nCount) {
        const int64_t nNext = static_cast<int64_t>(pA[j].nDocID) + 1;
        if (pB[i].nDocID == nNext) {
            // An occurrence that ends its text (following id -1) is not
            // continued by the first token of the next text.
            if (pA[j].nPos >= 0) vecOut.push_back(pB[i]);
            ++i;
            ++j;
        } else if (pB[i].nDocID < nNext) {
            ++i;
        } else {
            ++j;
        }
    }
    nCount = static_cast<int32_t>(vecOut.size());
    return true;
}

void CParserCore::CombineMiddleResult(const _st_candicate_item& c, std::unordered_map<std::string, size_t>& mapIndex)
{
    // Phrases weighted 0 end here.
    if (!(c.fWeight > 0)) return;
    _st_remain_item r;
    r.sItem = PhraseText(c);
    r.fWeight = c.fWeight;

    if (!m_vecDocOffset.empty()) {
        _st_DocOffset doc;
        int32_t nDoc = 0;
        const tINDEX_STRUCTURE* pPosts = c.Posts();
        for (int32_t i = 0; i < c.nDF; ++i) {
            // Despite its name nDocID is a token position. Positions ascend, so the search for the
            // owning document only has to move forward from nDoc.
            const int32_t p = pPosts[i].nDocID;
            if (doc.nOffset < p && !fn_bBinaryFindDoc(p, nDoc, doc)) continue;
            if (m_bPrimaryCore) {
                // A document is claimed by at most two occurrences per batch,
                // the heaviest phrases first.
                auto used = m_mapDocUsed.emplace(doc.sSignature, 0).first;
                if (++used->second > 2) continue;
            }
            auto it = r.mapDoc.find(doc.sSignature);
            if (it != r.mapDoc.end()) {
                ++it->second.nFreq;
                continue;
            }
            _st_Doc& entry = r.mapDoc[doc.sSignature];
            entry.nFreq = 1;
            if (m_bPrimaryCore) {
                // A document starts right after the last position of the one before it: with
                // offsets 99 and 149 the second covers tokens 100 to 149. nEnd is exclusive and
                // also bounded by kMaxDocTerms; an empty document gives no range and keeps no
                // terms.
                const int64_t nFrom = nDoc > 0 ? static_cast<int64_t>(m_vecDocOffset[nDoc - 1].nOffset) + 1 : 0;
                const int64_t nTo = std::min<int64_t>(doc.nOffset, static_cast<int64_t>(m_vecTokens.size()) - 1);
                const int64_t nEnd = std::min<int64_t>(nTo + 1, nFrom + static_cast<int64_t>(kMaxDocTerms));
                if (nFrom < nEnd) entry.vecTermID.assign(m_vecTokens.begin() + nFrom, m_vecTokens.begin() + nEnd);
            }
        }
        // With m_nMaxClus at 10, the primary core takes nothing more once 21 results are stored,
        // not even a merge into one of them.
        if (m_bPrimaryCore &&
            (r.mapDoc.empty() || m_vecRemainItem.size() > 2 * static_cast<size_t>(std::max(m_nMaxClus, 0))))
            return;
    }

    auto found = mapIndex.find(r.sItem);
    if (found == mapIndex.end()) {
        // One text, one result: a second candidate of the same text in this
        // run merges into the first.
        mapIndex.emplace(r.sItem, m_vecRemainItem.size());
        m_vecRemainItem.push_back(std::move(r));
        return;
    }
    _st_remain_item& kept = m_vecRemainItem[found->second];
    // Weights add up, but for a document in both results the newer entry replaces the older one.
    kept.fWeight += r.fWeight;
    for (auto& d : r.mapDoc) kept.mapDoc[d.first] = std::move(d.second);
}

// Keeps the m_nMaxClus heaviest results, each with its m_nMaxDoc most frequent documents. Indices
// are sorted instead of the items, and the documents are moved, not copied, into the kept results.
void CParserCore::CutRedundantItem()
{
    std::vector<_st_sort_item> vecOrder(m_vecRemainItem.size());
    for (size_t i = 0; i < vecOrder.size(); ++i) vecOrder[i] = {static_cast<int32_t>(i), m_vecRemainItem[i].fWeight};
    std::stable_sort(vecOrder.begin(), vecOrder.end(), CClasLess());

    std::vector<_st_remain_item> vecKept;
    const size_t nTake = std::min(vecOrder.size(), static_cast<size_t>(std::max(m_nMaxClus, 0)));
    std::vector<_st_DocDf> vecDocs;
    for (size_t k = 0; k < nTake; ++k) {
        _st_remain_item& src = m_vecRemainItem[vecOrder[k].nIndex];
        vecDocs.clear();
        for (const auto& d : src.mapDoc) vecDocs.push_back({d.first, d.second.nFreq});
        std::stable_sort(vecDocs.begin(), vecDocs.end(), CClasLess());
        _st_remain_item copy;
        copy.sItem = src.sItem;
        copy.fWeight = src.fWeight;
        const size_t nDocs = std::min(vecDocs.size(), static_cast<size_t>(std::max(m_nMaxDoc, 0)));
        for (size_t i = 0; i < nDocs; ++i) copy.mapDoc[vecDocs[i].sDoc] = std::move(src.mapDoc[vecDocs[i].sDoc]);
        src.mapDoc.clear();
        // A result needs two documents to stay, and one dropped here is not replaced by the next
        // in weight. With m_nMaxDoc below 2 nothing stays.
        if (copy.mapDoc.size() >= 2) vecKept.push_back(std::move(copy));
    }
    m_vecRemainItem.swap(vecKept);
}

bool CParserCore::fn_bDoParser()
{
    m_sErrorMsg.clear();
    if (!m_pIndexer) {
        SetError("no content being added!");
        return false;
    }
    m_pIndexer->MergeIndex();
    CIndexer& index = m_pIndexer->Indexer();
    index.Dynamic2Static();
    const int32_t nMinCount = ComputAvgDF();

    std::vector<_st_candicate_item> vecCand;
    for (int32_t t : index.GetTermIDs()) {
        const int32_t nDF = index.GetDF(t);
        const int nClass = WordClass(t);
        // These classes cannot start a phrase, but 2 and 4 can still join one later, as ComputAV
        // refuses only class 1 as a neighbour.
        if (nDF < nMinCount || nClass == 1 || nClass == 2 || nClass == 4) continue;
        _st_candicate_item c;
        c.nTermID[0] = t;
        c.nTermCount = 1;
        c.nDF = nDF;
        c.pPostList = index.GetPostList(t);
        if (!ComputAV(c, nMinCount)) continue;
        ComputWeight(c);
        vecCand.push_back(std::move(c));
    }

    // The list grows while it is walked; candidates are addressed by index.
    std::vector<_st_sort_item> vecOrder;
    for (size_t i = 0; i < vecCand.size(); ++i) {
        // A candidate of kMaxPhraseTerms terms is neither grown nor entered in vecOrder.
        if (vecCand[i].nTermCount >= kMaxPhraseTerms) continue;
        std::vector<_st_SelectedNeibor> vecNeibor;
        // Taken out of the candidate first, because the push_back below can move vecCand's
        // elements while this list is being walked.
        vecNeibor.swap(vecCand[i].vecNeibor);
        for (const _st_SelectedNeibor& nb : vecNeibor) {
            _st_candicate_item c;
            // Fetched anew for each neighbour, since the reference is dead once push_back
            // reallocates.
            const _st_candicate_item& parent = vecCand[i];
            std::copy(parent.nTermID, parent.nTermID + parent.nTermCount, c.nTermID);
            c.nTermID[parent.nTermCount] = nb.nTermID;
            c.nTermCount = parent.nTermCount + 1;
            // The neighbour's frequency bounds the joined list; COMBINE replaces it with the real
            // count.
            c.nDF = nb.nFreq;
            if (!COMBINE(parent.Posts(), parent.nDF, index.GetPostList(nb.nTermID), index.GetDF(nb.nTermID), c.nDF,
                         c.vecOwned) ||
                c.nDF == 0)
                continue;
            c.bOwned = true;
            if (!ComputAV(c, nMinCount)) continue;
            ComputWeight(c);
            vecCand.push_back(std::move(c));
        }
        vecOrder.push_back({static_cast<int32_t>(i), vecCand[i].fWeight});
    }
    // Equal weights put the higher index first. Growth appends, so that is the later phrase and
    // never the shorter one, and it gets first claim on the documents.
    std::stable_sort(vecOrder.begin(), vecOrder.end(), CClasLess());

    std::unordered_map<std::string, size_t> mapIndex;
    // Results of earlier batches are entered too, so a phrase found again adds to its old result.
    for (size_t i = 0; i < m_vecRemainItem.size(); ++i) mapIndex[m_vecRemainItem[i].sItem] = i;
    for (const _st_sort_item& rec : vecOrder) {
        _st_candicate_item& c = vecCand[rec.nIndex];
        CombineMiddleResult(c, mapIndex);
        if (c.bOwned) c.ReleasePosts();
    }
    // Without documents each result would fail the two-document rule, so pruning is left out.
    if (!m_vecDocOffset.empty()) CutRedundantItem();
    // Comes last because the seeds' posting lists belong to the index that this frees.
    ReleaseBatch();
    return true;
}
