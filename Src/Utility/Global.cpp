/*
 * Gives the process-wide settings their starting values and implements the shared last-error text.
 * Writers replace or extend the text under its mutex and may mark one stretch of it as host bytes
 * that must not be converted. Readers copy the text under the same mutex and work on the copy, so
 * conversion to UTF-8 runs with the lock released. GetLastErrorMsg turns such a copy into a heap
 * string.
 */
#include "Utility/Global.h"

#include "CodeTrans/CodeTrans.h"
#include "Utility/BufferManager.h"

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
bool g_bKeyListFallback = true;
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
    // Length 0 alone unmarks the old host bytes: str(bool) then ignores m_nHostStart, which may
    // stay stale.
    m_nHostLength = 0;
    return *this;
}

void CLastErrorText::SetWithHostText(const std::string& sBefore, const std::string& sHost, const std::string& sAfter)
{
    std::lock_guard<std::mutex> lock(m_hLock);
    m_sText = sBefore + sHost + sAfter;
    // With sBefore of 5 bytes and sHost of 8, the host range is bytes 5 to 12 and sAfter begins at
    // 13.
    m_nHostStart = sBefore.size();
    m_nHostLength = sHost.size();
}

CLastErrorText& CLastErrorText::operator=(const char* sText)
{
    // Null becomes an empty text. The string overload takes the lock; holding it here as well
    // would lock a non-recursive mutex twice.
    return *this = std::string(sText ? sText : "");
}

CLastErrorText& CLastErrorText::operator+=(const std::string& sText)
{
    std::lock_guard<std::mutex> lock(m_hLock);
    // The host range stays valid because its offsets count from the front; the added text is
    // converted as GBK.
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

std::string CLastErrorText::str(bool bUTF8) const
{
    std::string sText;
    size_t nHostStart, nHostLength;
    {
        std::lock_guard<std::mutex> lock(m_hLock);
        sText = m_sText;
        nHostStart = m_nHostStart;
        nHostLength = m_nHostLength;
    }
    if (!bUTF8) return sText;
    const auto utf8 = [](const std::string& sGBK) {
        std::string s;
        ANSIToUTF8(sGBK.c_str(), s);
        return s;
    };
    if (!nHostLength) return utf8(sText);
    return utf8(sText.substr(0, nHostStart)) + sText.substr(nHostStart, nHostLength) +
           utf8(sText.substr(nHostStart + nHostLength));
}

const char* CLastErrorText::c_str() const
{
    // One buffer per thread serves every CLastErrorText object, so c_str() on a second object also
    // replaces the text behind the first pointer.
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
    m_nHostLength = 0;
}

std::string GetLastErrorText(bool bUTF8) { return g_sLastErrorMessage.str(bUTF8); }

const char* GetLastErrorMsg()
{
    const std::string sText = GetLastErrorText(g_nEncodeType == 1);
    char* pCopy = new char[sText.size() + 1];
    std::memcpy(pCopy, sText.c_str(), sText.size() + 1);
    if (g_pBufManager) g_pBufManager->AddBuffer(pCopy);
    return pCopy;
}
