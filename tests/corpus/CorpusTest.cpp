/*
 * Checks the corpus readers against the pages installed on the machine, and the page unpacking
 * against files it writes itself. CheckSource carries the rules shared by the three sources: it
 * reads everything once, then reads again with a split or a limit and compares the answers with
 * that full list. The tests hand it a reader, a root folder, the expected groups and a minimum
 * size, and two of them add checks for their own source. A source whose folder is absent is
 * skipped inside CheckSource.
 */
#include "Corpus.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <set>

namespace {

// Walks from lead byte to lead byte and checks the byte structure only. An empty string is valid.
bool ValidUtf8(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The high bits of the lead byte give the length: 0xE4 >> 4 is 14, so 中 (E4 B8 AD) takes 3
        // bytes. A stray continuation byte such as 0x80 matches no case and gives 0.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // The test for 0 also keeps the loop moving, since i would not advance; the second test
        // stops a sequence cut off by the end of the string from being read past it.
        if (!n || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += n;
    }
    return true;
}

// What every source promises: its groups, text and titles in UTF-8 free of
// markup, about one document in five held out, and the splits and the
// per-group limit selecting from the same list.
void CheckSource(std::vector<corpus::Document> (*read)(const corpus::Query&, const std::string&),
                 const std::string& sRoot, const std::set<std::string>& setGroups, size_t nMinDocs)
{
    // GTEST_SKIP and the ASSERT macros return from the function they stand in, so this helper has
    // to return void.
    if (access(sRoot.c_str(), R_OK) != 0) GTEST_SKIP() << sRoot << " is not installed";
    // An empty query selects everything: all groups, both splits, no limit.
    const std::vector<corpus::Document> vecAll = read({}, sRoot);
    ASSERT_GE(vecAll.size(), nMinDocs);
    std::map<std::string, size_t> mapCount;
    size_t nHeldOut = 0;
    for (const corpus::Document& doc : vecAll) {
        ++mapCount[doc.sGroup];
        nHeldOut += doc.bHeldOut;
        ASSERT_FALSE(doc.sTitle.empty()) << doc.sPath;
        ASSERT_TRUE(ValidUtf8(doc.sText) && ValidUtf8(doc.sTitle)) << doc.sPath;
        if (doc.sSource != "man") {
            ASSERT_EQ(doc.sText.find("<p "), std::string::npos) << doc.sPath;
        }
        // The held-out mark depends only on the path below the root, so it can be recomputed here.
        // The + 1 drops the slash, which means sRoot must not end in one.
        ASSERT_EQ(doc.bHeldOut, corpus::IsHeldOut(doc.sPath.substr(sRoot.size() + 1))) << doc.sPath;
    }
    std::set<std::string> setSeen;
    for (const auto& kv : mapCount) setSeen.insert(kv.first);
    EXPECT_EQ(setSeen, setGroups);
    // Integer bounds around one in five: with 1000 documents, 121 to 279 held out pass.
    EXPECT_GT(nHeldOut * 100, vecAll.size() * 12);
    EXPECT_LT(nHeldOut * 100, vecAll.size() * 28);

    corpus::Query query;
    query.split = corpus::Split::HeldOut;
    const std::vector<corpus::Document> vecHeld = read(query, sRoot);
    EXPECT_EQ(vecHeld.size(), nHeldOut);
    for (const corpus::Document& doc : vecHeld) EXPECT_TRUE(doc.bHeldOut);
    query.split = corpus::Split::Train;
    // The training split has to be exactly the rest, so no document is lost or in both.
    EXPECT_EQ(read(query, sRoot).size(), vecAll.size() - nHeldOut);

    // Clears the split left from the reads above; the limit would otherwise be tested on training
    // documents only.
    query = {};
    query.vecGroups = {vecAll.back().sGroup};
    query.nPerGroup = 3;
    const std::vector<corpus::Document> vecFew = read(query, sRoot);
    ASSERT_EQ(vecFew.size(), 3u);
    // The last group forms the tail of the full list, so its first document is at size minus its
    // count: 10 documents with 4 in the last group give index 6. The limit must keep the first
    // ones in list order.
    EXPECT_EQ(vecFew[0].sPath, vecAll[vecAll.size() - mapCount[vecAll.back().sGroup]].sPath);
}

TEST(Corpus, ManPagesBySection)
{
    CheckSource(corpus::ReadManPages, corpus::kManRoot, {"man1", "man3", "man5", "man7", "man8"}, 700);
}

TEST(Corpus, HelpPagesByModule)
{
    CheckSource(corpus::ReadHelpPages, corpus::kHelpRoot,
                {"scalc", "swriter", "simpress", "sdraw", "schart", "smath"}, 1000);
    corpus::Query query;
    query.vecGroups = {"scalc"};
    for (const corpus::Document& doc : corpus::ReadHelpPages(query))
        ASSERT_EQ(doc.sText.find("Help content debug info"), std::string::npos) << doc.sPath;
}

TEST(Corpus, ReferenceSectionsTitledByTheirHeadings)
{
    std::set<std::string> setChapters;
    // Two-digit names, ch01 to ch12.
    for (int i = 1; i <= 12; ++i) setChapters.insert((i < 10 ? "ch0" : "ch") + std::to_string(i));
    CheckSource(corpus::ReadReferenceSections, corpus::kReferenceRoot, setChapters, 300);
    corpus::Query query;
    query.vecGroups = {"ch02"};
    const std::vector<corpus::Document> vecSections = corpus::ReadReferenceSections(query);
    ASSERT_GT(vecSections.size(), 40u);
    // A heading directly followed by its first subsection has no text of its own.
    const corpus::Document& first = vecSections[0];
    EXPECT_EQ(first.sTitle, u8"2.1.1. 软件包配置");
    // The path is the file plus the heading's anchor, so sections of one file stay distinct, and
    // the held-out mark is worked out for each section.
    EXPECT_EQ(first.sPath, std::string(corpus::kReferenceRoot) + "/ch02.zh-cn.html#_package_configuration");
    for (const corpus::Document& doc : vecSections) EXPECT_EQ(doc.sTitle.compare(0, 2, "2."), 0) << doc.sTitle;
    for (const corpus::Document& doc : vecSections) EXPECT_EQ(doc.sText.find(doc.sTitle), std::string::npos);
}

TEST(Corpus, ReadPageUnpacksGzipAndReadsPlainFiles)
{
    // mkdtemp replaces the X's in place, so this must be a writable array.
    char sDir[] = "/tmp/qv_corpus_XXXXXX";
    ASSERT_TRUE(mkdtemp(sDir));
    const std::string sGz = std::string(sDir) + "/a.1.gz", sPlain = std::string(sDir) + "/b.txt";
    gzFile gz = gzopen(sGz.c_str(), "wb");
    ASSERT_TRUE(gz);
    gzputs(gz, ".TH A 1\n.SH NAME\n\\fBa\\fR \\- tool\n");
    gzclose(gz);
    FILE* fp = fopen(sPlain.c_str(), "wb");
    fputs("plain", fp);
    fclose(fp);
    EXPECT_EQ(corpus::ReadPage(sGz), ".TH A 1\n.SH NAME\n\\fBa\\fR \\- tool\n");
    // Request names and font escapes go, their arguments stay, and "\-" becomes a plain hyphen.
    EXPECT_EQ(corpus::ManPageText(corpus::ReadPage(sGz)), "A 1\nNAME\na - tool\n");
    EXPECT_EQ(corpus::ReadPage(sPlain), "plain");
    EXPECT_EQ(corpus::ReadPage(std::string(sDir) + "/missing.gz"), "");
    // Names come without their folder, and b.txt is not taken for a page.
    EXPECT_EQ(corpus::ListPages(sDir), std::vector<std::string>{"a.1.gz"});
    // Both files have to go first, as rmdir removes only an empty folder.
    remove(sGz.c_str());
    remove(sPlain.c_str());
    rmdir(sDir);
}

}  // namespace
