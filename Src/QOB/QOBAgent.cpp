// The rule agent's life cycle, its scans over documents, texts and text
// files, and the paragraph scan with its rule matching.

#include "QOB/QOBAgent.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "CodeTrans/CodeTrans.h"
#include "Docx/DocxParser.h"
#include "MORVALE/API/KALPE_Shared.h"
#include "QOB/QOB.h"
#include "QOB/QOBAgentPropose.h"
#include "QOB/QOBAgentUtil.h"
#include "Utility/BufferManager.h"
#include "Utility/FileUtility.h"
#include "Utility/GBKChar.h"
#include "Utility/Global.h"
#include "Utility/IntArray.h"
#include "Utility/JsonWriter.h"
#include "Utility/Log.h"
#include "Utility/PDAT.h"
#include "Utility/Settings.h"
#include "Utility/StrUtility.h"
#include "Utility/WordList.h"

using namespace qobagent;

namespace {

// These ids must agree with the numbers CQOB gives its built-in action names (0 to 16), since
// ScanText and FileResult compare a rule's action_id with them directly. Custom actions start at
// 17 and so equal none of them.
enum {
    ACTION_UPDATE = 1,
    ACTION_CONVERT = 4,
    ACTION_TABLEEXTRACT = 5,
    ACTION_SECTIONEXTRACT = 6,
    ACTION_PARAGRAPHEXTRACT = 7,
    ACTION_TITLE_EXTRACT = 8,
    ACTION_BETWEEN_EXTRACT = 9,
    ACTION_UNIT_EXTRACT = 10,
    ACTION_EMAIL_EXTRACT = 11,
    ACTION_COUNTRY_EXTRACT = 12
};

// Table field ids as CQOB numbers them (0 to 10). Fields 8 to 10 have no name here: ScanText
// compares them as plain numbers with the paragraph's level. From 11 up a field id means an
// attribute.
enum { FIELD_SINGLEROW = 1, FIELD_ROWCOLHEAD = 4, FIELD_HEADER = 5, FIELD_FOOTER = 6, FIELD_TITLE = 7 };

// The first n <= 8 bytes of s as memcpy into a zeroed word puts them, in
// fixed-size loads (a copy of variable length is a call).
__attribute__((always_inline)) inline uint64_t LoadLow(const char* s, size_t n)
{
    // With eight bytes or more one full load is enough, and the rest of s is left to the caller.
    // WordKey relies on this when it loads the first eight bytes of a longer word.
    if (n >= 8) {
        uint64_t v;
        std::memcpy(&v, s, 8);
        return v;
    }
    // Two four-byte loads that may overlap cover 4 to 7 bytes without reading past the end. For n
    // = 6 the second load holds bytes 2 to 5 and is shifted by 16 bits, so each byte lands at its
    // own place, and the overlapping bytes 2 and 3 are OR-ed with themselves.
    if (n >= 4) {
        uint32_t lo, hi;
        std::memcpy(&lo, s, 4);
        std::memcpy(&hi, s + n - 4, 4);
        return lo | (static_cast<uint64_t>(hi) << (8 * (n - 4)));
    }
    if (n == 0) return 0;
    // For 1 to 3 bytes the indices 0, n / 2 and n - 1 reach every byte without a branch: n = 1
    // gives 0, 0, 0, n = 2 gives 0, 1, 1 and n = 3 gives 0, 1, 2. A byte taken twice is OR-ed into
    // the same place.
    const auto byte = [s](size_t i) { return static_cast<uint64_t>(static_cast<unsigned char>(s[i])) << (8 * i); };
    return byte(0) | byte(n / 2) | byte(n - 1);
}

// Open-addressed tables (linear probing) of the agent's caches: doubled, to
// at least nMin slots, once one more key would fill half of them.
// isFree(slot) tells an empty slot, home(slot, mask) where its key belongs.
template <class Slot, class IsFree, class Home>
void GrowWhenHalfFull(std::vector<Slot>& vecSlots, size_t nKeys, size_t nMin, IsFree isFree, Home home)
{
    // With 4096 slots the table stays as it is up to 2047 keys (2 * 2048 = 4096), and the next key
    // doubles it to 8192. Half the slots thus stay free, which is what ends every probe loop: in a
    // full table a search for an absent key would not stop.
    if (2 * (nKeys + 1) <= vecSlots.size()) return;
    std::vector<Slot> vecOld(std::max(vecSlots.size() * 2, nMin));
    vecOld.swap(vecSlots);
    // The mask works only for a size that is a power of two. Doubling keeps that property, so nMin
    // must have it as well (the callers pass 4096 and 1024).
    const size_t nMask = vecSlots.size() - 1;
    for (const Slot& old : vecOld) {
        if (isFree(old)) continue;
        // Each key is placed anew from its home slot, because the larger mask moves homes and the
        // old probe runs no longer hold.
        size_t k = home(old, nMask);
        while (!isFree(vecSlots[k])) k = (k + 1) & nMask;
        vecSlots[k] = old;
    }
}

// "n/total\r", as printf("%zd/%zd\r") writes it, for every paragraph:
// formatting by hand costs a tenth.
void Progress(size_t n, size_t nTotal)
{
    // The text is built backwards from the buffer's end, since division yields the last digit
    // first. Two 20-digit numbers, the slash and the carriage return take 42 of the 48 bytes. The
    // do loops print a zero as "0" instead of nothing.
    char s[48];
    char* p = s + sizeof(s);
    *--p = '\r';
    do {
        *--p = static_cast<char>('0' + nTotal % 10);
        nTotal /= 10;
    } while (nTotal);
    *--p = '/';
    do {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n);
    std::fwrite(p, 1, static_cast<size_t>(s + sizeof(s) - p), stdout);
}

// strncmp(s, sPrefix, n) == 0 for a text s and a prefix with no NUL in its
// first n bytes.
bool StrnEqual(std::string_view s, const char* sPrefix, size_t n)
{
    // The length test comes first so that memcmp does not read past a shorter text. Such a text is
    // unequal under strncmp too, which would meet its end before n bytes.
    return s.size() >= n && std::memcmp(s.data(), sPrefix, n) == 0;
}

// Value n of a list kept as a [start, end) range in the set's integer pool. Rules may list fewer
// repeats or steps than they have blocks or grids, and the missing ones take nDefault.
int PoolValue(const CQOB& set, const _tIntArray& list, int n, int nDefault)
{
    if (n < 0 || list.start + n >= list.end) return nDefault;
    return set.m_pIntArray->GetValue(list.start + n);
}

// The same for a list of a rule's code (its length, then its values).
int CodeValue(const int* pList, int n, int nDefault) { return n >= 0 && n < pList[0] ? pList[1 + n] : nDefault; }

// A token limit moved by a count as large as a rule may write: past the
// int range it stands for no limit.
int MovedLimit(int nLimit, long long nBy)
{
    // The sum is formed in long long, so it cannot wrap before the clamp. A limit clamped to
    // INT_MAX is beyond any token, and MatchGrid ignores a negative limit.
    return static_cast<int>(std::clamp<long long>(nLimit + nBy, INT_MIN, INT_MAX));
}

// Parts of a rule's code (CQOBAgent::AppendRuleCode).
const int* CodeGrid(const int* pCode, int g) { return pCode + pCode[2 + pCode[1] + g]; }
// A grid's code is its block count, the selected flag, the repeat list and the step list, each
// list led by its length, and then one offset per block. With two repeats pGrid[2] is 2, so the
// length of the steps lies at pGrid + 5.
const int* GridRepeats(const int* pGrid) { return pGrid + 2; }
const int* GridSteps(const int* pGrid) { return pGrid + 3 + pGrid[2]; }
const int* GridBlock(const int* pCode, const int* pGrid, int b)
{
    // The block offsets follow the step list and count from the start of the rule's code, not of
    // the grid, hence pCode as the base of the result.
    const int* pSteps = GridSteps(pGrid);
    return pCode + pSteps[1 + pSteps[0] + b];
}

}  // namespace

// ---- records ----

void _tQOB_Result::reset(unsigned int nParaId)
{
    // Leaves org_para_text as it is, so a caller that reuses a record must clear that itself, as
    // ScratchHit does. The strings and vectors are cleared rather than replaced, which lets them
    // keep their room.
    credit = frequency = 0;
    offset = 0;
    para_id = nParaId;
    rule_no.clear();
    action.clear();
    rule_index = -1;
    arguments.clear();
    vecSelectedParaId.clear();
    vecSelectedOffset.clear();
    vecSelected.clear();
}

// ---- life cycle ----

CQOBAgent::CQOBAgent(CQOB* pQOB) : m_pQOB(pQOB), m_pBufManager(new CBufferManager) {}

CQOBAgent::~CQOBAgent() = default;

void CQOBAgent::Reset()
{
    // The hits become spare records for the next scan's matches.
    m_vecSpareHits.clear();
    // After the swap the result list is the cleared spare list, and the old hits wait with their
    // allocated strings. ScanText takes one back each time it files a matched hit by moving it
    // away.
    m_vecSpareHits.swap(m_vecQOBResult);
    // Room for as many hits as the last scan's, so filing never moves them.
    m_vecQOBResult.reserve(m_vecSpareHits.size());
    // The index and its chains hold positions in m_vecQOBResult, so they must go together with the
    // hits. Otherwise IsRepeatedHit would follow positions of the previous scan.
    m_hitIndex.clear();
    m_vecHitNext.clear();
    m_nIndexedHits = 0;
    m_vecSingleKeyVal.clear();
    m_vecTuple.clear();
    m_vecTable.clear();
    m_sMatchProcess.clear();
    m_jsonDebug = Json::Value();
    m_mapKeyId2Keys.clear();
}

// Each of the scan entry points (ScanDoc, ScanTextFile, ScanTextMem) calls this first. Beyond
// Reset it drops the derived values, the output texts and the document cursor, so that nothing
// from one document reaches the results of the next.
void CQOBAgent::ClearScanState()
{
    Reset();
    m_vecKeyValNamedEntity.clear();
    m_vecTableArguments.clear();
    m_vecEntityVal.clear();
    m_vecHeadRelTail.clear();
    m_vecDuringDate.clear();
    m_vecEndingDate.clear();
    m_vecKeyPrefix.clear();
    m_sKGResult.clear();
    m_sKeyValResult.clear();
    m_sEntityKeyValResult.clear();
    m_sTupleResult.clear();
    m_nTableIndex = m_nRowIndex = m_nColIndex = m_nRowColParaIndex = m_nParaIndex = 0;
    m_pScanList = nullptr;
    m_nScanListIndex = 0;
    m_vecWritten.clear();
}

// ---- tagging ----

std::string CQOBAgent::Tag(const std::string& sText, std::vector<std::pair<std::string, std::string>>& vecTokens)
{
    vecTokens.clear();
    // A tagger set by the user of the agent replaces the built-in segmenter. Its answer is one
    // tagged string that still has to be split into word and tag pairs.
    if (m_fnTagger) {
        const std::string sTagged = m_fnTagger(sText);
        SplitTagged(sTagged, vecTokens);
        return sTagged;
    }
    return SegmentUtf8(sText, vecTokens);
}

