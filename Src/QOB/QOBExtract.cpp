// Extraction by action: convert, paragraph, section and title, between,
// unit, e-mail and country.

#include <cstring>

#include "CodeTrans/CodeTrans.h"
#include "Docx/DocxParser.h"
#include "MORVALE/API/KALPE_API.h"
#include "QOB/QOB.h"
#include "QOB/QOBAgent.h"
#include "QOB/QOBAgentUtil.h"
#include "Utility/Country.h"
#include "Utility/Email.h"
#include "Utility/Global.h"
#include "Utility/IntArray.h"
#include "Utility/Log.h"
#include "Utility/Settings.h"
#include "Utility/StrUtility.h"

namespace {

// The one action for which ExtractSectionData gathers the text below a heading; with another
// action id it returns the heading alone.
enum { ACTION_SECTIONEXTRACT = 6 };

bool EndsWith(const std::string& s, const char* sEnd)
{
    const size_t n = std::strlen(sEnd);
    // The length test comes first, because size minus n would wrap around for a string shorter
    // than the ending.
    return s.size() >= n && s.compare(s.size() - n, n, sEnd) == 0;
}

// A paragraph that closes a run of paragraph extraction.
bool EndsRun(const std::string& s)
{
    // An empty paragraph lets the run go on, and back() needs at least one character.
    if (s.empty()) return false;
    const unsigned char c = static_cast<unsigned char>(s.back());
    if (c >= 1 && c <= 127) return c == ';' || c == ':' || c == '.' || c == ')';
    // Each of these marks takes three bytes in UTF-8, so the minimum of four means that a
    // paragraph made of the mark alone does not close the run.
    return s.size() >= 4 && (EndsWith(s, u8"。") || EndsWith(s, u8"！") || EndsWith(s, u8"）"));
}

// Length of a separator character at p for unit extraction (0: none).
size_t UnitBlank(const char* p, bool bColon)
{
    if (*p == '\r' || *p == '\n' || *p == '\t' || *p == ' ') return 1;
    if (bColon && *p == ':') return 1;
    // The full-width space and colon are three bytes long, so callers must advance by the returned
    // length. strncmp stops at the terminator, so a text that ends early is not read past its end.
    if (std::strncmp(p, u8"　", 3) == 0) return 3;
    if (bColon && std::strncmp(p, u8"：", 3) == 0) return 3;
    return 0;
}

std::string Utf8(const std::string& sGBK)
{
    std::string s;
    ANSIToUTF8(sGBK.c_str(), s);
    return s;
}

// Appends to three parallel lists: the value, its paragraph id and its offset share one index.
void Push(_tQOB_Result& h, const std::string& v, unsigned int nParaId, unsigned int nOffset)
{
    h.vecSelected.push_back(v);
    h.vecSelectedParaId.push_back(nParaId);
    h.vecSelectedOffset.push_back(nOffset);
}

}  // namespace

// Tests the grids from 1 on; grid 0 is not looked at here. Each must hold exactly one block, and
// that block must match at some token of the scan. The order of the matches does not count: grid 1
// may match at token 9 and grid 2 at token 4. A rule with a single grid passes.
bool CQOBAgent::LineMatch(int nRuleIndex, Json::Value& trace)
{
    // The convert, paragraph and section methods index m_pRules only after this bounds check has
    // passed. The negative test must precede the cast to unsigned.
    if (nRuleIndex < 0 || static_cast<unsigned int>(nRuleIndex) >= m_pQOB->m_nRuleCount) return false;
    const _tKnowledge& k = m_pQOB->m_pRules[static_cast<size_t>(nRuleIndex)].knowledge;
    for (size_t g = 1; g < k.grids.size(); ++g) {
        if (k.grids[g].blocks.size() != 1) return false;
        bool bFound = false;
        for (size_t t = 0; t < m_vecScanResult.size() && !bFound; ++t)
            bFound = MatchBlock(k.grids[g].blocks[0], static_cast<int>(t), trace);
        if (!bFound) return false;
    }
    return true;
}

// Takes the key name from the rule's first argument and the value from its second. The pair goes
// straight to m_vecSingleKeyVal with offset 0, not through AddResult. Returns -1 when the rule
// does not match and -2 when it has fewer than two arguments.
int CQOBAgent::ConvertData(int nRuleIndex, unsigned int nParaId, Json::Value& trace)
{
    if (!LineMatch(nRuleIndex, trace)) return -1;
    _tQOB_Result own;
    ReadResultFromRule(m_pQOB->m_pRules[static_cast<size_t>(nRuleIndex)], own);
    if (own.arguments.size() < 2) return -2;
    m_vecSingleKeyVal.emplace_back(m_pQOB->GetKeyId(own.arguments[0].c_str()), own.arguments[1], nParaId, 0,
                                   ParaText(), own.rule_no);
    return 1;
}

