/*
 * Parses tagging rules from a text file and uses them to replace tags on an already tagged word
 * sequence. Load resolves tag names and words to numeric ids, then builds two indexes over the
 * rules: one by current tag for rules without a word list, one by word id for the rest. Apply
 * walks the words, merges the two index lists so that candidates come up in file order, and lets
 * Matches check every condition of each candidate. Rules refer to each other only by position in
 * the rule vector, so vector and indexes must always be rebuilt together.
 */
#include "MORVALE/Tagger/TagRules.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Utility/Global.h"
#include "Utility/PDAT.h"
#include "Utility/POS.h"
#include "Utility/POSmap.h"

namespace {

// Binary search, so the list must be sorted ascending; Load sorts each id list before a rule is
// stored.
bool Contains(const std::vector<int>& vec, int n) { return std::binary_search(vec.begin(), vec.end(), n); }

// Empty items are dropped: "a,,b," gives a and b, and a bare "key=" gives an empty list, which
// Load reports as damage.
std::vector<std::string> SplitList(const std::string& s)
{
    std::vector<std::string> vec;
    std::stringstream in(s);
    std::string sItem;
    while (std::getline(in, sItem, ','))
        if (!sItem.empty()) vec.push_back(sItem);
    return vec;
}

}  // namespace

// Parses into a local vector and touches the members only after the last line has been accepted,
// so a failed load leaves the earlier rules and their indexes usable.
bool CTagRules::Load(const char* sPath)
{
    std::ifstream in(sPath ? sPath : "");
    if (!sPath || !in || !m_pMap) {
        g_sLastErrorMessage.SetWithHostText("Cannot open file ", sPath ? sPath : "");
        return false;
    }
    std::vector<Rule> vecRules;
    std::string sLine;
    int nLine = 0;
    auto damaged = [&]() {
        g_sLastErrorMessage = std::string("Damaged tag rules file ") + sPath + " at line " + std::to_string(nLine);
        return false;
    };
    // The rules name tags of the tag map: one it lacks may be the map's fault.
    auto unknownTag = [&](const std::string& sTag) {
        g_sLastErrorMessage = std::string("Damaged tag rules file ") + sPath + " at line " + std::to_string(nLine) +
                              ": the tag map has no tag " + sTag;
        return false;
    };
    while (std::getline(in, sLine)) {
        ++nLine;
        std::stringstream fields(sLine);
        std::string sField;
        if (!(fields >> sField) || sField[0] == '#') continue;
        Rule r;
        // A word list none of whose words the dictionary holds: the rule
        // can never match.
        bool bNever = false;
        r.nTag = m_pMap->GetID(sField.c_str());
        if (r.nTag == 255) return unknownTag(sField);
        while (fields >> sField) {
            if (sField == "cand") {
                r.bCandidate = true;
                continue;
            }
            const size_t nEq = sField.find('=');
            if (nEq == std::string::npos) return damaged();
            const std::string sKey = sField.substr(0, nEq);
            const std::vector<std::string> vecValues = SplitList(sField.substr(nEq + 1));
            if (vecValues.empty()) return damaged();
            if (sKey == "chars") {
                for (const std::string& sValue : vecValues) {
                    const int n = std::atoi(sValue.c_str());
                    // The bitset has 16 positions, so lengths 1 to 15 are accepted; text that is
                    // not a number becomes 0 through atoi and is refused here.
                    if (n <= 0 || n >= 16) return damaged();
                    r.chars.set(static_cast<size_t>(n));
                }
                continue;
            }
            std::vector<int>* pWords = sKey == "word" ? &r.vecWord : sKey == "prev" ? &r.vecPrev
                                                                  : sKey == "next" ? &r.vecNext : nullptr;
            std::bitset<256>* pTags = sKey == "tag" ? &r.tags : sKey == "prevtag" ? &r.prevTags
                                                              : sKey == "nexttag" ? &r.nextTags : nullptr;
            if (!pWords && !pTags) return damaged();
            for (const std::string& sValue : vecValues) {
                if (pTags) {
                    const unsigned char t = m_pMap->GetID(sValue.c_str());
                    if (t == 255) return unknownTag(sValue);
                    pTags->set(t);
                    continue;
                }
                // A word the dictionary lacks can never be matched.
                const int nId = m_pDict ? m_pDict->Find(sValue.c_str()) : -1;
                if (nId >= 0) pWords->push_back(nId);
            }
            if (pWords) {
                // Sorted for the binary search in Contains; a repeated key appends to the same
                // list, so the whole list is sorted again.
                std::sort(pWords->begin(), pWords->end());
                // An empty id list means "any word" to Matches, so a rule whose words were all
                // unknown would otherwise apply everywhere. If only some are unknown, the rule
                // stays with those found.
                bNever = bNever || pWords->empty();
            }
        }
        if (!bNever) vecRules.push_back(std::move(r));
    }
    m_vecRules.swap(vecRules);
    m_vecTagStart.assign(1, 0);
    m_vecTagRules.clear();
    m_vecWordRules.clear();
    // Entry t and entry t + 1 of the start table bound tag t's slice, 257 entries in all. With
    // rule 0 limited to tag 5, rule 1 without conditions and rule 2 with a word list, tag 5 gets 0
    // and 1, the other tags get 1, and rule 2 is in no slice.
    for (size_t t = 0; t < 256; ++t) {
        for (size_t k = 0; k < m_vecRules.size(); ++k) {
            const Rule& r = m_vecRules[k];
            if (r.vecWord.empty() && (r.tags.none() || r.tags.test(t)))
                m_vecTagRules.push_back(static_cast<unsigned int>(k));
        }
        m_vecTagStart.push_back(static_cast<unsigned int>(m_vecTagRules.size()));
    }
    for (size_t k = 0; k < m_vecRules.size(); ++k)
        for (int nWord : m_vecRules[k].vecWord) m_vecWordRules.emplace_back(nWord, static_cast<unsigned int>(k));
    // Pairs sort by word id, then rule number, so the rules of one word lie together in file
    // order, as the merge in Apply needs.
    std::sort(m_vecWordRules.begin(), m_vecWordRules.end());
    return true;
}

