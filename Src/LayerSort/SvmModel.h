#ifndef QV_LAYERSORT_SVMMODEL_H
#define QV_LAYERSORT_SVMMODEL_H

// What the classifier changes in Debian's LIBSVM, without patching it: the
// feature dimension kept beside the model, a trained model that owns its
// support vectors, the binary model file, and ranked one-against-one votes
// read from LIBSVM's own pairwise decision values.

#include <libsvm/svm.h>

#include <string>
#include <vector>

// One entry of the ranked vote list; greater votes order first.
struct _tClassValue {
    int nClass = -1;      // the model's class label
    double dValue = 0.0;  // pairwise contests won
    bool operator<(const _tClassValue& other) const { return dValue > other.dValue; }
};

// svm_free_and_destroy_model on scope exit.
struct SvmModelDeleter {
    void operator()(svm_model* pModel) const { svm_free_and_destroy_model(&pModel); }
};

// LIBSVM's console lines go to the ordinary log.
void RouteSvmOutputToLog();

// Vectors are held sparse (zero values left out, indexes ascending within
// 1..nDim), which gives LIBSVM the same kernel values as the dense vectors
// in a fraction of the time; the model file holds them dense.

// svm_train, then the support vectors copied into one block of l x (nDim + 1)
// nodes owned by the model (free_sv set), so the problem's node arrays may be
// released right after. Null when LIBSVM gives no model.
svm_model* TrainOwningModel(const svm_problem* pProblem, const svm_parameter* pParam, int nDim);

// The model file: 0 written; -1 the file cannot be written; -2 no model.
int svm_save_model_ex(const char* sPath, const svm_model* pModel, int nDim);
// The model of a file, built from malloc'ed arrays with its support vectors
// in one block (free_sv set), so svm_free_and_destroy_model releases it.
// Null for a missing, short, long or inconsistent file; nDim receives the
// feature dimension.
svm_model* svm_load_model_ex(const char* sPath, int& nDim);

// The label LIBSVM predicts for x and, for C-SVC and nu-SVC models, the
// classes that won at least one pairwise contest, most votes first (ties in
// the model's class order). A classifying model of fewer than two classes
// gives no votes and -1 without calling LIBSVM.
double PredictWithVotes(const svm_model* pModel, const svm_node* x, std::vector<_tClassValue>& vecVotes);

#endif