// Joins paragraphs from the scanned one up to and including the first that EndsRun accepts. For
// "A", "B;" and "C" the value is "A", a line break and "B;". If none closes the run, it goes on to
// the end of the list.
int CQOBAgent::ExtractParagraphData(_tQOB_Result& h, int, Json::Value& trace)
{
    if (!LineMatch(h.rule_index, trace)) return -1;
    size_t nIndex = 0;
    const std::vector<_tParagraph>* pList = ScanList(nIndex);
    std::string sValue;
    if (!pList) {
        // Without a document the scanned text stands alone.
        sValue = m_sTextStand;
    } else {
        for (size_t i = nIndex; i < pList->size(); ++i) {
            // The break is put before each paragraph except the first, so the value never ends in
            // an added one.
            if (i > nIndex) sValue += "\r\n";
            sValue += (*pList)[i].text;
            if (EndsRun((*pList)[i].text)) break;
        }
    }
    ReadResultFromRule(m_pQOB->m_pRules[static_cast<size_t>(h.rule_index)], h);
    // The run starts with the scanned paragraph: at the scan's offset base.
    Push(h, sValue, h.para_id, h.offset);
    AddResult(h);
    return 1;
}

int CQOBAgent::ExtractSectionData(_tQOB_Result& h, Json::Value& trace)
{
    if (h.rule_index < 0 || !LineMatch(h.rule_index, trace)) return -1;
    size_t nIndex = 0;
    const std::vector<_tParagraph>* pList = ScanList(nIndex);
    std::string sValue;
    unsigned int nId = h.para_id;
    const _tRule& rule = m_pQOB->m_pRules[static_cast<size_t>(h.rule_index)];
    // Without a list, or with an index beyond it, there is no heading to read, so the scanned text
    // is the whole value.
    if (!pList || nIndex >= pList->size()) {
        sValue = m_sTextStand;
    } else {
        const _tParagraph& heading = (*pList)[nIndex];
        sValue = heading.text;
        nId = heading.id;
        if (rule.action_id == ACTION_SECTIONEXTRACT) {
            for (size_t i = nIndex + 1; i < pList->size(); ++i) {
                const int nLevel = (*pList)[i].level;
                // Level 0 is body text and stays in the section, as do deeper headings. Under a
                // level 2 heading, paragraphs of level 0, 3 and 0 are added, and the next one of
                // level 2 or 1 ends the section.
                if (nLevel != 0 && nLevel <= heading.level) break;
                sValue += "\r\n" + (*pList)[i].text;
            }
        }
    }
    ReadResultFromRule(rule, h);
    Push(h, sValue, nId, h.offset);
    AddResult(h);
    return 1;
}

