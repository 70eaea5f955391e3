// The renderer of an engine: the word list of one text becomes tagged text
// and result_t records. On the way it joins words into larger items: user
// and field dictionary entries, "一" with a doubled syllable, handles after
// an at sign, web and e-mail addresses, numbers with their signs and
// separators, double slashes, and a surname with a one-character given name
// (which it also learns as a user word).

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "EnglishParser/EnglishTags.h"
#include "MORVALE/System/MainSystem.h"
#include "MORVALE/System/UserDictLock.h"
#include "Utility/NumUtility.h"
#include "Utility/PDAT.h"
#include "Utility/POSmap.h"
#include "Utility/Unigram.h"
#include "Utility/WordList.h"

namespace {

// Word types (of the atom builder) whose items never carry a tag: sentence
// ends, markers and blank runs.
const unsigned char kTypeSentenceEnd = 28;
const unsigned char kTypeDictWord = 101;
const unsigned char kTypePersonName = 102;
const int kFinerMinLength = 7;  // items of 7 bytes or more get finer pieces
const int kMaxHandleWords = 140;

// Tag ids the renderer gives or reads (besides those of EnglishTags.h).
const unsigned char kPOSHandle = 24;
const unsigned char kPOSWebAddress = 96;
const unsigned char kPOSDoubleSlash = 98;
const unsigned char kPOSEnglish = 93;
const unsigned char kTagClosingBracket = 83;  // "wky"
const unsigned char kTagOpeningBracket = 84;  // "wkz"

bool IsPunctuationPOS(unsigned char nPOS) { return nPOS >= 78 && nPOS <= 92; }

bool IsLatinOrNumberType(unsigned char nType) { return nType == 8 || nType == 5 || nType == 7 || nType == 29; }

char FirstByte(const char* pLine, const word_t& w) { return pLine[w.start]; }

// Letter runs take dots in ("example.com"), so an address's dots are also
// counted inside its letter-run words.
bool IsLetterRunWithDot(const char* pLine, const word_t& w)
{
    return w.type == 8 && w.end > w.start && std::memchr(pLine + w.start, '.', w.end - w.start) != nullptr;
}

}  // namespace

void CMainSystem::WordWeights(const word_t* pWords, int nCount)
{
    // The probability depends on the word's frequency and the table's totals
    // alone, so one weight serves every word of a frequency.
    const CUnigram* pTable = g_pUnigram;
    const int nTotal = pTable ? pTable->GetTotalFreq() : 0;
    const int nItems = pTable ? pTable->GetItemCount() : 0;
    if (pTable != m_pWeightTable || nTotal != m_nWeightTotal || nItems != m_nWeightItems || m_vecWeight.empty()) {
        m_vecWeight.assign(kWeightCacheSize, WeightEntry());
        m_pWeightTable = pTable;
        m_nWeightTotal = nTotal;
        m_nWeightItems = nItems;
    }
    // All frequencies first: these reads wait for nothing, so their cache
    // misses overlap.
    m_vecWordWeight.resize(nCount);
    for (int i = 0; i < nCount; ++i)
        m_vecWordWeight[i] = (pWords[i].handle >= 0 && pTable) ? pTable->GetFreq(pWords[i].handle) : 0;
    auto weight = [&](int handle) {
        const double p = GetUniProb(handle);
        return p > 0 ? static_cast<int>(-1000.0 * std::log(p)) : 0;
    };
    for (int i = 0; i < nCount; ++i) {
        const int nFreq = m_vecWordWeight[i];
        // A damaged table's negative counts are not remembered.
        if (nFreq < 0) {
            m_vecWordWeight[i] = weight(pWords[i].handle);
            continue;
        }
        WeightEntry& e = m_vecWeight[static_cast<uint32_t>(nFreq) % kWeightCacheSize];
        if (e.nFreq != nFreq) {
            e.nFreq = nFreq;
            e.nWeight = weight(pWords[i].handle);
        }
        m_vecWordWeight[i] = e.nWeight;
    }
}

const char* CMainSystem::TagName(unsigned char nPOS) const
{
    const int nMap = GetPosmap();
    CPOSmap* pMap = (nMap >= 0 && nMap <= 3) ? g_ppPOSmap[nMap] : nullptr;
    return pMap ? pMap->GetPOS(nPOS) : "n";
}

