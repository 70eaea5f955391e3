// Unpacking: damaged archives, entries that would leave the folder, zip bombs.

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "DocxTestUtil.h"
#include "Utility/Global.h"

using namespace docxtest;

namespace {

// lstat looks at the name itself, so a symbolic link counts as present even when its target is
// missing. A check that follows links would miss a dangling one. A failing lstat counts as absent.
bool Exists(const std::string& sPath) {
    struct stat st;
    return lstat(sPath.c_str(), &st) == 0;
}

// An entry written by a Unix host with the given file mode.
bool WriteZipWithMode(const std::string& sPath, const std::string& sName, const std::string& sData, unsigned nMode) {
    zipFile zf = zipOpen64(sPath.c_str(), APPEND_STATUS_CREATE);
    if (!zf) return false;
    zip_fileinfo info = {};
    // The Unix file mode sits in the upper 16 bits of the external attributes, and the lower half
    // stays 0. S_IFLNK in the mode is what turns the entry into a link.
    info.external_fa = static_cast<uLong>(nMode) << 16;
    // The high byte 3 of "version made by" names Unix as the host, which gives the mode above its
    // meaning. The && chain stops at the first step that fails.
    bool bOk = zipOpenNewFileInZip4_64(zf, sName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                       Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                       nullptr, 0, (3 << 8) | 20, 0, 1) == ZIP_OK &&
               zipWriteInFileInZip(zf, sData.data(), static_cast<unsigned>(sData.size())) == ZIP_OK &&
               zipCloseFileInZip(zf) == ZIP_OK;
    // zipClose stands left of && so that it runs, and releases the handle, even when an earlier
    // step failed.
    return zipClose(zf, nullptr) == ZIP_OK && bOk;
}

const Entries kGood = {{"word/document.xml", DocumentXml(Para("hello"))},
                       {"word/styles.xml", "<w:styles/>"}};

}  // namespace

TEST(DocxPackage, UnpacksBesideTheDocument) {
    qvtest::TempDir dir;
    // The name has two dots to show that just the last extension is dropped: "report.v2.docx"
    // gives the stem "report.v2" and the folder "report.v2_unzip".
    std::string sFile = dir.File("report.v2.docx");
    ASSERT_TRUE(WriteZip(sFile, kGood));
    CDocxParser parser;
    ASSERT_EQ(1, parser.ReadDocx(sFile.c_str()));
    EXPECT_EQ(dir.File("report.v2_unzip"), parser.m_sPath);
    EXPECT_EQ("report.v2", parser.m_sFilename);
    EXPECT_EQ("<w:styles/>", qvtest::ReadAll(parser.m_sPath + "/word/styles.xml"));
    // ReadDocx has to come first: it unpacks and sets m_sPath, while the paragraphs come from
    // ParseStruct.
    ASSERT_EQ(1, parser.ParseStruct(0, nullptr, true));
    EXPECT_STREQ("hello\r\n", parser.GetText());
    // Unpacking again reuses the folder and resets the model.
    ASSERT_EQ(1, parser.ReadDocx(sFile.c_str()));
    EXPECT_TRUE(parser.m_vecParagraph.empty());
}

