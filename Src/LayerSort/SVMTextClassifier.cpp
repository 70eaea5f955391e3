/*
 * Turns labelled texts into feature vectors, trains an RBF support vector machine on them and
 * names the class of new texts. Training passes through files: term vectors go into the training
 * file, which is read back to build the model, and the class names, features and model are saved
 * beside it. Training keeps no model in memory, so load_data must run before classification.
 * m_bClassesClosed blocks further training texts once class ids are fixed, and m_sStaging decides
 * whether the writing steps use staged or final names. Failures are reported through the return
 * value and the last error text.
 */
#include "LayerSort/SVMTextClassifier.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "Utility/BinaryFile.h"
#include "Utility/Global.h"
#include "Utility/Log.h"

namespace {

const char kTrainFile[] = "LayerSort_train.dat";
const char kModelFile[] = "LayerSort_model.dat";
const char kClassStem[] = "LayerSort_class";
const char kStaging[] = ".new";
// Class ids travel as signed 16-bit values.
const int kMaxClasses = 32767;

void Fail(const std::string& sMessage)
{
    g_sLastErrorMessage = sMessage;
    WriteError(sMessage);
}

// The nodes of the non-zero values (indexes 1..nDim) and the terminator.
void AppendNodes(const float* pValues, int nDim, std::vector<svm_node>& vecNodes)
{
    // LIBSVM takes sparse rows with indexes from 1: the values 0, 0.5, 0, 2 become (2, 0.5), (4,
    // 2) and the terminator. A row of zeros is the terminator alone.
    for (int j = 0; j < nDim; ++j)
        if (pValues[j] != 0) vecNodes.push_back({j + 1, pValues[j]});
    vecNodes.push_back({-1, 0});
}

// Whether a model classifies into a list of nClasses: training writes C-SVC
// models only (another kind predicts a number, not a class), and votes go
// to the class of each label, so every label is a class id, none twice.
bool LabelsName(const svm_model& model, unsigned int nClasses)
{
    if (model.param.svm_type != C_SVC && model.param.svm_type != NU_SVC) return false;
    std::set<int> setSeen;
    // In a list of three classes the labels 2, 0, 1 pass, while 0, 0, 1 or a label 3 fail. The
    // array is read without a null check because svm_load_model_ex refuses a classifying model
    // that has no labels.
    for (int i = 0; i < model.nr_class; ++i)
        if (model.label[i] < 0 || static_cast<unsigned int>(model.label[i]) >= nClasses ||
            !setSeen.insert(model.label[i]).second)
            return false;
    return true;
}

// The training problem, its node arrays in one block.
struct CProblem {
    std::vector<double> vecLabels;
    std::vector<svm_node> vecNodes;
    // Offsets into vecNodes rather than pointers, since the block may move each time it grows.
    std::vector<size_t> vecStarts;
    std::vector<svm_node*> vecRows;
    // Must be set before the first Add, which reads this many values from each row.
    int nDim = 0;
    svm_problem Problem()
    {
        // The row pointers are made only now, when the block has its final size. The returned
        // svm_problem owns nothing: it is valid while this object lives and until the next Add.
        vecRows.resize(vecLabels.size());
        for (size_t i = 0; i < vecLabels.size(); ++i) vecRows[i] = vecNodes.data() + vecStarts[i];
        svm_problem prob;
        prob.l = static_cast<int>(vecLabels.size());
        prob.y = vecLabels.data();
        prob.x = vecRows.data();
        return prob;
    }
    void Add(const float* pValues, double dLabel)
    {
        // Taken before the nodes are appended, so it is the index of the row's first node. Rows
        // with two and one non-zero values take three and two nodes and start at 0 and 3.
        vecStarts.push_back(vecNodes.size());
        AppendNodes(pValues, nDim, vecNodes);
        vecLabels.push_back(dLabel);
    }
};

}  // namespace

