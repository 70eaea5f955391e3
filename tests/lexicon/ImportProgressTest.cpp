// The import functions' progress goes where the program sends it: standard
// output by default, a sink of its own, or nowhere.

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "Utility/PDAT.h"
#include "Utility/Progress.h"

namespace {

class ImportProgressTest : public ::testing::Test {
protected:
    // 250 entries reach the reports at 100 and 200, which the first test looks for.
    void SetUp() override {
        std::string sList;
        for (int i = 0; i < 250; ++i) sList += "word" + std::to_string(i) + "\n";
        qvtest::WriteAll(dir.File("words.txt"), sList);
    }
    // The sink outlives a test, and Collect's context is a local string of the test that set it.
    // Going back to standard output keeps a later import from appending to a destroyed string.
    void TearDown() override { SetImportProgress(ImportProgressToStandardOutput); }

    int Import() {
        CPDAT dict;
        return dict.Import(dir.File("words.txt").c_str());
    }

    qvtest::TempDir dir;
};

void Collect(const char* sText, void* pContext) { *static_cast<std::string*>(pContext) += sText; }

TEST_F(ImportProgressTest, StandardOutputUntilASinkTakesIt) {
    testing::internal::CaptureStdout();
    ASSERT_EQ(250, Import());
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("Completed!"));

    std::string sTaken;
    SetImportProgress(Collect, &sTaken);
    testing::internal::CaptureStdout();
    ASSERT_EQ(250, Import());
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    // Words are numbered from 0, so the 100th entry is word99. The report ends in a carriage
    // return, not a line feed.
    EXPECT_NE(std::string::npos, sTaken.find("100\tword99 Completed!\r")) << sTaken;
    EXPECT_NE(std::string::npos, sTaken.find("200\t")) << sTaken;
}

TEST_F(ImportProgressTest, QuietWithoutASink) {
    // A null sink silences the import; the default is not restored by it.
    SetImportProgress(nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(250, Import());
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

}  // namespace
