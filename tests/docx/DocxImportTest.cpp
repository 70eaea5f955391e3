// Import of files of each format into the document model, through the
// converter programs installed into the build's data folder, and the HTML
// pages that come with it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "CodeTrans/CodeTrans.h"
#include "CodeTrans/Iconv.h"
#include "DocxTestUtil.h"
#include "Docx/DocxParser.h"
#include "TestSupport.h"
#include "Utility/Global.h"
#include "Utility/PathUtility.h"
#include "Utility/Process.h"

namespace {

// The sentence is looked for after an import to prove that the text came through; the prepared
// doc, pdf and docx files are expected to contain it.
const char kSentenceCn[] = u8"本报告记录了设备的年度检查结果";
const char kNastyStem[] = "-r a'b\"c; touch PWNED";

class DocxImportTest : public ::testing::Test {
protected:
    // Set before every test, because one of the tests points the data path at an empty folder and
    // the next one needs the converters again.
    void SetUp() override { g_sDataPath = qvtest::BinaryDir() + "/Data"; }

    static std::string Fixture(const std::string& sPath) { return qvtest::BinaryDir() + "/Data/" + sPath; }

    // A copy of a generated file in the folder; false when it was not made.
    static bool Copy(const std::string& sFixture, const std::string& sTo) {
        // A missing source file is left to the caller, which may skip the test or fail it.
        if (access(Fixture(sFixture).c_str(), R_OK) != 0) return false;
        qvtest::WriteAll(sTo, qvtest::ReadAll(Fixture(sFixture)));
        return true;
    }
};

bool HasText(const CDocxParser& parser, const std::string& sText) {
    for (const _tParagraph& para : parser.m_vecParagraph)
        if (para.text.find(sText) != std::string::npos) return true;
    return false;
}

std::string Id(uint32_t id) {
    char s[16];
    snprintf(s, sizeof(s), "%08X", id);
    return s;
}

// Every body paragraph that the page shows carries its id mark and anchor.
void ExpectAnchored(const CDocxParser& parser, const char* sName) {
    // The pages are joined first, since the check is that a mark exists, not on which page it
    // stands.
    std::string sPages;
    for (const std::string& s : parser.m_vecHtmlText) sPages += s;
    // Without this, a document with no pages would be reported once for each paragraph instead of
    // once.
    ASSERT_FALSE(sPages.empty()) << sName;
    for (const _tParagraph& para : parser.m_vecParagraph) {
        // Empty paragraphs, tables, figures and text boxes are exempt; the id marks are checked
        // for the paragraphs of text in the flow.
        if (para.text.empty() || para.level == PARA_LEVEL_TABLE || para.level == PARA_LEVEL_FIGURE ||
            para.level == PARA_LEVEL_TXTBOX)
            continue;
        // The three spaces belong to the mark on the element itself. The anchor has a single space
        // before its name, so it cannot satisfy this search and gets its own check.
        EXPECT_NE(std::string::npos, sPages.find("   name=\"" + Id(para.id) + "\" ")) << sName << ": " << para.text;
        EXPECT_NE(std::string::npos, sPages.find("<a name=\"" + Id(para.id) + "\"></a>")) << sName;
    }
}

}  // namespace