CSVMTextClassifier::CSVMTextClassifier(const std::string& sDataPath, int nFeatureCount, int nChannel)
    : m_pVSM(new CVSM), m_sDataPath(sDataPath), m_nFeatureCount(nFeatureCount)
{
    char sPrefix[104];
    // Handle 3 gives "Channel3_". FilePath joins folder, prefix and name without a separator, so
    // sDataPath has to end in a slash.
    std::snprintf(sPrefix, sizeof sPrefix, "Channel%d_", nChannel);
    m_sChannelPrefix = sPrefix;
}

CSVMTextClassifier::~CSVMTextClassifier() = default;

// Ids follow the order of first use, and a name given again returns its earlier id. Once the
// classes are closed even a known name is refused.
int CSVMTextClassifier::add_classname(const std::string& sClassName)
{
    if (sClassName.empty()) {
        Fail("CSVMTextClassifier::add_classname: empty class name");
        return -1;
    }
    if (m_bClassesClosed) {
        Fail("CSVMTextClassifier::add_classname: training texts are added before training or loading");
        return -1;
    }
    if (!m_pClassDict) {
        m_pClassDict.reset(new CPDAT(0));
        m_pClassDict->AddWordInit();
    }
    const int nKnown = m_pClassDict->FindWord(sClassName.c_str());
    // Only a new name can hit the limit; known ones still get their id. With 32767 classes the
    // highest id is 32766, and the count still fits the int16_t in m_nClassNum.
    if (nKnown < 0 && m_nClassNum >= kMaxClasses) {
        Fail("CSVMTextClassifier::add_classname: more than 32767 classes");
        return -1;
    }
    const int nId = nKnown >= 0 ? nKnown : m_pClassDict->AddWord(sClassName.c_str(), false);
    if (nId < 0) {
        Fail("CSVMTextClassifier::add_classname: class name refused " + sClassName);
        return -1;
    }
    // The dictionary's growth, not the failed look-up, shows that the name is new. Entry i of
    // m_vecClassInfo must belong to class id i, so nothing may be appended when AddWord returned
    // an existing id.
    if (static_cast<int>(m_pClassDict->GetItemCount()) > m_nClassNum) {
        m_nClassNum = static_cast<int16_t>(m_pClassDict->GetItemCount());
        WORD_INFO info;
        info.word = sClassName;
        info.store_info = sClassName;
        m_vecClassInfo.push_back(info);
    }
    return nId;
}

bool CSVMTextClassifier::add_train_data(const std::string& sClassName, const char* sText)
{
    if (!sText || !*sText) {
        Fail("CSVMTextClassifier::add_train_data: no text");
        return false;
    }
    // A vector store that no longer takes texts closes the class list too, so add_classname below
    // refuses the call and sets the error.
    if (!m_pVSM->IsOpen()) m_bClassesClosed = true;
    // The class is registered before the text is segmented, so it counts as a class even if the
    // text yields no terms.
    const int nClass = add_classname(sClassName);
    if (nClass < 0) return false;
    std::map<int, int> mapTermFreq;
    m_pVSM->txt2Vec(sText, mapTermFreq, false);
    m_pVSM->AddVector(mapTermFreq, static_cast<int16_t>(nClass));
    return true;
}

// C-SVC with an RBF kernel uses gamma, C, eps, cache_size and shrinking; degree, coef0, nu and p
// have no effect in this pairing. With nr_weight 0 the classes weigh the same, and with
// probability 0 the model carries no probability arrays.
svm_parameter CSVMTextClassifier::TrainingParameters()
{
    svm_parameter param;
    std::memset(&param, 0, sizeof param);
    param.svm_type = C_SVC;
    param.kernel_type = RBF;
    param.degree = 3;
    param.gamma = 0.0001;
    param.coef0 = 0;
    param.cache_size = 100;
    param.eps = 0.00001;
    param.C = 15;
    param.nr_weight = 0;
    param.weight_label = nullptr;
    param.weight = nullptr;
    param.nu = 0;
    param.p = 0.1;
    param.shrinking = 1;
    param.probability = 0;
    return param;
}

