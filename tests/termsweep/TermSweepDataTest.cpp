// Keyword sets: import from term files (fields, brackets, normalisation,
// limits), repeated and overwriting imports, deletes, reloading, and the
// refusal of damaged or mismatched files; failures leave files and tables
// as they were.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TermSweep/TermSweepData.h"
#include "TermSweepFixture.h"
#include "Utility/Global.h"

namespace {

// Drives keyword sets through their public calls and checks each outcome from two sides, the
// tables in memory and the bytes on disk. A test writes a term file into the fixture's private
// folder, imports or deletes it through a CTermSweepData, then compares the exported text, the
// rule count and sometimes the raw set files with what the term file implies. Sets opened on one
// folder with the same index share files, so a second object shows what was really saved. The
// process-wide tables must be running before a set is made, and the fixture members take care of
// that.
class TermSweepDataTest : public ::testing::Test {
protected:
    // The same export.txt is overwritten on each call, but the text comes back by value, so two
    // exports can stand in one comparison.
    std::string Export(CTermSweepData& set)
    {
        const std::string sPath = folder.dir.File("export.txt");
        set.ExportKeyDict(sPath.c_str());
        return qvtest::ReadAll(sPath);
    }
    // Joins the bytes of the eleven files of one set into a single string, so one comparison
    // notices a change in any of them. The bar after each file keeps bytes that move from one
    // file's end to the next one's start from going unnoticed.
    std::string Files(int nIndex = 0)
    {
        std::string s;
        for (const char* sName : {"key.pdat", "key.wordlist", "key.pos", "class.pdat", "class.wordlist", "py.pdat",
                                  "py.wordlist", "word.pdat", "word.wordlist", "py2word.map", "ComplexFilter.dat"})
            s += qvtest::ReadAll(folder.SetFile(nIndex, sName)) + "|";
        return s;
    }
    // A reader without tables, as a damaged set gives, counts as 0 rules, so 0 alone does not tell
    // an empty set from a refused one.
    size_t RuleCount(CTermSweepData& set)
    {
        CTermSweepData::CReader reader(set);
        return reader.Tables() ? reader->m_pComplexFilter->GetRuleCount() : 0;
    }

