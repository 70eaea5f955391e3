/*
 * Converts extraction rules between XML, JSON and the text form _tRuleOrg, and imports them into a
 * rule set. An import parses each item in place, skips those that can't be stored or are already
 * there, and passes the changed list to CommitEdit before saving. The parser writes into the XML
 * buffer, so the caller's text is altered afterwards. Two rules count as the same when rule text
 * and field agree. Action and field ids share one scheme: low numbers index a fixed table, higher
 * ones are offsets into the string pool or the attribute dictionary. Rule texts are UTF-8 and are
 * converted to GBK for messages.
 */
#include "QOB/QOB.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <unordered_map>

#include <json/json.h>

#include "CodeTrans/CodeTrans.h"
#include "Utility/FileUtility.h"
#include "Utility/GBKChar.h"
#include "Utility/Global.h"
#include "Utility/IntArray.h"
#include "Utility/ItemValue.h"
#include "Utility/JsonWriter.h"
#include "Utility/Log.h"
#include "Utility/PDAT.h"
#include "Utility/Settings.h"
#include "Utility/StaticStr.h"
#include "Utility/StrUtility.h"
#include "Utility/WordList.h"

namespace {

// The position of a name is its action id, so the order must match the ACTION_ constants, and
// moving a name would change what the ids of compiled rules mean.
const char* const kActionNames[CQOB::ACTION_COUNT] = {
    "insert",          "update",          "delete",         "extract",
    "convert",         "tableextract",    "sectionextract", "paragraphextract",
    "title_extract",   "between_extract", "unit_extract",   "email_extract",
    "country_extract", "format_extract",  "generate_tuple", "generate_singlekey",
    "generate_date"};
// Field ids below FIELD_COUNT are positions in this table, and its first entry also stands for a
// rule without a field.
const char* const kFieldNames[CQOB::FIELD_COUNT] = {
    "text",   "SingleRow", "RowHead", "ColHead", "RowColHead", "header",
    "footer", "title",     "title1",  "title2",  "title3"};
// kgset flag letters and names by flag byte (1..7).
const char kFlagLetters[] = "\0ASHTRKE";
// The first letter of each name, in upper case, is its entry in kFlagLetters. ParseKGSet looks
// only at that letter, which is why it can read back the full names KGSet2Str writes.
const char* const kFlagNames[] = {"", "attribute", "showname", "head", "tail", "relation", "keyword", "entity"};
// The elements of an item: a value holding one of their tags would read
// back as another value.
const char* const kItemTags[] = {"item",  "no",       "name",      "rule",  "credit", "action",
                                 "field", "argument", "knowledge", "kgset", "keyname"};

// A field as its compiled rule gives it back: a table name in the table's
// spelling and no field as "text", so an imported rule meets its loaded twin.
std::string FieldKey(const std::string& sField)
{
    if (sField.empty()) return kFieldNames[0];
    // Case is ignored for the table names only: "TITLE" becomes "title", while any other field
    // name is compared exactly as it is spelled.
    for (const char* sName : kFieldNames)
        if (strcasecmp(sField.c_str(), sName) == 0) return sName;
    return sField;
}


void SetError(const std::string& sMessage)
{
    g_sLastErrorMessage = sMessage;
    WriteError(sMessage);
}

std::string Standard(const std::string& s)
{
    std::string sOut;
    TextStandard(s.c_str(), sOut);
    return sOut;
}

std::string Lower(const char* s)
{
    std::string sOut = s ? s : "";
    // Only ASCII letters change. The bytes of other UTF-8 characters are all 0x80 or above and
    // stay intact, and the result doesn't depend on the locale.
    for (char& c : sOut)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return sOut;
}

std::string JsonText(const Json::Value& v)
{
    // Arrays and objects give an empty text here, where asString would throw. A number converts,
    // so a rule number given as 5 is read as "5".
    return v.isConvertibleTo(Json::stringValue) && !v.isNull() ? v.asString() : std::string();
}


}  // namespace

void _tRuleOrg::Reset()
{
    credit = 0;
    frequency = 1;
    action_id = 0;
    arguments.clear();
    vecField2KG.clear();
    name.clear();
}