TEST(DocxPackage, DamagedArchivesFailWithTheUnpackFolderNamed) {
    qvtest::TempDir dir;
    std::string sGood = dir.File("good.docx");
    ASSERT_TRUE(WriteZip(sGood, kGood));
    // The intact archive is kept as bytes, and the damaged variants below are cut or altered from
    // this copy.
    std::string sZip = qvtest::ReadAll(sGood);
    struct Case {
        const char* name;
        std::string data;
    };
    // A zip is opened through its directory at the end of the file. Half the file has lost that
    // directory. Dropping 10 bytes cuts into the closing record, which is 22 bytes long without a
    // comment, so 12 of them remain.
    const Case cases[] = {
        {"not a zip", "This is plain text, not a package."},
        {"empty file", ""},
        {"truncated", sZip.substr(0, sZip.size() / 2)},
        {"directory cut short", sZip.substr(0, sZip.size() - 10)},
    };
    for (const Case& c : cases) {
        std::string sFile = dir.File("bad.docx");
        qvtest::WriteAll(sFile, c.data);
        CDocxParser parser;
        EXPECT_EQ(-2, parser.ReadDocx(sFile.c_str())) << c.name;
        // A find result of 0 means that the message starts with this text; details may follow it.
        EXPECT_EQ(0u, g_sLastErrorMessage.str().find("Error unzip " + sFile + " to path " + dir.File("bad_unzip")))
            << c.name << ": " << g_sLastErrorMessage.str();
        // The folder made for it goes again.
        EXPECT_FALSE(std::filesystem::exists(dir.File("bad_unzip"))) << c.name;
    }
    // One that was there before stays.
    ASSERT_TRUE(std::filesystem::create_directory(dir.File("bad_unzip")));
    // bad.docx still holds the data of the last case, "directory cut short". Now the folder exists
    // before the call, so a failed unpack must not remove it.
    EXPECT_EQ(-2, CDocxParser().ReadDocx(dir.File("bad.docx").c_str()));
    EXPECT_TRUE(std::filesystem::exists(dir.File("bad_unzip")));
    // A damaged entry body (CRC or inflate error) is refused too.
    std::string sCorrupt = sZip;
    // The first local header starts the file: 30 fixed bytes, the name, the extra field.
    size_t nName = static_cast<unsigned char>(sZip[26]) | static_cast<unsigned char>(sZip[27]) << 8;
    // Both lengths are little-endian 16-bit fields. Without the unsigned char casts a byte of 0x80
    // or more could be sign-extended and spoil the sum.
    size_t nExtra = static_cast<unsigned char>(sZip[28]) | static_cast<unsigned char>(sZip[29]) << 8;
    // For "word/document.xml", 17 characters long, the data starts at 47 plus the extra field.
    size_t nData = 30 + nName + nExtra;
    // Ten bytes are changed, from the third data byte on. XOR with a nonzero value alters each of
    // them and keeps the file length, so the directory still points to the right places and the
    // damage shows up when the entry is inflated.
    for (size_t i = nData + 2; i < nData + 12 && i < sCorrupt.size(); ++i) sCorrupt[i] ^= 0x5A;
    std::string sFile = dir.File("crc.docx");
    qvtest::WriteAll(sFile, sCorrupt);
    CDocxParser parser;
    EXPECT_EQ(-2, parser.ReadDocx(sFile.c_str()));
}

TEST(DocxPackage, ZipWithoutWordDocumentIsNoDocument) {
    qvtest::TempDir dir;
    CDocxParser parser;
    // ParsePackage hands on the code of the step that failed and keeps -100 for a package it could
    // not write. So -1 comes from the parser, and it differs from the -2 of a refused archive.
    EXPECT_EQ(-1, ParsePackage(parser, dir, {{"readme.txt", "just a zip"}}));
    EXPECT_EQ("Failed Read File " + parser.m_sPath + "/word/document.xml", g_sLastErrorMessage.str());
    // Malformed XML: tags never closed.
    qvtest::TempDir dir2;
    CDocxParser parser2;
    // Broken markup is not an error code: parsing reports 1 and leaves the model empty.
    EXPECT_EQ(1, ParsePackage(parser2, dir2, {{"word/document.xml", "<w:body><w:p><w:r><w:t>open <w:tbl><w:tr"}}));
    EXPECT_TRUE(parser2.m_vecParagraph.empty());
    EXPECT_EQ(nullptr, parser2.m_pTextStart);
}

TEST(DocxPackage, EntriesThatWouldLeaveTheFolderAreRefused) {
    // In order: a climb out, a climb hidden behind a valid folder (one down, two up), an absolute
    // path, an empty path component, and a backslash as separator.
    const char* names[] = {"../escaped.txt", "word/../../escaped.txt", "/tmp/qv_docx_absolute.txt",
                           "word//double.txt", "..\\escaped.txt"};
    for (const char* name : names) {
        qvtest::TempDir dir;
        std::string sFile = dir.File("slip.docx");
        // The document part is valid and comes first, so the refusal must be due to the second
        // entry.
        ASSERT_TRUE(WriteZip(sFile, {{"word/document.xml", DocumentXml(Para("x"))}, {name, "owned"}}));
        CDocxParser parser;
        EXPECT_EQ(-2, parser.ReadDocx(sFile.c_str())) << name;
        EXPECT_NE(std::string::npos, g_sLastErrorMessage.str().find("unsafe entry")) << name;
        // The package unpacks into "slip_unzip", so one step up from there would put the file
        // right beside the archive.
        EXPECT_FALSE(Exists(dir.File("escaped.txt"))) << name;
        // This path lies outside the temporary folder, so a file of that name from elsewhere would
        // fail the test too.
        EXPECT_FALSE(Exists("/tmp/qv_docx_absolute.txt")) << name;
    }
}

