#ifndef QV_QOB_QOBAGENT_H
#define QV_QOB_QOBAGENT_H

// CQOBAgent: applies one compiled rule set (CQOB) to a parsed document, a
// text in memory or a text file, and files what the rules find: the hits,
// single key values, tuples, tables, table cell arguments and the knowledge
// graph. One agent per thread; the rule set and the document are borrowed
// and only read, so neither may change during a scan.
//
// Every text the agent handles is UTF-8 (messages in the last error stay
// GBK). Offsets of values are bytes of the token words of the standardised
// paragraph text, plus the scan's offset base.

#include <json/json.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Docx/DocxModel.h"
#include "QOB/QOBRecords.h"

class CQOB;
class CPDAT;
class CDocxParser;
class CBufferManager;

// One token of the paragraph being scanned. The texts lie in the agent's
// token bytes of that paragraph (valid until its next paragraph scan).
struct _tQOBScanResult {
    int word_id = -1;        // rule word id, else the id of its tag, else -1
    std::string_view word;
    std::string_view pos;    // with its leading "/"; empty when none
    int offset = 0;
};

// The first argument of a built-in check's "update" hit that proposes no
// new text: the checker's finding carries it as its correction.
inline constexpr char kNoProposal[] = "??";

// One rule hit.
struct _tQOB_Result {
    int rule_index = -1;
    std::string rule_no;
    std::string action;
    CSharedTexts arguments;  // shared with the rule's other hits
    int credit = 0;
    int frequency = 0;
    std::vector<unsigned int> vecSelectedParaId;
    std::vector<unsigned int> vecSelectedOffset;
    std::vector<std::string> vecSelected;
    unsigned int para_id = 0;
    unsigned int offset = 0;
    CSharedText org_para_text;

    // Keeps org_para_text.
    void reset(unsigned int nParaId);
    // Appends the "<QOB_Result>" record; returns sResult's characters.
    const char* WriteXML(std::string& sResult) const;
};

// One data cell of a table whose rows and columns both have heads.
struct _tTableArgument {
    std::string file_name, section_no, section_name, row_name, col_name, value;

    const char* WriteXML(std::string& sResult) const;
    void WriteJson(Json::Value& obj) const;
};

// Knowledge-graph records.
struct _tEntityAttrVal {
    std::string entity, attribute, val;
    _tEntityAttrVal() = default;
    _tEntityAttrVal(std::string e, std::string a, std::string v)
        : entity(std::move(e)), attribute(std::move(a)), val(std::move(v)) {}
    bool IsEmpty() const { return entity.empty() || attribute.empty(); }
    void WriteJson(Json::Value& obj) const;
};

struct _tHeadRelTail {
    std::string head, relation, tail;
    _tHeadRelTail() = default;
    _tHeadRelTail(std::string h, std::string r, std::string t)
        : head(std::move(h)), relation(std::move(r)), tail(std::move(t)) {}
    bool IsEmpty() const { return head.empty() || relation.empty() || tail.empty(); }
    void WriteJson(Json::Value& obj) const;
};

// A punctuation mark found in a paragraph.
struct delimiter_pos {
    int delimiter_id = -1;
    int offset = -1;
};

// A table head cell mapped to one grid of a table rule.
struct _tTableItem {
    std::string item_name;  // the rule argument at the grid's position, once mapped
    int index = -1;         // the grid the cell matched; -1: none
};

// Key values and tuples.
// Paragraph id, then offset (unsigned), then the shorter value first.
bool SortByParaId(const _tKeyVal& a, const _tKeyVal& b);
// std::stable_sort by SortByParaId, with fewer moves.
void SortKeyValsByParaId(std::vector<_tKeyVal>& vec);
// Same length and, position by position, the same key and value.
bool IsSameTuple(TUPLE a, TUPLE b);
// The first element at or after nStart with the key; -1 when none.
int GetKeyIndex(TUPLE& tuple, int nKeyId, int nStart);
// Its value ("" when none); the index or -1.
int GetValueFromTupleByKeyId(TUPLE tuple, int nKeyId, std::string& sValue, int nStart);
// Element by element by key id, then value; a tuple that is a prefix of
// the other sorts first.
struct CTupleLess {
    bool operator()(const TUPLE& a, const TUPLE& b) const;
};