std::string CQOB::DuplicateMessage(const _tRuleOrg& rule, const _tRuleOrg& existing)
{
    return "RuleNo" + GbkFromUtf8(rule.no) + ":" + GbkFromUtf8(rule.rule.text) +
           " is already exists and cannot be added, see Rule" + GbkFromUtf8(existing.no);
}

// Reads the form "name:flag,flag;name:flag" and replaces what the rule held.
// "city:A,K;person:head" gives city the attribute and keyword flags and person the head flag, and
// vecKeyname becomes city. A piece without a colon is skipped.
int ParseKGSet(const char* sKGSet, _tRuleOrg& rule)
{
    std::string sText;
    TextStandard(sKGSet, sText);
    std::vector<std::string> vecPieces;
    GetStrVector(sText.c_str(), ";", vecPieces);
    rule.vecField2KG.clear();
    rule.vecKeyname.clear();
    for (const std::string& sPiece : vecPieces) {
        const size_t nColon = sPiece.find(':');
        if (nColon == std::string::npos) continue;
        _tField2KG entry;
        entry.field_name = sPiece.substr(0, nColon);
        std::vector<std::string> vecFlags;
        GetStrVector(sPiece.c_str() + nColon + 1, ", ", vecFlags);
        for (const std::string& sFlag : vecFlags) {
            char c = sFlag[0];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
            // The loop starts at KG_ATTRIBUTE, so the zero at the front of kFlagLetters is never
            // matched, and a letter that isn't in the table sets nothing.
            for (int b = KG_ATTRIBUTE; b <= KG_ENTITY; ++b) {
                if (kFlagLetters[b] != c) continue;
                entry.type[b] = 1;
                if (b == KG_KEYWORD) rule.vecKeyname.push_back(entry.field_name);
            }
        }
        rule.vecField2KG.push_back(entry);
    }
    return 1;
}

std::string KGSet2Str(const _tRuleOrg& rule)
{
    std::string s;
    for (size_t i = 0; i < rule.vecField2KG.size(); ++i) {
        if (i) s += ";";
        s += rule.vecField2KG[i].field_name + ":";
        // Each flag is followed by a comma, the last one too, so an entry reads
        // "city:attribute,keyword,".
        for (int b = KG_ATTRIBUTE; b <= KG_ENTITY; ++b)
            if (rule.vecField2KG[i].type[b]) s += std::string(kFlagNames[b]) + ",";
    }
    return s;
}

CQOB::CQOB(const char* sPath, int nQOB_ID)
    : m_pIntArray(new CIntArray()),
      m_pStaticStr(new CStaticStr()),
      m_sPath(sPath ? sPath : g_sDataPath),
      m_nQOB_ID(nQOB_ID)
{
    // The names are copied into fixed-size members, and snprintf cuts a name that is too long and
    // still ends it with a zero.
    for (int i = 0; i < ACTION_COUNT; ++i) std::snprintf(m_sActionStr[i], sizeof(m_sActionStr[i]), "%s", kActionNames[i]);
    for (int i = 0; i < FIELD_COUNT; ++i) std::snprintf(m_sFieldStr[i], sizeof(m_sFieldStr[i]), "%s", kFieldNames[i]);
}

CQOB::~CQOB() = default;

int CQOB::ImportRule(const char* sFilename, bool bOverwrite)
{
    m_bOverwrite = bOverwrite;
    std::string sXML;
    if (!sFilename || !ReadFile(sFilename, sXML)) {
        FailWithHostText("Failed read file ", sFilename ? sFilename : "");
        return -1;
    }
    // The buffer is passed for writing, as the parser puts zeros into it; sXML isn't used again
    // after the call.
    return ImportRuleFromMem(&sXML[0], bOverwrite);
}

