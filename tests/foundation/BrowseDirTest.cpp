/*
 * Runs folder walks, folder cleaning and file records against real trees built in temporary
 * folders. A walk needs SetInitDir first, then BeginBrowse, which leaves its results in
 * m_vecFileInfo; gfn_vScanDirs and gfn_vScanFiles take a root and append to the caller's list
 * instead. The cleaning tests check the disk itself afterwards, through access. Settings such as
 * the minimum time stay on the walker between walks, and g_sLastErrorMessage is shared by the
 * whole process, so a test reads it right after the call that should have set it.
 */
#include "BrowseDir/BrowseDir.h"

#include "Utility/Global.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <thread>

#include "TestSupport.h"

namespace {

// Creates a file (and its folders) under root with a given modification time.
void MakeFile(const std::string& sRoot, const std::string& sRel, time_t tMod = 0, const std::string& sData = "x")
{
    // Each "/" ends one parent folder: "a/b/c.txt" makes "a", then "a/b". The result of mkdir is
    // ignored because an earlier call may have made the folder already.
    size_t nPos = 0;
    while ((nPos = sRel.find('/', nPos)) != std::string::npos) {
        mkdir((sRoot + "/" + sRel.substr(0, nPos)).c_str(), 0755);
        ++nPos;
    }
    const std::string sPath = sRoot + "/" + sRel;
    qvtest::WriteAll(sPath, sData);
    // A time of 0 means the file keeps the moment of its creation.
    if (tMod) {
        struct timeval times[2] = {{tMod, 0}, {tMod, 0}};
        utimes(sPath.c_str(), times);
    }
}

// Returns a set so that the order of the walk does not matter. Duplicates vanish in it, so tests
// that care about repeats check the size of the vector as well.
std::set<std::string> BaseNames(const CBrowseDir& walker)
{
    std::set<std::string> names;
    for (const _tFileBasicInfo& info : walker.m_vecFileInfo)
        names.insert(info.filename.substr(info.filename.rfind('/') + 1));
    return names;
}

// Gathers the walker's progress messages. The callback is a plain function pointer, so Collect is
// static and gets its object back through pHost; it copies the text, which therefore need not
// outlive the call.
struct Messages {
    std::vector<std::string> lines;
    static void Collect(void* pHost, const char* sInfo) { static_cast<Messages*>(pHost)->lines.push_back(sInfo); }
};

}  // namespace

TEST(BrowseDir, FilterSelectsByExtensionIgnoringCase)
{
    qvtest::TempDir dir;
    for (const char* sName : {"a.txt", "b.TXT", "c.doc", "d.text", "README", "e.tar.Doc"}) MakeFile(dir.Path(), sName);

    // Filters are split at ";" and compared with the whole last extension: "txt" leaves out
    // "d.text", while "doc" takes "e.tar.Doc". A wildcard anywhere in the list takes everything,
    // even README, which has no extension. Parts without letters, as in ".;;*.", select nothing.
    const struct {
        const char* sFilter;
        std::set<std::string> expected;
    } cases[] = {
        {"*", {"a.txt", "b.TXT", "c.doc", "d.text", "README", "e.tar.Doc"}},
        {"*.*", {"a.txt", "b.TXT", "c.doc", "d.text", "README", "e.tar.Doc"}},
        {"txt", {"a.txt", "b.TXT"}},
        {"txt;*.DOC", {"a.txt", "b.TXT", "c.doc", "e.tar.Doc"}},
        {"doc;*", {"a.txt", "b.TXT", "c.doc", "d.text", "README", "e.tar.Doc"}},
        {";", {}},
        {".;;*.", {}},
        {"", {}},
    };
    CBrowseDir walker(20);
    ASSERT_TRUE(walker.SetInitDir(dir.Path().c_str()));
    for (const auto& c : cases) {
        // One walker serves all the cases, so each walk must start with an empty list, or the
        // files found by "*" would turn up under "txt". Finding no file still counts as success.
        EXPECT_TRUE(walker.BeginBrowse(c.sFilter, true));
        EXPECT_EQ(BaseNames(walker), c.expected) << "filter " << c.sFilter;
    }
}