// Hands the tokens to fnToken one after the other instead of filling a list. The returned tagged
// text serves the trace alone and is empty when not debugging. fnToken receives pointers into text
// held elsewhere, so it must copy what does not lie in m_pTaggedText.
template <class F>
std::string CQOBAgent::TagInto(const std::string& sText, F&& fnToken)
{
    if (m_fnTagger) {
        // The text is kept in the agent because ScanText's tokens point into it after this call
        // returns. A nested scan has moved the outer paragraph's string away, so it gets a new one
        // here.
        if (!m_pTaggedText) m_pTaggedText.reset(new std::string);
        *m_pTaggedText = m_fnTagger(sText);
        const std::string& sTagged = *m_pTaggedText;
        ForEachTaggedToken(sTagged.data(), sTagged.size(), m_sTagGroup, fnToken);
        return m_bDebug ? sTagged : std::string();
    }
    // The tagged text only for the trace.
    if (!m_bDebug) {
        ForEachSegmentedToken(sText, fnToken);
        return std::string();
    }
    std::string sTagged = SegmentUtf8(sText, m_vecTagTokens, true);
    for (const auto& wt : m_vecTagTokens) fnToken(wt.first.data(), wt.first.size(), wt.second.data(), wt.second.size());
    return sTagged;
}

namespace {

// The word table's hash, eight bytes (LoadLow) a step.
uint64_t WordHashStep(uint64_t h, uint64_t v)
{
    // A multiplication carries only upwards, so the low bits of the product know nothing of the
    // high ones. The shift folds the upper half down, which matters because the slot number is
    // taken from the low bits.
    h = (h ^ v) * 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 32);
}

uint64_t WordHashEnd(uint64_t h)
{
    h = (h ^ (h >> 29)) * 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 32);
}

// A word's hash and its key in the word table (n > 0): its bytes
// (zero-padded) up to 16 bytes, else k0 is the hash. Most words take one
// step, so the first two are not a loop.
__attribute__((always_inline)) inline void WordKey(const char* s, size_t n, uint64_t& h, uint64_t& k0, uint64_t& k1)
{
    // A 20-byte word goes in as bytes 0 to 7, bytes 8 to 15 and then a last step of four bytes.
    // IdTable::Add repeats the steps for words up to 16 bytes from the stored keys, so a change
    // here must be made there too.
    k0 = LoadLow(s, n);
    k1 = 0;
    // The length is part of the start value: the loads are padded with zeros, so a word and the
    // same word followed by a zero byte would otherwise hash alike.
    h = WordHashStep(n * 0x9E3779B97F4A7C15ull, k0);
    if (n > 8) {
        k1 = LoadLow(s + 8, n - 8);
        h = WordHashStep(h, k1);
        for (size_t k = 16; k < n; k += 8) h = WordHashStep(h, LoadLow(s + k, n - k));
    }
    h = WordHashEnd(h);
    // For a long word the stored key is the whole hash, as a quick test before the bytes are
    // compared. k1 has no meaning for the caller then, and Add replaces it with the place of the
    // word's bytes in sLong.
    if (n > 16) k0 = h;
}

}  // namespace

// Gives the slot that holds the word or, failing that, the free slot where it belongs; the caller
// tells them apart by len1. The table must not be empty. The look-ups ensure this by asking only
// when m_pWordIdDict matches, which WordIdMiss sets together with Clear.
__attribute__((always_inline)) inline size_t CQOBAgent::IdTable::Probe(const char* s, size_t n, uint64_t h, uint64_t k0, uint64_t k1) const
{
    const bool bShort = n <= 16;
    const size_t nMask = vecSlots.size() - 1;
    for (size_t k = static_cast<size_t>(h) & nMask;; k = (k + 1) & nMask) {
        const Slot& slot = vecSlots[k];
        // len1 is the word's length plus one, so that 0 can mark a free slot.
        if (slot.len1 == 0) return k;
        if (slot.len1 != n + 1 || slot.k0 != k0) continue;
        // Up to 16 bytes, k0 and k1 are the word itself and equality of both and of the length is
        // exact. A longer word has only its hash compared so far, so its bytes in sLong decide.
        if (bShort ? slot.k1 == k1 : std::memcmp(sLong.data() + slot.k1, s, n) == 0) return k;
    }
}

__attribute__((always_inline)) inline const int* CQOBAgent::IdTable::Find(const char* s, size_t n) const
{
    uint64_t h, k0, k1;
    WordKey(s, n, h, k0, k1);
    const Slot& slot = vecSlots[Probe(s, n, h, k0, k1)];
    return slot.len1 ? &slot.id : nullptr;
}

void CQOBAgent::IdTable::Add(const char* s, size_t n, int nId)
{
    // Finds a stored word's home without its bytes at hand. Above 16 bytes (len1 over 17) k0
    // already is the hash; otherwise the steps of WordKey are run again on k0 and, above 8 bytes,
    // k1. Were the two to differ, words moved by a growth would no longer be found.
    const auto home = [](const Slot& e, size_t nMask) {
        if (e.len1 > 17) return static_cast<size_t>(e.k0) & nMask;
        uint64_t h = (e.len1 - 1) * 0x9E3779B97F4A7C15ull;
        h = WordHashStep(h, e.k0);
        if (e.len1 > 9) h = WordHashStep(h, e.k1);
        return static_cast<size_t>(WordHashEnd(h)) & nMask;
    };
    // Growing comes before the probe, since it moves the slots and would leave the reference below
    // dangling.
    GrowWhenHalfFull(vecSlots, nCount, 4096, [](const Slot& e) { return e.len1 == 0; }, home);
    uint64_t h, k0, k1;
    WordKey(s, n, h, k0, k1);
    Slot& slot = vecSlots[Probe(s, n, h, k0, k1)];
    // A word already present keeps its first id and is not counted again.
    if (slot.len1) return;
    slot.k0 = k0;
    slot.k1 = k1;
    slot.len1 = static_cast<uint32_t>(n + 1);
    slot.id = nId;
    if (n > 16) {
        // The offset is taken before the append, so k1 points at the first byte of this word. An
        // offset stays right when sLong reallocates, where a pointer would not.
        slot.k1 = sLong.size();
        sLong.append(s, n);
    }
    ++nCount;
}

void CQOBAgent::IdTable::Clear()
{
    // Goes back to 4096 empty slots rather than to none, because Probe needs a table with free
    // slots in it.
    vecSlots.assign(4096, Slot());
    sLong.clear();
    nCount = 0;
}

// A word's id in the rule set's dictionary, -1 when none (or empty). The
// dictionary walk costs more than a hash look-up, and a report repeats its
// words, so each agent keeps the ids it found for the set's current build.
// Asked once per token: the probe stays inline, a word not met yet goes to
// WordIdMiss.
inline int CQOBAgent::WordId(const char* s, size_t n)
{
    const CPDAT* pDict = m_pQOB ? m_pQOB->m_pDict.get() : nullptr;
    // Without a dictionary, or for the empty words of the two sentinels, the answer is -1 and
    // nothing is cached. WordIdMiss relies on this test and uses the set and its dictionary
    // unchecked.
    if (!pDict || n == 0) return -1;
    if (m_pWordIdDict == pDict)
        if (const int* p = m_wordIds.Find(s, n)) return *p;
    return WordIdMiss(s, n);
}

// WordId of a word the table does not hold (or of any word when the tables
// are of another dictionary or full): the dictionary's answer, kept.
int CQOBAgent::WordIdMiss(const char* s, size_t n)
{
    CPDAT* pDict = m_pQOB->m_pDict.get();
    // Both tables hold ids of one dictionary and are emptied together. The raised generation also
    // invalidates the small tag cache of TagId, which is not cleared itself: its slots carry the
    // generation they were filled in.
    if (m_pWordIdDict != pDict || m_wordIds.Full()) {
        m_pWordIdDict = pDict;
        ++m_nWordIdGen;
        m_wordIds.Clear();
        m_taggedIds.Clear();
    }
    // The dictionary reads a word up to its first NUL, as from a C string.
    const void* pNul = std::memchr(s, 0, n);
    const unsigned int nLen = static_cast<unsigned int>(pNul ? static_cast<const char*>(pNul) - s : n);
    const int nId = nLen ? pDict->Find(s, nLen) : -1;
    // The word is kept under all its n bytes, even if the dictionary read fewer, because Find will
    // ask with the same n bytes. An answer of -1 is kept as well, so an unknown word walks the
    // dictionary once per filling of the table.
    m_wordIds.Add(s, n, nId);
    return nId;
}

// Asked once per token of tagged text: inline, as WordId's probe.
__attribute__((always_inline)) inline int CQOBAgent::TaggedTokenId(const char* w, size_t nWord, size_t nTag)
{
    // Word and tag are looked up as one run of bytes starting at w, so the tag must directly
    // follow the word in memory. One probe then replaces a look-up of the word and, for unknown
    // words, another one of the tag.
    const CPDAT* pDict = m_pQOB ? m_pQOB->m_pDict.get() : nullptr;
    if (pDict && m_pWordIdDict == pDict)
        if (const int* p = m_taggedIds.Find(w, nWord + nTag)) return *p;
    return TaggedTokenIdMiss(w, nWord, nTag);
}

int CQOBAgent::TaggedTokenIdMiss(const char* w, size_t nWord, size_t nTag)
{
    if (!m_pQOB || !m_pQOB->m_pDict) return -1;
    // The word's own id wins, and the tag's id stands in for a word the dictionary does not know.
    // ScanText applies the same rule to tokens it copies. WordId may empty both tables for a new
    // dictionary, so the pair must be stored after this call and not before.
    int nId = WordId(w, nWord);
    if (nId < 0) nId = TagId(w + nWord, nTag);
    if (m_taggedIds.Full()) m_taggedIds.Clear();
    m_taggedIds.Add(w, nWord + nTag, nId);
    return nId;
}

int CQOBAgent::TagId(const char* s, size_t n)
{
    const CPDAT* pDict = m_pQOB ? m_pQOB->m_pDict.get() : nullptr;
    // Up to seven bytes leave the top byte of the key free for the length. Longer tags go through
    // the word table, and so do calls without a dictionary, which WordId answers with -1.
    if (n == 0 || n > 7 || !pDict) return WordId(s, n);
    uint64_t k = LoadLow(s, n);
    k |= static_cast<uint64_t>(n) << 56;
    // The top eight bits of the product choose one of 256 slots, and a tag simply replaces
    // whatever was there. Two tags that share a slot cost repeated look-ups but give no wrong id,
    // as the full key is compared.
    TagIdSlot& slot = m_aTagIds[(k * 0x9E3779B97F4A7C15ull) >> 56];
    if (slot.gen == m_nWordIdGen && slot.key == k && m_pWordIdDict == pDict) return slot.id;
    // WordId may raise the generation, so slot.gen has to be read from m_nWordIdGen after this
    // call. Stored earlier, the entry would be out of date at once.
    const int nId = WordId(s, n);
    slot.key = k;
    slot.gen = m_nWordIdGen;
    slot.id = nId;
    return nId;
}

// ---- scans ----

