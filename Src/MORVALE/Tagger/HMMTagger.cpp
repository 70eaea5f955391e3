#include "MORVALE/Tagger/HMMTagger.h"

#include <algorithm>
#include <cmath>

#include "MORVALE/System/SegGlobal.h"
#include "MORVALE/Tagger/TagRules.h"
#include "Utility/Charset.h"
#include "Utility/ContextStat.h"
#include "Utility/FSA.h"
#include "Utility/PDAT.h"
#include "Utility/POS.h"
#include "Utility/POSmap.h"

CHMMTagger::CHMMTagger(CPOS* pPOSData, CContextStat* pContextData, double dTotalItemCount, int nDefaultPOS)
    : m_pPOSData(pPOSData), m_pContextData(pContextData), m_dTotalItemCount(dTotalItemCount),
      m_nDefaultPOS(nDefaultPOS)
{
    m_POSDefault.POS_id = static_cast<unsigned char>(nDefaultPOS);
    m_POSDefault.freq = 0;
    m_POSPunctuation.POS_id = kPunctuationPOS;
    m_POSPunctuation.freq = 0;
}

CHMMTagger::~CHMMTagger() = default;

const POS_info* CHMMTagger::Candidates(const word_t& word, int* pnCount) const
{
    int n = 0;
    const POS_info* pList = m_pPOSData ? m_pPOSData->GetPOS(word.handle, &n) : nullptr;
    if (pList && n > 0) {
        *pnCount = n;
        return pList;
    }
    *pnCount = 1;
    return (word.type >= 1 && word.type <= 4) ? &m_POSPunctuation : &m_POSDefault;
}

bool CHMMTagger::HasOtherThanDefault(int handle) const
{
    int n = 0;
    const POS_info* pList = m_pPOSData ? m_pPOSData->GetPOS(handle, &n) : nullptr;
    for (int i = 0; pList && i < n; ++i)
        if (pList[i].POS_id != m_nDefaultPOS) return true;
    return false;
}

int CHMMTagger::TagCount(int handle, int nTag) const
{
    int n = 0;
    const POS_info* pList = m_pPOSData ? m_pPOSData->GetPOS(handle, &n) : nullptr;
    for (int i = 0; pList && i < n; ++i)
        if (pList[i].POS_id == nTag) return pList[i].freq;
    return 0;
}

void CHMMTagger::RefreshLogTables()
{
    const uint64_t nVersion = m_pContextData ? m_pContextData->GetVersion() : 0;
    if (m_bLogTables && nVersion == m_nContextVersion) return;
    auto transition = [&](unsigned char a, unsigned char b) {
        return m_pContextData ? m_pContextData->GetContextPossibility(a, b) : 0.00001;
    };
    auto tagCount = [&](unsigned char t) { return m_pContextData ? m_pContextData->GetFrequency(t) : 0; };
    m_nLogTableLen = m_pContextData ? m_pContextData->GetTableLen() : 0;
    m_vecLogTransition.resize(static_cast<size_t>(m_nLogTableLen) * m_nLogTableLen);
    for (int a = 0; a < m_nLogTableLen; ++a)
        for (int b = 0; b < m_nLogTableLen; ++b)
            m_vecLogTransition[static_cast<size_t>(a) * m_nLogTableLen + b] =
                std::log(transition(static_cast<unsigned char>(a), static_cast<unsigned char>(b)));
    m_dLogTransitionOutside = std::log(transition(255, 255));
    for (int t = 0; t < 256; ++t)
        m_aLogTagMass[t] = std::log(tagCount(static_cast<unsigned char>(t)) + 0.02 * m_dTotalItemCount);
    m_nContextVersion = nVersion;
    m_bLogTables = true;
}

double CHMMTagger::LogFreq(int32_t nFreq)
{
    if (nFreq < 0) return std::log(nFreq + 0.02);
    LogEntry& e = m_vecLogFreq[static_cast<uint32_t>(nFreq) % kLogCacheSize];
    if (e.nFreq != nFreq) {
        e.nFreq = nFreq;
        e.dLog = std::log(nFreq + 0.02);
    }
    return e.dLog;
}