// Knowledge-graph lists as JSON arrays (an empty list leaves out as it was).
void GetEntityJson(const std::vector<_tEntityAttrVal>& vec, Json::Value& out);
void GetRelationJson(const std::vector<_tHeadRelTail>& vec, Json::Value& out);
// Entities whose attribute ("*": any) and value equal the given ones,
// ignoring ASCII case; their count (0 for an empty value).
size_t FindInstance(const std::vector<_tEntityAttrVal>& vec, const char* sAttribute, const char* sValue,
                    std::vector<std::string>& vecOut);

class CQOBAgent {
public:
    // Tags one UTF-8 paragraph as "word/tag word/tag ..." (blank-separated).
    typedef std::function<std::string(const std::string&)> Tagger;

    CQOB* m_pQOB;

    explicit CQOBAgent(CQOB* pQOB);
    ~CQOBAgent();
    CQOBAgent(const CQOBAgent&) = delete;
    CQOBAgent& operator=(const CQOBAgent&) = delete;

    // Tests give pre-tagged text through this; empty: the shared segmenter.
    void SetTagger(Tagger tagger) { m_fnTagger = std::move(tagger); }

    // ---- scans ----
    // One paragraph; the result of the last extraction or match run, -1 when none ran.
    int ScanText(const char* sText, unsigned int nParaId, int nLevel, int nFieldID = -1, int nRuleIDSelected = -1,
                 unsigned int nOffsetStart = 0);
    // Each line, always traced; the trace, owned by the agent until the next scan.
    const char* ScanTextMem(const char* sLineO, int rule_id);
    // 1; -1 when the file cannot be opened ("Failed open file " + path).
    int ScanTextFile(const char* sFilename, int format, bool bDebug);
    // Headers, footers, body, then tables; result files beside the document. 0.
    int ScanDoc(CDocxParser* pDoc, int format, bool bDebug);
    // Clears hits, values, tuples, tables, the trace and the key-id map.
    void Reset();
    // The hit list as XML (valid until the agent is destroyed), also written
    // to sFilename + "_QOB_result.xml" when there are hits (no name: to
    // "_QOB_result.xml" in the default folder, else the working folder).
    const char* GetResult(const char* sFilename);

    // ---- matching ----
    int MatchRule(_tQOBIndexData& data, int nTokenIndex, _tQOB_Result& result, Json::Value& trace);
    int LocateFirstToken(_tQOBIndexData& data, int nTokenIndex, Json::Value& trace);
    // pCode: the rule's code (RuleBrief); the rule's records give the trace.
    int MatchKnowledge(const _tRule& rule, const int* pCode, int nStart, _tQOB_Result& result, Json::Value& trace);
    int MatchGrid(const _tRule& rule, const int* pCode, int nGrid, int& nTokenIndex, int& nLimit,
                  _tQOB_Result& result, Json::Value& trace);
    bool MatchBlock(const _tBlock& block, int nTokenIndex, Json::Value& trace);
    void ReadResultFromRule(const _tRule& rule, _tQOB_Result& result);
    // Number of hits, or -1, -2, -3 when refused as a duplicate.
    int AddResult(_tQOB_Result& result);
    void ScanRules();

