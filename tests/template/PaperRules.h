#ifndef QV_TESTS_TEMPLATE_PAPERRULES_H
#define QV_TESTS_TEMPLATE_PAPERRULES_H

// A rule set that knows the thesis element keys and the display names of
// some (GBK), with an agent whose key values the tests place by hand, as
// the rule engine would find them.

#include "Docx/DocxParser.h"
#include "QOB/QOB.h"
#include "QOB/QOBAgent.h"
#include "Utility/PDAT.h"
#include "Utility/WordList.h"

namespace tmpltest {

struct PaperRules {
    PaperRules()
    {
        static const char* const kKeys[] = {"paper_abstract_cn", "paper_keyword_cn", "paper_abstract_en",
                                            "paper_keyword_en", "paper_reference_caption",
                                            "paper_acknowledge_caption", "paper_zzxm_val", "paper_zy_val",
                                            "paper_daoshi_val"};
        rules.m_pAttributeDict.reset(new CPDAT(CPDAT::MODE_GBK));
        rules.m_pAttributeDict->AddWordInit();
        for (const char* sKey : kKeys) rules.m_pAttributeDict->AddWord(sKey);
        rules.m_pAttributeDict->AddWordComplete();
        rules.m_pAttriNameWordList.reset(new CWordList(false));
        rules.m_pAttriNameWordList->AddWordInit();
        rules.m_pAttriNameWordList->AddWord("中文摘要", rules.GetKeyId("paper_abstract_cn"));
        rules.m_pAttriNameWordList->AddWord("英文摘要", rules.GetKeyId("paper_abstract_en"));
        rules.m_pAttriNameWordList->AddWord("英文关键词", rules.GetKeyId("paper_keyword_en"));
        rules.m_pAttriNameWordList->AddWordComplete();
    }
    // The value of a key found in the body paragraph at nIndex.
    void Value(const CDocxParser& parser, const char* sKey, int nIndex)
    {
        _tKeyVal kv;
        kv.key_name_id = rules.GetKeyId(sKey);
        kv.para_id = parser.m_vecParagraph[nIndex].id;
        kv.key_value = parser.m_vecParagraph[nIndex].text;
        agent.m_vecSingleKeyVal.push_back(kv);
    }

    CQOB rules{nullptr, 6};
    CQOBAgent agent{&rules};
};

}  // namespace tmpltest

#endif
