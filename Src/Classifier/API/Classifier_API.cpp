// The classifier_ C interface: converts between the host's encoding and
// GBK, hands the work to the engine gcTParser and keeps returned texts in
// the buffer store. Every call holds one lock, so an exit waits for calls in
// flight and calls after it answer as before init. Strings are built with
// member functions only: a free template such as operator+ instantiated
// here would become an exported symbol of the library.

#include <mutex>
#include <string>

#include "Classifier/API/TextParser.h"
#include "CodeTrans/CodeTrans.h"
#include "QVClassifier.h"
#include "Utility/BufferManager.h"
#include "Utility/CodeTran.h"
#include "Utility/Export.h"
#include "Utility/FileUtility.h"
#include "Utility/Global.h"
#include "Utility/LexGlobal.h"
#include "Utility/Log.h"

CTextParser gcTParser;

namespace {

std::mutex g_hClassifierLock;
bool g_bClassifierReady = false;
// Error texts have a store of their own: the store of results frees its
// oldest as results come, while an error text must outlive them and stay
// as it was through later asks.
CBufferManager* g_pErrorTexts = nullptr;

const char* Text(const char* s) { return s ? s : ""; }

std::string ToGBK(const char* s)
{
    std::string sOut;
    if (g_pCodeTranslator)
        g_pCodeTranslator->CodeToGBK(Text(s), sOut);
    else
        sOut = Text(s);
    return sOut;
}

// A registered copy of a GBK text in the host's encoding.
const char* Return(const std::string& sGBK)
{
    if (!g_pCodeTranslator) return g_pBufManager->AddBuffer(sGBK.c_str());
    std::string sOut;
    g_pCodeTranslator->GBKToCode(sGBK.c_str(), sOut);
    return g_pBufManager->AddBuffer(sOut.c_str());
}

void ReleaseTranslator()
{
    delete g_pCodeTranslator;
    g_pCodeTranslator = nullptr;
}

const char* Exec(_stDoc& doc, int nResultType)
{
    gcTParser.fn_bClassify(doc, nResultType);
    return Return(gcTParser.m_sResult);
}

// classifier_exec with the lock held.
const char* ExecLocked(const char* sTitle, const char* sContent, int nResultType)
{
    _stDoc doc;
    doc.sTitle = ToGBK(sTitle);
    doc.sContent = ToGBK(sContent);
    return Exec(doc, nResultType);
}

}  // namespace

QV_EXPORT bool classifier_init(const char* sRuleFile, const char* sDataPath, int nEncoding)
{
    std::lock_guard<std::mutex> lock(g_hClassifierLock);
    g_bClassifierReady = false;
    gcTParser.fn_vClear();
    ReleaseTranslator();
    g_nEncodeType = nEncoding;
    GetDefaultPath(sDataPath);

    if (nEncoding >= 1 && nEncoding <= 5) {
        const std::string sFolder = std::string(g_sDefaultDir).append("/").append("Data");
        g_pCodeTranslator = new CCodeTran(sFolder.c_str(), nEncoding);
        if (g_pCodeTranslator->GetStatus() != 1) {
            ReleaseTranslator();
            return false;
        }
    }

    std::string sName;
    GetAnsiFilename(Text(sRuleFile), sName, false);
    if (!gcTParser.fn_bInit(g_sDefaultDir.c_str(), sName.c_str())) {
        gcTParser.fn_vClear();
        ReleaseTranslator();
        FailWithHostText("Cannot open  file ", Text(sRuleFile));
        return false;
    }
    if (!g_pBufManager) g_pBufManager = new CBufferManager();
    g_bClassifierReady = true;
    return true;
}

QV_EXPORT const char* classifier_exec(const char* sTitle, const char* sContent, int nResultType)
{
    std::lock_guard<std::mutex> lock(g_hClassifierLock);
    if (!g_bClassifierReady) return "";
    return ExecLocked(sTitle, sContent, nResultType);
}

QV_EXPORT const char* classifier_exec1(_stDoc* pDoc, int nResultType)
{
    std::lock_guard<std::mutex> lock(g_hClassifierLock);
    if (!g_bClassifierReady) return "";
    _stDoc doc;
    if (pDoc) {
        doc.sTitle = ToGBK(pDoc->sTitle.c_str());
        doc.sContent = ToGBK(pDoc->sContent.c_str());
        doc.sAuthor = ToGBK(pDoc->sAuthor.c_str());
        doc.sBoard = ToGBK(pDoc->sBoard.c_str());
        doc.sDataType = ToGBK(pDoc->sDataType.c_str());
    }
    return Exec(doc, nResultType);
}

QV_EXPORT const char* classifier_execFile(const char* sFileName, int nResultType)
{
    std::lock_guard<std::mutex> lock(g_hClassifierLock);
    if (!g_bClassifierReady) return nullptr;
    std::string sName, sText;
    GetAnsiFilename(Text(sFileName), sName, false);
    if (ReadFile(sName.c_str(), sText) == 0) {
        FailWithHostText("Failed read file ", Text(sFileName));
        return nullptr;
    }
    return ExecLocked(sFileName, sText.c_str(), nResultType);
}

QV_EXPORT const char* classifier_detail(const char* sClassName)
{
    std::lock_guard<std::mutex> lock(g_hClassifierLock);
    if (!g_bClassifierReady) return "";
    gcTParser.fn_vGetDetail(ToGBK(sClassName));
    return Return(gcTParser.m_sDetail);
}

QV_EXPORT void classifier_setsimthresh(float fThresh)
{
    std::lock_guard<std::mutex> lock(g_hClassifierLock);
    if (!g_bClassifierReady || !(fThresh > 0)) return;
    for (_stRule& rule : gcTParser.m_vecRule) rule.fPerfectVSMSim = fThresh;
}

QV_EXPORT const char* classifier_GetLastErrorMsg()
{
    std::lock_guard<std::mutex> lock(g_hClassifierLock);
    if (!g_pErrorTexts) g_pErrorTexts = new CBufferManager();
    return g_pErrorTexts->AddBuffer(GetLastErrorText(g_nEncodeType == 1).c_str());
}

QV_EXPORT void classifier_exit()
{
    std::lock_guard<std::mutex> lock(g_hClassifierLock);
    g_bClassifierReady = false;
    ReleaseTranslator();
    gcTParser.fn_vClear();
    delete g_pBufManager;
    g_pBufManager = nullptr;
    delete g_pErrorTexts;
    g_pErrorTexts = nullptr;
}