int CQOBAgent::ScanDoc(CDocxParser* pDoc, int format, bool bDebug)
{
    ClearScanState();
    m_bDebug = bDebug;
    m_pDocxParser = pDoc;
    if (!pDoc) return 0;

    const auto scanList = [&](const std::vector<_tParagraph>& vec) {
        for (size_t i = 0; i < vec.size(); ++i) {
            Progress(i + 1, vec.size());
            // The list and the position tell the extraction routines called from ScanText where
            // the current paragraph stands among its neighbours. They are set before each scan,
            // because a routine sees only the agent's members.
            m_pScanList = &vec;
            m_nScanListIndex = i;
            ScanText(vec[i].text.c_str(), vec[i].id, vec[i].level, -1, -1, 0);
        }
    };
    scanList(pDoc->m_vecHeadFooter[0]);
    scanList(pDoc->m_vecHeadFooter[1]);

    const std::vector<_tParagraph>& body = pDoc->m_vecParagraph;
    // The loop runs on the member itself, so a routine that changes m_nParaIndex during ScanText
    // moves the scan on as well.
    for (m_nParaIndex = 0; m_nParaIndex < body.size(); ++m_nParaIndex) {
        Progress(m_nParaIndex + 1, body.size());
        const _tParagraph& para = body[m_nParaIndex];
        // Captions are scanned once, with their table.
        if (para.level == PARA_LEVEL_TABLE || para.level == PARA_LEVEL_FIGURE ||
            para.level == PARA_LEVEL_TABLE_CAPTION)
            continue;
        m_pScanList = &body;
        m_nScanListIndex = m_nParaIndex;
        ScanText(para.text.c_str(), para.id, para.level, -1, -1, 0);
    }

    std::vector<_tTable>& tables = pDoc->m_vecTable;
    for (m_nTableIndex = 0; m_nTableIndex < tables.size(); ++m_nTableIndex) {
        std::printf("Table %zd/%zd\r", m_nTableIndex + 1, tables.size());
        m_nRowIndex = 0;
        bool bCaptionDone = false;
        // The table this pass works on. Routines called from ScanText may advance m_nTableIndex,
        // and comparing it with this copy after each step is how the loop notices.
        size_t nTableBefore = m_nTableIndex;
        for (;;) {
            if (!bCaptionDone) {
                bCaptionDone = true;
                const uint32_t nCaption = tables[m_nTableIndex].caption_index;
                if (nCaption != DOCX_NO_INDEX && nCaption < body.size()) {
                    m_pScanList = &body;
                    m_nScanListIndex = nCaption;
                    // The body cursor is put on the caption too, so that a routine started from it
                    // sees the same position as in the body scan.
                    m_nParaIndex = nCaption;
                    ScanText(body[nCaption].text.c_str(), body[nCaption].id, body[nCaption].level, -1, -1, 0);
                }
            }
            // The caption's routine took the whole table: on at the next, caption first.
            if (m_nTableIndex != nTableBefore) {
                // If the routine for the caption of table 2 leaves the cursor at 3, the loop
                // starts over with table 3: its caption is scanned and its rows begin at 0. A
                // cursor past the last table ends the work instead.
                if (m_nTableIndex >= tables.size()) break;
                nTableBefore = m_nTableIndex;
                bCaptionDone = false;
                m_nRowIndex = 0;
                continue;
            }
            while (m_nTableIndex < tables.size() && m_nRowIndex < tables[m_nTableIndex].rows.size()) {
                m_nColIndex = 0;
                // Table, row and column are checked again at each turn because a routine may have
                // moved any of them during the last ScanText. Indexing with values checked earlier
                // could leave the table.
                while (m_nTableIndex < tables.size() && m_nRowIndex < tables[m_nTableIndex].rows.size() &&
                       m_nColIndex < tables[m_nTableIndex].rows[m_nRowIndex].size()) {
                    // Remembered to tell whether a routine moved the column. If it did, the scan
                    // goes on at the column it chose, otherwise at the next one.
                    const size_t nCol = m_nColIndex;
                    for (m_nRowColParaIndex = 0;
                         m_nTableIndex < tables.size() && m_nRowIndex < tables[m_nTableIndex].rows.size() &&
                         m_nColIndex < tables[m_nTableIndex].rows[m_nRowIndex].size() &&
                         m_nRowColParaIndex < tables[m_nTableIndex].rows[m_nRowIndex][m_nColIndex].size();
                         ++m_nRowColParaIndex) {
                        const size_t nTable = m_nTableIndex;
                        const _table_cell& cell = tables[m_nTableIndex].rows[m_nRowIndex][m_nColIndex];
                        m_pScanList = &cell;
                        m_nScanListIndex = m_nRowColParaIndex;
                        const _tParagraph& para = cell[m_nRowColParaIndex];
                        // The level passed is that of a table cell and not the paragraph's own.
                        // ScanText chooses the table routines by it, so a heading style inside a
                        // cell does not make it a section title.
                        ScanText(para.text.c_str(), para.id, PARA_LEVEL_TABLE_COL, -1, -1, 0);
                        if (m_nTableIndex != nTable) break;  // a routine consumed the table
                    }
                    if (m_nTableIndex != nTableBefore) break;
                    if (m_nColIndex == nCol) ++m_nColIndex;
                }
                if (m_nTableIndex != nTableBefore) break;
                ++m_nRowIndex;
            }
            // A routine that moved the cursor to another table: go on there, caption first.
            if (m_nTableIndex != nTableBefore && m_nTableIndex < tables.size()) {
                nTableBefore = m_nTableIndex;
                bCaptionDone = false;
                continue;
            }
            break;
        }
        if (m_nTableIndex >= tables.size()) break;
    }
    // The values scanned again by ScanRules are not entries of a paragraph list, so no list must
    // be left standing as theirs.
    m_pScanList = nullptr;

    // The results go one folder above the document's own: with the path "a/b" and the name "r" the
    // prefix is "a/b/../r", which is "a/r".
    const std::string sPrefix = pDoc->m_sPath + "/../" + pDoc->m_sFilename;
    // The order matters. ScanRules files further hits from the values found so far, so it has to
    // run before conflicts are removed, the key map is built and tuples are generated from the
    // values.
    ScanRules();
    KeyValConflictRemove();
    BuildKeyIdMap();
    GenerateTuple();
    m_vecWritten.clear();
    // A document held in memory only (no folder) gets its results as texts:
    // files beside an empty path would land in the file system's root.
    if (pDoc->m_sPath.empty()) {
        OutputKeyValJson(nullptr);
        OutputTupleJson(nullptr);
        OutputTableJson(nullptr);
        OutputArgumentsJson(nullptr);
        OutputKG(nullptr);
        if (m_bDebug) WriteTrace();
        return 0;
    }
    // Any format but 0 writes JSON. The graph output has a single form and is written after either
    // branch.
    if (format) {
        OutputKeyValJson(sPrefix.c_str());
        OutputTupleJson(sPrefix.c_str());
        OutputTableJson(sPrefix.c_str());
        OutputArgumentsJson(sPrefix.c_str());
    } else {
        OutputKeyVal(sPrefix.c_str());
        OutputTuple(sPrefix.c_str());
        OutputTable(sPrefix.c_str());
        OutputArguments(sPrefix.c_str());
    }
    OutputKG(sPrefix.c_str());
    // m_vecWritten was emptied just before the outputs and goes to RemoveStale after them, so at
    // this point it covers the present run alone.
    RemoveStale(sPrefix, m_vecWritten);
    if (m_bDebug) WriteTrace();
    return 0;
}

// Scans a text file line by line, with the 0-based line number as paragraph id. Returns 1, or -1
// when the file cannot be opened; by then the results of the last scan are already gone.
int CQOBAgent::ScanTextFile(const char* sFilename, int format, bool bDebug)
{
    ClearScanState();
    m_bDebug = bDebug;
    m_pDocxParser = nullptr;
    FILE* fp = OpenToRead(sFilename, "rt");
    if (!fp) {
        FailWithHostText("Failed open file ", sFilename ? sFilename : "");
        return -1;
    }
    // Whole lines: a value never breaks at a buffer edge.
    std::string sLine;
    unsigned int nLine = 0;
    // An int, because fgetc returns EOF outside the range of a byte. In a char the byte 0xFF could
    // pass for the end of the file.
    int c;
    const auto flush = [&]() {
        ScanText(sLine.c_str(), nLine++, 0, -1, -1, 0);
        sLine.clear();
    };
    while ((c = std::fgetc(fp)) != EOF) {
        sLine += static_cast<char>(c);
        if (c == '\n') flush();
    }
    // A last line without a line feed has not been flushed in the loop. The other lines are
    // scanned with their line feed included.
    if (!sLine.empty()) flush();
    std::fclose(fp);

    // Unlike ScanDoc there is no ScanRules pass here, and ScanText called with field -1 takes no
    // rule whose field is an attribute.
    KeyValConflictRemove();
    GenerateTuple();
    m_vecWritten.clear();
    if (format) {
        OutputKeyValJson(sFilename);
        OutputTupleJson(sFilename);
        OutputTableJson(sFilename);
    } else {
        OutputKeyVal(sFilename);
        OutputTuple(sFilename);
        OutputTable(sFilename);
    }
    RemoveStale(sFilename, m_vecWritten);
    if (m_bDebug) WriteTrace();
    return 1;
}

const char* CQOBAgent::ScanTextMem(const char* sLineO, int rule_id)
{
    ClearScanState();
    // This scan is meant to be looked at: the trace is its return value. With debugging on,
    // ScanText also tries every posting instead of the narrowed ones, so the trace shows the
    // failed attempts too.
    m_bDebug = true;
    m_pDocxParser = nullptr;
    // StrLine works in a writable text and ends the line in place, so the scan cuts up its own
    // copy. A null input becomes an empty text.
    std::string sCopy = sLineO ? sLineO : "";
    char* pCur = &sCopy[0];
    char* pNext = nullptr;
    char chSep = 0;
    unsigned int nLine = 0;
    while (pCur && *pCur) {
        char* pLine = StrLine(pCur, pNext, chSep);
        if (!pLine) break;
        ScanText(pLine, nLine++, 0, -1, rule_id, 0);
        // Puts back the character that was replaced to end the line, before the loop goes on from
        // there. Without it the next turn would start on the terminator and stop after the first
        // line.
        if (pNext) *pNext = chSep;
        // Ends at the last line and also when the cut made no progress, which would otherwise
        // repeat forever.
        if (!pNext || pNext == pCur) break;
        pCur = pNext;
    }
    KeyValConflictRemove();
    GenerateTuple();
    OutputKeyValJson(nullptr);
    OutputTupleJson(nullptr);
    OutputTableJson(nullptr);
    OutputArgumentsJson(nullptr);
    WriteTrace();
    // Points into the agent's own string, which the next scan clears and fills again. A caller
    // that needs the trace longer has to copy it.
    return m_sMatchProcess.c_str();
}

void CQOBAgent::WriteTrace()
{
    // The text is kept in the member even if the file cannot be written, since ScanTextMem returns
    // it from there.
    m_sMatchProcess = WriteJson2Str(m_jsonDebug);
    // Before any start there is no data folder: the working folder then.
    const std::string sFile = (g_sDataPath.empty() ? std::string(".") : g_sDataPath) + "/Match_Debug.txt";
    if (!WriteFileReplacing(sFile, m_sMatchProcess + "\r\n")) FailedWriting(sFile);
}

const char* CQOBAgent::GetResult(const char* sFilename)
{
    m_sResult.clear();
    for (const _tQOB_Result& r : m_vecQOBResult) r.WriteXML(m_sResult);
    const char* pCopy = m_pBufManager->AddBuffer(m_sResult.c_str());
    // Without hits no file is written, so a file from an earlier call stays as it is.
    if (m_sResult.empty()) return pCopy;
    // Without a start there is no default folder: the working folder then,
    // not the file system's root.
    const std::string sFile = (sFilename && *sFilename)
                                  ? std::string(sFilename) + "_QOB_result.xml"
                                  : (g_sDefaultDir.empty() ? std::string(".") : g_sDefaultDir) + "/_QOB_result.xml";
    if (!WriteFileReplacing(sFile, m_sResult + "\n")) FailedWriting(sFile);
    return pCopy;
}

// ---- the paragraph scan ----

// The paragraph scan's dispatch below hands a rule of another action or of
// a table or title field to its own routine.
bool RunsOnMatcherOnly(unsigned int nAction, unsigned int nField)
{
    // These actions have a routine of their own whatever field their rule is on. Other ids, the
    // custom ones from 17 up included, are decided by the field alone.
    switch (static_cast<int>(nAction)) {
    case ACTION_CONVERT:
    case ACTION_PARAGRAPHEXTRACT:
    case ACTION_UNIT_EXTRACT:
    case ACTION_BETWEEN_EXTRACT:
    case ACTION_EMAIL_EXTRACT:
    case ACTION_COUNTRY_EXTRACT:
        return false;
    default:
        break;
    }
    // Fields 1 to 4 and 7 to 10 go to the table and section routines, which leaves 0, 5, 6 and the
    // attributes from 11 up to the matcher. The dispatch in ScanText depends on this split: its
    // last branch expects a table or title field.
    return !((nField >= 1 && nField <= 4) || (nField >= 7 && nField <= 10));
}