int CHMMTagger::Tagging(word_t* pWords, int nCount)
{
    if (!pWords || nCount <= 0) return 0;
    RefreshLogTables();
    if (m_vecLogFreq.empty()) m_vecLogFreq.resize(kLogCacheSize);
    m_nItemCount = nCount;
    m_vecWord.resize(nCount);
    // The table reads of later words are started ahead, so their cache
    // misses overlap.
    const int kAhead = 8;
    if (m_pPOSData)
        for (int i = 0; i < nCount && i < kAhead; ++i) m_pPOSData->Prefetch(pWords[i].handle);
    int nCells = 0;
    // The last word whose predecessor has a choice: only up to there do the
    // scores decide anything, later words all point back to candidate 0.
    int nLastChoice = 0;
    for (int i = 0; i < nCount; ++i) {
        if (m_pPOSData && i + kAhead < nCount) m_pPOSData->Prefetch(pWords[i + kAhead].handle);
        WordCandidates& c = m_vecWord[i];
        c.pList = Candidates(pWords[i], &c.nCount);
        c.nFirst = nCells;
        nCells += c.nCount;
        if (c.nCount > 1) {
            __builtin_prefetch(c.pList);
            if (i + 1 < nCount) nLastChoice = i + 1;
        }
    }
    if (m_pWeight.size() < static_cast<size_t>(nCells)) m_pWeight.resize(nCells);
    if (m_pPrevIdx.size() < static_cast<size_t>(nCells)) m_pPrevIdx.resize(nCells);

    // ln P(a -> b); a tag outside the table has the table's floor.
    const int nLen = m_nLogTableLen;
    auto logTransition = [&](unsigned char a, unsigned char b) {
        return (a < nLen && b < nLen) ? m_vecLogTransition[static_cast<size_t>(a) * nLen + b] : m_dLogTransitionOutside;
    };

    if (nLastChoice > 0) std::fill_n(m_pWeight.begin(), m_vecWord[0].nCount, 0.0);
    for (int i = 1; i <= nLastChoice; ++i) {
        const WordCandidates& cur = m_vecWord[i];
        const WordCandidates& prev = m_vecWord[i - 1];
        const POS_info* pCur = cur.pList;
        const POS_info* pPrev = prev.pList;
        const double* pPrevWeight = &m_pWeight[prev.nFirst];
        double* pWeight = &m_pWeight[cur.nFirst];
        int* pBack = &m_pPrevIdx[cur.nFirst];
        const int nPrev = prev.nCount;
        // At the last choice the back-trace arrives at candidate 0 and no
        // score of this word is read again.
        const int nCur = i < nLastChoice ? cur.nCount : 1;
        for (int j = 0; j < nCur; ++j) {
            const unsigned char t = pCur[j].POS_id;
            double dBest = logTransition(pPrev[0].POS_id, t) + pPrevWeight[0];
            int nBack = 0;
            for (int k = 1; k < nPrev; ++k) {
                const double v = logTransition(pPrev[k].POS_id, t) + pPrevWeight[k];
                if (v > dBest) {
                    dBest = v;
                    nBack = k;
                }
            }
            pBack[j] = nBack;
            if (i < nLastChoice) dBest += LogFreq(pCur[j].freq) - m_aLogTagMass[t];
            pWeight[j] = dBest;
        }
    }

    auto setTag = [](word_t& w, unsigned char nTag) {
        w.POS_id = nTag;
        if (gUnknown_nr_ID >= 0 && w.handle == gUnknown_nr_ID) {
            w.POS_id = w.type;
            w.type = kPersonNameType;
        }
    };
    // The last word is the sentence-end marker: its first candidate. So are
    // all words after the last choice.
    for (int i = nCount - 1; i > nLastChoice; --i) setTag(pWords[i], m_vecWord[i].pList[0].POS_id);
    int k = 0;
    for (int i = nLastChoice; i > 0; --i) {
        setTag(pWords[i], m_vecWord[i].pList[k].POS_id);
        k = m_pPrevIdx[m_vecWord[i].nFirst + k];
    }
    setTag(pWords[0], m_vecWord[0].pList[k].POS_id);
    if (m_pRules) m_pRules->Apply(pWords, nCount, m_pPOSData);
    return 0;
}

