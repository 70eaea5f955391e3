#ifndef QV_LAYERSORT_SVMTEXTCLASSIFIER_H
#define QV_LAYERSORT_SVMTEXTCLASSIFIER_H

// One classifier instance: training texts under class names, the training
// run that leaves the channel's files in the classifier folder, loading them
// back and ranked classification. Texts are GBK; class names are kept byte
// for byte. An instance serves one call at a time.

#include <libsvm/svm.h>

#include <memory>
#include <string>
#include <vector>

#include "LayerSort/SvmModel.h"
#include "Utility/PDAT.h"
#include "Utility/VSM.h"
#include "Utility/WordList.h"

class CSVMTextClassifier {
public:
    CSVMTextClassifier(const std::string& sDataPath, int nFeatureCount, int nChannel);
    ~CSVMTextClassifier();
    CSVMTextClassifier(const CSVMTextClassifier&) = delete;
    CSVMTextClassifier& operator=(const CSVMTextClassifier&) = delete;

    // False (last error set) for a class name that cannot be added or once
    // the instance has trained or loaded.
    bool add_train_data(const std::string& sClassName, const char* sText);
    // The class id; -1 when the name is refused.
    int add_classname(const std::string& sClassName);

    // The whole training run: vectors, classes, features and model written
    // under new names and put in place only when all of them succeeded.
    bool Train();
    // The steps of Train, also usable alone; each reports through the last error.
    bool preprocessor();
    bool preprocessorTxt();
    bool save_classes();
    bool save_features();
    bool train_on_file(const std::string& sPath, const svm_parameter& param);
    bool train_on_Txtfile(const std::string& sPath, const svm_parameter& param);
    bool train_svm();

    // Replaces features, model and class names only when all three loaded.
    bool load_data();

    // The class name (""; last error set when nothing is loaded); valid until
    // the next classification on this instance.
    const char* classification(const char* sText);
    const char* classification(const char* sText, std::vector<_tClassValue>& vecVotes);
    // "name/%.2f##" per class with votes, most first.
    const char* classificationEx(const char* sText);
    const char* int_to_classname(int nClass) const;
    // The instance's empty result, for a text that could not be read.
    const char* EmptyResult()
    {
        m_sName.clear();
        return m_sName.c_str();
    }
    bool export_features(const char* sFilename) const;

    static svm_parameter TrainingParameters();
    // File names of the channel: base + "LayerSort_train.dat" and so on.
    std::string FilePath(const char* sName) const { return m_sDataPath + m_sChannelPrefix + sName; }
    int FeatureCount() const { return m_nFeatureCount; }
    int ClassCount() const { return m_nClassNum; }
    const svm_model* Model() const { return m_pModel.get(); }
    CVSM* VSM() { return m_pVSM.get(); }

private:
    struct CLoaded;
    bool WriteTrainingFile(const std::string& sPath, bool bText);
    bool SaveClassesTo(const std::string& sDict, const std::string& sList);
    bool TrainOn(const std::string& sPath, const svm_parameter& param, bool bText);
    bool Trainable();

    std::string m_sResult;
    std::unique_ptr<CWordList> m_pClassList;
    std::unique_ptr<CPDAT> m_pClassDict;
    std::unique_ptr<CVSM> m_pVSM;
    std::string m_sDataPath;
    int m_nFeatureCount;
    int16_t m_nClassNum = 0;
    std::unique_ptr<svm_model, SvmModelDeleter> m_pModel;
    int m_nModelDim = 0;
    std::string m_sChannelPrefix;
    std::vector<std::unique_ptr<TrainingData>> m_vecTrainingData;
    std::vector<WORD_INFO> m_vecClassInfo;
    bool m_bClassesClosed = false;
    // Suffix of the files a training run writes before they replace the old ones.
    std::string m_sStaging;
    std::string m_sName;  // the last class name returned
};

#endif