bool CSVMTextClassifier::Trainable()
{
    if (m_pVSM->VectorCount() == 0) {
        Fail("CSVMTextClassifier::Train: no training texts");
        return false;
    }
    // Counts registered names, so a name added through add_classname without a text is included.
    if (m_nClassNum < 2) {
        Fail("CSVMTextClassifier::Train: fewer than two classes");
        return false;
    }
    return true;
}

// Builds the vectors from the collected texts, writes them in binary or text form and frees them
// again; TrainOn later works from the file alone. The binary form is three int32 values (texts,
// features, classes), then for each text D floats and an int16 class id. TrainOn checks the file
// size against this layout, so the two must change together.
bool CSVMTextClassifier::WriteTrainingFile(const std::string& sPath, bool bText)
{
    m_vecTrainingData.clear();
    m_pVSM->GenerateVSM(m_vecTrainingData, m_nFeatureCount, 0);
    // The ids and the class count are about to be written, so a class added later would not match
    // the file.
    m_bClassesClosed = true;
    // Read after GenerateVSM, since D is the size of the feature set it leaves, which is 0 when no
    // feature was selected.
    const int32_t N = static_cast<int32_t>(m_vecTrainingData.size()), D = m_pVSM->GetFeatureSize(), C = m_nClassNum;
    bool bOk = true;
    if (!bText) {
        CBinWriter out;
        bOk = out.Open(sPath.c_str());
        out.Write(N);
        out.Write(D);
        out.Write(C);
        for (const auto& pData : m_vecTrainingData) {
            out.WriteArray(pData->fValue, D);
            out.Write(pData->nClass);
        }
        // The single writes are not checked; the outcome is taken from Open and Commit, and Commit
        // is not called after a failed Open.
        bOk = bOk && out.Commit();
    } else {
        FILE* fp = std::fopen(sPath.c_str(), "w");
        bOk = fp != nullptr;
        if (fp) {
            std::fprintf(fp, "%d %d %d\n", N, D, C);
            for (const auto& pData : m_vecTrainingData) {
                // Each text takes two lines. With three features and three classes, a text of
                // class 1 may read "0 0.250000 0 " and then "0 1 0 ".
                for (int j = 0; j < D; ++j)
                    if (pData->fValue[j] > 0) std::fprintf(fp, "%f ", pData->fValue[j]);
                    else std::fputs("0 ", fp);
                std::fputc('\n', fp);
                for (int k = 0; k < C; ++k) std::fputs(k == pData->nClass ? "1 " : "0 ", fp);
                std::fputc('\n', fp);
            }
            bOk = !std::ferror(fp);
            // fclose stands first so that the file is closed even after a write error, and its
            // result counts because buffered data may only fail to reach the disk here.
            bOk = std::fclose(fp) == 0 && bOk;
        }
    }
    m_vecTrainingData.clear();
    if (!bOk) {
        Fail(std::string("CSVMTextClassifier::preprocessor: error in opening ") + kTrainFile);
        return false;
    }
    if (bText) {
        // A notice in the last error text and the ordinary log, not the error file.
        const std::string sNotice = std::string("finish making ") + m_sChannelPrefix + kTrainFile;
        g_sLastErrorMessage = sNotice;
        WriteLog(sNotice);
        WriteLog("finish free memory");
        WriteLog("clear training set");
    }
    return true;
}

// The training file comes first because writing it settles the feature set that save_features
// stores. Called outside Train, m_sStaging is empty and the files are written straight to their
// final names.
bool CSVMTextClassifier::preprocessor()
{
    return WriteTrainingFile(FilePath(kTrainFile) + m_sStaging, false) && save_classes() && save_features();
}