TEST(BrowseDir, CollectsNestedFilesWithFullPathsOldestFirst)
{
    qvtest::TempDir dir;
    // The files are made out of time order, so the order expected below can't come from creation
    // order.
    MakeFile(dir.Path(), "one/two/deep.txt", 3000);
    MakeFile(dir.Path(), "top.txt", 1000);
    MakeFile(dir.Path(), "one/mid.txt", 2000, "12345");

    CBrowseDir walker(20);
    ASSERT_TRUE(walker.SetInitDir(dir.Path().c_str()));
    ASSERT_TRUE(walker.BeginBrowse("txt"));
    // The walker stores its root resolved and with a closing "/", so the expected paths start from
    // realpath too; a temporary folder reached through a link would otherwise not match. The
    // buffer comes from malloc and goes back through free.
    char* sReal = realpath(dir.Path().c_str(), nullptr);
    const std::string sRoot = std::string(sReal) + "/";
    free(sReal);
    EXPECT_EQ(walker.m_szInitDir, sRoot);
    ASSERT_EQ(walker.m_vecFileInfo.size(), 3u);
    EXPECT_EQ(walker.m_vecFileInfo[0].filename, sRoot + "top.txt");
    EXPECT_EQ(walker.m_vecFileInfo[1].filename, sRoot + "one/mid.txt");
    EXPECT_EQ(walker.m_vecFileInfo[1].size, 5u);
    EXPECT_EQ(walker.m_vecFileInfo[1].timestamp, 2000);
    EXPECT_EQ(walker.m_vecFileInfo[2].filename, sRoot + "one/two/deep.txt");
}

TEST(BrowseDir, ThreadLimitsAndDepthGiveTheSameFiles)
{
    // Deeper than the thread limit, so the walk goes on on the last thread.
    qvtest::TempDir dir;
    std::string sRel;
    std::set<std::string> expected;
    for (int i = 0; i < 30; ++i) {
        // The path grows by one folder each round, giving a chain 30 deep, while the side folders
        // give the root many branches to share out. Together they hold 60 files.
        sRel += "d" + std::to_string(i) + "/";
        MakeFile(dir.Path(), sRel + "f" + std::to_string(i) + ".txt");
        MakeFile(dir.Path(), "side" + std::to_string(i) + "/g" + std::to_string(i) + ".txt");
        expected.insert("f" + std::to_string(i) + ".txt");
        expected.insert("g" + std::to_string(i) + ".txt");
    }
    // A limit of 0 must still walk the whole tree, and 20 is still less than the depth of the
    // chain.
    for (unsigned int nThreads : {0u, 1u, 4u, 20u}) {
        CBrowseDir walker(nThreads);
        ASSERT_TRUE(walker.SetInitDir(dir.Path().c_str()));
        ASSERT_TRUE(walker.BeginBrowse("*"));
        EXPECT_EQ(BaseNames(walker), expected) << nThreads << " threads";
        // The count is back at zero once BeginBrowse returns, so no walk thread is still adding to
        // the results.
        EXPECT_EQ(walker.m_nThreadCount, 0u);
    }
    // The last walk thread leaves its ending note.
    EXPECT_NE(g_sLastErrorMessage.str().find(" ending!"), std::string::npos);
}

