// Classifying one document: one dictionary scan of title and content,
// counts per (word, sub-rule) pair, sub-rules, rules with their NEAR
// distances, class scores and the class list.

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Classifier/API/TextParser.h"
#include "Utility/StrUtility.h"

namespace {

// Has to equal the byte length of g_sSeparatorWord, which fn_bClassify puts between title and
// content. The offsets in ScanText, ScanPiece and BuildOccurrences depend on it.
constexpr size_t kSeparatorLen = 8;  // "分割符号" in GBK
// In NEAR distances the title and the content are 20 bytes apart and a line
// break counts 10.
constexpr long long kSeparatorSpan = 20;
// The break is itself one byte of the text, so BuildOccurrences adds only the other 9.
constexpr long long kLineBreakSpan = 10;

// The near distance of a top operator: every "NEAR" removed, the rest read
// as a decimal number (0 without digits).
long long NearDistance(std::string sTop)
{
    // "NEAR10" leaves "10" and gives 10; a bare "NEAR" gives 0.
    gfn_vReplaceSubstr(sTop, "NEAR", "");
    return std::strtoll(sTop.c_str(), nullptr, 10);
}

}  // namespace

// Prepares everything fn_bClassify looks up per document: word pairs, sub-rule kinds, rule
// operators and the default results. vecKeyId holds one dictionary id for each key of
// m_mapWord2SubRule, in the map's order. The rules and sub-rules have to be loaded before.
void CTextParser::BuildEvalTables(const std::vector<int>& vecKeyId)
{
    // Pairs per dictionary id, one per (word, sub-rule) with the number of
    // listings as its weight.
    std::vector<std::map<int, int>> vecListings(static_cast<size_t>(m_nRuleWords));
    std::map<std::string, int> mapWordId;
    size_t nKey = 0;
    for (const auto& entry : m_mapWord2SubRule) {
        // The index advances before a key can be skipped, so later keys still meet their own ids.
        const int nId = vecKeyId[nKey++];
        if (nId < 0 || nId >= m_nRuleWords) continue;
        mapWordId[entry.first] = nId;
        // A word listed twice in one sub-rule gets weight 2, and each place it is found then
        // counts 2.
        for (int nSub : entry.second) vecListings[static_cast<size_t>(nId)][nSub]++;
    }
    // The pairs of id h lie from m_vecPairStart[h] up to, but not including, m_vecPairStart[h +
    // 1]. With 2, 0 and 1 pairs for the ids 0, 1 and 2 the starts are 0, 2, 2, 3.
    m_vecPairStart.assign(1, 0);
    m_vecPair.clear();
    for (const auto& listing : vecListings) {
        for (const auto& sub : listing) {
            const std::string& sField = m_vecSubRule[static_cast<size_t>(sub.first)].sField;
            // The flags say where a hit counts: a "TITLE" pair in the title only, a "CONTENT" pair
            // in the content only, and other fields in both.
            m_vecPair.push_back({sub.first, sub.second, sField != "CONTENT", sField != "TITLE"});
        }
        m_vecPairStart.push_back(static_cast<int>(m_vecPair.size()));
    }
    m_vecPairHit.assign(m_vecPair.size(), 0);

    // The words as the dictionary holds them: a leading byte-order mark is not kept.
    std::vector<std::string> vecStored = {g_sSeparatorWord};
    for (const auto& entry : m_mapWord2SubRule)
        vecStored.push_back(entry.first.compare(0, 3, "\xEF\xBB\xBF") == 0 ? entry.first.substr(3) : entry.first);
    m_filter.Build(vecStored);

    const size_t nSubs = m_vecSubRule.size();
    m_vecSubRuleWordId.assign(nSubs, {});
    m_vecSubRuleSlot.assign(nSubs, {});
    m_vecSubKind.clear();
    for (size_t i = 0; i < nSubs; ++i) {
        const _stSubRule& sub = m_vecSubRule[i];
        SubRuleKind kind{Op::And, Field::Title};
        // An operator other than "AND" and "OR" is treated as Not.
        kind.op = sub.sOperator == "AND" ? Op::And : sub.sOperator == "OR" ? Op::Or : Op::Not;
        // The index in FieldStr becomes the enum value, so both must keep the same order. A name
        // that is not found leaves Title.
        for (int f = 0; f < 6; ++f)
            if (sub.sField == FieldStr[f]) kind.field = static_cast<Field>(f);
        m_vecSubKind.push_back(kind);
        // Fields from Author on are compared with the document's own values and need no word ids.
        // The comparison relies on the text fields coming before Author in the enum.
        if (kind.field >= Field::Author) {
            m_vecFieldSubRules.push_back(static_cast<int>(i));
            continue;
        }
        for (const std::string& w : sub.vecWord) {
            auto it = mapWordId.find(w);
            // One id and one slot are stored for each listed word, -1 when there is none, so that
            // position k means the same word in vecWord and in both tables.
            int nId = -1, nSlot = -1;
            if (it != mapWordId.end()) {
                nId = it->second;
                for (int k = m_vecPairStart[nId]; k < m_vecPairStart[nId + 1]; ++k)
                    if (m_vecPair[static_cast<size_t>(k)].nSubRule == static_cast<int>(i)) nSlot = k;
            }
            m_vecSubRuleWordId[i].push_back(nId);
            m_vecSubRuleSlot[i].push_back(nSlot);
        }
    }

    // Holds a single rule per sub-rule. fn_bClassify uses it to find the rule to decide again, so
    // each sub-rule has to be listed by exactly one rule.
    m_vecSubRuleOwner.assign(nSubs, -1);
    m_vecTop.clear();
    m_vecNearDistance.clear();
    m_vecRulePositional.clear();
    for (size_t r = 0; r < m_vecRule.size(); ++r) {
        const std::string& sTop = m_vecRule[r].sTopRule;
        for (int i : m_vecRule[r].vecSubRuleID) m_vecSubRuleOwner[static_cast<size_t>(i)] = static_cast<int>(r);
        // The exact names are tested first, then "NEAR" anywhere in the text, as its distance
        // stands beside it. Other text gives Never, and such a rule does not hold.
        Top top = sTop == "AND" ? Top::And : sTop == "OR" ? Top::Or : sTop == "NOT" ? Top::Not
                : sTop == "YES" ? Top::Yes : sTop.find("NEAR") != std::string::npos ? Top::Near : Top::Never;
        m_vecTop.push_back(top);
        // The sub-rules that take part in the distance test.
        std::vector<int> vecPositional;
        for (int i : m_vecRule[r].vecSubRuleID) {
            const SubRuleKind& kind = m_vecSubKind[static_cast<size_t>(i)];
            // A Not sub-rule stands for absence and a field sub-rule for a value outside the text,
            // so neither has a position to measure.
            if (kind.op != Op::Not && kind.field < Field::Author) vecPositional.push_back(i);
        }
        m_vecRulePositional.push_back(std::move(vecPositional));
        m_vecNearDistance.push_back(top == Top::Near ? NearDistance(sTop) : 0);
    }

    // The results of a document in which no rule word and no field matches.
    m_vecSubRuleResult = m_vecSubRuleResultInit;
    // The pair counts are all 0 here, so a Not sub-rule holds and an And or Or sub-rule with words
    // does not. The rules below read these results, so the sub-rules have to be decided first.
    for (size_t i = 0; i < nSubs; ++i)
        if (m_vecSubKind[i].field < Field::Author) m_vecSubRuleResult[i].bHit = fn_bDoSubRule(static_cast<int>(i));
    m_vecSubRuleResultDefault = m_vecSubRuleResult;
    m_vecRuleResultDefault = m_vecRuleResultInit;
    for (size_t r = 0; r < m_vecRule.size(); ++r) {
        const bool h = fn_bDoRule(static_cast<int>(r));
        m_vecRuleResultDefault[r].bHit = h;
        // These rules hold without a word being found, for instance "YES" over a Not sub-rule. The
        // scan may never touch them, so fn_bClassify goes through this list separately.
        if (h) m_vecDefaultHitRules.push_back(static_cast<int>(r));
    }
    m_vecSubRuleResult = m_vecSubRuleResultInit;
    m_vecSubTouched.assign(nSubs, 0);
    m_vecRuleTouched.assign(m_vecRule.size(), 0);
    // Makes the next fn_bResetResult copy the defaults in full instead of undoing single entries.
    m_bResultsAtDefault = false;
}