    // ---- extraction by action ----
    int ExtractSectionData(_tQOB_Result& result, Json::Value& trace);
    int ExtractParagraphData(_tQOB_Result& result, int nLevel, Json::Value& trace);
    bool LineMatch(int nRuleIndex, Json::Value& trace);
    int ConvertData(int nRuleIndex, unsigned int nParaId, Json::Value& trace);
    int ExtractBetweenData(const char* sText, _tQOB_Result& result, int nTokenIndex, int nLevel, int nTokenOffset);
    int ExtractUnitData(const char* sText, _tQOB_Result& result, int nTokenIndex, int nLevel, int nTokenOffset);
    int ExtractEmailData(const char* sText, _tQOB_Result& result, int nLevel, int nTokenOffset);
    int GetNameType(const char* sName);
    int ExtractCountry(const char* sText, _tQOB_Result& result, int nOffset);
    // Table routines and the built-in checks.
    int ExtractTableArguments(int nRuleIndex);
    int ExtractSingleColData(int nTokenIndex, _tQOB_Result& result);
    int ExtractTableData(int nTokenIndex, _tQOB_Result& result);
    // The standardised texts of row (bByRow) or column nIndex of the current
    // table; 1, or -1 when the table cursor is past the last table.
    int ExtractTableHead(bool bByRow, int nIndex, std::vector<std::string>& vecHead);
    // Spreads the cells of a head row under merged cells of the row above.
    void MergeTableHead(std::vector<std::string>& vecHead, std::vector<std::string>& vecNext);
    // Maps each head cell to the first free grid of the rule whose first
    // block holds it; the number of cells mapped.
    int MapTableItemName(int nRuleIndex, std::vector<std::string>& vecHead, std::vector<_tTableItem>& vecItems);
    // Punctuation and word checks over the tokens of the paragraph just
    // scanned; their findings join the hit list. Always -1.
    int PunctionCheck(unsigned int nParaId, int nLevel);
    // Asks the spelling service about tokens nFirst..nEnd-1 (sRun, which
    // starts at byte nOffset) with the word before them as context. 0: a
    // frequent pair, nothing asked; 1: answered; -1: the call failed.
    int SpellingCheck(const std::string& sRun, int nFirst, int nEnd, int nOffset, unsigned int nParaId);

    // ---- knowledge graph ----
    int Tuple2KnowGraph(TUPLE& tuple, int rule_index);

    // ---- keys, tuples, dates ----
    int GetKeyValue(int nKeyId, std::vector<_tKeyVal>& vecOut, unsigned int nParaId, unsigned int nOffset,
                    int nDirection, bool bNearestOnly);
    int GetKeyValue(int nKeyId, _tKeyVal& out, unsigned int nParaId, int nOffset);
    int GetKeyValue(const char* sKeyName, _tKeyVal& out);
    int GetKeyValue(const char* sKeyName, std::string& sOut);
    int GetKeyValue(const char* sKeyName, std::vector<_tKeyVal>& vecOut, unsigned int nParaId);
    // The values of a key in stored order without a copy (the key map is
    // built on first use); null when it has none. Valid until the next scan.
    const std::vector<_tKeyVal>* GetKeyValues(int nKeyId);
    void BuildKeyIdMap();
    void KeyValConflictRemove();
    void GenerateTuple();
    int GenerateOneTuple(int nAnchor, _tQOBIndexData& data);
    void GenerateDate(TUPLE& tuple, _tQOBIndexData& data);
    void GenerateSingleKey(int nRuleIndex);
    void ExtractDate(const char* sText, std::vector<std::string>& vecDate);

    // ---- result files ----
    const char* KeyVal_WriteXML(const _tKeyVal& keyVal, std::string& sResult);
    void KeyVal_WriteJson(const _tKeyVal& keyVal, Json::Value& obj);
    const char* KeyVal_ReadXML(_tKeyVal& keyVal, const char* sText);
    void OutputKeyVal(const char* sPrefix);
    void OutputTuple(const char* sPrefix);
    void OutputTuplePlus(const char* sPrefix);
    void OutputTable(const char* sPrefix);
    void OutputArguments(const char* sPrefix);
    void OutputKG(const char* sPrefix);
    void OutputKeyValJson(const char* sPrefix);
    void OutputKeyValJson(std::vector<_tKeyVal>& vecKeyVal, const char* sFilename, std::string& sText,
                          Json::Value& doc);
    void OutputTupleJson(const char* sPrefix);
    void OutputTableJson(const char* sPrefix);
    void OutputArgumentsJson(const char* sPrefix);
    const char* GetKGResult() const { return m_sKGResult.c_str(); }
    const char* GetSingleKeyResult() const { return m_sKeyValResult.c_str(); }
    const char* GetEntityResult() const { return m_sEntityKeyValResult.c_str(); }
    const char* GetTupleResult() const { return m_sTupleResult.c_str(); }

