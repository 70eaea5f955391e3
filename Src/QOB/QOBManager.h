#ifndef QV_QOB_QOBMANAGER_H
#define QV_QOB_QOBMANAGER_H

// CQOBManager: the process-wide owner of one CAudit (audit rules with their
// extraction rule set) per report type. It records the report types in
// "QOB_Manager.dat" (uint64 count, then the types as int32, ascending),
// creates the rule set of a new type on first use and forwards the rule
// import and the editing and information calls to the right rule set.
//
// The map is guarded: a call that creates a report type may run while
// checks look rule sets up. The rule sets themselves take no lock; editing
// while checks of that type run is the host's to avoid. Texts returned
// belong to the rule set (or the manager, for GetQOBSysInfo) and stay valid
// until its next call of the same kind. Texts are GBK for the audit calls,
// UTF-8 for the extraction-rule calls (the extraction rule set's own form).

#include <map>
#include <memory>
#include <shared_mutex>
#include <string>

class CAudit;

class CQOBManager {
public:
    // sPath: the folder given to the checker's start; rule sets live in its
    // "Data" folder.
    explicit CQOBManager(const char* sPath);
    ~CQOBManager();
    CQOBManager(const CQOBManager&) = delete;
    CQOBManager& operator=(const CQOBManager&) = delete;

    // 1; -1 when the manager file cannot be read (the map is then empty)
    // or is damaged (the types read before the damage stay).
    int Load();
    // 1; -1 when the manager file cannot be written.
    int Save();
    // The rule set of the type, or null ("Report Type=%d Processor not
    // exists."); never creates one.
    CAudit* GetProcesser(int nReportType);

    int ImportQOBRules(const char* sFilename, bool bOverwrite, int nReportType);
    int AddRule(const char* sAuditElement, int nReportType);
    const char* GetQOBSysInfo();
    const char* GetAuditSysInfo(int nReportType);
    const char* GetQOBRuleListId(int nReportType);
    const char* GetQOBRuleInfo(int nRuleIndex, int nReportType);
    int DelQOBRule(int nRuleIndex, int nReportType);
    int AddQOBRule(const char* sJson, int nReportType);
    int EditQOBRule(int nRuleIndex, const char* sJson, int nReportType);
    const char* GetAuditRuleListId(int nReportType);
    const char* GetAuditRuleInfo(int nIndex, int nReportType);
    int DelAuditRule(int nIndex, int nReportType);
    int AddAuditRule(const char* sJson, int nReportType);
    int EditAuditRule(int nIndex, const char* sJson, int nReportType);

    const std::string& DataPath() const { return m_sDataPath; }

    std::map<int, std::unique_ptr<CAudit>> m_mapType2Processor;
    std::string m_sDataPath;  // folder + "/Data/"
    std::string m_sResult;

private:
    // The rule set of the type, made (and the manager file saved) when new.
    CAudit* Obtain(int nReportType);
    int SaveLocked();
    std::string ManagerFile() const { return m_sDataPath + "/QOB_Manager.dat"; }

    mutable std::shared_mutex m_hLock;
};

#endif