// Adds an index to the list once, the flag marking those already present. List and flags belong
// together: fn_bResetResult uses the list to clear the flags.
void CTextParser::Touch(std::vector<char>& vecFlag, std::vector<int>& vecList, int index)
{
    if (vecFlag[static_cast<size_t>(index)]) return;
    vecFlag[static_cast<size_t>(index)] = 1;
    vecList.push_back(index);
}

bool CTextParser::fn_bResetResult()
{
    m_sResult.clear();
    m_sDetail.clear();
    m_bDetailsPending = false;
    // When the results differ from the defaults only at touched entries, just those are restored,
    // so the cost follows the matches of the last document and not the size of the rule set.
    // Otherwise everything is copied.
    if (m_bResultsAtDefault) {
        for (int k : m_vecTouchedPair) m_vecPairHit[static_cast<size_t>(k)] = 0;
        for (int i : m_vecTouchedSub) m_vecSubRuleResult[static_cast<size_t>(i)] = m_vecSubRuleResultDefault[static_cast<size_t>(i)];
        for (int r : m_vecTouchedRule) m_vecRuleResult[static_cast<size_t>(r)] = m_vecRuleResultDefault[static_cast<size_t>(r)];
    } else {
        std::fill(m_vecPairHit.begin(), m_vecPairHit.end(), 0);
        m_vecSubRuleResult = m_vecSubRuleResultDefault;
        m_vecRuleResult = m_vecRuleResultDefault;
        m_bResultsAtDefault = true;
    }
    // The flags are cleared while the lists still name them; emptying the lists first would leave
    // flags set and make Touch ignore those entries.
    for (int i : m_vecTouchedSub) m_vecSubTouched[static_cast<size_t>(i)] = 0;
    for (int r : m_vecTouchedRule) m_vecRuleTouched[static_cast<size_t>(r)] = 0;
    m_vecTouchedPair.clear();
    m_vecTouchedSub.clear();
    m_vecTouchedRule.clear();
    return true;
}

