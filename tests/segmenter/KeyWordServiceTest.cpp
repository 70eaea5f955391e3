// The engine's keyword services on a small engine: list forms in GBK and in
// detection mode (UTF-8 out), the batch, file progress, word vectors and
// fingerprints; the word-frequency interface call on a small data folder.

#include <gtest/gtest.h>

#include <filesystem>

#include "CodeTrans/CodeDetect.h"
#include "CodeTrans/CodeTrans.h"
#include "EngineFixture.h"
#include "KALPEDataFolder.h"
#include "KeyWordFixture.h"
#include "MORVALE/API/KALPE_API.h"
#include "MORVALE/API/KALPE_Keyword.h"
#include "Utility/Global.h"
#include "Utility/KeyWordFinder.h"

namespace {

using kwtest::Utf8;

// Each entry is a word, its frequency and its tag id. 机器 and 学习 stand here only as separate words,
// so the engine itself has to put together the 机器学习 that leads the lists below. Id 5 of 在 has no
// name of its own and prints as t5.
std::vector<std::tuple<std::string, int, int>> Words()
{
    return {{"机器", 3, 11}, {"学习", 3, 11}, {"北京", 2, 11}, {"上海", 2, 11}, {"广州", 2, 11},
            {"方法", 2, 11}, {"模型", 2, 11}, {"数据", 2, 11}, {"美丽", 2, 13}, {"在", 5, 5}};
}

// 机器学习 comes once in each sentence, with a different city before it and a different noun after it,
// so nothing longer repeats. In GBK the text has 27 characters, 54 bytes.
const char* const kText = "北京机器学习方法。上海机器学习模型。广州机器学习数据。";

}  // namespace

TEST(KeyWordService, ListFormsInGBKAndInDetectionMode)
{
    segtest::EngineTables t(Words());
    // The global borrows the engine that t owns. It goes back to null at the end of the test
    // because t destroys the engine when the scope closes.
    g_pKALPE = t.engine.get();
    std::string sForms[3];
    // Form 0 is slash-separated, form 1 is JSON and form 2 is CSV with a header row. The results
    // are copied into strings because the detection-mode part compares against them after further
    // calls.
    for (int f = 0; f < 3; ++f) sForms[f] = t.engine->GetKeyWords(kText, 5, f);
    // Position 0 means that the word leads the list; for the JSON form only its presence is asked
    // for.
    EXPECT_EQ(0u, sForms[0].find("机器学习/n_new/")) << sForms[0];
    EXPECT_NE(std::string::npos, sForms[1].find("\"word\" : \"机器学习\"")) << sForms[1];
    EXPECT_EQ(0u, sForms[2].find("Word,POS,Weight,Frequency\r\n机器学习,n_new,")) << sForms[2];
    const std::string sNew = t.engine->GetNewWords(kText, -1, 0);
    EXPECT_EQ(0u, sNew.find("机器学习/n_new/")) << sNew;

    // Detection mode: UTF-8 or GBK in, the same lists in UTF-8 out.
    ASSERT_GE(CodeTrans_Initialize((qvtest::BinaryDir() + "/Data/CodeTrans.model").c_str()), 0);
    // Set only once sForms has been filled under code 0, as those GBK lists are the reference for
    // this mode.
    g_nEncodeType = -1;
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(Utf8(sForms[f]), t.engine->GetKeyWords(Utf8(kText).c_str(), 5, f)) << f;
        EXPECT_EQ(Utf8(sForms[f]), t.engine->GetKeyWords(kText, 5, f)) << f;
    }
    // The code is a global, so left at -1 it would also apply to the tests that run after this
    // one.
    g_nEncodeType = 0;
    // EXPECT_STREQ tells "" from a null pointer, so empty and null text must both yield a readable
    // string.
    EXPECT_STREQ("", t.engine->GetKeyWords("", 5, 0));
    EXPECT_STREQ("", t.engine->GetKeyWords(nullptr, 5, 0));
    g_pKALPE = nullptr;
}

