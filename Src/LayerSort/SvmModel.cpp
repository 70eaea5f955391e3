/*
 * Wraps LIBSVM with models that own their support vectors, a binary model file and a prediction
 * that reports the votes per class. TrainOwningModel and svm_load_model_ex both lay the vectors
 * out in one block that starts at SV[0] and set free_sv, which is the form LIBSVM's own free
 * function releases. The file holds each vector in full, zeros included, while models in memory
 * keep only the non-zero nodes. Saving and loading must agree field by field, since the format has
 * no tags or version.
 */
#include "LayerSort/SvmModel.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "Utility/BinaryFile.h"
#include "Utility/Log.h"

namespace {

// LIBSVM prints in pieces ("." per thousand iterations); whole lines go to the log.
void PrintToLog(const char* sText)
{
    // Keeps an unfinished line between calls, one per thread, until its newline arrives. Empty
    // lines are not logged.
    thread_local std::string sLine;
    for (const char* p = sText; *p; ++p) {
        if (*p != '\n') {
            sLine += *p;
            continue;
        }
        if (!sLine.empty()) WriteLog(sLine);
        sLine.clear();
    }
}

// The other kinds, regression and one-class, give a single number instead of votes between pairs
// of classes.
bool Classifying(int nSvmType) { return nSvmType == C_SVC || nSvmType == NU_SVC; }

template <typename T>
T* AllocArray(size_t n)
{
    // Uses malloc because LIBSVM releases these arrays with free. At least one element is
    // requested, as malloc(0) may return null and would look like a failure.
    return static_cast<T*>(std::malloc(std::max<size_t>(n, 1) * sizeof(T)));
}

// A model with every array absent, as svm_free_and_destroy_model expects.
svm_model* EmptyModel()
{
    svm_model* pModel = static_cast<svm_model*>(std::calloc(1, sizeof(svm_model)));
    if (pModel) pModel->free_sv = 1;
    return pModel;
}

// The count is compared with the bytes left before anything is allocated, by division so that n *
// sizeof(T) cannot overflow. pOut is set before the read, so after a failed read the array already
// belongs to the model and goes with it.
template <typename T>
bool ReadArrayInto(CBinReader& in, T*& pOut, size_t n)
{
    if (n > in.Left() / sizeof(T)) return false;
    pOut = AllocArray<T>(n);
    return pOut && in.ReadBytes(pOut, n * sizeof(T));
}

// Reads a flag and, when set, n values into pOut.
template <typename T>
bool ReadOptional(CBinReader& in, T*& pOut, size_t n)
{
    // A flag of 0 is a success that leaves pOut null, the way LIBSVM marks an absent array.
    int32_t nFlag = 0;
    if (!in.Read(nFlag)) return false;
    return nFlag == 0 || ReadArrayInto(in, pOut, n);
}

template <typename T>
void WriteOptional(CBinWriter& out, const T* pData, size_t n)
{
    out.Write<int32_t>(pData ? 1 : 0);
    if (pData) out.WriteArray(pData, n);
}

}  // namespace

void RouteSvmOutputToLog()
{
    // LIBSVM keeps the function in a plain global: set it once, never while another thread trains.
    static std::once_flag s_once;
    std::call_once(s_once, [] { svm_set_print_string_function(PrintToLog); });
}

// svm_train leaves SV pointing into the caller's problem. This copies those vectors into a block
// of the model's own, so the problem may be destroyed afterwards. A null model or one without
// vectors is returned as it came.
svm_model* TrainOwningModel(const svm_problem* pProblem, const svm_parameter* pParam, int nDim)
{
    svm_model* pModel = svm_train(pProblem, pParam);
    if (!pModel || pModel->l <= 0 || nDim <= 0) return pModel;
    // One node more than the dimension, for the terminator. With nDim 500 the rows start at nodes
    // 0, 501, 1002 and so on.
    const size_t nStride = static_cast<size_t>(nDim) + 1;
    svm_node* pBlock = AllocArray<svm_node>(static_cast<size_t>(pModel->l) * nStride);
    if (!pBlock) {
        // free_sv is still 0 here, so this frees the model without touching the caller's nodes.
        svm_free_and_destroy_model(&pModel);
        return nullptr;
    }
    for (int i = 0; i < pModel->l; ++i) {
        svm_node* pTo = pBlock + i * nStride;
        const svm_node* pFrom = pModel->SV[i];
        size_t j = 0;
        // The bound keeps room for the terminator inside the row even if the source row were
        // longer than nDim.
        for (; j < static_cast<size_t>(nDim) && pFrom[j].index != -1; ++j) pTo[j] = pFrom[j];
        pTo[j].index = -1;
        pTo[j].value = 0;
        pModel->SV[i] = pTo;
    }
    // Set only when all rows point into the block: LIBSVM then frees SV[0], which is the start of
    // pBlock.
    pModel->free_sv = 1;
    return pModel;
}

