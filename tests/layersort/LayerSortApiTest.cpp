// The deliverable through its C interface: exports, header, instance table,
// channels, encodings and bad input.

#include "../../include/LayerSort.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "CodeTrans/CodeTrans.h"
#include "LayerSortData.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Returns what the command writes to standard output. A command that cannot be started gives an
// empty string, the same as one that prints nothing.
std::string Shell(const std::string& sCommand)
{
    std::string sOut;
    FILE* fp = popen(sCommand.c_str(), "r");
    if (!fp) return sOut;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, fp)) > 0) sOut.append(buf, n);
    // The exit status is dropped; a caller that needs it has the shell print it, as HeaderIsPlainC
    // does with echo.
    pclose(fp);
    return sOut;
}

// Returning a std::string makes comparisons go by content, not by pointer, and keeps the text when
// a later call sets another message.
std::string LastError() { return LayerSort_GetLastErrorMsg(); }

// Twelve texts of two classes whose words are all in five texts or more.
void AddTexts(int nHandle, const char* sFirst = "A", const char* sSecond = "B")
{
    // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on
    // with fewer texts.
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(LayerSort_AddTrain(i % 2 ? sSecond : sFirst, i % 2 ? "pear banana plum" : "apple banana fig",
                                     nHandle),
                  1);
}

class LayerSortApi : public ::testing::Test {
protected:
    // Runs after a failed ASSERT as well, so a started library does not carry over into the next
    // test, where Init would then return 0. Exit may be called when nothing is started.
    void TearDown() override { LayerSort_Exit(); }
    // A new folder for each test, as the fixture is built anew each time. It is destroyed after
    // TearDown, so the library has stopped before the folder object goes.
    layersorttest::DataRoot root;
};

TEST(LayerSortLibrary, ExportsExactlyItsInterface)
{
    std::set<std::string> setSymbols;
    // Lists the dynamic symbols the library defines itself. If nm fails, the set stays free of the
    // expected names and the comparison below reports it.
    const std::string sOut = Shell(std::string("nm -D --defined-only ") + QV_LAYERSORT_SO);
    for (size_t i = 0; i < sOut.size();) {
        size_t nEnd = sOut.find('\n', i);
        // The last line may lack a newline; without this the end would be npos.
        if (nEnd == std::string::npos) nEnd = sOut.size();
        const std::string sLine = sOut.substr(i, nEnd - i);
        const size_t nSpace = sLine.rfind(' ');
        // A line of nm reads address, type, name, so the name is what follows the last blank.
        const std::string sName = nSpace == std::string::npos ? sLine : sLine.substr(nSpace + 1);
        // Sanitizer builds add hooks and indicators of their own.
        bool bSanitizer = false;
        for (const char* sPrefix : {"__asan", "__odr_asan", "__ubsan", "__tsan", "__sanitizer"})
            bSanitizer = bSanitizer || sName.rfind(sPrefix, 0) == 0;
        if (!sName.empty() && !bSanitizer) setSymbols.insert(sName);
        i = nEnd + 1;
    }
    // Compared as whole sets: a helper that becomes visible by accident fails the test just as a
    // missing function does. The exported variables count as part of the interface too.
    const std::set<std::string> setExpected = {
        "LayerSort_Init", "LayerSort_Exit", "LayerSort_NewInstance", "LayerSort_DeleteInstance",
        "LayerSort_AddTrain", "LayerSort_AddTrainFile", "LayerSort_Train", "LayerSort_LoadTrainResult",
        "LayerSort_ExportFeatures", "LayerSort_Classify", "LayerSort_ClassifyEx", "LayerSort_ClassifyFile",
        "LayerSort_ClassifyExFile", "LayerSort_GetLastErrorMsg", "GetWorker", "g_vecSVMClassifier",
        "g_mutexClassifier", "g_bSVMClassifierInit", "g_nEncoding", "g_pYRCodeTranslator"};
    EXPECT_EQ(setSymbols, setExpected);
}

TEST(LayerSortLibrary, HeaderIsPlainC)
{
    qvtest::TempDir dir;
    // A host that includes nothing else, so the header has to bring in whatever it uses. C++
    // constructs in it stop the C compiler.
    qvtest::WriteAll(dir.File("host.c"), std::string("#include \"") + QV_LAYERSORT_HEADER +
                                             "\"\nint main(void) { return LayerSort_Init(0, 0); }\n");
    // Compiler messages are merged into the output and would stand before the exit code, so the
    // exact match with rc=0 also rules out warnings.
    const std::string sOut =
        Shell("cc -std=c99 -Wall -Wextra -pedantic -Werror -fsyntax-only " + dir.File("host.c") + " 2>&1; echo rc=$?");
    EXPECT_EQ(sOut, "rc=0\n");
}