// Cuts one paragraph into tokens, looks up the rules indexed under each token and runs the ones
// that fit the field and level. With nFieldID -1 rules on table fields run, otherwise those on
// that one field; nRuleIDSelected other than -1 leaves a single rule. nOffsetStart is added to the
// offsets of the matcher's hits, for a text that is itself part of a paragraph. Returns the result
// of the last rule handled, -1 when none was.
int CQOBAgent::ScanText(const char* sText, unsigned int nParaId, int nLevel, int nFieldID, int nRuleIDSelected,
                        unsigned int nOffsetStart)
{
    if (!sText) sText = "";
    // A scan inside a scan (a table routine's cell scan) leaves the outer
    // paragraph's tokens and text as they were.
    struct Saved {
        std::vector<_tQOBScanResult> tokens;
        std::vector<char> bytes;  // moved: the tokens point into it
        std::vector<unsigned int> starts;
        std::string text;
        CSharedText shared;
        int level;
        std::vector<int> ids;
        std::unique_ptr<std::string> tagged;  // moved: the tokens point into it
    };
    std::unique_ptr<Saved> pSaved;
    if (m_nScanDepth > 0) {
        // The outer tokens are views, so their bytes must not change place. Moving a vector hands
        // over its buffer, and moving the unique_ptr leaves the string object where it is. A
        // string moved by value could relocate a short text stored inside the object itself.
        pSaved.reset(new Saved{m_vecScanResult, std::move(m_vecTokenBytes), m_vecTokenStart, m_sTextStand, m_paraText,
                                m_nScanLevel, m_vecTokenIds, std::move(m_pTaggedText)});
        // A moved-from vector has no promised content. Cleared, it has size 0, and the room check
        // below allocates a new buffer.
        m_vecTokenBytes.clear();
    }
    // Counts the scans in progress. The destructor lowers the count on each way out, an exception
    // included; a count left too high would make the next top-level scan save and restore as if it
    // were nested.
    struct Depth {
        int& n;
        explicit Depth(int& r) : n(r) { ++n; }
        ~Depth() { --n; }
    } depth(m_nScanDepth);

    // Nothing reads or writes the trace unless debugging: a scan without it
    // shares the agent's empty one instead of making its own.
    std::unique_ptr<Json::Value> pTrace;
    if (m_bDebug) {
        pTrace.reset(new Json::Value(Json::objectValue));
        (*pTrace)["original"] = sText;
    }
    Json::Value& trace = pTrace ? *pTrace : m_traceNone;
    TextStandard(sText, m_sTextStand);
    // ParaText fills this again when the first hit of the paragraph is filed. Left uncleared, hits
    // would carry the text of the previous paragraph.
    m_paraText.clear();
    m_nScanLevel = nLevel;

    // Must come before the first word id is asked for: ids and rule data cached for an earlier
    // build would otherwise be used with the new index.
    if (m_pQOB) SyncCaches();
    size_t nToken = 0, nBytes = 0;
    // Tokens of the tagger's text point into it (the agent keeps it until
    // the next paragraph scan); other words and tags go end to end into the
    // token bytes, which keep their room from paragraph to paragraph. When
    // those grow, the tokens so far that point there follow.
    const auto room = [&](size_t n) {
        if (nBytes + n <= m_vecTokenBytes.size()) return;
        // Doubling keeps the number of moves small. With 4090 of 4096 bytes used and 10 more
        // needed, the new buffer has 8192. The unused part needs no copy.
        std::vector<char> vecMore(std::max({m_vecTokenBytes.size() * 2, nBytes + n, size_t(4096)}));
        const char* pOld = m_vecTokenBytes.data();
        if (nBytes) std::memcpy(vecMore.data(), pOld, nBytes);
        const auto move = [&](std::string_view& v) {
            if (!v.empty() && v.data() >= pOld && v.data() < pOld + nBytes)
                v = std::string_view(vecMore.data() + (v.data() - pOld), v.size());
        };
        // The list may be longer than nToken, as records of a longer paragraph are reused. The
        // ones beyond nToken still hold old views, but they are overwritten or cut off before
        // anyone reads them.
        for (size_t k = 0; k < nToken; ++k) {
            move(m_vecScanResult[k].word);
            move(m_vecScanResult[k].pos);
        }
        m_vecTokenBytes.swap(vecMore);
    };
    const auto put = [&](const char* p, size_t n) {
        if (n == 0) return std::string_view();
        char* d = m_vecTokenBytes.data() + nBytes;
        std::memcpy(d, p, n);
        nBytes += n;
        return std::string_view(d, n);
    };
    // Byte offset of every token over the words before it, unless an inline
    // tag ("<b>", "</b>", counting nothing) may begin somewhere.
    StartTokenIds();
    m_vecTokenStart.clear();
    unsigned int nOffset = 0;
    bool bInlineTag = false;
    // Run once per token: inlined into the reader, whose three calls
    // would otherwise each pay a call's register saves.
    const auto push = [&](const char* w, size_t nw, const char* t, size_t nt) __attribute__((always_inline)) {
        // Records are overwritten in place and added only when this paragraph has more tokens than
        // the list has ever kept. The resize after the end sentinel cuts off what remains of a
        // longer one.
        if (nToken == m_vecScanResult.size()) m_vecScanResult.emplace_back();
        _tQOBScanResult& tok = m_vecScanResult[nToken++];
        const std::string* pKept = m_pTaggedText.get();
        // The unsigned difference tests both ends at once: a pointer before the text wraps round
        // to a huge value. The second condition asks that the tag directly follow the word, which
        // the combined look-up in TaggedTokenId needs.
        if (pKept && nw && reinterpret_cast<uintptr_t>(w) - reinterpret_cast<uintptr_t>(pKept->data()) < pKept->size() &&
            (nt == 0 || t == w + nw)) {
            tok.word = std::string_view(w, nw);
            tok.pos = std::string_view(t, nt);
            // The reader splits a piece at its last "/": its bytes tell
            // the word from the tag.
            tok.word_id = nt ? TaggedTokenId(w, nw, nt) : WordId(w, nw);
        } else {
            // Room for word and tag is made in one go. If the second copy could still grow the
            // buffer, the view just made for the word would point into the old one.
            room(nw + nt);
            if (nw && nt && t == w + nw) {
                // "word/tag" of tagged text lie end to end already: one copy.
                const std::string_view v = put(w, nw + nt);
                tok.word = v.substr(0, nw);
                tok.pos = v.substr(nw);
            } else {
                tok.word = put(w, nw);
                tok.pos = put(t, nt);
            }
            tok.word_id = WordId(w, nw);
            if (tok.word_id < 0) tok.word_id = TagId(t, nt);
        }
        tok.offset = 0;
        // Marks the id as present in this paragraph, so that BlockMayMatch can reject a block
        // without walking the tokens.
        if (tok.word_id >= 0) NoteTokenId(tok.word_id);
        // The start is noted before the word's length is added. Tags do not count, so offsets
        // refer to the standardised text's words laid end to end.
        m_vecTokenStart.push_back(nOffset);
        nOffset += static_cast<unsigned int>(nw);
        bInlineTag = bInlineTag || (nw == 1 && w[0] == '<');
    };
    // The paragraph is framed by two tokens with an empty word and the tags /LB and /LE. Rules can
    // name these tags to tie a match to the start or end, and the list has at least two tokens
    // even for an empty text.
    push("", 0, "/LB", 3);
    const std::string sTagged = TagInto(m_sTextStand, push);
    if (m_bDebug) trace["segment"] = sTagged;
    push("", 0, "/LE", 3);
    m_vecScanResult.resize(nToken);
    if (m_bDebug) {
        for (size_t i = 0; i < m_vecScanResult.size(); ++i) {
            std::string sAnsi;
            const std::string sWord(m_vecScanResult[i].word), sPos(m_vecScanResult[i].pos);
            UTF8ToANSI(sWord.c_str(), sAnsi);
            std::printf("No:%zd\tId=%d\tWord=%s(Ansi=%s)\tpos=%s\n", i + 1, m_vecScanResult[i].word_id, sWord.c_str(),
                        sAnsi.c_str(), sPos.c_str());
        }
    }

    const int nTokens = static_cast<int>(m_vecScanResult.size());
    // One entry more than there are tokens: the end of the last word.
    m_vecTokenStart.push_back(nOffset);
    if (bInlineTag) {
        // Starts are counted again with inline tags at zero length. For ab, an opening tag of
        // three tokens and cd, the first count gives 0, 2, 3, 4, 5 and this one 0, 2, 2, 2, 2 with
        // an end of 4, so offsets are those of the text without its tags.
        unsigned int o = 0;
        for (int i = 0; i < nTokens; ++i) {
            m_vecTokenStart[static_cast<size_t>(i)] = o;
            const int n = InlineTagLength(i);
            if (n > 0) {
                for (int k = 0; k < n; ++k) m_vecTokenStart[static_cast<size_t>(i + k)] = o;
                i += n - 1;
                continue;
            }
            o += static_cast<unsigned int>(m_vecScanResult[static_cast<size_t>(i)].word.size());
        }
        m_vecTokenStart[static_cast<size_t>(nTokens)] = o;
    }

    int r = -1;
    // The e-mail routine works on the whole paragraph, so it runs once per scan, however many
    // tokens lead to such a rule.
    bool bEmailDone = false;
    const bool bRules = m_pQOB && m_pQOB->m_pDict && m_pQOB->m_nRuleCount > 0;
    // The postings this scan hands on: of a known rule, on its field and level.
    const auto proposed = [&](const _tQOBIndexData& posting) -> const RuleBrief* {
        const int R = posting.knowledge_index;
        const RuleBrief* pBrief = Brief(R);
        if (!pBrief) return nullptr;
        const int nField = static_cast<int>(pBrief->field);
        // With -1 the fields 0 to 10 pass and attribute rules are held back; those get their turn
        // when ScanRules scans the attribute's values with that field's id.
        if (nFieldID == -1 ? nField >= CQOB::FIELD_COUNT : nField != nFieldID) return nullptr;
        if (nField == FIELD_FOOTER && nLevel != PARA_LEVEL_FOOTER) return nullptr;
        if (nField == FIELD_HEADER && nLevel != PARA_LEVEL_HEADER) return nullptr;
        if (nRuleIDSelected != -1 && R != nRuleIDSelected) return nullptr;
        return pBrief;
    };
    // A trace shows every posting tried, so debugging tries them all.
    ProposalState* pProposals = bRules && !m_bDebug ? &BeginProposals() : nullptr;
    // Token 0 is the start sentinel. It does not propose rules itself, but a match proposed by a
    // later token may still begin on it.
    for (int i = 1; bRules && i < nTokens; ++i) {
        const int n = bInlineTag ? InlineTagLength(i) : 0;
        if (n > 0) {
            i += n - 1;
            continue;
        }
        const _tQOBScanResult& token = m_vecScanResult[static_cast<size_t>(i)];
        const int O = static_cast<int>(m_vecTokenStart[static_cast<size_t>(i)]);
        if (token.word_id < 0 || static_cast<size_t>(token.word_id) >= m_pQOB->m_pIndex.size()) continue;
        const _tQOBIndex& slot = m_pQOB->m_pIndex[static_cast<size_t>(token.word_id)];
        // Bounded by the stored count as well as by the list's real length, so a posting count
        // that is too high cannot lead past the list.
        const int nPostings = std::min(slot.df, static_cast<int>(slot.pData.size()));
        if (nPostings <= 0) continue;  // nothing to try, nothing left out
        const int *pNarrow = nullptr, *pNarrowEnd = nullptr;
        bool bReached = false;
        // When this succeeds, pNarrow to pNarrowEnd are positions in slot.pData worth trying, in
        // ascending order. Otherwise every posting of the token is tried in turn.
        const bool bNarrowed = pProposals && Proposals(*pProposals, static_cast<size_t>(token.word_id), i, pNarrow,
                                                       pNarrowEnd, bReached);
        const int nTries = bNarrowed ? static_cast<int>(pNarrowEnd - pNarrow) : nPostings;
        // A posting left out would have failed its first block in the
        // matcher: the scan's result becomes that failure where one lies
        // between the postings tried.
        int nPrev = -1;
        // Keeps the return value the same as in a scan that tries everything. If postings 1 and 4
        // were tried, then 2 and 3 are looked at before 4: if one of them would have been handed
        // on, r becomes -1, just as its failed match would have set it.
        const auto leftOut = [&](int nEnd) {
            if (r == -1) return;
            for (int g = nPrev + 1; g < nEnd; ++g)
                if (proposed(slot.pData[static_cast<size_t>(g)])) {
                    r = -1;
                    return;
                }
        };
        bool bStopped = false;
        for (int k = 0; k < nTries; ++k) {
            const int j = bNarrowed ? pNarrow[k] : k;
            if (j >= nPostings) break;  // positions ascend
            const _tQOBIndexData& posting = slot.pData[static_cast<size_t>(j)];
            // A posting sure to fail its first block is left out too.
            if (bNarrowed && !bReached && OutOfReach(*pProposals, posting.knowledge_index, i)) continue;
            // A posting skipped as out of reach has not moved nPrev, so it counts among those left
            // out when the next one is tried or the token ends.
            if (bNarrowed) leftOut(j);
            nPrev = j;
            const RuleBrief* pBrief = proposed(posting);
            if (!pBrief) continue;
            const int R = posting.knowledge_index;
            const int nField = static_cast<int>(pBrief->field);
            const int nAction = static_cast<int>(pBrief->action);
            if (RunsOnMatcherOnly(pBrief->action, pBrief->field)) {
                // A copy in the agent, since the extraction routines take no posting as argument
                // and read it from this member.
                m_dataToBeMatched = posting;
                // A table routine's cell scans may have replaced the token list.
                if (m_bDebug)
                    AddTrace(trace, "Match from word " + std::string(m_vecScanResult[static_cast<size_t>(i)].word) +
                                        " offset=" + std::to_string(O) + " ");
                // The record is reset for each attempt. That is needed because MatchGrid may have
                // stored values before a later grid failed.
                _tQOB_Result& h = ScratchHit(R, nParaId, nOffsetStart);
                const RuleHead* pHead = nullptr;
                r = MatchRule(m_dataToBeMatched, i, h, trace, pHead);
                if (r >= 1) {
                    // Set only after the match: MatchGrid adds result.offset to the offset of each
                    // selected value, and until here that is nOffsetStart alone. With O already in
                    // it, the token's position would be counted twice in those values.
                    h.offset = static_cast<unsigned int>(O) + nOffsetStart;
                    // The match read the hit's head from its rule.
                    if (FileResult(h, true, pHead) > 0 && !m_vecSpareHits.empty()) {
                        // The filed hit was moved out of the scratch record. A spare one from the
                        // previous scan takes its place, so that the next match finds strings and
                        // vectors with room.
                        h = std::move(m_vecSpareHits.back());
                        m_vecSpareHits.pop_back();
                    }
                }
                continue;
            }

            _tQOB_Result h;
            h.rule_index = R;
            h.para_id = nParaId;
            h.offset = nOffsetStart;
            if (nAction == ACTION_CONVERT) {
                r = ConvertData(R, nParaId, trace);
            } else if (nAction == ACTION_PARAGRAPHEXTRACT) {
                m_dataToBeMatched = posting;
                // A rule is indexed under the tokens of all its grids, but the routine should
                // start from its first grid only. Postings of later grids leave r unchanged. The
                // unit and between actions below do the same.
                if (posting.grid_index < 1) r = ExtractParagraphData(h, nLevel, trace);
            } else if (nAction == ACTION_UNIT_EXTRACT) {
                m_dataToBeMatched = posting;
                if (posting.grid_index < 1) r = ExtractUnitData(sText, h, i, nLevel, O);
            } else if (nAction == ACTION_BETWEEN_EXTRACT) {
                m_dataToBeMatched = posting;
                if (posting.grid_index < 1) r = ExtractBetweenData(sText, h, i, nLevel, O);
            } else if (nAction == ACTION_EMAIL_EXTRACT) {
                if (!bEmailDone) {
                    bEmailDone = true;
                    r = ExtractEmailData(sText, h, nLevel, O);
                }
            } else if (nAction == ACTION_COUNTRY_EXTRACT) {
                r = ExtractCountry(sText, h, O);
            } else {
                // Only the rule number is renewed here; the grid and block of the last full
                // posting stay in the member. The section branch sets the whole posting.
                m_dataToBeMatched.knowledge_index = R;
                if (nLevel == PARA_LEVEL_TABLE_CAPTION && nField == FIELD_ROWCOLHEAD) {
                    r = ExtractTableArguments(R);
                } else if (nLevel == PARA_LEVEL_TABLE_COL) {
                    r = nField == FIELD_SINGLEROW ? ExtractSingleColData(i, h) : ExtractTableData(i, h);
                } else if ((nAction == ACTION_SECTIONEXTRACT || nAction == ACTION_TITLE_EXTRACT) &&
                           ((nField == FIELD_TITLE && nLevel >= 1 && nLevel <= 12) ||
                            (nField >= 8 && nLevel == nField - 7))) {
                    // Field 7 accepts title levels 1 to 12, while fields 8, 9 and 10 accept
                    // exactly the levels 1, 2 and 3.
                    m_dataToBeMatched = posting;
                    if (posting.grid_index > 0) {
                        // Leaves the remaining postings of this token alone; the scan goes on with
                        // the next token. A scan trying everything would have stopped here too, so
                        // the rest must not count as left out, which is what the flag tells the
                        // check after the loop.
                        bStopped = true;
                        break;
                    }
                    r = ExtractSectionData(h, trace);
                }
            }
        }
        if (bNarrowed && !bStopped) leftOut(nPostings);
    }

    // A value scanned again for attribute rules was checked with its paragraph.
    if ((g_bPunctionCheck || g_bSpellingCheck) && nFieldID < CQOB::FIELD_COUNT) PunctionCheck(nParaId, nLevel);
    if (m_bDebug) {
        if (!m_jsonDebug.isObject()) m_jsonDebug = Json::Value(Json::objectValue);
        m_jsonDebug["debug"].append(trace);
    }
    if (pSaved) {
        // Brings back the outer paragraph, whose own loop over postings continues after this
        // return. Tokens, bytes and tagged text have to come back together, because the tokens
        // point into the other two.
        m_vecScanResult = std::move(pSaved->tokens);
        m_vecTokenBytes = std::move(pSaved->bytes);
        m_vecTokenStart = std::move(pSaved->starts);
        m_sTextStand = std::move(pSaved->text);
        m_paraText = std::move(pSaved->shared);
        m_nScanLevel = pSaved->level;
        // The inner scan stamped its own ids.
        StartTokenIds();
        // Marks the outer paragraph's ids again under the new stamp. Without this BlockMayMatch
        // would judge the outer tokens by the words of the inner text.
        for (int nId : pSaved->ids) NoteTokenId(nId);
        m_pTaggedText = std::move(pSaved->tagged);
    }
    return r;
}

