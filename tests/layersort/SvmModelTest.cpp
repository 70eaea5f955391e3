/*
 * Checks the voting, training and file format built around LIBSVM's svm_model. The voting tests
 * use hand-made models whose rho values fix each contest, so the expected ranking can be worked
 * out on paper. The model tests train on a small set of points in the plane, then look at the
 * memory layout, the saved bytes and the labels after a reload. The damage test changes one thing
 * at a time in a good file and expects the loader to refuse it without touching the caller's
 * dimension. Models are held by a unique_ptr with SvmModelDeleter, so their parts have to come
 * from malloc or calloc.
 */
#include "LayerSort/SvmModel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "TestSupport.h"

namespace {

template <typename T>
T* Copy(const std::vector<T>& vec)
{
    // LIBSVM releases a model's arrays with free, so new[] would not do here. Asking for at least
    // one element gives an empty vector a real block as well. The caller owns the result, and T
    // must be copyable byte by byte.
    T* p = static_cast<T*>(std::malloc(std::max<size_t>(vec.size(), 1) * sizeof(T)));
    if (!vec.empty()) std::memcpy(p, vec.data(), vec.size() * sizeof(T));
    return p;
}

// A C-SVC model without support vectors: decision value p is -rho[p], so
// the signs of rho decide every pairwise contest.
std::unique_ptr<svm_model, SvmModelDeleter> ContestModel(const std::vector<int>& vecLabels,
                                                         const std::vector<double>& vecRho)
{
    // calloc leaves l at zero and SV, probA and probB null, which is what a model without vectors
    // or probability data needs.
    svm_model* pModel = static_cast<svm_model*>(std::calloc(1, sizeof(svm_model)));
    const int k = static_cast<int>(vecLabels.size());
    pModel->param.svm_type = C_SVC;
    pModel->param.kernel_type = LINEAR;
    pModel->nr_class = k;
    pModel->rho = Copy(vecRho);
    pModel->label = Copy(vecLabels);
    pModel->nSV = Copy(std::vector<int>(k, 0));
    // One row of coefficients per class but one. The row pointers stay null because there are no
    // vectors to weigh; the max keeps the array non-empty for a single class.
    pModel->sv_coef = static_cast<double**>(std::calloc(std::max(k - 1, 1), sizeof(double*)));
    // Marks the vectors as the model's own, as in a model read from a file. With l at zero there
    // is none to release.
    pModel->free_sv = 1;
    return std::unique_ptr<svm_model, SvmModelDeleter>(pModel);
}

std::vector<std::pair<int, double>> Votes(const svm_model* pModel, double* pLabel = nullptr)
{
    // The input is arbitrary: without support vectors it never enters the decision values.
    const svm_node x[] = {{1, 0.5}, {-1, 0}};
    std::vector<_tClassValue> vecVotes;
    const double dLabel = PredictWithVotes(pModel, x, vecVotes);
    if (pLabel) *pLabel = dLabel;
    std::vector<std::pair<int, double>> vec;
    // Plain pairs can be compared and printed by EXPECT_EQ, and they stay valid after the model is
    // gone.
    for (const _tClassValue& v : vecVotes) vec.push_back({v.nClass, v.dValue});
    return vec;
}

TEST(SvmVotes, PairwiseContestsRankTheClasses)
{
    using V = std::vector<std::pair<int, double>>;
    const struct {
        const char* sWhat;
        std::vector<int> vecLabels;
        std::vector<double> vecRho;  // pairs (0,1), (0,2), (1,2), ...
        V expected;
        double dLabel;
    } kCases[] = {
        {"two classes, the first wins", {7, 9}, {-1}, {{7, 1}}, 7},
        {"two classes, the second wins", {7, 9}, {1}, {{9, 1}}, 9},
        {"A beats both, B beats C", {0, 1, 2}, {-1, -1, -1}, {{0, 2}, {1, 1}}, 0},
        {"C beats both, A beats B", {0, 1, 2}, {-1, 1, 1}, {{2, 2}, {0, 1}}, 2},
        {"a cycle: ties in model order", {5, 3, 4}, {-1, 1, -1}, {{5, 1}, {3, 1}, {4, 1}}, 5},
        {"a zero decision votes for the second", {0, 1}, {0}, {{1, 1}}, 1},
    };
    // In "A beats both", rho -1 gives decision +1, so the first of each pair wins: A gets 2 votes,
    // B gets 1, and C with none is left out. In the cycle, 5 beats 3, 4 beats 5 and 3 beats 4; the
    // votes are equal, so the order of the model's labels decides and 5 is returned.
    for (const auto& c : kCases) {
        auto pModel = ContestModel(c.vecLabels, c.vecRho);
        double dLabel = 0;
        EXPECT_EQ(Votes(pModel.get(), &dLabel), c.expected) << c.sWhat;
        EXPECT_EQ(dLabel, c.dLabel) << c.sWhat;
    }
}

TEST(SvmVotes, VotesAddUpAndNoClassWinsMoreThanItsContests)
{
    for (int k = 2; k <= 7; ++k) {
        std::vector<int> vecLabels;
        for (int i = 0; i < k; ++i) vecLabels.push_back(i);
        std::vector<double> vecRho;
        // Mixes winners: for 4 classes the 6 contests get rho 1, -1, -1, 1, -1, -1.
        for (int p = 0; p < k * (k - 1) / 2; ++p) vecRho.push_back(p % 3 ? -1 : 1);
        double dSum = 0;
        // Votes returns its pairs by value, so the loop can run on after the temporary model has
        // been destroyed.
        for (const auto& v : Votes(ContestModel(vecLabels, vecRho).get())) {
            EXPECT_LE(v.second, k - 1);
            dSum += v.second;
        }
        // Each contest hands out one vote, so 4 classes must share 6, and none can have more than
        // the 3 contests it takes part in.
        EXPECT_EQ(dSum, k * (k - 1) / 2) << k;
    }
}

TEST(SvmVotes, FewerThanTwoClassesGiveNoVotes)
{
    double dLabel = 0;
    // A single class has no opponent and so no contest: the list stays empty and the label is -1
    // instead of the model's 4.
    EXPECT_TRUE(Votes(ContestModel({4}, {}).get(), &dLabel).empty());
    EXPECT_EQ(dLabel, -1);
}

// Three classes in the plane, around (0,0), (4,0) and (0,4).
struct CTrained {
    std::unique_ptr<svm_model, SvmModelDeleter> pModel;
    static constexpr int kDim = 2;
    CTrained()
    {
        // The problem points into these rows and vecY, so both must live until training returns.
        std::vector<std::vector<svm_node>> vecRows;
        std::vector<double> vecY;
        const double kCentres[3][2] = {{0, 0}, {4, 0}, {0, 4}};
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 8; ++i) {
                // Lays the points on a grid of step 1 around the centre: i = 0 gives (-1, -1), i =
                // 5 gives (1, 0). Eight points leave out the corner (1, 1).
                const double dx = (i % 3) - 1.0, dy = (i / 3) - 1.0;
                vecRows.push_back({{1, kCentres[c][0] + dx}, {2, kCentres[c][1] + dy}, {-1, 0}});
                // Labels 10, 11 and 12 differ from the class positions 0, 1 and 2, so mixing up
                // the two shows.
                vecY.push_back(10 + c);
            }
        std::vector<svm_node*> vecX;
        for (auto& row : vecRows) vecX.push_back(row.data());
        svm_problem prob{static_cast<int>(vecY.size()), vecY.data(), vecX.data()};
        // Zeroing switches off class weights, shrinking and probability estimates; only the fields
        // set below count.
        svm_parameter param{};
        param.svm_type = C_SVC;
        param.kernel_type = RBF;
        param.gamma = 0.5;
        param.cache_size = 10;
        param.eps = 1e-5;
        param.C = 15;
        // Has to come before training, as LIBSVM prints its progress while it trains.
        RouteSvmOutputToLog();
        pModel.reset(TrainOwningModel(&prob, &param, kDim));
        // The problem's vectors go away here: the model must not need them.
    }
};

