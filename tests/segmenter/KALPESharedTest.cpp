// The segmenter as the other subsystems use it: the use count, GBK calls
// whatever the start-up code, words for one call only, and the GBK forms of
// the field-dictionary import and of deleting a user word.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "KALPEDataFolder.h"
#include "MORVALE/API/KALPE_Shared.h"
#include "MORVALE/System/MainSystem.h"
#include "Utility/BufferManager.h"

namespace {

using kalpetest::DataFolder;

// "word/tag" per record, cut from the text by the record's bytes.
std::string Render(const std::string& sText, const std::vector<result_t>& vecRecords)
{
    std::string s;
    for (const result_t& r : vecRecords) {
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns a string. A start beyond the end would also make substr throw.
        EXPECT_GE(r.start, 0);
        EXPECT_LE(static_cast<size_t>(r.start) + static_cast<size_t>(r.length), sText.size());
        // Offsets and lengths are bytes, two for each Chinese character in GBK: in 中国人民很好 the
        // record with start 4 and length 4 gives 人民.
        s += sText.substr(static_cast<size_t>(r.start), static_cast<size_t>(r.length)) + "/" + r.sPOS + " ";
    }
    return s;
}

// Unlike a plain exit, the clean-up here also has to deal with uses that are still counted.
class KALPESharedTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // A test that ended early may hold several uses, or a start-up made without one, so both
        // ways of stopping are repeated until the segmenter is inactive.
        while (g_bActive) {
            SegmenterRelease();
            KALPE_Exit();
        }
    }
};

// Walks the use count through its cases: nothing held, two holders, a segmenter started by
// KALPE_Init, and a start-up that fails.
TEST_F(KALPESharedTest, UsesJoinWithoutChangesAndTheLastReleaseStops)
{
    DataFolder data, other;
    SegmenterRelease();  // no use held: nothing
    EXPECT_FALSE(g_bActive);

    ASSERT_EQ(SegmenterUse(data.Root().c_str()), 1) << g_sLastErrorMessage;
    // The second use names another folder but only joins, so the data path stays that of the
    // first.
    EXPECT_EQ(SegmenterUse(other.Root().c_str()), 1);
    EXPECT_EQ(g_sDataPath, data.Root() + "/Data");
    // Two uses are held, so this release leaves one and the segmenter keeps running; the next
    // release takes the count to zero and stops it.
    SegmenterRelease();
    EXPECT_TRUE(g_bActive);
    EXPECT_EQ(SegmentTextGBK("中国人民", 1), "中国/ns 人民/n ");
    SegmenterRelease();
    EXPECT_FALSE(g_bActive);
    EXPECT_EQ(g_pBufManager, nullptr);
    // One release too many must not push the count below zero, or the uses that follow would be
    // miscounted.
    SegmenterRelease();

    // A use joins a segmenter that KALPE_Init started, keeping its code and
    // translator.
    data.WriteUtf8Translator();
    ASSERT_EQ(KALPE_Init(data.Root().c_str(), 1), 1);
    // Remembered so that the check below can tell the same translator from a newly loaded one.
    CCodeTran* pTranslator = g_pCodeTranslator;
    ASSERT_EQ(SegmenterUse(other.Root().c_str()), 1);
    EXPECT_EQ(g_nEncodeType, 1);
    EXPECT_EQ(g_pCodeTranslator, pTranslator);
    // The last release stops the segmenter even though KALPE_Init, not a use, started it.
    SegmenterRelease();
    EXPECT_FALSE(g_bActive);

    // A start-up that fails holds no use.
    DataFolder broken;
    std::remove(broken.Data("CoreDict.pdat").c_str());
    EXPECT_EQ(SegmenterUse(broken.Root().c_str()), 0);
    EXPECT_FALSE(g_bActive);
    // Shows that the failure was not counted: one use followed by one release must stop the
    // segmenter, while a leftover use would keep it running.
    ASSERT_EQ(SegmenterUse(data.Root().c_str()), 1);
    SegmenterRelease();
    EXPECT_FALSE(g_bActive);
}