int CQOBAgent::InlineTagTail(int i) const
{
    // Expects the opening bracket at i, which is not tested here, and checks what follows: an
    // optional slash, a token tagged /x and the closing bracket. Gives the number of tokens of the
    // whole tag, 3 for an opening and 4 for a closing one, and 0 if the pattern does not fit or
    // the paragraph ends first.
    const int nTokens = static_cast<int>(m_vecScanResult.size());
    const int n = (i + 1 < nTokens && m_vecScanResult[static_cast<size_t>(i + 1)].word == "/") ? 2 : 1;
    if (i + n + 1 >= nTokens) return 0;
    if (m_vecScanResult[static_cast<size_t>(i + n)].pos != "/x") return 0;
    if (m_vecScanResult[static_cast<size_t>(i + n + 1)].word != ">") return 0;
    return n + 2;
}

void CQOBAgent::AppendTrace(Json::Value& trace, const std::string& sText) { trace["process"].append(sText); }

void CQOBAgent::AppendTrace(Json::Value& trace, const char* sText) { trace["process"].append(sText); }

// Each block matches at most max(repeat, 1) times with fewer than
// max(step, 1) tokens skipped before each match, and a grid after the first
// is retried fewer than the knowledge step times: a match from token s ends
// before s + span, so a first block further back than the span cannot give
// a match that covers the indexed token.
void CQOBAgent::SyncCaches()
{
    // The build number of the set changes with each compilation and load, so one comparison tells
    // whether the caches still fit. The caches are only emptied here and are filled again when
    // next asked for.
    if (m_nCacheBuild == m_pQOB->m_nBuild) return;
    m_nCacheBuild = m_pQOB->m_nBuild;
    m_vecTagElement.clear();
    m_vecRuleBrief.clear();
    m_vecRuleCode.clear();
    m_vecRuleHead.clear();
    // Makes the next look-up a miss, and WordIdMiss then empties the tables. Comparing the
    // dictionary's address alone would not do, as a new dictionary may lie at the address of the
    // old one.
    m_pWordIdDict = nullptr;
}

void CQOBAgent::BuildRuleBriefs()
{
    SyncCaches();
    m_vecRuleBrief.assign(m_pQOB->m_pRules.size(), RuleBrief());
    m_vecRuleCode.clear();
    for (size_t r = 0; r < m_pQOB->m_pRules.size(); ++r) {
        const _tRule& rule = m_pQOB->m_pRules[r];
        RuleBrief& brief = m_vecRuleBrief[r];
        brief.field = rule.field;
        brief.action = rule.action_id;
        const _tKnowledge& k = rule.knowledge;
        // An offset and not a pointer, since the shared code vector may reallocate while later
        // rules are appended.
        brief.code = m_vecRuleCode.size();
        AppendRuleCode(k);
        if (!k.grids.empty() && !k.grids[0].blocks.empty()) {
            const _tBlock& first = k.grids[0].blocks[0];
            const int nElems = first.elems.end - first.elems.start;
            // A first block of at most eight plain words can be compared by id alone, which
            // LocateFirstToken does without calling the block test. An empty block gives nPlain 0
            // and takes the normal way.
            if (nElems <= 8 && IsPlainBlock(first)) {
                const int* pCode = m_vecRuleCode.data() + brief.code;
                // The block's code begins with its negation flag, then the number of elements. One
                // step passes the flag, and the next leads to the first value, whose place is kept
                // relative to the rule's code.
                const int* pElems = GridBlock(pCode, CodeGrid(pCode, 0), 0) + 1;
                brief.nPlain = nElems;
                brief.plainAt = static_cast<int>(pElems + 1 - pCode);
            }
        }
        // Each grid adds its knowledge step, and each block its repeat times its step, with
        // everything below 1 taken as 1. One grid of step 1 with blocks of repeat 2, step 3 and
        // repeat 1, step 1 gives 1 + 6 + 1 = 8.
        long long nSpan = 0;
        for (size_t g = 0; g < k.grids.size(); ++g) {
            const _tGrid& G = k.grids[g];
            nSpan += std::max(PoolValue(*m_pQOB, k.steps, static_cast<int>(g), 1), 1);
            for (size_t b = 0; b < G.blocks.size(); ++b)
                nSpan += static_cast<long long>(std::max(PoolValue(*m_pQOB, G.repeats, static_cast<int>(b), 1), 1)) *
                         std::max(PoolValue(*m_pQOB, G.steps, static_cast<int>(b), 1), 1);
            if (nSpan > INT_MAX) break;
        }
        // A span cut to INT_MAX exceeds any token index, so the search for the first block then
        // goes back to token 0.
        brief.span = static_cast<int>(std::min<long long>(nSpan, INT_MAX));
    }
}

