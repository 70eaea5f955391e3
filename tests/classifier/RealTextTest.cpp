/*
 * Classifies the sections of a real reference text through the C interface and measures how often
 * the first class returned is the one expected for the section's chapter. Sections of chapters
 * without an expected class are tallied apart, to see how often they are given one anyway. Counts
 * are kept for the whole corpus and again for its held-out part.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "ClassifierFixture.h"
#include "Corpus.h"
#include "QVClassifier.h"

namespace {

// The Debian reference's sections, each titled by its heading, against the
// rule set of the tree: the chapters it has classes for should come out in
// their class, the other chapters mostly in none.
TEST(ClassifierRealText, DebianReferenceSectionsFindTheirChapter)
{
    qvtest::TempDir root;
    ASSERT_EQ(symlink((qvtest::BinaryDir() + "/Data").c_str(), root.File("Data").c_str()), 0);
    mkdir(root.File("DataFile").c_str(), 0755);
    qvtest::WriteAll(root.File("DataFile/data_Class.txt"),
                     qvtest::ReadAll(qvtest::SourceDir() + "/Src/Classifier/Rules/data_Class.txt"));
    clstest::LogFolder logs;
    const std::string sRules = qvtest::SourceDir() + "/Src/Classifier/Rules/debian-reference.xml";
    ASSERT_TRUE(classifier_init(sRules.c_str(), root.Path().c_str(), 1)) << classifier_GetLastErrorMsg();

    const std::map<std::string, std::string> classOf = {
        {"ch02", u8"软件包管理"}, {"ch05", u8"网络设置"}, {"ch10", u8"数据管理"}, {"ch12", u8"编程"}};
    struct Tally {
        int nOwn = 0, nRight = 0, nOther = 0, nOtherClassed = 0;
    } all, heldOut;
    for (const corpus::Document& doc : corpus::ReadReferenceSections()) {
        const std::string sResult = classifier_exec(doc.sTitle.c_str(), doc.sText.c_str(), 0);
        // Result type 0 ends each class name with a tab, so the text before the first tab is the
        // leading class. An empty result gives an empty name and counts as not right.
        const std::string sFirst = sResult.substr(0, sResult.find('\t'));
        for (Tally* t : {&all, &heldOut}) {
            if (t == &heldOut && !doc.bHeldOut) continue;
            auto it = classOf.find(doc.sGroup);
            if (it != classOf.end()) {
                t->nOwn++;
                t->nRight += sFirst == it->second;
            } else {
                t->nOther++;
                t->nOtherClassed += !sResult.empty();
            }
        }
    }
    classifier_exit();
    // Without these floors an empty corpus would pass, since 0 >= 0 and 0 <= 0 both hold.
    ASSERT_GT(all.nOwn, 100);
    ASSERT_GT(all.nOther, 200);
    std::cout << "right chapter first: " << all.nRight << "/" << all.nOwn << " (held out " << heldOut.nRight << "/"
              << heldOut.nOwn << "); other chapters given a class: " << all.nOtherClassed << "/" << all.nOther
              << " (held out " << heldOut.nOtherClassed << "/" << heldOut.nOther << ")\n";
    // With 120 such sections at least 90 must be right. The held-out figures are printed but not
    // checked.
    EXPECT_GE(all.nRight, 0.75 * all.nOwn);
    EXPECT_LE(all.nOtherClassed, 0.25 * all.nOther);
}

}  // namespace
