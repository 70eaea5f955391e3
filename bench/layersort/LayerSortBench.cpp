// The SVM classifier on real labelled text (manual pages by section, help
// pages by module), trained on each set's training split and measured on
// its held-out split, beside LIBSVM's own programs on the same vectors and
// scikit-learn's LinearSVC on TF-IDF of the same segmented words.
//
// usage: bench_layersort_LayerSortBench [DATA_PARENT_FOLDER]   (default: the build tree)

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "CodeTrans/CodeTrans.h"
#include "Corpus.h"
#include "LayerSort/SVMTextClassifier.h"
#include "MORVALE/API/KALPE_API.h"
#include "Utility/BinaryFile.h"
#include "Utility/Global.h"
#include "Utility/Process.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Processor time of this thread: on a shared machine it varies far less
// than the wall clock.
double ThreadSeconds()
{
    // This clock counts only while the calling thread runs, so work done in other threads or in
    // child processes is not in it; the peer programs are measured by ChildrenSeconds instead.
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// User plus system time of the child processes that have ended and been waited for. The figure is
// a running total over all such children, so one program's cost is the difference of two readings,
// as Timed takes it.
double ChildrenSeconds()
{
    rusage ru;
    getrusage(RUSAGE_CHILDREN, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

// The processor time the peer program took.
double Timed(const std::vector<std::string>& vecArgs, std::string* pOut = nullptr)
{
    const double t0 = ChildrenSeconds();
    // A return other than 1 counts as a failed run and gives -1. In the report this shows as a
    // negative ratio or rate, not as a very fast program.
    if (system_run(vecArgs, nullptr, pOut) != 1) {
        std::fprintf(stderr, "%s failed\n", vecArgs[0].c_str());
        return -1;
    }
    return ChildrenSeconds() - t0;
}

// Writes one row as label, then index:value pairs. Indexes start at 1, so pValues {0, 0.5, 0.25}
// with label 3 becomes "3 2:0.5 3:0.25".
void WriteSvmRow(std::ofstream& out, int nLabel, const float* pValues, int nDim)
{
    out << nLabel;
    char sNode[48];
    for (int j = 0; j < nDim; ++j) {
        if (pValues[j] == 0) continue;  // LIBSVM's sparse input
        // Nine significant digits are enough to read a float back unchanged, so the peer programs
        // work on the same values as the library.
        std::snprintf(sNode, sizeof sNode, " %d:%.9g", j + 1, pValues[j]);
        out << sNode;
    }
    out << '\n';
}

struct Set {
    const char* sName;
    std::vector<corpus::Document> vecTrain, vecTest;  // texts converted to GBK
};

void ToGBK(std::vector<corpus::Document>& vecDocs)
{
    // Converts in place: the GBK string is swapped into the document and the UTF-8 text is dropped
    // with sGBK. A second call on the same documents would convert text that is already GBK.
    for (corpus::Document& doc : vecDocs) {
        std::string sGBK;
        UTF8ToANSI(doc.sText.c_str(), sGBK);
        doc.sText.swap(sGBK);
    }
}

void Measure(Set& set, const std::string& sWork)
{
    fs::create_directories(sWork);
    const std::string sFolder = sWork + "/";
    CSVMTextClassifier classifier(sFolder, 1000, 0);
    auto t0 = Clock::now();
    // The order of the steps below matters: add all texts, select features with preprocessor(),
    // train on the file, save the model, and only then call load_data().
    for (const corpus::Document& doc : set.vecTrain) classifier.add_train_data(doc.sGroup, doc.sText.c_str());
    const double dAdd = Seconds(t0);
    t0 = Clock::now();
    classifier.preprocessor();
    const double dSelect = Seconds(t0);
    // The SVM step (reading the training file, svm_train, taking over the
    // support vectors) apart from writing the model file.
    const svm_parameter param = CSVMTextClassifier::TrainingParameters();
    double c0 = ThreadSeconds();
    classifier.train_on_file(classifier.FilePath("LayerSort_train.dat"), param);
    const double dSvm = ThreadSeconds() - c0;
    t0 = Clock::now();
    // The feature count is passed along with the model, and the write is timed on its own so that
    // the disk does not weigh on the ratio to svm-train.
    svm_save_model_ex(classifier.FilePath("LayerSort_model.dat").c_str(), classifier.Model(),
                      classifier.VSM()->GetFeatureSize());
    const double dSave = Seconds(t0);
    // A failure ends the measurement of this set only; main goes on with the next one.
    if (!classifier.load_data()) {
        std::fprintf(stderr, "%s: %s\n", set.sName, g_sLastErrorMessage.str().c_str());
        return;
    }

    // The training vectors as LIBSVM's programs read them.
    CBinReader in;
    in.Open(classifier.FilePath("LayerSort_train.dat").c_str());
    // The training file begins with three 32-bit integers: rows, features per row, classes. D
    // sizes the value buffer and fixes the record length below.
    int32_t N = 0, D = 0, C = 0;
    in.Read(N), in.Read(D), in.Read(C);
    std::vector<float> vecValues(D);
    std::ofstream train(sFolder + "train.svm"), test(sFolder + "test.svm");
    for (int32_t i = 0; i < N; ++i) {
        int16_t nClass = 0;
        // Each record is D floats followed by a 16-bit class number. With D = 1000 that is 4000 +
        // 2 = 4002 bytes, and both reads are needed to stay in step with the next record.
        in.ReadBytes(vecValues.data(), 4u * D);
        in.Read(nClass);
        WriteSvmRow(train, nClass, vecValues.data(), D);
    }
    // Closing flushes the buffer; svm-train opens this file by name later and must find it
    // complete.
    train.close();

    // Held-out: the library's vectors, labels and the right answers.
    std::map<std::string, int> mapClassId;
    // Numbers the classes in order of first appearance. The size is taken before the insertion and
    // emplace leaves a known key alone, so groups a, b, a give a = 0 and b = 1.
    for (const corpus::Document& doc : set.vecTrain) mapClassId.emplace(doc.sGroup, static_cast<int>(mapClassId.size()));
    std::vector<std::vector<svm_node>> vecNodes;
    for (const corpus::Document& doc : set.vecTest) {
        // The vectors are made once here, ahead of the timed loop, so the vector rate holds no
        // segmentation or weighting.
        classifier.VSM()->txt2VecFloat(doc.sText.c_str(), vecValues.data(), true);
        std::vector<svm_node> nodes;
        for (int j = 0; j < D; ++j)
            if (vecValues[j] != 0) nodes.push_back({j + 1, vecValues[j]});
        // LIBSVM finds the end of a sparse vector by the index -1; without this node the
        // prediction would read past the vector.
        nodes.push_back({-1, 0});
        vecNodes.push_back(nodes);
        // The label 0 only fills the column that the format asks for. The right answers are not
        // needed by svm-predict, since only its predicted labels are used.
        WriteSvmRow(test, 0, vecValues.data(), D);
    }
    test.close();
    std::vector<double> vecOurs(vecNodes.size());
    std::vector<_tClassValue> votes;
    // One pass can be too short for the clock, so the same predictions are repeated and overwrite
    // each other. For 300 vectors in 0.5 s the rate is 20 * 300 / 0.5 = 12000 per second.
    const int kRounds = 20;
    c0 = ThreadSeconds();
    for (int r = 0; r < kRounds; ++r)
        for (size_t i = 0; i < vecNodes.size(); ++i) vecOurs[i] = PredictWithVotes(classifier.Model(), vecNodes[i].data(), votes);
    const double dPredictRate = kRounds * vecNodes.size() / (ThreadSeconds() - c0);

    size_t nRight = 0;
    t0 = Clock::now();
    c0 = ThreadSeconds();
    // The whole path from raw text to class name, segmentation included. The comparison adds 1 for
    // a right answer and 0 for a wrong one.
    for (const corpus::Document& doc : set.vecTest) nRight += doc.sGroup == classifier.classification(doc.sText.c_str());
    const double dTextRate = set.vecTest.size() / Seconds(t0), dTextCpuRate = set.vecTest.size() / (ThreadSeconds() - c0);

    // Kernel, gamma, cost, tolerance and cache size are spelled out for svm-train. The time ratio
    // and the label comparison mean something only while they agree with
    // CSVMTextClassifier::TrainingParameters(), so change both together.
    const double dSvmTrain = Timed({"svm-train", "-q", "-s", "0", "-t", "2", "-g", "0.0001", "-c", "15", "-e",
                                    "0.00001", "-m", "100", sFolder + "train.svm", sFolder + "model.svm"});
    const double dSvmPredict = Timed({"svm-predict", "-q", sFolder + "test.svm", sFolder + "model.svm", sFolder + "out.svm"});
    std::ifstream out(sFolder + "out.svm");
    size_t nSame = 0, n = 0;
    // svm-predict writes one label per input row in order, so line n belongs to vecOurs[n]. The
    // loop ends at the shorter of the two, and n holds the number of labels really compared. Class
    // labels are whole numbers, so comparing doubles with == is exact.
    for (double dLabel; n < vecOurs.size() && out >> dLabel; ++n) nSame += dLabel == vecOurs[n];

    // LinearSVC on TF-IDF of the same segmented words (all kept terms, as term ids).
    CVSM words;
    std::ofstream peerTrain(sFolder + "train.tok"), peerTest(sFolder + "test.tok");
    for (auto* pDocs : {&set.vecTrain, &set.vecTest})
        for (const corpus::Document& doc : *pDocs) {
            std::map<int, int> mapTF;
            // One CVSM serves both splits, so a term has the same id in the training and the test
            // file.
            words.txt2Vec(doc.sText.c_str(), mapTF, false);
            std::ofstream& f = pDocs == &set.vecTrain ? peerTrain : peerTest;
            // A line is the class number, a tab, then each term repeated as often as it occurs:
            // term 5 with frequency 3 becomes "t5 t5 t5 ". Word order is lost, which TF-IDF does
            // not use.
            f << mapClassId[doc.sGroup] << '\t';
            for (const auto& [nTerm, nFreq] : mapTF)
                for (int k = 0; k < nFreq; ++k) f << 't' << nTerm << ' ';
            f << '\n';
        }
    peerTrain.close();
    peerTest.close();
    std::string sPeer;
    Timed({"/usr/bin/python3", QV_LINEAR_SVC_SCRIPT, sFolder + "train.tok", sFolder + "test.tok"}, &sPeer);
    // Stays 0 if the script fails or prints no number. The script's figure is a fraction, which
    // the report multiplies by 100.
    double dPeerAccuracy = 0;
    std::sscanf(sPeer.c_str(), "%lf", &dPeerAccuracy);

    std::printf("\n%s: %zu training and %zu held-out texts, %d classes, %d features\n", set.sName,
                set.vecTrain.size(), set.vecTest.size(), C, D);
    std::printf("  texts to term vectors      %8.2f s\n", dAdd);
    std::printf("  feature selection + files  %8.2f s\n", dSelect);
    std::printf("  SVM step (train_on_file)   %8.2f s   svm-train %8.2f s   ratio %.2f (processor time; target <= 1.1)\n", dSvm,
                dSvmTrain, dSvm / dSvmTrain);
    std::printf("  model file (dense)         %8.2f s\n", dSave);
    std::printf("  vector prediction          %8.0f /s  svm-predict %6.0f /s (processor time; its process and parsing included)\n",
                dPredictRate, vecNodes.size() / dSvmPredict);
    // n is 0 when svm-predict left no output, and the test avoids the division. Otherwise 297
    // equal labels out of 300 print as 99.00.
    std::printf("  labels equal to svm-predict %6.2f %%   (target >= 99)\n", n ? 100.0 * nSame / n : 0.0);
    std::printf("  accuracy                   %8.2f %%   LinearSVC %6.2f %%   (target: at most 10 points below)\n",
                100.0 * nRight / set.vecTest.size(), 100 * dPeerAccuracy);
    std::printf("  end to end, one thread     %8.0f texts/s, %.0f per processor second (target >= 300)\n", dTextRate,
                dTextCpuRate);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string sRoot = argc > 1 ? argv[1] : QV_BINARY_DIR;
    // A private folder for the classifier's files, linking the data.
    const std::string sWork = fs::temp_directory_path().string() + "/qv_layersort_bench_" + std::to_string(getpid());
    fs::create_directories(sWork + "/Data");
    // The other entries are linked rather than copied. LayerSort is left out because anything
    // written through such a link would land in the data folder it points to.
    for (const fs::directory_entry& e : fs::directory_iterator(sRoot + "/Data"))
        if (e.path().filename() != "LayerSort") fs::create_symlink(e.path(), sWork + "/Data/" + e.path().filename().string());
    if (KALPE_Init(sWork.c_str(), 0) != 1) {
        std::fprintf(stderr, "segmenter start failed from %s\n", sRoot.c_str());
        return 1;
    }
    corpus::Query train, test;
    train.split = corpus::Split::Train;
    test.split = corpus::Split::HeldOut;
    Set sets[] = {{"manual pages by section", corpus::ReadManPages(train), corpus::ReadManPages(test)},
                  {"help pages by module", corpus::ReadHelpPages(train), corpus::ReadHelpPages(test)}};
    int i = 0;
    for (Set& set : sets) {
        ToGBK(set.vecTrain);
        ToGBK(set.vecTest);
        // A set without training texts is skipped, and i moves on only for a measured set, so the
        // folders are numbered set0, set1 without gaps.
        if (!set.vecTrain.empty()) Measure(set, sWork + "/set" + std::to_string(i++));
    }
    // The segmenter is shut down before its data folder goes away. remove_all deletes the symbolic
    // links themselves and not the files they point to.
    KALPE_Exit();
    fs::remove_all(sWork);
    return 0;
}