// Calls before start-up first, then the same GBK text under codes 0 and 1, where the records and
// the tagged text must agree.
TEST_F(KALPESharedTest, GBKCallsGiveTheSameAnswersUnderEveryStartUpCode)
{
    std::vector<result_t> vecRecords;
    EXPECT_FALSE(SegmentGBK("中国", vecRecords));
    EXPECT_EQ(SegmentTextGBK("中国", 1), "");
    EXPECT_EQ(ImportUserDictGBK("none", false), 0u);
    EXPECT_EQ(DelUserWordGBK("中国"), -1);

    DataFolder data;
    data.WriteUtf8Translator({"北京"});
    const std::string sText = "我们爱北京 中国人民很好。";
    std::string sCode0, sText0;
    for (int nCode : {0, 1}) {
        ASSERT_EQ(KALPE_Init(data.Root().c_str(), nCode), 1) << g_sLastErrorMessage;
        ASSERT_TRUE(SegmentGBK(sText.c_str(), vecRecords));
        const std::string sRendered = Render(sText, vecRecords);
        const std::string sTagged = SegmentTextGBK(sText.c_str(), 1);
        // The first round, with code 0, stores the reference that the second compares against, so
        // the order of the codes matters.
        if (nCode == 0) {
            sCode0 = sRendered;
            sText0 = sTagged;
            // Equality alone would also hold for two empty results, so the reference itself must
            // contain a known word.
            EXPECT_NE(sRendered.find("北京/ns"), std::string::npos) << sRendered;
        } else {
            EXPECT_EQ(sRendered, sCode0);
            EXPECT_EQ(sTagged, sText0);
        }
        // A long text (cut into lines) keeps offsets into the whole text.
        std::string sLong;
        // Each line has 12 bytes of words and a newline, so 20 lines make 260 bytes and the final
        // newline is at offset 259.
        for (int i = 0; i < 20; ++i) sLong += "中国人民很好\n";
        ASSERT_TRUE(SegmentGBK(sLong.c_str(), vecRecords, false));
        EXPECT_EQ(Render(sLong, vecRecords).find("中国/"), 0u);
        EXPECT_EQ(sLong.substr(static_cast<size_t>(vecRecords.back().start), 1), "\n");
        KALPE_Exit();
    }
}

// Words handed to a single call act like user words in that call and leave no trace, with or
// without a real user dictionary beside them.
TEST_F(KALPESharedTest, CallWordsChangeOnlyTheirOwnCall)
{
    DataFolder data;
    ASSERT_EQ(SegmenterUse(data.Root().c_str()), 1);
    // An entry is a word and, after a blank, its tag; the second has no tag and comes out as n
    // below.
    const std::vector<std::string> vecWords = {"中国人民 nt", "很好"};
    std::vector<result_t> vecRecords;
    ASSERT_TRUE(SegmentGBK("中国人民很好", vecRecords, true, &vecWords));
    EXPECT_EQ(Render("中国人民很好", vecRecords), "中国人民/nt 很好/n ");
    // A word type of 1 marks a record that came from a user or call word; the concurrent test
    // counts by it.
    EXPECT_EQ(vecRecords[0].word_type, 1);

    ASSERT_TRUE(SegmentGBK("中国人民很好", vecRecords));
    EXPECT_EQ(Render("中国人民很好", vecRecords), "中国/ns 人民/n 很/d 好/a ");
    // The call words must not have created the shared user dictionary.
    EXPECT_EQ(g_pUserDict, nullptr);
    EXPECT_EQ(KALPE_IsUserWord("中国人民", true), 0);

    // Beside user words: the longer entry wins, the user word stays after.
    ASSERT_EQ(AddUserWordGBK("人民很好 v"), 1);
    // Starts earlier and covers the whole text, so it takes precedence over the stored 人民很好, which
    // shows up again in the next call.
    const std::vector<std::string> vecLonger = {"中国人民很好 nz"};
    ASSERT_TRUE(SegmentGBK("中国人民很好", vecRecords, true, &vecLonger));
    EXPECT_EQ(Render("中国人民很好", vecRecords), "中国人民很好/nz ");
    ASSERT_TRUE(SegmentGBK("中国人民很好", vecRecords));
    EXPECT_EQ(Render("中国人民很好", vecRecords), "中国/ns 人民很好/v ");
    EXPECT_EQ(KALPE_IsUserWord("中国人民很好", true), 0);
    // The line end is ignored when the word is looked up, as the -1 from the second deletion
    // confirms: the word is already gone.
    EXPECT_GE(DelUserWordGBK("人民很好\n"), 0);
    EXPECT_EQ(DelUserWordGBK("人民很好"), -1);
    EXPECT_EQ(KALPE_IsUserWord("人民很好", true), 0);
}