// Takes the text between the matched word and the nearest marker from grid 2. For "price 25 yuan"
// with word "price" and marker "yuan", S is 5 and the marker is found at 9, so the value is " 25 "
// with its blanks, at h.offset + 5. AddResult is reached only when a marker was found.
int CQOBAgent::ExtractBetweenData(const char* sText, _tQOB_Result& h, int nTokenIndex, int, int nTokenOffset)
{
    if (h.rule_index < 0) return -1;
    const _tRule& rule = m_pQOB->m_pRules[static_cast<size_t>(h.rule_index)];
    // Both counts are checked because grids 0 and 2 are indexed directly below.
    if (rule.knowledge.grid_count != 3 || rule.knowledge.grids.size() != 3) return -1;
    ReadResultFromRule(rule, h);
    size_t nIndex = 0;
    const std::vector<_tParagraph>* pList = ScanList(nIndex);
    const std::string sWord(m_vecScanResult[static_cast<size_t>(nTokenIndex)].word);
    const _tGrid& g0 = rule.knowledge.grids[0];
    const _tGrid& g2 = rule.knowledge.grids[2];
    if (g0.blocks.size() == 1 && g0.is_selected)
        Push(h, sWord, h.para_id, h.offset + static_cast<unsigned int>(nTokenOffset));
    std::vector<std::string> vecMarkers;
    if (g2.blocks.size() == 1) m_pQOB->GetBlockStrVector(g2.blocks[0], vecMarkers);
    if (vecMarkers.empty()) return -1;

    const std::string sAll = sText;
    if (static_cast<size_t>(nTokenOffset) > sAll.size() || sWord.empty()) return -1;
    // The search starts at the token's offset, so an earlier occurrence of the same word is not
    // taken.
    const size_t nWord = sAll.find(sWord, static_cast<size_t>(nTokenOffset));
    if (nWord == std::string::npos) return -1;
    const size_t S = nWord + sWord.size();
    const unsigned int nValueOffset = h.offset + static_cast<unsigned int>(S);

    // The earliest marker; at one position the one listed first.
    const auto findMarker = [&](const std::string& s, size_t from, size_t& at) -> int {
        int nBest = -1;
        at = std::string::npos;
        for (size_t m = 0; m < vecMarkers.size(); ++m) {
            // An empty marker would be found at once at the starting position and cut the value to
            // nothing.
            if (vecMarkers[m].empty()) continue;
            const size_t p = s.find(vecMarkers[m], from);
            // npos is the largest size_t, so the first hit passes. The strict comparison keeps the
            // marker listed first when two begin at the same place.
            if (p != std::string::npos && p < at) {
                at = p;
                nBest = static_cast<int>(m);
            }
        }
        return nBest;
    };
    std::string sValue;
    size_t at = 0;
    int nMarker = findMarker(sAll, S, at);
    unsigned int nMarkerPara = h.para_id, nMarkerOffset = 0;
    if (nMarker >= 0) {
        sValue = sAll.substr(S, at - S);
        nMarkerOffset = nValueOffset + static_cast<unsigned int>(at - S);
    } else {
        sValue = sAll.substr(S);
        // Only a rule with field 0 searches on into later paragraphs. Their texts are appended
        // without a separator, unlike in ExtractParagraphData.
        if (rule.field == 0 && pList) {
            for (size_t i = nIndex + 1; i < pList->size(); ++i) {
                const std::string& sPara = (*pList)[i].text;
                nMarker = findMarker(sPara, 0, at);
                if (nMarker >= 0) {
                    sValue += sPara.substr(0, at);
                    nMarkerPara = (*pList)[i].id;
                    // In a later paragraph the marker's offset counts from that paragraph's own
                    // start, so h.offset is not added.
                    nMarkerOffset = static_cast<unsigned int>(at);
                    break;
                }
                sValue += sPara;
            }
        }
    }
    if (nMarker < 0) return -1;
    // The value keeps the id of the paragraph where it starts, even if it spans several.
    Push(h, sValue, h.para_id, nValueOffset);
    if (g2.is_selected) Push(h, vecMarkers[static_cast<size_t>(nMarker)], nMarkerPara, nMarkerOffset);
    AddResult(h);
    return 1;
}

// Reads one blank-separated field for each grid after the first. With three grids and "Size: 10
// 20", the colon and blank after "Size" are skipped, then "10" is taken at 6 and "20" at 9. When
// the text runs out early, fewer values are stored.
int CQOBAgent::ExtractUnitData(const char* sText, _tQOB_Result& h, int nTokenIndex, int, int nTokenOffset)
{
    if (h.rule_index < 0) return -1;
    const _tRule& rule = m_pQOB->m_pRules[static_cast<size_t>(h.rule_index)];
    ReadResultFromRule(rule, h);
    const std::string sWord(m_vecScanResult[static_cast<size_t>(nTokenIndex)].word);
    if (!rule.knowledge.grids.empty() && rule.knowledge.grids[0].blocks.size() == 1 && rule.knowledge.grids[0].is_selected)
        Push(h, sWord, h.para_id, h.offset + static_cast<unsigned int>(nTokenOffset));
    const size_t nLen = std::strlen(sText);
    if (static_cast<size_t>(nTokenOffset) > nLen || sWord.empty()) return -1;
    const char* pFound = std::strstr(sText + nTokenOffset, sWord.c_str());
    if (!pFound) return -1;
    const char* p = pFound + sWord.size();
    const char* pBefore = p;
    for (size_t n; *p && (n = UnitBlank(p, true)) > 0;) p += n;
    // At least one separator must follow the word, so "Size" does not match the start of "Sizes".
    if (p == pBefore) return -1;
    for (size_t g = 1; g < rule.knowledge.grids.size() && *p; ++g) {
        // Colons no longer separate here, so "10:30" stays one value. Stepping by bytes does not
        // split a UTF-8 character, since each separator is ASCII or begins with a lead byte.
        const char* pStart = p;
        while (*p && !UnitBlank(p, false)) ++p;
        Push(h, std::string(pStart, static_cast<size_t>(p - pStart)), h.para_id,
             h.offset + static_cast<unsigned int>(pStart - sText));
        for (size_t n; *p && (n = UnitBlank(p, false)) > 0;) p += n;
    }
    AddResult(h);
    return 1;
}

