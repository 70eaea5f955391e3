// Tokenizing, tagging and rendering of English text.

#include "EnglishParser/English.h"

#include <array>
#include <cstring>

#include "EnglishParser/EnglishTags.h"
#include "MORVALE/System/UserDictLock.h"
#include "Utility/GBKChar.h"
#include "Utility/IDMaps.h"
#include "Utility/NumUtility.h"
#include "Utility/PDAT.h"
#include "Utility/POS.h"
#include "Utility/POSmap.h"
#include "Utility/WordList.h"

namespace {

const char kDelimiters[] = " \t\r\n:\"&-=+()[]<>/?!#$*~`{};|,^";

const std::array<bool, 256> kIsDelimiter = [] {
    std::array<bool, 256> a{};
    for (const char* p = kDelimiters; *p; ++p) a[static_cast<unsigned char>(*p)] = true;
    return a;
}();

// The cast matters where char is signed: GBK bytes from 0x80 up would otherwise give a negative
// index.
bool IsDelimiter(char c) { return kIsDelimiter[static_cast<unsigned char>(c)]; }

bool IsBlankTabCR(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool IsCapital(unsigned char c) { return c >= 'A' && c <= 'Z'; }

bool IsSmall(unsigned char c) { return c >= 'a' && c <= 'z'; }

bool IsDigitByte(unsigned char c) { return c >= '0' && c <= '9'; }

// End of the token that starts at p (not a delimiter). A comma between two
// digits stays inside (1,000); the full stop is no delimiter, so 3.14 and
// U.S. stay whole as well. A GBK character is one unit: the second byte of
// some ("銅" E3 7E, "鉤" E3 5E) is a delimiter byte.
const char* TokenEnd(const char* p, const char* pEnd)
{
    const char* q = p;
    while (q < pEnd) {
        if (q + 1 < pEnd && IsGBKPair(static_cast<unsigned char>(q[0]), static_cast<unsigned char>(q[1]))) {
            q += 2;
        } else if (!IsDelimiter(*q)) {
            ++q;
        } else if (*q == ',' && q + 1 < pEnd && IsDigitByte(static_cast<unsigned char>(q[-1])) &&
                   IsDigitByte(static_cast<unsigned char>(q[1]))) {
            // Reading q[-1] above stays inside the token, because p is not a delimiter and q has
            // moved on before a comma can be met. The step takes the comma and the digit after it.
            q += 2;
        } else {
            break;
        }
    }
    return q;
}

}  // namespace

english_term_result::english_term_result() : result_t(), unit_count(1)
{
    iPOS = -1;
    word_ID = -1;
}

CEnglish::CEnglish()
{
    m_nTheHandle = EnglishWordId("the");
    m_nOfHandle = EnglishWordId("of");
    m_nInHandle = EnglishWordId("in");
    m_nAndHandle = EnglishWordId("and");
}

CEnglish::~CEnglish() = default;

// Cached answers hold ids and tags of particular tables, so a change of any of the three table
// pointers empties the cache. The comparison is by address. Field dictionary results are not part
// of the cached data; TagRecord looks them up for each record.
CEnglishWordCache::WordInfo CEnglish::LookUp(const char* sWord, size_t nLen, size_t nHash)
{
    if (m_pCachedDict != g_pEnglishDict || m_pCachedPOS != g_pEnglishPOS || m_pCachedIrre2Reg != g_pEnglishIrre2Reg) {
        m_wordCache.Clear();
        m_pCachedDict = g_pEnglishDict;
        m_pCachedPOS = g_pEnglishPOS;
        m_pCachedIrre2Reg = g_pEnglishIrre2Reg;
    }
    CEnglishWordCache::WordInfo info;
    if (m_wordCache.Find(sWord, nLen, nHash, info)) return info;
    AnalyseWord(sWord, nLen, EnglishWordId(sWord, nLen), info);
    m_wordCache.Put(sWord, nLen, nHash, info);
    return info;
}

void CEnglish::AddToken(const char* sText, size_t nOffset, size_t nLen)
{
    const CEnglishWordCache::WordInfo info = LookUp(sText + nOffset, nLen);
    m_vecResult.emplace_back();
    english_term_result& term = m_vecResult.back();
    term.start = static_cast<int>(nOffset);
    term.length = static_cast<int>(nLen);
    term.word.assign(sText + nOffset, nLen);
    term.original_word = term.word;
    // Must be set before TagRecord, which compares it with the handle of the analysis to see
    // whether the regular form supplied the tag.
    term.word_ID = info.nId;
    TagRecord(term, info);
}

// Works in two passes: the first finds the token ends and hashes, the second looks the tokens up
// and appends the records. The returned reference is the member vector itself, so the next call
// overwrites it; null or empty text leaves it empty.
std::vector<english_term_result>& CEnglish::ProcessA(const char* sLineOrig)
{
    m_vecResult.clear();
    if (!sLineOrig || !*sLineOrig) return m_vecResult;
    const char* const pLine = sLineOrig;
    const char* const pEnd = pLine + std::strlen(pLine);

    const char* p = pLine;
    // Delimiters before the first token come out one by one, except blank, tab and carriage
    // return. A leading line feed does become a record, unlike one that follows a token.
    for (; p < pEnd && IsDelimiter(*p); ++p)
        if (!IsBlankTabCR(*p)) AddToken(pLine, static_cast<size_t>(p - pLine), 1);

    // The tokens of the English-mode CStrToken, read in place; all of them
    // first, so that their cache sets are fetched ahead of their look-ups.
    m_vecTokens.clear();
    while (p < pEnd) {
        if (IsDelimiter(*p)) {
            ++p;
            continue;
        }
        const char* const q = TokenEnd(p, pEnd);
        m_vecTokens.push_back({p, q, CEnglishWordCache::Hash(p, static_cast<size_t>(q - p))});
        p = q;
    }

    // A few tokens ahead: more fetches under way at once only stall.
    const size_t kAhead = 8;
    // Primes the first eight tokens; each turn below then fetches the one eight places ahead. With
    // 20 tokens, turn 0 fetches token 8 and turn 11 the last one, token 19.
    for (size_t k = 0; k < kAhead && k < m_vecTokens.size(); ++k) m_wordCache.Prefetch(m_vecTokens[k].nHash);
    for (size_t k = 0; k < m_vecTokens.size(); ++k) {
        if (k + kAhead < m_vecTokens.size()) m_wordCache.Prefetch(m_vecTokens[k + kAhead].nHash);
        const TokenSpan& token = m_vecTokens[k];
        const char* const q = token.pEnd;
        for (const char* a = token.pStart;;) {
            const size_t nLen = static_cast<size_t>(q - a);
            CEnglishWordCache::WordInfo info =
                a == token.pStart ? LookUp(a, nLen, token.nHash) : LookUp(a, nLen);
            // An unknown word with a final full stop or possessive "'s" is
            // looked up without it; the cut-off part is read as the next
            // token (it holds no delimiter, so it ends where this one did).
            size_t nKeep = nLen;
            if (info.nId < 0) {
                // The full stop is tried first, so an unknown "dog's." gives "dog's" and "." while
                // an unknown "dog's" gives "dog" and "'s". The length tests keep a lone "." or
                // "'s" from being cut again, which ends the loop. The shortened word is kept even
                // if it is unknown too.
                if (nLen > 1 && a[nLen - 1] == '.')
                    nKeep = nLen - 1;
                else if (nLen >= 3 && a[nLen - 2] == '\'' && a[nLen - 1] == 's')
                    nKeep = nLen - 2;
                if (nKeep < nLen) info = LookUp(a, nKeep);
            }
            m_vecResult.emplace_back();
            english_term_result& term = m_vecResult.back();
            term.start = static_cast<int>(a - pLine);
            term.word_ID = info.nId;
            term.length = static_cast<int>(nKeep);
            term.word.assign(a, nKeep);
            term.original_word = term.word;
            TagRecord(term, info);
            if (nKeep == nLen) break;
            // The rest is looked up with a hash of its own, since the stored one covers the whole
            // token.
            a += nKeep;
        }
        // Only the delimiter right after the token comes out.
        if (q < pEnd && !IsBlankTabCR(*q) && *q != '\n') AddToken(pLine, static_cast<size_t>(q - pLine), 1);
    }
    return m_vecResult;
}

// Picks the candidate with the highest frequency; on a tie the earlier one stays. nHandle goes in
// as the word's own id and may come out as the regular form's, which callers use to replace the id
// and base form.
unsigned char CEnglish::ChooseTag(char cFirst, int& nHandle) const
{
    if (!g_pEnglishPOS || nHandle < 0) return kTagNone;
    unsigned char nTag = kTagNone;
    int nBest = -1;  // no candidate yet
    int nCount = 0;
    const POS_info* pList = g_pEnglishPOS->GetPOS(nHandle, &nCount);
    // A word that begins at "Z" or above (every lower-case word) prefers the
    // entity tags whatever their frequency.
    const bool bPreferEntity = static_cast<unsigned char>(cFirst) >= 'Z';
    for (int k = 0; pList && k < nCount; ++k) {
        const POS_info& e = pList[k];
        const bool bEntity = e.POS_id == kTagEntity24 || e.POS_id == kTagEntity29 || e.POS_id == kTagEntity31;
        // An entity tag taken by preference also puts its own frequency into nBest, and later
        // candidates are measured against that. The order of the list therefore counts.
        if (k == 0 || e.freq > nBest || (bPreferEntity && bEntity)) {
            nTag = e.POS_id;
            nBest = e.freq;
        }
    }
    // With no candidate nBest is still -1, so even a regular form's tag of frequency 0 is taken.
    // With an own best of 2, the regular form needs at least 3.
    if ((nCount == 0 || nBest < 3) && g_pEnglishIrre2Reg) {
        const int nRegular = g_pEnglishIrre2Reg->GetMapID(nHandle);
        int nRegCount = 0;
        const POS_info* pReg = nRegular >= 0 ? g_pEnglishPOS->GetPOS(nRegular, &nRegCount) : nullptr;
        for (int k = 0; pReg && k < nRegCount; ++k) {
            if (pReg[k].freq > nBest) {
                nTag = pReg[k].POS_id;
                nBest = pReg[k].freq;
                nHandle = nRegular;
            }
        }
    }
    return nTag;
}

// Uses the word_ID the caller has set; the word is neither looked up nor cached. The caller's
// record is tagged as well as the appended copy, and the returned id may be the regular form's.
int CEnglish::AddWord(english_term_result& term)
{
    CEnglishWordCache::WordInfo info;
    AnalyseWord(term.word.data(), term.word.size(), term.word_ID, info);
    TagRecord(term, info);
    m_vecResult.push_back(term);
    return term.word_ID;
}

// Settles the tag in order of precedence: the dictionary's tag, then the one WordForm sets for
// line breaks and numbers, then the '@' and digit tests, and last kTagUntagged. info.nTag keeps
// the dictionary's answer apart from info.nPOS, because GetWordPos reports only the former.
void CEnglish::AnalyseWord(const char* sWord, size_t nLen, int nId, CEnglishWordCache::WordInfo& info) const
{
    info.nId = nId;
    info.nHandle = nId;
    info.nTag = nId >= 0 ? ChooseTag(nLen ? sWord[0] : '\0', info.nHandle) : kTagNone;

    int nPOS = kTagNone;
    info.nWordType = WordForm(sWord, nLen, nPOS);
    if (nId >= 0 && info.nTag != kTagNone) nPOS = info.nTag;
    if (nPOS == kTagNone && nLen > 0) {
        const void* pAt = nLen > 1 ? std::memchr(sWord + 1, '@', nLen - 1) : nullptr;
        if (sWord[0] == '@') {
            // "@home" comes here and "a@b" is mail, but "a@" has nothing after the sign and ends
            // as kTagUntagged.
            nPOS = kTagEntity24;
        } else if (pAt && static_cast<const char*>(pAt) + 1 < sWord + nLen) {
            nPOS = kTagEmail;
        } else if (IsDigitByte(static_cast<unsigned char>(sWord[0]))) {
            // Reached by mixed words such as "3rd", which WordForm does not class as a number. If
            // GetNumType finds no type either, the tag stays kTagNone.
            const int nNumType = GetNumType(sWord, nLen);
            if (nNumType > 0) nPOS = nNumType;
        } else {
            nPOS = kTagUntagged;
        }
    }
    // Refines the general number tag, whether it came from the dictionary or the form; without a
    // positive type it stays as it is.
    if (nPOS == kTagNumber) {
        const int nNumType = GetNumType(sWord, nLen);
        if (nNumType > 0) nPOS = nNumType;
    }
    info.nPOS = nPOS;
}

// Turns a word's analysis into the fields of its record. Takes g_hUserDictLock in shared mode, so
// the caller must not hold it: one thread may not lock a std::shared_mutex twice.
void CEnglish::TagRecord(english_term_result& term, const CEnglishWordCache::WordInfo& info)
{
    term.word_type = info.nWordType;
    term.iPOS = info.nPOS;
    // If "went" took its tag from "go", the record gets the id and base form of "go", while word
    // keeps the text as written.
    if (term.word_ID >= 0 && info.nHandle != term.word_ID) {
        term.word_ID = info.nHandle;
        const char* sRegular = g_pEnglishWordList ? g_pEnglishWordList->GetWord(info.nHandle) : nullptr;
        if (sRegular && *sRegular) term.original_word = sRegular;
    }

    CPOSmap* pMap = g_ppPOSmap[0];
    // Emptied first, so that without a tag map, or with tagging switched off, the test on its
    // first character below still reads a defined value.
    term.sPOS[0] = 0;
    if (pMap && g_bPOSTagger) CopyTagText(term.sPOS, pMap->GetPOS(static_cast<unsigned char>(term.iPOS & 0xFF)));

    const std::string& w = term.word;
    // An import replaces the field dictionary under the writer role.
    std::shared_lock<std::shared_mutex> fieldReader(g_hUserDictLock);
    // A field entry overrides both the tag text and the id, and the id is derived back from the
    // text. Records whose tag text begins with 'w' are left out.
    if (g_pFieldDict && term.sPOS[0] != 'w') {
        const int nField = g_pFieldDict->Find(w.data(), static_cast<unsigned int>(w.size()));
        if (nField >= 0 && g_pFieldPOS) {
            CopyTagText(term.sPOS, g_pFieldPOS->GetWord(nField));
            term.iPOS = pMap ? pMap->GetID(term.sPOS) : kTagNone;
        }
    }
}

int CEnglish::GetWordType(english_term_result& term) { return WordForm(term.word.data(), term.word.size(), term.iPOS); }

// Runs a small state machine over the bytes, with t as the form class so far. "Word" stays 1 and
// "USA" goes from 1 to 3, as does "McDonald" at its second capital; "3rd" goes from 6 to 4, and
// "1,000" and "50%" stay 6. nPOS is written only for line breaks and numbers, so the caller must
// initialise it.
int CEnglish::WordForm(const char* w, size_t n, int& nPOS)
{
    int t = 0;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(w[i]);
        const bool bSeparator = c == ',' || c == '.' || c == ':';
        if (IsCapital(c)) {
            if (i == 0) t = 1;
            else if (t == 0) t = 2;
            else if (t == 1 || t == 2) t = 3;
            else if (t == 6) t = 4;
        } else if (IsSmall(c)) {
            if (t == 6) t = 4;
            else if (t == 0) t = 7;
        } else if ((i == 0 && (c == '-' || c == '+')) || IsDigitByte(c) || (bSeparator && t == 6) ||
                   (c == '%' && i + 1 == n && t == 6)) {
            if (t == 7) t = 4;
            else if (t == 0) t = 6;
        } else if (bSeparator) {
            if (t == 7 || t == 4) t = 7;
        }
    }