namespace {

// Roles of the acceptor's transliterated names (segment/nr.fsa.txt).
const unsigned char kForeignFirst = 8, kForeignMiddle = 9, kForeignLast = 10, kNoRole = 22;

// Whether the word is made of GBK Chinese characters only (no symbols,
// letters or digits).
bool IsHanziWord(const char* sText, const word_t& w)
{
    if (w.end - w.start < 2 || (w.end - w.start) % 2 != 0) return false;
    for (int i = w.start; i < w.end; i += 2) {
        const unsigned char c = static_cast<unsigned char>(sText[i]);
        if (c < 0x81 || (c >= 0xA1 && c <= 0xA9)) return false;
    }
    return true;
}

// A middle dot between Chinese words joins the pieces of a foreign name
// whatever their roles: the dot continues a run, the words around it begin,
// continue or end it.
void MarkDottedNames(const CHMMTagger& roleTagger, const char* sText, word_t* pWords, int nCount)
{
    auto open = [](unsigned char r) { return r == kNoRole || r == kForeignFirst || r == kForeignLast; };
    for (int i = 1; i + 1 < nCount; ++i) {
        const word_t& dot = pWords[i];
        if (dot.end - dot.start != 2 || sText[dot.start] != '\xA1' || sText[dot.start + 1] != '\xA4') continue;
        word_t& left = pWords[i - 1];
        word_t& right = pWords[i + 1];
        if (!IsHanziWord(sText, left) || !IsHanziWord(sText, right) || !open(left.POS_id) || !open(right.POS_id) ||
            !(roleTagger.HasOtherThanDefault(left.handle) || roleTagger.HasOtherThanDefault(right.handle)))
            continue;
        if (left.POS_id != kForeignFirst) left.POS_id = left.POS_id == kForeignLast ? kForeignMiddle : kForeignFirst;
        pWords[i].POS_id = kForeignMiddle;
        if (right.POS_id != kForeignLast) right.POS_id = right.POS_id == kForeignFirst ? kForeignMiddle : kForeignLast;
    }
}

// A numeral before a numeral unit begins a quantity (五 千米, 伍 万), not a
// name: it takes no role. Character types of charset.txt: 9 numerals, 10
// and 11 the units 十, 百, 千, 万, 亿.
void KeepQuantities(const char* sText, word_t* pWords, int nCount)
{
    if (!g_pCharset) return;
    for (int i = 0; i + 1 < nCount; ++i) {
        const word_t& w = pWords[i];
        const word_t& next = pWords[i + 1];
        if (w.end - w.start != 2 || next.end - next.start < 2) continue;
        const int nNext = g_pCharset->GetType(sText + next.start);
        if (g_pCharset->GetType(sText + w.start) == 9 && (nNext == 10 || nNext == 11)) pWords[i].POS_id = kNoRole;
    }
}

// A measure word after a numeral or a demonstrative (一 张, 这 项, 三 位)
// counts things; it is no surname and takes no role.
bool IsMeasure(const word_t& w, unsigned char nMeasure)
{
    int n = 0;
    const POS_info* pList = g_pCorePOS->GetPOS(w.handle, &n);
    for (int k = 0; k < n; ++k)
        if (pList[k].POS_id == nMeasure) return true;
    return false;
}

bool CountsThings(const char* sText, const word_t& w)
{
    const int nLen = w.end - w.start;
    if (nLen <= 0) return false;
    const char cLast = sText[w.end - 1];
    if (cLast >= '0' && cLast <= '9') return true;
    if (nLen < 2) return false;
    // Character types of charset.txt: 9 numerals, 10 and 11 the units; a
    // unit alone may be a name's character (萧 百 龄).
    const int nType = g_pCharset->GetType(sText + w.end - 2);
    if (nType == 9 || ((nType == 10 || nType == 11) && nLen > 2)) return true;
    static const char kDemonstratives[] = "\xd5\xe2\xc4\xc7\xc4\xc4\xc3\xbf\xb8\xf7\xb8\xc3\xc4\xb3\xb4\xcb";  // 这那哪每各该某此
    if (nLen != 2) return false;
    for (size_t k = 0; k + 1 < sizeof kDemonstratives; k += 2)
        if (sText[w.start] == kDemonstratives[k] && sText[w.start + 1] == kDemonstratives[k + 1]) return true;
    return false;
}

void KeepMeasures(const char* sText, word_t* pWords, int nCount)
{
    if (!g_pCharset || !g_pCorePOS || !g_ppPOSmap[0]) return;
    const unsigned char nMeasure = g_ppPOSmap[0]->GetID("q");
    for (int i = 1; i < nCount; ++i) {
        word_t& w = pWords[i];
        if (w.end - w.start == 2 && w.POS_id != kNoRole && IsMeasure(w, nMeasure) && CountsThings(sText, pWords[i - 1]))
            w.POS_id = kNoRole;
    }
}

// The type a word of the core dictionary takes from its first character.
unsigned char WordType(const char* sText, int nStart)
{
    return static_cast<unsigned char>(g_pCharset ? std::max(0, g_pCharset->GetType(sText + nStart)) : 0);
}

// A name joined from the pieces of one dictionary word that is no name
// (休 庭, 长 文): the path had split a known word, which stays that word.
void KeepSplitWords(const char* sText, word_t* pWords, const std::vector<int>& vecMerged)
{
    if (!g_pCoreDict || !g_pCorePOS) return;
    for (int p : vecMerged) {
        word_t& w = pWords[p];
        const int id = g_pCoreDict->Find(sText + w.start, static_cast<unsigned int>(w.end - w.start));
        if (id < 0) continue;
        int n = 0;
        const POS_info* pList = g_pCorePOS->GetPOS(id, &n);
        bool bName = false;
        for (int i = 0; i < n && !bName; ++i) bName = pList[i].POS_id == w.type;  // the name's tag
        if (bName) continue;
        w.handle = id;
        w.type = WordType(sText, w.start);
    }
}

// Roles of Chinese names (segment/nr.fsa.txt).
const unsigned char kSurname = 1, kGivenFirst = 2, kGivenSecond = 3, kGivenSingle = 4, kGivenWord = 7;
// A character takes a name's role at a cut when that role holds at least
// this share of its counts, the role and "no role" together; a surname
// beside the cut word needs the larger share.
const double kCrossRoleShare = 0.1;
const double kCrossSurnameShare = 0.3;
// The piece a cut leaves outside the name is a word of its own this often.
const int kCrossPieceUses = 10000;

// The core word of the GBK character at byte nAt, or -1.
int CharWordId(const char* sText, int nAt)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sText) + nAt;
    return g_pCoreDict ? g_pCoreDict->Find(p[0] * 256 + p[1]) : -1;
}

