#ifndef QV_MORVALE_KALPECONVERT_H
#define QV_MORVALE_KALPECONVERT_H

// Edge helpers of the interface: words and file names to GBK and back with
// the code translator of encoding codes 1..4 (none: taken as GBK), and
// copies into the library's store of returned strings.

#include <cstddef>
#include <string>

#include "Utility/BufferManager.h"
#include "Utility/CodeTran.h"
#include "Utility/Global.h"
#include "Utility/LexGlobal.h"

inline std::string KALPEToGBK(const char* sText)
{
    if (!sText) return std::string();
    CCodeTran* pTranslator = g_pCodeTranslator;
    if (!pTranslator) return sText;
    std::string sGBK;
    pTranslator->CodeToGBK(sText, sGBK);
    return sGBK;
}

inline std::string KALPEFromGBK(const std::string& sGBK)
{
    CCodeTran* pTranslator = g_pCodeTranslator;
    if (!pTranslator) return sGBK;
    std::string sOut;
    pTranslator->GBKToCode(sGBK.c_str(), sOut);
    return sOut;
}

// A copy owned by the store; "" (static) when there is no store.
inline const char* KALPEStore(const char* sText)
{
    if (!g_pBufManager) return "";
    return g_pBufManager->AddBuffer(sText ? sText : "");
}

inline const char* KALPEStore(const std::string& sText) { return KALPEStore(sText.c_str()); }

#endif