// Writes the text form under the same file name as the binary form. train_svm reads only the
// binary form, so this file is for train_on_Txtfile.
bool CSVMTextClassifier::preprocessorTxt()
{
    return WriteTrainingFile(FilePath(kTrainFile) + m_sStaging, true) && save_classes() && save_features();
}

// Saves the classes twice: as the dictionary, and as a list that gives the name for an id. The
// list is built over the dictionary and so comes second.
bool CSVMTextClassifier::SaveClassesTo(const std::string& sDict, const std::string& sList)
{
    if (!m_pClassDict || m_pClassDict->GetItemCount() == 0) {
        Fail("CSVMTextClassifier::save_classes : no classes");
        return false;
    }
    // Ends the adding that add_classname began with AddWordInit, which is why the class list is
    // closed in the same step.
    m_pClassDict->AddWordComplete();
    m_bClassesClosed = true;
    if (!m_pClassDict->Save(sDict.c_str())) {
        FailWithHostText("CSVMTextClassifier::save_classes: can't open file", sDict);
        return false;
    }
    // Each name goes under its own id (entry i is class i): a look-up in the
    // dictionary would fold blanks and strip quotes that adding keeps, and
    // hand one class's name to another.
    m_pClassList.reset(new CWordList(false, m_pClassDict.get()));
    for (size_t i = 0; i < m_vecClassInfo.size(); ++i)
        m_pClassList->AddWord(m_vecClassInfo[i].store_info.c_str(), static_cast<int>(i));
    m_pClassList->AddWordComplete();
    if (!m_pClassList->Save(sList.c_str())) {
        FailWithHostText("CSVMTextClassifier::save_classes: can't open file", sList);
        return false;
    }
    return true;
}

bool CSVMTextClassifier::save_classes()
{
    const std::string sStem = FilePath(kClassStem);
    return SaveClassesTo(sStem + ".pdat" + m_sStaging, sStem + ".wordlist" + m_sStaging);
}

// The suffix goes on the stem because CVSM::Save is given a stem, not a file name: Train expects
// ".sel", ".pdat" and ".wordlist" after it.
bool CSVMTextClassifier::save_features()
{
    const std::string sStem = FilePath(kClassStem) + ".features";
    if (m_pVSM->Save(sStem + m_sStaging)) return true;
    FailWithHostText("CSVMTextClassifier::save_features: cannot write ", sStem);
    return false;
}

