// The C face of libLayerSort: argument checks, the handle look-up and the
// instance method each call runs. The work lives in LayerSortCalls and the
// classes below it.

#include "LayerSort/LayerSortAPI.h"

#include <shared_mutex>
#include <string>

#include "../../include/LayerSort.h"
#include "LayerSort/LayerSortCalls.h"
#include "Utility/Export.h"

// Default visibility keeps these variables reachable from outside the library even when the build
// hides symbols by default.
#define QV_EXPORT_DATA __attribute__((visibility("default")))
// A handle is an index into this list; a deleted instance leaves a null slot.
QV_EXPORT_DATA std::vector<CSVMTextClassifier*> g_vecSVMClassifier;
QV_EXPORT_DATA std::mutex g_mutexClassifier;
QV_EXPORT_DATA int g_bSVMClassifierInit = 0;
QV_EXPORT_DATA int g_nEncoding = 0;
QV_EXPORT_DATA CCodeTran* g_pYRCodeTranslator = nullptr;

namespace {

// Work calls hold it shared for their whole length; Init and Exit hold it
// alone, so Exit waits for the calls in flight and later calls see a
// stopped library.
std::shared_mutex g_hLife;

// Null covers both a handle out of range and a deleted instance, whose slot is null.
CSVMTextClassifier* Worker(int nHandle)
{
    CSVMTextClassifier* pWorker = GetWorker(nHandle);
    if (!pWorker) layersort::Fail("layer sort not init!");
    return pWorker;
}

// Gives null for a bad handle but the worker's empty result when the text cannot be converted, so
// a caller can tell the two apart. sGBK lives here so that a pText pointing into it stays valid
// through the classification.
const char* Classify(const char* sText, int nHandle, bool bRanked)
{
    std::shared_lock<std::shared_mutex> life(g_hLife);
    CSVMTextClassifier* pWorker = Worker(nHandle);
    if (!pWorker) return nullptr;
    std::string sGBK;
    const char* pText = nullptr;
    if (!layersort::TextToGBK(sText, sGBK, pText)) return pWorker->EmptyResult();
    return bRanked ? pWorker->classificationEx(pText) : pWorker->classification(pText);
}

// The file is read before Classify takes g_hLife, so a slow read does not hold up Init or Exit. An
// unreadable file gives an empty string, not the null of a bad handle. The content is passed on as
// a C string, so a zero byte in the file ends the text.
const char* ClassifyFile(const char* sFilename, int nHandle, bool bRanked)
{
    std::string sContent;
    if (!layersort::ReadWholeFile(sFilename, sContent)) {
        layersort::Fail("layer sort cannot open file ", sFilename);
        return "";
    }
    return Classify(sContent.c_str(), nHandle, bRanked);
}

}  // namespace

// Takes only the list mutex, not g_hLife: the calls here that reach it through Worker hold g_hLife
// already, and a thread must not lock a shared_mutex it already owns. With two slots, handles 0
// and 1 pass and 2 is refused.
QV_EXPORT CSVMTextClassifier* GetWorker(int nHandle)
{
    std::lock_guard<std::mutex> lock(g_mutexClassifier);
    if (nHandle < 0 || static_cast<size_t>(nHandle) >= g_vecSVMClassifier.size()) {
        layersort::FailHandle("GetWorker", nHandle);
        return nullptr;
    }
    return g_vecSVMClassifier[nHandle];
}

QV_EXPORT int LayerSort_Init(const char* sDataFolder, int nEncoding)
{
    std::unique_lock<std::shared_mutex> life(g_hLife);
    // Slots left in the list, even null ones, also block a start, so Start runs only on an empty
    // list.
    if (g_bSVMClassifierInit || !g_vecSVMClassifier.empty()) return 0;
    return layersort::Start(sDataFolder, nEncoding);
}

QV_EXPORT void LayerSort_Exit(void)
{
    std::unique_lock<std::shared_mutex> life(g_hLife);
    if (!g_bSVMClassifierInit) {
        layersort::Fail("Not Init, no operation!");
        return;
    }
    layersort::Stop();
}

