// The clustering library's work behind its C interface: every call takes
// the library's lock, so that CLUS_Exit waits for the calls in flight.

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "Cluster/API/Cluster.h"
#include "CodeTrans/CodeTrans.h"
#include "Utility/BufferManager.h"
#include "Utility/CodeTran.h"
#include "Utility/FileUtility.h"
#include "Utility/Global.h"
#include "Utility/LexGlobal.h"
#include "Utility/Log.h"

namespace {

// The limit counts bytes, not characters; AddContent looks one byte further to tell a longer text
// from one that just fits.
constexpr size_t kContentLimit = 10000;
// Of a file only its start is read: intake keeps its first 10,000 bytes.
constexpr size_t kFileReadLimit = 65536;

// Serialises every call, so that CLUS_Exit waits for the calls in flight.
std::mutex g_hClusterLock;
// Set before the detection model loads, so that ClusterExit also releases everything after
// ClusterInit has answered -2.
bool g_bInitialised = false;

// The owner of the strings CLUS_GetLastErrorMsg returns.
struct ReturnedStrings {
    CBufferManager store;
    ReturnedStrings()
    {
        // Steps in only when no manager is installed, and the destructor clears the pointer only
        // if it still names this store, so another owner's manager is left alone.
        if (!g_pBufManager) g_pBufManager = &store;
    }
    ~ReturnedStrings()
    {
        if (g_pBufManager == &store) g_pBufManager = nullptr;
    }
} g_returnedStrings;

void Fail(const std::string& sMessage)
{
    g_sLastErrorMessage = sMessage;
    WriteError(sMessage);
}

// Works with nothing loaded too, as ClusterInit starts with it. The caller holds the lock. The
// translator pointer must become null, because HostTextEncoding and the conversions test it to
// decide whether the host's texts are plain GBK.
void ReleaseAll()
{
    theParserCore.fn_vExit();
    theSecondParserCore.fn_vExit();
    delete g_pCodeTranslator;
    g_pCodeTranslator = nullptr;
    CodeTrans_Destroy();
    ClusterFileSources().clear();
    g_nEncodeType = 0;
    g_bInitialised = false;
}

// The caller holds the lock. ClusterAddFile comes here and not through ClusterAddContent, which
// would lock the non-recursive mutex a second time.
bool AddContent(const char* sText, const char* sSignature)
{
    if (!sText) {
        Fail("sText is null  ");
        return false;
    }
    // Reads at most 10,001 bytes however long the text is; a result of 10,001 means that it must
    // be cut.
    const size_t nLen = strnlen(sText, kContentLimit + 1);
    // Declared outside the if because sText may point into it until the engine has taken the text.
    std::string sCut;
    if (nLen > kContentLimit) {
        // The cut may fall short of the limit: a three-byte UTF-8 character that starts at offset
        // 9,999 is dropped whole, and 9,999 bytes remain.
        sCut.assign(sText, HostPrefixLength(sText, nLen, kContentLimit, HostTextEncoding()));
        sText = sCut.c_str();
    }
    if (!theParserCore.fn_bAddContent(sText, sSignature, false)) {
        Fail(theParserCore.m_sErrorMsg);
        return false;
    }
    return true;
}

// The signature of a file: its name in the encoding of the host's texts,
// which the result is written in (UTF-8, GBK, or through the translator
// Big5 or the variant GBK); a name whose encoding cannot be told is kept as
// it is.
std::string FileSignature(const std::string& sName)
{
    const int nCode = CodeTrans_CodeDetect(sName.c_str(), sName.size());
    if (nCode == CODETRANS_DETECT) return sName;
    std::vector<char> buf(4 * sName.size() + 16);
    // Holds the buffer's capacity going in and the length of the converted name coming out; 0
    // means nothing was converted, and the name is then kept.
    size_t nOut = buf.size();
    const bool bUTF8 = g_pCodeTranslator && HostTextEncoding() == 1;
    if (bUTF8)
        CodeTrans_ToUtf8(nCode, sName.c_str(), sName.size(), buf.data(), nOut);
    else
        CodeTrans_ToAnsi(nCode, sName.c_str(), sName.size(), buf.data(), nOut);
    if (!nOut) return sName;
    const std::string sSignature(buf.data(), nOut);
    // Without a translator the GBK form is already the host's. For Big5 and the variant GBK the
    // name takes a second step from GBK through the translator.
    if (!g_pCodeTranslator || bUTF8) return sSignature;
    std::string sHost;
    g_pCodeTranslator->GBKToCode(sSignature.c_str(), sHost);
    return sHost;
}

}  // namespace

std::map<std::string, ClusterFileSource>& ClusterFileSources()
{
    static std::map<std::string, ClusterFileSource> sources;
    return sources;
}