TEST(KeyWordService, BatchCoversEveryTextAdded)
{
    segtest::EngineTables t(Words());
    g_pKALPE = t.engine.get();
    // The single-text result is the reference: a batch holding just this text must give the
    // identical list.
    const std::string sSingle = t.engine->GetKeyWords(kText, -1, 0);
    // A batch runs in a fixed order: start, add texts, complete, and only then read the results.
    EXPECT_EQ(1, t.engine->NWI_Start());
    EXPECT_GT(t.engine->NWI_AddMem(kText), 0);
    EXPECT_EQ(1, t.engine->NWI_Complete());
    EXPECT_EQ(sSingle, t.engine->NWI_GetKeyWordResult(-1, 0));
    EXPECT_EQ(sSingle, t.engine->NWI_GetKeyWordResult(-1, 0));  // reading twice gives the same
    // Asserted, not expected, because the next line reads element 0.
    ASSERT_FALSE(t.engine->NWI_Result2UserDict().empty());
    EXPECT_EQ("机器学习", t.engine->NWI_Result2UserDict()[0].word);

    qvtest::TempDir dir;
    qvtest::WriteAll(dir.File("a.txt"), std::string(kText) + "\n" + kText + "\n");
    // The return value is the number of bytes read, line breaks included: 2 * 54 + 2 = 110. A file
    // that cannot be opened counts 0.
    EXPECT_EQ(static_cast<int64_t>(2 * strlen(kText) + 2), t.engine->NWI_AddFile(dir.File("a.txt").c_str()));
    EXPECT_EQ(0, t.engine->NWI_AddFile(dir.File("missing.txt").c_str()));
    const std::string sFile = t.engine->GetFileKeyWords(dir.File("a.txt").c_str(), -1, 0);
    EXPECT_EQ(0u, sFile.find("机器学习/n_new/")) << sFile;
    EXPECT_STREQ("", t.engine->GetFileNewWords(dir.File("missing.txt").c_str(), -1, 0));
    g_pKALPE = nullptr;
}

TEST(KeyWordService, FileListsShowTheirProgress)
{
    segtest::EngineTables t(Words());
    g_pKALPE = t.engine.get();
    qvtest::TempDir dir;
    std::string sLines;
    // With 2,500 lines the marks fall at 0, 1000 and 2000; the next would be due at 3000, beyond
    // the end.
    for (int i = 0; i < 2500; ++i) sLines += "北京机器学习方法。\n";
    qvtest::WriteAll(dir.File("long.txt"), sLines);
    qvtest::WriteAll(dir.File("short.txt"), std::string(kText) + "\n" + kText + "\n" + kText + "\n");
    struct Case {
        const char* sFile;
        bool bKeyWords;
        // Each mark ends in a carriage return, so on a console it overwrites the one before. The
        // keyword list counts lines from 0, the new-word list from 1.
        const char* sProgress;
    } cases[] = {
        {"long.txt", true, "Line 0\rLine 1000\rLine 2000\r"},  // before each thousandth line
        {"short.txt", true, "Line 0\r"},
        {"short.txt", false, "Line 1\rLine 2\rLine 3\r"},  // after every line
    };
    for (const Case& c : cases) {
        const std::string sPath = dir.File(c.sFile);
        // GoogleTest allows one capture of stdout at a time, so each has to be fetched before the
        // next begins.
        testing::internal::CaptureStdout();
        if (c.bKeyWords)
            t.engine->GetFileKeyWords(sPath.c_str(), -1, 0);
        else
            t.engine->GetFileNewWords(sPath.c_str(), -1, 0);
        EXPECT_EQ(c.sProgress, testing::internal::GetCapturedStdout()) << c.sFile << " " << c.bKeyWords;
    }
    // Summaries read the same file but print no progress at all.
    testing::internal::CaptureStdout();
    t.engine->GetFileSummary(dir.File("short.txt").c_str(), 400, 0.0, 1, false);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    g_pKALPE = nullptr;
}

