// The C face of libLayerSort: argument checks, the handle table, encoding
// of texts in, and the instance method each call runs.

#include "LayerSort/LayerSortAPI.h"

#include <sys/stat.h>

#include <cstring>
#include <shared_mutex>
#include <string>

#include "../../include/LayerSort.h"
#include "CodeTrans/CodeTrans.h"
#include "MORVALE/API/KALPE_API.h"
#include "Utility/Export.h"
#include "Utility/FileUtility.h"
#include "Utility/Global.h"
#include "Utility/Log.h"

#define QV_EXPORT_DATA __attribute__((visibility("default")))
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

// Larger texts are refused rather than segmented for many seconds.
const size_t kMaxTextBytes = 8u << 20;

void Fail(const std::string& sMessage)
{
    g_sLastErrorMessage = sMessage;
    WriteError(sMessage);
}

bool ValidUtf8(const char* s, size_t n)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        size_t nLen = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >> 4) == 0xE ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
        if (!nLen || i + nLen > n) return false;
        for (size_t k = 1; k < nLen; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        if (nLen == 3 && ((c == 0xE0 && p[i + 1] < 0xA0) || (c == 0xED && p[i + 1] >= 0xA0))) return false;
        if (nLen == 4 && ((c == 0xF0 && p[i + 1] < 0x90) || (c == 0xF4 && p[i + 1] >= 0x90))) return false;
        i += nLen;
    }
    return true;
}

// The GBK form of a host text; false (last error set) when it cannot be had.
bool ToGBK(const char* sText, std::string& sGBK, const char*& pGBK)
{
    if (!sText) {
        Fail("layer sort: no text given");
        return false;
    }
    const size_t n = std::strlen(sText);
    if (n > kMaxTextBytes) {
        Fail("layer sort: text of " + std::to_string(n) + " bytes is above the limit of 8 MB");
        return false;
    }
    pGBK = sText;
    if (g_pYRCodeTranslator) {
        if (!ValidUtf8(sText, n)) {
            Fail("layer sort: text is not valid UTF-8");
            return false;
        }
        g_pYRCodeTranslator->CodeToGBK(sText, sGBK);
        pGBK = sGBK.c_str();
    } else if (g_nEncoding == -1 && n) {
        // No encoding takes more bytes in GBK than it had.
        sGBK.assign(n + 1, '\0');
        size_t nOut = sGBK.size();
        CodeTrans_ToAnsi(0, sText, n, &sGBK[0], nOut);
        if (nOut > 0) {
            sGBK.resize(std::min(nOut, n));
            pGBK = sGBK.c_str();
        }
    }
    return true;
}

CSVMTextClassifier* Worker(int nHandle)
{
    CSVMTextClassifier* pWorker = GetWorker(nHandle);
    if (!pWorker) Fail("layer sort not init!");
    return pWorker;
}

bool ReadWhole(const char* sFilename, std::string& sContent)
{
    sContent.clear();
    return sFilename && ReadFile(sFilename, sContent, 0, 0, true) > 0;
}

void StopAll()
{
    for (CSVMTextClassifier* pWorker : g_vecSVMClassifier) delete pWorker;
    g_vecSVMClassifier.clear();
    delete g_pYRCodeTranslator;
    g_pYRCodeTranslator = nullptr;
    if (g_nEncoding == -1) CodeTrans_Destroy();
    g_nEncoding = 0;
    KALPE_Exit();
}

int NewInstanceLocked(int nFeatureCount)
{
    if (nFeatureCount < 0 || nFeatureCount > kMaxFeatureCount) {
        WriteLog("LayerSort_NewInstance: feature count " + std::to_string(nFeatureCount) + " limited to 1000");
        nFeatureCount = kMaxFeatureCount;
    }
    std::lock_guard<std::mutex> lock(g_mutexClassifier);
    const int nHandle = static_cast<int>(g_vecSVMClassifier.size());
    g_vecSVMClassifier.push_back(new CSVMTextClassifier(g_sDefaultDir, nFeatureCount, nHandle));
    return nHandle;
}

}  // namespace

QV_EXPORT CSVMTextClassifier* GetWorker(int nHandle)
{
    std::lock_guard<std::mutex> lock(g_mutexClassifier);
    if (nHandle < 0 || static_cast<size_t>(nHandle) >= g_vecSVMClassifier.size()) {
        Fail("GetWorker  argument(handle " + std::to_string(nHandle) + ") is invalid!");
        return nullptr;
    }
    return g_vecSVMClassifier[nHandle];
}