    const char c0 = n ? w[0] : '\0';
    // These tests override the class found above, since a single punctuation mark or a final line
    // feed says more than the letter states.
    if (n == 1 && (c0 == '.' || c0 == '!' || c0 == '?')) {
        t = 100;
    } else if ((n == 1 && c0 == '\r') || (n && w[n - 1] == '\n')) {
        t = 100;
        nPOS = kTagLineBreak;
    } else if (n == 1 && (c0 == '"' || c0 == ',' || c0 == ':')) {
        t = 8;
    }
    if (t == 6) nPOS = kTagNumber;
    return t;
}

unsigned char CEnglish::GetWordPos(const char* sWord, unsigned int nLen, int& handle)
{
    handle = -1;
    if (!sWord || nLen == 0) return kTagNone;
    const CEnglishWordCache::WordInfo info = LookUp(sWord, nLen);
    handle = info.nHandle;
    return info.nTag;
}

// Walks the records once, writing the text and closing the gaps left by merged records in the same
// vector. It holds g_hUserDictLock in shared mode to the end, so nothing called from here may take
// that lock again.
const char* CEnglish::GetResultString(const char* pLine, std::vector<english_term_result>& vecItems,
                                      bool bPOStagged)
{
    m_sResult.clear();
    const size_t nLineLen = pLine ? std::strlen(pLine) : 0;
    CPOSmap* pMap = g_ppPOSmap[0];
    // The reader role once for the whole text, not at every record.
    std::shared_lock<std::shared_mutex> userReader(g_hUserDictLock);
    size_t nKept = 0;  // records before it stay; merged records are dropped
    for (size_t i = 0; i < vecItems.size(); ++i) {
        // The test avoids moving a record onto itself, which could lose its strings.
        if (nKept != i) vecItems[nKept] = std::move(vecItems[i]);
        english_term_result& r = vecItems[nKept++];
        // A line break is copied bare, without tag or trailing blank, and no phrase starts at it.
        if (r.iPOS == kTagLineBreak) {
            m_sResult += r.word;
            continue;
        }

        if (r.start >= 0 && static_cast<size_t>(r.start) < nLineLen) {
            const char* pText = pLine + r.start;
            int nFieldId = -1, nUserHandle = -1;
            const int nField = g_pFieldDict ? g_pFieldDict->GetMaxWord(pText, &nFieldId) : 0;
            char sUserPos[sizeof r.sPOS] = "";
            const int nUser = UserDictMaxWordHeld(pText, &nUserHandle, sUserPos, sizeof sUserPos);
            // The longer phrase wins, and a tie goes to the field dictionary; matches under two
            // bytes are ignored. Field 9 against user 9 takes the field entry, 0 against 11 the
            // user entry.
            const bool bField = nField >= nUser && nField >= 2;
            const bool bUser = !bField && nUser > nField && nUser >= 2;
            const int m = bField ? nField : bUser ? nUser : 0;

            // The phrase must end where a record ends.
            const long long nEnd = static_cast<long long>(r.start) + m;
            size_t nLast = vecItems.size();
            // For "New York City" and an 8-byte phrase "New York", the second record ends at 4 + 4
            // = 8, so records 0 and 1 merge. A 6-byte match would end inside "York" and is
            // dropped.
            for (size_t k = i; m > 0 && k < vecItems.size() && vecItems[k].start < nEnd; ++k) {
                // Record i may already have been moved down to r, so its old place must not be
                // read.
                const english_term_result& e = k == i ? r : vecItems[k];
                if (static_cast<long long>(e.start) + e.length == nEnd) {
                    nLast = k;
                    break;
                }
            }
            if (nLast < vecItems.size()) {
                r.word_type = 1;
                r.word_ID = -1;
                r.length = m;
                r.word.assign(pText, static_cast<size_t>(m));
                r.original_word = r.word;
                CopyTagText(r.sPOS, bField ? (g_pFieldPOS ? g_pFieldPOS->GetWord(nFieldId) : "") : sUserPos);
                const unsigned char nPOS = pMap ? pMap->GetID(r.sPOS) : kTagNone;
                r.iPOS = nPOS == kTagNone ? kTagUntagged : nPOS;
                // The loop's increment then goes on behind the phrase, which drops the merged
                // records. A phrase of one record is only retagged.
                i = nLast;
            }
        }

        // A word with a blank is bracketed so that its end stays visible: "[New York]" is followed
        // directly by its tag, a plain word by '/' and its tag.
        const bool bBracket = std::memchr(r.word.data(), ' ', r.word.size()) != nullptr;
        if (bBracket) m_sResult += '[';
        m_sResult.append(r.word);
        if (bBracket) m_sResult += ']';
        if (bPOStagged) {
            if (!bBracket) m_sResult += '/';
            m_sResult.append(r.sPOS, strnlen(r.sPOS, sizeof r.sPOS));
        }
        m_sResult += ' ';
    }
    vecItems.resize(nKept);
    return m_sResult.c_str();
}

// Entity grouping is not part of this path. A null line gives an empty string, since both steps
// accept it.
const char* CEnglish::Process(const char* sLine, int bPOStagged)
{
    ProcessA(sLine);
    return GetResultString(sLine, m_vecResult, bPOStagged != 0);
}