TEST_F(DocxImportTest, WordFixturesGetPagesWithEveryParagraphAnchored) {
    for (const char* sName : {"report.docx", "layout.docx"}) {
        qvtest::TempDir dir;
        std::string sFile = dir.File(sName);
        if (!Copy(std::string("docx/") + sName, sFile)) GTEST_SKIP() << "fixtures were not made";
        CDocxParser parser;
        // On failure the reason is in g_sLastErrorMessage, so it is printed with the file's name.
        ASSERT_EQ(1, parser.ImportFile(sFile.c_str(), "http://host/img", 1, 0)) << g_sLastErrorMessage.str();
        ExpectAnchored(parser, sName);
        EXPECT_EQ(parser.m_vecHtmlText.size(), parser.m_vecPageParaID.size());
        const char* pPage = parser.OutputHtmlPages();
        ASSERT_NE(nullptr, pPage);
        // Cuts the five characters of ".docx"; the names of all files written beside the document
        // start with this stem.
        std::string sStem = sFile.substr(0, sFile.size() - 5);
        // The call writes all pages and returns the path of the first one.
        EXPECT_EQ(sStem + "_0.htm", pPage);
        std::string sPage = qvtest::ReadAll(pPage);
        // The file begins with the UTF-8 byte-order mark.
        EXPECT_EQ(0u, sPage.find("\xEF\xBB\xBF"));
        EXPECT_NE(std::string::npos, sPage.find("charset=utf-8"));
        EXPECT_NE(std::string::npos, sPage.find("css/3.3.2bootatrap.min.css"));
        // The converter's page and the model files lie beside the document.
        for (const char* sSuffix : {".htm", ".xml", "_Content.xml"})
            EXPECT_EQ(0, access((sStem + sSuffix).c_str(), R_OK)) << sSuffix;

        // The pages made again from the package, with another link prefix.
        size_t nPages = parser.m_vecHtmlText.size();
        // Only the link prefix differs from the first run, so the number of pages and the
        // paragraph marks must come out the same.
        EXPECT_EQ(1, parser.ReuildHtml("http://other/"));
        EXPECT_EQ("http://other/", parser.m_sURLPrefix);
        EXPECT_EQ(nPages, parser.m_vecHtmlText.size());
        ExpectAnchored(parser, sName);
    }
}

TEST_F(DocxImportTest, PictureBecomesAPackageWithAFigure) {
    qvtest::TempDir dir;
    // The extension is in capitals to show that the format is recognised whatever the case.
    qvtest::WriteAll(dir.File("scan.PNG"), qvtest::ReadAll(qvtest::SourceDir() + "/tests/docx/fixtures/dot.png"));
    CDocxParser parser;
    ASSERT_EQ(1, parser.ImportFile(dir.File("scan.PNG").c_str(), nullptr, 1, 0)) << g_sLastErrorMessage.str();
    // The extension is kept as the file has it, not changed to lower case.
    EXPECT_EQ("PNG", parser.m_sDocFormatExt);
    EXPECT_EQ(1u, parser.m_vecFigure.size());
    // The picture is wrapped into a package, which is then unpacked under the picture's own stem,
    // next to the picture.
    EXPECT_EQ(dir.File("scan_unzip"), parser.m_sPath);
}

// Every page renders in a real browser. Outside CI, skipped where Chromium
// is absent; CI installs it, so there its absence fails.
TEST_F(DocxImportTest, PagesRenderInHeadlessChromium) {
    const bool bInCI = qvtest::InCI();
    // FAIL and GTEST_SKIP both leave the test at once, so nothing below runs without a browser.
    if (!qvtest::ChromiumPath()) {
        if (bInCI) FAIL() << "Chromium is not installed (Debian package chromium)";
        GTEST_SKIP() << "Chromium is not installed";
    }
    qvtest::TempDir dir;
    std::string sFile = dir.File("report.docx");
    if (!Copy("docx/report.docx", sFile)) {
        if (bInCI) FAIL() << "docx/report.docx was not made (pandoc)";
        GTEST_SKIP() << "fixtures were not made";
    }
    CDocxParser parser;
    ASSERT_EQ(1, parser.ImportFile(sFile.c_str(), nullptr, 1, 0));
    const char* pPage = parser.OutputHtmlPages();
    ASSERT_NE(nullptr, pPage);
    std::string sShot = dir.File("shot.png");
    // The browser gets a profile folder inside the temporary one, so nothing from a user's profile
    // plays a part.
    EXPECT_TRUE(qvtest::ChromiumScreenshot(pPage, sShot, dir.File("profile")));
    std::string sPng = qvtest::ReadAll(sShot);
    // The size is checked before the signature, so that an empty or cut-off picture fails first.
    ASSERT_GT(sPng.size(), 1000u);
    EXPECT_EQ(0u, sPng.find("\x89PNG"));
}