// Reads a training file into a CProblem and trains on it. The binary reader refuses the whole file
// on any mismatch, while the text reader skips records it cannot use. The current model is
// replaced only after training succeeded.
bool CSVMTextClassifier::TrainOn(const std::string& sPath, const svm_parameter& param, bool bText)
{
    CProblem problem;
    int32_t N = 0, D = 0, C = 0;
    if (!bText) {
        CBinReader in;
        if (!in.Open(sPath.c_str())) {
            FailWithHostText("open file error ", sPath);
            return false;
        }
        if (!in.Read(N) || !in.Read(D) || !in.Read(C)) {
            FailWithHostText("training file is shorter than its header ", sPath);
            return false;
        }
        std::printf("number of training set : %d\nfeatures' dimension : %d\nnumber of classes : %d\n", N, D, C);
        if (N <= 0) {
            Fail("number of training set is lower than 0 ");
            return false;
        }
        if (D <= 0 || D > kMaxFeatureCount) {
            FailWithHostText("features' dimension is not between 1 and 1000 ", sPath);
            return false;
        }
        if (C <= 1) {
            if (C <= 0)
                Fail("number of classes is lower than 0 ");
            else
                FailWithHostText("fewer than two classes in ", sPath);
            return false;
        }
        // Four bytes per value and two for the class id, in 64-bit arithmetic. With 500 features a
        // record has 2002 bytes, so 200 texts must leave exactly 400400 bytes after the header.
        // This is what lets the loop below read without checking each result.
        const uint64_t nRecord = 4ull * D + 2;
        if (in.Left() != nRecord * static_cast<uint64_t>(N)) {
            FailWithHostText("training file does not hold its " + std::to_string(N) + " records ", sPath);
            return false;
        }
        problem.nDim = D;
        std::vector<float> vecValues(D);
        for (int32_t i = 0; i < N; ++i) {
            int16_t nClass = -1;
            in.ReadBytes(vecValues.data(), 4ull * D);
            in.Read(nClass);
            // The label becomes a class id in the model, so it has to lie in 0..C-1.
            if (nClass < 0 || nClass >= C) {
                FailWithHostText("class id out of range in ", sPath);
                return false;
            }
            problem.Add(vecValues.data(), nClass);
            std::printf("Line %d\r", i + 1);
        }
    } else {
        std::ifstream in(sPath);
        if (!in) {
            FailWithHostText("open file error ", sPath);
            return false;
        }
        std::string sLine;
        std::getline(in, sLine);
        if (std::sscanf(sLine.c_str(), "%d %d %d", &N, &D, &C) != 3) {
            Fail("GetStrVector failed on" + sLine);
            return false;
        }
        std::printf("number of training set : %d\nfeatures' dimension : %d\nnumber of classes : %d\n", N, D, C);
        if (N <= 0 || D <= 0 || D > kMaxFeatureCount || C <= 1) {
            Fail(N <= 0 ? "number of training set is lower than 0 "
                        : C <= 0 ? "number of classes is lower than 0 " : "bad training file header " + sLine);
            return false;
        }
        problem.nDim = D;
        std::vector<float> vecValues(D);
        // The count starts at 1 and the header adds one, so the first line after it shows as 3.
        int nLine = 2;
        // Ends after N usable records or at the end of the file. Fewer than N are accepted as long
        // as there is at least one.
        while (static_cast<int32_t>(problem.vecLabels.size()) < N && std::getline(in, sLine)) {
            std::printf("Line %d\r", ++nLine);
            // A values line of D numbers, then a class line of C flags.
            if (sLine.size() < 1) continue;
            std::istringstream values(sLine);
            int j = 0;
            // Numbers after the first D on the line are ignored.
            for (double v; j < D && values >> v; ++j) vecValues[j] = static_cast<float>(v);
            // Only this line is skipped; the next one is tried as a values line.
            if (j < D) continue;
            std::string sClassLine;
            if (!std::getline(in, sClassLine)) break;
            std::printf("Line %d\r", ++nLine);
            std::istringstream flags(sClassLine);
            int nLabel = -1, k = 0;
            // The label is the position of the flag 1, so "0 0 1 0" gives class 2. If several
            // flags are 1, the last one counts.
            for (int nFlag; k < C && flags >> nFlag; ++k)
                if (nFlag == 1) nLabel = k;
            // Too few flags, or none equal to 1, drops the values line together with its class
            // line.
            if (k < C || nLabel < 0) continue;
            problem.Add(vecValues.data(), nLabel);
        }
        if (problem.vecLabels.empty()) {
            Fail("number of training set is lower than 0 ");
            return false;
        }
    }
    svm_problem prob = problem.Problem();
    // svm_check_parameter returns null when the parameters suit the problem, otherwise a message.
    if (const char* sError = svm_check_parameter(&prob, &param)) {
        Fail(std::string("svm_check_parameter: ") + sError);
        return false;
    }
    RouteSvmOutputToLog();
    // The problem and its nodes are local to this method, so the model needs its own copy of the
    // support vectors to outlive the return.
    svm_model* pModel = TrainOwningModel(&prob, &param, problem.nDim);
    if (!pModel) {
        Fail("svm_train gave no model");
        return false;
    }
    m_pModel.reset(pModel);
    m_nModelDim = problem.nDim;
    return true;
}

bool CSVMTextClassifier::train_on_file(const std::string& sPath, const svm_parameter& param)
{
    return TrainOn(sPath, param, false);
}

