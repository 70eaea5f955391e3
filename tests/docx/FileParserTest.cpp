// Text extraction from real files of each kind, archives and mails, through
// the converter programs installed into the build's data folder.

#include <gtest/gtest.h>
#include <json/json.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "CodeTrans/CodeTrans.h"
#include "DocxTestUtil.h"
#include "FileParser/FileParser.h"
#include "TestSupport.h"
#include "TextCodes.h"
#include "Utility/Global.h"
#include "Utility/Process.h"

namespace {

// One sentence needs multi-byte characters and the other is plain ASCII, so a wrong encoding
// spoils the first while the second still matches. Extracted text is expected in UTF-8 whatever
// the encoding of the source file.
const char kSentenceCn[] = u8"本报告记录了设备的年度检查结果";
const char kSentenceEn[] = "The inspection found no defects in the main pump.";
// Blanks, quotes, a leading dash and a semicolon: a shell would run "touch".
const char kNastyStem[] = "-r a'b\"c; touch PWNED";

class FileParserTest : public ::testing::Test {
protected:
    // Runs before each test, so the global path is set by the time a parser is made. It is not put
    // back afterwards.
    void SetUp() override { g_sDataPath = qvtest::BinaryDir() + "/Data"; }

    // Builds the path and does not check it. The tests look with access() whether the fixture
    // exists before they read it.
    std::string Fixture(const std::string& sExt) const {
        return qvtest::BinaryDir() + "/Data/extract/extract." + sExt;
    }

    // The folder holds only what the test put there.
    static std::vector<std::string> Listing(const std::string& sDir) {
        std::vector<std::string> v;
        // The names come back with the folder in front, which is why tests compare them with full
        // paths.
        gfn_vScanFiles(sDir.c_str(), v, "*");
        return v;
    }
};

bool Contains(const std::string& s, const std::string& sPart) { return s.find(sPart) != std::string::npos; }

// A spreadsheet package with one shared-string cell per text.
bool WriteXlsx(const std::string& sPath, const std::vector<std::string>& vecCells) {
    // Just the two parts needed for the cell text are written; there is no workbook part and no
    // content type list.
    const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    std::string sShared = "<sst " + ns + ">", sRow;
    for (size_t i = 0; i < vecCells.size(); ++i) {
        sShared += "<si><t>" + vecCells[i] + "</t></si>";
        // With t="s" the cell value is an index into the shared strings, not the text: the second
        // text is stored as 1.
        sRow += "<c r=\"A" + std::to_string(i + 1) + "\" t=\"s\"><v>" + std::to_string(i) + "</v></c>";
    }
    // The closing sst tag is added here, after the loop has collected the items.
    return docxtest::WriteZip(
        sPath, {{"xl/sharedStrings.xml", sShared + "</sst>"},
                {"xl/worksheets/sheet1.xml",
                 "<worksheet " + ns + "><sheetData><row r=\"1\">" + sRow + "</row></sheetData></worksheet>"}});
}

using qvtest::Gbk;

}  // namespace

TEST_F(FileParserTest, ExtractsTheSentencesOfEachKind) {
    struct Case {
        const char* ext;
        // The number that Parse is expected to report for the extension; odt and rtf share 17.
        int format;
    } cases[] = {{"doc", 18}, {"odt", 17}, {"rtf", 17}, {"pdf", 13}, {"pptx", 12}, {"docx", 14}};
    for (const Case& c : cases) {
        if (access(Fixture(c.ext).c_str(), R_OK) != 0) {
            // A missing fixture is recorded as a failure without ending the test, so the other
            // kinds are still checked.
            ADD_FAILURE() << "fixture extract." << c.ext << " was not made";
            continue;
        }
        qvtest::TempDir dir;
        std::string sFile = dir.File(std::string(kNastyStem) + "." + c.ext);
        qvtest::WriteAll(sFile, qvtest::ReadAll(Fixture(c.ext)));
        // The second argument limits the length of the text in bytes, and 0 means no limit.
        CFileParser parser(true, 0);
        _tFileInfo info;
        // Parse gives 0 for a single document and 1 for a container whose members became children.
        EXPECT_EQ(0, parser.Parse(sFile.c_str(), info)) << c.ext;
        EXPECT_EQ(c.format, info.format) << c.ext;
        EXPECT_TRUE(Contains(info.text, kSentenceCn)) << c.ext << ": " << info.text;
        EXPECT_TRUE(Contains(info.text, kSentenceEn)) << c.ext;
        EXPECT_EQ(sFile, info.filename);
        // For a file given directly both names are equal. For a member of an archive, org_file
        // names the archive instead.
        EXPECT_EQ(sFile, info.org_file);
        // No command ran, and no output was left beside the file.
        EXPECT_EQ(std::vector<std::string>{sFile}, Listing(dir.Path())) << c.ext;
        // The relative name is looked up in the current folder, where a shell started by this
        // process would have run "touch".
        EXPECT_NE(0, access("PWNED", F_OK));
    }
}