TEST_F(DocxImportTest, OtherFormatsThroughConverters) {
    // The last two names are chosen to be awkward. One begins like an option and contains quotes
    // and a semicolon; the other is not valid UTF-8. Both have to pass through the converters
    // unchanged, and the document's own files must still carry the stem as it was.
    struct Case {
        const char* fixture;
        const char* name;  // as the host names it
        const char* stem;  // name of the document's own files
    } cases[] = {{"extract/extract.doc", "Report.doc", "Report"},
                 {"extract/extract.pdf", "Report.PDF", "Report"},
                 {"extract/extract.doc", "-r a'b\"c; touch PWNED.doc", "-r a'b\"c; touch PWNED"},
                 // A name in GBK, as a host of that encoding writes it.
                 {"extract/extract.doc", "\xB1\xA8\xB8\xE6.doc", "\xB1\xA8\xB8\xE6"}};
    for (const Case& c : cases) {
        qvtest::TempDir dir;
        std::string sFile = dir.File(c.name);
        if (!Copy(c.fixture, sFile)) {
            // A missing file counts as a failure here, not a skip, and the remaining cases still
            // run.
            ADD_FAILURE() << c.fixture << " was not made";
            continue;
        }
        CDocxParser parser;
        ASSERT_EQ(1, parser.ImportFile(sFile.c_str(), nullptr, 1, 0)) << c.name << ": " << g_sLastErrorMessage.str();
        EXPECT_TRUE(HasText(parser, kSentenceCn)) << c.name;
        // The unpack folder is named after the document the user gave, although the package really
        // read was made elsewhere.
        EXPECT_EQ(dir.File(std::string(c.stem) + "_unzip"), parser.m_sPath);
        EXPECT_EQ(0, access(dir.File(std::string(c.stem) + ".xml").c_str(), R_OK)) << c.name;
        // The converted package stayed in the converter's private folder.
        EXPECT_NE(0, access(dir.File(std::string(c.stem) + ".docx").c_str(), F_OK)) << c.name;
        // A file of this name, here or in the document's folder, would mean that part of the file
        // name had been run as a command.
        EXPECT_NE(0, access("PWNED", F_OK));
        EXPECT_NE(0, access(dir.File("PWNED").c_str(), F_OK));
    }
}

TEST_F(DocxImportTest, LatexIsReadFromItsConvertedPackage) {
    qvtest::TempDir dir;
    std::string sTex = dir.File("a.tex");
    qvtest::WriteAll(sTex, std::string("\\documentclass{article}\\begin{document}\\section{Intro}") + kSentenceCn +
                               "\\end{document}\n");
    CDocxParser parser;
    ASSERT_EQ(1, parser.ImportFile(sTex.c_str(), nullptr, 1, 0)) << g_sLastErrorMessage.str();
    EXPECT_TRUE(HasText(parser, kSentenceCn));
    // For LaTeX the folder name keeps the extension, a.tex_unzip, unlike the Word and PDF cases
    // above.
    EXPECT_EQ(dir.File("a.tex_unzip"), parser.m_sPath);
    EXPECT_NE(0, access(dir.File("a.tex.docx").c_str(), F_OK));
}