QV_EXPORT int LayerSort_NewInstance(int nFeatureCount)
{
    std::shared_lock<std::shared_mutex> life(g_hLife);
    if (!g_bSVMClassifierInit) {
        layersort::Fail("Not Init, no operation!");
        // Failure is -1 because 0 is a valid handle, the first slot.
        return -1;
    }
    return layersort::AddInstance(nFeatureCount);
}

QV_EXPORT int LayerSort_DeleteInstance(int nHandle)
{
    std::shared_lock<std::shared_mutex> life(g_hLife);
    std::lock_guard<std::mutex> lock(g_mutexClassifier);
    if (nHandle < 0 || static_cast<size_t>(nHandle) >= g_vecSVMClassifier.size()) {
        layersort::FailHandle("LayerSort_DeleteInstance", nHandle);
        return 0;
    }
    delete g_vecSVMClassifier[nHandle];
    // The slot is nulled, not erased, since erasing would shift later instances to other handles:
    // after deleting 1 out of 0, 1 and 2, handle 2 still names its instance. Deleting the same
    // handle again does nothing to the null slot and still returns 1.
    g_vecSVMClassifier[nHandle] = nullptr;
    return 1;
}

// The handle is checked first, then the class name, then the text. Only the text goes through the
// GBK conversion; the class name reaches the worker as given.
QV_EXPORT int LayerSort_AddTrain(const char* sClassName, const char* sText, int nHandle)
{
    std::shared_lock<std::shared_mutex> life(g_hLife);
    CSVMTextClassifier* pWorker = Worker(nHandle);
    if (!pWorker) return 0;
    if (!sClassName || !*sClassName) {
        layersort::Fail("LayerSort_AddTrain: no class name given");
        return 0;
    }
    std::string sGBK;
    const char* pText = nullptr;
    if (!layersort::TextToGBK(sText, sGBK, pText)) return 0;
    return pWorker->add_train_data(sClassName, pText) ? 1 : 0;
}

// Must not hold g_hLife itself, because LayerSort_AddTrain locks it; the file is read before that,
// outside the lock.
QV_EXPORT int LayerSort_AddTrainFile(const char* sClassName, const char* sFilename, int nHandle)
{
    std::string sContent;
    if (!layersort::ReadWholeFile(sFilename, sContent)) {
        layersort::Fail("Layer sort cannot open file ", sFilename);
        return 0;
    }
    return LayerSort_AddTrain(sClassName, sContent.c_str(), nHandle);
}

// The shared lock lasts as long as the training, so LayerSort_Exit waits until it ends. A null
// worker short-circuits to 0, the same result as a failed training.
QV_EXPORT int LayerSort_Train(int nHandle)
{
    std::shared_lock<std::shared_mutex> life(g_hLife);
    CSVMTextClassifier* pWorker = Worker(nHandle);
    return pWorker && pWorker->Train() ? 1 : 0;
}

QV_EXPORT int LayerSort_LoadTrainResult(int nHandle)
{
    std::shared_lock<std::shared_mutex> life(g_hLife);
    CSVMTextClassifier* pWorker = Worker(nHandle);
    return pWorker && pWorker->load_data() ? 1 : 0;
}

QV_EXPORT int LayerSort_ExportFeatures(const char* sFilename, int nHandle)
{
    std::shared_lock<std::shared_mutex> life(g_hLife);
    CSVMTextClassifier* pWorker = Worker(nHandle);
    return pWorker && pWorker->export_features(sFilename) ? 1 : 0;
}

// Differs from LayerSort_ClassifyEx only in the last flag, which picks classification over
// classificationEx.
QV_EXPORT const char* LayerSort_Classify(const char* sText, int nHandle) { return Classify(sText, nHandle, false); }

QV_EXPORT const char* LayerSort_ClassifyEx(const char* sText, int nHandle) { return Classify(sText, nHandle, true); }

QV_EXPORT const char* LayerSort_ClassifyFile(const char* sFilename, int nHandle)
{
    return ClassifyFile(sFilename, nHandle, false);
}

QV_EXPORT const char* LayerSort_ClassifyExFile(const char* sFilename, int nHandle)
{
    return ClassifyFile(sFilename, nHandle, true);
}

// Takes no lock on g_hLife, so it does not wait for Init or Exit and can be called when the
// library is not started.
QV_EXPORT const char* LayerSort_GetLastErrorMsg(void) { return layersort::LastErrorText(); }