TEST(KeyWordService, FilesThatCannotBeOpenedLeaveTheirLines)
{
    segtest::EngineTables t(Words());
    g_pKALPE = t.engine.get();
    // Both folders are globals that the loop redirects, so their values are kept for the end.
    const std::string sOldDefault = g_sDefaultDir, sOldLog = g_sLogPath;
    // Joins the content of the files with this extension, so the test need not know how the engine
    // names its log.
    auto lines = [](const std::string& sFolder, const char* sExtension) {
        std::string sAll;
        for (const auto& entry : std::filesystem::directory_iterator(sFolder))
            if (entry.path().extension() == sExtension) sAll += qvtest::ReadAll(entry.path().string());
        return sAll;
    };
    enum Service { kKeyWords, kNewWords, kSummary, kBatch };
    struct Case {
        Service service;
        bool bDefaultFolder;  // else the log folder
        const char* sExtension;
        // In the order they are written. A keyword failure leaves two lines, the message and then
        // the bare file name; a batch failure leaves none.
        std::vector<std::string> vecLines;  // %s: the file name
    } cases[] = {
        {kKeyWords, true, ".log", {"Open file failed ", "%s"}},
        {kNewWords, true, ".err", {"Failed Open file %s"}},
        {kSummary, false, ".err", {"Failed Open file %s"}},
        {kBatch, true, ".err", {}},
    };
    for (const Case& c : cases) {
        // New folders for each case, so that lines left by one service cannot be counted for the
        // next.
        qvtest::TempDir defaultDir, logDir;
        g_sDefaultDir = defaultDir.Path();
        g_sLogPath = logDir.Path();
        const std::string sMissing = defaultDir.File("missing.txt");
        switch (c.service) {
        case kKeyWords: EXPECT_STREQ("", t.engine->GetFileKeyWords(sMissing.c_str(), -1, 0)); break;
        case kNewWords: EXPECT_STREQ("", t.engine->GetFileNewWords(sMissing.c_str(), -1, 0)); break;
        case kSummary: EXPECT_STREQ("", t.engine->GetFileSummary(sMissing.c_str(), 400, 0.0, 1, false)); break;
        case kBatch: EXPECT_EQ(0, t.engine->NWI_AddFile(sMissing.c_str())); break;
        }
        std::string sExpected;
        // Taken by value, since the placeholder is replaced in the copy.
        for (std::string sLine : c.vecLines) {
            const size_t nName = sLine.find("%s");
            if (nName != std::string::npos) sLine.replace(nName, 2, sMissing);
            // What remains of a log line once its stamp is gone: a tab, the message and a line
            // feed.
            sExpected += "\t" + sLine + "\n";
        }
        std::string sGot = lines(c.bDefaultFolder ? defaultDir.Path() : logDir.Path(), c.sExtension);
        // Drop the time stamps.
        for (size_t b = sGot.find('['); b != std::string::npos; b = sGot.find('[', b))
            sGot.erase(b, sGot.find(']', b) - b + 1);
        EXPECT_EQ(sExpected, sGot) << c.service;
        // The other folder must hold nothing with this extension, which shows that the line went
        // to one place only.
        EXPECT_EQ("", lines(c.bDefaultFolder ? logDir.Path() : defaultDir.Path(), c.sExtension)) << c.service;
    }
    // The folders set in the loop ended with their iteration, so the globals must not keep naming
    // them.
    g_sDefaultDir = sOldDefault;
    g_sLogPath = sOldLog;
    g_pKALPE = nullptr;
}

TEST(KeyWordService, WordVectorsFrequenciesAndFingerprints)
{
    segtest::EngineTables t(Words());
    g_pKALPE = t.engine.get();
    std::vector<std::string> vec;
    // The return value is the number of items, each written as word/tag in text order.
    EXPECT_EQ(3, t.engine->GetWordVector("在北京美丽", vec, false));
    EXPECT_EQ((std::vector<std::string>{"在/t5", "北京/n", "美丽/a"}), vec);
    EXPECT_EQ(2, t.engine->GetWordVector("在北京美丽", vec, true));  // the dictionary word tagged t5 goes
    // Records are word/tag/count, each closed by #. The two 北京 are counted together although 美丽
    // stands between them.
    EXPECT_STREQ("北京/n/2#美丽/a/1#", t.engine->WordFreqStat("北京美丽北京", false));

    const uint64_t a = t.engine->GetFinger(kText);
    EXPECT_NE(0u, a);
    // An added 在 leaves the fingerprint as it was, so it is not a plain hash of the bytes. Empty
    // text gives 0, which is why a real text must not.
    EXPECT_EQ(a, t.engine->GetFinger((std::string(kText) + "在").c_str()));
    EXPECT_NE(a, t.engine->GetFinger("北京上海。"));
    EXPECT_EQ(0u, t.engine->GetFinger(""));
    g_pKALPE = nullptr;
}