TEST_F(DocxImportTest, FailedConversionIsReportedAndOldOutputsAreNotRead) {
    qvtest::TempDir dir, noTools;
    // Packages and pages of an earlier run lie beside the document.
    if (!Copy("docx/report.docx", dir.File("x.docx"))) GTEST_SKIP() << "fixtures were not made";
    qvtest::WriteAll(dir.File("x.htm"), "<html><body>stale</body></html>");
    qvtest::WriteAll(dir.File("x.doc"), "text saved under a Word name");
    CDocxParser parser;
    // LibreOffice opens it as text; what is read is this file's conversion.
    ASSERT_EQ(1, parser.ImportFile(dir.File("x.doc").c_str(), nullptr, 1, 0));
    EXPECT_TRUE(HasText(parser, "text saved under a Word name"));
    EXPECT_FALSE(HasText(parser, u8"总则"));
    // The old web page has to be replaced by the one made in this run.
    EXPECT_EQ(std::string::npos, qvtest::ReadAll(dir.File("x.htm")).find("stale"));

    // Without a converter the import fails, and neither old file is taken.
    qvtest::WriteAll(dir.File("x.htm"), "<html><body>stale</body></html>");
    // An empty folder as the data path leaves no converter to be found. SetUp puts the path right
    // again for the next test.
    g_sDataPath = noTools.Path();
    CDocxParser failed;
    EXPECT_EQ(-1, failed.ImportFile(dir.File("x.doc").c_str(), nullptr, 1, 0));
    EXPECT_EQ("Cannot open file " + dir.File("x.doc"), g_sLastErrorMessage.str());
    // After the failure the model is empty; text from the old x.docx here would mean that it had
    // been read.
    EXPECT_TRUE(failed.m_vecParagraph.empty());
    // The stale web page is removed even though no new one could be made, so a later step cannot
    // pick it up.
    EXPECT_NE(0, access(dir.File("x.htm").c_str(), F_OK));
    // A package imports without its web page; it simply has no pages.
    ASSERT_EQ(1, failed.ImportFile(dir.File("x.docx").c_str(), nullptr, 1, 0));
    EXPECT_TRUE(HasText(failed, u8"总则"));
    EXPECT_TRUE(failed.m_vecHtmlText.empty());

    EXPECT_EQ(-1, failed.ImportFile(dir.File("missing.doc").c_str(), nullptr, 1, 0));
    // A name without a Word extension is refused with a null pointer, and the reason is left in
    // g_sLastErrorMessage.
    EXPECT_EQ(nullptr, failed.Doc2Docx(dir.File("a.txt").c_str()));
    EXPECT_EQ(dir.File("a.txt") + " is invalid docx file.", g_sLastErrorMessage.str());
}

// A package whose document part is missing or holds no body imports
// nothing, as a file that does not open.
TEST_F(DocxImportTest, PackageWithoutABodyIsNotImported) {
    qvtest::TempDir dir;
    const std::string sTypes = "<?xml version=\"1.0\"?><Types/>";
    // In the first case the document part is absent; in the second it is there but is not XML.
    const docxtest::Entries cases[] = {
        {{"[Content_Types].xml", sTypes}},
        {{"[Content_Types].xml", sTypes}, {"word/document.xml", "not xml at all"}},
    };
    int n = 0;
    for (const docxtest::Entries& entries : cases) {
        // Each case has its own file name, so the unpack folder of one cannot serve the other.
        const std::string sFile = dir.File("case" + std::to_string(n++) + ".docx");
        ASSERT_TRUE(docxtest::WriteZip(sFile, entries));
        CDocxParser parser;
        // ImportDocx reports the failure as an empty string, while ImportFile turns it into -1 and
        // sets the message.
        EXPECT_STREQ("", parser.ImportDocx(sFile.c_str(), nullptr, 0, 0)) << sFile;
        EXPECT_EQ(-1, parser.ImportFile(sFile.c_str(), nullptr, 0, 0)) << sFile;
        EXPECT_EQ("Cannot open file " + sFile, g_sLastErrorMessage.str());
    }
}