std::vector<double> Labels(const svm_model* pModel)
{
    std::vector<double> vec;
    // Steps of 0.5 are exact in binary, so both loops reach 5: 13 x 13 = 169 labels covering the
    // three groups and the space between them.
    for (double x = -1; x <= 5; x += 0.5)
        for (double y = -1; y <= 5; y += 0.5) {
            const svm_node node[] = {{1, x}, {2, y}, {-1, 0}};
            std::vector<_tClassValue> votes;
            vec.push_back(PredictWithVotes(pModel, node, votes));
        }
    return vec;
}

TEST(SvmModel, TrainedModelOwnsItsVectorsInOneBlock)
{
    CTrained trained;
    const svm_model* pModel = trained.pModel.get();
    ASSERT_TRUE(pModel);
    EXPECT_EQ(pModel->free_sv, 1);
    for (int i = 0; i < pModel->l; ++i) {
        // Each vector takes kDim + 1 = 3 nodes, the last for its end mark, so vector 2 must start
        // 6 nodes after vector 0. One block means that releasing SV[0] releases them together.
        EXPECT_EQ(pModel->SV[i], pModel->SV[0] + i * (CTrained::kDim + 1));
        // The scan halts at kDim, the last node of the row, so a missing end mark fails the check
        // without reading into the next vector.
        int j = 0;
        while (j < CTrained::kDim && pModel->SV[i][j].index != -1) ++j;
        EXPECT_EQ(pModel->SV[i][j].index, -1);
    }
    const svm_node centre[] = {{1, 4}, {2, 0}, {-1, 0}};
    std::vector<_tClassValue> votes;
    EXPECT_EQ(PredictWithVotes(pModel, centre, votes), 11);
    // Class 11 wins its two contests at its own centre. The third contest, 10 against 12, gives
    // its vote to one of those, so exactly two classes are listed.
    ASSERT_EQ(votes.size(), 2u);
    EXPECT_EQ(votes[0].nClass, 11);
    EXPECT_EQ(votes[0].dValue, 2);
}