TEST(BrowseDir, MinimumTimeLeavesOutOlderFilesAndProgressCountsKeptOnes)
{
    qvtest::TempDir dir;
    // These files carry exactly the minimum time set below, which shows that the limit is
    // inclusive.
    for (int i = 0; i < 1100; ++i) MakeFile(dir.Path(), "new/" + std::to_string(i) + ".txt", 200000);
    for (int i = 0; i < 1000; ++i) MakeFile(dir.Path(), "old/" + std::to_string(i) + ".txt", 100000);

    CBrowseDir walker(20);
    ASSERT_TRUE(walker.SetInitDir(dir.Path().c_str()));
    ASSERT_TRUE(walker.SetMinTimestamp(200000));
    Messages messages;
    ASSERT_TRUE(walker.BeginBrowse("txt", true, &messages, &Messages::Collect));
    EXPECT_EQ(walker.m_vecFileInfo.size(), 1100u);
    size_t nProgress = 0;
    for (const std::string& sLine : messages.lines)
        if (sLine.rfind("ThreadCount=", 0) == 0) {
            ++nProgress;
            EXPECT_NE(sLine.find(" 1000 "), std::string::npos) << sLine;
        }
    // Progress is told per 1,000 files kept: 1,100 pass that mark once. Counting the old files too
    // would give 2,100 and a second message.
    EXPECT_EQ(nProgress, 1u);
    ASSERT_GE(messages.lines.size(), 2u);
    // The closing messages come in a fixed order, the total found and then the end of the sort, so
    // they are looked up from the back of the list.
    EXPECT_EQ(messages.lines[messages.lines.size() - 2].rfind("BrowseDir Get  1100 files", 0), 0u);
    EXPECT_EQ(messages.lines.back().rfind("Sort ending  1100 files", 0), 0u);

    // The minimum stays for the next walk until it is set again.
    ASSERT_TRUE(walker.BeginBrowse("txt", true, &messages, &Messages::Collect));
    EXPECT_EQ(walker.m_vecFileInfo.size(), 1100u);
    walker.SetMinTimestamp(0);
    ASSERT_TRUE(walker.BeginBrowse("txt", true, &messages, &Messages::Collect));
    EXPECT_EQ(walker.m_vecFileInfo.size(), 2100u);
}

TEST(BrowseDir, FolderModeListsBareNamesInnermostFirst)
{
    qvtest::TempDir dir;
    MakeFile(dir.Path(), "a/b/c/file.txt");
    MakeFile(dir.Path(), "loose.txt");

    // The entry already present shows that the scan appends to the caller's list and does not
    // clear it.
    std::vector<std::string> names{"kept"};
    ASSERT_TRUE(gfn_vScanDirs(dir.Path().c_str(), names));
    // A folder is listed after the folders inside it, so removing them in this order would meet
    // the children first. The loose file is not listed.
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "c", "b", "a"}));
}

TEST(BrowseDir, MissingFolderGivesNothing)
{
    qvtest::TempDir dir;
    MakeFile(dir.Path(), "x.txt");
    const std::string sMissing = dir.File("missing");

    CBrowseDir walker(20);
    ASSERT_TRUE(walker.SetInitDir(dir.Path().c_str()));
    const std::string sRoot = walker.m_szInitDir;
    // A missing path, a plain file, an empty string and null are all refused, and the root set
    // before must survive each refusal.
    EXPECT_FALSE(walker.SetInitDir(sMissing.c_str()));
    EXPECT_FALSE(walker.SetInitDir(dir.File("x.txt").c_str()));
    EXPECT_FALSE(walker.SetInitDir(""));
    // SetInitDir also takes wide text, so a bare nullptr would be ambiguous; the cast picks the
    // narrow form.
    EXPECT_FALSE(walker.SetInitDir(static_cast<const char*>(nullptr)));
    EXPECT_EQ(walker.m_szInitDir, sRoot);

    // A root that disappears after it was set cannot be opened.
    qvtest::TempDir gone;
    CBrowseDir other(20);
    ASSERT_TRUE(other.SetInitDir(gone.Path().c_str()));
    rmdir(gone.Path().c_str());
    EXPECT_FALSE(other.BeginBrowse("*"));
    EXPECT_TRUE(other.m_vecFileInfo.empty());

    std::vector<std::string> files{"kept"};
    // Unlike BeginBrowse, this helper returns true for a missing root, so callers can't use its
    // result to detect one; the list just stays as it was.
    EXPECT_TRUE(gfn_vScanFiles(sMissing.c_str(), files, "*"));
    EXPECT_EQ(files, std::vector<std::string>{"kept"});

    // A file that vanishes before it is recorded is reported, not recorded.
    EXPECT_FALSE(walker.ProcessFile(sMissing.c_str()));
    EXPECT_EQ(g_sLastErrorMessage.str(), "Fail read file " + sMissing);
}