TEST_F(DocxImportTest, TextFilesBecomeOneParagraphPerLine) {
    qvtest::TempDir dir;
    std::string sUtf8 = std::string("\r\n  first <line>\r\n\r\n") + kSentenceCn + "\n";
    std::string sGbk;
    UTF8ToANSI(sUtf8.c_str(), sGbk);
    // The same text comes once as UTF-8 and once as GBK. The expected values are identical for
    // both, so the encoding must be recognised without any mark.
    for (const auto& text : {sUtf8, sGbk}) {
        qvtest::WriteAll(dir.File("t.txt"), text);
        CDocxParser parser;
        ASSERT_EQ(1, parser.ImportFile(dir.File("t.txt").c_str(), nullptr, 1, 0));
        // Blank lines give no paragraph; ids are offsets into the UTF-8 text.
        ASSERT_EQ(2u, parser.m_vecParagraph.size());
        EXPECT_EQ("first <line>", parser.m_vecParagraph[0].text);
        EXPECT_EQ(kSentenceCn, parser.m_vecParagraph[1].text);
        // The line break takes two bytes and the two leading spaces two more, so the first text
        // starts at offset 4. The spaces are trimmed from the text but counted in the id.
        EXPECT_EQ(4u, parser.m_vecParagraph[0].id);
        // Even for the GBK file the offset is the one in the UTF-8 text, not the one in the file's
        // own bytes.
        EXPECT_EQ(sUtf8.find(kSentenceCn), parser.m_vecParagraph[1].id);
        EXPECT_STREQ(kSentenceCn, parser.GetText(parser.m_vecParagraph[1].id));
        // The import writes this page itself; OutputHtmlPages is not called. The angle brackets of
        // the text are escaped in it.
        std::string sPage = qvtest::ReadAll(dir.File("t_0.htm"));
        EXPECT_NE(std::string::npos, sPage.find("<p   name=\"00000004\" ><a name=\"00000004\"></a>first &lt;line&gt;</p>"));
        EXPECT_EQ(0, access(dir.File("t.xml").c_str(), R_OK));
        EXPECT_EQ(0, access(dir.File("t_Content.xml").c_str(), R_OK));
    }
    // A text that cannot be read is refused, and nothing is written for it.
    for (const std::string& sName : {std::string("missing.txt"), std::string("folder.txt")}) {
        // A folder with a text file's name exists but cannot be read as a file, which a test for
        // existence alone would miss.
        if (sName == "folder.txt") ASSERT_EQ(0, mkdir(dir.File(sName).c_str(), 0755));
        CDocxParser parser;
        EXPECT_EQ(-3, parser.ImportFile(dir.File(sName).c_str(), nullptr, 1, 0)) << sName;
        EXPECT_EQ("Cannot open file " + dir.File(sName), g_sLastErrorMessage.str());
        // Cuts the four characters of ".txt" to get the stem of the files that must not appear.
        const std::string sBase = dir.File(sName.substr(0, sName.size() - 4));
        EXPECT_NE(0, access((sBase + ".xml").c_str(), F_OK)) << sName;
        EXPECT_NE(0, access((sBase + "_0.htm").c_str(), F_OK)) << sName;
    }
}

TEST_F(DocxImportTest, TextFilesInAnyEncodingKeepEveryLine) {
    const std::string sLines = std::string(u8"1 总则\r\n\r\n") + kSentenceCn + "\n";
    std::string sLe, sBe;
    // Only the text is converted here; the byte-order marks are put in front of it in the cases
    // below.
    IconvConvert("UTF-16LE", "UTF-8", sLines.data(), sLines.size(), sLe);
    IconvConvert("UTF-16BE", "UTF-8", sLines.data(), sLines.size(), sBe);
    const std::vector<std::string> vecLines = {u8"1 总则", kSentenceCn};
    struct Case {
        const char* sName;
        // Held as a string with a length because the NUL case contains a zero byte. Its length is
        // 20: two characters of three bytes, the NUL, two more characters, the line break and the
        // last two, or 6 + 1 + 6 + 1 + 6.
        std::string sBytes;
        // The NUL comes out as a space within its paragraph, and the stray byte as a question
        // mark.
        std::vector<std::string> vecParagraphs;
    } cases[] = {
        // A byte-order mark names the encoding and is no text.
        {"UTF-8 mark", "\xEF\xBB\xBF" + sLines, vecLines},
        {"UTF-16LE mark", "\xFF\xFE" + sLe, vecLines},
        {"UTF-16BE mark", "\xFE\xFF" + sBe, vecLines},
        // A NUL does not end the text.
        {"NUL", std::string(u8"甲方\0乙方\n丙方", 20), {u8"甲方 乙方", u8"丙方"}},
        // A byte that is no UTF-8 cannot reach the saved model.
        {"stray byte", "\xEF\xBB\xBF" + std::string(u8"甲") + "\xFF" + u8"乙", {u8"甲?乙"}},
    };
    for (const Case& c : cases) {
        qvtest::TempDir dir;
        qvtest::WriteAll(dir.File("t.txt"), c.sBytes);
        CDocxParser parser;
        ASSERT_EQ(1, parser.ImportFile(dir.File("t.txt").c_str(), nullptr, 3, 0)) << c.sName;
        std::vector<std::string> vecTexts;
        for (const _tParagraph& para : parser.m_vecParagraph) vecTexts.push_back(para.text);
        EXPECT_EQ(c.vecParagraphs, vecTexts) << c.sName;
        const std::string sModel = qvtest::ReadAll(dir.File("t.xml"));
        // One invalid byte would make the whole saved XML unreadable as UTF-8, so the file is
        // checked and not just the paragraphs.
        EXPECT_TRUE(IsValidUtf8(sModel.data(), sModel.size())) << c.sName;
    }
}