// Looks for rule words at each character start in the bytes from nFrom up to nTo and adds their
// weights to m_vecPairHit. A hit counts only if it covers whole characters and does not cut an
// ASCII word or number.
void CTextParser::ScanPiece(size_t nFrom, size_t nTo, size_t nTitleLen)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(m_sText.c_str());
    // A byte with its high bit set starts a two-byte character, except as the last byte of the
    // piece, where it stands alone.
    auto charLen = [&](size_t i) -> size_t { return (p[i] & 0x80) && i + 1 < nTo ? 2 : 1; };
    // An ASCII word or digit run is never cut: two single-byte characters
    // that are both letters or both digits belong together.
    auto joined = [](unsigned char x, unsigned char y) {
        auto letter = [](unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
        auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
        return (letter(x) && letter(y)) || (digit(x) && digit(y));
    };
    const size_t n = m_sText.size();
    size_t nPrev = nTo;  // start of the character before i, nTo at the piece's start
    for (size_t i = nFrom; i < nTo; nPrev = i, i += charLen(i)) {
        if (!m_filter.MayStart(p + i, n - i)) continue;
        int nCount = 0;
        // The lookup sees the text beyond the piece as well, so a word may run past nTo; the test
        // on nEnd below drops it. The ends are offsets from i.
        m_pWordDict->GetWords(m_sText.c_str() + i, &m_pHandles, &m_pEnds, &m_nScanCap, &nCount, 0);
        if (nCount == 0) continue;
        // At the start of the piece nPrev is nTo, which cannot satisfy the first test, so there is
        // no character before.
        const bool bAsciiBefore = nPrev + 1 == i && p[nPrev] < 0x80;
        for (int j = 0; j < nCount; ++j) {
            const size_t nEnd = i + m_pEnds[j];
            const int h = m_pHandles[j];
            // A hit overlapping the separator belongs to neither part.
            const bool bTitle = nEnd <= nTitleLen;
            const bool bContent = i >= nTitleLen + kSeparatorLen;
            // Ids from m_nRuleWords on have no entry in m_vecPairStart, so they must be dropped
            // before the pair loop.
            if ((!bTitle && !bContent) || h < 0 || h >= m_nRuleWords || nEnd > nTo) continue;
            // "cat" is not counted in "concat", as "n" and "c" are both letters, but it is counted
            // in "3cat".
            if (bAsciiBefore && joined(p[nPrev], p[i])) continue;
            // Steps by whole characters to the last one starting before nEnd. With two-byte
            // characters from 10 and an end at 13, nLast becomes 12, that character ends at 14,
            // and the hit is dropped.
            size_t nLast = i;
            while (nLast + charLen(nLast) < nEnd) nLast += charLen(nLast);
            if (nLast + charLen(nLast) != nEnd) continue;  // ends inside a character
            // The same test at the other end: "cat" does not count in "cats". It applies only if
            // the word's last character is a single byte.
            if (nLast + 1 == nEnd && nEnd < nTo && p[nEnd] < 0x80 && joined(p[nLast], p[nEnd])) continue;
            for (int k = m_vecPairStart[h]; k < m_vecPairStart[h + 1]; ++k) {
                const WordPair& pair = m_vecPair[static_cast<size_t>(k)];
                if (!(bTitle ? pair.bTitle : pair.bContent)) continue;
                int64_t& nCount = m_vecPairHit[static_cast<size_t>(k)];
                // The first count puts the pair on the undo list and marks its sub-rule to be
                // decided; sub-rules without a found word keep their default result.
                if (nCount == 0) {
                    m_vecTouchedPair.push_back(k);
                    Touch(m_vecSubTouched, m_vecTouchedSub, pair.nSubRule);
                }
                nCount += pair.nWeight;
            }
            // Positions are needed for distances only, so they are collected only if a NEAR rule
            // exists. They are kept per word, whatever field its pairs ask for.
            if (m_bHasNear) m_vecHit.push_back({h, static_cast<int>(i), static_cast<int>(nEnd - i)});
        }
    }
}