TEST(DocxPackage, LinksAreNeverCreatedOrFollowed) {
    qvtest::TempDir dir;
    std::string sFile = dir.File("link.docx");
    // In a zip from Unix, a link entry carries its target as its data, so this one would point at
    // /etc.
    ASSERT_TRUE(WriteZipWithMode(sFile, "word/evil", "/etc", S_IFLNK | 0777));
    CDocxParser parser;
    EXPECT_EQ(-2, parser.ReadDocx(sFile.c_str()));
    EXPECT_FALSE(Exists(dir.File("link_unzip/word/evil")));

    // A link planted in a reused unpack folder is not written through.
    qvtest::TempDir outside;
    qvtest::TempDir dir2;
    ASSERT_EQ(0, mkdir(dir2.File("doc_unzip").c_str(), 0777));
    // "doc_unzip" is the folder that doc.docx unpacks into. With its "word" leading elsewhere,
    // writing "word/document.xml" by path would create document.xml in the outside folder.
    ASSERT_EQ(0, symlink(outside.Path().c_str(), dir2.File("doc_unzip/word").c_str()));
    std::string sFile2 = dir2.File("doc.docx");
    ASSERT_TRUE(WriteZip(sFile2, kGood));
    CDocxParser parser2;
    EXPECT_EQ(-2, parser2.ReadDocx(sFile2.c_str()));
    EXPECT_FALSE(Exists(outside.File("document.xml")));
}