// Returns 1 on success, 0 when a core or the translator fails, with everything released again, and
// -2 when only the detection model fails, with the cores and the translator left loaded. A
// repeated call drops the earlier state and its documents first.
int ClusterInit(const char* sDataPath, int nEncoding)
{
    std::lock_guard<std::mutex> lock(g_hClusterLock);
    ReleaseAll();
    g_nEncodeType = nEncoding;
    GetDefaultPath(sDataPath);
    g_sDataPath = g_sDefaultDir + "/Data";
    auto fail = [](const std::string& sMessage) {
        // The message is recorded before the release, while the core it comes from is still up.
        Fail(sMessage);
        ReleaseAll();
        return 0;
    };
    if (!theParserCore.fn_bInit(g_sDataPath.c_str())) return fail(theParserCore.m_sErrorMsg);
    if (!theSecondParserCore.fn_bInit(g_sDataPath.c_str())) return fail(theSecondParserCore.m_sErrorMsg);

    // Stays 0 unless a translator is really loaded: with an nEncoding outside 1 to 5 there is
    // none, and texts count as GBK.
    g_nEncodeType = 0;
    if (nEncoding >= 1 && nEncoding <= 5) {
        CCodeTran* pTranslator = new CCodeTran(g_sDataPath.c_str(), nEncoding);
        if (pTranslator->GetStatus() != 1) {
            // Not yet in g_pCodeTranslator, so ReleaseAll would not free it.
            delete pTranslator;
            return fail("Error load encoding data in  " + g_sDataPath);
        }
        g_pCodeTranslator = pTranslator;
        g_nEncodeType = nEncoding;
    }
    theParserCore.m_bPrimaryCore = true;
    theSecondParserCore.m_bPrimaryCore = false;
    g_bInitialised = true;

    const std::string sModel = g_sDataPath + "/CodeTrans.model";
    if (CodeTrans_Initialize(sModel.c_str()) != 0) {
        FailWithHostText("", sModel, " load failure!");
        return -2;
    }
    return 1;
}

bool ClusterSetParameter(int nMaxClus, int nMaxDoc)
{
    std::lock_guard<std::mutex> lock(g_hClusterLock);
    // Both values are checked before either is stored, so a refused call changes nothing.
    if (nMaxClus <= 0) {
        Fail("parameter nMaxClus is not big than zero!");
        return false;
    }
    if (nMaxDoc <= 0) {
        Fail("parameter nMaxDoc is not big than zero!");
        return false;
    }
    nClusParameter = nMaxClus;
    nDocParameter = nMaxDoc;
    // The engine keeps at least 2000 phrases and documents per phrase.
    if (nMaxClus > 2000) theParserCore.m_nMaxClus = nMaxClus;
    // A smaller value does not lower the engine's limit again: after 3000 and then 100, m_nMaxDoc
    // is still 3000 and nDocParameter alone cuts the list to 100.
    if (nMaxDoc > 2000) theParserCore.m_nMaxDoc = nMaxDoc;
    return true;
}

bool ClusterAddContent(const char* sText, const char* sSignature)
{
    std::lock_guard<std::mutex> lock(g_hClusterLock);
    return AddContent(sText, sSignature);
}

bool ClusterAddFile(const char* sFilename)
{
    if (!sFilename) return false;
    std::lock_guard<std::mutex> lock(g_hClusterLock);
    std::string sLocal;
    const bool bGBKName = GetAnsiFilename(sFilename, sLocal, false);
    std::string sText;
    if (ReadFile(sLocal.c_str(), sText, 0, kFileReadLimit, false) == 0) {
        // The reader's text, with the name as the host gave it.
        g_sLastErrorMessage.SetWithHostText("Error read file ", sFilename);
        return false;
    }
    const std::string sSignature = FileSignature(sLocal);
    if (!AddContent(sText.c_str(), sSignature.c_str())) return false;
    // Recorded only once the engine has taken the text. A later file with the same signature
    // replaces the entry.
    ClusterFileSources()[sSignature] = {sLocal, bGBKName || HostTextEncoding() != 1};
    return true;
}

// The pointer leads into sOutputResult and holds until the next result is built or ClusterExit
// runs; the lock no longer covers it after the return.
const char* ClusterResultText(const char* sFolder)
{
    std::lock_guard<std::mutex> lock(g_hClusterLock);
    BuildClusterResult(sFolder);
    return sOutputResult.c_str();
}

bool ClusterWriteResult(const char* sResultFile, const char* sFolder)
{
    std::lock_guard<std::mutex> lock(g_hClusterLock);
    // Runs before the file name is checked, so sOutputResult and the cluster folders are renewed
    // even when the call then fails.
    BuildClusterResult(sFolder);
    if (!sResultFile || !*sResultFile) {
        Fail("result filename if empty!");
        return false;
    }
    FILE* fp = fopen(sResultFile, "wb");
    if (!fp) {
        FailWithHostText("failed open result file", sResultFile);
        return false;
    }
    const bool bWritten = fwrite(sOutputResult.data(), 1, sOutputResult.size(), fp) == sOutputResult.size();
    // fclose stands first so that the file is closed after a short write as well; it also reports
    // errors that show only when the buffer is flushed.
    if (fclose(fp) != 0 || !bWritten) {
        FailWithHostText("failed write result file", sResultFile);
        return false;
    }
    return true;
}

void ClusterCleanData()
{
    std::lock_guard<std::mutex> lock(g_hClusterLock);
    // The second core needs no reset here, since BuildClusterResult empties it before each
    // cluster.
    theParserCore.fn_vResetResult();
    ClusterFileSources().clear();
}

void ClusterExit()
{
    std::lock_guard<std::mutex> lock(g_hClusterLock);
    if (!g_bInitialised) return;
    ReleaseAll();
    // Swapping with an empty string gives the memory back, which clear() need not do.
    std::string().swap(sOutputResult);
}