// A two-character word of the path cut in two: where it began, where its
// second character begins, the word itself, and the names it may give: one
// that begins at the second character (人 孔志强), one that ends at it (李健
// 在), or one of both characters and the words after (黄海燕).
struct CrossingCut {
    int nStart, nMid;
    word_t word;
    bool bNameAfter, bNameBefore, bNameOver;
};

class CCrossings {
public:
    CCrossings(const CHMMTagger& roleTagger, const char* sText) : m_roles(roleTagger), m_sText(sText) {}

    // The cuts of the path's words that cross a name's edge, in path order.
    void Find(const word_t* pWords, int nCount, std::vector<CrossingCut>& vecCuts) const
    {
        vecCuts.clear();
        for (int i = 1; i + 1 < nCount; ++i) {
            const word_t& w = pWords[i];
            if (!IsTwoChineseChars(w)) continue;
            const word_t& prev = pWords[i - 1];
            const word_t& next = pWords[i + 1];
            // The neighbour's role first: it rules out most words at one look.
            // 人孔 志强: the second character is a surname before a given name
            // that is a word.
            bool bSurnameLast = next.end - next.start == 4 && Takes(next.handle, kGivenWord);
            // 李 健在: a surname alone before the first character, a given name.
            bool bGivenFirst = IsOneChar(prev) && Takes(prev.handle, kSurname, kCrossSurnameShare);
            // 黄海 燕: surname and first character of the name, its second after.
            bool bWholeStart = IsOneChar(next) && Takes(next.handle, kGivenSecond);
            if (!bSurnameLast && !bGivenFirst && !bWholeStart) continue;
            const int a = CharId(w.start), b = CharId(w.start + 2);
            if (a < 0 || b < 0 || m_roles.HasOtherThanDefault(w.handle)) continue;
            bSurnameLast = bSurnameLast && Takes(b, kSurname) && Common(a);
            bGivenFirst = bGivenFirst && Common(b) && (Takes(a, kGivenSingle) || Takes(a, kGivenFirst));
            bWholeStart = bWholeStart && Takes(a, kSurname, kCrossSurnameShare) && Takes(b, kGivenFirst);
            if (!bSurnameLast && !bGivenFirst && !bWholeStart) continue;
            vecCuts.push_back({w.start, w.start + 2, w, bSurnameLast, bGivenFirst, bWholeStart});
            ++i;  // the next word is no cut: it may join the name
        }
    }

private:
    bool IsOneChar(const word_t& w) const { return w.end - w.start == 2 && IsChinese(w.start); }
    bool IsTwoChineseChars(const word_t& w) const
    {
        return w.end - w.start == 4 && IsChinese(w.start) && IsChinese(w.start + 2);
    }
    bool IsChinese(int nAt) const
    {
        const unsigned char c = static_cast<unsigned char>(m_sText[nAt]);
        return c >= 0xB0 && c <= 0xF7;  // GBK's rows of Chinese characters
    }
    int CharId(int nAt) const { return CharWordId(m_sText, nAt); }
    bool Takes(int id, unsigned char nRole, double dShare = kCrossRoleShare) const
    {
        const double dRole = m_roles.TagCount(id, nRole);
        return dRole > 0 && dRole >= dShare * (dRole + m_roles.TagCount(id, kNoRole));
    }
    bool Common(int id) const { return m_roles.TagCount(id, kNoRole) >= kCrossPieceUses; }

