#ifndef QV_UTILITY_VSM_H
#define QV_UTILITY_VSM_H

// The vector-space model of one SVM classifier instance: texts become
// term-frequency maps over its own term dictionary, the training maps give
// term statistics, a smoothed Kullback-Leibler weight selects the features,
// and a map becomes a dense float vector of weighted term frequencies.
// Built with the segmenter (txt2Vec), so it lives beside the classifier's
// sources rather than in the core library.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Utility/PDAT.h"
#include "Utility/WordList.h"

// A training record holds at most this many features.
constexpr int kMaxFeatureCount = 1000;

struct _tf_vector {
    std::map<int, int> mapTermFreq;  // term id to occurrences in one text
    int nClass = 0;
};

struct _feature_weight {
    int nTermID = -1;
    double dWeight = 0.0;
    bool operator<(const _feature_weight& other) const { return dWeight > other.dWeight; }
};

struct TrainingData {
    float fValue[kMaxFeatureCount] = {};
    int16_t nClass = -1;
};

class CVSM {
public:
    CVSM();
    ~CVSM();
    CVSM(const CVSM&) = delete;
    CVSM& operator=(const CVSM&) = delete;

    // Adds the text's counted terms (GBK) to mapTermFreq. Training
    // (bClassify false) enters new terms into the dictionary; classification
    // keeps selected terms only. Returns the map's number of distinct terms.
    int txt2Vec(const char* sText, std::map<int, int>& mapTermFreq, bool bClassify);
    // Stores a training map with its class id; returns the vectors held.
    int AddVector(const std::map<int, int>& mapTermFreq, int nClass);
    // Selects at most nFeatureCount features (negative: all; never more than
    // kMaxFeatureCount are used) and appends one record per stored vector.
    int GenerateVSM(std::vector<std::unique_ptr<TrainingData>>& vecData, int nFeatureCount, int nUnused);
    void FeatureSelect(int nFeatureCount, int nUnused);
    void Feature_Stat();
    void FS_KL(int nFeatureCount);
    // Sets the first GetFeatureSize() values; returns the number of terms set.
    int Vec2Float(const std::map<int, int>& mapTermFreq, float* pValues) const;
    int txt2VecFloat(const char* sText, float* pValues, bool bClassify);
    unsigned int GetFeatureSize() const { return static_cast<unsigned int>(m_mapFeatureIndex.size()); }

    // The feature files stem + ".sel", ".pdat", ".wordlist"; false at the
    // first that cannot be written or read (an error line names it). Load
    // refuses any count, id or index that does not fit the file exactly.
    bool Save(const std::string& sStem);
    bool Load(const std::string& sStem);
    // The GBK feature report; false (and the last error set) when it cannot be written.
    bool FeaturesOutput(const char* sFilename) const;

    // Whether the term dictionary still takes new terms (no selection or load yet).
    bool IsOpen() const { return m_bOpen; }
    size_t VectorCount() const { return m_vecTfVector.size(); }
    const std::vector<_feature_weight>& Features() const { return m_vecFeature; }
    const char* TermText(int nTermID) const { return m_pTermList->GetWord(nTermID); }
    int64_t DocFreq(int nTermID) const;
    int64_t TermFreq(int nTermID) const;

private:
    bool IsSelected(int nTermID) const;

    std::unique_ptr<CPDAT> m_pTermDict;
    std::unique_ptr<CWordList> m_pTermList;
    std::vector<_tf_vector> m_vecTfVector;
    std::map<int, int64_t> m_mapClassDocCount;
    int m_nClassCount = 0;
    int64_t m_nTotalFreq = 0;
    int64_t m_nDocCount = 0;
    int m_nTermCount = 0;
    // Per term id and per class. The counts of a term per class are gathered
    // term by term while weighting, so memory never grows with terms x classes.
    std::vector<int64_t> m_pDF, m_pTF, m_pClassFreq;
    std::vector<uint8_t> m_pSelected;
    std::vector<_feature_weight> m_vecFeature;
    std::map<int, int> m_mapFeatureIndex;
    bool m_bOpen = true;
};

#endif