TEST_F(FileParserTest, RelativeNameWithLeadingDashIsNoOption) {
    if (access(Fixture("odt").c_str(), R_OK) != 0) GTEST_SKIP() << "fixtures were not made";
    qvtest::TempDir dir;
    std::string sName = std::string(kNastyStem) + ".odt";
    qvtest::WriteAll(dir.File(sName), qvtest::ReadAll(Fixture("odt")));
    CFileParser parser(true, 0);
    _tFileInfo info;
    int nStatus = 0;
    // Declared outside the block so that the results can be checked after the test has left the
    // folder.
    std::vector<std::string> vecLeft;
    {
        // The call gets a bare name that starts with "-r", which a converter could take for an
        // option. The listing of "." has to be made inside this block too, because it depends on
        // the current folder.
        qvtest::InFolder in(dir.Path());
        nStatus = parser.Parse(sName.c_str(), info);
        vecLeft = Listing(".");
    }
    EXPECT_EQ(0, nStatus);
    EXPECT_TRUE(Contains(info.text, kSentenceCn));
    // The input and, when this was the process's first log line, the day's log.
    for (const std::string& sLeft : vecLeft)
        EXPECT_TRUE(Contains(sLeft, sName) || Contains(sLeft, ".log") || Contains(sLeft, ".err")) << sLeft;
    EXPECT_NE(0, access(dir.File("PWNED").c_str(), F_OK));
}

TEST_F(FileParserTest, SpreadsheetAndTextInEitherEncoding) {
    qvtest::TempDir dir;
    // The upper-case extension is deliberate: the kind must be found whatever the case.
    ASSERT_TRUE(WriteXlsx(dir.File("Sheet.XLSX"), {kSentenceCn, kSentenceEn}));
    std::string sText = std::string(kSentenceCn) + "\n" + kSentenceEn + "\n";
    qvtest::WriteAll(dir.File("utf8.txt"), sText);
    qvtest::WriteAll(dir.File("gbk.txt"), Gbk(sText.c_str()));
    // An HTML page in GBK.
    qvtest::WriteAll(dir.File("page.htm"), Gbk((std::string("<html><body><p>") + kSentenceCn + "</p></body></html>").c_str()));
    CFileParser parser(true, 0);
    for (const char* sName : {"Sheet.XLSX", "utf8.txt", "gbk.txt", "page.htm"}) {
        // A new result for each file, so that text from the file before cannot satisfy the check.
        _tFileInfo info;
        EXPECT_EQ(0, parser.Parse(dir.File(sName).c_str(), info)) << sName;
        EXPECT_TRUE(Contains(info.text, kSentenceCn)) << sName << ": " << info.text;
    }
    _tFileInfo sheet;
    parser.Parse(dir.File("Sheet.XLSX").c_str(), sheet);
    EXPECT_EQ(11, sheet.format);
    EXPECT_TRUE(Contains(sheet.text, kSentenceEn));
}