    // Read by the report checker.
    std::vector<_tQOB_Result> m_vecQOBResult;
    std::vector<_tKeyVal> m_vecSingleKeyVal;
    std::vector<_tKeyVal> m_vecKeyValNamedEntity;
    std::vector<TUPLE> m_vecTuple;
    std::vector<TABLE> m_vecTable;
    std::vector<_tTableArgument> m_vecTableArguments;
    CDocxParser* m_pDocxParser = nullptr;
    std::vector<_tEntityAttrVal> m_vecEntityVal;
    std::vector<_tHeadRelTail> m_vecHeadRelTail;

protected:
    std::string m_sMatchProcess;
    Json::Value m_jsonDebug;
    Json::Value m_traceNone;  // the trace of scans that do not debug: stays null
    std::vector<_tKeyVal> m_vecDuringDate;
    std::vector<_tKeyVal> m_vecEndingDate;
    std::map<int, std::vector<_tKeyVal>> m_mapKeyId2Keys;
    std::vector<_tKeyVal> m_vecKeyPrefix;

private:
    int m_nTokenMatchedIndex = 0;
    bool m_bOverwrite = false;
    std::string m_sResult;
    std::vector<_tQOBScanResult> m_vecScanResult;
    // The words and tags of m_vecScanResult that are not in m_pTaggedText,
    // copied end to end (a vector, so a move keeps the bytes where the
    // tokens point).
    std::vector<char> m_vecTokenBytes;
    // The tagger's text of that paragraph, where its tokens point (held by
    // pointer, so a short text does not move with the owner).
    std::unique_ptr<std::string> m_pTaggedText;
    size_t m_nTableIndex = 0, m_nRowIndex = 0, m_nColIndex = 0, m_nRowColParaIndex = 0, m_nParaIndex = 0;
    _tQOBIndexData m_dataToBeMatched;
    bool m_bDebug = false;
    int m_nCurActionId = 0;
    std::string m_sTextStand;
    // m_sTextStand as the hits of this paragraph share it: empty until the
    // first hit, cleared wherever m_sTextStand is written.
    CSharedText m_paraText;
    const CSharedText& ParaText();
    std::unique_ptr<CBufferManager> m_pBufManager;
    std::string m_sKGResult, m_sKeyValResult, m_sEntityKeyValResult, m_sTupleResult;
    Tagger m_fnTagger;
    // The level of the paragraph being scanned (its list decides where
    // paragraph-reading actions go on), and whether a header/footer list.
    int m_nScanLevel = 0;
    const std::vector<_tParagraph>* m_pScanList = nullptr;  // list of the scanned paragraph
    size_t m_nScanListIndex = 0;
    int m_nScanDepth = 0;                     // ScanText calls under way
    std::vector<unsigned int> m_vecTokenStart;  // byte offset of each token (and the end)
    // Per rule word: 1 + its place in m_vecTagText when a tag element ("/n"), else 0.
    std::vector<uint32_t> m_vecTagElement;
    std::vector<std::string> m_vecTagText;
    // Per rule, built on first use: what a posting tried reads, in one
    // small record instead of the rule's scattered parts. A first block of
    // up to eight plain words is compared by id alone in the backward
    // search (nPlain = 0: any other first block); its words are read from
    // the rule's code, which the match reads next.
    struct RuleBrief {
        size_t code = 0;            // where the rule's code starts in m_vecRuleCode
        int plainAt = 0;            // where the first block's words start, from there
        int nPlain = 0;
        int span = 0;               // how far back the first block may lie
        unsigned int field = 0;     // the rule's field and action
        unsigned int action = 0;
    };
    std::vector<RuleBrief> m_vecRuleBrief;
    // The knowledge of every rule laid out as the matcher reads it, one run
    // of ints per rule, so a match reads a line or two instead of the rule,
    // grid and block records and the pool values they point to. From a
    // rule's start ("list": its length, then its values):
    //   grids, the steps list, then where each grid starts;
    //   a grid: blocks, is_selected, the repeats and steps lists, then where
    //     each block starts;
    //   a block: is_not, the elements list.
    std::vector<int> m_vecRuleCode;
    void AppendRuleCode(const _tKnowledge& k);
    // MatchBlock on a block of a rule's code, without the trace.
    bool MatchCodeBlock(const int* pBlock, int nTokenIndex);
    // Whether element v of a block matches the token.
    bool ElemMatches(int v, const _tQOBScanResult& token);
    unsigned int m_nCacheBuild = 0;             // the set's m_nBuild the caches above describe
    void SyncCaches();
    // Hits by rule number and paragraph, for the duplicate test of AddResult;
    // hits appended to the list by other code are indexed on the next test.
    // Each key gives its latest hit; m_vecHitNext chains a hit to the one
    // before it with the same key (SIZE_MAX: none).
    struct HitIndex {
        // Open addressing on 32 bits of the key's hash, which also give the
        // slot (keys that share them share a chain: the test tells them
        // apart), and the latest hit + 1, 0 for an empty slot. Eight bytes
        // a slot, as a hit reads the index once; a hit list never nears
        // 2^32 records, each being hundreds of bytes.
        struct Slot {
            uint32_t tag = 0;
            uint32_t latest = 0;
        };
        std::vector<Slot> vecSlots;
        size_t nKeys = 0;
        void clear()
        {
            vecSlots.clear();
            nKeys = 0;
        }
        // The latest hit of nKey + 1 (0: none yet), to read or set.
        uint32_t& Latest(uint64_t nKey);
        size_t Find(uint64_t nKey) const;
    };
    HitIndex m_hitIndex;
    std::vector<size_t> m_vecHitNext;
    size_t m_nIndexedHits = 0;
    // nKey: HitKey(h).
    bool IsRepeatedHit(const _tQOB_Result& h, uint64_t nKey);
    // The matcher's record of the posting under way, and the last scan's
    // hits (moved here by Reset): a filed record is replaced by a spare one,
    // so its vectors keep their room instead of being freed and allocated
    // again for each hit.
    _tQOB_Result m_hitScratch;
    std::vector<_tQOB_Result> m_vecSpareHits;
    // m_hitScratch, cleared as a new record of rule R in nParaId is.
    _tQOB_Result& ScratchHit(int R, unsigned int nParaId, unsigned int nOffset);
    // What a hit reads from its rule, per rule of the set's current build.
    struct RuleHead {
        bool ready = false;
        std::string no, action;
        CSharedTexts arguments;
        int credit = 0, frequency = 0;
        int actionId = -2;        // -2: not looked up yet
        std::vector<int> keyIds;  // per argument
        size_t noHash = 0;        // std::hash of no, for the hit index
        bool entity = false;      // IsEntityRule
    };
    std::vector<RuleHead> m_vecRuleHead;
    // AddResult; bMove: the record is moved into the list. pHead: the head
    // the record's rule number, action and arguments were read from
    // unchanged (the matcher's hits), so nothing of it is looked up again.
    int FileResult(_tQOB_Result& h, bool bMove, const RuleHead* pHead = nullptr);
    // Null for a record outside the set's rule list.
    const RuleHead* Head(const _tRule& rule);
    // The rule's first value is a knowledge-graph entity.
    static bool IsEntityRule(const _tRule& rule)
    {
        return !rule.pField2KG.empty() && rule.pField2KG[0].type[KG_ENTITY];
    }
    // MatchRule, and the head the hit was read from (null when no hit).
    int MatchRule(_tQOBIndexData& data, int nTokenIndex, _tQOB_Result& result, Json::Value& trace,
                  const RuleHead*& pHead);
    // ReadResultFromRule, and the head read (null for a record outside the
    // set's rule list).
    const RuleHead* ReadHeadInto(const _tRule& rule, _tQOB_Result& result);
    // What a hit reads from its rule, without the key ids.
    void ReadHead(const _tRule& rule, RuleHead& head) const;
    // The distinct word ids of the paragraph's tokens, in the order met: a
    // plain block none of whose words is among them matches no token. An id
    // is among them when its stamp is the paragraph's.
    std::vector<int> m_vecTokenIds;
    std::vector<uint32_t> m_vecTokenIdStamp;
    uint32_t m_nTokenIdStamp = 0;
    void StartTokenIds();
    void GrowTokenIdStamps(size_t k);
    __attribute__((always_inline)) void NoteTokenId(int nId)
    {
        const size_t k = static_cast<size_t>(nId);
        if (k >= m_vecTokenIdStamp.size()) GrowTokenIdStamps(k);
        if (m_vecTokenIdStamp[k] == m_nTokenIdStamp) return;
        m_vecTokenIdStamp[k] = m_nTokenIdStamp;
        m_vecTokenIds.push_back(nId);
    }
    bool HasTokenId(int nId) const
    {
        const size_t k = static_cast<size_t>(nId);
        return k < m_vecTokenIdStamp.size() && m_vecTokenIdStamp[k] == m_nTokenIdStamp;
    }
    bool BlockMayMatch(const _tBlock& block);
    // Not negated and only plain words (no tag, no attribute): a token
    // matches it by its word id alone.
    bool IsPlainBlock(const _tBlock& block);
    // Proposals of crowded index slots (a colon, a tag element) narrowed per
    // paragraph to the postings that can match there (QOBAgentPropose.cpp);
    // one state per scan depth, since a table routine scans cells inside a
    // scan.
    struct ProposalPlan;
    struct ProposalState;
    std::unique_ptr<ProposalPlan> m_pProposalPlan;
    std::vector<std::unique_ptr<ProposalState>> m_vecProposalState;
    // The plan for the set's current build, made on first use.
    const ProposalPlan& Plan();
    // Starts the paragraph whose token ids m_vecTokenIds holds, at the
    // current scan depth.
    ProposalState& BeginProposals();
    // The positions in slot nSlot worth trying at token i of this paragraph,
    // ascending, as [pBegin, pEnd); false when every posting is to be tried.
    // bReached: the gated postings listed are all within reach already.
    bool Proposals(ProposalState& state, size_t nSlot, int i, const int*& pBegin, const int*& pEnd, bool& bReached);
    // Whether a proposed posting of rule R at token i is sure to fail its
    // backward search: R is gated and none of its first-block words stands
    // within its reach before i (tokens up to i are noted first).
    bool OutOfReach(ProposalState& state, int R, int i);
    // Rule nRule runs on the matcher alone and its first block is plain words.
    bool IsGated(unsigned int nRule);
    std::vector<std::string> m_vecWritten;      // result files the current scan wrote

