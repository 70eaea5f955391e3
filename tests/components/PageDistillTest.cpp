// libPageDistill on the generated data folder: slots, countries and
// provinces, slot conversion, and the sentiment tables.

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ComponentFixture.h"
#include "Corpus.h"
#include "PageDistill.h"
#include "PageSift/API/PageSift.h"
#include "Utility/PathUtility.h"

namespace {

using comptest::Library;

// The header's declaration supplies the type and the same spelling, turned into a string, supplies
// the symbol to look up, so the two cannot drift apart. decltype(name) is a function type, not a
// pointer, which is why the members below add the star.
#define FN(lib, name) (lib).Fn<decltype(name)>(#name)

// Members are initialised in declaration order, so lib has to stay first: each pointer below is
// fetched from it. The pointers belong to that loaded library and must not be used once the struct
// is gone.
struct PageDistillLib {
    Library lib{QV_PAGEDISTILL_LIBRARY};
    decltype(PG_Init)* Init = FN(lib, PG_Init);
    decltype(PG_Exit)* Exit = FN(lib, PG_Exit);
    decltype(PG_GetLastErrorMsg)* LastError = FN(lib, PG_GetLastErrorMsg);
    decltype(PG_ParseDocE)* ParseDocE = FN(lib, PG_ParseDocE);
    decltype(PG_GetResult)* GetResult = FN(lib, PG_GetResult);
    decltype(PG_GetSentimentScore)* GetSentimentScore = FN(lib, PG_GetSentimentScore);
    decltype(PG_ReleaseHandle)* ReleaseHandle = FN(lib, PG_ReleaseHandle);
    decltype(PG_ComputeSentimentDoc)* ComputeSentimentDoc = FN(lib, PG_ComputeSentimentDoc);
    decltype(PG_ImportSentimentDict)* ImportSentimentDict = FN(lib, PG_ImportSentimentDict);
    decltype(PG_AddUserWord)* AddUserWord = FN(lib, PG_AddUserWord);
};

// One handle for one scope.
struct Handle {
    // A reference, so the PageDistillLib has to outlive each Handle made from it.
    const PageDistillLib& pg;
    void* h;
    // The result of ParseDocE is stored unchecked and may be null; tests assert on h before they
    // read slots.
    Handle(const PageDistillLib& lib, const std::string& sText, const char* sTags, unsigned int nMask)
        : pg(lib), h(lib.ParseDocE(sText.c_str(), sTags, false, nMask))
    {
    }
    // Runs for a null h as well, which relies on ReleaseHandle accepting null, as the slot test
    // below also requires.
    ~Handle() { pg.ReleaseHandle(h); }
    std::string Slot(int n) const
    {
        // Building a std::string from a null pointer is undefined, so null becomes a visible
        // marker. This also keeps a slot that does not exist ("<null>") apart from one that exists
        // but is empty ("").
        const char* s = pg.GetResult(h, n);
        return s ? s : "<null>";
    }
};

TEST(PageDistill, StartNeedsTheCountryTables)
{
    PageDistillLib pg;
    qvtest::LinkedDataRoot root;
    // The table has to be gone before Init, since Init is the call expected to notice it and
    // refuse.
    ASSERT_EQ(unlink(root.Data("location.map").c_str()), 0);
    EXPECT_EQ(pg.Init(root.Path().c_str(), 1), 0);
    EXPECT_NE(std::string(pg.LastError()).find("location.map"), std::string::npos) << pg.LastError();
    EXPECT_EQ(pg.ParseDocE(u8"北京", "", false, 0xFFFF), nullptr);
    EXPECT_EQ(pg.AddUserWord(u8"北京 ns"), 0) << "the segmenter stays stopped";
    EXPECT_EQ(pg.ComputeSentimentDoc(u8"很好"), 0);
    // The path normally names a real file, so a missing list is not what the 0 reports: the
    // library refuses because it is not started.
    EXPECT_EQ(pg.ImportSentimentDict(__FILE__), 0);
    pg.Exit();
}

// A start while another thread starts or stops the library: the library
// ends up stopped, or running with its country tables; a refused start
// says why.
TEST(PageDistill, StartWhileAnotherThreadStartsOrStops)
{
    PageDistillLib pg;
    qvtest::LinkedDataRoot root;
    const std::string sFolder = root.Path();
    // Both cases run twice in turn, so the later rounds start from a library that has already been
    // through a race and an Exit.
    for (bool bOtherStops : {false, true, false, true}) {
        SCOPED_TRACE(bOtherStops ? "a stop meanwhile" : "a start meanwhile");
        if (bOtherStops) {
            // There must be something running for the other thread to stop. The racing Init below
            // is then a second start, made over a library that is already up.
            ASSERT_EQ(pg.Init(sFolder.c_str(), 1), 1);
        }
        std::atomic<int> nReady{0};
        // A small barrier: each thread counts itself in and spins until both have arrived, so the
        // two library calls begin as close together as possible. nReady is new in each round, so
        // the count starts from 0 again.
        auto together = [&]() {
            ++nReady;
            while (nReady < 2) std::this_thread::yield();
        };
        std::thread other([&]() {
            together();
            if (bOtherStops)
                pg.Exit();
            else
                pg.Init(sFolder.c_str(), 1);
        });
        together();
        const int nStarted = pg.Init(sFolder.c_str(), 1);
        // Copied before the join and read only after a refusal; a start that succeeded leaves
        // sError empty.
        const std::string sError = nStarted ? "" : pg.LastError();
        other.join();
        if (!nStarted) {
            // Being overtaken by the other thread's start is the only accepted reason for a
            // refusal. The trailing blank is part of the message.
            EXPECT_EQ(sError, "Other thread is under initialization ");
        }
        // Both threads are finished here, so a null or non-null handle tells which final state the
        // race left.
        void* h = pg.ParseDocE(u8"我从巴黎飞到北京。", "", false, 0xFFFF);
        // The text names Paris but not France, so 法国 can only come from the country tables. A
        // library left running without them would hand out a handle and fail here.
        if (h)
            EXPECT_NE(std::string(pg.GetResult(h, 6)).find(u8"法国"), std::string::npos) << pg.GetResult(h, 6);
        else
            EXPECT_TRUE(bOtherStops) << "two starts leave it running";
        // h is null when the stop came last, so this also leans on null being accepted.
        pg.ReleaseHandle(h);
        pg.Exit();
    }
}

// One started library and one data folder serve all tests of the suite. Imported sentiment tables
// and the last error therefore carry over from test to test, and a test that expects particular
// scores imports its own list first.
struct PageDistillRun : ::testing::Test {
    static PageDistillLib* pg;
    static qvtest::LinkedDataRoot* root;
    static void SetUpTestSuite()
    {
        pg = new PageDistillLib;
        root = new qvtest::LinkedDataRoot;
        ASSERT_EQ(pg->Init(root->Path().c_str(), 1), 1) << pg->LastError();
    }
    static void TearDownTestSuite()
    {
        // The library is stopped before the object behind its data folder is destroyed.
        pg->Exit();
        delete root;
    }
    // Writes a list into the shared data folder and returns its full path. It needs root, so it
    // can be called only after SetUpTestSuite has run.
    static std::string WordList(const std::string& sName, const std::string& sLines)
    {
        const std::string sPath = root->Path() + "/" + sName;
        qvtest::WriteAll(sPath, sLines);
        return sPath;
    }
};
PageDistillLib* PageDistillRun::pg = nullptr;
qvtest::LinkedDataRoot* PageDistillRun::root = nullptr;

TEST_F(PageDistillRun, SlotsOfPlacesCountriesAndUserTags)
{
    const std::string sText = u8"<p>我从巴黎飞到北京，又去了上海。</p>";
    {
        // '#' separates the requested tags, and each tag gets a slot of its own from 13 on: "ns"
        // puts 北京 in slot 13, "v" puts 去 in slot 14.
        Handle all(*pg, sText, "ns#v", 0xFFFF);
        ASSERT_NE(all.h, nullptr);
        EXPECT_NE(all.Slot(1).find(u8"巴黎#"), std::string::npos) << all.Slot(1);
        EXPECT_NE(all.Slot(6).find(u8"法国"), std::string::npos) << all.Slot(6);
        EXPECT_NE(all.Slot(6).find(u8"中国"), std::string::npos) << all.Slot(6);
        EXPECT_NE(all.Slot(7).find(u8"北京"), std::string::npos) << all.Slot(7);
        EXPECT_EQ(all.Slot(11).find("<p>"), std::string::npos) << all.Slot(11);
        EXPECT_NE(all.Slot(11).find(u8"巴黎"), std::string::npos) << all.Slot(11);
        EXPECT_NE(all.Slot(13).find(u8"北京"), std::string::npos) << all.Slot(13);
        EXPECT_NE(all.Slot(14).find(u8"去#"), std::string::npos) << all.Slot(14);
        // Slots run from 0 to 14; a number on either side of that range is answered with null
        // rather than with an empty string.
        EXPECT_EQ(all.Slot(15), "<null>");
        EXPECT_EQ(all.Slot(-1), "<null>");
        // A null slot passes too, since its "<null>" marker is valid UTF-8; this line checks the
        // encoding, not the presence of a slot.
        for (int i = 0; i < 15; ++i) EXPECT_TRUE(IsValidUtf8(all.Slot(i).c_str(), all.Slot(i).size())) << i;
    }
    {
        // With mask 0 and no tags the two kinds of slot differ: the ones governed by the mask
        // exist but are empty, while slot 13, which depends on a requested tag, is null.
        Handle none(*pg, sText, nullptr, 0);
        ASSERT_NE(none.h, nullptr);
        for (int i : {6, 7, 11}) EXPECT_EQ(none.Slot(i), "") << i;
        EXPECT_EQ(none.Slot(13), "<null>");
        EXPECT_EQ(pg->GetSentimentScore(none.h), 0);
    }
    EXPECT_EQ(pg->ParseDocE(nullptr, "", false, 0xFFFF), nullptr);
    EXPECT_EQ(pg->GetResult(nullptr, 1), nullptr);
    EXPECT_EQ(pg->GetSentimentScore(nullptr), 0);
    pg->ReleaseHandle(nullptr);
}

TEST_F(PageDistillRun, LongSlotsAreCutOnACharacterBoundary)
{
    // A long real text: its nouns fill the GBK slot to 600 bytes, whose
    // UTF-8 form is longer.
    corpus::Query query;
    query.vecGroups = {"ch02"};
    std::string sText;
    for (const corpus::Document& d : corpus::ReadReferenceSections(query)) sText += d.sText + "\n";
    // Bit 0 alone is enough to fill slot 11, which mask 0 leaves empty in the test above.
    Handle h(*pg, sText, "n", 0x1);
    const std::string s = h.Slot(13);
    // A common Chinese character takes 2 bytes in GBK and 3 in UTF-8, so the converted slot has to
    // be cut again. Dropping a 3-byte character that straddles the limit costs at most 2 bytes, so
    // a full slot still passes the lower bound of 590; a shorter one would mean the limit was
    // never reached.
    EXPECT_LE(s.size(), 599u);
    EXPECT_GE(s.size(), 590u);
    EXPECT_TRUE(IsValidUtf8(s.c_str(), s.size()));
    EXPECT_GT(h.Slot(11).size(), 600u) << "slot 11 holds the whole text";
    EXPECT_TRUE(IsValidUtf8(h.Slot(11).c_str(), h.Slot(11).size()));
}

TEST_F(PageDistillRun, SentimentTablesImportSaveAndScore)
{
    const std::string sText = u8"顾客满意。顾客失望。";
    // The double blank and the empty line are deliberate input: four lines hold three entries, and
    // the import returns the number of entries.
    const std::string sList = WordList("words.txt", u8"满意 2\n失望  -1\n\n好评 3\n");
    ASSERT_EQ(pg->ImportSentimentDict(sList.c_str()), 3) << pg->LastError();
    // A snapshot taken right after the good import; the failed imports below must leave the file
    // equal to it.
    const std::string sDict = qvtest::ReadAll(root->Data("sentiment.pdat"));
    EXPECT_FALSE(sDict.empty());
    EXPECT_FALSE(qvtest::ReadAll(root->Data("sentiment.ung")).empty());
    // 顾客 满意 。 顾客 失望 。: the sum 1 over 6 positions, times 200, is 33.
    const int nScore = pg->ComputeSentimentDoc(sText.c_str());
    EXPECT_EQ(nScore, 33);
    // No word here is in the list, so the sum is 0. The call also returns 0 when the library is
    // stopped, so a 0 alone does not tell the two apart.
    EXPECT_EQ(pg->ComputeSentimentDoc(u8"今天下雨。"), 0);
    EXPECT_EQ(pg->ComputeSentimentDoc(u8"顾客很满意。"), 100) << "2 x 200 / 4, clamped";
    // 306 positions: 200 / 306 truncates to 0, the sign stays.
    std::string sLong = sText;
    for (int i = 0; i < 100; ++i) sLong += u8"今天下雨。";
    EXPECT_EQ(pg->ComputeSentimentDoc(sLong.c_str()), 1);

    // A failed import keeps the tables in use and the files.
    EXPECT_EQ(pg->ImportSentimentDict((root->Path() + "/absent.txt").c_str()), 0);
    EXPECT_NE(std::string(pg->LastError()).find("Failed Open file "), std::string::npos);
    const std::string sOther = WordList("other.txt", u8"好评 -3\n");
    {
        // The list is written before the limit applies and the limit ends with this block, so only
        // the import runs under it. The list can be read, but saving the new tables fails.
        qvtest::FileSizeLimit limit(16);
        EXPECT_EQ(pg->ImportSentimentDict(sOther.c_str()), 0);
    }
    EXPECT_NE(std::string(pg->LastError()).find("Cannot Save user dictionary  "), std::string::npos);
    EXPECT_EQ(qvtest::ReadAll(root->Data("sentiment.pdat")), sDict);
    // other.txt lists only 好评, which the text does not contain, so a swap to its table would give
    // 0 here instead of 33.
    EXPECT_EQ(pg->ComputeSentimentDoc(sText.c_str()), nScore);
    // So does a folder named for the list.
    EXPECT_EQ(pg->ImportSentimentDict(root->Path().c_str()), 0);
    EXPECT_EQ(qvtest::ReadAll(root->Data("sentiment.pdat")), sDict);
    EXPECT_EQ(pg->ComputeSentimentDoc(sText.c_str()), nScore);

    // The next start loads the saved pair.
    pg->Exit();
    EXPECT_EQ(pg->ComputeSentimentDoc(sText.c_str()), 0);
    // Besides proving the reload, this restart leaves the library running for the later tests of
    // the suite and for TearDownTestSuite.
    ASSERT_EQ(pg->Init(root->Path().c_str(), 1), 1);
    EXPECT_EQ(pg->ComputeSentimentDoc(sText.c_str()), nScore);
}

// A UTF-8 host's own name, whose GBK form the library tried as well.
TEST_F(PageDistillRun, MissingWordListIsNamedAsGiven)
{
    const std::string sList = root->Path() + u8"/缺失的词表.txt";
    EXPECT_EQ(pg->ImportSentimentDict(sList.c_str()), 0);
    // The whole message is compared, so a path in any other encoding, or anything added to it,
    // fails.
    EXPECT_EQ(std::string(pg->LastError()), "Failed Open file " + sList);
}

// Weights are ints: one beyond an int stops at its bound, and their sum
// over a text stays inside one.
TEST_F(PageDistillRun, WeightsBeyondAnInt)
{
    // Three kinds of size: 2000000000 fits an int but not when added up, the second is beyond even
    // 64 bits, and 2147483648 is one above the largest int.
    const std::string sList =
        WordList("big.txt", u8"满意 2000000000\n失望 -99999999999999999999\n好评 2147483648\n");
    ASSERT_EQ(pg->ImportSentimentDict(sList.c_str()), 3) << pg->LastError();
    // Three times 2000000000 is 6000000000, past the int limit of 2147483647, and the score must
    // still be the upper bound.
    EXPECT_EQ(pg->ComputeSentimentDoc(u8"满意，满意，满意。"), 100);
    // The weight stops at -2147483648. Twice that would wrap to 0 in 32 bits and score as neutral,
    // so -100 shows that the sum is held.
    EXPECT_EQ(pg->ComputeSentimentDoc(u8"失望，失望。"), -100);
    // Held at 2147483647, the weight doubled would wrap to -2 and turn the score negative.
    EXPECT_EQ(pg->ComputeSentimentDoc(u8"好评，好评。"), 100);
}

TEST(PageSiftPlaces, NamesThatDoNotFitAreSkipped)
{
    // Room for 600 bytes and the terminating zero. It starts as an empty string because the call
    // appends to what is already there.
    char sSlot[601] = "";
    // A name that is too long is passed over, not treated as the end of the list: "bb" after it is
    // still added, with no separator in front.
    AppendPlaceNames(sSlot, {std::string(700, 'a'), "bb"});
    EXPECT_STREQ(sSlot, "bb");
    // Empties the slot again, as the next call would otherwise append behind "bb".
    sSlot[0] = 0;
    AppendPlaceNames(sSlot, {std::string(600, 'a'), std::string(700, 'b')});
    EXPECT_STREQ(sSlot, "");
    AppendPlaceNames(sSlot, {std::string(300, 'a'), std::string(298, 'b'), "c"});
    EXPECT_EQ(strlen(sSlot), 600u) << "two names and one '#'";
    EXPECT_EQ(sSlot[300], '#');
}

}  // namespace