// All given conditions must hold. Neighbour tags come from pTags, not from the words, whose POS_id
// may already be rewritten to the left of i. A condition on a neighbour fails at the path's edge.
bool CTagRules::Matches(const Rule& r, const word_t* pWords, int nCount, int i, const unsigned char* pTags,
                        const CPOS* pPOS) const
{
    const word_t& w = pWords[i];
    if (r.tags.any() && !r.tags.test(pTags[i])) return false;
    if (!r.vecWord.empty() && !Contains(r.vecWord, w.handle)) return false;
    if (r.chars.any()) {
        // Byte offsets to two-byte characters: start 4 and end 10 give 3. The range check keeps
        // longer words from indexing past the bitset.
        const int nChars = (w.end - w.start) / 2;
        if (nChars <= 0 || nChars >= 16 || !r.chars.test(static_cast<size_t>(nChars))) return false;
    }
    if (!r.vecPrev.empty() && (i == 0 || !Contains(r.vecPrev, pWords[i - 1].handle))) return false;
    if (r.prevTags.any() && (i == 0 || !r.prevTags.test(pTags[i - 1]))) return false;
    if (!r.vecNext.empty() && (i + 1 >= nCount || !Contains(r.vecNext, pWords[i + 1].handle))) return false;
    if (r.nextTags.any() && (i + 1 >= nCount || !r.nextTags.test(pTags[i + 1]))) return false;
    // Tested last, as it needs a table lookup; without a table or an entry for the word, the rule
    // does not match.
    if (r.bCandidate) {
        int n = 0;
        const POS_info* pList = pPOS ? pPOS->GetPOS(w.handle, &n) : nullptr;
        bool bFound = false;
        for (int k = 0; pList && k < n && !bFound; ++k) bFound = pList[k].POS_id == r.nTag;
        if (!bFound) return false;
    }
    return true;
}

void CTagRules::Apply(word_t* pWords, int nCount, const CPOS* pPOS) const
{
    if (m_vecRules.empty() || !pWords || nCount <= 0) return;
    // The model's tags, so that a changed word does not change its
    // neighbour's rule.
    const int kStack = 256;
    // Paths of up to 256 words need no heap allocation; vecHeap is declared outside the branch
    // because pTags may point into it until the end.
    unsigned char aStack[kStack];
    std::vector<unsigned char> vecHeap;
    unsigned char* pTags = aStack;
    if (nCount > kStack) {
        vecHeap.resize(nCount);
        pTags = vecHeap.data();
    }
    for (int i = 0; i < nCount; ++i) pTags[i] = pWords[i].POS_id;
    // Compares word ids only, so lower_bound lands on the word's lowest-numbered rule.
    const auto wordLess = [](const std::pair<int, unsigned int>& e, int n) { return e.first < n; };
    for (int i = 0; i < nCount; ++i) {
        const unsigned char t = pTags[i];
        const unsigned int* pTag = m_vecTagRules.data() + m_vecTagStart[t];
        const unsigned int* const pTagEnd = m_vecTagRules.data() + m_vecTagStart[t + 1u];
        auto itWord = std::lower_bound(m_vecWordRules.begin(), m_vecWordRules.end(), pWords[i].handle, wordLess);
        const auto wordDone = [&] { return itWord == m_vecWordRules.end() || itWord->first != pWords[i].handle; };
        // The two lists merged by rule number: the first rule that matches decides.
        while (pTag != pTagEnd || !wordDone()) {
            // Tag rules 1 and 4 with word rule 2 are tried as 1, 2, 4. The numbers never tie,
            // because a rule with a word list is kept out of the tag slices.
            const bool bWord = !wordDone() && (pTag == pTagEnd || itWord->second < *pTag);
            // The chosen list advances before the test, so the continue below moves on to the next
            // candidate.
            const unsigned int k = bWord ? (itWord++)->second : *pTag++;
            const Rule& r = m_vecRules[k];
            if (!Matches(r, pWords, nCount, i, pTags, pPOS)) continue;
            pWords[i].POS_id = r.nTag;
            break;
        }
    }
}
