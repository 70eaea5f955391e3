// Start-up and shutdown of the segmenter on a small data folder: the
// configuration switches, required and optional files that are missing or
// damaged, the special words, a second start-up, concurrent start-ups and the
// answers before start-up.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "KALPEDataFolder.h"
#include "MORVALE/API/KALPE_API.h"
#include "MORVALE/System/MainSystem.h"
#include "Utility/BufferManager.h"

namespace {

using kalpetest::Configure;
using kalpetest::DataFolder;

// These tests share the segmenter's process-wide globals, so each one has to hand the next a
// stopped segmenter, whether it passed, failed or ended halfway.
class KALPEInitTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Works for a test that has already stopped the segmenter or never got it started, because
        // KALPE_Exit then just answers 0.
        KALPE_Exit();
        // A start-up that cannot read its configuration leaves logging on, and shutdown is not
        // relied on to reset that, so it is switched off here before the next test.
        g_bLog = false;
    }
};

// Follows one whole life cycle: start, look at the globals, segment, stop, look again, then start
// once more from the same folder to show that shutdown left nothing behind that blocks a reload.
TEST_F(KALPEInitTest, StartsLoadsEveryTableAndStops)
{
    DataFolder data;
    ASSERT_EQ(KALPE_Init(data.Root().c_str(), 0), 1) << g_sLastErrorMessage;
    EXPECT_TRUE(g_bActive);
    EXPECT_EQ(g_sDataPath, data.Root() + "/Data");
    // The casts give pointers of unrelated types one common type, which a braced list in a
    // range-for needs.
    for (const void* p : {(const void*)g_pCharset, (const void*)g_pCoreDict, (const void*)g_pUnigram,
                          (const void*)g_pBiDict, (const void*)g_pCorePOS, (const void*)g_pPOSContext,
                          (const void*)g_ppPOSmap[0], (const void*)g_ppPOSmap[1], (const void*)g_ppPOSmap[2],
                          (const void*)g_ppPOSmap[3], (const void*)g_pBufManager})
        EXPECT_NE(p, nullptr);
    // Compares two truth values: with English tables in the build both pointers must be set, and
    // without them the pair must not be complete.
    EXPECT_EQ(g_pEnglishDict != nullptr && g_pEngNEPOS != nullptr, kalpetest::kEnglishTables);
    EXPECT_EQ(g_pPersonRole, nullptr);  // "Person" off
    EXPECT_EQ(g_pKeyBlackList, nullptr);
    // ASSERT rather than EXPECT, because the next line indexes the engine table and must not run
    // when it has no slots. The table starts with 5 slots, and slot 0 belongs to the main engine.
    ASSERT_EQ(g_nCopyMemSize, 5u);
    EXPECT_EQ(g_vecKALPE[0], g_pKALPE);
    EXPECT_EQ(gSent_StartID, g_pCoreDict->Find("始##始"));
    EXPECT_EQ(gOneID, g_pCoreDict->Find("一"));
    EXPECT_STREQ(KALPE_ParagraphProcess("中国人民很好", 1), "中国/ns 人民/n 很/d 好/a ");

    EXPECT_EQ(KALPE_Exit(), 1);
    EXPECT_FALSE(g_bActive);
    EXPECT_FALSE(g_bInitStart);
    EXPECT_EQ(g_pCoreDict, nullptr);
    EXPECT_EQ(g_pEnglishDict, nullptr);
    EXPECT_EQ(g_vecKALPE, nullptr);
    EXPECT_EQ(g_pKALPE, nullptr);
    EXPECT_EQ(g_nCopyMemSize, 0u);
    EXPECT_EQ(g_pBufManager, nullptr);
    // Only the call that really stops the segmenter answers 1; a repeated one finds nothing active
    // and answers 0.
    EXPECT_EQ(KALPE_Exit(), 0);

    // A new start-up loads everything again.
    ASSERT_EQ(KALPE_Init(data.Root().c_str(), 0), 1);
    EXPECT_STREQ(KALPE_ParagraphProcess("我们爱北京", 1), "我们/n 爱/d 北京/ns ");
}