TEST_F(FileParserTest, ZipOfSeveralKindsGivesOneChildEach) {
    if (access(Fixture("pdf").c_str(), R_OK) != 0) GTEST_SKIP() << "fixtures were not made";
    qvtest::TempDir dir;
    std::string sZip = dir.File("bundle; x.zip");
    // Four entries but three children: a member with an unhandled extension is left out and is not
    // an error.
    ASSERT_TRUE(docxtest::WriteZip(sZip, {{"notes.txt", kSentenceEn},
                                          {"sub/report.docx", qvtest::ReadAll(Fixture("docx"))},
                                          {"report.pdf", qvtest::ReadAll(Fixture("pdf"))},
                                          {"skip.bin", "not a handled extension"}}));
    CFileParser parser(true, 0);
    _tFileInfo info;
    ASSERT_EQ(1, parser.Parse(sZip.c_str(), info));
    EXPECT_EQ(1000, info.format);
    ASSERT_EQ(3, info.child_count);
    // Keyed by format, so the test does not depend on the order of the children. A missing format
    // yields an empty string, and its check then fails instead of crashing.
    std::map<int, std::string> texts;
    for (const _tFileInfo& child : info.vecChild) {
        EXPECT_EQ(sZip, child.org_file);
        texts[child.format] = child.text;
    }
    EXPECT_TRUE(Contains(texts[0], kSentenceEn));
    EXPECT_TRUE(Contains(texts[14], kSentenceCn));
    EXPECT_TRUE(Contains(texts[13], kSentenceCn));
    // The unpacked members must be gone from beside the archive once Parse returns.
    EXPECT_EQ(std::vector<std::string>{sZip}, Listing(dir.Path()));

    // The JSON tree: one line, children listed, a leaf's children null.
    std::string sJson = parser.Parse(sZip.c_str());
    EXPECT_EQ('\n', sJson.back());
    // Together with the check above, this means that the one line break is the last character.
    EXPECT_EQ(1u, std::count(sJson.begin(), sJson.end(), '\n'));
    Json::Value root;
    ASSERT_TRUE(Json::Reader().parse(sJson, root));
    EXPECT_EQ(3u, root["children"].size());
    EXPECT_TRUE(root["children"][0]["children"].isNull());
    // Keys are written in alphabetical order. The raw string is searched because the order in the
    // output cannot be seen from the parsed tree.
    EXPECT_LT(sJson.find("\"author\""), sJson.find("\"child_count\""));
    EXPECT_LT(sJson.find("\"text\""), sJson.find("\"timestamp\""));
}

// An entry that would leave the unpack folder, or that expands like a bomb,
// is passed over: the members after it are still read, so that nothing can
// be hidden from a scan behind such an entry.
TEST_F(FileParserTest, RefusedZipEntriesHideNoOtherMember) {
    qvtest::TempDir dir;
    std::string sZip = dir.File("mixed.zip");
    // 9 MiB of zeros deflate to about 9 KiB: past the ratio floor and over the ratio.
    ASSERT_TRUE(docxtest::WriteZip(sZip, {{"../escaped.txt", "owned"},
                                          {"first.txt", kSentenceEn},
                                          {"bomb.txt", std::string(9u << 20, '\0')},
                                          {"sub/second.txt", kSentenceCn}}));
    CFileParser parser(true, 0);
    _tFileInfo info;
    ASSERT_EQ(1, parser.Parse(sZip.c_str(), info));
    std::set<std::string> texts;
    for (const _tFileInfo& child : info.vecChild) texts.insert(child.text);
    // Comparing whole sets also shows that nothing from the refused entries came through as text.
    EXPECT_EQ((std::set<std::string>{kSentenceEn, kSentenceCn}), texts);
    // The set would hide a repeated text, so the number of children is checked on its own.
    EXPECT_EQ(2, info.child_count);
    EXPECT_EQ(std::vector<std::string>{sZip}, Listing(dir.Path()));
}

TEST_F(FileParserTest, SevenZipArchiveAndNestedArchives) {
    qvtest::TempDir dir;
    qvtest::WriteAll(dir.File("inner.txt"), kSentenceEn);
    std::string s7z = dir.File("pack.7z");
    // system_run takes the arguments as a list and gives 1 on success.
    if (system_run({"7za", "a", "-bd", s7z, dir.File("inner.txt")}) != 1) GTEST_SKIP() << "7za is missing";
    // With the source file removed, the text can come only from the archive.
    unlink(dir.File("inner.txt").c_str());
    CFileParser parser(true, 0);
    _tFileInfo info;
    ASSERT_EQ(1, parser.Parse(s7z.c_str(), info));
    ASSERT_EQ(1, info.child_count);
    EXPECT_EQ(kSentenceEn, info.vecChild[0].text);

    // A zip in a zip in a zip ...: followed to a fixed depth, then refused.
    std::string sInner = kSentenceEn;
    std::string sName = "leaf.txt";
    // Each pass wraps the previous archive in a new one under the same file name, so after the
    // loop level.zip is the outermost of kMaxDepth + 3 layers.
    for (int i = 0; i < CFileParser::kMaxDepth + 3; ++i) {
        std::string sZip = dir.File("level.zip");
        ASSERT_TRUE(docxtest::WriteZip(sZip, {{sName, sInner}}));
        sInner = qvtest::ReadAll(sZip);
        sName = "level" + std::to_string(i) + ".zip";
    }
    _tFileInfo nested;
    EXPECT_EQ(1, parser.Parse(dir.File("level.zip").c_str(), nested));
    int nDepth = 0;
    // Goes down as long as there is exactly one child and counts the steps. The walk ends where
    // the parser refused to open the next archive, which must be after kMaxDepth steps, although
    // three more layers exist.
    for (const _tFileInfo* p = &nested; p->child_count == 1; p = &p->vecChild[0]) ++nDepth;
    EXPECT_EQ(CFileParser::kMaxDepth, nDepth);
}