// Scans the title and then the content, leaving out the separator: with a title of 10 bytes the
// pieces are 0 to 10 and 18 to the end. This order gives the ascending starts BuildOccurrences
// needs.
void CTextParser::ScanText(size_t nTitleLen)
{
    m_vecHit.clear();
    m_bOccurrencesBuilt = false;
    m_nTitleLen = nTitleLen;
    ScanPiece(0, nTitleLen, nTitleLen);
    ScanPiece(nTitleLen + kSeparatorLen, m_sText.size(), nTitleLen);
}

// Decides a text sub-rule from the counts of its words and returns the verdict, which the caller
// stores. While m_bReportWords is set it also appends the found words to sDetail, so a second
// reporting run would write them twice.
bool CTextParser::fn_bDoSubRule(int index)
{
    const _stSubRule& sub = m_vecSubRule[static_cast<size_t>(index)];
    const std::vector<int>& vecSlot = m_vecSubRuleSlot[static_cast<size_t>(index)];
    std::string& sDetail = m_vecSubRuleResult[static_cast<size_t>(index)].sDetail;
    auto count = [&](size_t k) -> int64_t {
        return k < vecSlot.size() && vecSlot[k] >= 0 ? m_vecPairHit[static_cast<size_t>(vecSlot[k])] : 0;
    };
    auto report = [&](size_t k, int64_t c) {
        if (m_bReportWords) sDetail.append(sub.vecWord[k]).append(" ").append(std::to_string(c)).append("\t");
    };

    const Op op = m_vecSubKind[static_cast<size_t>(index)].op;
    // The rarest word decides: counts of 3 and 2 meet a frequency of 2 but not of 3. The first
    // missing word ends the test, so the details list only the words before it.
    if (op == Op::And) {
        int64_t nMin = INT64_MAX;
        for (size_t k = 0; k < sub.vecWord.size(); ++k) {
            const int64_t c = count(k);
            if (c == 0) return false;
            report(k, c);
            nMin = std::min(nMin, c);
        }
        return nMin >= sub.nFreq;
    }
    const bool bOr = op == Op::Or;
    int64_t nSum = 0;
    for (size_t k = 0; k < sub.vecWord.size(); ++k) {
        const int64_t c = count(k);
        if (c > 0) report(k, c);
        nSum += c;
    }
    // Or needs at least one hit even with a frequency of 0. Not holds while the sum stays below
    // the frequency: with 3, a sum of 2 still holds and 3 does not; with 0 or 1 any hit breaks it.
    return bOr ? nSum > 0 && nSum >= sub.nFreq : nSum == 0 || nSum < sub.nFreq;
}