TEST_F(DocxImportTest, TextKeepsNothingOfTheDocumentBefore) {
    qvtest::TempDir dir;
    // The saved model is written by hand so that each field checked below starts out filled:
    // prefix, page ids, formula index, header, footer and body.
    qvtest::WriteAll(dir.File("old.xml"),
                     "<Docx><url_prefix>http://stale/</url_prefix><pages_paraID>00000001 00000002</pages_paraID>"
                     "<formular_index>3</formular_index>"
                     "<Headers><para><paraId>00000100</paraId><text>stale header</text></para></Headers>"
                     "<Footers><para><paraId>00000200</paraId><text>stale footer</text></para></Footers>"
                     "<Paragraph><para><paraId>00000001</paraId><text>stale body</text></para></Paragraph></Docx>");
    qvtest::WriteAll(dir.File("old_Content.xml"), "<DocStructs></DocStructs>");
    CDocxParser parser;
    ASSERT_GT(parser.LoadDocResult(dir.File("old.xml").c_str()), 0u);
    // Proves that the old state was really loaded; otherwise the checks for emptiness below would
    // hold for a parser that had never been filled.
    ASSERT_EQ(1u, parser.m_vecHeadFooter[0].size());
    // Page texts are not part of a saved model, so one is added by hand.
    parser.m_vecHtmlText.push_back("<p>stale page</p>");

    qvtest::WriteAll(dir.File("t.txt"), "new body\n");
    ASSERT_EQ(1, parser.ImportFile(dir.File("t.txt").c_str(), nullptr, 1, 0));
    EXPECT_TRUE(parser.m_vecHeadFooter[0].empty());
    EXPECT_TRUE(parser.m_vecHeadFooter[1].empty());
    EXPECT_TRUE(parser.m_vecPageParaID.empty());
    // A text import writes its page straight to a file and leaves this list empty, so any entry
    // would be the old one.
    EXPECT_TRUE(parser.m_vecHtmlText.empty());
    EXPECT_TRUE(parser.m_vecFormulaIndex.empty());
    EXPECT_EQ("", parser.m_sURLPrefix);
    // The saved file is checked too, since old values could be written out even where the fields
    // look right.
    EXPECT_EQ(std::string::npos, qvtest::ReadAll(dir.File("t.xml")).find("stale"));
}