// Returns 0 when the file is complete, -1 when it cannot be written and -2 for a null model.
int svm_save_model_ex(const char* sPath, const svm_model* pModel, int nDim)
{
    if (!pModel) {
        WriteError("model is empty in svm_save_model");
        return -2;
    }
    CBinWriter out;
    if (!sPath || !out.Open(sPath)) return -1;
    const svm_parameter& param = pModel->param;
    const int k = pModel->nr_class, l = pModel->l;
    // One value for each pair of classes: 4 classes give 6.
    const size_t p = static_cast<size_t>(k) * (k - 1) / 2;
    out.Write<int32_t>(param.svm_type);
    out.Write<int32_t>(param.kernel_type);
    // Kernel parameters are written only for the kernels that use them, so an RBF model has gamma
    // alone. The loader makes the same choices from the kernel type.
    if (param.kernel_type == POLY) out.Write<int32_t>(param.degree);
    if (param.kernel_type == POLY || param.kernel_type == RBF || param.kernel_type == SIGMOID)
        out.Write<double>(param.gamma);
    if (param.kernel_type == POLY || param.kernel_type == SIGMOID) out.Write<double>(param.coef0);
    out.Write<int32_t>(k);
    out.Write<int32_t>(l);
    out.Write<int32_t>(nDim);
    out.WriteArray(pModel->rho, p);
    WriteOptional(out, pModel->label, k);
    WriteOptional(out, pModel->probA, p);
    WriteOptional(out, pModel->probB, p);
    WriteOptional(out, pModel->nSV, k);
    for (int r = 0; r + 1 < k; ++r) out.WriteArray(pModel->sv_coef[r], l);
    for (int i = 0; i < l; ++i) {
        const svm_node* pNode = pModel->SV[i];
        if (param.kernel_type == PRECOMPUTED) {
            out.Write<float>(static_cast<float>(pNode[0].value));
            continue;
        }
        // Held without their zero values; the file has every one of 1..nDim.
        for (int j = 1; j <= nDim; ++j) {
            // Steps through the held nodes beside j. With nodes (2, 0.5) and (4, 2) and nDim 4 the
            // values written are 0, 0.5, 0, 2. The terminator's index -1 matches no j, so pNode
            // stops there. Each entry takes 16 bytes: index, padding and value.
            const bool bHeld = pNode->index == j;
            out.Write<int32_t>(j);
            out.Write<int32_t>(0);
            out.Write<double>(bHeld ? pNode->value : 0.0);
            if (bHeld) ++pNode;
        }
    }
    return out.Commit() ? 0 : -1;
}

