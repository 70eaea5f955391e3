// Input a host should not send but may: null and empty texts, invalid UTF-8,
// stray GBK lead bytes, one line of 10 MB, and data folders with truncated
// or garbled files. Every call gives a clear error or a sane result.
// Texts run on the generated data folder (<build>/Data).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CodeTrans/CodeTrans.h"
#include "KALPEDataFolder.h"
#include "LinkedDataRoot.h"
#include "MORVALE/API/KALPE_API.h"
#include "MORVALE/API/KALPE_Keyword.h"
#include "TestSupport.h"
#include "TextCodes.h"

namespace {

// The generated folder under one encoding code, logging off.
class GeneratedFolder {
public:
    explicit GeneratedFolder(int nCode)
    {
        m_bStarted = KALPE_Init(qvtest::BinaryDir().c_str(), nCode) == 1;
        g_bLog = false;
    }
    ~GeneratedFolder() { KALPE_Exit(); }
    bool Started() const { return m_bStarted; }

private:
    bool m_bStarted;
};

using qvtest::Utf8;

bool IsValidUtf8(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// The records of a text: every one inside it, in order, none overlapping.
// Returns the record texts; a fault gives a line starting with "!".
std::vector<std::string> RecordTexts(const std::string& sText)
{
    int n = -1;
    const result_t* p = KALPE_ParagraphProcessA(sText.c_str(), &n, true);
    std::vector<std::string> words;
    if (n > 0 && !p) return {"! null records"};
    int nEnd = 0;
    for (int i = 0; i < n; ++i) {
        const result_t& r = p[i];
        if (r.start < nEnd || r.length < 0 || static_cast<size_t>(r.start) + r.length > sText.size())
            return {"! record " + std::to_string(i) + " at " + std::to_string(r.start) + "+" + std::to_string(r.length)};
        words.push_back(sText.substr(r.start, r.length));
        nEnd = r.start + r.length;
    }
    return words;
}

bool Has(const std::vector<std::string>& v, const std::string& s)
{
    for (const std::string& w : v)
        if (w == s) return true;
    return false;
}

TEST(BadInput, NullAndEmptyTextsUnderEveryEncodingCode)
{
    for (int nCode : {0, 1, -1}) {
        GeneratedFolder data(nCode);
        ASSERT_TRUE(data.Started()) << nCode << ": " << g_sLastErrorMessage.str();
        for (const char* s : {static_cast<const char*>(nullptr), ""}) {
            const std::string sName = std::to_string(nCode) + (s ? " empty" : " null");
            EXPECT_STREQ(KALPE_ParagraphProcess(s, 1), "") << sName;
            int n = 7;
            EXPECT_EQ(KALPE_ParagraphProcessA(s, &n, true), nullptr) << sName;
            EXPECT_EQ(n, 0) << sName;
            EXPECT_EQ(KALPE_GetParagraphProcessAWordCount(s), 0) << sName;
            EXPECT_STREQ(KALPE_Tokenizer4IR(s, true), "null") << sName;
            EXPECT_STREQ(KALPE_FinerSegment(s), "") << sName;
            EXPECT_EQ(KALPE_AddUserWord(s), -1) << sName;
            EXPECT_EQ(KALPE_DelUsrWord(s), -1) << sName;
            EXPECT_EQ(KALPE_IsUserWord(s, true), 0) << sName;
            EXPECT_EQ(KALPE_IsUserWord(s, false), 0) << sName;
            EXPECT_EQ(KALPE_IsWord(s), 0) << sName;
            const char* sPOS = KALPE_GetWordPOS(s);
            EXPECT_TRUE(sPOS && !*sPOS) << sName;
            EXPECT_EQ(KALPE_FileProcess(s, s, 1), 0) << sName;
            EXPECT_EQ(KALPE_ImportUserDict(s, true), 0u) << sName;
            EXPECT_EQ(KALPE_ImportKeyBlackList(s, s), 0u) << sName;
            EXPECT_EQ(KALPE_FingerPrint(s), 0u) << sName;
            for (const char* sList : {KALPE_GetKeyWords(s, 10, 1), KALPE_GetNewWords(s, 10, 2),
                                      KALPE_GetFileKeyWords(s, 10, 0), KALPE_WordFreqStat(s, true)})
                EXPECT_NE(sList, nullptr) << sName;
        }
        // The count is optional for the caller.
        EXPECT_NE(KALPE_ParagraphProcessA("x", nullptr, true), nullptr);
        EXPECT_GE(KALPE_GetUniProb(nullptr), 0);
        EXPECT_NE(KALPE_GetEngWordOrign(nullptr), nullptr);
    }
}

// A folder named where a file is read fails as a missing file does: an
// import with overwrite keeps the words in use and their saved files, and
// the file calls report nothing read.
TEST(BadInput, FolderNamedForAFile)
{
    qvtest::LinkedDataRoot root;
    ASSERT_EQ(KALPE_Init(root.Path().c_str(), 0), 1) << g_sLastErrorMessage.str();
    g_bLog = false;
    const std::string sWord = qvtest::Gbk(u8"云启智联");
    const std::string sDict = root.Path() + "/dict.txt";
    qvtest::WriteAll(sDict, sWord + " n\n");
    ASSERT_EQ(KALPE_ImportUserDict(sDict.c_str(), true), 1u);
    ASSERT_EQ(KALPE_IsUserWord(sWord.c_str(), true), 1);
    const std::string sFolder = root.Path();
    EXPECT_EQ(KALPE_ImportUserDict(sFolder.c_str(), true), 0u);
    EXPECT_EQ(KALPE_IsUserWord(sWord.c_str(), true), 1);
    EXPECT_EQ(KALPE_ImportKeyBlackList(sFolder.c_str(), ""), 0u);
    EXPECT_EQ(KALPE_NWI_Start(), 1);
    EXPECT_EQ(KALPE_NWI_AddFile(sFolder.c_str()), 0);
    EXPECT_EQ(KALPE_FileProcess(sFolder.c_str(), (sFolder + "/out.txt").c_str(), 1), 0);
    KALPE_Exit();
}

// The keyword finder's calls before start-up (the segmenter's own are
// covered with start-up).
TEST(BadInput, KeywordCallsBeforeStartUp)
{
    ASSERT_FALSE(g_bActive);
    EXPECT_EQ(KALPE_FingerPrint("中国人民"), 0u);
    EXPECT_EQ(KALPE_NWI_Start(), 0);
    EXPECT_EQ(KALPE_NWI_AddMem("中国人民"), 0);
    EXPECT_EQ(KALPE_NWI_AddFile("x.txt"), 0);
    EXPECT_EQ(KALPE_NWI_Complete(), 0);
    EXPECT_EQ(KALPE_NWI_Result2UserDict(), 0);
    for (const char* s : {KALPE_NWI_GetResult(1), KALPE_NWI_GetKeyWordResult(10, 1), KALPE_WordFreqStat("中国", true),
                          KALPE_FileWordFreqStat("x.txt", true), KALPE_GetKeyWords("中国人民", 10, 1),
                          KALPE_GetFileKeyWords("x.txt", 10, 1), KALPE_GetNewWords("中国人民", 10, 1),
                          KALPE_GetFileNewWords("x.txt", 10, 1)})
        EXPECT_STREQ(s, "");
}

TEST(BadInput, InvalidUtf8KeepsTheValidWordsAndStaysInsideTheText)
{
    // Under detection "FF FE" anywhere marks a wide text, so it is left out there.
    const std::string sBad[] = {"\xC3(", "\xED\xA0\x80", "\x80", "\xF8\x88\x80\x80\x80", "\xFF\xFE"};
    for (int nCode : {1, -1}) {
        GeneratedFolder data(nCode);
        ASSERT_TRUE(data.Started()) << g_sLastErrorMessage.str();
        for (const std::string& sJunk : sBad) {
            if (nCode == -1 && sJunk == "\xFF\xFE") continue;
            // Junk between words, and a sequence cut off at the end.
            const std::string sText = Utf8("中国人民") + sJunk + Utf8("银行发布数据") + "\xE4\xB8";
            const std::vector<std::string> words = RecordTexts(sText);
            ASSERT_FALSE(words.empty());
            EXPECT_NE(words[0][0], '!') << nCode << ": " << words[0];
            for (const char* w : {"中国", "人民", "银行", "发布", "数据"})
                EXPECT_TRUE(Has(words, Utf8(w))) << nCode << " " << w;
            const std::string sTagged = KALPE_ParagraphProcess(sText.c_str(), 1);
            EXPECT_TRUE(IsValidUtf8(sTagged)) << nCode;
            EXPECT_NE(sTagged.find(Utf8("银行/n")), std::string::npos) << nCode << ": " << sTagged;
        }
    }
}

TEST(BadInput, LoneGBKLeadBytes)
{
    struct Case {
        std::string sText;
        std::vector<std::string> words;  // expected among the records
    } cases[] = {
        {"中国人民\x81", {"中国", "人民", "\x81"}},
        {"\xB0", {"\xB0"}},
        // A lead byte before an ASCII byte that is no trail byte of GBK.
        {"中国\x81 发布数据", {"中国", "发布", "数据"}},
        {"中国\xFE\x0D\x0A发布数据", {"中国", "发布", "数据"}},
        {"数据\x81", {"数据", "\x81"}},
    };
    for (int nCode : {0, -1}) {
        GeneratedFolder data(nCode);
        ASSERT_TRUE(data.Started()) << g_sLastErrorMessage.str();
        for (const Case& c : cases) {
            const std::vector<std::string> words = RecordTexts(c.sText);
            ASSERT_FALSE(words.empty());
            EXPECT_NE(words[0][0], '!') << words[0];
            for (const std::string& w : c.words) EXPECT_TRUE(Has(words, w)) << nCode << ": " << Utf8(w);
            const std::string sTagged = KALPE_ParagraphProcess(c.sText.c_str(), 1);
            EXPECT_FALSE(sTagged.empty());
            if (nCode == -1) {
                EXPECT_TRUE(IsValidUtf8(sTagged)) << sTagged;
            }
        }
    }
}

// One line of about 10 MB without a line break: every sentence segments as
// it does alone, and every record lies inside the text.
TEST(BadInput, TenMegabyteSingleLine)
{
    const std::string sSentence = "国家统计局今天发布数据，全国粮食总产量再创新高。";
    for (int nCode : {0, 1}) {
        GeneratedFolder data(nCode);
        ASSERT_TRUE(data.Started()) << g_sLastErrorMessage.str();
        const std::string sUnit = nCode == 1 ? Utf8(sSentence) : sSentence;
        const std::vector<std::string> unit = RecordTexts(sUnit);
        ASSERT_GE(unit.size(), 8u);
        const size_t nRepeat = 10 * 1000 * 1000 / sUnit.size();
        std::string sText;
        sText.reserve(nRepeat * sUnit.size());
        for (size_t i = 0; i < nRepeat; ++i) sText += sUnit;

        int n = 0;
        const result_t* p = KALPE_ParagraphProcessA(sText.c_str(), &n, true);
        ASSERT_EQ(static_cast<size_t>(n), nRepeat * unit.size()) << nCode;
        ASSERT_NE(p, nullptr);
        const size_t nLast = static_cast<size_t>(n) - 1;
        EXPECT_EQ(sText.substr(p[nLast].start, p[nLast].length), unit.back());
        EXPECT_EQ(static_cast<size_t>(p[nLast].start + p[nLast].length), sText.size());
        const size_t nMiddle = (nRepeat / 2) * unit.size() + 3;
        EXPECT_EQ(sText.substr(p[nMiddle].start, p[nMiddle].length), unit[3]);
        EXPECT_EQ(static_cast<size_t>(p[nMiddle].start), (nRepeat / 2) * sUnit.size() + (p[3].start - p[0].start));

        if (nCode == 0) {
            const std::string sUnitTagged = KALPE_ParagraphProcess(sUnit.c_str(), 1);
            const std::string sTagged = KALPE_ParagraphProcess(sText.c_str(), 1);
            ASSERT_EQ(sTagged.size(), nRepeat * sUnitTagged.size());
            EXPECT_EQ(sTagged.substr(sTagged.size() - sUnitTagged.size()), sUnitTagged);
        }
    }
}

// Files the other start-up tests garble as a whole, cut short instead: the
// counts at their head promise more than the file holds.
TEST(BadInput, TruncatedOrGarbledDataFilesStopStartUp)
{
    struct Case {
        const char* sFile;
        int nCode;
        std::string sConfigureKeys;
        bool bGarble;  // garbage instead of the first half
    } cases[] = {
        {"CoreDict.pdat", 0, "", false},
        {"CoreDict.unig", 0, "", false},
        {"BiWord.big", 0, "", false},
        {"CoreDict.pos", 0, "", false},
        {"KALPE.ctx", 0, "", false},
        {"charset.type", 0, "", false},
        {"nr.role", 0, "<Person>on</Person>", false},
        {"nr.ctx", 0, "<Person>on</Person>", true},
        {"nr.fsa", 0, "<Person>on</Person>", true},
        {"UTF8.pdat", 1, "", true},
        {"UTF8.wordlist", 1, "", false},
        {"UTF2GBKA.map", 1, "", true},
        {"CodeTrans.model", -1, "", true},
        {"CodeTrans.model", -1, "", false},
    };
    for (const Case& c : cases) {
        kalpetest::DataFolder data(kalpetest::Configure(c.sConfigureKeys));
        if (c.nCode == 1) data.WriteUtf8Translator();
        if (c.nCode == -1)
            qvtest::WriteAll(data.Data("CodeTrans.model"), qvtest::ReadAll(qvtest::BinaryDir() + "/Data/CodeTrans.model"));
        const std::string sPath = data.Data(c.sFile);
        const std::string sWhole = qvtest::ReadAll(sPath);
        ASSERT_GT(sWhole.size(), 8u) << c.sFile;
        qvtest::WriteAll(sPath, c.bGarble ? std::string(sWhole.size(), '\x7F') : sWhole.substr(0, sWhole.size() / 2));
        EXPECT_EQ(KALPE_Init(data.Root().c_str(), c.nCode), 0) << c.sFile;
        EXPECT_FALSE(g_bActive) << c.sFile;
        EXPECT_FALSE(g_bInitStart) << c.sFile;
        EXPECT_EQ(g_pCoreDict, nullptr) << c.sFile;
        EXPECT_EQ(g_pCodeTranslator, nullptr) << c.sFile;
        EXPECT_STREQ(KALPE_ParagraphProcess("中国", 1), "") << c.sFile;
        KALPE_Exit();
    }
}

TEST(BadInput, GarbledOptionalDictionariesAreDroppedWithAMessage)
{
    kalpetest::DataFolder data(kalpetest::Configure("<UserDict>on</UserDict><FieldDict>on</FieldDict>"));
    qvtest::WriteAll(data.Data("UserDict.pdat"), std::string(4096, '\xA5'));
    qvtest::WriteAll(data.Data("FieldDict.pdat"), std::string(100, '\x01'));
    qvtest::WriteAll(data.Data("FieldDict.pos"), "no list");
    ASSERT_EQ(KALPE_Init(data.Root().c_str(), 0), 1) << g_sLastErrorMessage.str();
    EXPECT_EQ(g_pUserDict, nullptr);
    EXPECT_EQ(g_pFieldDict, nullptr);
    EXPECT_EQ(g_pFieldPOS, nullptr);
    EXPECT_STREQ(KALPE_ParagraphProcess("中国人民很好", 1), "中国/ns 人民/n 很/d 好/a ");
    // A user word still starts a dictionary of its own.
    EXPECT_EQ(KALPE_AddUserWord("很好 Neg"), 1);
    EXPECT_STREQ(KALPE_ParagraphProcess("中国人民很好", 1), "中国/ns 人民/n 很好/Neg ");
    KALPE_Exit();
}

TEST(BadInput, ConfigurationThatIsNoXml)
{
    const std::string sLogOff = "<Log>off</Log>";
    for (const std::string& sConf : {sLogOff + std::string("\x00\x01\x02\xFF<TagSet>", 12),
                                     "<Configure>" + sLogOff + "<TagSet>tags.map", sLogOff + std::string(70000, '<')}) {
        kalpetest::DataFolder data(sConf);
        // Unreadable keys take their defaults: tags on, person names on (the
        // fixture has their tables), and a tag map that cannot be named.
        const int nStarted = KALPE_Init(data.Root().c_str(), 0);
        if (nStarted == 1) {
            EXPECT_NE(KALPE_ParagraphProcess("中国人民", 0), nullptr);
        } else {
            // Also before a store exists the text is the library's.
            EXPECT_STREQ(KALPE_GetLastErrorMsg(), g_sLastErrorMessage.str().c_str());
            EXPECT_NE(g_sLastErrorMessage.str(), "");
            EXPECT_FALSE(g_bInitStart);
        }
        KALPE_Exit();
    }
}

}  // namespace