// Turns the hits into positions on the NEAR scale, sorted by word. DoNearRule calls it when a NEAR
// rule first needs positions, and ScanText marks the result as outdated.
void CTextParser::BuildOccurrences()
{
    m_bOccurrencesBuilt = true;
    // Hits come in text order, so one sweep counts the line breaks before each.
    std::vector<std::pair<int, long long>>& vecOcc = m_vecOccSort;
    vecOcc.clear();
    const char* p = m_sText.data();
    long long nBreaks = 0;
    size_t nSwept = 0;
    for (const Hit& hit : m_vecHit) {
        // nSwept carries on from the former hit, so the text is read once however many hits there
        // are.
        for (; nSwept < static_cast<size_t>(hit.nStart); ++nSwept) nBreaks += p[nSwept] == '\n';
        long long nPos = hit.nStart + nBreaks * (kLineBreakSpan - 1);
        // The separator's 8 bytes are already in nStart, so 12 are added to reach 20. After a
        // title of 4 bytes the content starts at byte 12 and gets position 24, which is 4 + 20.
        if (static_cast<size_t>(hit.nStart) >= m_nTitleLen + kSeparatorLen)
            nPos += kSeparatorSpan - static_cast<long long>(kSeparatorLen);
        vecOcc.emplace_back(hit.nWord, nPos);
    }
    // A word is found at most once at a start, so (word, position) is unique.
    std::sort(vecOcc.begin(), vecOcc.end());
    m_vecOccWord.clear();
    m_vecOccPos.clear();
    // Two parallel arrays let Occurrences search the words alone and return their positions as one
    // ascending run.
    for (const auto& occ : vecOcc) {
        m_vecOccWord.push_back(occ.first);
        m_vecOccPos.push_back(occ.second);
    }
}

// Gives the ascending positions of one word, an empty range if it has none. The pointers hold
// until BuildOccurrences runs again.
void CTextParser::Occurrences(int nWord, const long long*& pBegin, const long long*& pEnd) const
{
    const auto range = std::equal_range(m_vecOccWord.begin(), m_vecOccWord.end(), nWord);
    pBegin = m_vecOccPos.data() + (range.first - m_vecOccWord.begin());
    pEnd = m_vecOccPos.data() + (range.second - m_vecOccWord.begin());
}