int CQOB::ImportRuleFromMem(char* sXML, bool bOverwrite)
{
    m_bOverwrite = bOverwrite;
    // This copy serves to put the list back when the import adds nothing, and goes to CommitEdit
    // as the state before the change.
    const std::vector<_tRuleOrg> vecBefore = m_vecRule;
    // The rules the import adds to: none, or those the set holds compiled
    // (the text form of a set that compiled its last change).
    if (bOverwrite) {
        m_vecRule.clear();
    } else if (!m_bIsModified) {
        Knowledge2Org();
    }

    // Rule text and field of every rule, for the duplicate test of large imports.
    std::unordered_map<std::string, size_t> mapRules;
    // The zero between the two parts keeps them apart: without it, text "ab" with field "c" would
    // equal text "a" with field "bc". The comparison is the same as in GetRuleIndex.
    auto key = [](const _tRuleOrg& r) { return r.rule.text + '\0' + FieldKey(r.sField); };
    // Going from the back lets the lowest index win. If rules 2 and 5 share a key the map ends up
    // with 2, the one GetRuleIndex would find.
    for (size_t i = m_vecRule.size(); i-- > 0;) mapRules[key(m_vecRule[i])] = i;

    size_t nAdded = 0;
    for (char* p = sXML ? std::strstr(sXML, "<item>") : nullptr; p; p = std::strstr(p + 1, "<item>")) {
        _tRuleOrg rule;
        char* pEnd = XML2RuleOrg(p, rule);
        if (!pEnd) {
            SetError(std::string("Cannot locate </item>") + GbkFromUtf8(p));
            // An item without an end stops the scan, but the rules taken before it are still
            // committed.
            break;
        }
        // This is where the parser replaced the start of "</item>" with a zero. The loop searches
        // from p + 1 to get past it; from p itself the search would end at once.
        p = pEnd;
        const std::string sTag = TagInValue(rule);
        if (!sTag.empty()) {
            SetError(sTag);
            continue;
        }
        // The rule text must come down to one grid with one block with one element, and there must
        // be two arguments.
        if (rule.action_id == ACTION_GENERATE_SINGLEKEY &&
            !(rule.rule.vecGrids.size() == 1 && rule.rule.vecGrids[0].vecBlocks.size() == 1 &&
              rule.rule.vecGrids[0].vecBlocks[0].vecElems.size() == 1 && rule.arguments.size() == 2)) {
            SetError("SingleKeyVal rule only include one key, and argument number must be 2.");
            continue;
        }
        if (rule.action_id == ACTION_COUNTRY_EXTRACT && !g_bCountryDetect) {
            SetError("QOB-Configure.json must set CountryDetect on before execute country_extract ");
            continue;
        }
        // The map also holds the rules added by this import, so of two equal items in one file the
        // first is kept and the second reported.
        auto it = mapRules.find(key(rule));
        if (it != mapRules.end()) {
            SetError(DuplicateMessage(rule, m_vecRule[it->second]));
            continue;
        }
        // The key is entered before the rule is moved away, and while the size of the list is
        // still the index the rule will get.
        mapRules.emplace(key(rule), m_vecRule.size());
        m_vecRule.push_back(std::move(rule));
        m_bIsModified = true;
        ++nAdded;
    }

    // An overwrite whose items were all skipped ends here too: the list was cleared above, and the
    // old rules come back instead of leaving an empty set.
    if (nAdded == 0) {
        // Nothing to add: the text form stays what the compiled rules are,
        // and the last error names the item skipped last, if any.
        m_vecRule = vecBefore;
    } else if (!CommitEdit(vecBefore)) {
        return -1;
    }
    return Save();
}

char* CQOB::XML2RuleOrg(char* sXML, _tRuleOrg& rule)
{
    // The end tag is replaced by a zero so that the value lookups can't run on into the next item.
    // The address of that zero is returned, and null means that no end tag was found.
    char* pEnd = sXML ? std::strstr(sXML, "</item>") : nullptr;
    if (!pEnd) return nullptr;
    *pEnd = 0;
    std::string sValue;
    GetXMLItemValue(sXML, "no", rule.no);
    rule.credit = GetXMLItemInt(sXML, "credit");
    GetXMLItemValue(sXML, "rule", sValue);
    ParseKnowledge(Standard(sValue).c_str(), rule.rule);
    GetXMLItemValue(sXML, "action", sValue);
    // The second argument lets an unknown action name be added, so reading a rule can enlarge the
    // string pool and the map of custom actions.
    rule.action_id = GetActionId(Standard(sValue).c_str(), false);
    GetXMLItemValue(sXML, "name", sValue);
    rule.name = Standard(sValue);
    GetXMLItemValue(sXML, "field", sValue);
    rule.sField = Standard(sValue);
    GetXMLItemValue(sXML, "argument", sValue);
    GetStrVector(Standard(sValue).c_str(), ";", rule.arguments);
    GetXMLItemValue(sXML, "kgset", sValue);
    ParseKGSet(sValue.c_str(), rule);
    return pEnd;
}