// Checks each size against the bytes left before allocating for it. On failure the result is null,
// nDim is unchanged and the partly filled model is freed by its deleter.
svm_model* svm_load_model_ex(const char* sPath, int& nDim)
{
    CBinReader in;
    if (!sPath || !in.Open(sPath)) return nullptr;
    std::unique_ptr<svm_model, SvmModelDeleter> pModel(EmptyModel());
    if (!pModel) return nullptr;
    svm_parameter& param = pModel->param;
    int32_t nType = 0, nKernel = 0, k = 0, l = 0, nDimRead = 0;
    if (!in.Read(nType) || !in.Read(nKernel) || nType < C_SVC || nType > NU_SVR || nKernel < LINEAR ||
        nKernel >= PRECOMPUTED)  // never written here
        return nullptr;
    param.svm_type = nType;
    param.kernel_type = nKernel;
    if (nKernel == POLY && !in.Read(param.degree)) return nullptr;
    if ((nKernel == POLY || nKernel == RBF || nKernel == SIGMOID) && !in.Read(param.gamma)) return nullptr;
    if ((nKernel == POLY || nKernel == SIGMOID) && !in.Read(param.coef0)) return nullptr;
    // Class ids travel as 16-bit values, so no model of this system has more classes.
    if (!in.Read(k) || !in.Read(l) || !in.Read(nDimRead) || k < 1 || k > 32767 || l < 0 || nDimRead < 1)
        return nullptr;
    // LIBSVM sets nr_class to 2 for regression and one-class models.
    if (!Classifying(nType) && k != 2) return nullptr;
    pModel->nr_class = k;
    const size_t p = static_cast<size_t>(k) * (k - 1) / 2;
    if (!ReadArrayInto(in, pModel->rho, p) || !ReadOptional(in, pModel->label, k) ||
        !ReadOptional(in, pModel->probA, p) || !ReadOptional(in, pModel->probB, p) ||
        !ReadOptional(in, pModel->nSV, k))
        return nullptr;
    // LIBSVM's prediction reads the labels and the per-class counts of a
    // classifying model; the counts must add up to l.
    if (Classifying(nType)) {
        if (!pModel->label || !pModel->nSV) return nullptr;
        int64_t nSum = 0;
        for (int i = 0; i < k; ++i) {
            if (pModel->nSV[i] < 0) return nullptr;
            nSum += pModel->nSV[i];
        }
        // Prediction uses the counts as offsets into the vectors and coefficients, so a wrong sum
        // would make it read outside them. The sum is 64-bit because up to 32767 int counts could
        // overflow an int.
        if (nSum != l) return nullptr;
    }
    // The rest is exactly (k-1) rows of l coefficients and l vectors of nDim nodes.
    const uint64_t nRows = static_cast<uint64_t>(k - 1) * static_cast<uint64_t>(l);
    const uint64_t nNodes = static_cast<uint64_t>(l) * static_cast<uint64_t>(nDimRead);
    // Dividing first makes sure that the products in the last comparison cannot overflow. With k
    // 3, l 10 and nDim 4 there are 20 coefficients and 40 nodes, so exactly 160 + 640 = 800 bytes
    // must be left.
    if (nRows > in.Left() / 8 || nNodes > (in.Left() - nRows * 8) / 16 || in.Left() != nRows * 8 + nNodes * 16)
        return nullptr;
    // Zeroed, so that rows not yet read are null when a failure frees the model.
    pModel->sv_coef = static_cast<double**>(std::calloc(std::max(k - 1, 1), sizeof(double*)));
    if (!pModel->sv_coef) return nullptr;
    for (int r = 0; r + 1 < k; ++r)
        if (!ReadArrayInto(in, pModel->sv_coef[r], l)) return nullptr;
    pModel->SV = AllocArray<svm_node*>(l);
    const size_t nStride = static_cast<size_t>(nDimRead) + 1;
    svm_node* pBlock = AllocArray<svm_node>(static_cast<size_t>(l) * nStride);
    if (!pModel->SV || !pBlock) {
        // Until l is set the model does not free the block, so it has to be released here.
        std::free(pBlock);
        return nullptr;
    }
    for (int i = 0; i < l; ++i) pModel->SV[i] = pBlock + i * nStride;
    // svm_free_model_content frees the block through SV[0], and only when
    // l > 0: a model without vectors has no use for it.
    if (l == 0) std::free(pBlock);
    // l is set only now that SV[0] is the block svm_free_model_content frees.
    pModel->l = l;
    for (int i = 0; i < l; ++i) {
        svm_node* pNode = pModel->SV[i];
        for (int j = 0; j < nDimRead; ++j) {
            int32_t nIndex = 0, nPad = 0;
            double dValue = 0;
            in.Read(nIndex);
            in.Read(nPad);
            in.Read(dValue);
            // The indexes must run 1, 2, 3 and so on without a gap, as svm_save_model_ex writes
            // them.
            if (nIndex != j + 1) return nullptr;
            // Zero values add nothing to a kernel value: they are not kept.
            if (dValue != 0) *pNode++ = {nIndex, dValue};
        }
        // At most nDimRead nodes come before it, so the terminator fits in the row of nDimRead +
        // 1.
        pNode->index = -1;
        pNode->value = 0;
    }
    nDim = nDimRead;
    return pModel.release();
}

// Returns the winning class id, or -1 when there is none. For a model that does not classify it
// returns the predicted number and leaves vecVotes empty.
double PredictWithVotes(const svm_model* pModel, const svm_node* x, std::vector<_tClassValue>& vecVotes)
{
    vecVotes.clear();
    if (!pModel || !x) return -1;
    const int k = pModel->nr_class;
    if (!Classifying(pModel->param.svm_type)) {
        double dDecision = 0;
        return svm_predict_values(pModel, x, &dDecision);
    }
    if (k < 2) return -1;
    std::vector<double> vecDecision(static_cast<size_t>(k) * (k - 1) / 2);
    svm_predict_values(pModel, x, vecDecision.data());
    std::vector<int> vecWins(k, 0);
    size_t p = 0;
    // The decisions come in the order (0,1), (0,2), (1,2) for three classes, and a positive one is
    // a win for the first of the pair. Decisions 0.4, -0.2, 0.7 give classes 0, 2 and 1 one win
    // each. These numbers are positions in the model; label[i] turns them into class ids.
    for (int i = 0; i < k; ++i)
        for (int j = i + 1; j < k; ++j) ++vecWins[vecDecision[p++] > 0 ? i : j];
    for (int i = 0; i < k; ++i)
        if (vecWins[i] > 0) vecVotes.push_back({pModel->label[i], static_cast<double>(vecWins[i])});
    // Stable, so entries that compare equal keep the model's class order, and a tie gives the same
    // winner each time.
    std::stable_sort(vecVotes.begin(), vecVotes.end());
    return vecVotes.empty() ? -1 : vecVotes.front().nClass;
}