// True if some found word of one sub-rule lies within nDistance of some found word of the other.
// The distance is the gap from the end of the earlier word to the start of the later one.
bool CTextParser::PairNear(int nSubA, int nSubB, long long nDistance)
{
    const std::vector<int>& vecIdA = m_vecSubRuleWordId[static_cast<size_t>(nSubA)];
    const std::vector<int>& vecIdB = m_vecSubRuleWordId[static_cast<size_t>(nSubB)];
    const std::vector<int>& vecSlotA = m_vecSubRuleSlot[static_cast<size_t>(nSubA)];
    const std::vector<int>& vecSlotB = m_vecSubRuleSlot[static_cast<size_t>(nSubB)];
    // The count belongs to the sub-rule's own pair, so a word seen only in a part its field leaves
    // out is passed over.
    auto found = [&](const std::vector<int>& vecSlot, size_t k) {
        return vecSlot[k] >= 0 && m_vecPairHit[static_cast<size_t>(vecSlot[k])] > 0;
    };
    for (size_t kb = 0; kb < vecIdB.size(); ++kb) {
        if (!found(vecSlotB, kb)) continue;
        const int wb = vecIdB[kb];
        const long long nLenB = static_cast<long long>(m_vecSubRule[static_cast<size_t>(nSubB)].vecWord[kb].size());
        const long long *pB, *pBEnd;
        Occurrences(wb, pB, pBEnd);
        for (size_t ka = 0; ka < vecIdA.size(); ++ka) {
            if (!found(vecSlotA, ka)) continue;
            const int wa = vecIdA[ka];
            const long long nLenA =
                static_cast<long long>(m_vecSubRule[static_cast<size_t>(nSubA)].vecWord[ka].size());
            const long long *pA, *pAEnd;
            Occurrences(wa, pA, pAEnd);
            for (const long long* q = pB; q != pBEnd; ++q) {
                const long long nAfter = *q + nLenB;
                // The first A at or after the end of B has the smallest gap on that side, so one
                // test is enough. With B at 20, 4 long, and A at 30 the gap is 6.
                const long long* pNext = std::lower_bound(pA, pAEnd, nAfter);
                if (pNext != pAEnd && *pNext - nAfter <= nDistance) return true;
                // The entry before upper_bound is the last A starting at or before B. With A at
                // 10, 4 long, and B at 20 the gap is 6; an overlapping A gives a negative gap,
                // which passes for any distance from 0 up.
                const long long* pPrev = std::upper_bound(pA, pAEnd, *q);
                if (pPrev != pA && *q - (pPrev[-1] + nLenA) <= nDistance) return true;
            }
        }
    }
    return false;
}

bool CTextParser::DoNearRule(int index)
{
    const std::vector<int>& vecSub = m_vecRule[static_cast<size_t>(index)].vecSubRuleID;
    if (vecSub.size() < 2) return false;
    // All sub-rules have to hold, including Not and field ones. This cheap test comes first and
    // often saves building the positions.
    for (int i : vecSub)
        if (!m_vecSubRuleResult[static_cast<size_t>(i)].bHit) return false;
    const std::vector<int>& vecPositional = m_vecRulePositional[static_cast<size_t>(index)];
    if (!m_bOccurrencesBuilt) BuildOccurrences();
    const long long nDistance = m_vecNearDistance[static_cast<size_t>(index)];
    // Every pair is tested, not only neighbours, and each pair may be met by different places of
    // the same word. With fewer than two positional sub-rules there is nothing to measure and the
    // rule holds.
    for (size_t a = 0; a < vecPositional.size(); ++a)
        for (size_t b = a + 1; b < vecPositional.size(); ++b)
            if (!PairNear(vecPositional[a], vecPositional[b], nDistance)) return false;
    return true;
}

// Combines the stored verdicts of the rule's sub-rules, so these have to be decided before the
// call.
bool CTextParser::fn_bDoRule(int index)
{
    const std::vector<int>& vecSub = m_vecRule[static_cast<size_t>(index)].vecSubRuleID;
    auto hit = [&](size_t k) { return m_vecSubRuleResult[static_cast<size_t>(vecSub[k])].bHit; };
    switch (m_vecTop[static_cast<size_t>(index)]) {
    case Top::And:
        for (size_t k = 0; k < vecSub.size(); ++k)
            if (!hit(k)) return false;
        return true;
    case Top::Or:
        for (size_t k = 0; k < vecSub.size(); ++k)
            if (hit(k)) return true;
        return false;
    case Top::Not:
        // A single sub-rule must fail; of two, the first must hold and the second fail. Any other
        // number gives false.
        return (vecSub.size() == 1 && !hit(0)) || (vecSub.size() == 2 && hit(0) && !hit(1));
    case Top::Yes:
        return vecSub.size() == 1 && hit(0);
    case Top::Near:
        return DoNearRule(index);
    case Top::Never:
        break;
    }
    return false;
}