TEST(BrowseDir, WideRootAndThreadEntryWalkWithStoredSettings)
{
    qvtest::TempDir dir;
    MakeFile(dir.Path(), "sub/a.doc");
    MakeFile(dir.Path(), "sub/b.txt");
    const std::wstring sWide(dir.Path().begin(), dir.Path().end());  // the temp path is ASCII

    CBrowseDir walker(20);
    ASSERT_TRUE(walker.SetInitDir(sWide.c_str()));
    // The thread entry takes nothing but the walker, so the filter has to be stored in the member
    // before the thread starts.
    walker.m_sFilter = "doc";
    std::thread scan(&CBrowseDir::DiskScanThread, &walker);
    // The results may be read only after the join, as the walk fills them on the other thread.
    scan.join();
    EXPECT_EQ(BaseNames(walker), std::set<std::string>{"a.doc"});
}

TEST(BrowseDir, LinkBackIntoItsOwnPathIsNotWalkedAgain)
{
    qvtest::TempDir dir;
    MakeFile(dir.Path(), "a/b/f.txt");
    // The relative target is resolved from "a/b", so "up" leads to "a", the root of the walk.
    // "again" reaches the same folder by its full path; following either would repeat the walk
    // without end.
    ASSERT_EQ(symlink("..", dir.File("a/b/up").c_str()), 0);
    ASSERT_EQ(symlink(dir.File("a").c_str(), dir.File("a/b/again").c_str()), 0);
    MakeFile(dir.Path(), "other/g.txt");
    ASSERT_EQ(symlink(dir.File("other").c_str(), dir.File("a/linked").c_str()), 0);

    std::vector<std::string> files;
    gfn_vScanFiles(dir.File("a").c_str(), files, "txt");
    // Sorting by path fixes the positions checked below, since the files are made close together
    // and their times may not tell them apart.
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 2u);  // f.txt once, and g.txt through the link that leads elsewhere
    EXPECT_NE(files[0].find("/a/b/f.txt"), std::string::npos);
    EXPECT_NE(files[1].find("/a/linked/g.txt"), std::string::npos);
}

TEST(CleanDirectory, AllFilesRemovesTheWholeTree)
{
    qvtest::TempDir dir;
    MakeFile(dir.Path(), "unzip/word/document.xml");
    MakeFile(dir.Path(), "unzip/word/media/a.png");
    MakeFile(dir.Path(), "unzip/noext");
    // Both spellings must act alike. The first round removes the folder itself, so MakeFile builds
    // it anew for the second.
    for (const char* sSignature : {"*.*", "*"}) {
        MakeFile(dir.Path(), "unzip/x.txt");
        EXPECT_TRUE(gfn_bCleanDirectory(dir.File("unzip").c_str(), sSignature));
        EXPECT_NE(access(dir.File("unzip").c_str(), F_OK), 0) << sSignature;
    }
    // The folder is gone after the loop, and cleaning a missing folder reports failure.
    EXPECT_FALSE(gfn_bCleanDirectory(dir.File("unzip").c_str(), "*.*"));
    EXPECT_FALSE(gfn_bCleanDirectory("", "*.*"));
    EXPECT_FALSE(gfn_bCleanDirectory(nullptr, "*.*"));
}

TEST(CleanDirectory, PatternMatchesFileNamesOnly)
{
    qvtest::TempDir dir;
    MakeFile(dir.Path(), "t/a.xml");
    MakeFile(dir.Path(), "t/sub/b.xml");
    MakeFile(dir.Path(), "t/keep.txt");
    MakeFile(dir.Path(), "t/report.xml.bak");
    MakeFile(dir.Path(), "t/parts.xml/inside.txt");  // only the folder's name holds ".xml"

    // The pattern must match the end of the name, so "report.xml.bak" stays although it contains
    // ".xml". "t" itself remains because it still holds files.
    EXPECT_TRUE(gfn_bCleanDirectory(dir.File("t").c_str(), "*.xml"));
    EXPECT_NE(access(dir.File("t/a.xml").c_str(), F_OK), 0);
    EXPECT_NE(access(dir.File("t/sub").c_str(), F_OK), 0);  // emptied, then removed
    EXPECT_EQ(access(dir.File("t/keep.txt").c_str(), F_OK), 0);
    EXPECT_EQ(access(dir.File("t/report.xml.bak").c_str(), F_OK), 0);
    EXPECT_EQ(access(dir.File("t/parts.xml/inside.txt").c_str(), F_OK), 0);

    // Without wildcards the text from the last "." on is the wanted ending.
    EXPECT_TRUE(gfn_bCleanDirectory(dir.File("t").c_str(), ".bak"));
    EXPECT_NE(access(dir.File("t/report.xml.bak").c_str(), F_OK), 0);
    EXPECT_EQ(access(dir.File("t/keep.txt").c_str(), F_OK), 0);
}