// Returns the first rule with the same text and field, or -1. Number, name, action and arguments
// play no part in it.
int CQOB::GetRuleIndex(const _tRuleOrg& rule) const
{
    const std::string sField = FieldKey(rule.sField);
    for (size_t i = 0; i < m_vecRule.size(); ++i)
        if (m_vecRule[i].rule.text == rule.rule.text && FieldKey(m_vecRule[i].sField) == sField)
            return static_cast<int>(i);
    return -1;
}

// Looks in the fixed table, then among the custom names, ignoring ASCII case in both, and adds an
// unknown name unless bNoAdd is set.
int CQOB::GetActionId(const char* sAction, bool bNoAdd)
{
    if (!sAction) return -1;
    for (int i = 0; i < ACTION_COUNT; ++i)
        if (strcasecmp(sAction, m_sActionStr[i]) == 0) return i;
    const std::string sKey = Lower(sAction);
    auto it = m_mapCustomAction.find(sKey);
    if (it != m_mapCustomAction.end()) return it->second;
    if (bNoAdd) return -1;
    const int nOffset = m_pStaticStr->AddString(sAction);
    if (nOffset < 0) return -1;
    // Custom ids start after the fixed ones. With 17 fixed actions, a name stored at offset 40
    // gets id 57, and GetActionStr takes the 17 off again to find it.
    const int nId = ACTION_COUNT + nOffset;
    m_mapCustomAction.emplace(sKey, nId);
    return nId;
}

const char* CQOB::GetActionStr(int nActionId) const
{
    if (nActionId < 0) return "";
    if (nActionId < ACTION_COUNT) return m_sActionStr[nActionId];
    return m_pStaticStr->GetStr(nActionId - ACTION_COUNT);
}

// Derives the custom names again from the compiled rules. When several rules use one name, emplace
// keeps the first id.
void CQOB::RebuildCustomActions()
{
    m_mapCustomAction.clear();
    for (const _tRule& rule : m_pRules)
        if (rule.action_id >= static_cast<unsigned int>(ACTION_COUNT))
            m_mapCustomAction.emplace(Lower(GetActionStr(static_cast<int>(rule.action_id))),
                                      static_cast<int>(rule.action_id));
}

const char* CQOB::GetFieldStr(unsigned int nFieldId) const
{
    if (nFieldId < static_cast<unsigned int>(FIELD_COUNT)) return m_sFieldStr[nFieldId];
    if (!m_pAttributeWordList) return "";
    // Ids from FIELD_COUNT on are words of the attribute dictionary: with 11 fixed fields, id 13
    // is word 2.
    return m_pAttributeWordList->GetWord(static_cast<int>(nFieldId - FIELD_COUNT));
}

// Returns a message for the first value that holds an item tag, or an empty string when there is
// none. RuleOrg2XML writes values without escaping, so a name holding "</name>" would be cut short
// when read back.
std::string CQOB::TagInValue(const _tRuleOrg& rule)
{
    std::vector<const std::string*> vecValues = {&rule.no, &rule.name, &rule.rule.text, &rule.sField};
    for (const std::string& s : rule.arguments) vecValues.push_back(&s);
    for (const _tField2KG& kg : rule.vecField2KG) vecValues.push_back(&kg.field_name);
    for (const std::string* pValue : vecValues) {
        for (const char* sTag : kItemTags) {
            for (const std::string& sForm : {"<" + std::string(sTag) + ">", "</" + std::string(sTag) + ">"}) {
                if (pValue->find(sForm) == std::string::npos) continue;
                return "RuleNo" + GbkFromUtf8(rule.no) + ": the value " + GbkFromUtf8(*pValue) + " holds the tag " +
                       sForm + " and cannot be stored";
            }
        }
    }
    return std::string();
}