// Adds one result per address and returns the number of addresses, 0 if there are none.
int CQOBAgent::ExtractEmailData(const char* sText, _tQOB_Result& h, int, int)
{
    if (h.rule_index < 0) return 0;
    ReadResultFromRule(m_pQOB->m_pRules[static_cast<size_t>(h.rule_index)], h);
    std::string sGBK;
    UTF8ToANSI(sText, sGBK);
    gfn_vReplaceSubstr(sGBK, "&lt;", "<");
    gfn_vReplaceSubstr(sGBK, "&gt;", ">");
    std::vector<_email> vecEmail;
    ExtractEmail(sGBK.c_str(), vecEmail);
    // Addresses are found case-blind, each after the one before.
    std::string sLower = sText;
    // Only the ASCII capitals change and the length stays the same, so positions found in the copy
    // also hold in sText.
    for (char& c : sLower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    size_t nFrom = 0;
    for (const _email& mail : vecEmail) {
        const std::string sName = Utf8(mail.cnName);
        const int nType = GetNameType(sName.c_str());
        const std::string sAddressUtf8 = Utf8(mail.username + "@" + mail.domainname);
        // Each value sits where its address stands in the paragraph.
        size_t nAt = sLower.find(sAddressUtf8, nFrom);
        if (nAt == std::string::npos) nAt = sLower.find(sAddressUtf8);
        if (nAt == std::string::npos) nAt = nFrom;
        else nFrom = nAt + sAddressUtf8.size();
        unsigned int R = h.offset + static_cast<unsigned int>(nAt);
        const auto push = [&](const std::string& v) {
            Push(h, v, h.para_id, R);
        };
        // A name of type 29 leaves this slot empty, so the values after it keep their positions.
        push(nType == 29 ? std::string() : sName);
        // The limits count UTF-8 bytes: with three-byte characters, 4 to 17 admits names of two to
        // five characters.
        if (nType == 0 && sName.size() >= 4 && sName.size() <= 17)
            AddUserWordGBK((mail.cnName + " nr").c_str());
        push(Utf8(mail.enName));
        push(sAddressUtf8);
        push(Utf8(mail.username));
        push(Utf8(mail.domainname));
        push(mail.direction);
        if (nType == 29) {
            h.vecSelected.push_back(sName);
            if (sName.size() >= 4 && sName.size() <= 17) AddUserWordGBK((mail.cnName + " nt").c_str());
        }
        AddResult(h);
        // Only the selected lists are emptied; what ReadResultFromRule put into h serves the next
        // address too.
        h.vecSelected.clear();
        h.vecSelectedParaId.clear();
        h.vecSelectedOffset.clear();
    }
    return static_cast<int>(vecEmail.size());
}

// Returns 29 if the tagger gives some word of at least four bytes a tag beginning with "/nt" in
// either case, otherwise 0. A null or empty name gives 0 without tagging.
int CQOBAgent::GetNameType(const char* sName)
{
    if (!sName || !*sName) return 0;
    qobagent::Tokens vecTokens;
    Tag(sName, vecTokens);
    for (const auto& t : vecTokens)
        if (t.second.size() >= 3 && strncasecmp(t.second.c_str(), "/nt", 3) == 0 && t.first.size() >= 4) return 29;
    return 0;
}

// Stores three values at one offset: the first country, the first province and the whole text. An
// undetected country or province is stored as an empty string, so the positions stay fixed.
int CQOBAgent::ExtractCountry(const char* sText, _tQOB_Result& h, int nOffset)
{
    if (!g_bCountryDetect) {
        g_sLastErrorMessage = "QOB-Configure.json must set CountryDetect on before execute country_extract ";
        WriteError(g_sLastErrorMessage.str(), g_sDefaultDir.c_str());
        return -1;
    }
    if (h.rule_index < 0) return -1;
    ReadResultFromRule(m_pQOB->m_pRules[static_cast<size_t>(h.rule_index)], h);
    std::string sGBK;
    UTF8ToANSI(sText, sGBK);
    std::vector<std::string> vecCountry, vecProvince;
    CountryDetect_Compute(sGBK.c_str(), vecCountry, vecProvince);
    const unsigned int o = h.offset + static_cast<unsigned int>(nOffset);
    Push(h, vecCountry.empty() ? std::string() : Utf8(vecCountry[0]), h.para_id, o);
    Push(h, vecProvince.empty() ? std::string() : Utf8(vecProvince[0]), h.para_id, o);
    Push(h, sText, h.para_id, o);
    AddResult(h);
    return 1;
}