// Compares the listed words with the document's whole author, board or data type. One equal word
// is enough; the operator and the frequency are not consulted.
void CTextParser::DoFieldSubRule(int index, const _stDoc& doc)
{
    // Indexed by the field's distance from Author, so the labels must follow the order of the
    // enum.
    static const char* const kLabel[] = {"作者:", "频道:", "通道:"};
    const Field field = m_vecSubKind[static_cast<size_t>(index)].field;
    const std::string& sValue = field == Field::Author ? doc.sAuthor : field == Field::Board ? doc.sBoard : doc.sDataType;
    _stSubRuleResult& result = m_vecSubRuleResult[static_cast<size_t>(index)];
    result.bHit = false;
    for (const std::string& w : m_vecSubRule[static_cast<size_t>(index)].vecWord) {
        if (w != sValue) continue;
        result.bHit = true;
        result.sDetail = kLabel[static_cast<int>(field) - static_cast<int>(Field::Author)] + sValue;
        break;
    }
}

void CTextParser::ScoreRule(int index, std::map<std::string, float>& mapClassScore)
{
    const _stRule& rule = m_vecRule[static_cast<size_t>(index)];
    _stRuleResult& result = m_vecRuleResult[static_cast<size_t>(index)];
    const bool h = result.bHit;
    // A failed rule scores 0, which cannot reach a certainty above 0.
    if (!h && m_fCertainty > 0) return;
    // No similarity model: the similarity is 0 and its term adds nothing
    // (it is not computed, so a divisor of 0 gives no NaN).
    const float s = 0.0f;
    result.fSim = s;
    float fScore = h ? rule.fEffectValue : 0.0f;
    if (s != 0.0f) fScore += s / (rule.fPerfectVSMSim + 0.000005f) * (1 - rule.fEffectValue);
    if (!(fScore >= m_fCertainty)) return;
    if (fScore > 1.0f) fScore = 1.0f;
    auto it = mapClassScore.find(rule.sClassID);
    if (it == mapClassScore.end())
        mapClassScore.emplace(rule.sClassID, fScore);
    else
        it->second = std::max(it->second, fScore);
    // With a certainty of 0 or below, a rule that failed can get here with score 0 and is marked
    // as a hit too, so fn_vGetDetail lists it.
    result.bHit = true;
}