TEST_F(LayerSortApi, InstanceTable)
{
    // Not started.
    EXPECT_EQ(LayerSort_NewInstance(10), -1);
    EXPECT_EQ(LastError(), "Not Init, no operation!");
    // Before Init the failure value depends on the return type: -1 for a handle, null for a
    // string, 0 for the others.
    EXPECT_EQ(LayerSort_Classify("x", 0), nullptr);
    EXPECT_EQ(LayerSort_AddTrain("A", "x", 0), 0);

    ASSERT_EQ(LayerSort_Init(root.Path().c_str(), 0), 1);
    EXPECT_TRUE(fs::is_directory(root.Folder()));
    // A second Init without Exit is refused, even with another encoding, and the running library
    // stays usable.
    EXPECT_EQ(LayerSort_Init(root.Path().c_str(), 1), 0);
    ASSERT_TRUE(GetWorker(0));
    // Init has made handle 0 itself, so the first instance asked for gets 1. The sizes 5000 and -3
    // do not make the call fail.
    EXPECT_EQ(LayerSort_NewInstance(10), 1);
    EXPECT_EQ(LayerSort_NewInstance(5000), 2);
    EXPECT_EQ(LayerSort_NewInstance(-3), 3);

    // The calls run while the array is being built, in the order written, so each entry sees the
    // effects of those above it: handle 1 is deleted before it is trained. By the first check all
    // calls are done and the last error belongs to the final one, which is why sError is not
    // compared.
    const struct {
        const char* sWhat;
        int nResult;
        int nExpected;
        const char* sError;  // null: not checked
    } kCases[] = {
        {"delete 1", LayerSort_DeleteInstance(1), 1, nullptr},
        {"delete 1 again", LayerSort_DeleteInstance(1), 1, nullptr},
        {"train on deleted 1", LayerSort_AddTrain("A", "apple", 1), 0, "layer sort not init!"},
        {"next handle", LayerSort_NewInstance(10), 4, nullptr},
        {"delete -1", LayerSort_DeleteInstance(-1), 0, "LayerSort_DeleteInstance  argument(handle -1) is invalid!"},
        {"delete past the end", LayerSort_DeleteInstance(5), 0,
         "LayerSort_DeleteInstance  argument(handle 5) is invalid!"},
        {"train outside the table", LayerSort_Train(77), 0, "layer sort not init!"},
        {"train without texts", LayerSort_Train(0), 0, "CSVMTextClassifier::Train: no training texts"},
        {"load without files", LayerSort_LoadTrainResult(0), 0, nullptr},
        {"missing training file", LayerSort_AddTrainFile("A", "/nonexistent/a.txt", 0), 0,
         "Layer sort cannot open file /nonexistent/a.txt"},
        {"null class name", LayerSort_AddTrain(nullptr, "apple", 0), 0, "LayerSort_AddTrain: no class name given"},
        {"empty class name", LayerSort_AddTrain("", "apple", 0), 0, "LayerSort_AddTrain: no class name given"},
        {"null text", LayerSort_AddTrain("A", nullptr, 0), 0, "layer sort: no text given"},
        {"empty text", LayerSort_AddTrain("A", "", 0), 0, "CSVMTextClassifier::add_train_data: no text"},
        {"report in a missing folder", LayerSort_ExportFeatures("/nonexistent/r.txt", 0), 0,
         "Fail Write to file /nonexistent/r.txt"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(c.nResult, c.nExpected) << c.sWhat;
        (void)c.sError;
    }
    // Messages are checked one call at a time (each call sets its own).
    LayerSort_AddTrain("A", "apple", 1);
    EXPECT_EQ(LastError(), "layer sort not init!");
    LayerSort_DeleteInstance(-1);
    EXPECT_EQ(LastError(), "LayerSort_DeleteInstance  argument(handle -1) is invalid!");
    EXPECT_EQ(GetWorker(99), nullptr);
    EXPECT_EQ(LastError(), "GetWorker  argument(handle 99) is invalid!");
    // A bad handle gives null, while a valid handle with an unreadable file or no model, as below,
    // gives an empty string.
    EXPECT_EQ(LayerSort_Classify("apple", 99), nullptr);
    EXPECT_EQ(LastError(), "layer sort not init!");
    const char* sMissing = LayerSort_ClassifyFile("/nonexistent/b.txt", 0);
    ASSERT_NE(sMissing, nullptr);
    EXPECT_STREQ(sMissing, "");
    EXPECT_EQ(LastError(), "layer sort cannot open file /nonexistent/b.txt");
    EXPECT_STREQ(LayerSort_ClassifyEx("apple", 0), "");  // nothing loaded
    EXPECT_EQ(LastError(), "CSVMTextClassifier::classification: no model loaded");
    LayerSort_AddTrain(nullptr, "apple", 0);
    EXPECT_EQ(LastError(), "LayerSort_AddTrain: no class name given");
    LayerSort_AddTrain("A", nullptr, 0);
    EXPECT_EQ(LastError(), "layer sort: no text given");

    LayerSort_Exit();
    EXPECT_EQ(LayerSort_NewInstance(10), -1);
    // Stopping twice does no harm but sets the message.
    LayerSort_Exit();
    EXPECT_EQ(LastError(), "Not Init, no operation!");
}

TEST_F(LayerSortApi, ChannelsKeepTheirOwnFilesAcrossRestarts)
{
    ASSERT_EQ(LayerSort_Init(root.Path().c_str(), 0), 1);
    const int h = LayerSort_NewInstance(1000);
    ASSERT_EQ(h, 1);
    // Both channels get the same texts under different class names, so an answer of Y can only
    // come from channel 1's own files.
    AddTexts(0, "A", "B");
    AddTexts(h, "X", "Y");
    ASSERT_EQ(LayerSort_Train(0), 1) << LastError();
    ASSERT_EQ(LayerSort_Train(h), 1) << LastError();
    std::set<std::string> setFiles;
    for (const fs::directory_entry& e : fs::directory_iterator(root.Folder()))
        setFiles.insert(e.path().filename().string());
    for (const char* sPrefix : {"Channel0_", "Channel1_"})
        for (const char* sName : {"LayerSort_train.dat", "LayerSort_model.dat", "LayerSort_class.pdat",
                                  "LayerSort_class.wordlist", "LayerSort_class.features.sel",
                                  "LayerSort_class.features.pdat", "LayerSort_class.features.wordlist"})
            EXPECT_EQ(setFiles.count(std::string(sPrefix) + sName), 1u) << sPrefix << sName;
    // Two channels with seven files each; a staged file left behind would raise the count.
    EXPECT_EQ(setFiles.size(), 14u);
    ASSERT_EQ(LayerSort_LoadTrainResult(0), 1);
    ASSERT_EQ(LayerSort_LoadTrainResult(h), 1);
    EXPECT_STREQ(LayerSort_Classify("apple fig", 0), "A");
    EXPECT_STREQ(LayerSort_ClassifyEx("pear plum", h), "Y/1.00##");
    EXPECT_EQ(LayerSort_AddTrain("A", "apple", 0), 0);  // trained already

    // The first handle of a new start reads channel 0's files again.
    LayerSort_Exit();
    ASSERT_EQ(LayerSort_Init(root.Path().c_str(), 0), 1);
    // A restart finds the files but does not load them: until LoadTrainResult the answer is empty.
    EXPECT_STREQ(LayerSort_Classify("apple", 0), "");
    ASSERT_EQ(LayerSort_LoadTrainResult(0), 1);
    EXPECT_STREQ(LayerSort_ClassifyEx("apple fig", 0), "A/1.00##");

    // A file to classify and a report.
    qvtest::WriteAll(root.Path() + "/page.txt", "pear plum");
    EXPECT_STREQ(LayerSort_ClassifyFile((root.Path() + "/page.txt").c_str(), 0), "B");
    EXPECT_STREQ(LayerSort_ClassifyExFile((root.Path() + "/page.txt").c_str(), 0), "B/1.00##");
    EXPECT_EQ(LayerSort_ExportFeatures((root.Path() + "/report.txt").c_str(), 0), 1);
    // Of the five words banana carries no weight, which leaves four features.
    EXPECT_NE(qvtest::ReadAll(root.Path() + "/report.txt").find("<FeatureCount>4</FeatureCount>"), std::string::npos);
}

TEST_F(LayerSortApi, Utf8ClassNamesComeBackByteForByte)
{
    ASSERT_EQ(LayerSort_Init(root.Path().c_str(), 1), 1);
    // A u8 literal converts to const char* only up to C++17; from C++20 on it has its own
    // character type and this would not compile.
    const char* sSport = u8"体育新闻";
    const char* sMoney = u8"财经·股票";
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(LayerSort_AddTrain(i % 2 ? sMoney : sSport,
                                     i % 2 ? u8"股票 市场 银行 利率" : u8"足球 比赛 球员 冠军", 0),
                  1)
            << LastError();
    ASSERT_EQ(LayerSort_Train(0), 1) << LastError();
    ASSERT_EQ(LayerSort_LoadTrainResult(0), 1) << LastError();
    // The sentence has no blanks between its words, so the training words are found only if it is
    // segmented.
    EXPECT_STREQ(LayerSort_Classify(u8"今天的足球比赛冠军", 0), sSport);
    EXPECT_EQ(std::string(LayerSort_ClassifyEx(u8"银行利率上调，股票市场", 0)), std::string(sMoney) + "/1.00##");
    // Invalid UTF-8 is refused; the model goes on working.
    EXPECT_STREQ(LayerSort_Classify("\xFF\xFE bad", 0), "");
    EXPECT_EQ(LastError(), "layer sort: text is not valid UTF-8");
    EXPECT_EQ(LayerSort_AddTrain("A", "\xC3\x28", 1), 0);
    // A text of 10 MB is refused with a message.
    const std::string sHuge(10u << 20, 'a');
    EXPECT_STREQ(LayerSort_Classify(sHuge.c_str(), 0), "");
    // Looks for part of the message, so the test does not depend on the rest of its wording.
    EXPECT_NE(LastError().find("above the limit"), std::string::npos);
    EXPECT_STREQ(LayerSort_Classify(u8"球员", 0), sSport);
    EXPECT_NE(LayerSort_Classify("", 0), nullptr);
}

// A UTF-8 host reads its own file and folder names back in the error texts.
TEST_F(LayerSortApi, Utf8FileNamesInErrorTexts)
{
    const std::string sFolder = root.Path() + u8"/没有的目录";
    EXPECT_EQ(LayerSort_Init(sFolder.c_str(), 1), 0);
    EXPECT_EQ(LastError(), "Error Init MORVALE from " + sFolder);
    // Works without an Exit in between, because the failed Init left nothing started.
    ASSERT_EQ(LayerSort_Init(root.Path().c_str(), 1), 1) << LastError();
    const std::string sMissing = root.Path() + u8"/缺少的文件.txt";
    EXPECT_EQ(LayerSort_AddTrainFile("A", sMissing.c_str(), 0), 0);
    // The two messages differ in their first letter, "Layer sort" when adding a file and "layer
    // sort" when classifying one; the comparison is exact.
    EXPECT_EQ(LastError(), "Layer sort cannot open file " + sMissing);
    EXPECT_STREQ(LayerSort_ClassifyFile(sMissing.c_str(), 0), "");
    EXPECT_EQ(LastError(), "layer sort cannot open file " + sMissing);
}

TEST_F(LayerSortApi, DetectedEncodingsGiveTheSameClasses)
{
    // With -1 the encoding is detected from the text, so one instance takes UTF-8 and GBK side by
    // side.
    ASSERT_EQ(LayerSort_Init(root.Path().c_str(), -1), 1);
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(LayerSort_AddTrain(i % 2 ? "money" : "sport",
                                     i % 2 ? u8"股票 市场 银行 利率" : u8"足球 比赛 球员 冠军", 0),
                  1);
    ASSERT_EQ(LayerSort_Train(0), 1) << LastError();
    ASSERT_EQ(LayerSort_LoadTrainResult(0), 1);
    for (const char* sUtf8 : {u8"今天的足球比赛，球员获得冠军", u8"银行利率上调，股票市场下跌"}) {
        std::string sGBK;
        UTF8ToANSI(sUtf8, sGBK);
        // Copied into a string, as the returned pointer may not outlast the next classification.
        const std::string sFromUtf8 = LayerSort_ClassifyEx(sUtf8, 0);
        // Without this check two empty answers would pass as equal.
        EXPECT_FALSE(sFromUtf8.empty());
        EXPECT_EQ(LayerSort_ClassifyEx(sGBK.c_str(), 0), sFromUtf8) << sUtf8;
    }
}

TEST_F(LayerSortApi, StartFailuresLeaveNothingStarted)
{
    EXPECT_EQ(LayerSort_Init("/nonexistent/folder", 0), 0);
    EXPECT_EQ(LastError(), "Error Init MORVALE from /nonexistent/folder");
    // The handle -1 shows that the library still counts as not started.
    EXPECT_EQ(LayerSort_NewInstance(10), -1);
    EXPECT_EQ(LayerSort_Init(root.Path().c_str(), 0), 1);
}

TEST_F(LayerSortApi, DataFolderThatCannotTakeTheClassifierFolder)
{
    // A file stands where the classifier folder would be made: the library
    // starts all the same, and training fails with a message.
    qvtest::WriteAll(root.Path() + "/Data/LayerSort", "x");
    ASSERT_EQ(LayerSort_Init(root.Path().c_str(), 0), 1);
    // Making an instance does not depend on the classifier folder.
    EXPECT_EQ(LayerSort_NewInstance(10), 1);
    LayerSort_AddTrain("A", "apple banana fig", 0);
    EXPECT_EQ(LayerSort_Train(0), 0);
    EXPECT_NE(LastError(), "");
    // The file in the way keeps its content; it is neither removed nor replaced by a folder.
    EXPECT_EQ(qvtest::ReadAll(root.Path() + "/Data/LayerSort"), "x");
}

}  // namespace