QV_EXPORT int LayerSort_Init(const char* sDataFolder, int nEncoding)
{
    std::unique_lock<std::shared_mutex> life(g_hLife);
    if (g_bSVMClassifierInit || !g_vecSVMClassifier.empty()) return 0;
    const std::string sFolder = GetDefaultPath(sDataFolder);
    if (!KALPE_Init(sFolder.c_str(), 0)) {
        Fail(std::string("Error Init MORVALE from ") + (sDataFolder ? sDataFolder : ""));
        g_nEncodeType = nEncoding;
        return 0;
    }
    // The segmenter works on GBK whatever the host's code; detection (-1)
    // happens here, before segmentation.
    g_nEncodeType = nEncoding == -1 ? 0 : nEncoding;
    g_nEncoding = nEncoding;
    const std::string sData = sFolder + "/Data/";
    if (nEncoding == 1) {
        g_pYRCodeTranslator = new CCodeTran(sData.c_str(), 1);
        if (g_pYRCodeTranslator->GetStatus() != 1) {
            StopAll();
            Fail("Error load encode data from " + sData);
            return 0;
        }
    } else if (nEncoding == -1 && CodeTrans_Initialize((sData + "CodeTrans.model").c_str()) != 0) {
        StopAll();
        Fail("Error load encode data from " + sData + "CodeTrans.model");
        return 0;
    }
    g_sDefaultDir = sData + "LayerSort/";
    struct stat st;
    if (stat(g_sDefaultDir.c_str(), &st) != 0 && mkdir(g_sDefaultDir.c_str(), 0755) != 0) {
        StopAll();
        Fail("Error create classifier folder " + g_sDefaultDir);
        return 0;
    }
    g_bSVMClassifierInit = 1;
    NewInstanceLocked(kMaxFeatureCount);
    return 1;
}

QV_EXPORT void LayerSort_Exit(void)
{
    std::unique_lock<std::shared_mutex> life(g_hLife);
    if (!g_bSVMClassifierInit) {
        Fail("Not Init, no operation!");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(g_mutexClassifier);
        g_bSVMClassifierInit = 0;
    }
    StopAll();
}

QV_EXPORT int LayerSort_NewInstance(int nFeatureCount)
{
    std::shared_lock<std::shared_mutex> life(g_hLife);
    if (!g_bSVMClassifierInit) {
        Fail("Not Init, no operation!");
        return -1;
    }
    return NewInstanceLocked(nFeatureCount);
}

QV_EXPORT int LayerSort_DeleteInstance(int nHandle)
{
    std::shared_lock<std::shared_mutex> life(g_hLife);
    std::lock_guard<std::mutex> lock(g_mutexClassifier);
    if (nHandle < 0 || static_cast<size_t>(nHandle) >= g_vecSVMClassifier.size()) {
        Fail("LayerSort_DeleteInstance  argument(handle " + std::to_string(nHandle) + ") is invalid!");
        return 0;
    }
    delete g_vecSVMClassifier[nHandle];
    g_vecSVMClassifier[nHandle] = nullptr;
    return 1;
}

QV_EXPORT int LayerSort_AddTrain(const char* sClassName, const char* sText, int nHandle)
{
    std::shared_lock<std::shared_mutex> life(g_hLife);
    CSVMTextClassifier* pWorker = Worker(nHandle);
    if (!pWorker) return 0;
    if (!sClassName || !*sClassName) {
        Fail("LayerSort_AddTrain: no class name given");
        return 0;
    }
    std::string sGBK;
    const char* pText = nullptr;
    if (!ToGBK(sText, sGBK, pText)) return 0;
    return pWorker->add_train_data(sClassName, pText) ? 1 : 0;
}

QV_EXPORT int LayerSort_AddTrainFile(const char* sClassName, const char* sFilename, int nHandle)
{
    std::string sContent;
    if (!ReadWhole(sFilename, sContent)) {
        Fail(std::string("Layer sort cannot open file ") + (sFilename ? sFilename : ""));
        return 0;
    }
    return LayerSort_AddTrain(sClassName, sContent.c_str(), nHandle);
}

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

namespace {

const char* Classify(const char* sText, int nHandle, bool bRanked)
{
    std::shared_lock<std::shared_mutex> life(g_hLife);
    CSVMTextClassifier* pWorker = Worker(nHandle);
    if (!pWorker) return nullptr;
    std::string sGBK;
    const char* pText = nullptr;
    if (!ToGBK(sText, sGBK, pText)) pText = nullptr;
    if (!pText) return pWorker->EmptyResult();
    return bRanked ? pWorker->classificationEx(pText) : pWorker->classification(pText);
}

const char* ClassifyFile(const char* sFilename, int nHandle, bool bRanked)
{
    std::string sContent;
    if (!ReadWhole(sFilename, sContent)) {
        Fail(std::string("layer sort cannot open file ") + (sFilename ? sFilename : ""));
        std::shared_lock<std::shared_mutex> life(g_hLife);
        CSVMTextClassifier* pWorker = GetWorker(nHandle);
        return pWorker ? pWorker->EmptyResult() : "";
    }
    return Classify(sContent.c_str(), nHandle, bRanked);
}

}  // namespace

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

QV_EXPORT const char* LayerSort_GetLastErrorMsg(void)
{
    if (g_pBufManager) return GetLastErrorMsg();
    // Without the segmenter's buffer store the copy would be the caller's;
    // the thread's own string keeps it the library's.
    thread_local std::string sCopy;
    const char* sText = GetLastErrorMsg();
    sCopy = sText;
    delete[] sText;
    return sCopy.c_str();
}