// Lays a rule out as one run of ints, so matching reads neighbouring memory instead of going
// through the pool. One unselected grid with one block of the single element 7, and no steps or
// repeats given, becomes 1, 0, 3, 1, 0, 0, 0, 8, 0, 1, 7: the grid starts at 3, its block at 8.
// CodeGrid, GridRepeats, GridSteps and GridBlock read this layout and must change with it.
void CQOBAgent::AppendRuleCode(const _tKnowledge& k)
{
    std::vector<int>& c = m_vecRuleCode;
    const size_t nBase = c.size();
    const CIntArray& pool = *m_pQOB->m_pIntArray;
    const auto list = [&](const _tIntArray& a) {
        // A range whose end does not lie after its start is written as an empty list, and
        // CodeValue then gives the default for each of its values.
        const int n = a.end > a.start ? a.end - a.start : 0;
        c.push_back(n);
        for (int i = 0; i < n; ++i) c.push_back(pool.GetValue(a.start + i));
    };
    // Where a part starts, from the rule's start.
    const auto here = [&] { return static_cast<int>(c.size() - nBase); };
    c.push_back(static_cast<int>(k.grids.size()));
    list(k.steps);
    const size_t nGridTable = c.size();
    // The offset table is reserved first and filled as each grid's start becomes known. It is
    // addressed by index, because the appends in between may move the vector.
    c.resize(c.size() + k.grids.size());
    for (size_t g = 0; g < k.grids.size(); ++g) {
        const _tGrid& G = k.grids[g];
        c[nGridTable + g] = here();
        c.push_back(static_cast<int>(G.blocks.size()));
        c.push_back(G.is_selected);
        list(G.repeats);
        list(G.steps);
        const size_t nBlockTable = c.size();
        c.resize(c.size() + G.blocks.size());
        for (size_t b = 0; b < G.blocks.size(); ++b) {
            c[nBlockTable + b] = here();
            c.push_back(G.blocks[b].is_not);
            list(G.blocks[b].elems);
        }
    }
}

// Asked once per posting tried: the look-up stays inline. Null for an
// index outside the compiled rules.
inline const CQOBAgent::RuleBrief* CQOBAgent::Brief(int R)
{
    // Rebuilds on the first question after a change of the set. The pointer returned leads into
    // the cached vector and dies with the next rebuild.
    if (m_nCacheBuild != m_pQOB->m_nBuild || m_vecRuleBrief.empty()) BuildRuleBriefs();
    return R >= 0 && static_cast<unsigned int>(R) < m_pQOB->m_nRuleCount &&
                   static_cast<size_t>(R) < m_vecRuleBrief.size()
               ? &m_vecRuleBrief[static_cast<size_t>(R)]
               : nullptr;
}

// ---- matching ----

int CQOBAgent::MatchRule(_tQOBIndexData& data, int nTokenIndex, _tQOB_Result& result, Json::Value& trace)
{
    const RuleHead* pHead = nullptr;
    return MatchRule(data, nTokenIndex, result, trace, pHead);
}

// Finds where the rule's first block can start, then matches all grids from there. Returns the
// index after the last matched token, or a value below 1 on failure. pHead is set on success only,
// and may be null even then if the rule has no cached head.
int CQOBAgent::MatchRule(_tQOBIndexData& data, int nTokenIndex, _tQOB_Result& result, Json::Value& trace,
                         const RuleHead*& pHead)
{
    pHead = nullptr;
    // MatchKnowledge reads this to refuse a match that ends before the token which proposed the
    // rule.
    m_nTokenMatchedIndex = nTokenIndex;
    const int s = LocateFirstToken(data, nTokenIndex, trace);
    if (s < 0) return s;
    // Found, so the rule has its brief and code.
    const RuleBrief& brief = m_vecRuleBrief[static_cast<size_t>(data.knowledge_index)];
    const _tRule& rule = m_pQOB->m_pRules[static_cast<size_t>(data.knowledge_index)];
    m_nCurActionId = static_cast<int>(brief.action);
    const int e = MatchKnowledge(rule, m_vecRuleCode.data() + brief.code, s, result, trace);
    if (e < 1) return e;
    // The rule's number, action and arguments are copied only for a match that succeeded, since
    // most of the cost of a failed attempt would otherwise be these strings.
    pHead = ReadHeadInto(rule, result);
    result.rule_index = data.knowledge_index;
    return e;
}

int CQOBAgent::LocateFirstToken(_tQOBIndexData& data, int nTokenIndex, Json::Value& trace)
{
    const RuleBrief* pBrief = Brief(data.knowledge_index);
    if (!pBrief) return -1;
    // A posting of the rule's very first block may start at the proposing token itself. For a
    // later block the first one must lie before it, so the search begins one token earlier and
    // walks backwards, which finds the nearest start.
    int t = (data.grid_index < 1 && data.block_index < 1) ? nTokenIndex : nTokenIndex - 1;
    if (t >= static_cast<int>(m_vecScanResult.size())) t = static_cast<int>(m_vecScanResult.size()) - 1;
    // With the token at 12 and a span of 8 the search stops at token 4. An earlier start could not
    // reach the token again.
    const int nLowest = nTokenIndex > pBrief->span ? nTokenIndex - pBrief->span : 0;
    if (!m_bDebug && pBrief->nPlain > 0) {
        // Plain words match by id alone: the block test without its trace
        // (a word missing from the paragraph is at no token either).
        const int* pPlain = m_vecRuleCode.data() + pBrief->code + pBrief->plainAt;
        for (; t >= nLowest; --t) {
            const int nId = m_vecScanResult[static_cast<size_t>(t)].word_id;
            for (int e = 0; e < pBrief->nPlain; ++e)
                if (pPlain[e] == nId) return t;
        }
        return -1;
    }
    const _tRule& rule = m_pQOB->m_pRules[static_cast<size_t>(data.knowledge_index)];
    if (rule.knowledge.grids.empty() || rule.knowledge.grids[0].blocks.empty()) return -1;
    const _tBlock& first = rule.knowledge.grids[0].blocks[0];
    // If none of the block's words occurs in the paragraph, t = -1 skips the walk, yet the failure
    // is still traced.
    if (!BlockMayMatch(first)) t = -1;
    for (; t >= nLowest; --t)
        if (MatchBlock(first, t, trace)) return t;
    if (m_bDebug) AddTrace(trace, std::string("Try to match first block failed! with ") + m_pQOB->GetBlockStr(first));
    return -1;
}

// Matches the grids one after the other from nStart, where p is the token to go on from and L the
// last token the next grid may use. Grids after the first may be tried again a little further on.
// Returns the index after the last grid, or -1.
int CQOBAgent::MatchKnowledge(const _tRule& rule, const int* pCode, int nStart, _tQOB_Result& result,
                              Json::Value& trace)
{
    const _tKnowledge& knowledge = rule.knowledge;  // for the trace
    const int nGrids = pCode[0];
    const int* pSteps = pCode + 1;
    const int nTokens = static_cast<int>(m_vecScanResult.size());
    int g = 0, p = nStart, e = -1, k = 0, L = m_nTokenMatchedIndex;
    if (m_bDebug) AddTrace(trace, std::string(" Try to match knowledge ") + m_pQOB->GetKnowledgeStr(knowledge));
    while (g < nGrids && p < nTokens) {
        e = MatchGrid(rule, pCode, g, p, L, result, trace);
        if (e >= 0) {
            p = e;
            L = MovedLimit(p, CodeValue(pSteps, g, 1));
            ++g;
        } else if (g == 0) {
            AddTrace(trace, " Knowledge Match Failed! ");
            return -1;
        } else {
            // With a knowledge step of 3 after the previous grid, the grid is tried at p, p + 1
            // and p + 2 and the third failure ends the match. The default of 1 allows no gap. k is
            // not set back after a success, so the failures of all grids add up.
            ++k;
            if (CodeValue(pSteps, g - 1, 1) <= k) {
                AddTrace(trace, " Knowledge Match Failed! ");
                return -1;
            }
            ++p;
        }
    }
    // The paragraph ended before all grids had their turn.
    if (g < nGrids) {
        AddTrace(trace, " Knowledge Match Failed! ");
        return -1;
    }
    if (m_nTokenMatchedIndex <= e) {
        if (m_bDebug) AddTrace(trace, m_pQOB->GetKnowledgeStr(knowledge) + " Knowledge Match Success! ");
        return e;
    }
    AddTrace(trace, " Knowledge Match Failed! Indexed Token not covered in match! ");
    return -1;
}

