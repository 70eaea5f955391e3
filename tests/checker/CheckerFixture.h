/*
 * Publishes a five-entry catalogue through the global g_pError2Message for the length of one test,
 * so checker code finds known messages and scores.
 */
#ifndef QV_TESTS_CHECKER_FIXTURE_H
#define QV_TESTS_CHECKER_FIXTURE_H

// A small catalogue installed as the process-wide one for a test.

#include <gtest/gtest.h>

#include "Utility/ID2Message.h"
#include "VexloChecker/Checker/CheckerObjects.h"

namespace checkertest {

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Add("1.1.1", u8"字体与模板不一致", 0.5f, 5);
        Add("1.3.5", u8"章节编号不连续", 2.5f, 10);
        Add("1.5.1", u8"文字需要修改", 1, 10);
        Add("2.2", u8"引用标准已废止", 30, 60);
        Add("12.1", u8"缺少必要内容", 50, 50);
        g_pError2Message = &m_catalogue;
    }
    // Cleared here because m_catalogue dies with the fixture and the global would dangle.
    void TearDown() override { g_pError2Message = nullptr; }

    void Add(const char* sId, const char* sMessage, float fEach, float fMax)
    {
        // fEach is the deduction per finding, fMax the cap per id.
        m_catalogue.m_mapId2Message[sId] = sMessage;
        m_catalogue.m_mapId2Score[sId] = {fEach, fMax};
    }

    CID2Message m_catalogue;
};

}  // namespace checkertest

#endif