// Runs without any start-up and relies on the fixture having stopped the previous test. The
// answers differ by call: empty text, null, 0, or -1 for deleting a word, where 0 or more means
// success.
TEST_F(KALPEInitTest, EveryCallAnswersItsNotStartedValue)
{
    // A marker value: the record call returns null here but must still set the count to 0, so a
    // caller that loops over the count does nothing.
    int n = 7;
    result_t r[1];
    // Another marker: the copying call must leave the caller's array alone, so 99 has to survive.
    r[0].start = 99;
    EXPECT_STREQ(KALPE_ParagraphProcess("中国", 1), "");
    EXPECT_EQ(KALPE_ParagraphProcessA("中国", &n, true), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(KALPE_GetParagraphProcessAWordCount("中国"), 0);
    KALPE_ParagraphProcessAW(1, r);
    EXPECT_EQ(r[0].start, 99);
    EXPECT_EQ(KALPE_FileProcess("a", "b", 1), 0);
    EXPECT_EQ(KALPE_SetPOSmap(1), 0);
    // A refused call must not leave its argument behind either; a stored 1 would be picked up by a
    // later start-up.
    EXPECT_EQ(g_nPosMap, 0);
    EXPECT_EQ(KALPE_GetUniProb("中国"), 0);
    EXPECT_EQ(KALPE_FinerSegment("中国"), nullptr);
    EXPECT_EQ(KALPE_GetEngWordOrign("went"), nullptr);
    EXPECT_STREQ(KALPE_Tokenizer4IR("中国", false), "");
    EXPECT_EQ(KALPE_AddUserWord("中国"), 0);
    EXPECT_EQ(KALPE_DelUsrWord("中国"), -1);
    EXPECT_EQ(KALPE_CleanUserWord(), 0);
    EXPECT_EQ(KALPE_SaveTheUsrDic(), 0);
    EXPECT_EQ(KALPE_ImportUserDict("x", true), 0u);
    EXPECT_EQ(KALPE_ImportKeyBlackList("x", "n"), 0u);
    EXPECT_EQ(g_pKeyPOSBlacklist, "");
    EXPECT_EQ(KALPE_IsUserWord("中国", true), 0);
    EXPECT_EQ(KALPE_IsWord("中国"), 0);
    EXPECT_EQ(KALPE_GetWordPOS("中国"), nullptr);
    EXPECT_EQ(AddUserWordGBK("中国"), 0);
    // None of the calls above may have built a worker or a user dictionary on the way to its
    // refusal.
    EXPECT_TRUE(g_vecWorker.empty());
    EXPECT_EQ(g_pUserDict, nullptr);
}

// Breaks one required file at a time and checks that start-up answers 0 and gives back whatever it
// had loaded before reaching that file.
TEST_F(KALPEInitTest, MissingOrDamagedRequiredFilesStopStartUpCleanly)
{
    struct Case {
        const char* sFile;
        bool bDamage;        // garbage instead of removal
        bool bOwnLastError;  // last error "Cannot open file <path>"
    } cases[] = {
        {"charset.type", false, true},      {"CoreDict.pdat", true, true},  {"CoreDict.unig", true, false},
        {"BiWord.big", true, true},         {"CoreDict.pos", true, true},   {"KALPE.ctx", true, true},
        {"tags.map", false, true},          {"PKU_First.map", false, false}, {"KALPE_First.map", false, true},
        {"PKU.map", false, true},           {"English/English.pdat", true, true},
        {"English/English.wordlist", true, true}, {"English/English.ung", false, true},
        {"English/English.pos", true, true}, {"English/Irrel2regular.map", true, true},
        {"English/ne.pdat", false, true},   {"English/ne.pos", true, true},
    };
    for (const Case& c : cases) {
        // With a start position of 0, rfind can match only at the very beginning, so this is a
        // prefix test. Builds without English never read these files, and their loss would not
        // stop start-up.
        if (!kalpetest::kEnglishTables && std::string(c.sFile).rfind("English/", 0) == 0) continue;
        // A new folder for each case, so exactly one file is broken at a time.
        DataFolder data;
        const std::string sPath = data.Data(c.sFile);
        if (c.bDamage)
            qvtest::WriteAll(sPath, "damaged!");
        else
            std::remove(sPath.c_str());
        // Planted so that the message of the previous case cannot pass for this one's.
        g_sLastErrorMessage = "before";
        EXPECT_EQ(KALPE_Init(data.Root().c_str(), 0), 0) << c.sFile;
        // Checks both directions: rows marked true must report exactly this path, and rows marked
        // false must end with some other text as the last error.
        EXPECT_EQ(g_sLastErrorMessage.str() == "Cannot open file " + sPath, c.bOwnLastError) << c.sFile;
        EXPECT_FALSE(g_bActive);
        EXPECT_FALSE(g_bInitStart);
        // Tables that load before the broken file must be released as well. A damaged KALPE.ctx,
        // for example, must not leave the character table or the core dictionary in memory.
        EXPECT_EQ(g_pCharset, nullptr);
        EXPECT_EQ(g_pCoreDict, nullptr);
        EXPECT_EQ(g_ppPOSmap[0], nullptr);
        EXPECT_EQ(g_pEnglishDict, nullptr);
        EXPECT_EQ(g_pKALPE, nullptr);
    }
}

// A failed start-up must clear its in-progress flag; otherwise the later calls here would be
// refused as if another thread were still loading.
TEST_F(KALPEInitTest, AfterAFailedStartUpANewCallStartsAgain)
{
    DataFolder data;
    std::remove(data.Data("Configure.xml").c_str());
    EXPECT_EQ(KALPE_Init(data.Root().c_str(), 0), 0);
    EXPECT_EQ(g_sLastErrorMessage.str(), "Cannot Open Configure file " + data.Data("Configure.xml"));
    // The file now exists but has no content, and is reported in the same words as a missing one.
    data.WriteConfigure("");
    EXPECT_EQ(KALPE_Init(data.Root().c_str(), 0), 0);
    EXPECT_EQ(g_sLastErrorMessage.str(), "Cannot Open Configure file " + data.Data("Configure.xml"));
    EXPECT_TRUE(g_bLog);  // an unread configuration leaves logging on
    data.WriteConfigure(Configure());
    EXPECT_EQ(KALPE_Init(data.Root().c_str(), 0), 1);
}

// Each row starts the segmenter with its own keys, checks the resulting globals or output, and
// stops it again. The rows also fix how values are read: OFF works in capitals, a leading blank
// spoils the value, and yes does not count as on.
TEST_F(KALPEInitTest, ConfigurationSwitches)
{
    struct Case {
        std::string sKeys;
        // Called between start-up and shutdown, since some checks segment text and others need the
        // loaded tables.
        std::function<bool()> check;
        const char* sName;
    } cases[] = {
        {"<Log>OFF</Log>", [] { return !g_bLog; }, "Log OFF"},
        {"<Log> off</Log>", [] { return g_bLog; }, "Log with a blank"},
        {"<FinerSegCombined>True</FinerSegCombined>", [] { return g_bFinerSegCombined; }, "Finer True"},
        {"<FinerSegCombined>yes</FinerSegCombined>", [] { return !g_bFinerSegCombined; }, "Finer yes"},
        {"<Granularity>Small</Granularity>", [] { return g_nGranularity == 1; }, "Granularity"},
        {"<POS>upper</POS>", [] { return g_nPOSPresent == 1; }, "POS upper"},
        {"<POS>None</POS>", [] { return g_nPOSPresent == 0; }, "POS None"},
        {"", [] { return g_nPOSPresent == 2 && !g_bUserDictPrior && g_sWordBoundary == "  "; }, "defaults"},
        {"<UserDictPrior>on</UserDictPrior><Merge>ON</Merge>", [] { return g_bUserDictPrior && g_bWordMerged; },
         "UserDictPrior, Merge"},
        {"<POSDelimiter>_</POSDelimiter><WordBoundary>|</WordBoundary>",
         [] { return std::string(KALPE_ParagraphProcess("很好", 1)) == "很_d|好_a|"; }, "delimiters"},
        {"<Person>on</Person>",
         [] { return g_bNERPerson && g_pPersonRole && g_pPersonFSA &&
                     std::string(KALPE_ParagraphProcess("很好", 1)) == "很/d 好/a "; },
         "person tables"},
    };
    for (const Case& c : cases) {
        DataFolder data(Configure(c.sKeys));
        ASSERT_EQ(KALPE_Init(data.Root().c_str(), 0), 1) << c.sName << ": " << g_sLastErrorMessage;
        EXPECT_TRUE(c.check()) << c.sName;
        // Needed inside the loop: a start-up on an active segmenter keeps what is loaded, so the
        // next row's configuration would otherwise have no effect.
        KALPE_Exit();
    }
}

// The same folder fails with tagging on and no tag set named, then starts with tagging off even
// after the tag files are deleted.
TEST_F(KALPEInitTest, TagSetNeededOnlyWhileTagging)
{
    // Written out by hand instead of through Configure, so that no tag set is given.
    DataFolder data("<Configure><Log>off</Log><Person>off</Person></Configure>");
    EXPECT_EQ(KALPE_Init(data.Root().c_str(), 0), 0);
    // With no tag set the file name is empty, so the reported path ends right after the folder's
    // slash.
    EXPECT_EQ(g_sLastErrorMessage.str(), "Cannot open file " + data.Data() + "/");

    data.WriteConfigure("<Configure><Log>off</Log><Person>off</Person><Tagger>off</Tagger></Configure>");
    for (const char* s : {"tags.map", "PKU.map", "CoreDict.pos", "KALPE.ctx"}) std::remove(data.Data(s).c_str());
    ASSERT_EQ(KALPE_Init(data.Root().c_str(), 0), 1) << g_sLastErrorMessage;
    EXPECT_FALSE(g_bPOSTagger);
    EXPECT_EQ(g_pCorePOS, nullptr);
    EXPECT_STREQ(KALPE_ParagraphProcess("中国人民", 0), "中国 人民 ");
}

// Some special words may be missing from the core dictionary and simply get the ID -1, while
// others are indispensable and stop start-up.
TEST_F(KALPEInitTest, SpecialWords)
{
    {
        // The words listed after the configuration are the ones this folder's core dictionary
        // lacks.
        DataFolder data(Configure(), {"“", "一"});
        ASSERT_EQ(KALPE_Init(data.Root().c_str(), 0), 1);
        EXPECT_EQ(gQuatation_LD_ID, -1);
        EXPECT_EQ(gOneID, -1);
        // The closing quotation mark was not left out, so it still has an ID; only the listed
        // words are lost.
        EXPECT_GE(gQuatation_RD_ID, 0);
        KALPE_Exit();
    }
    DataFolder data(Configure(), {"未##专"});
    g_sLastErrorMessage = "before";
    EXPECT_EQ(KALPE_Init(data.Root().c_str(), 0), 0);
    // This failure sets no last error, so the planted text is still there. A caller has only the
    // return value to go by.
    EXPECT_EQ(g_sLastErrorMessage.str(), "before");
    EXPECT_EQ(gUnknown_nz_ID, -1);
    EXPECT_EQ(g_pCoreDict, nullptr);
}

// Start-up succeeds although several switched-on dictionaries are absent or incomplete. Each of
// those ends as a null pointer, while the one good user dictionary is used.
TEST_F(KALPEInitTest, OptionalFilesThatDoNotLoadAreDropped)
{
    DataFolder data(Configure("<UserDict>on</UserDict><FieldDict>on</FieldDict><Sentiment>on</Sentiment>"
                              "<GranularityContorl>on</GranularityContorl>"));
    CTrie empty;
    empty.Save(data.Data("UserDict.pdat").c_str());  // writes nothing: never held a word
    CTrie saved;
    saved.AddTrie("很好 Neg");
    ASSERT_TRUE(saved.Save(data.Data("UserDict.pdat").c_str()));
    // A valid sentiment dictionary is written without its score file, so that the pair is
    // incomplete.
    CPDAT senti;
    senti.AddWordInit();
    senti.AddWord("好");
    senti.AddWordComplete();
    senti.Save(data.Data("sentiment.pdat").c_str());

    ASSERT_EQ(KALPE_Init(data.Root().c_str(), 0), 1) << g_sLastErrorMessage;
    ASSERT_NE(g_pUserDict, nullptr);
    // The user word joins 很 and 好, which are separate words without it, and brings its own tag.
    EXPECT_STREQ(KALPE_ParagraphProcess("中国很好", 1), "中国/ns 很好/Neg ");
    EXPECT_EQ(g_pFieldDict, nullptr);
    EXPECT_EQ(g_pFieldPOS, nullptr);
    EXPECT_EQ(g_pGranDict, nullptr);
    EXPECT_EQ(g_pSentiScore, nullptr);
    EXPECT_EQ(g_pSentiDict, nullptr);  // dropped with its missing scores
    EXPECT_EQ(g_sLastErrorMessage.str(), "Cannot open file " + data.Data("sentiment.ung"));
    KALPE_Exit();

    // A user dictionary saved empty counts as none.
    std::remove(data.Data("UserDict.pdat").c_str());
    // The file exists and can be opened, but it is still reported as a dictionary that cannot be
    // opened, and start-up goes on.
    qvtest::WriteAll(data.Data("UserDict.pdat"), std::string(12, '\0'));
    data.WriteConfigure(Configure("<UserDict>on</UserDict>"));
    ASSERT_EQ(KALPE_Init(data.Root().c_str(), 0), 1);
    EXPECT_EQ(g_pUserDict, nullptr);
    EXPECT_EQ(g_sLastErrorMessage.str(), "Cannot open user dictionary " + data.Data("UserDict.pdat"));
}

// Checks how the folder argument is resolved: first a name whose bytes differ from those on disk,
// then no name at all.
TEST_F(KALPEInitTest, FolderNames)
{
    DataFolder data;
    // A folder given in UTF-8 that exists only in its GBK form.
    const std::string sGBK = data.dir.File("语料");
    ASSERT_EQ(mkdir(sGBK.c_str(), 0755), 0);
    // Moves the tables away from the original root, so start-up can succeed only through the
    // GBK-named folder.
    ASSERT_EQ(rename(data.Data().c_str(), (sGBK + "/Data").c_str()), 0);
    // The same two characters in other bytes: 4 in GBK, 6 in UTF-8. No folder with the 6-byte name
    // is created.
    const std::string sUTF8 = data.dir.File(u8"语料");
    ASSERT_EQ(KALPE_Init(sUTF8.c_str(), 0), 1) << g_sLastErrorMessage;
    EXPECT_EQ(g_sDataPath, sGBK + "/Data");
    KALPE_Exit();

    // No folder: the working folder's Data.
    int nStarted = 0;
    std::string sDataPath;
    {
        qvtest::InFolder in(sGBK);
        nStarted = KALPE_Init(nullptr, 0);
        // Copied while still in the folder, so that the checks can wait until the block has ended.
        sDataPath = g_sDataPath;
    }
    EXPECT_EQ(nStarted, 1);
    EXPECT_EQ(sDataPath, sGBK + "/Data");
}

// A start-up on a running segmenter answers 1 but ignores the new folder. Only the encoding
// changes, and with code 0 the translator goes too.
TEST_F(KALPEInitTest, ASecondStartUpKeepsTheTablesAndTakesItsEncodingWithoutTranslator)
{
    DataFolder data;
    data.WriteUtf8Translator();
    ASSERT_EQ(KALPE_Init(data.Root().c_str(), 1), 1) << g_sLastErrorMessage;
    ASSERT_NE(g_pCodeTranslator, nullptr);
    std::string sUTF8, sGBKOut;
    ANSIToUTF8("中国人民", sUTF8);
    ANSIToUTF8("中国/ns 人民/n ", sGBKOut);
    // Under code 1 both directions are translated: the text goes in as UTF-8 and the tagged result
    // comes back as UTF-8.
    EXPECT_EQ(std::string(KALPE_ParagraphProcess(sUTF8.c_str(), 1)), sGBKOut);

    DataFolder other;
    EXPECT_EQ(KALPE_Init(other.Root().c_str(), 0), 1);
    EXPECT_EQ(g_nEncodeType, 0);
    EXPECT_EQ(g_pCodeTranslator, nullptr);
    // Still the first folder: the second call loaded nothing from the other one.
    EXPECT_EQ(g_sDataPath, data.Root() + "/Data");
    EXPECT_STREQ(KALPE_ParagraphProcess("中国人民", 1), "中国/ns 人民/n ");

    // A translator that cannot load stops start-up.
    EXPECT_EQ(KALPE_Exit(), 1);
    // Has to follow the shutdown; a running segmenter would not read the file again.
    std::remove(data.Data("UTF8.pdat").c_str());
    EXPECT_EQ(KALPE_Init(data.Root().c_str(), 1), 0);
    EXPECT_EQ(g_pCodeTranslator, nullptr);
    EXPECT_FALSE(g_bInitStart);
}

// Code -1 asks for the encoding to be detected, which needs a model that the plain test folder
// does not contain.
TEST_F(KALPEInitTest, DetectionModelIsRequiredForDetectedInput)
{
    DataFolder data;
    EXPECT_EQ(KALPE_Init(data.Root().c_str(), -1), 0);
    EXPECT_EQ(g_sLastErrorMessage.str(), "Fail read encoding recognition file " + data.Data("CodeTrans.model"));
    EXPECT_FALSE(g_bInitStart);
}

// First sets the in-progress flag by hand to get a certain refusal, then lets real threads race
// for start-up and shutdown.
TEST_F(KALPEInitTest, AStartUpUnderWayElsewhereIsRefused)
{
    DataFolder data;
    g_bInitStart = true;  // as while another thread loads
    EXPECT_EQ(KALPE_Init(data.Root().c_str(), 0), 0);
    EXPECT_EQ(g_sLastErrorMessage.str(), "Other thread is under initialization ");
    EXPECT_FALSE(g_bActive);
    // Cleared by the test because it was set by the test; left on, it would have every start-up
    // below refused.
    g_bInitStart = false;

    // Many at once: one loads, the others are refused or find it active.
    std::atomic<int> nStarted{0}, nRefused{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] { (KALPE_Init(data.Root().c_str(), 0) == 1 ? nStarted : nRefused)++; });
    for (auto& t : threads) t.join();
    // The split depends on timing: a thread that arrives during loading is refused, one that
    // arrives afterwards gets 1. Only the sum of 8 and at least one success are certain.
    EXPECT_GE(nStarted.load(), 1);
    EXPECT_EQ(nStarted + nRefused, 8);
    EXPECT_TRUE(g_bActive);
    std::atomic<int> nStopped{0};
    threads.clear();
    for (int i = 0; i < 4; ++i) threads.emplace_back([&] { nStopped += KALPE_Exit(); });
    for (auto& t : threads) t.join();
    // Each call adds its own answer, so a sum of 1 means that one of the four threads did the
    // shutdown and three found nothing to stop.
    EXPECT_EQ(nStopped.load(), 1);
    EXPECT_FALSE(g_bInitStart);
}

#ifdef QV_NO_ENGLISH
// Deletes a file that an English build requires. Start-up must still succeed, base forms come down
// to lowering the letters, and book is no known word.
TEST_F(KALPEInitTest, WithoutEnglishNoEnglishFileIsRead)
{
    DataFolder data;
    std::remove(data.Data("English/English.pdat").c_str());
    ASSERT_EQ(KALPE_Init(data.Root().c_str(), 0), 1);
    EXPECT_EQ(g_pEnglishDict, nullptr);
    EXPECT_STREQ(KALPE_GetEngWordOrign("Went"), "went");
    EXPECT_EQ(KALPE_IsWord("book"), 0);
}
#endif

}  // namespace