TEST(SvmModel, FileRoundTripAndLayout)
{
    qvtest::TempDir dir;
    CTrained trained;
    const svm_model* pModel = trained.pModel.get();
    const std::string sPath = dir.File("model.dat");
    ASSERT_EQ(svm_save_model_ex(sPath.c_str(), pModel, CTrained::kDim), 0);
    const std::string sFile = qvtest::ReadAll(sPath);
    int32_t nHead[2];
    double dGamma;
    int32_t nCounts[3];
    // The fields are copied out because a string's bytes carry no alignment promise for int32_t or
    // double.
    std::memcpy(nHead, sFile.data(), 8);
    std::memcpy(&dGamma, sFile.data() + 8, 8);
    std::memcpy(nCounts, sFile.data() + 16, 12);
    EXPECT_EQ(nHead[0], 0);
    EXPECT_EQ(nHead[1], 2);
    EXPECT_EQ(dGamma, 0.5);
    EXPECT_EQ(nCounts[0], 3);
    EXPECT_EQ(nCounts[1], pModel->l);
    EXPECT_EQ(nCounts[2], CTrained::kDim);
    // Head 28, rho 3 x 8, labels 4 + 12, no probA or probB (4 + 4), nSV 4 + 12,
    // 2 rows of l coefficients, l vectors of 2 nodes of 16 bytes.
    const size_t l = pModel->l;
    // The fixed part is 92 bytes and each vector adds 48, so 10 vectors would make 572 bytes.
    EXPECT_EQ(sFile.size(), 28 + 24 + 16 + 8 + 16 + 16 * l + 32 * l);

    int nDim = 0;
    std::unique_ptr<svm_model, SvmModelDeleter> pLoaded(svm_load_model_ex(sPath.c_str(), nDim));
    ASSERT_TRUE(pLoaded);
    EXPECT_EQ(nDim, CTrained::kDim);
    EXPECT_FALSE(pLoaded->probA);
    // Coefficients and nodes are stored as binary doubles, so the reloaded model has to agree at
    // each grid point, not just nearly.
    EXPECT_EQ(Labels(pLoaded.get()), Labels(pModel));
    // A null model gives -2, a file that cannot be created gives -1.
    EXPECT_EQ(svm_save_model_ex(sPath.c_str(), nullptr, 2), -2);
    EXPECT_EQ(svm_save_model_ex(dir.File("missing/model.dat").c_str(), pModel, 2), -1);
}

