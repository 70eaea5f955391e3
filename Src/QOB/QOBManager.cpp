// CQOBManager: report types to their rule sets, the manager file and the
// forwarding of rule calls.

#include "QOB/QOBManager.h"

#include <mutex>

#include "QOB/Audit.h"
#include "QOB/AuditText.h"
#include "QOB/QOB.h"
#include "Utility/BinaryFile.h"

using audittext::SetError;

// A null path counts as an empty one. The separator is added in any case, so "a" gives "a/Data/",
// and ManagerFile's own leading slash then doubles it, which path lookup treats as one.
CQOBManager::CQOBManager(const char* sPath) : m_sDataPath(std::string(sPath ? sPath : "") + "/Data/") {}

// Defined here because the header only forward-declares CAudit, and unique_ptr needs the complete
// type to delete the rule sets.
CQOBManager::~CQOBManager() = default;

// Rebuilds the map from the manager file under the exclusive lock, held to the end so that no
// lookup sees a half-filled map. Clearing destroys the present rule sets, so pointers got earlier
// from GetProcesser must not be used afterwards.
int CQOBManager::Load()
{
    std::unique_lock<std::shared_mutex> lock(m_hLock);
    m_mapType2Processor.clear();
    const std::string sPath = ManagerFile();
    CBinReader r;
    if (!r.Open(sPath.c_str())) {
        SetError("Failed reading file " + sPath);
        return -1;
    }
    uint64_t nCount = 0;
    // The division comes first because the product can wrap: with a 64-bit size_t, a count of 2^62
    // times 4 gives 0 and would match an empty remainder. Three types must leave exactly 12 bytes,
    // which is why the reads below need no check of their own.
    if (!r.Read(nCount) || nCount > r.Left() / sizeof(int32_t) || r.Left() != nCount * sizeof(int32_t)) {
        SetError("Damaged file " + sPath);
        return -1;
    }
    for (uint64_t i = 0; i < nCount; ++i) {
        int32_t nType = 0;
        r.Read(nType);
        // A type listed twice keeps its first rule set, and the files are not loaded again.
        if (m_mapType2Processor.count(nType)) continue;
        std::unique_ptr<CAudit> pAudit(new CAudit(m_sDataPath.c_str(), nType));
        // A set whose files do not load is kept with what did load.
        pAudit->Load();
        m_mapType2Processor.emplace(nType, std::move(pAudit));
    }
    return 1;
}

int CQOBManager::Save()
{
    std::shared_lock<std::shared_mutex> lock(m_hLock);
    return SaveLocked();
}

// The caller must hold m_hLock, shared or exclusive. Obtain calls this and not Save because
// std::shared_mutex is not recursive, and locking it again in the same thread is undefined.
int CQOBManager::SaveLocked()
{
    const std::string sPath = ManagerFile();
    CBinWriter w;
    bool bOk = w.Open(sPath.c_str()) && w.Write(static_cast<uint64_t>(m_mapType2Processor.size()));
    // std::map iterates by key, which gives the ascending order in the file. After a failed write
    // the rest are skipped and Commit is not reached.
    for (const auto& entry : m_mapType2Processor) bOk = bOk && w.Write(static_cast<int32_t>(entry.first));
    if (!bOk || !w.Commit()) {
        SetError("Failed writing file " + sPath);
        return -1;
    }
    return 1;
}

// The pointer outlives the lock. That works because the map holds unique_ptrs: adding another type
// does not move an existing CAudit.
CAudit* CQOBManager::GetProcesser(int nReportType)
{
    {
        std::shared_lock<std::shared_mutex> lock(m_hLock);
        auto it = m_mapType2Processor.find(nReportType);
        if (it != m_mapType2Processor.end()) return it->second.get();
    }
    char sMessage[64];
    std::snprintf(sMessage, sizeof(sMessage), "Report Type=%d Processor not exists.", nReportType);
    SetError(sMessage);
    return nullptr;
}

CAudit* CQOBManager::Obtain(int nReportType)
{
    CAudit* pAudit = GetProcesser(nReportType);
    if (pAudit) return pAudit;
    std::unique_lock<std::shared_mutex> lock(m_hLock);
    // Another thread may have added the type between the lookup's shared lock and this exclusive
    // one. The slot is therefore tested again, and only an empty one is filled and saved.
    std::unique_ptr<CAudit>& slot = m_mapType2Processor[nReportType];
    if (!slot) {
        slot.reset(new CAudit(m_sDataPath.c_str(), nReportType));
        SaveLocked();
    }
    return slot.get();
}

int CQOBManager::ImportQOBRules(const char* sFilename, bool bOverwrite, int nReportType)
{
    return Obtain(nReportType)->Import(sFilename, bOverwrite);
}

// The returned value is that of the adding step alone; the list is rebuilt and the set saved
// whatever it was.
int CQOBManager::AddRule(const char* sAuditElement, int nReportType)
{
    CAudit* pAudit = Obtain(nReportType);
    const int nResult = pAudit->AddRule(sAuditElement);
    pAudit->RebuildOrgList();
    pAudit->Save();
    return nResult;
}

const char* CQOBManager::GetQOBSysInfo()
{
    CQOB temp(nullptr, 0);
    // The text is copied into a member because temp, which supplied it, is destroyed on return.
    m_sResult = temp.GetSysInfo();
    return m_sResult.c_str();
}

// Like the other forwarding calls, this goes through Obtain, so even a query for an unknown type
// creates its rule set and records it.
const char* CQOBManager::GetAuditSysInfo(int nReportType) { return Obtain(nReportType)->GetSysInfo(); }

const char* CQOBManager::GetQOBRuleListId(int nReportType) { return Obtain(nReportType)->m_pQOB->GetRuleListId(); }

const char* CQOBManager::GetQOBRuleInfo(int nRuleIndex, int nReportType)
{
    return Obtain(nReportType)->m_pQOB->GetItem(nRuleIndex);
}

int CQOBManager::DelQOBRule(int nRuleIndex, int nReportType)
{
    CAudit* p = Obtain(nReportType);
    // The edit is handed over as a callable instead of being made on m_pQOB directly, so that the
    // owning CAudit can do its own work around it. Adding and editing take the same way.
    return p->ChangeExtractionRules([&]() { return p->m_pQOB->DeleteItem(nRuleIndex); });
}

int CQOBManager::AddQOBRule(const char* sJson, int nReportType)
{
    CAudit* p = Obtain(nReportType);
    return p->ChangeExtractionRules([&]() { return p->m_pQOB->AddItem(sJson); });
}

int CQOBManager::EditQOBRule(int nRuleIndex, const char* sJson, int nReportType)
{
    CAudit* p = Obtain(nReportType);
    return p->ChangeExtractionRules([&]() { return p->m_pQOB->EditItem(nRuleIndex, sJson); });
}

const char* CQOBManager::GetAuditRuleListId(int nReportType) { return Obtain(nReportType)->GetListId(); }

const char* CQOBManager::GetAuditRuleInfo(int nIndex, int nReportType) { return Obtain(nReportType)->GetItem(nIndex); }

int CQOBManager::DelAuditRule(int nIndex, int nReportType) { return Obtain(nReportType)->DeleteItem(nIndex); }

int CQOBManager::AddAuditRule(const char* sJson, int nReportType) { return Obtain(nReportType)->AddItem(sJson); }

int CQOBManager::EditAuditRule(int nIndex, const char* sJson, int nReportType)
{
    return Obtain(nReportType)->EditItem(nIndex, sJson);
}
