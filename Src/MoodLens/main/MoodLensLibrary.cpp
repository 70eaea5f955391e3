#include "MoodLens/main/MoodLensLibrary.h"

#include <atomic>
#include <shared_mutex>

#include "CodeTrans/CodeTrans.h"
#include "MoodLens/class/Sentiment.h"
#include "Utility/BufferManager.h"
#include "Utility/CodeTran.h"
#include "Utility/Global.h"
#include "Utility/Log.h"

namespace {

std::shared_mutex g_hLife;
// Set while a start or stop waits for the lock: new calls then answer as
// stopped at once, so a stream of calls cannot keep the stop waiting.
std::atomic<bool> g_bChanging{false};

// One call's hold on the engine; false when the library is not started.
class CLiveCall {
public:
    CLiveCall()
    {
        if (g_bChanging) return;
        m_lock = std::shared_lock<std::shared_mutex>(g_hLife);
        m_bLive = g_sentiment != nullptr;
    }
    explicit operator bool() const { return m_bLive; }

private:
    std::shared_lock<std::shared_mutex> m_lock;
    bool m_bLive = false;
};

// A start or stop: alone, with later calls turned away while it waits.
class CLifeChange {
public:
    CLifeChange() : m_lock((g_bChanging = true, g_hLife)) {}
    ~CLifeChange() { g_bChanging = false; }

private:
    std::unique_lock<std::shared_mutex> m_lock;
};
std::string g_sStartedFolder;
int g_nStartedCode = 0;
std::atomic<int> g_nHostCode{0};  // of the last start-up, for error texts without an engine

void Fail(const std::string& sMessage)
{
    g_sLastErrorMessage = sMessage;
    WriteError(sMessage);
}

// A copy owned by the store; "" when there is none.
const char* Keep(const std::string& s)
{
    if (!g_pBufManager) return "";
    return g_pBufManager->AddBuffer(s.c_str());
}

}  // namespace

int MoodLensInit(const char* sFolder, int nEncodeType)
{
    CLifeChange life;
    const std::string sDir = sFolder ? sFolder : "";
    if (g_sentiment) {
        if (sDir == g_sStartedFolder && nEncodeType == g_nStartedCode) return 1;
        Fail("Sentiment library is running on folder " + g_sStartedFolder + " with encoding " +
             std::to_string(g_nStartedCode) + "; ST_Exit it before starting another");
        return 0;
    }
    g_nHostCode = nEncodeType;
    g_pSentiCodeTrans = nullptr;
    // A keyword list that lists nothing stays empty here.
    g_bKeyListFallback = false;
    if (Sentiment::Init(sDir, nEncodeType) != 1) return 0;
    CCodeTran* pTranslator = nullptr;
    if (nEncodeType >= 1 && nEncodeType <= 5) {
        pTranslator = new CCodeTran(g_sDataPath.c_str(), nEncodeType);
        if (pTranslator->GetStatus() != 1) {
            delete pTranslator;
            Sentiment::Exit();
            Fail("Fail load code translator of encoding " + std::to_string(nEncodeType) + " in " + g_sDataPath);
            return 0;
        }
    } else if (nEncodeType == -1) {
        const std::string sModel = g_sDataPath + "/CodeTrans.model";
        if (CodeTrans_Initialize(sModel.c_str()) < 0) {
            Sentiment::Exit();
            FailWithHostText("Fail read encoding recognition file ", sModel);
            return 0;
        }
    }
    g_sentiment = new Sentiment(sDir, nEncodeType, pTranslator);
    g_pSentiCodeTrans = pTranslator;
    if (!g_pBufManager) g_pBufManager = new CBufferManager;
    g_sStartedFolder = sDir;
    g_nStartedCode = nEncodeType;
    return 1;
}

int MoodLensExit()
{
    CLifeChange life;
    if (!g_sentiment) return 1;
    const bool bDetector = g_sentiment->EncodeType() == -1;
    // The engine's end stops the segmenter, which frees the store.
    delete g_sentiment;
    g_sentiment = nullptr;
    if (bDetector) CodeTrans_Destroy();
    delete g_pSentiCodeTrans;
    g_pSentiCodeTrans = nullptr;
    return 1;
}

const char* MoodLensOneObjectResult(const char* sTitle, const char* sContent, const char* sObject)
{
    CLiveCall call;
    if (!call) return "";
    int nCount = 0;
    const std::string sXml =
        g_sentiment->GetMultiObjectResult(sTitle, sContent, std::vector<std::string>{sObject ? sObject : ""}, nCount);
    return nCount > 0 ? Keep(sXml) : "";
}

const char* MoodLensMultiObjectResult(const char* sTitle, const char* sContent, const char* sConfigFile)
{
    CLiveCall call;
    if (!call || !sConfigFile) return "";
    std::string sPath;
    GetAnsiFilename(sConfigFile, sPath, false);
    const std::string sXml = g_sentiment->GetMultiObjectResult(sTitle, sContent, sPath);
    return sXml.empty() ? "" : Keep(sXml);
}

int MoodLensSentiDictIO(const char* sFirst, const char* sSecond, bool bImport)
{
    CLiveCall call;
    if (!call || !bImport) return 0;
    // The second file joins the first rather than replacing it, so the first
    // must be read first (the operands of + have no order).
    const unsigned int nFirst = g_sentiment->ImportUserDict(sFirst, true);
    return static_cast<int>(nFirst + g_sentiment->ImportUserDict(sSecond, false));
}

int MoodLensImportUserDict(const char* sFile, int nOverwrite)
{
    CLiveCall call;
    if (!call) return 0;
    return static_cast<int>(g_sentiment->ImportUserDict(sFile, nOverwrite != 0));
}

const char* MoodLensLastErrorMsg()
{
    CLiveCall call;
    if (call) return g_sentiment->GetLastErrMsg();
    return Sentiment::LastErrorMessage(g_nHostCode, false);
}

double MoodLensSentimentPoint(const char* sText)
{
    CLiveCall call;
    if (!call) return 0;
    return g_sentiment->GetSentimentPoint(sText);
}

const char* MoodLensSentencePoint(const char* sText)
{
    CLiveCall call;
    if (!call) return "";
    return Keep(g_sentiment->GetSentenceResult(sText));
}

const char* MoodLensProcesDir(const char* sFolder)
{
    CLiveCall call;
    // An empty name is no folder: the report would land in the root.
    if (!call || !sFolder || !*sFolder) return nullptr;
    std::string sReport;
    if (!WriteRankReport(*g_sentiment, sFolder, sReport)) return nullptr;
    return Keep(sReport);
}