    const CHMMTagger& m_roles;
    const char* m_sText;
};

void RecognizeOnPath(CHMMTagger& roleTagger, const CFSA& personFSA, word_t* pWords, int& nCount, const char* sText)
{
    roleTagger.Tagging(pWords, nCount);
    if (sText) {
        KeepQuantities(sText, pWords, nCount);
        KeepMeasures(sText, pWords, nCount);
        MarkDottedNames(roleTagger, sText, pWords, nCount);
    }
    std::vector<int> vecMerged;   // positions of the merged names
    personFSA.MaxPR(pWords, nCount, gUnknown_nr_ID, vecMerged);
    if (sText && !vecMerged.empty()) KeepSplitWords(sText, pWords, vecMerged);
}

// The path with each cut word as its two characters.
void CutPath(const char* sText, const word_t* pWords, int nCount, const std::vector<CrossingCut>& vecCuts,
             std::vector<word_t>& vecPath)
{
    vecPath.clear();
    size_t c = 0;
    for (int i = 0; i < nCount; ++i) {
        const word_t& w = pWords[i];
        // By its end too: a clause's begin mark starts where its first word does.
        if (c == vecCuts.size() || w.start != vecCuts[c].nStart || w.end != vecCuts[c].word.end) {
            vecPath.push_back(w);
            continue;
        }
        for (int nAt : {w.start, vecCuts[c].nMid}) {
            word_t piece = w;
            piece.start = nAt;
            piece.end = nAt + 2;
            piece.handle = CharWordId(sText, nAt);
            piece.type = WordType(sText, nAt);
            vecPath.push_back(piece);
        }
        ++c;
    }
}

