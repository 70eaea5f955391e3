// The deliverable as a host sees it: loaded with dlopen, started on the
// generated folder, in each encoding.

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <fstream>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "CodeTrans/CodeTrans.h"
#include "CodeTrans/Iconv.h"
#include "LinkedDataRoot.h"
#include "MoodLensFixture.h"
#include "TestSupport.h"
#include "TextCodes.h"
#include "Utility/PathUtility.h"

namespace {

// Loads the library and looks up its functions by name. Members are initialised in the order
// declared, so handle must stay first: Get uses it for the pointers that follow.
struct Library {
    // RTLD_NOW makes unresolved functions fail at loading instead of at a later call; RTLD_LOCAL
    // keeps the symbols from resolving those of libraries loaded afterwards.
    void* handle = dlopen(QV_MOODLENS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    template <typename F>
    F Get(const char* sName)
    {
        // dlsym gives null for a name that is not exported, so a test can check the pointers
        // before calling them.
        return reinterpret_cast<F>(dlsym(handle, sName));
    }
    int (*Init)(const char*, int) = Get<int (*)(const char*, int)>("ST_Init");
    int (*Exit)() = Get<int (*)()>("ST_Exit");
    double (*Point)(const char*) = Get<double (*)(const char*)>("ST_GetSentimentPoint");
    const char* (*Sentence)(const char*) = Get<const char* (*)(const char*)>("ST_GetSentencePoint");
    const char* (*One)(const char*, const char*, const char*) =
        Get<const char* (*)(const char*, const char*, const char*)>("ST_GetOneObjectResult");
    const char* (*Multi)(const char*, const char*, const char*) =
        Get<const char* (*)(const char*, const char*, const char*)>("ST_GetMultiObjectResult");
    const char* (*Error)() = Get<const char* (*)()>("ST_GetLastErrorMsg");
    const char* (*Dir)(const char*) = Get<const char* (*)(const char*)>("ST_ProcesDir");
    int (*Import)(const char*, int) = Get<int (*)(const char*, int)>("ST_ImportUserDict");
    int (*DictIO)(const char*, const char*, bool) = Get<int (*)(const char*, const char*, bool)>("ST_SentiDictIO");
    // Closing does not call Exit, so the tests stop the library themselves.
    ~Library()
    {
        if (handle) dlclose(handle);
    }
};

using qvtest::Gbk;

// Keeps the text after the last tab, in UTF-8. A line without a tab is kept whole, because npos +
// 1 wraps to 0.
std::vector<std::string> DevSentences()
{
    std::ifstream in(std::string(QV_SOURCE_DIR) + "/tests/data/sentiment/dev.txt");
    std::vector<std::string> vec;
    std::string sLine;
    while (std::getline(in, sLine)) vec.push_back(sLine.substr(sLine.rfind('\t') + 1));
    return vec;
}

// Requires both a clean parse and the expected root element, so well-formed XML of another kind
// fails too.
bool WellFormed(const std::string& sXml)
{
    pugi::xml_document doc;
    return doc.load_buffer(sXml.data(), sXml.size()) && doc.child("QVSentiment-Result");
}

TEST(MoodLensDeliverable, ExportsExactlyTheInterface)
{
    const std::set<std::string> want = {"ST_Init", "ST_Exit", "ST_GetOneObjectResult", "ST_GetMultiObjectResult",
                                        "ST_SentiDictIO", "ST_GetLastErrorMsg", "ST_ImportUserDict",
                                        "ST_GetSentimentPoint", "ST_GetSentencePoint", "ST_ProcesDir",
                                        "g_sentiment", "g_pSentiCodeTrans"};
    // Comparing the whole set catches an extra symbol as well as a missing one.
    EXPECT_EQ(qvtest::ExportedSymbols(QV_MOODLENS_LIBRARY), want);
}

TEST(MoodLensDeliverable, LifeCycle)
{
    Library lib;
    ASSERT_TRUE(lib.handle && lib.Init && lib.Exit && lib.Error && lib.Dir);
    // Before start-up every call answers "" or 0, never null (the report gives null).
    EXPECT_NE(lib.Error(), nullptr);
    EXPECT_EQ(lib.Point(u8"很好"), 0);
    EXPECT_STREQ(lib.Sentence(u8"很好"), "");
    EXPECT_STREQ(lib.One("a", "b", "c"), "");
    EXPECT_STREQ(lib.Multi("a", "b", "c.xml"), "");
    EXPECT_EQ(lib.Import("x", 1), 0);
    // Unlike the other text functions, this one answers null before the start.
    EXPECT_EQ(lib.Dir("."), nullptr);

    moodtest::MoodFolder folder(true);
    const std::string sMissing = folder.Root() + "/absent";
    // The folder does not exist, so the start fails and sets the error text checked next.
    EXPECT_EQ(lib.Init(sMissing.c_str(), 1), 0);
    const std::string sError = lib.Error();
    const std::string sTail = " KALPE Segment init failed! In Data Path=" + sMissing;
    // Must be fatal: with a shorter message the subtraction below would wrap, and substr would
    // throw.
    ASSERT_GE(sError.size(), sTail.size());
    // Only the end is compared, so text in front of the message does not matter.
    EXPECT_EQ(sError.substr(sError.size() - sTail.size()), sTail);

    ASSERT_EQ(lib.Init(folder.Root().c_str(), 1), 1) << lib.Error();
    EXPECT_EQ(lib.Init(folder.Root().c_str(), 1), 1);  // the same start: nothing changes
    EXPECT_EQ(lib.Init(folder.Root().c_str(), 0), 0);  // another code is refused
    EXPECT_GT(lib.Point(u8"质量很好"), 0);               // still UTF-8
    // The false flag gives 0 even while the library is running.
    EXPECT_EQ(lib.DictIO("a", "b", false), 0);
    EXPECT_EQ(lib.Exit(), 1);
    // Stopping twice is allowed and still answers 1.
    EXPECT_EQ(lib.Exit(), 1);
    EXPECT_EQ(lib.Point(u8"质量很好"), 0);
    EXPECT_STREQ(lib.Sentence(u8"质量很好"), "");
    // A translator that cannot load its tables leaves nothing started.
    moodtest::MoodFolder bare(true);
    // This entry is a link into the build's folder, so removing it leaves the real table alone.
    std::filesystem::remove(bare.Data("UTF8.pdat"));
    EXPECT_EQ(lib.Init(bare.Root().c_str(), 1), 0);
    EXPECT_EQ(lib.Point(u8"质量很好"), 0);
    // Code 0 starts on the same folder, so it does not need that table, and the failed start does
    // not block the next one.
    ASSERT_EQ(lib.Init(bare.Root().c_str(), 0), 1) << lib.Error();
    EXPECT_EQ(lib.Exit(), 1);
}

// Scores the same sentences as GBK and as UTF-8 and requires identical results. The GBK run comes
// first and supplies the reference values.
TEST(MoodLensDeliverable, Utf8AndGbkHostsScoreAlike)
{
    Library lib;
    moodtest::MoodFolder folder(true);
    const std::vector<std::string> vecSentences = DevSentences();
    ASSERT_EQ(vecSentences.size(), 200u);
    std::vector<double> vecGbk;
    ASSERT_EQ(lib.Init(folder.Root().c_str(), 0), 1) << lib.Error();
    for (const std::string& s : vecSentences) vecGbk.push_back(lib.Point(Gbk(s).c_str()));
    // Copied into a string, because the returned text must outlive the Exit below.
    const std::string sGbkXml = lib.Sentence(Gbk(vecSentences[0]).c_str());
    lib.Exit();

    for (int nCode : {1, -1}) {
        ASSERT_EQ(lib.Init(folder.Root().c_str(), nCode), 1) << lib.Error();
        for (size_t i = 0; i < vecSentences.size(); ++i)
            EXPECT_EQ(lib.Point(vecSentences[i].c_str()), vecGbk[i]) << nCode << " " << vecSentences[i];
        const std::string sXml = lib.Sentence(vecSentences[0].c_str());
        // Position 20 follows the five-character opening of the XML declaration, a space, the
        // 13-character version attribute and another space.
        EXPECT_EQ(sXml.find("encoding=\"utf-8\""), 20u);
        std::string sBack;
        UTF8ToANSI(sXml.c_str(), sBack);
        std::string sGbkBody = sGbkXml;
        // Only the declared encoding may differ between the two results. If the name were absent,
        // find would give npos and replace would throw.
        sGbkBody.replace(sGbkBody.find("\"gbk\""), 5, "\"utf-8\"");
        EXPECT_EQ(sBack, sGbkBody);
        lib.Exit();
    }
    // Detection takes GBK texts too, and answers in UTF-8.
    ASSERT_EQ(lib.Init(folder.Root().c_str(), -1), 1) << lib.Error();
    // The same sentence in GBK bytes must reach the same score without a restart.
    EXPECT_EQ(lib.Point(Gbk(vecSentences[0]).c_str()), vecGbk[0]);
    const std::string sXml = lib.Sentence(Gbk(vecSentences[0]).c_str());
    EXPECT_TRUE(IsValidUtf8(sXml.data(), sXml.size()));
    lib.Exit();
}

TEST(MoodLensDeliverable, Big5HostCutsAtBig5Marks)
{
    Library lib;
    moodtest::MoodFolder folder(true);
    ASSERT_EQ(lib.Init(folder.Root().c_str(), 2), 1) << lib.Error();
    // Converts through iconv, so the test's input does not depend on the library's own
    // translation.
    auto big5 = [](const std::string& sUtf8) {
        std::string s;
        IconvConvert("BIG5", "UTF-8", sUtf8.data(), sUtf8.size(), s);
        return s;
    };
    // The arguments hold Big5 bytes, including the full stop and the exclamation mark that end the
    // sentences.
    const std::string sXml = lib.One(big5(u8"東西").c_str(), big5(u8"東西很好。東西很差！").c_str(), big5(u8"東西").c_str());
    EXPECT_EQ(sXml.find("encoding=\"big5\""), 20u) << sXml;
    // The two sentences count separately: the first gives the 2.00 here, the second the -3.00
    // below.
    EXPECT_NE(sXml.find("<positivepoint>2.00</positivepoint>"), std::string::npos) << sXml;
    EXPECT_NE(sXml.find("<negativepoint>-3.00</negativepoint>"), std::string::npos) << sXml;
    lib.Exit();
}

// The dictionary translators of codes 2 and 3 read line by line; the
// result's indentation and the empty line of a hidden clue must survive them.
TEST(MoodLensDeliverable, TranslatedHostsKeepTheResultLayout)
{
    Library lib;
    moodtest::MoodFolder folder(true);
    struct Case {
        // Code 2 is tried with traditional characters in Big5, code 3 with simplified ones in GBK.
        int nCode;
        const char* sCharset;
        const char* sObject;
        const char* sRemoval;
    } cases[] = {{2, "BIG5", u8"東西", u8"廣告"}, {3, "GBK", u8"东西", u8"广告"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nCode);
        auto host = [&c](const std::string& sUtf8) {
            std::string s;
            IconvConvert(c.sCharset, "UTF-8", sUtf8.data(), sUtf8.size(), s);
            return s;
        };
        // The configuration file is written in the host's encoding as well, so its object and
        // removal words have to be translated like the content.
        const std::string sConfig = folder.File(
            "config" + std::to_string(c.nCode) + ".xml",
            host(std::string("<QVSentiment-Config><eventcategory><category id=\"1\"><brandword>") + c.sObject +
                 "</brandword></category></eventcategory><remove><remove tag=\"sentence\"><removeSentence>" +
                 c.sRemoval + "</removeSentence></remove></remove></QVSentiment-Config>"));
        ASSERT_EQ(lib.Init(folder.Root().c_str(), c.nCode), 1) << lib.Error();
        // The first sentence contains the removal word, so its clue is hidden and leaves an empty
        // line; the second one supplies the object clue that follows it.
        const std::string sContent = host(std::string(c.sObject) + c.sRemoval + u8"很好。" + c.sObject + u8"很差");
        const std::string sXml = lib.Multi("", sContent.c_str(), sConfig.c_str());
        EXPECT_NE(sXml.find("\n\t<result>\n\t\t<object>"), std::string::npos) << sXml;
        // The two newlines in a row are the point: a translator that drops empty lines would leave
        // one.
        EXPECT_NE(sXml.find("\n\t\t\t<contentsentenceclue><![CDATA[\n\n<object>"), std::string::npos) << sXml;
        const std::string sSentence = lib.Sentence(sContent.c_str());
        EXPECT_NE(sSentence.find("\n\t<result>\n\t\t<polarity>"), std::string::npos) << sSentence;
        lib.Exit();
    }
}

TEST(MoodLensDeliverable, ResultsAreWellFormedWhateverTheText)
{
    Library lib;
    moodtest::MoodFolder folder(true);
    ASSERT_EQ(lib.Init(folder.Root().c_str(), 1), 1) << lib.Error();
    // The first text combines control characters, invalid and cut UTF-8 sequences, and the mark
    // that would end a CDATA section early. The second has an encoded surrogate and a five-byte
    // form, which UTF-8 does not allow.
    const std::string cases[] = {
        std::string(u8"质量很好\x01\x02\x1F") + "\xFF\xC3(" + "\xE4\xB8" + u8"]]>&<'\"",
        "\xED\xA0\x80 surrogate, \xF8\x88\x80\x80\x80 five bytes",
    };
    for (const std::string& s : cases) {
        const std::string sXml = lib.Sentence(s.c_str());
        EXPECT_TRUE(WellFormed(sXml)) << sXml;
        EXPECT_TRUE(IsValidUtf8(sXml.data(), sXml.size()));
        const std::string sObject = lib.One(s.c_str(), s.c_str(), u8"质量");
        EXPECT_TRUE(sObject.empty() || WellFormed(sObject)) << sObject;
        // The first text does contain the object 质量, so an empty answer, which the line above
        // accepts, is ruled out for it.
        if (&s == &cases[0]) {
            EXPECT_FALSE(sObject.empty());
        }
    }
    lib.Exit();
    // Restarted with code 0, so the bytes below are taken as GBK.
    ASSERT_EQ(lib.Init(folder.Root().c_str(), 0), 1) << lib.Error();
    // A lone lead byte, one at the end of a text, invalid pairs, and valid characters with a
    // control character between them.
    for (const char* s : {"\xB0", "abc\xB0", "\x81\x30 \xFF\x80\x7F", "\xD6\xCA\xC1\xBF\x0B\xBA\xC3"}) {
        EXPECT_TRUE(WellFormed(lib.Sentence(s))) << s;
        const std::string sObject = lib.One(s, s, "\xB0");
        EXPECT_TRUE(sObject.empty() || WellFormed(sObject)) << s;
    }
    EXPECT_STREQ(lib.One(nullptr, nullptr, nullptr), "");
    EXPECT_STREQ(lib.Multi(nullptr, nullptr, nullptr), "");
    EXPECT_EQ(lib.Import(nullptr, 1), 0);
    EXPECT_EQ(lib.DictIO(nullptr, nullptr, true), 0);
    EXPECT_EQ(lib.Dir(nullptr), nullptr);
    EXPECT_EQ(lib.Point(nullptr), 0);
    // Once started, a null sentence still gives a complete document, while the object functions
    // above answer with an empty string.
    EXPECT_TRUE(WellFormed(lib.Sentence(nullptr)));
    lib.Exit();
}

// Starts without a field dictionary, so the scores come from the files imported here. The steps
// build on each other: join, rebuild, join again, then restart.
TEST(MoodLensDeliverable, DictionaryImportsInTheHostEncoding)
{
    Library lib;
    moodtest::MoodFolder folder(false);
    ASSERT_EQ(lib.Init(folder.Root().c_str(), 1), 1) << lib.Error();
    // The byte order mark must not become part of the first word, or 满意 would not be found.
    const std::string sFirst = folder.File("first.txt", u8"\xEF\xBB\xBF满意 2\n失望 -2\n");
    const std::string sSecond = folder.File("second.txt", u8"没有 Neg\n");
    // Both files stay: the second joins the first.
    EXPECT_EQ(lib.DictIO(sFirst.c_str(), sSecond.c_str(), true), 3);
    // The entry's weight of 2 comes out as a score of 1, and the negation word in the next line
    // turns it into -1.
    EXPECT_EQ(lib.Point(u8"满意"), 1);
    EXPECT_EQ(lib.Point(u8"没有满意"), -1);
    // Any non-zero overwrite rebuilds from the file alone.
    EXPECT_EQ(lib.Import(sSecond.c_str(), 2), 1);
    // The rebuild left only the negation word, so the former weight is gone.
    EXPECT_EQ(lib.Point(u8"满意"), 0);
    EXPECT_EQ(lib.Import(sFirst.c_str(), 0), 2);
    // With overwrite 0 the negation word survived the import, so it turns the negative 失望 into 1.
    EXPECT_EQ(lib.Point(u8"没有失望"), 1);
    EXPECT_EQ(lib.Import(folder.Root().c_str(), 0), 0);  // a folder is no dictionary
    lib.Exit();
    // The imports were saved with the folder: the next start has them.
    ASSERT_EQ(lib.Init(folder.Root().c_str(), 1), 1) << lib.Error();
    // No import happens after this start, so the score proves that both files were stored.
    EXPECT_EQ(lib.Point(u8"没有失望"), 1);
    lib.Exit();
}

// A dictionary file that cannot be read sets the last error, whatever the
// host encoding (the segmenter's import only logs it).
TEST(MoodLensDeliverable, UnreadableDictionarySetsTheLastError)
{
    // Code 0 passes text through and code 1 converts it, so both import paths are covered.
    for (int nCode : {0, 1}) {
        SCOPED_TRACE(nCode);
        Library lib;
        moodtest::MoodFolder folder(true);
        ASSERT_EQ(lib.Init(folder.Root().c_str(), nCode), 1) << lib.Error();
        // The code is part of the name, so a message left from the other round cannot match.
        const std::string sMissing = folder.Root() + "/missing" + std::to_string(nCode) + ".txt";
        EXPECT_EQ(lib.Import(sMissing.c_str(), 0), 0);
        EXPECT_NE(std::string(lib.Error()).find(sMissing), std::string::npos) << lib.Error();
        lib.Exit();
    }
}

TEST(MoodLensDeliverable, CodesWithoutConversionAndDamagedFieldDictionaries)
{
    Library lib;
    moodtest::MoodFolder folder(true);
    // These three codes take GBK bytes directly and declare gbk in the result.
    for (int nCode : {0, 5, 6}) {
        ASSERT_EQ(lib.Init(folder.Root().c_str(), nCode), 1) << nCode << lib.Error();
        EXPECT_GT(lib.Point(Gbk(u8"质量很好").c_str()), 0) << nCode;
        // An empty text still gets a document with its header.
        EXPECT_EQ(std::string(lib.Sentence("")).find("encoding=\"gbk\""), 20u);
        lib.Exit();
    }
    // A cut or missing field dictionary: refused with a message, or no weights.
    for (bool bCut : {true, false}) {
        // The field dictionary is a copy in this folder, so cutting or removing it does not touch
        // the generated one.
        moodtest::MoodFolder damaged(true);
        if (bCut)
            std::filesystem::resize_file(damaged.Data("FieldDict.pdat"), 1000);
        else
            std::filesystem::remove(damaged.Data("FieldDict.pdat"));
        // Either outcome is accepted: a start without weights, which must score 0, or a refusal
        // that leaves a message.
        if (lib.Init(damaged.Root().c_str(), 1) == 1) {
            EXPECT_EQ(lib.Point(u8"质量很好"), 0) << bCut;
            lib.Exit();
        } else {
            EXPECT_STRNE(lib.Error(), "") << bCut;
        }
    }
}

}  // namespace

#ifdef QV_QVSENTIMENTANALYSIS_LIBRARY
// The emotion library in the same host: each keeps its own segmenter,
// globals, encoding code and started state.
TEST(MoodLensDeliverable, SharesAHostWithTheEmotionLibrary)
{
    // Runs two libraries in one process and interleaves their calls, to show that starting,
    // failing or stopping one does not disturb the other.
    Library lib;
    void* pEmotion = dlopen(QV_QVSENTIMENTANALYSIS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(lib.handle && pEmotion) << dlerror();
    auto emotionInit = reinterpret_cast<int (*)(const char*, int)>(dlsym(pEmotion, "QVST_Init"));
    auto emotionExit = reinterpret_cast<void (*)()>(dlsym(pEmotion, "QVST_Exits"));
    auto emotionCount = reinterpret_cast<bool (*)(const char*, char*)>(dlsym(pEmotion, "QVST_GetParagraphSent"));
    auto emotionError = reinterpret_cast<const char* (*)()>(dlsym(pEmotion, "QVST_GetLastErrorMsg"));
    // Checked before use, since calling a pointer that dlsym could not find would crash the test.
    ASSERT_TRUE(emotionInit && emotionExit && emotionCount && emotionError);
    // The two globals are this library's own.
    EXPECT_NE(dlsym(lib.handle, "g_sentiment"), nullptr);
    EXPECT_EQ(dlsym(pEmotion, "g_sentiment"), nullptr);

    moodtest::MoodFolder folder(true);
    qvtest::LinkedDataRoot emotion(std::string(QV_BINARY_DIR) + "/emotion/Data");
    ASSERT_EQ(lib.Init(folder.Root().c_str(), 1), 1) << lib.Error();
    ASSERT_EQ(emotionInit(emotion.Path().c_str(), 0), 1) << emotionError();

    // UTF-8 into one, GBK into the other, side by side.
    const double dAlone = lib.Point(u8"质量很好，价格也便宜。");
    // The score must not be 0, or the comparison after the other library stops would prove
    // nothing.
    EXPECT_GT(dAlone, 0);
    char sResult[177];
    ASSERT_TRUE(emotionCount("听到这个消息，我们都高兴极了。", sResult));
    // Compares just the first 16 characters, the leading entry with its newline; what follows is
    // left open.
    EXPECT_EQ(std::string(sResult).compare(0, 16, "EMOTION_HAPPY/1\n"), 0) << sResult;

    // A failed start of one sets only its own last error.
    EXPECT_EQ(lib.Init((folder.Root() + "/absent").c_str(), 0), 0);
    EXPECT_EQ(std::string(emotionError()).find("absent"), std::string::npos) << emotionError();

    // Stopping one leaves the other working.
    emotionExit();
    // After its own stop the emotion library refuses the call, while the other still scores.
    EXPECT_FALSE(emotionCount("我们都高兴极了。", sResult));
    EXPECT_EQ(lib.Point(u8"质量很好，价格也便宜。"), dAlone);
    EXPECT_EQ(lib.Exit(), 1);
    // The emotion library starts again after both have stopped, so the earlier stop left nothing
    // behind that blocks it.
    ASSERT_EQ(emotionInit(emotion.Path().c_str(), 0), 1) << emotionError();
    EXPECT_TRUE(emotionCount("我们都高兴极了。", sResult));
    emotionExit();
    dlclose(pEmotion);
}
#endif
