#include "Utility/Global.h"

#include "Utility/BufferManager.h"

#include <iconv.h>

#include <cstring>

CLastErrorText g_sLastErrorMessage;
CBufferManager* g_pBufManager = nullptr;
bool g_bLog = true;
std::string g_sLogPath;

std::string g_sDataPath;
std::string g_sDefaultDir;
int g_nEncodeType = 0;

std::string g_sTagset;
std::string g_sPOSDelimiter;
std::string g_sWordBoundary;
bool g_bNERPerson = false;
bool g_bPOSTagger = false;
bool g_bUserDictPrior = false;
int g_nGranularity = 0;

int gSent_StartID = 0, gSent_EndID = 0;
int gUnknown_x_ID = 0, gUnknown_nr_ID = 0, gUnknown_ns_ID = 0, gUnknown_nt_ID = 0;
int gUnknown_t_ID = 0, gUnknown_m_ID = 0, gUnknown_nz_ID = 0;
int gQuatation_LD_ID = 0, gQuatation_RD_ID = 0, gQuatation_LS_ID = 0, gQuatation_RS_ID = 0;
int gPunctation_WP_ID = 0;
int gOneID = 0;

std::string g_sLine;
int g_nLangType = 1;
size_t g_iProcessCount = 0, g_iTotalDocCount = 0;
std::mutex g_mutex;

CLastErrorText& CLastErrorText::operator=(const std::string& sText)
{
    std::lock_guard<std::mutex> lock(m_hLock);
    m_sText = sText;
    return *this;
}

CLastErrorText& CLastErrorText::operator=(const char* sText)
{
    return *this = std::string(sText ? sText : "");
}

CLastErrorText& CLastErrorText::operator+=(const std::string& sText)
{
    std::lock_guard<std::mutex> lock(m_hLock);
    m_sText += sText;
    return *this;
}

CLastErrorText& CLastErrorText::operator+=(const char* sText)
{
    return *this += std::string(sText ? sText : "");
}

std::string CLastErrorText::str() const
{
    std::lock_guard<std::mutex> lock(m_hLock);
    return m_sText;
}

const char* CLastErrorText::c_str() const
{
    thread_local std::string sCopy;
    sCopy = str();
    return sCopy.c_str();
}

bool CLastErrorText::empty() const
{
    std::lock_guard<std::mutex> lock(m_hLock);
    return m_sText.empty();
}

size_t CLastErrorText::size() const
{
    std::lock_guard<std::mutex> lock(m_hLock);
    return m_sText.size();
}

void CLastErrorText::clear()
{
    std::lock_guard<std::mutex> lock(m_hLock);
    m_sText.clear();
}

namespace {

// GBK to UTF-8 for the last error; invalid bytes are dropped.
std::string LastErrorToUtf8(const std::string& sGbk)
{
    std::string sOut;
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) return sGbk;
    std::string sIn = sGbk;
    char* pIn = sIn.data();
    size_t nIn = sIn.size();
    char buf[1024];
    while (nIn > 0) {
        char* pOut = buf;
        size_t nOut = sizeof(buf);
        size_t r = iconv(cd, &pIn, &nIn, &pOut, &nOut);
        sOut.append(buf, pOut - buf);
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            ++pIn;
            --nIn;
        }
    }
    iconv_close(cd);
    return sOut;
}

}  // namespace

const char* GetLastErrorMsg()
{
    std::string sText = g_sLastErrorMessage.str();
    if (g_nEncodeType == 1) sText = LastErrorToUtf8(sText);
    char* pCopy = new char[sText.size() + 1];
    std::memcpy(pCopy, sText.c_str(), sText.size() + 1);
    if (g_pBufManager) g_pBufManager->AddBuffer(pCopy);
    return pCopy;
}