bool CSVMTextClassifier::train_on_Txtfile(const std::string& sPath, const svm_parameter& param)
{
    return TrainOn(sPath, param, true);
}

// Trains on the binary training file that WriteTrainingFile left under the same staging suffix,
// then saves the model beside it.
bool CSVMTextClassifier::train_svm()
{
    svm_parameter param = TrainingParameters();
    bool bOk = train_on_file(FilePath(kTrainFile) + m_sStaging, param);
    if (bOk) {
        const std::string sModel = FilePath(kModelFile) + m_sStaging;
        if (svm_save_model_ex(sModel.c_str(), m_pModel.get(), m_nModelDim) != 0) {
            FailWithHostText("CSVMTextClassifier::train_svm: cannot write ", sModel);
            bOk = false;
        }
    }
    svm_destroy_param(&param);
    // The model now lives in its file only. This also drops a model loaded earlier, so
    // classification fails until load_data has run.
    m_pModel.reset();
    m_nModelDim = 0;
    return bOk;
}

bool CSVMTextClassifier::Train()
{
    if (!Trainable()) return false;
    // Everything goes under staged names first, so a failed run leaves the
    // channel's earlier files as they were.
    m_sStaging = kStaging;
    const std::string sClass = FilePath(kClassStem), sFeatures = sClass + ".features";
    // (staged name, final name); the feature files take the suffix inside their stem.
    std::vector<std::pair<std::string, std::string>> vecFiles;
    // For instance "Channel0_LayerSort_model.dat.new" is to become "Channel0_LayerSort_model.dat".
    for (const std::string& sFile : {FilePath(kTrainFile), sClass + ".pdat", sClass + ".wordlist", FilePath(kModelFile)})
        vecFiles.push_back({sFile + kStaging, sFile});
    // Here the suffix sits before the extension: "Channel0_LayerSort_class.features.new.sel"
    // becomes "Channel0_LayerSort_class.features.sel".
    for (const char* sExt : {".sel", ".pdat", ".wordlist"})
        vecFiles.push_back({sFeatures + kStaging + sExt, sFeatures + sExt});
    bool bOk = WriteTrainingFile(FilePath(kTrainFile) + m_sStaging, false);
    // Can be tested only after the training file is written, because that step selects the
    // features. Without this test TrainOn would refuse the file for its dimension of 0.
    if (bOk && m_pVSM->GetFeatureSize() == 0) {
        Fail("CSVMTextClassifier::Train: no feature selected (a feature occurs in 5 texts or more)");
        bOk = false;
    }
    bOk = bOk && save_classes() && save_features() && train_svm();
    // Cleared on success and failure alike, so that steps called alone later use the final names
    // again.
    m_sStaging.clear();
    for (const auto& [sNew, sFile] : vecFiles) {
        if (bOk && std::rename(sNew.c_str(), sFile.c_str()) != 0) {
            FailWithHostText("CSVMTextClassifier::Train: cannot replace ", sFile);
            bOk = false;
        }
        // After a successful rename the staged name is gone and this does nothing; in the other
        // cases it clears away what the run left behind.
        std::remove(sNew.c_str());
    }
    return bOk;
}