// The archive password is a setting ("947" unless changed) and is masked in
// every log line of the run.
TEST_F(FileParserTest, ArchivePasswordIsASettingAndNeverLogged) {
    // The logs get their own folder, so they do not mix with the archives and can be read back as
    // a whole.
    qvtest::TempDir dir, logs;
    qvtest::WriteAll(dir.File("inner.txt"), kSentenceEn);
    const std::pair<const char*, const char*> archives[] = {{"default.7z", "947"}, {"own.7z", "20240917"}};
    for (const auto& a : archives)
        if (system_run({"7za", "a", "-bd", std::string("-p") + a.second, dir.File(a.first), dir.File("inner.txt")}) != 1)
            GTEST_SKIP() << "7za is missing";
    std::string sOldLogPath = g_sLogPath;
    // The global log path is redirected just for the three runs below.
    g_sLogPath = logs.Path();
    CFileParser parser(true, 0);
    _tFileInfo byDefault, wrong, set;
    parser.Parse(dir.File("default.7z").c_str(), byDefault);
    parser.Parse(dir.File("own.7z").c_str(), wrong);
    parser.SetArchivePassword("20240917");
    parser.Parse(dir.File("own.7z").c_str(), set);
    // Restored before the first ASSERT: a failing ASSERT leaves the function at once, and later
    // tests would then log to a folder that no longer exists.
    g_sLogPath = sOldLogPath;

    ASSERT_EQ(1, byDefault.child_count);
    EXPECT_EQ(kSentenceEn, byDefault.vecChild[0].text);
    // The archive has its own password and the parser still uses the default, so no member can be
    // read.
    EXPECT_EQ(0, wrong.child_count);
    ASSERT_EQ(1, set.child_count);
    EXPECT_EQ(kSentenceEn, set.vecChild[0].text);
    std::string sLogs;
    for (const std::string& sLog : Listing(logs.Path())) sLogs += qvtest::ReadAll(sLog);
    // Shows that the tool's command lines were logged at all. Without this, the two checks below
    // would pass on empty logs.
    EXPECT_TRUE(Contains(sLogs, "7za")) << sLogs;
    EXPECT_FALSE(Contains(sLogs, "-p947"));
    EXPECT_FALSE(Contains(sLogs, "20240917"));
}

TEST_F(FileParserTest, MailTextAndAttachments) {
    qvtest::TempDir dir;
    // Two inline text parts and one attachment. The attachment's file name climbs two folders, so
    // using it as a path would write outside the unpack folder.
    std::string sMail =
        "From: a@example.com\r\nTo: b@example.com\r\nSubject: Inspection\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"XX\"\r\n\r\n"
        "--XX\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nfirst part\r\n"
        "--XX\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nsecond part\r\n"
        "--XX\r\nContent-Type: text/plain\r\nContent-Disposition: attachment; filename=\"../../note.txt\"\r\n\r\n" +
        std::string(kSentenceEn) + "\r\n--XX--\r\n";
    qvtest::WriteAll(dir.File("m.eml"), sMail);
    CFileParser parser(true, 0);
    _tFileInfo info;
    ASSERT_EQ(1, parser.Parse(dir.File("m.eml").c_str(), info));
    EXPECT_EQ(100, info.format);
    // The text is the subject followed by the inline parts in their order, each ending with a line
    // break. The attachment becomes a child and is not mixed in.
    EXPECT_EQ("Inspection\r\nfirst part\r\nsecond part\r\n", info.text);
    ASSERT_EQ(1, info.child_count);
    EXPECT_TRUE(Contains(info.vecChild[0].text, kSentenceEn));
    EXPECT_EQ(dir.File("m.eml"), info.vecChild[0].org_file);
    EXPECT_EQ(std::vector<std::string>{dir.File("m.eml")}, Listing(dir.Path()));

    // ParseEml takes the mail as JSON text, and input that does not parse yields -3.
    EXPECT_EQ(-3, parser.ParseEml("{not json", info, dir.Path().c_str()));
}