unsigned char CMainSystem::TagId(const char* sPOS) const
{
    const int nMap = GetPosmap();
    CPOSmap* pMap = (nMap >= 0 && nMap <= 3) ? g_ppPOSmap[nMap] : nullptr;
    return pMap ? pMap->GetID(sPOS) : 255;
}

int CMainSystem::ItemLength(const word_t* pWords, int nWordCount, int i, int nStep) const
{
    if (i + nStep < nWordCount) return pWords[i + nStep].start - pWords[i].start;
    return pWords[nWordCount - 1].end - pWords[i].start;
}

// The longest field or user dictionary entry at word i, when it ends where a
// word ends. Returns the number of words it covers (1 when none is used).
int CMainSystem::DictionaryMerge(const char* pLine, word_t* pWords, int nWordCount, int i, bool bTagsOn,
                                 result_t& r, bool& bBracket, bool& bUserTag)
{
    word_t& w = pWords[i];
    const int nWordLen = w.end - w.start;
    const char* pText = pLine + w.start;

    int nField = 0, nFieldId = -1;
    bool bFieldBlank = false;
    if (g_pFieldDict) {
        nField = g_pFieldDict->GetMaxWord(pText, &nFieldId, &bFieldBlank);
        if (nField > 0 && (nField < nWordLen || (nField == nWordLen && IsPunctuationPOS(w.POS_id)))) nField = 0;
    }
    int nUser = 0, nUserHandle = -1;
    char sUserPos[40] = "";
    // Output holds the reader role.
    nUser = UserDictMaxWordHeld(pText, &nUserHandle, sUserPos, sizeof sUserPos);
    if (nUser == nWordLen && IsPunctuationPOS(w.POS_id)) nUser = 0;

    bool bUseField = false;
    int m = 0;
    if (nUser < nField && nField > 1) {
        bUseField = true;
        m = nField;
    } else if (nUser >= nField && nUser > 1) {
        m = nUser;
    }
    if (m <= 0) return 1;

    const int nEnd = w.start + m;
    int nStep = 0;
    while (i + nStep < nWordCount && pWords[i + nStep].start < nEnd) ++nStep;
    const bool bEndsAtWord = (i + nStep < nWordCount) ? pWords[i + nStep].start == nEnd
                                                      : pWords[nWordCount - 1].end == nEnd;
    if (!bEndsAtWord || nStep < 1) return 1;

    // A blank inside a field entry puts the item in brackets.
    bBracket = bUseField && bFieldBlank;
    w.type = kTypeDictWord;
    w.handle = 0;
    if (bTagsOn) {
        w.handle = bUseField ? nFieldId : nUserHandle;
        bUserTag = true;
    }
    const char* sTag = sUserPos;
    if (bUseField) {
        sTag = g_pFieldPOS ? g_pFieldPOS->GetWord(nFieldId) : nullptr;
        if (!sTag) sTag = "";
    }
    CopyTagText(r.sPOS, sTag);
    const unsigned char nPOS = TagId(r.sPOS);
    r.iPOS = nPOS;
    if (!bUseField) w.POS_id = nPOS;
    if (nPOS == 255) w.POS_id = kTagUntagged;
    r.word_ID = -1;
    r.word_type = 1;
    return nStep;
}

void CMainSystem::AddFinerItems(const char* pLine, int nItemStart, int nStart, int nLen, bool bTagsOn)
{
    if (!g_pCoreDict) return;
    std::string sItem(pLine + nStart, static_cast<size_t>(nLen));
    char* sPieces = static_cast<char*>(malloc(500));
    int nPiecesCap = sPieces ? 500 : 0;
    if (!sPieces) return;
    g_pCoreDict->MMSegment(sItem.c_str(), nullptr, nullptr, &sPieces, &nPiecesCap, false, false, 6, '\t');
    int nOffset = 0;
    for (const char* p = sPieces; *p;) {
        const char* pEnd = strchr(p, '\t');
        const size_t nPiece = pEnd ? static_cast<size_t>(pEnd - p) : strlen(p);
        if (nPiece > 0) {
            AppendResult(p, nPiece);
            if (bTagsOn) {
                if (!g_sPOSDelimiter.empty()) AppendResult(g_sPOSDelimiter[0]);
                AppendResult("seg", 3);
            }
            if (!g_sWordBoundary.empty()) AppendResult(g_sWordBoundary[0]);
            if (ReserveRecords(m_pVecResult, m_nVecResultMemSize, m_nVecResultLen + 1)) {
                result_t& sub = m_pVecResult[m_nVecResultLen++];
                sub.start = nItemStart + nOffset;
                sub.length = static_cast<int>(nPiece);
                sub.word_ID = g_pCoreDict->Find(p, static_cast<unsigned int>(nPiece));
                sub.iPOS = -1;
                strcpy(sub.sPOS, "seg");
                sub.weight = 0;
                sub.word_type = 0;
            }
            nOffset += static_cast<int>(nPiece);
        }
        if (!pEnd) break;
        p = pEnd + 1;
    }
    free(sPieces);
}