bool IsMergedName(const word_t& w) { return w.handle == gUnknown_nr_ID; }

// Whether the names over a cut are one its shape allows; pieces that
// joined no name are fine too (they become their word again).
bool CutHolds(const CrossingCut& cut, const std::vector<word_t>& vecPath, int nCount)
{
    int l = 0;
    while (l < nCount && vecPath[l].end <= cut.nStart) ++l;
    if (l == nCount) return true;
    const word_t& left = vecPath[l];
    if (left.end > cut.nMid)  // both characters in one word
        return IsMergedName(left) && cut.bNameOver && left.start == cut.nStart && left.end > cut.word.end;
    if (l + 1 == nCount) return true;
    const word_t& right = vecPath[l + 1];
    if (!IsMergedName(left) && !IsMergedName(right)) return true;
    return (cut.bNameBefore && IsMergedName(left) && !IsMergedName(right)) ||
           (cut.bNameAfter && IsMergedName(right) && !IsMergedName(left));
}

}  // namespace

void RecognizePersonNames(CHMMTagger& roleTagger, const CFSA& personFSA, word_t* pWords, int& nCount,
                          const char* sText)
{
    // Both passes' table reads of every word at once (the part-of-speech
    // pass follows on the same words): the cuts and the role pass then wait
    // for the first ones only, and the part-of-speech pass finds them all.
    for (int i = 0; i < nCount; ++i) {
        roleTagger.PrefetchEntries(pWords[i].handle);
        if (g_pCorePOS) g_pCorePOS->Prefetch(pWords[i].handle);
    }
    std::vector<CrossingCut> vecCuts;
    if (sText && g_pCoreDict) CCrossings(roleTagger, sText).Find(pWords, nCount, vecCuts);
    std::vector<word_t> vecPath;
    int nCut = 0;
    // A cut that gives a name of another shape (方 保持 as surname and
    // given name: the word is no given name) is left out, and the path
    // tagged again.
    while (!vecCuts.empty()) {
        CutPath(sText, pWords, nCount, vecCuts, vecPath);
        nCut = static_cast<int>(vecPath.size());
        RecognizeOnPath(roleTagger, personFSA, vecPath.data(), nCut, sText);
        const size_t nBefore = vecCuts.size();
        vecCuts.erase(std::remove_if(vecCuts.begin(), vecCuts.end(),
                                     [&](const CrossingCut& cut) { return !CutHolds(cut, vecPath, nCut); }),
                      vecCuts.end());
        if (vecCuts.size() == nBefore) break;
    }
    if (vecCuts.empty()) {
        RecognizeOnPath(roleTagger, personFSA, pWords, nCount, sText);
        return;
    }
    // Pieces that joined no name are their word again.
    std::vector<word_t> vecOut;
    vecOut.reserve(static_cast<size_t>(nCut));
    size_t c = 0;
    for (int i = 0; i < nCut; ++i) {
        while (c < vecCuts.size() && vecCuts[c].nMid < vecPath[i].start) ++c;
        const bool bPieces = c < vecCuts.size() && i + 1 < nCut && vecPath[i].start == vecCuts[c].nStart &&
                             vecPath[i].end == vecCuts[c].nMid && vecPath[i + 1].end == vecCuts[c].word.end;
        if (!bPieces) {
            vecOut.push_back(vecPath[i]);
            continue;
        }
        vecOut.push_back(vecCuts[c].word);
        vecOut.back().POS_id = kNoRole;
        ++i;
    }
    // Two cuts' pieces may make one name of two words, one word more than
    // the path had: the path's room is its word count, so it is left uncut.
    if (vecOut.size() > static_cast<size_t>(nCount)) {
        RecognizeOnPath(roleTagger, personFSA, pWords, nCount, sText);
        return;
    }
    std::copy(vecOut.begin(), vecOut.end(), pWords);
    nCount = static_cast<int>(vecOut.size());
}