// The loader's vector block has no vector to hang on: the sanitizer build
// reports it if the block is left behind.
TEST(SvmModel, ModelWithoutVectorsRoundTrips)
{
    qvtest::TempDir dir;
    // These rho values let 5 beat 3, 3 beat 8 and 8 beat 5. With one vote each, the comparison at
    // the end also covers the order of ties.
    auto pModel = ContestModel({3, 5, 8}, {1, -1, 1});
    const std::string sPath = dir.File("model.dat");
    ASSERT_EQ(svm_save_model_ex(sPath.c_str(), pModel.get(), 4), 0);
    int nDim = 0;
    std::unique_ptr<svm_model, SvmModelDeleter> pLoaded(svm_load_model_ex(sPath.c_str(), nDim));
    ASSERT_TRUE(pLoaded);
    EXPECT_EQ(nDim, 4);
    EXPECT_EQ(pLoaded->l, 0);
    EXPECT_EQ(Votes(pLoaded.get()), Votes(pModel.get()));
}

TEST(SvmModel, DamagedFilesAreRefused)
{
    qvtest::TempDir dir;
    CTrained trained;
    const std::string sPath = dir.File("model.dat");
    ASSERT_EQ(svm_save_model_ex(sPath.c_str(), trained.pModel.get(), CTrained::kDim), 0);
    const std::string sGood = qvtest::ReadAll(sPath);
    // Patches a fresh copy of the good file, so each case carries a single fault.
    auto withInt = [&](size_t nOffset, int32_t nValue) {
        std::string s = sGood;
        std::memcpy(&s[nOffset], &nValue, 4);
        return s;
    };
    // Offsets: type 0, kernel 4, gamma 8, k 16, l 20, dim 24, rho 28, label
    // flag 52, labels 56, probA flag 68, probB flag 72, nSV flag 76, nSV 80.
    const size_t nFirstNode = sGood.size() - 32 * trained.pModel->l;
    const struct {
        const char* sWhat;
        std::string sData;
    } kCases[] = {
        {"empty", ""},
        {"truncated", sGood.substr(0, sGood.size() - 3)},
        {"one byte more", sGood + "x"},
        {"unknown type", withInt(0, 7)},
        {"precomputed kernel", withInt(4, 4)},
        {"negative class count", withInt(16, -2)},
        {"huge class count", withInt(16, 0x7fffffff)},
        {"negative vector count", withInt(20, -1)},
        {"huge vector count", withInt(20, 0x7fffffff)},
        {"zero dimension", withInt(24, 0)},
        {"huge dimension", withInt(24, 0x40000000)},
        {"no labels", withInt(52, 0)},
        {"counts not adding up", withInt(80, 0)},
        {"negative count", withInt(80, -5)},
        {"node index out of order", withInt(nFirstNode, 2)},
        {"huge node index", withInt(nFirstNode + 16, 0x7fffffff)},
    };
    for (const auto& c : kCases) {
        qvtest::WriteAll(sPath, c.sData);
        // A value no load would produce: finding it again proves that a refused load leaves the
        // caller's variable alone.
        int nDim = -7;
        svm_model* pModel = svm_load_model_ex(sPath.c_str(), nDim);
        EXPECT_EQ(pModel, nullptr) << c.sWhat;
        EXPECT_EQ(nDim, -7) << c.sWhat;
        // Runs only if a damaged file was accepted, so that a failing case does not leak as well.
        if (pModel) svm_free_and_destroy_model(&pModel);
    }
    int nDim = 0;
    EXPECT_EQ(svm_load_model_ex(dir.File("none.dat").c_str(), nDim), nullptr);
}

}  // namespace