    // Must stay declared before the tables: they are started from its data path, and reverse
    // destruction stops them before the folder goes.
    tstest::Folder folder;
    tstest::Tables tables{folder.Data()};
};

// Seven of these lines count: 中国, abc, 好人, ＡＢＣ, the two A+B rules and 中国人. The single characters a
// and 好 and the blank line add nothing. Only 中国 has a fourth field, and it alone gets pinyin
// forms.
const char* const kTerms =
    "\xEF\xBB\xBF中国 政治 60 1\n"
    "abc\n"
    "a\n"
    "好\n"
    "好人 文明 -5\n"
    "ＡＢＣ 字母 3\n"
    "[A + B] cls 5\n"
    "[A+B] cls2 5\n"
    "[中 国 人] 词组 7\n"
    "\n";

TEST_F(TermSweepDataTest, ImportsFieldsBracketsAndNormalisedKeywords)
{
    CTermSweepData set(folder.Data().c_str(), 0);
    EXPECT_FALSE(set.IsLoadSuccess());
    EXPECT_FALSE(set.IsDamaged());
    ASSERT_EQ(set.ImportUserDict(folder.TermFile("terms.txt", kTerms).c_str(), false, false), 7);
    EXPECT_TRUE(set.IsLoadSuccess());
    // ＡＢＣ folds to abc and becomes its second class entry, beside the filter and 1 that a line
    // without fields receives. The bracketed 中 国 人 closes up to one keyword and keeps its class,
    // but its weight comes out as 1, not 7.
    EXPECT_EQ(Export(set),
              "Word\tClass\tWeight\n"
              "中国\t政治\t60\n"
              "abc\tfilter\t1\n"
              "abc\t字母\t3\n"
              "好人\t文明\t-5\n"
              "中国人\t词组\t1\n");
    // Both rules fold to the same two words, a and b; they stay two because their classes differ.
    EXPECT_EQ(RuleCount(set), 2u);
    CTermSweepData::CReader reader(set);
    // The rule words are keywords without classes; the pinyin form is there.
    EXPECT_GE(reader->m_pKeyDict->Find("a"), 0);
    EXPECT_GE(reader->m_pKeyDict->Find("b"), 0);
    EXPECT_GE(reader->m_pClassDict->Find("cls"), 0);
    EXPECT_GE(reader->m_pPY2Word->m_pSrcDict->Find("zhongguo"), 0);
    // 好 was refused as a single character, while a is present only because a rule needs it.
    EXPECT_LT(reader->m_pKeyDict->Find("好"), 0);
}

TEST_F(TermSweepDataTest, ImportingTwiceGivesTheSetOfOneImport)
{
    const std::string sFile = folder.TermFile("terms.txt", kTerms);
    CTermSweepData set(folder.Data().c_str(), 0);
    ASSERT_GT(set.ImportUserDict(sFile.c_str(), true, false), 0);
    const std::string sOnce = Export(set);
    ASSERT_GT(set.ImportUserDict(sFile.c_str(), true, false), 0);
    EXPECT_EQ(Export(set), sOnce);
    EXPECT_EQ(RuleCount(set), 2u);
    {
        // The block closes this reader before the overwriting import below.
        CTermSweepData::CReader reader(set);
        std::vector<map_str> vecPairs;
        reader->m_pPY2Word->Export(vecPairs);
        EXPECT_EQ(vecPairs.size(), 2u);   // zhongguo and zg
        EXPECT_EQ(reader->m_pClassDict->Find("complex"), -1);
    }

    // Overwriting keeps only the new file.
    ASSERT_EQ(set.ImportUserDict(folder.TermFile("one.txt", "你好 问候 2\n").c_str(), false, true), 1);
    EXPECT_EQ(Export(set), "Word\tClass\tWeight\n你好\t问候\t2\n");
}

TEST_F(TermSweepDataTest, TheTwoHundredFiftySixthClassIsRefused)
{
    std::string sTerms;
    // Classes c0 to c254 fill the limit exactly, so the import must still succeed; c255 below is
    // the first one too many.
    for (int i = 0; i < 255; ++i) sTerms += "kw" + std::to_string(i) + " c" + std::to_string(i) + " 1\n";
    CTermSweepData set(folder.Data().c_str(), 0);
    ASSERT_EQ(set.ImportUserDict(folder.TermFile("255.txt", sTerms).c_str(), false, false), 255);
    const std::string sExport = Export(set), sFiles = Files();
    // Cleared so that the message checked below can only come from the refused import.
    g_sLastErrorMessage = "";
    EXPECT_EQ(set.ImportUserDict(folder.TermFile("256.txt", "another c255 1\n").c_str(), false, false), 0);
    EXPECT_EQ(g_sLastErrorMessage.str(), "Class count cannot over 255");
    EXPECT_EQ(Export(set), sExport);
    EXPECT_EQ(Files(), sFiles);
}

TEST_F(TermSweepDataTest, DeleteKeepsRuleWordsAndDropsPinyinOfDeletedKeywords)
{
    CTermSweepData set(folder.Data().c_str(), 0);
    ASSERT_GT(set.ImportUserDict(folder.TermFile("terms.txt", "中国 政治 60 1\n人民 政治 10 1\n中国+人民 组合 30\n").c_str(),
                                 false, false),
              0);
    // The two that count are 中国 and its bracketed form, which names the same keyword; 不在 is in no
    // set. The rule 中国+人民 is not touched by either line.
    EXPECT_EQ(set.DeleteUserDict(folder.TermFile("del.txt", "中国\n不在\n[中国]\n").c_str()), 2);
    EXPECT_EQ(Export(set), "Word\tClass\tWeight\n人民\t政治\t10\n");
    {
        CTermSweepData::CReader reader(set);
        EXPECT_GE(reader->m_pKeyDict->Find("中国"), 0);   // still a rule word
        EXPECT_EQ(reader->m_pComplexFilter->GetRuleCount(), 1u);
        EXPECT_LT(reader->m_pPY2Word->m_pSrcDict->Find("zhongguo"), 0);
        EXPECT_GE(reader->m_pPY2Word->m_pSrcDict->Find("renmin"), 0);
    }
    // An unknown keyword counts nothing; the set is saved again all the same.
    EXPECT_EQ(set.DeleteUserDict(folder.TermFile("none.txt", "不在\n").c_str()), 0);
    // A fresh object reads only what was saved, so equal exports show that the deletion reached
    // the files.
    CTermSweepData reloaded(folder.Data().c_str(), 0);
    ASSERT_TRUE(reloaded.IsLoadSuccess()) << g_sLastErrorMessage.str();
    EXPECT_EQ(Export(reloaded), Export(set));
    EXPECT_EQ(RuleCount(reloaded), 1u);
}

TEST_F(TermSweepDataTest, DamagedAndMismatchedFilesAreRefused)
{
    {
        // Both sets are gone at the end of this block, before their files are tampered with. Set 1
        // exists to supply files that are well formed but belong to other keywords.
        CTermSweepData set(folder.Data().c_str(), 0);
        ASSERT_GT(set.ImportUserDict(folder.TermFile("a.txt", "中国 政治 60\n人民 政治 10\n").c_str(), false, false), 0);
        CTermSweepData other(folder.Data().c_str(), 1);
        ASSERT_GT(other.ImportUserDict(folder.TermFile("b.txt", "北京 地名 5\n").c_str(), false, false), 0);
    }
    const std::string sGoodPos = qvtest::ReadAll(folder.SetFile(0, "key.pos"));
    const std::string sGoodList = qvtest::ReadAll(folder.SetFile(0, "key.wordlist"));
    struct Case {
        const char* sFile;
        std::string sBytes;
        const char* sMessage;
    };
    // One byte short, a word list from another set, content too short to be a rule file, and an
    // empty file. The second case is intact in itself and can only be refused by checking it
    // against its companion files.
    const std::vector<Case> cases = {
        {"key.pos", sGoodPos.substr(0, sGoodPos.size() - 1), "Damaged key dictionary pos file "},
        {"key.wordlist", qvtest::ReadAll(folder.SetFile(1, "key.wordlist")), "Damaged key dictionary wordlist file "},
        {"ComplexFilter.dat", "xx", "Damaged complex rule file "},
        {"class.pdat", "", "Damaged key dictionary file "},
    };
    for (const Case& c : cases) {
        // Saved here and put back at the end of the round, so each case meets exactly one bad file
        // and the message can name it.
        const std::string sSaved = qvtest::ReadAll(folder.SetFile(0, c.sFile));
        qvtest::WriteAll(folder.SetFile(0, c.sFile), c.sBytes);
        CTermSweepData set(folder.Data().c_str(), 0);
        EXPECT_FALSE(set.IsLoadSuccess()) << c.sFile;
        EXPECT_TRUE(set.IsDamaged()) << c.sFile;
        EXPECT_EQ(g_sLastErrorMessage.str(), c.sMessage + folder.SetFile(0, c.sFile));
        CTermSweepData::CReader reader(set);
        EXPECT_FALSE(reader.Tables()) << c.sFile;
        qvtest::WriteAll(folder.SetFile(0, c.sFile), sSaved);
    }

    // An import that keeps the present content does not build over lost keywords.
    qvtest::WriteAll(folder.SetFile(0, "key.pos"), "bad");
    CTermSweepData set(folder.Data().c_str(), 0);
    const std::string sFiles = Files();
    EXPECT_EQ(set.ImportUserDict(folder.TermFile("c.txt", "你好 问候 2\n").c_str(), false, false), 0);
    EXPECT_NE(g_sLastErrorMessage.str().find("Damaged keyword set"), std::string::npos);
    EXPECT_EQ(Files(), sFiles);
    // Overwriting needs nothing from the old content, so the same term file that was just refused
    // is accepted and the damaged state is cleared.
    EXPECT_EQ(set.ImportUserDict(folder.TermFile("c.txt", "你好 问候 2\n").c_str(), false, true), 1);
    EXPECT_TRUE(set.IsLoadSuccess());
    EXPECT_FALSE(set.IsDamaged());
}

TEST_F(TermSweepDataTest, FailedSaveKeepsOldFilesAndTables)
{
    CTermSweepData set(folder.Data().c_str(), 0);
    ASSERT_GT(set.ImportUserDict(folder.TermFile("a.txt", "中国 政治 60\n").c_str(), false, false), 0);
    const std::string sExport = Export(set), sFiles = Files();
    std::string sMany;
    // The keywords alone come to 31,890 bytes, far above the 8192 allowed below, so the save
    // cannot complete.
    for (int i = 0; i < 3000; ++i) sMany += "keyword" + std::to_string(i) + " cls 1\n";
    const std::string sFile = folder.TermFile("many.txt", sMany);
    {
        // The limit ends with this block, because Export writes a file of its own afterwards.
        qvtest::FileSizeLimit limit(8192);
        EXPECT_EQ(set.ImportUserDict(sFile.c_str(), false, false), 0);
    }
    EXPECT_EQ(Export(set), sExport);
    EXPECT_EQ(Files(), sFiles);
    // The old files must still load as a whole, not merely be unchanged in the running object.
    CTermSweepData reloaded(folder.Data().c_str(), 0);
    EXPECT_EQ(Export(reloaded), sExport);
}

TEST_F(TermSweepDataTest, BadTermFilesGiveClearResults)
{
    CTermSweepData set(folder.Data().c_str(), 0);
    EXPECT_EQ(set.ImportUserDict(nullptr, false, false), 0);
    EXPECT_EQ(set.ImportUserDict(folder.dir.File("missing.txt").c_str(), false, false), 0);
    EXPECT_EQ(g_sLastErrorMessage.str(), "Failed Open file " + folder.dir.File("missing.txt"));
    EXPECT_EQ(set.DeleteUserDict(folder.dir.File("missing.txt").c_str()), 0);

    // A lone lead byte, a 3,071-byte keyword and a 10 MB line without a break.
    const std::string sLong = "中国" + std::string(3071 - 4, 'x');
    const std::string sTerms = "\x81\n" + sLong + "\n短 x\n";
    // Only the long keyword counts: the lone byte is no character, and 短 is a single one.
    EXPECT_EQ(set.ImportUserDict(folder.TermFile("odd.txt", sTerms).c_str(), false, false), 1);
    std::string sHuge;
    for (size_t i = 0; sHuge.size() < (10u << 20); ++i) sHuge += "关键词";
    // The text is 10,485,762 bytes, which makes 3414 pieces of 3,071 and a tail of 1,368. The
    // result counts pieces read, repeats included, so it passes 3000 although few distinct
    // keywords remain.
    EXPECT_GT(set.ImportUserDict(folder.TermFile("huge.txt", sHuge).c_str(), false, true), 3000);
    CTermSweepData::CReader reader(set);
    // The pieces of 3,071 bytes start at six offsets of the three characters.
    EXPECT_LE(reader->m_pKeyDict->GetItemCount(), 7u);
}

}  // namespace