TEST(DocxPackage, ZipBombIsRefused) {
    qvtest::TempDir dir;
    std::string sFile = dir.File("bomb.docx");
    // 64 MiB of zeros deflate to about 64 KiB.
    ASSERT_TRUE(WriteZip(sFile, {{"word/document.xml", std::string(64u << 20, '\0')}}));
    CDocxParser parser;
    EXPECT_EQ(-2, parser.ReadDocx(sFile.c_str()));
    EXPECT_NE(std::string::npos, g_sLastErrorMessage.str().find("beyond the limits"));
    EXPECT_FALSE(Exists(dir.File("bomb_unzip/word/document.xml")));

    // Entries that each stay under the ratio floor are bounded together.
    Entries many;
    // Six entries of 4 MiB make 24 MiB, and each one is small enough to pass alone.
    for (int i = 0; i < 6; ++i) many.push_back({"word/part" + std::to_string(i) + ".xml", std::string(4u << 20, 'a')});
    std::string sMany = dir.File("many.docx");
    ASSERT_TRUE(WriteZip(sMany, many));
    CDocxParser manyParser;
    EXPECT_EQ(-2, manyParser.ReadDocx(sMany.c_str()));
    EXPECT_NE(std::string::npos, g_sLastErrorMessage.str().find("beyond the limits"));
    // With the third entry the sum would reach 12 MiB, so that one must not be on disk. The two
    // before it are not checked.
    EXPECT_FALSE(Exists(dir.File("many_unzip/word/part2.xml")));

    // Counts, depth and total size have their own bounds.
    _tUnzipLimits limits;
    limits.max_entries = 2;
    limits.max_depth = 3;
    limits.max_total_bytes = 1000;
    struct Case {
        const char* name;
        Entries entries;
    };
    // Each case breaks one bound and keeps the other two: three entries against 2, five path
    // levels against 3, and 600 + 600 = 1200 bytes against 1000.
    const Case cases[] = {
        {"entries", {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
        {"depth", {{"a/b/c/d/e.txt", "1"}}},
        {"total", {{"a", std::string(600, 'x')}, {"b", std::string(600, 'y')}}},
    };
    for (const Case& c : cases) {
        qvtest::TempDir d;
        std::string sZip = d.File("limits.docx");
        ASSERT_TRUE(WriteZip(sZip, c.entries)) << c.name;
        CDocxParser p;
        // The limits must be set before ReadDocx, because that call does the unpacking.
        p.SetUnzipLimits(limits);
        EXPECT_EQ(-2, p.ReadDocx(sZip.c_str())) << c.name;
    }
}

// A folder that an earlier package was unpacked into holds its parts; a
// later package of the same name reads only its own.
TEST(DocxPackage, AnEarlierUnpackLeaksNothingIntoTheNextDocument) {
    qvtest::TempDir dir;
    const std::string sFile = dir.File("doc.docx");
    auto part = [](const std::string& sText) {
        return "<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" + Para(sText) +
               "</w:hdr>";
    };
    ASSERT_TRUE(WriteZip(sFile, {{"word/document.xml", DocumentXml(Para("first"))},
                                 {"word/header1.xml", part("Header of the first")},
                                 {"word/footer1.xml", part("Footer of the first")},
                                 {"word/styles.xml", "<w:styles/>"}}));
    CDocxParser first;
    ASSERT_EQ(1, first.ReadDocx(sFile.c_str()));
    ASSERT_EQ(1, first.ParseStruct(0, nullptr, true));
    ASSERT_EQ(1u, first.m_vecHeadFooter[0].size());

    // The same path is written anew, so the folder name stays "doc_unzip" and the header and
    // footer of the first package are still in it.
    ASSERT_TRUE(WriteZip(sFile, {{"word/document.xml", DocumentXml(Para("second"))}}));
    for (int nRun = 0; nRun < 2; ++nRun) {  // a new parser and the same one
        CDocxParser fresh;
        // The second run takes the parser that still holds the first document's header in memory,
        // so it also checks that the model is reset.
        CDocxParser& parser = nRun == 0 ? fresh : first;
        ASSERT_EQ(1, parser.ReadDocx(sFile.c_str()));
        ASSERT_EQ(1, parser.ParseStruct(0, nullptr, true));
        EXPECT_STREQ("second\r\n", parser.GetText());
        // The streamed text is evaluated when the check fails, which means the vector has an
        // element; on success the index is not touched.
        EXPECT_TRUE(parser.m_vecHeadFooter[0].empty()) << parser.m_vecHeadFooter[0][0].text;
        EXPECT_TRUE(parser.m_vecHeadFooter[1].empty());
    }
    // What the folder held is left alone: it need not be the parser's.
    EXPECT_TRUE(Exists(dir.File("doc_unzip/word/header1.xml")));
}

// File names on this system are UTF-8: they are written as they are and a
// written result finds its package again.
TEST(DocxPackage, Utf8FileNamesRoundTripThroughTheWrittenResults) {
    qvtest::TempDir dir;
    // Up to C++17 a u8 literal is an array of plain char and fits std::string. In C++20 it becomes
    // char8_t, and these lines would no longer compile by default.
    const std::string sFolder = dir.File(u8"中文目录");
    ASSERT_EQ(0, mkdir(sFolder.c_str(), 0700));
    const std::string sFile = sFolder + u8"/报告.docx";
    ASSERT_TRUE(WriteZip(sFile, kGood));
    CDocxParser parser;
    ASSERT_EQ(1, parser.ReadDocx(sFile.c_str()));
    ASSERT_EQ(1, parser.ParseStruct(0, nullptr, true));
    const std::string sUnzip = sFolder + u8"/报告_unzip";
    EXPECT_EQ(sUnzip, parser.m_sPath);
    const std::string sXml = parser.GetXMLData();
    EXPECT_NE(std::string::npos, sXml.find("<docxPath>" + sUnzip + "</docxPath>")) << sXml.substr(0, 300);
    EXPECT_NE(std::string::npos, sXml.find(u8"<docxFile>报告</docxFile>"));
    const std::string sJson = parser.GetJsonData(false);
    EXPECT_NE(std::string::npos, sJson.find("\"" + sUnzip + "\"")) << sJson.substr(0, 300);

    const char* pXmlFile = parser.GetXMLFile(0);
    ASSERT_NE(nullptr, pXmlFile);
    const std::string sXmlFile = pXmlFile;
    CDocxParser loaded;
    // A second parser, which has not seen the package, must recover the folder and the stem from
    // the XML result alone.
    EXPECT_GT(loaded.LoadDocResult(sXmlFile.c_str()), 0u);
    EXPECT_EQ(sUnzip, loaded.m_sPath);
    EXPECT_EQ(u8"报告", loaded.m_sFilename);
}