TEST(CleanDirectory, LinksAreRemovedNotFollowed)
{
    qvtest::TempDir dir;
    MakeFile(dir.Path(), "outside/precious.xml");
    MakeFile(dir.Path(), "t/a.txt");
    // One link leads to a folder and one to a file, both outside the tree. Removing "t" must take
    // the links away and leave their targets in place.
    ASSERT_EQ(symlink(dir.File("outside").c_str(), dir.File("t/link").c_str()), 0);
    ASSERT_EQ(symlink(dir.File("outside/precious.xml").c_str(), dir.File("t/file.xml").c_str()), 0);

    EXPECT_TRUE(gfn_bCleanDirectory(dir.File("t").c_str(), "*.*"));
    EXPECT_NE(access(dir.File("t").c_str(), F_OK), 0);
    EXPECT_EQ(access(dir.File("outside/precious.xml").c_str(), F_OK), 0);
}

TEST(FileBasicInfo, JsonRoundTripAndCompactForm)
{
    _tFileBasicInfo info;
    info.filename = u8"/data/报告.docx";
    info.timestamp = 1700000000;
    info.size = 5000000000ull;  // above 4 GB
    std::string sJson;
    // The expected text pins the exact form: keys in alphabetical order, no spaces, UTF-8 left
    // unescaped and one closing line break.
    EXPECT_STREQ(info.WriteJson(sJson),
                 u8"{\"filename\":\"/data/报告.docx\",\"size\":5000000000,\"timestamp\":1700000000}\n");

    _tFileBasicInfo back;
    back.ReadJson(sJson.c_str());
    EXPECT_EQ(back.filename, info.filename);
    EXPECT_EQ(back.timestamp, info.timestamp);
    EXPECT_EQ(back.size, info.size);

    // Text that does not parse, or is no object, changes nothing.
    for (const char* sBad : {"{\"filename\":", "not json", "5", "[1,2]"}) {
        // "5" and "[1,2]" may parse as JSON but are no objects, so they must be turned away by a
        // check of the type, not by the parser.
        back.ReadJson(sBad);
        EXPECT_EQ(back.filename, info.filename) << sBad;
        EXPECT_EQ(back.size, info.size) << sBad;
    }
    // The overload taking a parsed value needs the same check, as no parser stands before it.
    for (const Json::Value& bad : {Json::Value(Json::arrayValue), Json::Value("text"), Json::Value(7)}) {
        back.ReadJson(bad);
        EXPECT_EQ(back.filename, info.filename);
    }
    // A member of the wrong type reads as missing instead of throwing.
    back.ReadJson("{\"filename\":{},\"timestamp\":\"x\",\"size\":-1}");
    // The object itself is valid, so the old values are overwritten: each unusable member falls
    // back to empty or 0, including -1, which an unsigned size cannot hold.
    EXPECT_EQ(back.filename, "");
    EXPECT_EQ(back.timestamp, 0);
    EXPECT_EQ(back.size, 0u);
}

TEST(FileBasicInfo, OrdersByTimestampAlone)
{
    _tFileBasicInfo a, b;
    a.filename = "a";
    a.size = 1;
    b.filename = "b";
    a.timestamp = b.timestamp = 5;
    // With equal times neither record is less, though names and sizes differ, so a sort may leave
    // such records in either order.
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    b.timestamp = 6;
    EXPECT_TRUE(a < b);
    b.reset();
    EXPECT_TRUE(b.filename.empty());
    EXPECT_EQ(b.timestamp, 0);
    EXPECT_EQ(b.size, 0u);
}