const char* CQOB::RuleOrg2Json(const _tRuleOrg& rule, std::string& sResult)
{
    Json::Value root(Json::objectValue);
    root["no"] = rule.no;
    root["name"] = rule.name;
    root["rule"] = rule.rule.text;
    root["credit"] = rule.credit;
    root["action"] = GetActionStr(rule.action_id);
    root["field"] = rule.sField;
    std::string sArguments;
    // Each argument is followed by a semicolon, the separator on which Json2RuleOrg splits the
    // text again.
    for (const std::string& s : rule.arguments) sArguments += s + ";";
    root["argument"] = sArguments;
    root["kgset"] = KGSet2Str(rule);
    // The key names are only written for the reader of the JSON: Json2RuleOrg ignores them and
    // derives them from the keyword flags in kgset.
    if (!rule.vecField2KG.empty()) {
        std::string sKeys;
        for (size_t i = 0; i < rule.vecKeyname.size(); ++i) sKeys += (i ? "," : "") + rule.vecKeyname[i];
        root["keyname"] = sKeys;
    }
    sResult = WriteJson2Str(root);
    return sResult.c_str();
}

// Writes into the rule as it goes, so a failure after the JSON has parsed leaves it partly filled.
// A null text is parsed as an empty one, which gives -1.
int CQOB::Json2RuleOrg(const char* sJson, _tRuleOrg& rule)
{
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string sErrors;
    const char* pBegin = sJson ? sJson : "";
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(pBegin, pBegin + std::strlen(pBegin), &root, &sErrors) || !root.isObject()) {
        SetError("Read QOB Infor Error!");
        return -1;
    }
    rule.no = JsonText(root["no"]);
    rule.name = Standard(JsonText(root["name"]));
    const Json::Value& credit = root["credit"];
    rule.credit = credit.isConvertibleTo(Json::intValue) ? credit.asInt() : std::atoi(JsonText(credit).c_str());
    rule.action_id = GetActionId(JsonText(root["action"]).c_str(), false);
    rule.sField = Standard(JsonText(root["field"]));
    GetStrVector(Standard(JsonText(root["argument"])).c_str(), ";", rule.arguments);
    ParseKGSet(JsonText(root["kgset"]).c_str(), rule);
    // The rule text starts from an empty value so that nothing of an earlier one remains when the
    // caller passes a used rule.
    rule.rule = _tKnowledgeOrg();
    const int nParsed = ParseKnowledge(JsonText(root["rule"]).c_str(), rule.rule);
    if (nParsed < 0) return nParsed;
    const std::string sTag = TagInValue(rule);
    if (!sTag.empty()) {
        SetError(sTag);
        return -1;
    }
    return 1;
}

const char* CQOB::RuleOrg2XML(const _tRuleOrg& rule, std::string& sResult, int nRuleIndex)
{
    m_nCurActionId = rule.action_id;
    std::string s = "<item>\n<no>" + rule.no + "</no>\n<name>" + rule.name + "</name>\n<rule>" + rule.rule.text +
                    "</rule>\n<credit>" + std::to_string(rule.credit) + "</credit>\n<action>" +
                    GetActionStr(rule.action_id) + "</action>\n<field>" + rule.sField + "</field>\n<argument>";
    for (const std::string& sArg : rule.arguments) s += sArg + ";";
    s += "</argument>";
    // Only a valid index of a compiled rule adds the knowledge element, so a negative index leaves
    // it out. XML2RuleOrg doesn't read it back.
    if (nRuleIndex >= 0 && static_cast<size_t>(nRuleIndex) < m_pRules.size()) {
        const std::string sKnowledge = GetKnowledgeStr(m_pRules[static_cast<size_t>(nRuleIndex)].knowledge);
        s += "<knowledge>" + sKnowledge + "</knowledge>";
    }
    s += "<kgset>" + KGSet2Str(rule) + "</kgset>\n";
    if (!rule.vecField2KG.empty()) {
        s += "<keyname>";
        for (size_t i = 0; i < rule.vecKeyname.size(); ++i) s += (i ? "," : "") + rule.vecKeyname[i];
        s += "</keyname>";
    }
    s += "</item>";
    sResult = s;
    return sResult.c_str();
}