namespace {

// Extractions in other threads while the sentiment tables are swapped and
// while the library stops: each finishes on live tables or answers null.
TEST(PageDistillConcurrent, ExtractionsDuringImportAndStop)
{
    PageDistillLib pg;
    qvtest::LinkedDataRoot root;
    ASSERT_EQ(pg.Init(root.Path().c_str(), 1), 1);
    const std::string sList = root.Path() + "/words.txt";
    qvtest::WriteAll(sList, u8"满意 2\n失望 -1\n");
    std::atomic<bool> bStop{false};
    // Counts extractions that really produced countries, not mere calls.
    std::atomic<int> nDone{0};
    auto work = [&]() {
        // The loop ends only on bStop, not on a null handle, so the workers go on calling
        // ParseDocE during and after the stop.
        while (!bStop) {
            void* h = pg.ParseDocE(u8"顾客满意。我从巴黎飞到北京。", "ns", false, 0xFFFF);
            if (h) {
                const char* s = pg.GetResult(h, 6);
                nDone += s && *s;
            }
            pg.ReleaseHandle(h);
        }
    };
    std::thread a(work), b(work);
    // EXPECT and not ASSERT while the workers run: an early return would destroy threads that are
    // still joinable, which ends the process.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pg.ImportSentimentDict(sList.c_str()), 2);
    while (nDone < 4) std::this_thread::yield();
    // The wait above guarantees that extractions have succeeded before the stop, and the workers
    // are still calling while Exit runs.
    pg.Exit();
    EXPECT_EQ(pg.ParseDocE(u8"北京", "", false, 0), nullptr);
    // Has to come before the joins, as the workers would otherwise never leave their loop.
    bStop = true;
    a.join();
    b.join();
}

}  // namespace
