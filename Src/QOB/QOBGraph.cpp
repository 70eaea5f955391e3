// Knowledge graph: entity attributes and relations of every filed tuple.

#include <strings.h>

#include "Docx/DocxParser.h"
#include "QOB/QOB.h"
#include "QOB/QOBAgent.h"
#include "Utility/IntArray.h"

void _tEntityAttrVal::WriteJson(Json::Value& obj) const
{
    obj["entity"] = entity;
    obj["attribute"] = attribute;
    obj["val"] = val;
}

void _tHeadRelTail::WriteJson(Json::Value& obj) const
{
    obj["head"] = head;
    obj["relation"] = relation;
    obj["tail"] = tail;
}

void GetEntityJson(const std::vector<_tEntityAttrVal>& vec, Json::Value& out)
{
    for (const _tEntityAttrVal& r : vec) {
        Json::Value obj(Json::objectValue);
        r.WriteJson(obj);
        out.append(obj);
    }
}

void GetRelationJson(const std::vector<_tHeadRelTail>& vec, Json::Value& out)
{
    for (const _tHeadRelTail& r : vec) {
        Json::Value obj(Json::objectValue);
        r.WriteJson(obj);
        out.append(obj);
    }
}

// Fills vecOut with the entity of each record whose value matches without regard to case, and
// returns how many there are. An attribute of "*" accepts any attribute, while a null one accepts
// none. An entity recorded twice is counted twice, so a caller testing for exactly 1 sees it as
// ambiguous.
size_t FindInstance(const std::vector<_tEntityAttrVal>& vec, const char* sAttribute, const char* sValue,
                    std::vector<std::string>& vecOut)
{
    vecOut.clear();
    if (!sValue || !*sValue) return 0;
    const bool bAny = sAttribute && std::string(sAttribute) == "*";
    for (const _tEntityAttrVal& r : vec)
        if (strcasecmp(r.val.c_str(), sValue) == 0 && (bAny || (sAttribute && strcasecmp(r.attribute.c_str(), sAttribute) == 0)))
            vecOut.push_back(r.entity);
    return vecOut.size();
}

// Joins the rule's key values into one entity name, then walks the rule's field list and files
// attributes, relations and named entities under it. Returns -1 for a rule index out of range,
// otherwise 1, even if nothing was filed.
int CQOBAgent::Tuple2KnowGraph(TUPLE& tuple, int rule_index)
{
    if (rule_index < 0 || !m_pQOB || static_cast<unsigned int>(rule_index) >= m_pQOB->m_nRuleCount) return -1;
    const _tRule& rule = m_pQOB->m_pRules[static_cast<size_t>(rule_index)];
    const CIntArray& pool = *m_pQOB->m_pIntArray;
    const auto add = [&](_tEntityAttrVal r) {
        if (!r.IsEmpty()) m_vecEntityVal.push_back(std::move(r));
    };
    std::string KV, KN;
    _tEntityAttrVal S(std::string(), "show_name", std::string());
    _tHeadRelTail G;
    int src = -1;
    for (int i = rule.keys_id.start; i < rule.keys_id.end; ++i) {
        // The pool holds key ids complemented, so -6 stands for key 5.
        const int nKey = ~pool.GetValue(i);
        std::string sKey, sName, sValue;
        m_pQOB->GetAttibuteName(nKey, sKey, sName);
        const int n = GetValueFromTupleByKeyId(tuple, nKey, sValue, 0);
        if (!KV.empty()) {
            KV += ";";
            KN += ";";
        }
        // The first key with a non-empty value decides which tuple element supplies the source
        // text.
        if (src == -1 && !sValue.empty()) src = n;
        // An empty value after the first keeps its place: "A", "" and "B" give "A;;B".
        KV += sValue;
        KN += sKey;
    }
    if (!KV.empty()) {
        add(_tEntityAttrVal(KV, "entity_name", KN));
        S.entity = KV;
        std::string sSource;
        if (src >= 0) {
            const _tKeyVal& e = tuple[static_cast<size_t>(src)];
            // Only a paragraph the document holds; in a text scan the scanned text.
            if (m_pDocxParser) {
                if (m_pDocxParser->GetParaIndex(e.para_id) >= 0) sSource = m_pDocxParser->GetText(e.para_id);
            } else {
                sSource = e.org_para_text;
            }
        }
        add(_tEntityAttrVal(KV, "datasrc", sSource));
    }
    for (size_t i = 0; i < rule.pField2KG.size(); ++i) {
        const _tFieldID2KG& kg = rule.pField2KG[i];
        std::string sKey, sName, V;
        m_pQOB->GetAttibuteName(kg.field_name_id, sKey, sName);
        // The search starts at the field's own position, so field 1 cannot pick up tuple[0]. With
        // no match n is -1 and V is empty, hence the test on n before tuple is indexed.
        const int n = GetValueFromTupleByKeyId(tuple, kg.field_name_id, V, static_cast<int>(i));
        const std::string sFull = sKey + "|" + sName;
        if (kg.type[KG_ENTITY] && n >= 0 && !V.empty()) m_vecKeyValNamedEntity.push_back(tuple[static_cast<size_t>(n)]);
        // An end is looked up under the attribute's full name, as attribute
        // records carry it: the key text alone names no record.
        std::vector<std::string> vecFound;
        // An end is taken only when exactly one record matches, and the first field to resolve it
        // wins. Records filed by earlier fields of this same call count too.
        if (kg.type[KG_HEAD] && G.head.empty() && FindInstance(m_vecEntityVal, sFull.c_str(), V.c_str(), vecFound) == 1)
            G.head = vecFound[0];
        if (kg.type[KG_TAIL] && G.tail.empty() && FindInstance(m_vecEntityVal, sFull.c_str(), V.c_str(), vecFound) == 1)
            G.tail = vecFound[0];
        if (kg.type[KG_ATTRIBUTE] || kg.type[KG_KEYWORD]) add(_tEntityAttrVal(KV, sFull, V));
        // With an entity name each relation field becomes its own triple. Without one the field
        // names build up a single relation in G, whose ends come from the head and tail fields.
        if (kg.type[KG_RELATION]) {
            if (!KV.empty()) {
                _tHeadRelTail rel(KV, sFull, V);
                if (!rel.IsEmpty()) m_vecHeadRelTail.push_back(rel);
            } else {
                G.relation += sFull;
            }
        }
        if (kg.type[KG_SHOWNAME] && S.val.empty()) S.val = V;
    }
    // Filed after the loop, because the show name is the first non-empty value found there.
    add(S);
    if (!G.IsEmpty()) m_vecHeadRelTail.push_back(G);
    return 1;
}