TEST(KeyWordService, WordVectorsCutTheTextTheOffsetsReferTo)
{
    // Without keyword mode the records of a converted text point into the
    // caller's own text, so the words are cut from it.
    segtest::EngineTables t(Words());
    g_pKALPE = t.engine.get();
    std::vector<std::string> vecGBK, vec;
    // Run under code 0 first, as the reference. 北京 lies at bytes 2 to 6 here but at 3 to 9 in
    // UTF-8, so offsets used on the wrong text would cut other pieces.
    t.engine->GetWordVector("在北京美丽北京", vecGBK, false);
    const std::string sFreqGBK = t.engine->WordFreqStat("在北京美丽北京", true);
    ASSERT_EQ(4u, vecGBK.size());
    ASSERT_GE(CodeTrans_Initialize((qvtest::BinaryDir() + "/Data/CodeTrans.model").c_str()), 0);
    g_nEncodeType = -1;
    t.engine->GetWordVector(Utf8("在北京美丽北京").c_str(), vec, false);
    // Converting the whole item is enough, because the slash and the tag are ASCII and stay the
    // same.
    for (std::string& s : vecGBK) s = Utf8(s);
    EXPECT_EQ(vecGBK, vec);
    EXPECT_EQ(Utf8(sFreqGBK), t.engine->WordFreqStat(Utf8("在北京美丽北京").c_str(), true));
    g_nEncodeType = 0;
    g_pKALPE = nullptr;
}

TEST(KeyWordService, DocumentExtractionRemovesHtmlOnlyWithAMask)
{
    segtest::EngineTables t(Words());
    g_pKALPE = t.engine.get();
    // 5,061 bytes in all, of which only 54 are the text to be found.
    const std::string sHtml = "<p>" + std::string(kText) + "</p>" + std::string(5000, ' ');
    // The caller owns the returned document, hence the unique_ptr.
    std::unique_ptr<CKeyWordFinder> pDoc(t.engine->ParseDoc(sHtml.c_str(), nullptr, true, 0x800));
    const std::string sPlain = pDoc->GetExtractElement(11);
    EXPECT_NE(std::string::npos, sPlain.find(kText));
    EXPECT_EQ(std::string::npos, sPlain.find("<p>"));
    EXPECT_EQ(0, strncmp(pDoc->GetExtractElement(3), "机器学习/", strlen("机器学习/")));
    std::unique_ptr<CKeyWordFinder> pRaw(t.engine->ParseDoc(sHtml.c_str(), nullptr, true, 0));
    // With mask 0 the plain-text element stays an empty string; it does not fall back to the HTML.
    EXPECT_STREQ("", pRaw->GetExtractElement(11));
    g_pKALPE = nullptr;
}

TEST(KeyWordInterface, FileWordFrequenciesOfAHostsFileName)
{
    kalpetest::DataFolder data;
    // The UTF-8 translator of the generated data folder.
    for (const char* sName : {"UTF8.pdat", "UTF8.wordlist", "UTF2GBKA.map", "GBKA2UTF.map", "GBKA.pdat",
                              "GBKA.wordlist", "GBK.pdat", "GBK.wordlist", "GBKA2GBK.map", "GBK2GBKA.map"})
        qvtest::WriteAll(data.Data(sName), qvtest::ReadAll(qvtest::BinaryDir() + "/Data/" + sName));
    // Before KALPE_Init the call answers with an empty string, not with null.
    EXPECT_STREQ("", KALPE_FileWordFreqStat(data.dir.File("a.txt").c_str(), false));  // not started
    ASSERT_EQ(1, KALPE_Init(data.Root().c_str(), 1)) << g_sLastErrorMessage;
    // A UTF-8 host names its file in UTF-8, as the file system does.
    const std::string sText = Utf8("中国人民中国");
    const std::string sPath = data.dir.File(Utf8("词频.txt"));
    qvtest::WriteAll(sPath, sText);
    // Copied before the file call, whose result must match what the same text gives from memory.
    const std::string sExpected = KALPE_WordFreqStat(sText.c_str(), false);
    EXPECT_EQ(0u, sExpected.find(Utf8("中国") + "/")) << sExpected;
    EXPECT_EQ(sExpected, KALPE_FileWordFreqStat(sPath.c_str(), false));
    qvtest::WriteAll(data.dir.File("empty.txt"), "");
    EXPECT_STREQ("", KALPE_FileWordFreqStat(data.dir.File("empty.txt").c_str(), false));
    EXPECT_STREQ("", KALPE_FileWordFreqStat(data.dir.File("missing.txt").c_str(), false));
    KALPE_Exit();
}