// Runs through the grid's blocks with t as the current token, lb the block that matched last and
// gs the first matched token. p receives the start of the match and L is moved on as blocks are
// done, both for the caller. For a selected grid the covered words are added to the result.
// Returns the index after the grid, or -1.
int CQOBAgent::MatchGrid(const _tRule& rule, const int* pCode, int nGrid, int& p, int& L, _tQOB_Result& result,
                         Json::Value& trace)
{
    const int* pGrid = CodeGrid(pCode, nGrid);
    const int nBlocks = pGrid[0];
    const int* pRepeats = GridRepeats(pGrid);
    const int nRepeats = pRepeats[0];
    const int* pSteps = GridSteps(pGrid);
    const int nTokens = static_cast<int>(m_vecScanResult.size());
    const auto repeat = [&](int b) { return CodeValue(pRepeats, b, 1); };
    const auto bstep = [&](int b) { return CodeValue(pSteps, b, 1); };
    // The trace shows the grid's and blocks' own records.
    const auto grid = [&]() -> const _tGrid& { return rule.knowledge.grids[static_cast<size_t>(nGrid)]; };
    int b = 0, t = p, st = 0, rp = 0, lb = -1, gs = -1;
    // L allows for one match of the first block, so further repeats widen it: a repeat of 3 adds
    // 2.
    if (nRepeats > 0 && repeat(0) != 0) L = MovedLimit(L, repeat(0) - 1LL);
    if (m_bDebug) AddTrace(trace, std::string("Trying to match grid ") + m_pQOB->GetGridStr(grid()));
    for (;;) {
        if (b >= nBlocks) break;
        if (t >= nTokens || (L >= 0 && t > L)) {
            AddTrace(trace, "\t\tMatch Grid Failed! ");
            return -1;
        }
        // The traced test reads the rule's records and the other one its flat code. Both must give
        // the same answer, or a rule would behave differently under debugging.
        const bool m = m_bDebug ? MatchBlock(grid().blocks[static_cast<size_t>(b)], t, trace)
                                : MatchCodeBlock(GridBlock(pCode, pGrid, b), t);
        // A repeat of 0 makes the block optional: when it does not match, the next block is tried
        // on the same token.
        if (!m && repeat(b) == 0) {
            ++b;
            continue;
        }
        // Until something has matched, the first grid may slide forward. The limit check at the
        // top of the loop ends this. Later grids must match at once, and MatchKnowledge decides
        // about another try.
        if (nGrid == 0 && lb == -1 && !m) {
            ++t;
            continue;
        }
        if (m) {
            if (lb == -1) p = gs = t;
            lb = b;
            st = 0;
            ++rp;
            ++t;
            if (rp >= repeat(b)) {
                // The limit for the next block counts from the token after this match, plus this
                // block's step and, if one is given, the next block's repeat.
                L = MovedLimit(t, bstep(b));
                ++b;
                if (b < nRepeats) L = MovedLimit(L, repeat(b));
            }
            continue;
        }
        // A first block with repeat 3 and step 2 that matched token 5 may miss token 6 (st = 1)
        // and try token 7. If that misses too (st = 2), the block is closed with its single match,
        // and the next block is tried on token 7.
        ++st;
        if (lb == b && st < bstep(b)) {
            ++t;
            continue;
        }
        // The present block has not matched at all, so its place in the grid is empty and the grid
        // fails. Optional blocks were dealt with above and do not get here.
        if (lb != b) {
            AddTrace(trace, "Match Grid Failed! ");
            return -1;
        }
        L = MovedLimit(t, bstep(b));
        ++b;
        if (b < nRepeats) L = MovedLimit(L, repeat(b));
    }
    const int ge = t;
    if (pGrid[1]) {
        std::string sValue;
        // gs is still -1 if only optional blocks were passed over; the loop then does nothing and
        // the selected value is empty, placed at ge.
        for (int i = gs < 0 ? ge : gs; i < ge; ++i) {
            const std::string_view w = m_vecScanResult[static_cast<size_t>(i)].word;
            if (!w.empty() && !sValue.empty()) {
                const unsigned char last = static_cast<unsigned char>(sValue.back());
                const unsigned char first = static_cast<unsigned char>(w[0]);
                // A space is put back only between two ASCII characters. The words net and profit
                // become "net profit", while words of multi-byte characters, whose bytes are above
                // 127, are joined without one.
                if (last >= 1 && last <= 127 && first >= 1 && first <= 127) sValue += ' ';
            }
            sValue += w;
        }
        const unsigned int nOffset = m_vecTokenStart[static_cast<size_t>(gs < 0 ? ge : gs)];
        if (m_bDebug) AddTrace(trace, sValue + "\tvalue selected!");
        // Stored at once, though a later grid may still fail. The values then stay behind in the
        // result, which is why a record needs a reset before its next match.
        result.vecSelected.push_back(std::move(sValue));
        result.vecSelectedOffset.push_back(nOffset + result.offset);
    }
    AddTrace(trace, " \tMatch Grid Success!");
    return ge;
}

// Asked per element tried: inline.
inline bool CQOBAgent::ElemMatches(int v, const _tQOBScanResult& token)
{
    if (v == token.word_id) return true;
    // A tag element: the tag starts with it, as strncmp tested it.
    const std::string* pElem = v >= 0 && !token.pos.empty() ? TagElement(v) : nullptr;
    // An element such as /n accepts each tag that begins with it, /nr for example, while a word
    // element needs the equal id tested above.
    return pElem && StrnEqual(token.pos, pElem->data(), pElem->size());
}

bool CQOBAgent::MatchBlock(const _tBlock& block, int nTokenIndex, Json::Value& trace)
{
    // A token outside the paragraph fails before the negation is looked at, so even a negated
    // block needs a real token to match.
    if (nTokenIndex < 0 || nTokenIndex >= static_cast<int>(m_vecScanResult.size())) return false;
    const _tQOBScanResult& token = m_vecScanResult[static_cast<size_t>(nTokenIndex)];
    if (m_bDebug)
        AddTrace(trace, std::string("In Block ") + m_pQOB->GetBlockStr(block) + " try to match " + std::string(token.word) +
                            std::string(token.pos));
    bool bMatched = false;
    const CIntArray& elems = *m_pQOB->m_pIntArray;
    for (int e = block.elems.start; e < block.elems.end && !bMatched; ++e)
        bMatched = ElemMatches(elems.GetValue(e), token);
    if (bMatched) AddTrace(trace, "Matched!");
    if (block.is_not) {
        AddTrace(trace, bMatched ? "Block Matched Failed! Matched Result Reverse because of not!"
                                 : "Block Matched Success! Matched Result Reverse because of not! ");
        return !bMatched;
    }
    AddTrace(trace, bMatched ? "Block Matched Success!" : "Block Matched Failed!");
    return bMatched;
}

// The test of MatchBlock on the flat code, without a trace. pBlock[0] is the negation flag,
// pBlock[1] the number of elements, and the elements follow.
bool CQOBAgent::MatchCodeBlock(const int* pBlock, int nTokenIndex)
{
    if (nTokenIndex < 0 || nTokenIndex >= static_cast<int>(m_vecScanResult.size())) return false;
    const _tQOBScanResult& token = m_vecScanResult[static_cast<size_t>(nTokenIndex)];
    const int* pElems = pBlock + 1;
    bool bMatched = false;
    for (int e = 0; e < pElems[0] && !bMatched; ++e) bMatched = ElemMatches(pElems[1 + e], token);
    return pBlock[0] ? !bMatched : bMatched;
}

bool CQOBAgent::IsPlainBlock(const _tBlock& block)
{
    // Plain means that comparing word ids decides the block alone. A negated block, a negative
    // value or a tag element, which matches by prefix, needs the full test.
    if (block.is_not) return false;
    for (int e = block.elems.start; e < block.elems.end; ++e) {
        const int v = m_pQOB->m_pIntArray->GetValue(e);
        if (v < 0 || IsTagElement(v)) return false;
    }
    return true;
}

void CQOBAgent::StartTokenIds()
{
    m_vecTokenIds.clear();
    // Raising the stamp makes all ids of the last paragraph count as absent without touching the
    // array. When the counter wraps to 0, which is the value of unused entries, the array is
    // zeroed and the count starts at 1, so old stamps cannot be taken for new ones.
    if (++m_nTokenIdStamp == 0) {
        m_vecTokenIdStamp.assign(m_vecTokenIdStamp.size(), 0);
        m_nTokenIdStamp = 1;
    }
}

void CQOBAgent::GrowTokenIdStamps(size_t k)
{
    // Grows to hold index k and at least doubles: 100 entries asked for index 100 become 200. New
    // entries are 0, a stamp that is not used for a paragraph, and so count as absent.
    m_vecTokenIdStamp.resize(std::max(k + 1, m_vecTokenIdStamp.size() * 2), 0);
}

// A quick test before the walk over the tokens. False is certain, while true means only that the
// block has to be tried: negated blocks, negative values and tag elements cannot be judged by the
// ids in the paragraph.
bool CQOBAgent::BlockMayMatch(const _tBlock& block)
{
    if (block.is_not) return true;
    for (int e = block.elems.start; e < block.elems.end; ++e) {
        const int v = m_pQOB->m_pIntArray->GetValue(e);
        if (v < 0 || IsTagElement(v) || HasTokenId(v)) return true;
    }
    return false;
}

void CQOBAgent::FillTagElements()
{
    if (!m_pQOB->m_pWordList) return;
    // Has to come before the table is filled, because a change of build noticed later would empty
    // it again.
    SyncCaches();
    const unsigned int n = m_pQOB->m_pWordList->GetItemCount();
    m_vecTagElement.assign(n, 0);
    m_vecTagText.clear();
    for (unsigned int i = 0; i < n; ++i) {
        const char* s = m_pQOB->m_pWordList->GetWord(static_cast<int>(i));
        if (!s || s[0] != '/') continue;
        m_vecTagText.emplace_back(s);
        // The entry is the tag's position in m_vecTagText plus one, so that 0 can mean an ordinary
        // word. The third tag found gets 3.
        m_vecTagElement[i] = static_cast<uint32_t>(m_vecTagText.size());
    }
}

const CQOBAgent::RuleHead* CQOBAgent::Head(const _tRule& rule)
{
    const std::vector<_tRule>& rules = m_pQOB->m_pRules;
    // The rule's index is derived from its address, which works only for records inside the set's
    // own vector. A copy of a rule gets null, and ReadHeadInto then reads its head without the
    // cache.
    if (rules.empty() || &rule < rules.data() || &rule >= rules.data() + rules.size()) return nullptr;
    SyncCaches();
    const size_t R = static_cast<size_t>(&rule - rules.data());
    if (m_vecRuleHead.size() != rules.size()) m_vecRuleHead.assign(rules.size(), RuleHead());
    RuleHead& head = m_vecRuleHead[R];
    // Heads are read one at a time when a rule first needs them, so rules that do not match cost
    // nothing. keyIds runs parallel to arguments, and FileResult uses the same index for both.
    if (!head.ready) {
        ReadHead(rule, head);
        for (const std::string& a : head.arguments) head.keyIds.push_back(m_pQOB->GetKeyId(a.c_str()));
        head.noHash = std::hash<std::string>()(head.no);
        head.entity = IsEntityRule(rule);
        head.ready = true;
    }
    return &head;
}

void CQOBAgent::ReadHead(const _tRule& rule, RuleHead& head) const
{
    _tRuleOrg org;
    m_pQOB->Rule2Org(rule, org, false);
    head.no = org.no;
    const char* sAction = m_pQOB->GetActionStr(org.action_id);
    // A std::string must not be made from a null pointer, so an action without a name becomes an
    // empty text.
    head.action = sAction ? sAction : "";
    head.arguments = org.arguments;
    head.credit = org.credit;
    head.frequency = org.frequency;
}

void CQOBAgent::ReadResultFromRule(const _tRule& rule, _tQOB_Result& result) { ReadHeadInto(rule, result); }

const CQOBAgent::RuleHead* CQOBAgent::ReadHeadInto(const _tRule& rule, _tQOB_Result& result)
{
    const auto fill = [&result](const RuleHead& head) {
        result.rule_no = head.no;
        result.action = head.action;
        result.arguments = head.arguments;
        result.credit = head.credit;
        result.frequency = head.frequency;
    };
    if (const RuleHead* pHead = Head(rule)) {
        fill(*pHead);
        return pHead;
    }
    RuleHead outside;
    // Not cached, and null is returned, so FileResult works out the key and the ids from the hit's
    // own texts.
    ReadHead(rule, outside);
    fill(outside);
    return nullptr;
}

namespace {

// Hits of one rule number and paragraph share a key (collisions are told
// apart by the test itself).
uint64_t HitKey(size_t nNoHash, unsigned int nParaId) { return nNoHash * 0x9E3779B97F4A7C15ull ^ nParaId; }

// Gives the same key as the overload above does with a cached noHash, since both hash the rule
// number with std::hash. A different hash in either place would let repeated hits through.
uint64_t HitKey(const _tQOB_Result& h) { return HitKey(std::hash<std::string>()(h.rule_no), h.para_id); }

uint32_t HitTag(uint64_t nKey)
{
    // Folds the key to 32 bits. Different keys may get the same tag and then share one chain,
    // which is why IsRepeatedHit compares the rule number and paragraph of each hit in it.
    nKey = (nKey ^ (nKey >> 31)) * 0xBF58476D1CE4E5B9ull;
    return static_cast<uint32_t>(nKey ^ (nKey >> 29));
}

}  // namespace

uint32_t& CQOBAgent::HitIndex::Latest(uint64_t nKey)
{
    GrowWhenHalfFull(
        vecSlots, nKeys, 1024, [](const Slot& e) { return e.latest == 0; },
        [](const Slot& e, size_t nMask) { return e.tag & nMask; });
    const uint32_t nTag = HitTag(nKey);
    const size_t nMask = vecSlots.size() - 1;
    size_t k = nTag & nMask;
    while (vecSlots[k].latest && vecSlots[k].tag != nTag) k = (k + 1) & nMask;
    // The slot becomes taken only when the caller writes a value other than 0 through the returned
    // reference, and callers store a position plus one for that reason. The reference is good
    // until the next call, which may grow the table.
    if (!vecSlots[k].latest) {
        vecSlots[k].tag = nTag;
        ++nKeys;
    }
    return vecSlots[k].latest;
}