// Runs one document through reset, scan, sub-rules, rules and scores, and leaves the class list in
// m_sResult. Each stage reads what the former one stored, so the order is fixed. Only entries
// touched by the scan are decided again, unless the certainty is 0 or below.
bool CTextParser::fn_bClassify(_stDoc& doc, int nResultType)
{
    if (!IsLoaded()) {
        m_sResult.clear();
        m_sDetail.clear();
        return false;
    }
    fn_bResetResult();
    m_sText.clear();
    m_sText.reserve(doc.sTitle.size() + kSeparatorLen + doc.sContent.size());
    m_sText.append(doc.sTitle).append(g_sSeparatorWord).append(doc.sContent);
    ScanText(doc.sTitle.size());
    // The scan does not touch these, yet their verdict depends on each document's fields, so they
    // are marked every time.
    for (int i : m_vecFieldSubRules) Touch(m_vecSubTouched, m_vecTouchedSub, i);

    // With a certainty of 0 or below every rule is scored, so all are decided.
    const bool bAll = m_fCertainty <= 0;
    if (bAll) {
        m_bResultsAtDefault = false;
        for (size_t i = 0; i < m_vecSubRule.size(); ++i) Touch(m_vecSubTouched, m_vecTouchedSub, static_cast<int>(i));
    }
    // Writing the words is put off until details are requested; the pending flag tells
    // WriteSubRuleWords that the work is still to be done.
    m_bReportWords = false;
    m_bDetailsPending = true;
    for (int i : m_vecTouchedSub) {
        if (m_vecSubKind[static_cast<size_t>(i)].field >= Field::Author)
            DoFieldSubRule(i, doc);
        else
            m_vecSubRuleResult[static_cast<size_t>(i)].bHit = fn_bDoSubRule(i);
        // Marks the owning rule for the loop below. This fills a different list from the one being
        // walked, so the iteration stays valid.
        Touch(m_vecRuleTouched, m_vecTouchedRule, m_vecSubRuleOwner[static_cast<size_t>(i)]);
    }
    if (bAll)
        for (size_t r = 0; r < m_vecRule.size(); ++r) Touch(m_vecRuleTouched, m_vecTouchedRule, static_cast<int>(r));

    std::map<std::string, float> mapClassScore;
    for (int r : m_vecTouchedRule) {
        m_vecRuleResult[static_cast<size_t>(r)].bHit = fn_bDoRule(r);
        ScoreRule(r, mapClassScore);
    }
    // Rules that hold without any rule word and were not decided above.
    for (int r : m_vecDefaultHitRules)
        if (!m_vecRuleTouched[static_cast<size_t>(r)]) {
            // The verdict is already true from the defaults, but ScoreRule writes to the result,
            // so the rule has to be on the undo list.
            Touch(m_vecRuleTouched, m_vecTouchedRule, r);
            ScoreRule(r, mapClassScore);
        }
    m_bReportWords = true;
    fn_vGetClassification(mapClassScore, nResultType);
    return true;
}

// Runs the text sub-rules once more just for their word lists, from the counts still held for the
// last document. The flag lets this happen once per document; the verdicts returned are not
// needed, and field sub-rules already have their text.
void CTextParser::WriteSubRuleWords()
{
    if (!m_bDetailsPending) return;
    m_bDetailsPending = false;
    for (int i : m_vecTouchedSub)
        if (m_vecSubKind[static_cast<size_t>(i)].field < Field::Author) fn_bDoSubRule(i);
}

void CTextParser::fn_vGetClassification(std::map<std::string, float> mapClassScore, int nResultType)
{
    std::vector<_stResult> vecResult;
    vecResult.reserve(mapClassScore.size());
    for (const auto& entry : mapClassScore) vecResult.push_back({entry.first, entry.second});
    // Being stable, the sort leaves classes that compare equal in the map's order, by class id.
    std::stable_sort(vecResult.begin(), vecResult.end(), CClasLess());
    // A negative certainty keeps the first class and at most two more, stopping at a clear drop or
    // a low score. For 0.9, 0.8, 0.6 the second stays, while the third is 0.2 lower and below 0.8,
    // so two remain.
    if (m_fCertainty < 0 && !vecResult.empty()) {
        size_t nKeep = 1;
        for (size_t k = 1; k < 3 && k < vecResult.size(); ++k) {
            const float fPrev = vecResult[k - 1].fScore, fScore = vecResult[k].fScore;
            if ((fPrev - fScore > 0.15f && fScore < 0.8f) || fScore < 0.5f) break;
            nKeep = k + 1;
        }
        vecResult.resize(nKeep);
    }
    // Any other result type leaves m_sResult empty, as the reset made it.
    if (nResultType != 0 && nResultType != 1) return;
    for (const _stResult& result : vecResult) {
        // Each class ends with a tab: "A\t" for type 0, and "A 0.8000\t" for type 1.
        m_sResult += result.sClassID;
        if (nResultType == 1) {
            char sScore[64];
            std::snprintf(sScore, sizeof(sScore), " %.4f", result.fScore);
            m_sResult += sScore;
        }
        m_sResult += '\t';
    }
}