// Four threads segment the same text at once, each with a different word of its own, to show that
// call words do not leak between workers or stay in a worker for its next call.
TEST_F(KALPESharedTest, ConcurrentCallsEachSeeOnlyTheirOwnWords)
{
    DataFolder data;
    ASSERT_EQ(SegmenterUse(data.Root().c_str()), 1);
    // The words overlap in the text: 中国人民 and 人民很好 share 人民, and 很好 is the end of 人民很好. A word
    // leaking from another thread would therefore change the result.
    const std::vector<std::string> vecEntries = {"中国人民 t1", "人民很好 t2", "很好 t3", "我们爱 t4"};
    const std::string sText = "我们爱中国人民很好";
    std::atomic<int> nWrong{0};
    std::vector<std::thread> threads;
    for (size_t t = 0; t < vecEntries.size(); ++t) {
        threads.emplace_back([&, t] {
            const std::vector<std::string> vecMine = {vecEntries[t]};
            const std::string sMine = vecEntries[t].substr(0, vecEntries[t].find(' '));
            const std::string sTag = vecEntries[t].substr(vecEntries[t].find(' ') + 1);
            std::vector<result_t> vecRecords;
            for (int i = 0; i < 150; ++i) {
                // Even rounds pass the word and odd ones pass none, so a word left over from the
                // round before would show at once.
                const bool bMine = i % 2 == 0;
                if (!SegmentGBK(sText.c_str(), vecRecords, true, bMine ? &vecMine : nullptr)) ++nWrong;
                int nUserItems = 0;
                for (const result_t& r : vecRecords) {
                    // Ordinary dictionary words are passed over; only records from call or user
                    // words are compared with this thread's word and tag.
                    if (r.word_type != 1) continue;
                    ++nUserItems;
                    if (sText.substr(r.start, r.length) != sMine || sTag != r.sPOS) ++nWrong;
                }
                // Exactly one such record on even rounds and none on odd ones. This also catches a
                // word that was not applied, which the comparison in the loop cannot see.
                if (nUserItems != (bMine ? 1 : 0)) ++nWrong;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(nWrong.load(), 0);
    EXPECT_EQ(g_pUserDict, nullptr);
}

// Under a UTF-8 start-up the GBK import must still take its file name and its lines as GBK.
TEST_F(KALPESharedTest, FieldImportReadsGBKLinesUnderAUtf8StartUp)
{
    DataFolder data;
    data.WriteUtf8Translator({"很好"});
    ASSERT_EQ(KALPE_Init(data.Root().c_str(), 1), 1);
    // A GBK name of a file whose name on disk is UTF-8, holding GBK lines.
    std::string sUtf8Name;
    ANSIToUTF8("词表.txt", sUtf8Name);
    // The name on disk is in UTF-8 while the import below passes the GBK name, so the file is
    // found only if the other form is tried too.
    qvtest::WriteAll(data.dir.File(sUtf8Name), "中国人民 nt\n很好 a\n");
    // The answer is the number of entries taken in, one for each of the two lines.
    EXPECT_EQ(ImportUserDictGBK(data.dir.File("词表.txt").c_str(), true), 2u);
    EXPECT_EQ(KALPE_IsUserWord("中国人民", true), 1);
    EXPECT_EQ(KALPE_IsUserWord("很好", true), 1);
    EXPECT_EQ(ImportUserDictGBK(data.dir.File("none.txt").c_str(), true), 0u);
    EXPECT_EQ(KALPE_IsUserWord("中国人民", true), 1);  // the failed import kept the dictionary
}

}  // namespace
