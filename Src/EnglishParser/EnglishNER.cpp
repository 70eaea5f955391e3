// Named-entity grouping over the English tokens of the last text.

#include <string>

#include "EnglishParser/English.h"
#include "EnglishParser/EnglishTags.h"
#include "Utility/POS.h"
#include "Utility/POSmap.h"
#include "Utility/Unigram.h"

namespace {

// Each entity class a word lacks costs this much in its sum.
const int kMissingEntityScore = -250;

// Capitalised, all capitals, capitals after a non-letter, letters with digits.
bool IsEntityForm(int nWordType) { return nWordType >= 1 && nWordType <= 4; }

bool IsPassedOver(int nPOS) { return nPOS == 9 || nPOS == 10 || nPOS == 11 || nPOS == 52; }

// A word of one byte cannot open a group. A capitalised word is also held back by a connector tag
// or a tag from 40 to 50; the other entity forms open one whatever their tag.
bool StartsGroup(const english_term_result& r)
{
    if (r.word.size() <= 1 || !IsEntityForm(r.word_type)) return false;
    return r.word_type != 1 || (r.iPOS != kTagConnector && (r.iPOS < 40 || r.iPOS > 50));
}

int EntityFreq(int nEntity, int nTag)
{
    return g_pEngNEPOS ? g_pEngNEPOS->GetPOSFreq(nEntity, nTag) : 0;
}

int EntityScore(int nEntity, int nTag)
{
    const int f = EntityFreq(nEntity, nTag);
    return f ? f : kMissingEntityScore;
}

}  // namespace

// Works in place on the records left by ProcessA and always returns 0. A run is judged as a whole:
// if it is rejected, the scan goes on behind it and tries no shorter part.
int CEnglish::NER()
{
    CPOSmap* pMap = g_ppPOSmap[0];
    size_t i = 0;
    while (i < m_vecResult.size()) {
        // Both tests apply to the first word only; the run then grows by form and connector alone.
        // If "of" has the connector tag, "Bank of America" makes a run of three, but "Bank of"
        // stops at "Bank".
        if (IsPassedOver(m_vecResult[i].iPOS) || !StartsGroup(m_vecResult[i])) {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < m_vecResult.size()) {
            if (IsEntityForm(m_vecResult[j].word_type) ||
                (m_vecResult[j].iPOS == kTagConnector && j + 1 < m_vecResult.size() &&
                 IsEntityForm(m_vecResult[j + 1].word_type)))
                ++j;
            else
                break;
        }
        const int nCount = static_cast<int>(j - i);
        const int nTag = RecognizeNEType(m_vecResult.begin() + static_cast<std::ptrdiff_t>(i), nCount);
        if (nTag <= 0) {
            i = j;
            continue;
        }

        english_term_result& first = m_vecResult[i];
        first.iPOS = nTag;
        CopyTagText(first.sPOS, pMap ? pMap->GetPOS(static_cast<unsigned char>(nTag)) : "");
        if (nCount > 1) {
            std::string sGroup;
            for (size_t k = i; k < j; ++k) {
                const english_term_result& e = m_vecResult[k];
                if (k > i) sGroup += ' ';
                sGroup += e.original_word.empty() ? e.word : e.original_word;
            }
            const english_term_result& last = m_vecResult[j - 1];
            first.word = sGroup;
            first.original_word = sGroup;
            // Measured in the source text, here 8 + 7 - 0 = 15 for "Bank of America" at offset 0.
            // The joined word may differ in length, as it uses base forms and single blanks. It
            // must be computed before the erase, which invalidates last but not first.
            first.length = last.start + last.length - first.start;
            first.unit_count = nCount;
            m_vecResult.erase(m_vecResult.begin() + static_cast<std::ptrdiff_t>(i + 1),
                              m_vecResult.begin() + static_cast<std::ptrdiff_t>(j));
        }
        ++i;
    }
    return 0;
}

// Adds up one score per entity class and one for "no entity" over the words, then takes the
// highest sum if it passes a final threshold.
int CEnglish::RecognizeNEType(std::vector<english_term_result>::iterator iterStart, int nCount)
{
    long long other = 0, s24 = 0, s29 = 0, s31 = 0, s32 = 0;
    int n = 0;
    for (auto it = iterStart; it != m_vecResult.end() && n < nCount; ++it, ++n) {
        const int nFreq = g_pEnglishUnigram ? g_pEnglishUnigram->GetFreq(it->word_ID) : 0;
        // A frequency of 300 adds 30 - 145 = -115; without a unigram table each word adds -145.
        other += nFreq / 10 - 145;
        const int e = EnglishEntityId(it->word);
        // The first word must be in the entity list. A later word may be missing from it only with
        // one of these three tags; otherwise the whole run is rejected.
        if (e < 0 && (n == 0 || (it->iPOS != 9 && it->iPOS != kTagNumber && it->iPOS != 54))) return 0;
        s24 += EntityScore(e, kTagEntity24);
        s31 += EntityScore(e, kTagEntity31);
        s32 += EntityScore(e, kTagEntity32);
        const int f29 = EntityFreq(e, kTagEntity29);
        const int f30 = EntityFreq(e, kTagEntity30);
        // Tags 29 and 30 share one sum, and 30 counts only where 29 has no frequency.
        s29 += f29 ? f29 : f30 ? f30 : kMissingEntityScore;
    }
    if (n == 0) return 0;

    // Ties keep the earlier class; "other" (no entity) comes first.
    const long long sums[] = {other, s24, s29, s31, s32};
    const int tags[] = {0, kTagEntity24, kTagEntity29, kTagEntity31, kTagEntity32};
    int best = 0;
    for (int k = 1; k < 5; ++k)
        if (sums[k] > sums[best]) best = k;
    if (tags[best] == 0) return 0;
    // The division truncates toward zero, so a single word passes only with a unigram frequency of
    // -10 or lower.
    if (n == 1) return other < -145 ? tags[best] : 0;
    // The average is truncated too: for three words a sum of -392 gives -130 and passes, while
    // -393 gives -131 and fails.
    return sums[best] / n >= -130 ? tags[best] : 0;
}
