/*
 * Holds the work behind the C functions: starting and stopping the shared state, handing out
 * classifier instances, and turning host texts into GBK. Start brings up the segmenter, then the
 * converter the encoding code calls for, then the classifier folder, and finally the flag and a
 * first instance. Stop takes all of this down and also serves Start's later failure paths. The
 * instance table is touched only under g_mutexClassifier, and failures end in the last error text
 * that LastErrorText returns.
 */
#include "LayerSort/LayerSortCalls.h"

#include <sys/stat.h>

#include <cstring>

#include "CodeTrans/CodeTrans.h"
#include "MORVALE/API/KALPE_Shared.h"
#include "Utility/BufferManager.h"
#include "Utility/FileUtility.h"
#include "Utility/Global.h"
#include "Utility/Log.h"

namespace layersort {

namespace {

// Larger texts are refused rather than segmented for many seconds.
const size_t kMaxTextBytes = 8u << 20;

// Walks the text one character at a time: the lead byte gives the length, then the following bytes
// are checked. Zero bytes of text count as valid.
bool ValidUtf8(const char* s, size_t n)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        // Length 0 marks a byte that cannot start a character: a stray continuation byte, C0 and
        // C1 (overlong forms) or F5 and above. E2 82 AC has lead byte E2, so its length is 3.
        const size_t nLen =
            c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >> 4) == 0xE ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
        if (!nLen || i + nLen > n) return false;
        for (size_t k = 1; k < nLen; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        // E0 80 80 would be an overlong form and ED A0 80 the surrogate U+D800; both have
        // well-formed continuation bytes, so only this test stops them.
        if (nLen == 3 && ((c == 0xE0 && p[i + 1] < 0xA0) || (c == 0xED && p[i + 1] >= 0xA0))) return false;
        // The same for four bytes: F0 80 is overlong, and F4 90 would begin U+110000, past the end
        // of Unicode.
        if (nLen == 4 && ((c == 0xF0 && p[i + 1] < 0x90) || (c == 0xF4 && p[i + 1] >= 0x90))) return false;
        i += nLen;
    }
    return true;
}

}  // namespace

void Fail(const char* sMessage, const char* sDetail)
{
    FailWithHostText(sMessage, sDetail ? sDetail : "");
}

void FailHandle(const char* sFunction, int nHandle)
{
    Fail((std::string(sFunction) + "  argument(handle " + std::to_string(nHandle) + ") is invalid!").c_str());
}

int Start(const char* sDataFolder, int nEncoding)
{
    const std::string sFolder = GetDefaultPath(sDataFolder);
    if (!SegmenterUse(sFolder.c_str())) {
        g_nEncodeType = nEncoding;
        Fail("Error Init MORVALE from ", sDataFolder);
        return 0;
    }
    // The segmenter works on GBK whatever the host's code; detection (-1)
    // happens before segmentation.
    g_nEncodeType = nEncoding == -1 ? 0 : nEncoding;
    // Set before the converters are loaded, because Stop reads it to decide whether
    // CodeTrans_Destroy is due.
    g_nEncoding = nEncoding;
    const std::string sData = sFolder + "/Data/";
    if (nEncoding == 1) {
        g_pYRCodeTranslator = new CCodeTran(sData.c_str(), 1);
        if (g_pYRCodeTranslator->GetStatus() != 1) {
            // The segmenter is already running here, so Stop has to release it. Fail comes after
            // Stop, which leaves its message as the last one set.
            Stop();
            Fail("Error load encode data from ", sData.c_str());
            return 0;
        }
    } else if (nEncoding == -1 && CodeTrans_Initialize((sData + "CodeTrans.model").c_str()) != 0) {
        Stop();
        Fail("Error load encode data from ", (sData + "CodeTrans.model").c_str());
        return 0;
    }
    g_sDefaultDir = sData + "LayerSort/";
    // A data folder that cannot be written still classifies with the files
    // it holds; training there fails with its own message.
    struct stat st;
    if (stat(g_sDefaultDir.c_str(), &st) != 0 && mkdir(g_sDefaultDir.c_str(), 0755) != 0)
        WriteError("Cannot create classifier folder " + g_sDefaultDir);
    g_bSVMClassifierInit = 1;
    // On an empty table this instance gets handle 0.
    AddInstance(kMaxFeatureCount);
    return 1;
}

void Stop()
{
    {
        std::lock_guard<std::mutex> lock(g_mutexClassifier);
        g_bSVMClassifierInit = 0;
        for (CSVMTextClassifier* pWorker : g_vecSVMClassifier) delete pWorker;
        // Drops the slots as well, so handles count from 0 again after the next Start.
        g_vecSVMClassifier.clear();
    }
    delete g_pYRCodeTranslator;
    g_pYRCodeTranslator = nullptr;
    if (g_nEncoding == -1) CodeTrans_Destroy();
    g_nEncoding = 0;
    SegmenterRelease();
}

int AddInstance(int nFeatureCount)
{
    // A negative count means the maximum too, not an error; 0 is passed on as it is.
    if (nFeatureCount < 0 || nFeatureCount > kMaxFeatureCount) {
        WriteLog("LayerSort_NewInstance: feature count " + std::to_string(nFeatureCount) + " limited to 1000");
        nFeatureCount = kMaxFeatureCount;
    }
    std::lock_guard<std::mutex> lock(g_mutexClassifier);
    // The handle is the slot's index, so it must be taken under the same lock as the append.
    const int nHandle = static_cast<int>(g_vecSVMClassifier.size());
    g_vecSVMClassifier.push_back(new CSVMTextClassifier(g_sDefaultDir, nFeatureCount, nHandle));
    return nHandle;
}

// With code 1 the text is checked and converted, with -1 its encoding is detected, and with other
// codes it passes unchanged. The caller must keep sText and sGBK alive and unmodified while it
// uses pGBK.
bool TextToGBK(const char* sText, std::string& sGBK, const char*& pGBK)
{
    if (!sText) {
        Fail("layer sort: no text given");
        return false;
    }
    const size_t n = std::strlen(sText);
    if (n > kMaxTextBytes) {
        Fail(("layer sort: text of " + std::to_string(n) + " bytes is above the limit of 8 MB").c_str());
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
            // The buffer is one byte longer than the text; the cap at n keeps that byte out of the
            // result. When nOut comes back as 0, pGBK stays on the original text.
            sGBK.resize(std::min(nOut, n));
            pGBK = sGBK.c_str();
        }
    }
    return true;
}

bool ReadWholeFile(const char* sFilename, std::string& sContent)
{
    sContent.clear();
    return sFilename && ReadFile(sFilename, sContent, 0, 0, true) > 0;
}

const char* LastErrorText()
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

}  // namespace layersort