size_t CQOBAgent::HitIndex::Find(uint64_t nKey) const
{
    // Before the first hit there are no slots, and a mask made from size 0 would lead outside the
    // table. The answer 0 means that no hit has this key.
    if (vecSlots.empty()) return 0;
    const uint32_t nTag = HitTag(nKey);
    const size_t nMask = vecSlots.size() - 1;
    for (size_t k = nTag & nMask; vecSlots[k].latest; k = (k + 1) & nMask)
        if (vecSlots[k].tag == nTag) return vecSlots[k].latest;
    return 0;
}

bool CQOBAgent::IsRepeatedHit(const _tQOB_Result& h, uint64_t nKey)
{
    // Fewer hits than indexed means that some were removed since, so the positions are no longer
    // right and the index is built again from the start.
    if (m_nIndexedHits > m_vecQOBResult.size()) {
        m_hitIndex.clear();
        m_vecHitNext.clear();
        m_nIndexedHits = 0;
    }
    for (; m_nIndexedHits < m_vecQOBResult.size(); ++m_nIndexedHits) {
        // Also catches up on hits that were added elsewhere. If hits 2 and 5 share a key, the slot
        // ends as 6, m_vecHitNext[5] is 2 and m_vecHitNext[2] is SIZE_MAX, the end of the chain.
        uint32_t& nLatest = m_hitIndex.Latest(HitKey(m_vecQOBResult[m_nIndexedHits]));
        m_vecHitNext.push_back(nLatest ? nLatest - 1 : SIZE_MAX);
        nLatest = static_cast<uint32_t>(m_nIndexedHits + 1);
    }
    // Without a value and its offset there is nothing to compare. The check stands after the
    // indexing, because FileResult expects the index to be up to date after this call in either
    // case.
    if (h.vecSelected.empty() || h.vecSelectedOffset.empty()) return false;
    const size_t nLatest = m_hitIndex.Find(nKey);
    // Newest first: the answer is the same in any order.
    for (size_t n = nLatest ? nLatest - 1 : SIZE_MAX; n != SIZE_MAX; n = m_vecHitNext[n]) {
        const _tQOB_Result& old = m_vecQOBResult[n];
        if (old.rule_no == h.rule_no && old.para_id == h.para_id && old.vecSelected.size() == h.vecSelected.size() &&
            old.vecSelected[0] == h.vecSelected[0] && !old.vecSelectedOffset.empty() &&
            old.vecSelectedOffset[0] == h.vecSelectedOffset[0])
            return true;
    }
    return false;
}

// Files a copy, so the caller can go on using its record. The return value is that of FileResult.
int CQOBAgent::AddResult(_tQOB_Result& h) { return FileResult(h, false); }

_tQOB_Result& CQOBAgent::ScratchHit(int R, unsigned int nParaId, unsigned int nOffset)
{
    _tQOB_Result& h = m_hitScratch;
    h.reset(nParaId);
    h.org_para_text.clear();
    h.rule_index = R;
    h.offset = nOffset;
    return h;
}

const CSharedText& CQOBAgent::ParaText()
{
    // Made when the first hit asks for it, so a paragraph without filed hits does not pay for a
    // copy. Later hits of the paragraph get the same text.
    if (m_paraText.empty() && !m_sTextStand.empty()) m_paraText = m_sTextStand;
    return m_paraText;
}

// Files a hit, unless it is a duplicate or changes nothing, and turns its values into a key value,
// a tuple or a table. Returns the new number of hits, or -1, -2 or -3 when it is refused. With
// bMove the record is moved from, but only if it was filed. pKnown is the head the hit was filled
// from, which saves hashing and id look-ups.
int CQOBAgent::FileResult(_tQOB_Result& hIn, bool bMove, const RuleHead* pKnown)
{
    if (!m_vecQOBResult.empty()) {
        // The cheapest test first: neighbouring tokens of one rule often lead to the same match,
        // so a repeat is mostly the hit filed last. It also covers hits without values, which
        // IsRepeatedHit lets pass.
        const _tQOB_Result& last = m_vecQOBResult.back();
        if (last.para_id == hIn.para_id && last.rule_no == hIn.rule_no && last.offset == hIn.offset &&
            ((last.vecSelected.empty() && hIn.vecSelected.empty()) ||
             (!last.vecSelected.empty() && !hIn.vecSelected.empty() && last.vecSelected[0] == hIn.vecSelected[0])))
            return -1;
    }
    // For an action whose name begins with u, a single selected value that already equals the
    // first argument leaves nothing to change: argument kg and selected text kg give -2.
    if (!hIn.action.empty() && hIn.action[0] == 'u' && !hIn.arguments.empty() && hIn.vecSelected.size() == 1 &&
        hIn.vecSelected[0] == hIn.arguments[0])
        return -2;
    hIn.org_para_text = ParaText();
    const uint64_t nKey = pKnown ? HitKey(pKnown->noHash, hIn.para_id) : HitKey(hIn);
    // Must run before the hit is added, as it indexes all hits in the list and would then find
    // this one as its own repeat.
    if (IsRepeatedHit(hIn, nKey)) return -3;
    if (bMove) m_vecQOBResult.push_back(std::move(hIn));
    else m_vecQOBResult.push_back(hIn);
    // Indexed now, with the key already at hand.
    if (m_nIndexedHits + 1 == m_vecQOBResult.size()) {
        // The new hit becomes the newest of its chain and points to the one before it. This keeps
        // the index level with the list, so the next IsRepeatedHit has nothing to catch up on.
        uint32_t& nLatest = m_hitIndex.Latest(nKey);
        m_vecHitNext.push_back(nLatest ? nLatest - 1 : SIZE_MAX);
        nLatest = static_cast<uint32_t>(++m_nIndexedHits);
    }
    // From here on the stored record is read, since hIn may have been moved from.
    const _tQOB_Result& h = m_vecQOBResult.back();
    // Built-in findings carry no rule: they stay in the hit list only.
    if (h.rule_index < 0 || static_cast<unsigned int>(h.rule_index) >= m_pQOB->m_nRuleCount)
        return static_cast<int>(m_vecQOBResult.size());

    const _tRule& rule = m_pQOB->m_pRules[static_cast<size_t>(h.rule_index)];
    // The rule's own action and arguments (as a match files them) have
    // their ids ready.
    const RuleHead* pHead = pKnown ? pKnown : Head(rule);
    // A routine may have given the hit another action or other arguments than its rule has. The
    // cached ids belong to the rule's own, so they are dropped and looked up from the hit's texts.
    if (!pKnown && pHead && (pHead->action != h.action || pHead->arguments != h.arguments)) pHead = nullptr;
    // -2 stands for an action id not looked up yet. A name that is not known gives -1 and is not
    // cached, so it is asked for again next time.
    int a = pHead ? pHead->actionId : -2;
    if (a == -2) {
        a = m_pQOB->GetActionId(h.action.c_str(), true);
        if (pHead && a >= 0) m_vecRuleHead[static_cast<size_t>(h.rule_index)].actionId = a;
    }
    const size_t A = h.arguments.size();
    // Values beyond the arguments have no key name and get -1.
    const auto keyOf = [&](size_t n) {
        if (n >= A) return -1;
        return pHead ? pHead->keyIds[n] : m_pQOB->GetKeyId(h.arguments[n].c_str());
    };
    const auto fill = [&](_tKeyVal& kv, size_t n, int nKey) {
        kv.key_name_id = nKey;
        kv.key_value = h.vecSelected[n];
        // Some routines collect values from several paragraphs and give each its own place. Where
        // no place is given, the hit's own paragraph and offset stand in.
        kv.para_id = n < h.vecSelectedParaId.size() ? h.vecSelectedParaId[n] : h.para_id;
        kv.offset = n < h.vecSelectedOffset.size() ? h.vecSelectedOffset[n] : h.offset;
        kv.rule_used = h.rule_no;
    };
    const auto record = [&](size_t n, int nKey) {
        _tKeyVal kv;
        fill(kv, n, nKey);
        return kv;
    };
    const size_t nValues = h.vecSelected.size();
    // More values than arguments are read as rows of A columns. With 2 arguments, 6 values give
    // rows starting at 0, 2 and 4; with 5 values the last row has a single cell. Keys start again
    // with the first argument in each row.
    if (a == ACTION_TABLEEXTRACT && A > 0 && nValues > A) {
        TABLE table;
        for (size_t start = 0; start < nValues; start += A) {
            TUPLE row;
            for (size_t n = start; n < nValues && n < start + A; ++n) {
                _tKeyVal kv = record(n, keyOf(n - start));
                kv.org_para_text = kv.key_value;
                row.push_back(std::move(kv));
            }
            // Called before the row is moved into the table, as it would be empty afterwards.
            Tuple2KnowGraph(row, h.rule_index);
            table.push_back(std::move(row));
        }
        m_vecTable.push_back(std::move(table));
    } else if (nValues == 1) {
        // Filled in place: the list keeps its room from scan to scan.
        _tKeyVal& kv = m_vecSingleKeyVal.emplace_back();
        fill(kv, 0, keyOf(0));
        kv.org_para_text = h.org_para_text;
        if ((pHead ? pHead->entity : IsEntityRule(rule)) && !kv.key_value.empty())
            m_vecKeyValNamedEntity.push_back(kv);
    } else {
        // Takes what is left: two or more values, a tableextract hit with no more values than
        // arguments, and also a hit without values, which gives an empty tuple.
        TUPLE tuple;
        for (size_t n = 0; n < nValues; ++n) {
            // A tableextract tuple without arguments keeps key -1.
            _tKeyVal kv = record(n, a == ACTION_TABLEEXTRACT && A == 0 ? -1 : keyOf(n));
            kv.org_para_text = h.org_para_text;
            tuple.push_back(std::move(kv));
        }
        Tuple2KnowGraph(tuple, h.rule_index);
        m_vecTuple.push_back(std::move(tuple));
    }
    // At least 1, because the hit was just added. ScanText takes a positive result as the sign
    // that its record was moved away.
    return static_cast<int>(m_vecQOBResult.size());
}

// Second pass over the rules, after the paragraphs. Rules on an attribute are matched against the
// values found for it, and rules that generate a single key are run. It goes in rule order, so a
// rule comes after the hits of those before it have been filed.
void CQOBAgent::ScanRules()
{
    if (!m_pQOB) return;
    // Field and action from the briefs: a few lines for many rules.
    for (unsigned int i = 0; i < m_pQOB->m_nRuleCount; ++i) {
        const RuleBrief* pBrief = Brief(static_cast<int>(i));
        if (!pBrief) break;
        const RuleBrief brief = *pBrief;  // a copy: the scans below use the caches too
        if (brief.field >= static_cast<unsigned int>(CQOB::FIELD_COUNT)) {
            std::vector<_tKeyVal> vecValues;
            // Field 13 stands for attribute 2, as the ids below 11 are table fields. The values
            // are collected into a list of their own, because the scans in the loop file new key
            // values while it is being read.
            GetKeyValue(static_cast<int>(brief.field) - CQOB::FIELD_COUNT, vecValues, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, false);
            for (const _tKeyVal& kv : vecValues)
                ScanText(kv.key_value.c_str(), kv.para_id, 0, static_cast<int>(brief.field), static_cast<int>(i),
                         kv.offset);
        } else if (brief.action == CQOB::ACTION_GENERATE_SINGLEKEY) {
            GenerateSingleKey(static_cast<int>(i));
        }
    }
}