int CMainSystem::Output(const char* pLine, word_t* pWords, int nWordCount, int nStartLen, int bPOStagged,
                        bool bUserDict)
{
    const int nPOSmap = GetPosmap();
    if (g_bPOSTagger && (nPOSmap < 0 || nPOSmap > 3)) return 0;
    if (!pLine || !pWords || nWordCount <= 0) {
        if (m_sResult) m_sResult[m_nResultLen] = 0;
        return m_nVecResultLen;
    }
    const bool bTagsOn = g_bPOSTagger && bPOStagged != 0;
    const char chDelimiter = g_sPOSDelimiter.empty() ? '\0' : g_sPOSDelimiter[0];
    const char chBoundary = g_sWordBoundary.empty() ? '\0' : g_sWordBoundary[0];
    // One reader role for the whole text rather than one per word (eight
    // threads bouncing the lock's counter cost more than the look-ups); it
    // is let go only while a learned name is added.
    std::shared_lock<std::shared_mutex> userDictReader(g_hUserDictLock);
    const bool bMerge = bUserDict && (g_pFieldDict || HasUserWordsHeld());
    // An item's first word has the handle it came with: passes change only
    // their own first word.
    WordWeights(pWords, nWordCount);
    // Tag names of this call's map, looked up once per tag.
    const char* aName[256];
    size_t aNameLen[256];
    bool bNameKnown[256] = {};

    for (int i = 0; i < nWordCount;) {
        if (m_nVecResultLen >= m_nVecResultMemSize &&
            !ReserveRecords(m_pVecResult, m_nVecResultMemSize, m_nVecResultLen + 1)) {
            WriteBufferError("newMem=(result_t *)realloc(m_pVecResult failed!");
            break;
        }
        word_t& w = pWords[i];
        // Built in place; counted once the item is complete.
        result_t& r = m_pVecResult[m_nVecResultLen];
        memset(&r, 0, sizeof r);
        r.iPOS = 255;
        r.word_ID = w.handle;
        r.weight = m_vecWordWeight[i];
        r.word_type = w.type == kTypePersonName ? 2 : 0;
        int nStep = 1;
        bool bBracket = false, bUserTag = false;

        if (bMerge) nStep = DictionaryMerge(pLine, pWords, nWordCount, i, bTagsOn, r, bBracket, bUserTag);
        const bool bDictItem = r.word_type == 1;
        int nLen = ItemLength(pWords, nWordCount, i, nStep);

        // Special items; the first that applies sets step and length again.
        if (bDictItem) {
            // Whole already: its words are counted to its end, which may be
            // the end of the text.
        } else if (gOneID >= 0 && w.handle == gOneID && i + 2 < nWordCount &&
            pWords[i + 1].end - pWords[i + 1].start == 2 && pWords[i + 2].handle == pWords[i + 1].handle) {
            nStep = 3;
            nLen = pWords[i + 2].end - w.start;
            w.handle = gUnknown_m_ID;
            if (bTagsOn) w.POS_id = kTagNumber;
        } else if (FirstByte(pLine, w) == '@') {
            while (i + nStep < nWordCount - 1 && nStep < kMaxHandleWords) {
                const word_t& next = pWords[i + nStep];
                const char ch = FirstByte(pLine, next);
                const bool bJoins = ch == '-' || ch == '_' ||
                                    !(next.type == 'y' || next.type == 1 || next.type == 2 || next.type == 4 ||
                                      next.type == kTypeSentenceEnd);
                if (!bJoins) break;
                ++nStep;
            }
            if (nStep > 1) {
                nLen = pWords[i + nStep].start - w.start;
                w.POS_id = kPOSHandle;
            }
        } else if (IsLatinOrNumberType(w.type)) {
            // Web or e-mail address: Latin, number and mixed runs joined by
            // slashes, underscores, dots, at signs and "://"-like colons.
            nStep = 1;
            int nDots = IsLetterRunWithDot(pLine, w) ? 1 : 0;
            bool bAt = false;
            while (i + nStep < nWordCount) {
                const word_t& next = pWords[i + nStep];
                const char ch = FirstByte(pLine, next);
                bool bJoins = IsLatinOrNumberType(next.type) || ch == '/' || ch == '\\' ||
                              ch == '_' || ch == '.' || ch == '@';
                if (!bJoins && ch == ':' && i + nStep + 1 < nWordCount - 1) {
                    const word_t& after = pWords[i + nStep + 1];
                    const char chAfter = pLine[next.start + 1];
                    bJoins = after.type == 8 || after.type == 7 || chAfter == '/' || chAfter == '\\';
                }
                if (!bJoins) break;
                if (ch == '@') {
                    bAt = true;
                    w.POS_id = kTagEmail;
                }
                if (ch == '.' || IsLetterRunWithDot(pLine, next)) ++nDots;
                ++nStep;
            }
            bool bAddress = false;
            if (nStep >= 3 && nDots >= 1) {
                bAddress = true;
                nLen = ItemLength(pWords, nWordCount, i, nStep);
                w.POS_id = bAt ? kTagEmail : kPOSWebAddress;
            } else {
                nStep = 1;
                nLen = ItemLength(pWords, nWordCount, i, nStep);
                const char ch = FirstByte(pLine, w);
                if (w.type == 7 || w.type == 29 || (w.type == 5 && ch != '+' && ch != '-' && ch != '=')) {
                    // Brackets join only around one number right after them
                    // ("12(3)"), so "（1）" and "60%（2024年6月）" keep theirs;
                    // blanks at the item's end are given back.
                    auto opening = [&](const word_t& x) {
                        return x.POS_id == kTagOpeningBracket || FirstByte(pLine, x) == '(';
                    };
                    auto closing = [&](const word_t& x) {
                        return x.POS_id == kTagClosingBracket || FirstByte(pLine, x) == ')';
                    };
                    auto number = [](const word_t& x) {
                        return (x.type == 29 || x.type == 7 || x.type == 5) && x.POS_id == kTagNumber;
                    };
                    // Digits alone, then groups of three after commas
                    // ("1,500,000.00" is one figure); a group with its
                    // decimals ends the grouping.
                    const auto digits = [&](const word_t& x) {
                        int d = x.start;
                        while (d < x.end && pLine[d] >= '0' && pLine[d] <= '9') ++d;
                        return d - x.start;
                    };
                    const auto group = [&](const word_t& x) {
                        const int d = digits(x);
                        return x.type == 7 && d == 3 && (x.start + d == x.end || pLine[x.start + d] == '.');
                    };
                    const int nFirst = digits(w);
                    bool bGrouping = w.type == 7 && nFirst >= 1 && nFirst <= 3 && w.start + nFirst == w.end;
                    int nBlanks = 0, nKeep = 1, nBlanksKept = 0;
                    while (i + nStep < nWordCount) {
                        const word_t& next = pWords[i + nStep];
                        const char chNext = FirstByte(pLine, next);
                        if (bGrouping && chNext == ',' && next.end - next.start == 1 && i + nStep + 1 < nWordCount &&
                            group(pWords[i + nStep + 1])) {
                            const word_t& g = pWords[i + nStep + 1];
                            bGrouping = g.start + 3 == g.end;
                            nStep += 2;
                        } else if (opening(next)) {
                            bGrouping = false;
                            if (i + nStep + 2 >= nWordCount || !number(pWords[i + nStep + 1]) ||
                                !closing(pWords[i + nStep + 2]))
                                break;
                            nStep += 3;
                        } else {
                            const bool bJoins = next.type == 29 || next.type == 7 || next.type == 5 ||
                                                next.POS_id == 87 || (chNext && strchr("+-. ", chNext) != nullptr);
                            if (!bJoins || closing(next)) break;
                            bGrouping = false;
                            ++nStep;
                            if (chNext == ' ') {
                                ++nBlanks;
                                continue;
                            }
                        }
                        nKeep = nStep;
                        nBlanksKept = nBlanks;
                    }
                    nStep = nKeep;
                    nLen = pWords[i + nStep - 1].end - w.start;
                    // Brackets mark a blank inside the item; the blanks given
                    // back are not in it ("12(3) " is no "[12(3)]").
                    bBracket = nBlanksKept > 0;
                }
            }
            if (!bAddress) {
                const int t = GetNumType(pLine + w.start, static_cast<size_t>(nLen));
                if (t >= 1) w.POS_id = static_cast<unsigned char>(t);
            }
        } else if (i < nWordCount - 2 && FirstByte(pLine, w) == '/' && FirstByte(pLine, pWords[i + 1]) == '/') {
            nStep = 2;
            nLen = pWords[i + 2].start - w.start;
            w.POS_id = kPOSDoubleSlash;
        } else if (i < nWordCount - 1 && (w.POS_id == 24 || w.POS_id == 27) && w.end - w.start == 4 &&
                   pWords[i + 1].end - pWords[i + 1].start == 2 &&
                   (pWords[i + 1].POS_id == 4 || pWords[i + 1].POS_id == 12 || pWords[i + 1].POS_id == 22 ||
                    pWords[i + 1].POS_id == 41 || pWords[i + 1].POS_id == 71)) {
            nStep = 2;
            nLen = pWords[i + 1].end - w.start;
            std::string sName(pLine + w.start, static_cast<size_t>(nLen));
            sName += " nr";
            userDictReader.unlock();
            AddUserWordO(sName.c_str());
            userDictReader.lock();
        }

        // Text of the item: brackets, delimiter, a tag of at most 39 bytes and
        // the boundary fit in 43 bytes beside it.
        const size_t nItemBytes = static_cast<size_t>(nLen) + 43;
        char* pOut = (m_sResult && m_nResultLen + nItemBytes < m_nResultMemSize) || ReserveResult(nItemBytes)
                         ? m_sResult + m_nResultLen
                         : nullptr;
        auto put = [&](const char* sText, size_t n) {
            if (!pOut) return;
            memcpy(pOut, sText, n);
            pOut += n;
        };
        auto putChar = [&](char ch) {
            if (pOut) *pOut++ = ch;
        };
        if (bBracket) putChar('[');
        put(pLine + w.start, static_cast<size_t>(nLen));
        if (bBracket) putChar(']');
        r.start = nStartLen + w.start;
        r.length = nLen;
        if (w.handle == gUnknown_m_ID || w.handle == gUnknown_x_ID || w.handle == gUnknown_nr_ID ||
            w.handle == gUnknown_ns_ID || w.handle == gUnknown_nt_ID || w.handle == gUnknown_t_ID ||
            w.handle == gUnknown_nz_ID)
            r.word_ID = -1;
        if (w.type == kTypeSentenceEnd || w.type == 'x' || w.type == 'y') {
            r.word_ID = -1;
        } else if (bTagsOn) {
            if (!bBracket && chDelimiter) putChar(chDelimiter);
            // The PKU maps (2, 3) take every Latin-script word as one (nx,
            // first level n); the others name its English part of speech.
            if (w.POS_id == kPOSEnglish && nPOSmap < 2) w.POS_id = EnglishWordPOS(pLine + w.start, nLen);
            // A user or field tag is in r.sPOS already, cut as the copy would
            // cut it; a map's name is shorter than the field and copied whole.
            size_t nTag = 0;
            if (bUserTag) {
                nTag = strlen(r.sPOS);
            } else {
                const unsigned char nPOS = w.POS_id;
                if (!bNameKnown[nPOS]) {
                    aName[nPOS] = TagName(nPOS);
                    aNameLen[nPOS] = strnlen(aName[nPOS], sizeof r.sPOS);
                    bNameKnown[nPOS] = true;
                }
                nTag = aNameLen[nPOS];
                if (nTag < sizeof r.sPOS) {
                    memcpy(r.sPOS, aName[nPOS], nTag + 1);
                } else {
                    CopyTagText(r.sPOS, aName[nPOS]);
                    nTag = strlen(r.sPOS);
                }
            }
            put(r.sPOS, nTag);
            if (r.word_type != 1) r.iPOS = w.POS_id;
        }
        if (chBoundary) putChar(chBoundary);
        if (pOut) {
            *pOut = 0;
            m_nResultLen = static_cast<size_t>(pOut - m_sResult);
        }
        ++m_nVecResultLen;

        // The pieces may move the records: they get the item's start.
        if (g_bFinerSegCombined && nLen >= kFinerMinLength) AddFinerItems(pLine, r.start, w.start, nLen, bTagsOn);
        i += nStep;
    }
    if (m_sResult) m_sResult[m_nResultLen] = 0;
    return m_nVecResultLen;
}