// Reads everything into local objects and moves them into the members only at the end, so a
// failure at any point leaves the instance as it was. The order follows the checks: the model is
// compared with the features, the list needs the dictionary, and the labels are compared with the
// list.
bool CSVMTextClassifier::load_data()
{
    const std::string sClass = FilePath(kClassStem);
    std::unique_ptr<CVSM> pVSM(new CVSM);
    if (!pVSM->Load(sClass + ".features")) {
        FailWithHostText("CSVMTextClassifier::load_features: cannot read ", sClass + ".features");
        return false;
    }
    int nDim = 0;
    std::unique_ptr<svm_model, SvmModelDeleter> pModel(svm_load_model_ex(FilePath(kModelFile).c_str(), nDim));
    // The node indexes of a new text are feature positions, so they mean something to the model
    // only if both have the same dimension. A model of 500 dimensions is refused beside 480
    // features.
    if (!pModel || nDim != static_cast<int>(pVSM->GetFeatureSize())) {
        Fail("load svm model error");
        return false;
    }
    std::unique_ptr<CPDAT> pDict(new CPDAT(0));
    if (!pDict->Load((sClass + ".pdat").c_str())) {
        FailWithHostText("CSVMTextClassifier::load_classes: can't open file", sClass + ".pdat");
        return false;
    }
    std::unique_ptr<CWordList> pList(new CWordList(false, pDict.get()));
    if (!pList->Load((sClass + ".wordlist").c_str())) {
        FailWithHostText("CSVMTextClassifier::load_classes: can't open file", sClass + ".wordlist");
        return false;
    }
    if (!LabelsName(*pModel, pList->GetItemCount())) {
        Fail("load svm model error");
        return false;
    }
    m_pVSM = std::move(pVSM);
    m_pModel = std::move(pModel);
    m_nModelDim = nDim;
    m_pClassDict = std::move(pDict);
    m_pClassList = std::move(pList);
    // Training texts can no longer be added, since their ids would not belong to the loaded
    // classes.
    m_bClassesClosed = true;
    return true;
}

const char* CSVMTextClassifier::int_to_classname(int nClass) const
{
    // GetWord answers "" for an id outside the list.
    return m_pClassList ? m_pClassList->GetWord(nClass) : "";
}

// Turns the text into a dense vector over the selected features, reduces it to sparse nodes and
// lets the model vote. vecVotes receives the classes with votes, best first, and its first entry
// is the class whose name is returned.
const char* CSVMTextClassifier::classification(const char* sText, std::vector<_tClassValue>& vecVotes)
{
    vecVotes.clear();
    m_sName.clear();
    if (!m_pModel || m_pVSM->GetFeatureSize() == 0) {
        Fail("CSVMTextClassifier::classification: no model loaded");
        return m_sName.c_str();
    }
    const int n = static_cast<int>(m_pVSM->GetFeatureSize());
    std::vector<float> vecValues(n);
    m_pVSM->txt2VecFloat(sText, vecValues.data(), true);
    std::vector<svm_node> vecNodes;
    AppendNodes(vecValues.data(), n, vecNodes);
    const double dLabel = PredictWithVotes(m_pModel.get(), vecNodes.data(), vecVotes);
    // The name is copied into m_sName, so the returned pointer does not depend on the class list.
    // A label of -1 gives an empty name.
    m_sName = int_to_classname(static_cast<int>(dLabel));
    return m_sName.c_str();
}

const char* CSVMTextClassifier::classification(const char* sText)
{
    std::vector<_tClassValue> vecVotes;
    return classification(sText, vecVotes);
}

// If class A wins against B and C, and B against C, the result is "A/2.00##B/1.00##"; C has no
// votes and is left out. Without a loaded model the result is empty. The text is kept in
// m_sResult, apart from the m_sName that classification fills.
const char* CSVMTextClassifier::classificationEx(const char* sText)
{
    m_sResult.clear();
    std::vector<_tClassValue> vecVotes;
    classification(sText, vecVotes);
    // Holds only the number and its marks, never the name. A class has at most one vote per rival,
    // so with 32767 classes the longest piece is "/32766.00##".
    char sVotes[64];
    for (const _tClassValue& vote : vecVotes) {
        std::snprintf(sVotes, sizeof sVotes, "/%.2f##", vote.dValue);
        m_sResult += int_to_classname(vote.nClass);
        m_sResult += sVotes;
    }
    return m_sResult.c_str();
}

bool CSVMTextClassifier::export_features(const char* sFilename) const { return m_pVSM->FeaturesOutput(sFilename); }
