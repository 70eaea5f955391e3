/*
 * Builds a complete set of tables in a local object, then publishes it through one shared pointer
 * guarded by a mutex. The files are loaded before the lock is taken, so other threads get either
 * the earlier set or the finished new one. The conversion methods work on whichever set the caller
 * holds and never look at the global pointer.
 */
#include "TermSweep/TermSweepTables.h"

#include <mutex>

#include "Utility/CodeTran.h"
#include "Utility/Global.h"
#include "Utility/Log.h"
#include "Utility/Pinyin.h"
#include "Utility/StrTran.h"

namespace {

std::mutex g_tablesLock;
std::shared_ptr<const CTermSweepTables> g_pTables;

}  // namespace

// Defined here, where the table classes are complete, because the unique_ptr members cannot delete
// types that the header only forward-declares.
CTermSweepTables::CTermSweepTables() = default;
CTermSweepTables::~CTermSweepTables() = default;

std::string CTermSweepTables::ToGBK(const char* sText) const
{
    if (!sText) return std::string();
    if (!pTermSweepCodeTranslator) return sText;
    std::string sGBK;
    pTermSweepCodeTranslator->CodeToGBK(sText, sGBK);
    return sGBK;
}

std::string CTermSweepTables::FromGBK(const std::string& sGBK) const
{
    if (!pTermSweepCodeTranslator || sGBK.empty()) return sGBK;
    std::string sOut;
    pTermSweepCodeTranslator->GBKToCode(sGBK.c_str(), sOut);
    return sOut;
}

bool TermSweepTablesStart(const char* sDataDir, int nEncodeType)
{
    const std::string sData = sDataDir ? sDataDir : "";
    std::shared_ptr<CTermSweepTables> pTables = std::make_shared<CTermSweepTables>();
    pTables->nEncodeType = nEncodeType;
    // Any other code, such as 0, leaves the translator null and still succeeds. A failed
    // translator returns before the global pointer is touched, so an earlier set stays installed.
    if (nEncodeType >= 1 && nEncodeType <= 5) {
        pTables->pTermSweepCodeTranslator.reset(new CCodeTran(sData.c_str(), nEncodeType));
        // The translator has logged the file it could not load.
        if (pTables->pTermSweepCodeTranslator->GetStatus() != 1) return false;
    }
    pTables->pXingZiTran.reset(new CStrTran((sData + "/").c_str(), "Xing", "Zi", ""));
    if (!pTables->pXingZiTran->Load()) {
        FailWithHostText("Cannot open Xing2Zi file! path=", sData);
        pTables->pXingZiTran.reset();
    }
    pTables->pPinyin.reset(new CPinyin(sData.c_str()));
    if (pTables->pPinyin->Load() != 1) {
        FailWithHostText("Cannot open key dictionary file ", sData, "/");
        pTables->pPinyin.reset();
    }
    std::lock_guard<std::mutex> lock(g_tablesLock);
    g_pTables = std::move(pTables);
    return true;
}

void TermSweepTablesStop()
{
    // Declared outside the locked block so that, if this was the last reference, the tables are
    // destroyed after the mutex is released.
    std::shared_ptr<const CTermSweepTables> pOld;
    {
        std::lock_guard<std::mutex> lock(g_tablesLock);
        pOld.swap(g_pTables);
    }
}

std::shared_ptr<const CTermSweepTables> TermSweepTables()
{
    std::lock_guard<std::mutex> lock(g_tablesLock);
    return g_pTables;
}
