/*
 * Drives CSVMTextClassifier directly, from naming classes through training and loading to
 * classifying, and checks the files it writes byte by byte where their layout matters. Training
 * texts go in through add_train_data; Train, or preprocessor followed by train_on_file, turns them
 * into a training file and a model; load_data brings the saved result back for classification and
 * classificationEx. Several tests damage a file between those steps to see what is refused and
 * what stays usable. Error texts come from the global g_sLastErrorMessage, so a message has to be
 * read before another call can replace it.
 */
#include "LayerSort/SVMTextClassifier.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "LayerSortData.h"
#include "MORVALE/API/KALPE_API.h"
#include "TestSupport.h"
#include "Utility/Global.h"
#include "Utility/StdoutRedirect.h"

namespace fs = std::filesystem;

namespace {

// The segmenter and the data root come from the suite and are shared, while the classifier folder
// is emptied before each test. Tests build their own classifiers on m_sFolder.
class ClassifierTest : public layersorttest::SegmenterSuite {
protected:
    void SetUp() override
    {
        // Files of an earlier test would otherwise still be here, and checks such as the exact
        // count of seven files in TrainLoadClassify would fail. remove_all accepts a folder that
        // does not exist.
        fs::remove_all(s_pRoot->Folder());
        m_sFolder = s_pRoot->MakeFolder();
    }
    // Twelve texts of two classes: every word is in five texts or more.
    static void AddTexts(CSVMTextClassifier& c)
    {
        // Even i goes to A and odd i to B, six texts each. So apple, fig, pear and plum occur in
        // six texts, above the five a feature needs, and banana occurs in all twelve, evenly over
        // both classes.
        for (int i = 0; i < 12; ++i)
            ASSERT_TRUE(c.add_train_data(i % 2 ? "B" : "A", i % 2 ? "pear banana plum" : "apple banana fig"));
    }
    // Maps file names to whole contents, so two snapshots are equal only if no file was added,
    // removed or changed.
    static std::map<std::string, std::string> Files(const std::string& sFolder)
    {
        std::map<std::string, std::string> mapFiles;
        for (const fs::directory_entry& e : fs::directory_iterator(sFolder))
            mapFiles[e.path().filename().string()] = qvtest::ReadAll(e.path().string());
        return mapFiles;
    }
    // Ends with a path separator; the tests append file names to it directly.
    std::string m_sFolder;
};

TEST_F(ClassifierTest, ClassIdsInOrderOfFirstAppearance)
{
    // The second argument caps the number of selected features, as FeatureReportThroughTheInstance
    // shows with 2. The third is the channel, which goes into the file names.
    CSVMTextClassifier c(m_sFolder, 1000, 0);
    EXPECT_EQ(c.add_classname("A"), 0);
    EXPECT_EQ(c.add_classname("B"), 1);
    // A known name gives back its existing id and does not raise the count.
    EXPECT_EQ(c.add_classname("A"), 0);
    EXPECT_EQ(c.ClassCount(), 2);
    ASSERT_TRUE(c.save_classes());
    EXPECT_STREQ(c.int_to_classname(0), "A");
    EXPECT_STREQ(c.int_to_classname(1), "B");
    // Ids just outside the range, here -1 and 2 for two classes, give an empty string and not
    // null, so callers can use the result without a null check.
    EXPECT_STREQ(c.int_to_classname(-1), "");
    EXPECT_STREQ(c.int_to_classname(2), "");
    // The class dictionary is complete now: no further names.
    EXPECT_EQ(c.add_classname("C"), -1);
    EXPECT_EQ(c.add_classname(""), -1);
}

// The class dictionary's look-up folds blanks and strips enclosing quotes,
// which adding does not: names that differ only there are distinct classes
// and must each keep their own name, in memory and in the saved list.
TEST_F(ClassifierTest, ClassNamesComeBackByTheirIds)
{
    // In "A" with and without quotes, and in x y with one or two blanks, both names would meet
    // under one look-up key. In the other pairs the second name is a filler, and the first is one
    // that folding or stripping would alter: a double blank, a line break, a trailing carriage
    // return, enclosing quotes.
    const std::pair<std::string, std::string> kPairs[] = {
        {"A", "\"A\""}, {"a  b", "x"}, {"x y", "x  y"}, {"a\nb", "x"}, {"p\r", "q"}, {"\"q\"", "r"},
    };
    for (const auto& [sFirst, sSecond] : kPairs) {
        CSVMTextClassifier c(m_sFolder, 1000, 0);
        ASSERT_EQ(c.add_classname(sFirst), 0) << sFirst;
        ASSERT_EQ(c.add_classname(sSecond), 1) << sSecond;
        ASSERT_TRUE(c.save_classes());
        EXPECT_EQ(c.int_to_classname(0), sFirst);
        EXPECT_EQ(c.int_to_classname(1), sSecond);
        // Reads the saved file into a separate list, so a name changed on its way to disk is not
        // masked by the classifier's copy in memory.
        CWordList saved(false, nullptr);
        ASSERT_TRUE(saved.Load(c.FilePath("LayerSort_class.wordlist").c_str()));
        EXPECT_EQ(saved.GetWord(0), sFirst);
        EXPECT_EQ(saved.GetWord(1), sSecond);
    }
}

TEST_F(ClassifierTest, AtMost32767Classes)
{
    // Training records store the class id as a signed 16-bit number, so ids have to fit in it;
    // 32767 classes take the ids 0 to 32766.
    CSVMTextClassifier c(m_sFolder, 1000, 0);
    char sName[16];
    for (int i = 0; i < 32767; ++i) {
        std::snprintf(sName, sizeof sName, "c%d", i);
        ASSERT_EQ(c.add_classname(sName), i);
    }
    EXPECT_EQ(c.add_classname("one too many"), -1);
    EXPECT_EQ(g_sLastErrorMessage.str(), "CSVMTextClassifier::add_classname: more than 32767 classes");
    // The limit stops new names only; a name already listed is still found in a full list.
    EXPECT_EQ(c.add_classname("c5"), 5);
}

TEST_F(ClassifierTest, TrainingFileHoldsDenseRecords)
{
    CSVMTextClassifier c(m_sFolder, 1000, 0);
    AddTexts(c);
    // Selects the features and writes the training file without training a model, which leaves
    // that file to be examined alone.
    ASSERT_TRUE(c.preprocessor());
    const std::string sFile = qvtest::ReadAll(c.FilePath("LayerSort_train.dat"));
    int32_t nHead[3];
    // Must hold before the header is copied out, or the memcpy would read past a short file.
    ASSERT_GE(sFile.size(), 12u);
    std::memcpy(nHead, sFile.data(), 12);
    EXPECT_EQ(nHead[0], 12);
    EXPECT_EQ(nHead[1], 4);  // banana is spread evenly and weighs nothing
    EXPECT_EQ(nHead[2], 2);
    // A record is four 4-byte weights followed by a 2-byte class id, 18 bytes, with no padding: 12
    // + 12 * 18 = 228 bytes.
    EXPECT_EQ(sFile.size(), 12u + 12 * (4 * 4 + 2));
    int16_t nClass;
    // The first record's id follows the 12-byte header and 16 bytes of weights, at offset 28; the
    // second one's is 18 bytes on, at 46. Texts are stored in the order added, so the ids
    // alternate 0, 1.
    std::memcpy(&nClass, sFile.data() + 12 + 16, 2);
    EXPECT_EQ(nClass, 0);
    std::memcpy(&nClass, sFile.data() + 12 + 18 + 16, 2);
    EXPECT_EQ(nClass, 1);
}

TEST_F(ClassifierTest, TrainLoadClassify)
{
    CSVMTextClassifier c(m_sFolder, 1000, 3);
    EXPECT_STREQ(c.classification("apple fig"), "");  // nothing loaded yet
    EXPECT_EQ(g_sLastErrorMessage.str(), "CSVMTextClassifier::classification: no model loaded");
    AddTexts(c);
    ASSERT_TRUE(c.Train()) << g_sLastErrorMessage.str();
    EXPECT_FALSE(c.Model());  // training leaves no model behind
    for (const char* sName : {"Channel3_LayerSort_train.dat", "Channel3_LayerSort_model.dat",
                              "Channel3_LayerSort_class.pdat", "Channel3_LayerSort_class.wordlist",
                              "Channel3_LayerSort_class.features.sel", "Channel3_LayerSort_class.features.pdat",
                              "Channel3_LayerSort_class.features.wordlist"})
        EXPECT_TRUE(fs::exists(m_sFolder + sName)) << sName;
    EXPECT_EQ(Files(m_sFolder).size(), 7u);  // no staged file left
    // The training set is closed once trained, even for a class it already knows; line by line
    // additions need a new instance.
    EXPECT_FALSE(c.add_train_data("A", "apple"));
    ASSERT_TRUE(c.load_data());
    EXPECT_STREQ(c.classification("apple fig"), "A");
    // Each class with votes is written as name/votes##. Two classes make a single pairwise
    // contest, so the winner has one vote and the loser, with none, is left out.
    EXPECT_STREQ(c.classificationEx("plum pear"), "B/1.00##");
    EXPECT_FALSE(c.add_train_data("C", "kiwi"));

    // A fresh instance on the same channel loads the files.
    CSVMTextClassifier again(m_sFolder, 1000, 3);
    ASSERT_TRUE(again.load_data());
    EXPECT_STREQ(again.classificationEx("apple"), "A/1.00##");
}

// Training reports its steps on standard output: the statistics per text,
// the weighting per term, the training file's counts and one counter per
// record read back.
TEST_F(ClassifierTest, TrainingReportsProgressOnStandardOutput)
{
    CSVMTextClassifier c(m_sFolder, 1000, 0);
    AddTexts(c);
    qvtest::TempDir dir;
    {
        // The inner block ends the redirection before the captured file is read below.
        CStdoutRedirect out(dir.File("stdout").c_str());
        ASSERT_TRUE(out.IsActive());
        ASSERT_TRUE(c.Train()) << g_sLastErrorMessage.str();
    }
    // Terms apple, banana, fig, pear and plum; banana weighs nothing.
    std::string sExpected = "\nStart feature statistics...\n";
    // Counters end in a carriage return, so a terminal overwrites them in place. The twelve here
    // are texts and the five in the next loop are terms, counted before banana drops out; the
    // dimension reported later is therefore 4.
    for (int i = 1; i <= 12; ++i) sExpected += std::to_string(i) + "/12\r";
    sExpected += "\nStart feature selection...\n";
    for (int t = 1; t <= 5; ++t) sExpected += std::to_string(t) + "/5\r";
    sExpected += "number of training set : 12\nfeatures' dimension : 4\nnumber of classes : 2\n";
    for (int i = 1; i <= 12; ++i) sExpected += "Line " + std::to_string(i) + "\r";
    EXPECT_EQ(qvtest::ReadAll(dir.File("stdout")), sExpected);
}

TEST_F(ClassifierTest, RankedVotesOfThreeClasses)
{
    CSVMTextClassifier c(m_sFolder, 1000, 0);
    // Eighteen texts over three classes make six per class, which lifts each word over the
    // five-text minimum.
    for (int i = 0; i < 18; ++i) {
        static const char* const kTexts[] = {"apple fig", "pear plum", "kiwi lime"};
        ASSERT_TRUE(c.add_train_data(std::string(1, static_cast<char>('A' + i % 3)), kTexts[i % 3]));
    }
    ASSERT_TRUE(c.Train());
    ASSERT_TRUE(c.load_data());
    // A beats B and C; B beats C on its one word.
    EXPECT_STREQ(c.classificationEx("apple fig apple fig pear"), "A/2.00##B/1.00##");
    // Three classes meet in three contests. A wins two and B one, so the ranked answer lists
    // A/2.00 then B/1.00, omits C, and the plain answer is the first name.
    EXPECT_STREQ(c.classification("apple fig apple fig pear"), "A");
    // C beats both; the A-B contest has no word of either to go by.
    const std::string sRanked = c.classificationEx("lime kiwi");
    // Only C's entry is fixed. The third vote may go to A or B, so the rest is checked by length
    // alone: two entries of eight characters make 16.
    EXPECT_EQ(sRanked.compare(0, 8, "C/2.00##"), 0) << sRanked;
    EXPECT_EQ(sRanked.size(), 16u) << sRanked;
}

TEST_F(ClassifierTest, FailedTrainingLeavesEarlierFiles)
{
    {
        CSVMTextClassifier c(m_sFolder, 1000, 0);
        AddTexts(c);
        ASSERT_TRUE(c.Train());
    }
    // Taken after the successful classifier is gone. Comparing contents as well as names shows
    // that a failed run neither touches the earlier result nor leaves a new file beside it.
    const auto mapBefore = Files(m_sFolder);
    const struct {
        const char* sWhat;
        std::vector<std::pair<const char*, const char*>> vecTexts;
        const char* sError;
    } kCases[] = {
        {"no texts", {}, "CSVMTextClassifier::Train: no training texts"},
        {"one class", {{"A", "apple"}, {"A", "pear"}}, "CSVMTextClassifier::Train: fewer than two classes"},
        {"no feature", {{"A", "apple"}, {"B", "pear"}},
         "CSVMTextClassifier::Train: no feature selected (a feature occurs in 5 texts or more)"},
    };
    for (const auto& k : kCases) {
        // A new instance per case, since texts and class names collected for one case would count
        // towards the next.
        CSVMTextClassifier c(m_sFolder, 1000, 0);
        // The result is ignored on purpose: the cases are about what Train makes of the texts.
        for (const auto& t : k.vecTexts) c.add_train_data(t.first, t.second);
        EXPECT_FALSE(c.Train()) << k.sWhat;
        EXPECT_EQ(g_sLastErrorMessage.str(), k.sError) << k.sWhat;
        EXPECT_EQ(Files(m_sFolder), mapBefore) << k.sWhat;
    }
    // A folder that cannot be written to (a file stands in its place).
    qvtest::WriteAll(m_sFolder + "notafolder", "x");
    // With the slash the plain file's name is used as a folder, so no file can be opened beneath
    // it.
    CSVMTextClassifier c(m_sFolder + "notafolder/", 1000, 0);
    AddTexts(c);
    EXPECT_FALSE(c.Train());
    EXPECT_EQ(g_sLastErrorMessage.str(), "CSVMTextClassifier::preprocessor: error in opening LayerSort_train.dat");
}

TEST_F(ClassifierTest, RefusedModelKeepsTheLoadedOne)
{
    CSVMTextClassifier c(m_sFolder, 1000, 0);
    AddTexts(c);
    ASSERT_TRUE(c.Train());
    ASSERT_TRUE(c.load_data());
    // Kept so that the intact model can be written back after the damaged ones.
    const std::string sModel = c.FilePath("LayerSort_model.dat"), sGood = qvtest::ReadAll(sModel);
    // Cut short, empty, and complete with extra bytes: a model file has to end exactly where its
    // data ends.
    for (const std::string& sBad : {sGood.substr(0, 40), std::string(), sGood + "tail"}) {
        qvtest::WriteAll(sModel, sBad);
        EXPECT_FALSE(c.load_data());
        EXPECT_EQ(g_sLastErrorMessage.str(), "load svm model error");
        // The answer comes from the model loaded before, so a refused file must be rejected before
        // the loaded state is replaced.
        EXPECT_STREQ(c.classification("pear plum"), "B");
    }
    qvtest::WriteAll(sModel, sGood);
    // The model file is good again, so the failure now comes from the class list; here too the
    // loaded model has to survive.
    fs::remove(c.FilePath("LayerSort_class.wordlist"));
    EXPECT_FALSE(c.load_data());
    EXPECT_EQ(g_sLastErrorMessage.str(),
              "CSVMTextClassifier::load_classes: can't open file" + c.FilePath("LayerSort_class.wordlist"));
    EXPECT_STREQ(c.classification("apple"), "A");
}

// The model's labels name the classes of the list: a label outside it or
// given twice would hand votes to a nameless or doubled class. A model of
// another kind than a classifying one has no classes at all.
TEST_F(ClassifierTest, ModelLabelsMustNameListedClasses)
{
    CSVMTextClassifier c(m_sFolder, 1000, 0);
    AddTexts(c);
    ASSERT_TRUE(c.Train());
    ASSERT_TRUE(c.load_data());
    const std::string sModel = c.FilePath("LayerSort_model.dat"), sGood = qvtest::ReadAll(sModel);
    // Two classes: type, kernel, gamma, k, l, dimension, one threshold, the
    // labels' flag, then the labels at 40.
    int32_t nFirst = -1;
    std::memcpy(&nFirst, sGood.data() + 40, 4);
    ASSERT_EQ(nFirst, 0);
    // The first label stays 0 and the second, at 44, is overwritten. 2 and 32767 lie past the two
    // listed classes, -1 lies below them, and 0 repeats the first label.
    for (const int32_t nLabel : {2, -1, 0, 32767}) {
        std::string sBad = sGood;
        std::memcpy(&sBad[44], &nLabel, 4);
        qvtest::WriteAll(sModel, sBad);
        EXPECT_FALSE(c.load_data()) << nLabel;
        EXPECT_EQ(g_sLastErrorMessage.str(), "load svm model error");
        EXPECT_STREQ(c.classificationEx("pear plum"), "B/1.00##");
    }
    for (const int32_t nType : {ONE_CLASS, EPSILON_SVR, NU_SVR}) {
        std::string sBad = sGood;
        // The type is the first field. The labels stay valid, so the refusal is due to the type
        // alone.
        std::memcpy(&sBad[0], &nType, 4);
        qvtest::WriteAll(sModel, sBad);
        EXPECT_FALSE(c.load_data()) << nType;
        EXPECT_STREQ(c.classification("pear plum"), "B");
    }
    // The labels swapped are still the list's classes.
    std::string sSwapped = sGood;
    const int32_t kSwapped[] = {1, 0};
    // Eight bytes cover both labels. Their order is free: they need to be distinct and listed, not
    // ascending.
    std::memcpy(&sSwapped[40], kSwapped, 8);
    qvtest::WriteAll(sModel, sSwapped);
    EXPECT_TRUE(c.load_data());
}

TEST_F(ClassifierTest, DamagedTrainingFilesAreRefused)
{
    CSVMTextClassifier c(m_sFolder, 1000, 0);
    AddTexts(c);
    ASSERT_TRUE(c.preprocessor());
    const std::string sPath = c.FilePath("LayerSort_train.dat"), sGood = qvtest::ReadAll(sPath);
    // Returns a copy of the good file with one 4-byte header field replaced: offset 0 is the
    // number of vectors, 4 the dimension, 8 the number of classes.
    auto withInt = [&](size_t nOffset, int32_t nValue) {
        std::string s = sGood;
        std::memcpy(&s[nOffset], &nValue, 4);
        return s;
    };
    std::string sBadClass = sGood;
    // The file knows the ids 0 and 1; 9 goes into the first record, right after its weights.
    const int16_t nBad = 9;
    std::memcpy(&sBadClass[12 + 16], &nBad, 2);
    const struct {
        const char* sWhat;
        std::string sData;
        // Null means that the refusal is checked but not its message.
        const char* sError;
    } kCases[] = {
        {"short header", sGood.substr(0, 8), nullptr},
        {"zero vectors", withInt(0, 0), "number of training set is lower than 0 "},
        {"negative vectors", withInt(0, -4), "number of training set is lower than 0 "},
        {"huge vectors", withInt(0, 0x7fffffff), nullptr},
        {"zero dimension", withInt(4, 0), nullptr},
        {"huge dimension", withInt(4, 0x7fffffff), nullptr},
        {"no classes", withInt(8, 0), "number of classes is lower than 0 "},
        {"truncated", sGood.substr(0, sGood.size() - 1), nullptr},
        {"class id out of range", sBadClass, nullptr},
    };
    const svm_parameter param = CSVMTextClassifier::TrainingParameters();
    for (const auto& k : kCases) {
        qvtest::WriteAll(sPath, k.sData);
        EXPECT_FALSE(c.train_on_file(sPath, param)) << k.sWhat;
        if (k.sError) {
            EXPECT_EQ(g_sLastErrorMessage.str(), k.sError) << k.sWhat;
        }
        // This instance has not loaded a model, so any model found here would come from the
        // damaged file.
        EXPECT_FALSE(c.Model()) << k.sWhat;
    }
    EXPECT_FALSE(c.train_on_file(m_sFolder + "none.dat", param));
    EXPECT_EQ(g_sLastErrorMessage.str(), "open file error " + m_sFolder + "none.dat");
}

TEST_F(ClassifierTest, TextTrainingFileGivesTheSameModel)
{
    // The same texts on two channels: both instances write a LayerSort_train.dat, and the channel
    // prefix keeps one from overwriting the other.
    CSVMTextClassifier bin(m_sFolder, 1000, 0), txt(m_sFolder, 1000, 1);
    AddTexts(bin);
    AddTexts(txt);
    ASSERT_TRUE(bin.Train());
    ASSERT_TRUE(txt.preprocessorTxt());
    // The text path names the file it made in the last error text, though nothing failed.
    EXPECT_EQ(g_sLastErrorMessage.str(), "finish making Channel1_LayerSort_train.dat");
    const std::string sText = qvtest::ReadAll(txt.FilePath("LayerSort_train.dat"));
    EXPECT_EQ(sText.compare(0, 7, "12 4 2\n"), 0);
    const svm_parameter param = CSVMTextClassifier::TrainingParameters();
    // Training from a given file leaves the model in the instance, so txt is used as it is, while
    // bin has to load its files after Train.
    ASSERT_TRUE(txt.train_on_Txtfile(txt.FilePath("LayerSort_train.dat"), param));
    ASSERT_TRUE(bin.load_data());
    std::vector<_tClassValue> a, b;
    for (const char* s : {"apple", "pear", "fig", "plum apple apple", "banana"}) {
        float fValues[4];
        // One instance computes the weights for both models, so a difference can only come from
        // the models.
        bin.VSM()->txt2VecFloat(s, fValues, true);
        svm_node nodes[5];
        // libsvm numbers features from 1 and ends a vector with index -1, hence five nodes for
        // four values.
        for (int j = 0; j < 4; ++j) nodes[j] = {j + 1, fValues[j]};
        nodes[4] = {-1, 0};
        EXPECT_EQ(PredictWithVotes(txt.Model(), nodes, a), PredictWithVotes(bin.Model(), nodes, b)) << s;
    }
    // A blank line and a short values line are skipped.
    const std::string sPath = m_sFolder + "hand.txt";
    // After the header each vector takes two lines, its values and then one column per class with
    // 1 at its own: "3 0" with "1 0" is class 0, "0 3" with "0 1" is class 1.
    std::string sHand = "4 2 2\n\n1\n";
    for (int i = 0; i < 4; ++i) sHand += i % 2 ? "0 3 \n0 1 \n" : "3 0 \n1 0 \n";
    qvtest::WriteAll(sPath, sHand);
    qvtest::TempDir dir;
    {
        CStdoutRedirect out(dir.File("stdout").c_str());
        ASSERT_TRUE(txt.train_on_Txtfile(sPath, param));
    }
    ASSERT_EQ(txt.Model()->nr_class, 2);
    // Every line after the header is counted, skipped ones included; the count starts at 3.
    std::string sProgress = "number of training set : 4\nfeatures' dimension : 2\nnumber of classes : 2\n";
    // Ten lines follow the header, two skipped and 4 * 2 used, which gives the counters 3 to 12.
    for (int i = 3; i <= 12; ++i) sProgress += "Line " + std::to_string(i) + "\r";
    EXPECT_EQ(qvtest::ReadAll(dir.File("stdout")), sProgress);
    EXPECT_FALSE(txt.train_on_Txtfile(m_sFolder + "missing.txt", param));
    // A header of two numbers lacks the number of classes and is refused.
    qvtest::WriteAll(sPath, "4 2\n");
    EXPECT_FALSE(txt.train_on_Txtfile(sPath, param));
    EXPECT_EQ(g_sLastErrorMessage.str(), "GetStrVector failed on4 2");
}

TEST_F(ClassifierTest, FeatureReportThroughTheInstance)
{
    // Four terms carry weight in these texts, so a count of 2 in the report shows that the cap
    // took effect.
    CSVMTextClassifier c(m_sFolder, 2, 0);
    AddTexts(c);
    ASSERT_TRUE(c.Train());
    ASSERT_TRUE(c.load_data());
    ASSERT_TRUE(c.export_features((m_sFolder + "features.txt").c_str()));
    EXPECT_NE(qvtest::ReadAll(m_sFolder + "features.txt").find("<FeatureCount>2</FeatureCount>"), std::string::npos);
}

}  // namespace