TEST_F(DocxImportTest, WebPageInGbkAndSavedResults) {
    qvtest::TempDir dir;
    std::string sPage = std::string("<html><head><meta http-equiv=Content-Type content=\"text/html; charset=gb2312\">"
                                    "</head><body><p>") + kSentenceCn + "</p></body></html>";
    std::string sGbk;
    UTF8ToANSI(sPage.c_str(), sGbk);
    // The bytes are GBK, as the page's own charset says; the sentence is found only if they are
    // converted on the way in.
    qvtest::WriteAll(dir.File("w.html"), sGbk);
    CDocxParser parser;
    ASSERT_EQ(1, parser.ImportFile(dir.File("w.html").c_str(), nullptr, 1, 0));
    EXPECT_TRUE(HasText(parser, kSentenceCn));
    // The text taken out of the page is an intermediate file and must not be left beside the
    // document.
    EXPECT_NE(0, access(dir.File("w.txt").c_str(), F_OK));

    // Without a private folder the page is not imported, and a user's w.txt
    // beside it is left alone.
    qvtest::WriteAll(dir.File("w.txt"), "mine");
    // Copied into a string, because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    std::string sTmp = getenv("TMPDIR") ? getenv("TMPDIR") : "";
    // Temporary folders cannot be made below a path that does not exist, so the import gets no
    // private folder.
    setenv("TMPDIR", dir.File("missing").c_str(), 1);
    CDocxParser noTemp;
    // The results are kept and checked further down, after TMPDIR is restored. A failed ASSERT in
    // between would leave the test with the variable still changed for the tests after it.
    int nNoTemp = noTemp.ImportFile(dir.File("w.html").c_str(), nullptr, 1, 0);
    // Nor can an old web page beside a package pass for its converted one.
    bool bPackage = Copy("docx/report.docx", dir.File("r.docx"));
    qvtest::WriteAll(dir.File("r.htm"), "<html><body>stale</body></html>");
    CDocxParser noPage;
    int nNoPage = bPackage ? noPage.ImportFile(dir.File("r.docx").c_str(), nullptr, 1, 0) : 0;
    // An empty saved value stands for a variable that was not set, so it is removed rather than
    // set to an empty text.
    if (sTmp.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", sTmp.c_str(), 1);
    // A web page cannot be imported without the private folder, and this has its own return code.
    EXPECT_EQ(-4, nNoTemp);
    EXPECT_EQ("mine", qvtest::ReadAll(dir.File("w.txt")));
    unlink(dir.File("w.txt").c_str());
    if (bPackage) {
        // For a package the private folder matters only for the web page: the document is
        // imported, has no pages, and the stale r.htm is gone.
        EXPECT_EQ(1, nNoPage);
        EXPECT_TRUE(noPage.m_vecHtmlText.empty());
        EXPECT_NE(0, access(dir.File("r.htm").c_str(), F_OK));
    }

    // The saved model of the page reads back through the same call.
    CDocxParser loaded;
    // The xml extension selects loading of a saved model instead of a conversion.
    EXPECT_EQ(1, loaded.ImportFile(dir.File("w.xml").c_str(), nullptr, 1, 0));
    EXPECT_TRUE(HasText(loaded, kSentenceCn));
    EXPECT_EQ(parser.m_sPath, loaded.m_sPath);
    // Each kind of input has its own code: -2 for a saved model that does not load and -3 for a
    // web page that cannot be read. An unknown extension returns 1 with an empty model, so 1 alone
    // does not mean that text was found.
    EXPECT_EQ(-2, loaded.ImportFile(dir.File("none.xml").c_str(), nullptr, 1, 0));
    EXPECT_EQ(-3, loaded.ImportFile(dir.File("none.htm").c_str(), nullptr, 1, 0));
    EXPECT_EQ(1, loaded.ImportFile(dir.File("none.dat").c_str(), nullptr, 1, 0));
    // The same parser held the page's text a moment ago, so this also shows that the old
    // paragraphs were dropped.
    EXPECT_TRUE(loaded.m_vecParagraph.empty());
}

TEST_F(DocxImportTest, SpreadsheetsThroughTheTextExtractor) {
    qvtest::TempDir dir;
    const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    // The smallest workbook that carries the sentence: the cell has type "s", so its value 0 is an
    // index into the shared strings, not a number.
    ASSERT_TRUE(docxtest::WriteZip(dir.File("s.xlsx"),
                                   {{"xl/sharedStrings.xml", "<sst " + ns + "><si><t>" + kSentenceCn + "</t></si></sst>"},
                                    {"xl/worksheets/sheet1.xml", "<worksheet " + ns +
                                                                     "><sheetData><row><c t=\"s\"><v>0</v></c></row>"
                                                                     "</sheetData></worksheet>"}}));
    CDocxParser parser;
    ASSERT_EQ(1, parser.ImportFile(dir.File("s.xlsx").c_str(), nullptr, 1, 0));
    EXPECT_TRUE(HasText(parser, kSentenceCn));
    EXPECT_EQ("xlsx", parser.m_sDocFormatExt);
    EXPECT_EQ(0, access(dir.File("s.xml").c_str(), R_OK));
    // As with the web page, the extracted text is not left beside the document.
    EXPECT_NE(0, access(dir.File("s.txt").c_str(), F_OK));
    // Nothing extracted: an empty model, still imported.
    qvtest::WriteAll(dir.File("bad.xls"), "not a spreadsheet");
    // The parser still holds the workbook from before; an import that extracts nothing must clear
    // it.
    EXPECT_EQ(1, parser.ImportFile(dir.File("bad.xls").c_str(), nullptr, 1, 0));
    EXPECT_TRUE(parser.m_vecParagraph.empty());
}

TEST_F(DocxImportTest, TemplateInformation) {
    CDocxParser parser;
    // Unset values are written as empty strings, so the JSON has its three keys in any case. Lines
    // end with CR LF.
    EXPECT_STREQ("{\r\n  \"qob_organization\": \"\",\r\n  \"qob_argument\": \"\",\r\n  \"qob_area\": \"\"\r\n}\r\n",
                 parser.GetCurTemplateInfo());
    // The quotes in the value have to be escaped in the JSON below, but come back unescaped from
    // GetOrgType.
    parser.m_keyValOrganization.key_value = u8"某\"公司\"";
    parser.m_keyValArgu.key_value = "arg";
    parser.m_keyValArea.key_value = "area";
    EXPECT_EQ(std::string("{\r\n  \"qob_organization\": \"") + u8"某\\\"公司\\\"" +
                  "\",\r\n  \"qob_argument\": \"arg\",\r\n  \"qob_area\": \"area\"\r\n}\r\n",
              parser.GetCurTemplateInfo(7));
    std::string sOrg, sArea, sType;
    parser.GetOrgType(0, sOrg, sArea, sType);
    // The three results are the organization, the area and the type, and the type is taken from
    // m_keyValArgu.
    EXPECT_EQ((std::vector<std::string>{u8"某\"公司\"", "area", "arg"}), (std::vector<std::string>{sOrg, sArea, sType}));
    parser.ResetCurTemplateInfo();
    EXPECT_TRUE(parser.m_keyValArea.key_value.empty());
}

TEST_F(DocxImportTest, PlainTextOfAPackageLeavesNoFolder) {
    qvtest::TempDir dir;
    if (!Copy("extract/extract.docx", dir.File("e.docx"))) GTEST_SKIP() << "fixtures were not made";
    // A folder of the user's with the unpack folder's name stays untouched.
    ASSERT_EQ(0, mkdir(dir.File("e_unzip").c_str(), 0700));
    qvtest::WriteAll(dir.File("e_unzip/keep.txt"), "mine");
    CDocxParser parser;
    std::string sText = parser.GetDocxText(dir.File("e.docx").c_str());
    EXPECT_NE(std::string::npos, sText.find(kSentenceCn));
    EXPECT_EQ("mine", qvtest::ReadAll(dir.File("e_unzip/keep.txt")));
    // A file that does not exist gives an empty string rather than a null pointer, so the result
    // can be compared directly.
    EXPECT_STREQ("", parser.GetDocxText(dir.File("absent.docx").c_str()));
}
