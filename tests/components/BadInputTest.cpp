// Bad input to the component libraries: invalid UTF-8 under code 1, a lone
// GBK lead byte under code 0, a 10 MB single line in a file. A sane result,
// never a crash.

#include <cstdlib>
#include <string>

#include "CoinageSpot.h"
#include "ComponentFixture.h"
#include "PageDistill.h"
#include "QVSentimentAnalysis.h"
#include "TopicPluck.h"

namespace {

using comptest::Library;

// The identifier is used twice: its header declaration supplies the function type, and its text is
// the symbol to look up. decltype does not evaluate it, so the test needs no link-time reference
// to the function.
#define FN(lib, name) (lib).Fn<decltype(name)>(#name)

// In order: a three-byte UTF-8 sequence cut after two bytes, bytes that cannot occur there in
// UTF-8, a lone GBK lead byte, GBK text ending in a lead byte, an overlong UTF-8 form of a slash,
// and plain slashes and blanks. Where a lead byte comes last, a decoder that trusts it would step
// over the terminating zero.
const char* const kBadTexts[] = {"\xE4\xB8", "abc\xFF\xFE\x80", "\x81", "中国\xB1", "\xC0\xAF/", "/ / /"};

TEST(ComponentBadInput, BrokenTextsGiveSaneResults)
{
    Library tpLib(QV_TOPICPLUCK_LIBRARY), cgsLib(QV_COINAGESPOT_LIBRARY), pgLib(QV_PAGEDISTILL_LIBRARY),
        qvstLib(QV_QVSENTIMENTANALYSIS_LIBRARY);
    qvtest::LinkedDataRoot root;
    qvtest::LinkedDataRoot emotion(comptest::EmotionData());
    // Each pass initializes all four libraries for one encoding and must shut them down at the
    // end, so that the next pass can start with the other code.
    for (int nCode : {1, 0}) {
        SCOPED_TRACE(nCode);
        ASSERT_EQ(FN(tpLib, TopicPluck_Init)(root.Path().c_str(), nCode), 1);
        ASSERT_EQ(FN(cgsLib, CGS_Init)(root.Path().c_str(), nCode), 1);
        ASSERT_EQ(FN(pgLib, PG_Init)(root.Path().c_str(), nCode), 1);
        ASSERT_EQ(FN(qvstLib, QVST_Init)(emotion.Path().c_str(), nCode), 1);
        for (const char* s : kBadTexts) {
            EXPECT_NE(FN(tpLib, TopicPluck_GetKeyWords)(s, -1, 1), nullptr);
            EXPECT_NE(FN(cgsLib, CGS_GetNewWords)(s, -1, 2), nullptr);
            EXPECT_NE(FN(cgsLib, CGS_Batch_AddMem)(s), -1);
            void* h = FN(pgLib, PG_ParseDocE)(s, "n#ns", true, 0xFFFF);
            EXPECT_NE(h, nullptr);
            // The results are read before the handle is released. An empty string is acceptable
            // for any of the 15, a null pointer is not.
            for (int i = 0; i < 15; ++i) EXPECT_NE(FN(pgLib, PG_GetResult)(h, i), nullptr);
            FN(pgLib, PG_ReleaseHandle)(h);
            char sResult[QVST_RESULT_BYTES];
            EXPECT_TRUE(FN(qvstLib, QVST_GetParagraphSent)(s, sResult));
            // Even a text without a readable word must give a formatted result, so its first 8
            // characters are compared.
            EXPECT_EQ(std::string(sResult).compare(0, 8, "EMOTION_"), 0);
        }
        EXPECT_TRUE(FN(tpLib, TopicPluck_Exit)());
        EXPECT_TRUE(FN(cgsLib, CGS_Exit)());
        FN(pgLib, PG_Exit)();
        FN(qvstLib, QVST_Exits)();
    }
}

TEST(ComponentBadInput, LongSingleLinesAreReadInPieces)
{
    Library tpLib(QV_TOPICPLUCK_LIBRARY), qvstLib(QV_QVSENTIMENTANALYSIS_LIBRARY);
    qvtest::LinkedDataRoot root;
    qvtest::LinkedDataRoot emotion(comptest::EmotionData());
    for (int nCode : {1, 0}) {
        SCOPED_TRACE(nCode);
        ASSERT_EQ(FN(tpLib, TopicPluck_Init)(root.Path().c_str(), nCode), 1);
        ASSERT_EQ(FN(qvstLib, QVST_Init)(emotion.Path().c_str(), nCode), 1);
        // One long line, read in pieces: 10 MB in UTF-8, where every piece
        // is cut on a character boundary and converted, 1 MB in GBK. Two
        // thirds blanks, so that segmenting it stays quick.
        const std::string sUnit = (nCode == 1 ? u8"我们都高兴极了，" : "我们都高兴极了，") + std::string(48, ' ');
        // A unit is 8 characters plus 48 blanks: 24 + 48 = 72 bytes in UTF-8, 16 + 48 = 64 in GBK.
        // The extra unit takes the line past the target size: 145636 units for 10 MB, 16385 for 1
        // MB.
        const size_t nUnits = (nCode == 1 ? 10u << 20 : 1u << 20) / sUnit.size() + 1;
        std::string sLine;
        sLine.reserve(nUnits * sUnit.size());
        for (size_t i = 0; i < nUnits; ++i) sLine += sUnit;
        const std::string sFile = root.Path() + "/line.txt";
        qvtest::WriteAll(sFile, sLine);
        char sResult[QVST_RESULT_BYTES];
        EXPECT_TRUE(FN(qvstLib, QVST_GetFileSent)(sFile.c_str(), sResult));
        // Only a piece cut inside 高兴 loses one.
        const std::string sHappy = "EMOTION_HAPPY/";
        const size_t nAt = std::string(sResult).find(sHappy);
        ASSERT_NE(nAt, std::string::npos) << sResult;
        // nAt was found in a copy of the buffer, so it is a valid offset in sResult too; atol
        // stops at the first character after the number.
        const long nHappy = atol(sResult + nAt + sHappy.size());
        EXPECT_LE(nHappy, static_cast<long>(nUnits));
        // Each unit holds 高兴 once, so the count cannot exceed the units. The lower bound leaves
        // room for words cut between pieces: 16385 units may lose 164.
        EXPECT_GE(nHappy, static_cast<long>(nUnits * 0.99));
        EXPECT_EQ(FN(tpLib, TopicPluck_Batch_Start)(), 1);
        // The return value is the number of bytes in the file, under code 1 too, where the pieces
        // are converted on the way.
        EXPECT_EQ(FN(tpLib, TopicPluck_Batch_AddFile)(sFile.c_str()), static_cast<long>(sLine.size()));
        // The result is in the encoding chosen at init, so the word searched for has to be written
        // in the same one.
        EXPECT_NE(std::string(FN(tpLib, TopicPluck_Batch_GetResult)(false)).find(nCode == 1 ? u8"高兴" : "高兴"),
                  std::string::npos);
        if (nCode == 0) {
            EXPECT_NE(std::string(FN(tpLib, TopicPluck_GetFileKeyWords)(sFile.c_str(), 5, 0)), "");
        }
        EXPECT_TRUE(FN(tpLib, TopicPluck_Exit)());
        FN(qvstLib, QVST_Exits)();
    }
}

}  // namespace