    // Clears everything a scan fills and puts the cursors at 0.
    void ClearScanState();
    // Tokens of a UTF-8 text, (word, tag) each; returns the tagged text.
    std::string Tag(const std::string& sText, std::vector<std::pair<std::string, std::string>>& vecTokens);
    // The same, each token handed to fnToken(word, length, tag, length);
    // the tagged text only while debugging or from the tagger seam.
    template <class F>
    std::string TagInto(const std::string& sText, F&& fnToken);
    std::string m_sTagGroup;                                         // scratch of TagInto
    std::vector<std::pair<std::string, std::string>> m_vecTagTokens;  // scratch of TagInto
    // Ids by byte string, an open hash: a key of up to 16 bytes is kept in
    // its slot (k0, k1: its bytes, zero-padded), a longer one in sLong (k0:
    // its hash, k1: where).
    class IdTable {
    public:
        // The key's id, null when the table lacks it.
        const int* Find(const char* s, size_t n) const;
        void Add(const char* s, size_t n, int nId);
        void Clear();
        // Too big to go on growing.
        bool Full() const { return sLong.size() > (size_t(8) << 20) || nCount > (size_t(1) << 20); }

    private:
        struct Slot {
            uint64_t k0 = 0, k1 = 0;
            uint32_t len1 = 0;  // length + 1; 0: a free slot
            int id = -1;
        };
        std::vector<Slot> vecSlots = std::vector<Slot>(1);  // never empty: a probe ends at a free slot
        std::string sLong;
        size_t nCount = 0;
        size_t Probe(const char* s, size_t n, uint64_t h, uint64_t k0, uint64_t k1) const;
    };
    // Dictionary ids of the words met so far (WordId), and the ids of the
    // tagged text's tokens (TaggedTokenId), of the dictionary m_pWordIdDict.
    IdTable m_wordIds, m_taggedIds;
    const CPDAT* m_pWordIdDict = nullptr;
    int WordId(const char* s, size_t n);
    int WordIdMiss(const char* s, size_t n);
    // A token "word/tag" of the tagged text whose tag follows its word: its
    // word's id, else its tag's, in one look-up.
    int TaggedTokenId(const char* w, size_t nWord, size_t nTag);
    int TaggedTokenIdMiss(const char* w, size_t nWord, size_t nTag);
    uint32_t m_nWordIdGen = 1;  // bumped whenever the tables above start again
    // WordId of a tag ("/n"): the few tags a text has are answered from a
    // small table of their bytes instead of the word table (room for the
    // tags of a text to rarely share a slot).
    struct TagIdSlot {
        uint64_t key = 0;  // the bytes, the length in the top byte
        uint32_t gen = 0;  // m_nWordIdGen when filled
        int id = -1;
    };
    TagIdSlot m_aTagIds[256];
    int TagId(const char* s, size_t n);
    void WriteTrace();
    // Length of the inline tag ("<", ["/"], "b/x", ">") at token i; 0 when none.
    int InlineTagLength(int i) const
    {
        if (i < 0 || static_cast<size_t>(i) >= m_vecScanResult.size()) return 0;
        const std::string_view w = m_vecScanResult[static_cast<size_t>(i)].word;
        return w.size() == 1 && w[0] == '<' ? InlineTagTail(i) : 0;
    }
    int InlineTagTail(int i) const;
    // A step of the trace, only when debugging: the test stays inline in
    // the matcher's loops.
    void AddTrace(Json::Value& trace, const std::string& sText)
    {
        if (m_bDebug) AppendTrace(trace, sText);
    }
    // The same for a literal: nothing is built unless debugging.
    void AddTrace(Json::Value& trace, const char* sText)
    {
        if (m_bDebug) AppendTrace(trace, sText);
    }
    static void AppendTrace(Json::Value& trace, const std::string& sText);
    static void AppendTrace(Json::Value& trace, const char* sText);
    // Rule R's record (RuleBrief), built for the set's current build on
    // first use; null for an index outside the compiled rules.
    const RuleBrief* Brief(int R);
    void BuildRuleBriefs();
    // A rule word that is a tag ("/n"): its text, else null.
    const std::string* TagElement(int nWordId)
    {
        if (m_vecTagElement.empty()) FillTagElements();
        const uint32_t k = static_cast<size_t>(nWordId) < m_vecTagElement.size()
                               ? m_vecTagElement[static_cast<size_t>(nWordId)]
                               : 0;
        return k ? &m_vecTagText[k - 1] : nullptr;
    }
    bool IsTagElement(int nWordId) { return TagElement(nWordId) != nullptr; }
    void FillTagElements();
    // Opens a result file for writing; on failure the last error names it.
    FILE* OpenResult(const std::string& sFile);
    // Removes the result files of sPrefix that this scan did not write.
    void RemoveStale(const std::string& sPrefix, const std::vector<std::string>& vecWritten);
    // The list of the scanned paragraph and its index in it; null in a text scan.
    const std::vector<_tParagraph>* ScanList(size_t& nIndex) const
    {
        nIndex = m_nScanListIndex;
        return m_pScanList;
    }
};

#endif
