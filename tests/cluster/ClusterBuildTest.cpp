/*
 * Runs the clustering library through its CLUS_ functions: texts or files are added under a
 * signature, the result XML is requested and parsed back into clusters, and the tests compare
 * features, documents and copied files. The library keeps its state behind global functions, so a
 * test goes through CLUS_Init, the additions, the result and CLUS_Exit in that order. The fixture
 * class does this for GBK with a small data folder; the encoding tests do it themselves and are
 * skipped without the generated data. XmlElementText and SafeFolderName are tested directly with
 * tables.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "Cluster/API/Cluster.h"
#include "ClusterFixture.h"
#include "ClusterResultParse.h"
#include "CodeTrans/CodeTrans.h"
#include "Utility/CodeTran.h"
#include "QVCluster.h"
#include "Utility/StrUtility.h"

namespace {

using clustertest::Cluster;

// k occurrences of 银行利率 between stop words: the one phrase of a text.
std::string Occurrences(int k)
{
    std::string s;
    // Occurrences(2) gives 银行利率，银行利率，. The number of copies is the count by which a cluster ranks
    // its documents.
    for (int i = 0; i < k; ++i) s += "银行利率，";
    return s;
}

std::vector<std::string> DirEntries(const std::string& sDir)
{
    // A folder that cannot be opened gives an empty list, just like an empty folder. The order is
    // the one readdir delivers, so callers must not rely on it.
    std::vector<std::string> vec;
    if (DIR* d = opendir(sDir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") vec.push_back(e->d_name);
        closedir(d);
    }
    return vec;
}

// Returns the first cluster whose feature begins with the given text, or null. The pointer refers
// into vec, so the vector must stay alive and unchanged. Callers end the text with a blank, which
// stops it from matching a longer first phrase.
const Cluster* FindCluster(const std::vector<Cluster>& vec, const std::string& sFeatureStart)
{
    for (const Cluster& c : vec)
        if (c.sFeature.compare(0, sFeatureStart.size(), sFeatureStart) == 0) return &c;
    return nullptr;
}

struct ClusterBuildTest : ::testing::Test {
    clustertest::DataFolder folder;
    void SetUp() override
    {
        // With this fixture's folder the expected return is -2, and the library can still be used;
        // the encoding tests link the code tables and expect 1.
        ASSERT_EQ(CLUS_Init(folder.Root().c_str(), 0), -2) << CLUS_GetLastErrorMsg();
        // The first number limits the seeds looked at, the second the documents listed per
        // cluster. Both start far above what the tests add, so a limit takes effect just where a
        // test lowers it.
        ASSERT_TRUE(CLUS_SetParameter(2000, 2000));
    }
    void TearDown() override { CLUS_Exit(); }
    // Checks on each call that the XML is well formed, so the tests below need not. With a folder
    // given, the library also copies the clusters' files into subfolders of it.
    std::string Result(const char* sFolder = nullptr)
    {
        ::testing::internal::CaptureStdout();
        std::string s = CLUS_GetLatestResultE(sFolder);
        ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(clustertest::WellFormed(s)) << s;
        return s;
    }
};

TEST_F(ClusterBuildTest, NothingAdded)
{
    const std::string s = Result();
    // The whole text is compared, line breaks included; code 0 from SetUp is what makes the
    // declaration say gbk.
    EXPECT_EQ(s,
              "<?xml version=\"1.0\" encoding=\"gbk\" standalone=\"yes\" ?>\n<QVCluster-Result>\n\n<clusnum>0</clusnum>\n"
              "\n</QVCluster-Result>\n");
}

// Without a signed document the phrases have no documents: each counts as a
// seed looked at, none gives a cluster.
TEST_F(ClusterBuildTest, SeedsWithoutDocumentsCountButGiveNoCluster)
{
    ASSERT_TRUE(CLUS_AddContent("银行利率，人民银行利率，", ""));
    const std::string s = Result();
    // clusnum counts seeds, so it can exceed the number of cluster elements; here it is positive
    // with none written.
    EXPECT_GT(clustertest::ClusNum(s), 0) << s;
    EXPECT_TRUE(clustertest::ParseClusters(s).empty()) << s;
    ASSERT_TRUE(CLUS_SetParameter(1, 2000));
    // The result is built anew under the lowered limit, without adding the text again.
    EXPECT_EQ(clustertest::ClusNum(Result()), 1);
    ASSERT_TRUE(CLUS_SetParameter(2000, 2000));
}

TEST_F(ClusterBuildTest, DocumentLimitListsTheHighestCounts)
{
    // Document dk holds the phrase k times, so the limit of 3 must keep d5, d4 and d3 and drop the
    // two lowest counts.
    for (int k = 1; k <= 5; ++k) ASSERT_TRUE(CLUS_AddContent(Occurrences(k).c_str(), ("d" + std::to_string(k)).c_str()));
    ASSERT_TRUE(CLUS_SetParameter(2000, 3));
    qvtest::TempDir out;
    const std::string s = Result(out.Path().c_str());
    const std::vector<Cluster> vec = clustertest::ParseClusters(s);
    // Every phrase here has documents, so the seed count and the number of clusters agree.
    EXPECT_EQ(clustertest::ClusNum(s), static_cast<int>(vec.size()));
    const Cluster* c = FindCluster(vec, "银行利率 ");
    ASSERT_NE(c, nullptr) << s;
    EXPECT_EQ(c->nNum, 3);
    EXPECT_EQ(c->vecDocs, (std::vector<std::string>{"d5", "d4", "d3"})) << s;
    std::string sLabel = c->sFeature;
    // A feature ends in a blank, which the folder name does not have.
    sLabel.pop_back();
    const std::vector<std::string> vecDirs = DirEntries(out.Path());
    EXPECT_NE(std::find(vecDirs.begin(), vecDirs.end(), "DocCount-3-" + sLabel), vecDirs.end());
    // The limit holds for every cluster, not just the one looked up, and a cluster without
    // documents is not written.
    for (const Cluster& x : vec) {
        EXPECT_LE(x.nNum, 3);
        EXPECT_GE(x.nNum, 1);
    }
}

TEST_F(ClusterBuildTest, EqualCountsOfNumericSignaturesByGreaterNumber)
{
    for (const char* sig : {"7", "12", "8"}) ASSERT_TRUE(CLUS_AddContent(Occurrences(2).c_str(), sig));
    const std::string s = Result();
    const std::vector<Cluster> vec = clustertest::ParseClusters(s);
    const Cluster* c = FindCluster(vec, "银行利率 ");
    ASSERT_NE(c, nullptr) << s;
    // The counts are equal, so the signatures decide, compared as numbers: 12, 8, 7. Compared as
    // text from high to low they would come out as 8, 7, 12.
    EXPECT_EQ(c->vecDocs, (std::vector<std::string>{"12", "8", "7"})) << s;
}

TEST_F(ClusterBuildTest, SignaturesAreEscapedOnce)
{
    ASSERT_TRUE(CLUS_AddContent(Occurrences(2).c_str(), "a<b&amp;c>\x01"));
    ASSERT_TRUE(CLUS_AddContent(Occurrences(2).c_str(), "plain"));
    const std::string s = Result();
    // The signature is plain text, so its own "&amp;" turns into "&amp;amp;", and a reader of the
    // XML gets the original characters back. The control byte, which XML 1.0 does not allow,
    // becomes a blank.
    EXPECT_NE(s.find("<doc>a&lt;b&amp;amp;c&gt; </doc>"), std::string::npos) << s;
}

TEST_F(ClusterBuildTest, FilesAreCopiedUnderTheirLastPathPart)
{
    qvtest::TempDir docs, out;
    mkdir(docs.File("sub").c_str(), 0755);
    const std::string sSlash = docs.File("sub/one.txt");
    // On Linux a backslash is an ordinary character in a file name, so this file lies directly in
    // docs; its copy is still named by the part after the backslash.
    const std::string sBackslash = docs.File("sub\\two.txt");
    qvtest::WriteAll(sSlash, "one");
    qvtest::WriteAll(sBackslash, "two");
    ASSERT_TRUE(CLUS_AddContent(Occurrences(2).c_str(), sSlash.c_str()));
    ASSERT_TRUE(CLUS_AddContent(Occurrences(2).c_str(), sBackslash.c_str()));
    const std::vector<Cluster> vec = clustertest::ParseClusters(Result(out.Path().c_str()));
    const Cluster* c = FindCluster(vec, "银行利率 ");
    ASSERT_NE(c, nullptr);
    std::string sLabel = c->sFeature;
    sLabel.pop_back();
    const std::string sDir = out.File("DocCount-2-" + sLabel);
    struct stat st;
    ASSERT_EQ(stat(sDir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(qvtest::ReadAll(sDir + "/one.txt"), "one");
    EXPECT_EQ(qvtest::ReadAll(sDir + "/two.txt"), "two");
}

TEST_F(ClusterBuildTest, AtMostNinePhrasesDescribeACluster)
{
    const std::string sText =
        "中国人民，银行利率，系统配置，文件网络，服务程序，安装发布，消息经济，增长市场，价格软件，版本更新，用户数据，库存政策，";
    // The text offers twelve phrases, more than a feature may list, and the three identical
    // documents put all of them into every cluster.
    for (const char* sig : {"a", "b", "c"}) ASSERT_TRUE(CLUS_AddContent(sText.c_str(), sig));
    const std::vector<Cluster> vec = clustertest::ParseClusters(Result());
    ASSERT_FALSE(vec.empty());
    for (const Cluster& c : vec) {
        std::vector<std::string> vecWords;
        gfn_bSplit(c.sFeature.c_str(), vecWords, " ");
        EXPECT_GE(vecWords.size(), 9u) << c.sFeature;
        // The tenth piece leaves room for an empty one after the blank that ends a feature.
        EXPECT_LE(vecWords.size(), 10u) << c.sFeature;
        EXPECT_EQ(c.nNum, 3);
    }
}

TEST_F(ClusterBuildTest, PathLikeLabelMakesOneFolderInside)
{
    qvtest::TempDir out;
    // The output goes one level down, so a folder created through "../" would show up beside
    // "inside" in the outer folder.
    const std::string sInside = out.File("inside");
    mkdir(sInside.c_str(), 0755);
    for (const char* sig : {"a", "b", "c"})
        ASSERT_TRUE(CLUS_AddContent(("中国../x，人民../x。市场../x，" + std::string(sig)).c_str(), sig));
    const std::vector<Cluster> vec = clustertest::ParseClusters(Result(sInside.c_str()));
    // Makes sure that ../x really became a label; otherwise the folder checks below would pass
    // without testing anything.
    ASSERT_NE(FindCluster(vec, "../x "), nullptr);
    EXPECT_EQ(DirEntries(out.Path()), std::vector<std::string>{"inside"});
    bool bFound = false;
    for (const std::string& s : DirEntries(sInside)) {
        EXPECT_EQ(s.find('/'), std::string::npos);
        EXPECT_EQ(s.find(".."), std::string::npos) << s;
        // 11 is the length of "DocCount-3-".
        bFound = bFound || s.compare(0, 11, "DocCount-3-") == 0;
    }
    EXPECT_TRUE(bFound);
}

TEST(ClusterText, XmlElementText)
{
    struct Case {
        std::string sIn;
        int nEncoding;
        std::string sOut;
    };
    // Encoding 0 is GBK, 1 UTF-8 and 2 Big5. What is not a valid character becomes a blank: the
    // two bytes ff fe give two blanks in GBK, while the three bytes of U+FFFE are one UTF-8
    // character and give one. The tab stays, as XML allows it.
    const Case cases[] = {
        {"a<b>&c", 0, "a&lt;b&gt;&amp;c"},
        {"\x01\tx\x1f", 0, " \tx "},
        {"中国", 0, "中国"},
        {"\x81", 0, " "},                         // a lead byte without its trail
        {"\xff\xfe", 0, "  "},                    // no GBK
        {u8"中\xc3", 1, std::string(u8"中") + " "},  // cut UTF-8
        {"\xef\xbf\xbe", 1, " "},                 // U+FFFE
        {"\xa4\xa4", 2, "\xa4\xa4"},              // Big5 中
    };
    for (const Case& c : cases) EXPECT_EQ(XmlElementText(c.sIn, c.nEncoding), c.sOut) << c.sIn;
}

TEST(ClusterText, SafeFolderName)
{
    struct Case {
        std::string sIn;
        int nEncoding;
        size_t nMax;
        std::string sOut;
    };
    // Two dots in a row are replaced, a single one stays: "../x" becomes "___x" but ".d" is kept.
    // nMax counts bytes and a character is not split: "ab中国" in GBK has 6 bytes, so a limit of 5
    // leaves "ab中" with 4. In UTF-8 "ab中" has 5 bytes and the next character would exceed 6.
    const Case cases[] = {
        {"DocCount-1-../x", 0, 255, "DocCount-1-___x"},
        {"a\\b/c\x01.d", 0, 255, "a_b_c_.d"},
        {"\x81\x5c", 0, 255, "\x81\x5c"},    // a GBK character whose trail is '\'
        {"ab中国", 0, 5, "ab中"},
        {std::string("ab") + u8"中国", 1, 6, std::string("ab") + u8"中"},
    };
    for (const Case& c : cases) EXPECT_EQ(SafeFolderName(c.sIn, c.nEncoding, c.nMax), c.sOut) << c.sIn;
}

// The declaration names the encoding the text is in, which xmllint checks.
TEST(ClusterEncodings, DeclarationFollowsTheCode)
{
    if (!clustertest::GeneratedDataExists()) GTEST_SKIP() << "no generated data folder";
    struct Case {
        int nCode;
        const char* sDeclared;
    };
    for (const Case& c : {Case{0, "gbk"}, Case{1, "utf-8"}, Case{2, "big5"}}) {
        clustertest::DataFolder folder;
        // The code tables have to be in the data folder before CLUS_Init, which then returns 1.
        folder.LinkCodeTables();
        ASSERT_EQ(CLUS_Init(folder.Root().c_str(), c.nCode), 1) << c.nCode << CLUS_GetLastErrorMsg();
        // For code 0 the translator is created with code 1 merely to have a valid one; host then
        // returns the GBK text without using it.
        CCodeTran translator(folder.Data().c_str(), c.nCode ? c.nCode : 1);
        auto host = [&](const std::string& sGBK) {
            std::string s = sGBK;
            if (c.nCode) translator.GBKToCode(sGBK.c_str(), s);
            return s;
        };
        for (int k = 0; k < 3; ++k)
            ASSERT_TRUE(CLUS_AddContent(host(Occurrences(2)).c_str(), host("文件" + std::to_string(k)).c_str()));
        // Bytes that are no text of the host's encoding, in texts and signatures.
        ASSERT_TRUE(CLUS_AddContent(("\xff\xc3(" + host(Occurrences(2)) + "\xed\xa0\x80").c_str(), "bad\xff\xc3"));
        ::testing::internal::CaptureStdout();
        const std::string s = CLUS_GetLatestResultE(nullptr);
        ::testing::internal::GetCapturedStdout();
        CLUS_Exit();
        // The declaration starts with <?xml version="1.0" and a blank, which is 20 bytes, so the
        // encoding must come directly after the version.
        EXPECT_EQ(s.find(std::string("encoding=\"") + c.sDeclared + "\""), 20u) << s;
        EXPECT_TRUE(clustertest::WellFormed(s)) << s;
        const std::vector<Cluster> vec = clustertest::ParseClusters(s);
        // Big5 text converts to traditional GBK characters, which the
        // fixture's dictionary lacks; its phrase is then shorter.
        const Cluster* p = FindCluster(vec, host(c.nCode == 2 ? "利率 " : "银行利率 "));
        ASSERT_NE(p, nullptr) << c.nCode << s;
        // Three plain documents and the one with the stray bytes, which must not cost it its
        // phrase.
        EXPECT_EQ(p->vecDocs.size(), 4u);
        // The signature must come back in the host's encoding, the one it was added in.
        EXPECT_NE(std::find(p->vecDocs.begin(), p->vecDocs.end(), host("文件1")), p->vecDocs.end());
    }
}

// A file's signature is its name in the encoding the result is written in.
TEST(ClusterEncodings, FileSignaturesInTheDeclaredEncoding)
{
    if (!clustertest::GeneratedDataExists()) GTEST_SKIP() << "no generated data folder";
    for (int nCode : {1, 2, 3}) {
        clustertest::DataFolder folder;
        folder.LinkCodeTables();
        ASSERT_EQ(CLUS_Init(folder.Root().c_str(), nCode), 1) << nCode << CLUS_GetLastErrorMsg();
        CCodeTran translator(folder.Data().c_str(), nCode);
        // Converts the GBK literals of this source into the encoding under test.
        auto host = [&](const std::string& sGBK) {
            std::string s;
            translator.GBKToCode(sGBK.c_str(), s);
            return s;
        };
        qvtest::TempDir dir;
        std::vector<std::string> vecWant;
        for (int k = 0; k < 3; ++k) {
            // The file system's names are UTF-8.
            const std::string sGBK = dir.File("文件" + std::to_string(k) + ".txt");
            std::string sName;
            ANSIToUTF8(sGBK.c_str(), sName);
            // The name is in UTF-8 for the file system, while the content is in the encoding
            // passed to CLUS_Init; the two differ for codes other than 1.
            qvtest::WriteAll(sName, host(Occurrences(2)));
            ASSERT_TRUE(CLUS_AddFile(sName.c_str())) << sName;
            // The signature is the complete path, converted from GBK to the host's encoding, and
            // not the UTF-8 name the file was added by.
            vecWant.push_back(host(sGBK));
        }
        ::testing::internal::CaptureStdout();
        const std::string s = CLUS_GetLatestResultE(nullptr);
        ::testing::internal::GetCapturedStdout();
        CLUS_Exit();
        // A document can appear in several clusters, so the names are gathered in a set, which
        // also makes their order irrelevant.
        std::set<std::string> setDocs;
        for (const Cluster& c : clustertest::ParseClusters(s)) setDocs.insert(c.vecDocs.begin(), c.vecDocs.end());
        EXPECT_EQ(setDocs, std::set<std::string>(vecWant.begin(), vecWant.end())) << nCode << s;
    }
}

// A UTF-8 host reads its own file names back in the error texts.
TEST(ClusterEncodings, Utf8FileNamesInErrorTexts)
{
    if (!clustertest::GeneratedDataExists()) GTEST_SKIP() << "no generated data folder";
    clustertest::DataFolder folder;
    folder.LinkCodeTables();
    ASSERT_EQ(CLUS_Init(folder.Root().c_str(), 1), 1) << CLUS_GetLastErrorMsg();
    CCodeTran translator(folder.Data().c_str(), 1);
    qvtest::TempDir dir;
    std::string sMissing, sNoFolder;
    translator.GBKToCode(dir.File("缺少的文件.txt").c_str(), sMissing);
    // The folder 没有 is not created, so the result file inside it cannot be opened.
    translator.GBKToCode(dir.File("没有/结果.xml").c_str(), sNoFolder);
    EXPECT_FALSE(CLUS_AddFile(sMissing.c_str()));
    EXPECT_EQ(std::string(CLUS_GetLastErrorMsg()), "Error read file " + sMissing);
    ASSERT_TRUE(CLUS_AddContent("a", "a"));
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(CLUS_GetLatestResult(sNoFolder.c_str(), nullptr));
    ::testing::internal::GetCapturedStdout();
    // The message and the name follow each other without a blank, and the name must be byte for
    // byte the UTF-8 text that was passed in.
    EXPECT_EQ(std::string(CLUS_GetLastErrorMsg()), "failed open result file" + sNoFolder);
    CLUS_Exit();
}

}  // namespace
