// Real text: manual pages of three sections, with LIBSVM's own programs as
// the oracle of the library's training and voting.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "CodeTrans/CodeTrans.h"
#include "LayerSort/SVMTextClassifier.h"
#include "LayerSortData.h"
#include "MORVALE/API/KALPE_API.h"
#include "TestSupport.h"
#include "Utility/BinaryFile.h"
#include "Utility/Global.h"
#include "Utility/Process.h"

namespace {

const size_t kPagesPerSection = 60;

class RealText : public layersorttest::SegmenterSuite {
protected:
    static void SetUpTestSuite()
    {
        SegmenterSuite::SetUpTestSuite();
        // An ASSERT that fails in the base set-up only returns from that function, so the failure
        // has to be checked here before the root is used.
        if (HasFatalFailure()) return;
        const auto vecTrain = layersorttest::ManPages(corpus::Split::Train, kPagesPerSection);
        // Without pages the classifier stays null, and SetUp then skips each test of the suite.
        if (vecTrain.empty()) return;
        s_pClassifier = new CSVMTextClassifier(s_pRoot->MakeFolder(), 1000, 0);
        for (const corpus::Document& doc : vecTrain) {
            std::string sGBK;
            // The classifier is fed GBK, while the pages arrive as UTF-8. The held-out texts below
            // go through the same conversion, so their terms can match the trained ones.
            UTF8ToANSI(doc.sText.c_str(), sGBK);
            ASSERT_TRUE(s_pClassifier->add_train_data(doc.sGroup, sGBK.c_str()));
        }
        ASSERT_TRUE(s_pClassifier->Train()) << g_sLastErrorMessage.str();
        ASSERT_TRUE(s_pClassifier->load_data()) << g_sLastErrorMessage.str();
        for (const corpus::Document& doc : layersorttest::ManPages(corpus::Split::HeldOut, 0)) {
            // The copy brings the group along, then its text is overwritten by the converted form
            // read from the untouched original.
            s_vecHeldOut.push_back(doc);
            UTF8ToANSI(doc.sText.c_str(), s_vecHeldOut.back().sText);
        }
    }
    static void TearDownTestSuite()
    {
        // The classifier goes first: the base tear-down shuts the segmenter down and deletes the
        // root that holds the classifier's folder.
        delete s_pClassifier;
        s_pClassifier = nullptr;
        SegmenterSuite::TearDownTestSuite();
    }
    void SetUp() override
    {
        if (!s_pClassifier) GTEST_SKIP() << "manpages-zh is not installed";
    }
    static CSVMTextClassifier* s_pClassifier;
    static std::vector<corpus::Document> s_vecHeldOut;  // texts in GBK
};

CSVMTextClassifier* RealText::s_pClassifier = nullptr;
std::vector<corpus::Document> RealText::s_vecHeldOut;

TEST_F(RealText, HeldOutPagesFindTheirSection)
{
    size_t nRight = 0;
    for (const corpus::Document& doc : s_vecHeldOut) {
        const std::string sClass = s_pClassifier->classification(doc.sText.c_str());
        nRight += sClass == doc.sGroup;
        // The ranked list starts with the same class.
        const std::string sRanked = s_pClassifier->classificationEx(doc.sText.c_str());
        // Comparing one character more than the class name takes in the slash, so "man1" is not
        // satisfied by a list that starts with "man10/".
        EXPECT_EQ(sRanked.compare(0, sClass.size() + 1, sClass + "/"), 0) << sRanked;
        double dSum = 0;
        // atof stops at the first character that cannot belong to the number, so each slash yields
        // just the value after it. Three classes meet in 3 x 2 / 2 = 3 contests of one vote each,
        // hence a sum of exactly 3.
        for (size_t n = sRanked.find('/'); n != std::string::npos; n = sRanked.find('/', n + 1))
            dSum += std::atof(sRanked.c_str() + n + 1);
        EXPECT_EQ(dSum, 3.0) << sRanked;
    }
    // Keeps the percentage below from being met by a handful of pages, or by none.
    ASSERT_GT(s_vecHeldOut.size(), 80u);
    // Multiplying both sides avoids integer division: of 100 pages at least 80 must be right.
    EXPECT_GE(nRight * 100, s_vecHeldOut.size() * 80) << nRight << " of " << s_vecHeldOut.size();
}

// svm-train with the same parameters on the same vectors, and svm-predict,
// give the library's labels.
TEST_F(RealText, LibsvmProgramsAgreeOnHeldOutVectors)
{
    CBinReader in;
    ASSERT_TRUE(in.Open(s_pClassifier->FilePath("LayerSort_train.dat").c_str()));
    int32_t N = 0, D = 0, C = 0;
    // The training file starts with three 32-bit counts. N rows follow, each with D floats and a
    // 16-bit class; C is read to move past it.
    ASSERT_TRUE(in.Read(N) && in.Read(D) && in.Read(C));
    auto writeRow = [](std::ofstream& out, int nLabel, const float* pValues, int nDim) {
        out << nLabel;
        char sNode[64];
        for (int j = 0; j < nDim; ++j) {
            if (pValues[j] == 0) continue;  // LIBSVM's sparse input
            // LIBSVM counts features from 1. Nine significant digits are enough to bring a float
            // back unchanged from text.
            std::snprintf(sNode, sizeof sNode, " %d:%.9g", j + 1, pValues[j]);
            out << sNode;
        }
        out << '\n';
    };
    qvtest::TempDir dir;
    std::ofstream train(dir.File("train.txt")), test(dir.File("test.txt"));
    std::vector<float> vecValues(D);
    for (int32_t i = 0; i < N; ++i) {
        int16_t nClass = 0;
        ASSERT_TRUE(in.ReadBytes(vecValues.data(), 4u * D) && in.Read(nClass));
        writeRow(train, nClass, vecValues.data(), D);
    }
    // Closing flushes the rows to disk; svm-train reads this file by name in another process.
    train.close();
    std::vector<double> vecOurs;
    for (const corpus::Document& doc : s_vecHeldOut) {
        s_pClassifier->VSM()->txt2VecFloat(doc.sText.c_str(), vecValues.data(), true);
        // One node more than the D values, for the index -1 that ends a LIBSVM vector. Zero values
        // stay in this form, which changes nothing in the kernel.
        std::vector<svm_node> vecNodes(D + 1);
        for (int j = 0; j < D; ++j) vecNodes[j] = {j + 1, vecValues[j]};
        vecNodes[D] = {-1, 0};
        std::vector<_tClassValue> votes;
        vecOurs.push_back(PredictWithVotes(s_pClassifier->Model(), vecNodes.data(), votes));
        // The label 0 only fills the column that the format demands; the predictions do not depend
        // on it.
        writeRow(test, 0, vecValues.data(), D);
    }
    test.close();
    // These settings have to follow the ones the library trains with, otherwise the two models
    // differ for a reason this test is not about.
    ASSERT_EQ(system_run({"svm-train", "-q", "-s", "0", "-t", "2", "-g", "0.0001", "-c", "15", "-e", "0.00001", "-m",
                          "100", dir.File("train.txt"), dir.File("model.txt")}),
              1);
    std::string sOut;
    ASSERT_EQ(system_run({"svm-predict", "-q", dir.File("test.txt"), dir.File("model.txt"), dir.File("out.txt")},
                         nullptr, &sOut),
              1);
    std::ifstream out(dir.File("out.txt"));
    size_t nSame = 0, n = 0;
    // Labels are paired by position, which works because vecOurs and the test file were filled in
    // the same loop. Too few output lines leave n short, and the next check reports that.
    for (double dLabel; out >> dLabel && n < vecOurs.size(); ++n) nSame += dLabel == vecOurs[n];
    ASSERT_EQ(n, vecOurs.size());
    // One label in a hundred may differ: of 200, at least 198 must agree.
    EXPECT_GE(nSame * 100, n * 99) << nSame << " of " << n;
}

}  // namespace
