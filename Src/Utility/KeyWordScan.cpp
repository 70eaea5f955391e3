// Scanning: registering and counting words, sentence records, extraction
// slots fed while scanning, the sentiment score and neighbour counts.

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "EnglishParser/English.h"
#include "MORVALE/System/MainSystem.h"
#include "Utility/KeyWordFinder.h"
#include "Utility/Log.h"
#include "Utility/PDAT.h"
#include "Utility/Trie.h"
#include "Utility/Unigram.h"

namespace {

// The core dictionary's end-of-sentence word stands for line breaks.
const char* const kSentenceMark = "末##末";
const size_t kWordBuffer = 1000;
// Chinese records of this many bytes or more are counted as the mark.
const int kMaxChineseWord = 31;

bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }

// Works on the numeric tag, so ScanWords must read the tag after GetWord, which may rewrite it to
// 1.
bool IsSentenceEndTag(int nPOS)
{
    return nPOS == 81 || nPOS == 82 || nPOS == 88 || nPOS == 89 || nPOS == 90;
}

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// ASCII bytes with no letter or digit among them ("-", "--", "...").
bool IsSymbolsOnly(const std::string& s)
{
    // An empty string also passes, and so does a blank, as neither holds a letter, a digit or a
    // byte from 0x80 up.
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80 || isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

// Tags are compared whole because both sides are wrapped in "#": with the list "nr#ns", the tag
// "n" gives "#n#", which does not occur in "#nr#ns#". An empty tag never matches.
bool IsKeyBlackListed(const std::string& sWord, const std::string& sPOS)
{
    if (!kKeyBlacklistRules) return false;
    if (g_pKeyBlackList && g_pKeyBlackList->Find(sWord.c_str()) >= 0) return true;
    // The list joins its tags with "#": the first and the last tag have a
    // mark on one side only.
    return !g_pKeyPOSBlacklist.empty() && !sPOS.empty() &&
           ("#" + g_pKeyPOSBlacklist + "#").find("#" + sPOS + "#") != std::string::npos;
}

// The document length grows even when the line brings no records. Returns 0 for nothing to scan,
// otherwise what ScanWords returns: the line's byte length, or -1 once the position limit is
// passed.
int CKeyWordFinder::Scan(const char* sLine, int nCount, result_t* result)
{
    m_bEnglishText = false;
    if (sLine) m_nDocLength += strlen(sLine);
    if (nCount < 1 || !result || !sLine || !*sLine) return 0;
    return ScanWords(sLine, nCount, result, false);
}

// Copies the parser's terms into m_vecEnglishItems, so that ScanWords and GetWord can address them
// by index just as they address result_t records. Success returns 1 here, not a length.
int CKeyWordFinder::Scan(const char* sLine, CEnglish* pEnglishParser)
{
    m_bEnglishText = true;
    m_pEnglishParser = pEnglishParser;
    if (!pEnglishParser || pEnglishParser->m_vecResult.empty() || !sLine || !*sLine) return 0;
    m_vecEnglishItems.clear();
    for (const english_term_result& t : pEnglishParser->m_vecResult)
        m_vecEnglishItems.push_back({t.word, t.original_word, t.sPOS, t.iPOS & 0xFF, t.word_ID, t.start, t.length});
    return ScanWords(sLine, static_cast<int>(m_vecEnglishItems.size()), nullptr, true);
}

int CKeyWordFinder::GetWord(const char* sLine, int nCount, result_t* result, int i, char* pWord, int& nCurHandle)
{
    // Measures the line on every call. ScanWords calls the other overload with a length it has
    // measured once, which spares a strlen for each word.
    return GetWord(sLine, sLine && !m_bEnglishText ? strlen(sLine) : 0, nCount, result, i, pWord, nCurHandle);
}

// Turns record i into a handle: take the word, apply the case rule, map breaks to the sentence
// mark, then look it up or register it. Returns -1 only for bad arguments or an index out of
// range. In Chinese mode pWord receives the text as it stood in the line, before the case rule.
int CKeyWordFinder::GetWord(const char* sLine, size_t nLineLen, int nCount, result_t* result, int i, char* pWord,
                            int& nCurHandle)
{
    std::string sWord, sBase, sPOS;
    int nPOSId = 0, nWordId = -1, nRecordLen = 0;
    if (m_bEnglishText) {
        if (i < 0 || i >= static_cast<int>(m_vecEnglishItems.size())) return nCurHandle = -1;
        const ScanItem& item = m_vecEnglishItems[i];
        sWord = item.word;
        sBase = item.original;
        sPOS = item.pos;
        nPOSId = item.pos_id;
        nWordId = item.word_id;
        nRecordLen = item.length;
        // An English word too long for the trie is counted as the sentence mark instead.
        if (sWord.size() >= static_cast<size_t>(CTrie::kMaxLine)) sWord = kSentenceMark;
    } else {
        if (!sLine || !result || !pWord || i < 0 || i >= nCount) return nCurHandle = -1;
        const result_t& r = result[i];
        // Checks the record against the line before copying: a negative start or length, an end
        // behind the line, or 31 bytes and more all give the mark.
        if (r.length >= 0 && r.length < kMaxChineseWord && r.start >= 0 &&
            static_cast<size_t>(r.start) + r.length <= nLineLen) {
            memcpy(pWord, sLine + r.start, r.length);
            pWord[r.length] = 0;
        } else {
            strcpy(pWord, kSentenceMark);
        }
        sWord = sBase = pWord;
        // A tag may fill its array without a closing NUL, hence the bounded length.
        sPOS.assign(r.sPOS, strnlen(r.sPOS, sizeof(r.sPOS)));
        nPOSId = r.iPOS & 0xFF;
        nWordId = r.word_ID;
        nRecordLen = r.length;
    }

    // Case rule: capitalised acronyms of 3 bytes or more keep their case.
    const bool bAcronym = sWord.size() >= 3 && IsCapital(sWord[0]) && IsCapital(sWord.back());
    // "Apple" becomes "apple" and "NASA" stays. A term with a blank, such as "New York", keeps its
    // spelling, but its base form is still looked up anew.
    if (!bAcronym && !sWord.empty() && IsCapital(sWord[0])) {
        if (sWord.find(' ') == std::string::npos) sWord[0] = static_cast<char>(sWord[0] + 32);
        sBase = GetEngWordOrign(sWord.c_str());
    }
    // Line breaks (and the empty word) become the sentence mark.
    if (sWord.size() <= 3 && strstr("\n\r ", sWord.c_str())) {
        // The strstr test also matches a single blank, and the empty word matches because strstr
        // finds an empty string everywhere.
        sWord = kSentenceMark;
        nPOSId = 1;
        if (pWord && !m_bEnglishText) strcpy(pWord, kSentenceMark);
        // The new tag is written back into the caller's record, where ScanWords reads it right
        // after this call.
        if (result && !m_bEnglishText) result[i].iPOS = 1;
    }

    int nHandle = Lookup(sWord);
    if (nHandle < 0) nHandle = Register(sWord, sBase, sPOS, nPOSId, nWordId, nRecordLen, m_bEnglishText);
    if (nHandle < 0) {
        // Refused by the registry: counted as the mark, which is registered.
        nHandle = Lookup(kSentenceMark);
        if (nHandle < 0) nHandle = Register(kSentenceMark, kSentenceMark, "", 1, -1, 0, m_bEnglishText);
    }
    // Each successful call counts one occurrence, the look-ahead call in ScanWords included.
    m_vecWordAV[nHandle].Count();
    return nCurHandle = nHandle;
}

// Creates the candidate for a word seen for the first time, and settles its stop-word flag and
// starting weight. Returns the handle, or -1 when the registry refuses the word.
int CKeyWordFinder::Register(const std::string& sWord, const std::string& sBase, const std::string& sPOS,
                             int nPOSId, int nWordId, int nRecordLen, bool bEnglish)
{
    const int nHandle = AddToRegistry(sWord);
    // A handle must equal the candidate's index in m_vecWordAV. If the registry and the vector
    // were out of step, every later access by handle would reach the wrong word.
    if (nHandle < 0 || nHandle != static_cast<int>(m_vecWordAV.size())) return -1;
    _tWordAV c(sWord, sPOS, nPOSId, 1);
    c.original_word = sBase;
    if (sWord == kSentenceMark && sPOS.empty()) c.is_stopword = true;

    // Tag rules, first match only. In English text, a tag not starting with n, a or v makes a stop
    // word unless the starting weight is at least 1.0.
    if (sPOS.size() >= 2 && sPOS[0] == 'x')
        c.is_stopword = true;
    else if (bEnglish && (sPOS.empty() || !strchr("nav", sPOS[0])) && c.weight < 1.0)
        c.is_stopword = true;
    else if (sPOS.size() >= 2 && sPOS[0] == 'v' && (sPOS[1] == 's' || sPOS[1] == 'y'))
        c.is_stopword = true;

    if (IsKeyBlackListed(sWord, sPOS)) c.is_stopword = true;
    // Whatever tag a tagger gave it (the English one reads "-" as a numeral),
    // a run of symbols is neither a keyword nor part of a new word.
    if (IsSymbolsOnly(sWord)) c.is_stopword = true;

    // Frequent single characters and frequent "f" words are stop words.
    if (!bEnglish && !c.is_stopword && nWordId >= 0 && m_pUnigram &&
        m_pUnigram->GetFreq(nWordId) > m_nCnWordThreshold &&
        ((nRecordLen == 2 && (sPOS.empty() || (sPOS[0] != 'm' && sPOS[0] != 'q'))) ||
         (!sPOS.empty() && sPOS[0] == 'f')))
        c.is_stopword = true;

    // Adds -p ln p, so p = 0.001 adds about 0.0069. Zero is left out because its logarithm is
    // infinite.
    const double p = g_pKALPE ? g_pKALPE->GetUniProb(sWord.c_str()) : 0.0;
    if (p > 0) c.weight -= p * std::log(p);
    // Must follow the last weight change, since RestoreScanState returns to this value before each
    // scoring pass.
    c.scan_weight = c.weight;
    m_vecWordAV.push_back(std::move(c));
    return nHandle;
}

// Walks the records of one line in order. Each word gets a position in m_vecWordIDList, may close
// a sentence, may feed extraction slots and the sentiment sum, and is linked with its neighbours.
// Scoring later relies on these positions, inverted lists and neighbour counts.
int CKeyWordFinder::ScanWords(const char* sLine, int nCount, result_t* result, bool bEnglish)
{
    // The limit is tested before adding, and the text is dropped as a whole. The blank keeps the
    // last word of one line from joining the first of the next.
    if (m_sText.size() > kMaxKeptText) m_sText.clear();
    m_sText += sLine;
    m_sText += ' ';

    // Tested only on entry, so a single scan may run past the limit; the next one is then refused
    // with -1.
    if (m_vecWordIDList.size() > kMaxPositions) {
        char sMessage[256];
        snprintf(sMessage, sizeof(sMessage), "处理的词总数%zd，超过%d,训练不再继续", m_vecWordIDList.size(),
                 static_cast<int>(kMaxPositions));
        WriteError(sMessage);
        return -1;
    }

    const int nLineLen = static_cast<int>(strlen(sLine));
    char sWordBuf[kWordBuffer];
    int nMark = Lookup(kSentenceMark);
    if (nMark < 0) nMark = Register(kSentenceMark, kSentenceMark, "", 1, -1, 0, bEnglish);
    if (nMark < 0) return 0;
    // The mark stands as a virtual word before the first record. It is counted but gets no
    // position.
    m_vecWordAV[nMark].Count();

    // A scan's first sentence starts at the first position this scan adds,
    // so sentences of a later scan never take in the words of earlier ones.
    int nPrev = nMark;
    _tSentenceInfo sent;
    sent.start_pos = static_cast<int>(m_vecWordIDList.size());
    int nCurPos = sent.start_pos;
    int nSentStart = 0;

    // Cuts a piece out of the line with both ends held inside it: from 15 with length 10 in a
    // 20-byte line gives the last 5 bytes. Negative values count as 0.
    auto cutLine = [&](int nFrom, int nLen) {
        nFrom = std::min(std::max(nFrom, 0), nLineLen);
        nLen = std::min(std::max(nLen, 0), nLineLen - nFrom);
        std::string s(sLine + nFrom, static_cast<size_t>(nLen));
        replacelinechar(s);
        return s;
    };

    for (int i = 0; i < nCount; ++i) {
        int nCur = -1;
        GetWord(sLine, static_cast<size_t>(nLineLen), nCount, result, i, sWordBuf, nCur);
        if (nCur < 0) continue;
        const int nStart = bEnglish ? m_vecEnglishItems[i].start : result[i].start;
        const int nEnd = nStart + (bEnglish ? m_vecEnglishItems[i].length : result[i].length);
        const int nPOS = bEnglish ? m_vecEnglishItems[i].pos_id : result[i].iPOS;

        // Repeated marks get no position and only move the sentence start. In Chinese text the
        // mark also stands for overlong records, so one ending 10 bytes or more behind the
        // sentence start keeps its position.
        if (nPrev == nMark && nCur == nMark && (bEnglish || nEnd < nSentStart + 10)) {
            nSentStart = nEnd;
            continue;
        }
        m_vecWordIDList.push_back(nCur);
        nCurPos = static_cast<int>(m_vecWordIDList.size()) - 1;

        // A closing word right after a sentence end joins that sentence.
        if (!bEnglish && nPOS == 91 && !m_vecSentInfo.empty()) {
            // True when the new sentence holds nothing but marks so far, or nothing at all. Only
            // then is the closing word added to the sentence before.
            bool bOnlyMarks = true;
            for (int p = sent.start_pos; p < nCurPos && bOnlyMarks; ++p) bOnlyMarks = m_vecWordIDList[p] == nMark;
            if (bOnlyMarks) {
                _tSentenceInfo& last = m_vecSentInfo.back();
                last.end_pos = nCurPos;
                last.line += sWordBuf;
                last.length = static_cast<int>(last.line.size());
                sent.start_pos = nCurPos + 1;
                nSentStart = nEnd;
            }
        }

        const bool bBreakByte = nStart >= 0 && nStart < nLineLen && IsLineBreak(sLine[nStart]);
        const bool bSentEnd = IsSentenceEndTag(nPOS) || (bBreakByte && (!bEnglish || nCur == nMark));
        if (bSentEnd) {
            sent.end_pos = nCurPos;
            sent.length = nEnd - nSentStart;
            // Short pieces leave no sentence record: Chinese ones need more than 6 bytes, English
            // ones more than 1 and an end other than the mark. Their positions stay in the word
            // list all the same.
            const bool bKeep = bEnglish ? (sent.length > 1 && nCur != nMark) : sent.length > 6;
            if (bKeep) {
                sent.line = cutLine(nSentStart, sent.length);
                m_vecSentInfo.push_back(sent);
            }
            sent = _tSentenceInfo();
            sent.start_pos = nCurPos + 1;
            nSentStart = nEnd;
        }

        const std::string sTag = m_vecWordAV[nCur].pos;
        bool bSlot5 = false;
        // Looks only near the beginning and the end: the first 30 positions of the finder, or the
        // last records of this call. With 100 records the second test holds from i = 71 on.
        if ((m_nFuncRequired & kFuncGTags) && sTag.size() >= 2 && sTag[0] == 'g' && strchr("nwtar", sTag[1]) &&
            (nCurPos < 30 || i + 30 > nCount)) {
            SetExtractName(5, nCur, 0);
            bSlot5 = true;
        }
        // In Chinese text a word may enter slot 5 and one more slot; in English text slot 5
        // excludes the others. The time slot goes before user types, whose slots start at 13,
        // after the fixed kinds.
        if (!bEnglish || !bSlot5) {
            int k = -1;
            if ((m_nFuncRequired & kFuncTime) && !sTag.empty() && sTag[0] == 't')
                SetExtractName(12, nCur, 0);
            else if (m_pUserDefPos && m_nFuncRequired && !sTag.empty() &&
                     (k = m_pUserDefPos->Find(sTag.c_str())) != -1)
                SetExtractName(13 + k, nCur, 0);
        }

        // Positions only grow, so the list stays ascending without sorting.
        m_vecWordAV[nCur].vecInvertList.push_back(nCurPos);

        if ((m_nFuncRequired & kFuncSentiScore) && g_pSentiDict) {
            const int nId = g_pSentiDict->Find(m_vecWordAV[nCur].word.c_str());
            if (nId >= 0 && g_pSentiScore) {
                const int nScore = g_pSentiScore->GetFreq(nId);
                // Saturating: a list's weights may be any int, and the score
                // is cut to [-100, 100] in the end.
                int& nSum = m_pPageSiftData->sentiment_score;
                nSum = static_cast<int>(std::clamp<int64_t>(int64_t(nSum) + nScore, INT_MIN, INT_MAX));
                // A score of 0 enters neither word slot.
                if (!bEnglish && (m_nFuncRequired & kFuncSentiWords)) {
                    if (nScore >= 1)
                        SetExtractName(9, nCur, nScore);
                    else if (nScore < 0)
                        SetExtractName(10, nCur, nScore);
                }
            }
        }

        // Neighbours; words tagged "wy" (quotation marks) are see-through.
        if (!m_vecWordAV[nPrev].is_stopword) {
            Add(nCur, m_vecWordAV[nPrev].vecRV);
            if (i + 1 < nCount && BeginsNoCase(m_vecWordAV[nCur].pos, "wy")) {
                int nNext = -1;
                GetWord(sLine, static_cast<size_t>(nLineLen), nCount, result, i + 1, sWordBuf, nNext);
                // GetWord may have registered a word and so moved the vector's storage. That is
                // why candidates are addressed by handle here and not through a kept reference.
                if (nNext >= 0) Add(nNext, m_vecWordAV[nPrev].vecRV);
                // GetWord wrote the next word into the buffer; the current
                // one is not read again below.
            }
        }
        if (!m_vecWordAV[nCur].is_stopword) {
            Add(nPrev, m_vecWordAV[nCur].vecLV);
            // The mirror case: behind a quotation mark, the word two positions back also counts as
            // a left neighbour. Positions blanked to -1 by ModifyWordList are passed over.
            if (i >= 3 && nCurPos >= 3 && BeginsNoCase(m_vecWordAV[nPrev].pos, "wy") &&
                m_vecWordIDList[nCurPos - 2] >= 0)
                Add(m_vecWordIDList[nCurPos - 2], m_vecWordAV[nCur].vecLV);
        }
        nPrev = nCur;
    }

    // What follows the last sentence end becomes a sentence too if it is longer than 1 byte. A
    // closing mark takes one byte off.
    sent.end_pos = nCurPos;
    sent.length = nLineLen - nSentStart - (nPrev == nMark ? 1 : 0);
    if (sent.length > 1) {
        sent.line = cutLine(nSentStart, sent.length);
        m_vecSentInfo.push_back(sent);
    }

    const int64_t r = m_pPageSiftData->sentiment_score;
    const size_t nPositions = m_vecWordIDList.size();
    if (bEnglish) {
        // English scores are scaled by the number of positions but not cut to a range.
        m_pPageSiftData->sentiment_score =
            nPositions ? static_cast<int>(static_cast<double>(r) * 200.0 / nPositions) : 0;
        return 1;
    }
    if (m_nFuncRequired & kFuncSentiScore) {
        // Scales to 200 times the average per position, cuts to [-100, 100] and keeps the sign of
        // small sums. A sum of 30 over 40 positions gives 150, cut to 100; a sum of 1 over 1000
        // gives 0.2, which becomes 1.
        int64_t s = nPositions ? static_cast<int64_t>(static_cast<double>(r) * 200.0 / nPositions) : 0;
        if (s == 0) s = r >= 1 ? 1 : (r < 0 ? -1 : 0);
        if (s > 100) s = 100;
        if (s < -100) s = -100;
        m_pPageSiftData->sentiment_score = static_cast<int>(s);
    }
    return nLineLen;
}