TEST_F(FileParserTest, LimitsUnknownFormatsAndFailures) {
    qvtest::TempDir dir;
    CFileParser limited(true, 9216), whole(true, 0);
    qvtest::WriteAll(dir.File("long.txt"), std::string(20000, 'a'));
    _tFileInfo info;
    EXPECT_EQ(0, limited.Parse(dir.File("long.txt").c_str(), info));
    EXPECT_EQ(9216u, info.text.size());
    // The same result object serves for several files, so it is cleared before each further call.
    info.reset();
    whole.Parse(dir.File("long.txt").c_str(), info);
    EXPECT_EQ(20000u, info.text.size());

    // Chinese text is never cut inside a character.
    std::string sCn;
    for (int i = 0; i < 4000; ++i) sCn += u8"检";
    qvtest::WriteAll(dir.File("cn.txt"), sCn);
    info.reset();
    limited.Parse(dir.File("cn.txt").c_str(), info);
    // The character takes 3 bytes in UTF-8, so the file has 12000 bytes. The limit holds 9216 / 3
    // = 3072 whole characters, which is again 9216 bytes.
    EXPECT_EQ(9216u / 3 * 3, info.text.size());

    qvtest::WriteAll(dir.File("data.dat"), "payload");
    info.reset();
    // An unknown extension is not a failure: the call gives 0, and the format of -1 with an empty
    // text tells the caller that nothing was extracted.
    EXPECT_EQ(0, whole.Parse(dir.File("data.dat").c_str(), info));
    EXPECT_EQ(-1, info.format);
    EXPECT_TRUE(info.text.empty());

    info.reset();
    EXPECT_EQ(-1, whole.Parse(dir.File("absent.txt").c_str(), info));

    // A zip without entries.
    qvtest::WriteAll(dir.File("empty.zip"), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    info.reset();
    // The 22 bytes are a complete closing record with all counts at zero, so the archive is well
    // formed, but having no members is still reported as -2.
    EXPECT_EQ(-2, whole.Parse(dir.File("empty.zip").c_str(), info));
    EXPECT_EQ(0, info.child_count);

    // A damaged PDF: the tool fails, and an old text beside it is not taken.
    qvtest::WriteAll(dir.File("bad.pdf"), "%PDF-1.4 garbage");
    qvtest::WriteAll(dir.File("bad.pdf.txt"), "STALE TEXT");
    info.reset();
    EXPECT_EQ(-2, whole.Parse(dir.File("bad.pdf").c_str(), info));
    EXPECT_TRUE(info.text.empty());
    // The file that was already there must be neither read as a result nor overwritten or deleted.
    EXPECT_EQ("STALE TEXT", qvtest::ReadAll(dir.File("bad.pdf.txt")));

    // GetFormat takes the extension by reference and changes it to lower case, so the caller's
    // string is altered.
    std::string sExt = "PDF";
    EXPECT_EQ(13, whole.GetFormat(sExt));
    EXPECT_EQ("pdf", sExt);
}

TEST_F(FileParserTest, ExtensionListAndTextFile) {
    CFileParser parser(true, 0);
    // The list is sorted and each extension ends with a semicolon, the last one included.
    EXPECT_STREQ("7z;bz2;doc;docx;eml;gz;htm;html;odt;pdf;ppt;pptx;rar;rtf;shtml;tar;tex;txt;wps;xls;xlsx;xml;zip;",
                 parser.GetExtList());
    qvtest::TempDir dir;
    qvtest::WriteAll(dir.File("a.txt"), kSentenceEn);
    std::string sOut = parser.Parse2File(dir.File("a.txt").c_str());
    // ".txt" is added to the full name instead of replacing the extension, so a text file as input
    // is not overwritten by its own result.
    EXPECT_EQ(dir.File("a.txt.txt"), sOut);
    // The written file starts with the three-byte UTF-8 mark, which is not part of the extracted
    // text.
    EXPECT_EQ(std::string("\xEF\xBB\xBF") + kSentenceEn, qvtest::ReadAll(sOut));
}
