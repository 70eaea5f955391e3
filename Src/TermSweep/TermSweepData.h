#ifndef QV_TERMSWEEP_TERMSWEEPDATA_H
#define QV_TERMSWEEP_TERMSWEEPDATA_H

// CTermSweepData: one keyword set, built from users' term files: keywords
// with classes and weights, class names, the pinyin forms of keywords that
// are also to be found in pinyin, and the AND/NOT rules. Its eleven files lie
// in "<data>/TermSweeper" named "Filter<n>_" + key.pdat, key.wordlist,
// key.pos, class.pdat, class.wordlist, py.pdat, py.wordlist, word.pdat,
// word.wordlist, py2word.map and ComplexFilter.dat. All texts are GBK.
//
// The tables of a set are replaced as a whole. Scans hold the set's reader
// lock for their whole length; an import or delete builds and saves the new
// tables aside and takes the lock alone only to install them.

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "TermSweep/ComplexFilter.h"
#include "Utility/PDAT.h"
#include "Utility/POS.h"
#include "Utility/SpreadSharedMutex.h"
#include "Utility/StrTran.h"
#include "Utility/WordList.h"

// One installed generation of a set's tables. Once installed it is only read.
struct CKeyTables {
    std::unique_ptr<CPDAT> m_pKeyDict;
    std::vector<uint64_t> m_vecFirsts;           // m_pKeyDict->EveryStartFirsts()
    std::unique_ptr<CWordList> m_pKeyWordList;   // enciphered
    std::unique_ptr<CPOS> m_pKeyPOS;             // (class id, weight) per keyword id
    std::unique_ptr<CPDAT> m_pClassDict;
    std::unique_ptr<CWordList> m_pClassWordList;  // enciphered
    std::unique_ptr<CComplexFilter> m_pComplexFilter;
    std::unique_ptr<CStrTran> m_pPY2Word;          // source pinyin forms, target keywords
};

class CTermSweepData {
public:
    // sDataDir: the data folder (its "TermSweeper" folder holds the files).
    CTermSweepData(const char* sDataDir, int nFilterIndex);
    ~CTermSweepData();
    CTermSweepData(const CTermSweepData&) = delete;
    CTermSweepData& operator=(const CTermSweepData&) = delete;

    // Keywords and rules taken from the file; 0 on failure (set and files unchanged).
    int ImportUserDict(const char* sFilenameO, bool bAbbrevNeeded, bool bOverwrite);
    // Listed keywords the set knew; 0 on failure or for a set not loaded.
    int DeleteUserDict(const char* sFilename);
    // Class entries written; 0 on failure.
    int ExportKeyDict(const char* sFilename);
    bool IsLoadSuccess() const { return m_bLoadSuccess; }
    // A set whose files were there but were refused.
    bool IsDamaged() const { return m_bDamaged; }
    bool Load(int nHandle);
    void Destroy();

    // The installed tables with the reader lock held; tables are null for an
    // empty set. Scans keep one for their whole length.
    class CReader {
    public:
        // The set's pointer itself, not a copy: installing cannot change it
        // while the lock is shared, and a copy's count is one more line that
        // all scanning threads write.
        explicit CReader(const CTermSweepData& data) : m_lock(data.m_rwLock), m_pTables(data.m_pTables) {}
        CKeyTables* operator->() const { return m_pTables.get(); }
        const std::shared_ptr<CKeyTables>& Tables() const { return m_pTables; }

    private:
        std::shared_lock<CSpreadSharedMutex> m_lock;
        const std::shared_ptr<CKeyTables>& m_pTables;
    };

    const std::string& CommFile() const { return m_sCommFile; }

private:
    struct ImportState;
    // Builds, saves (under temporary names, renamed when all are written) and
    // installs the tables of st; false with the message written otherwise.
    bool BuildAndInstall(ImportState& st);
    void Install(std::shared_ptr<CKeyTables> pTables);
    std::shared_ptr<CKeyTables> Current() const;

    std::string m_sDataDir;
    std::string m_sCommFile;   // "<data>/TermSweeper/Filter<n>_"
    int m_nHandle = 0;
    std::atomic<bool> m_bLoadSuccess{false};
    std::atomic<bool> m_bDamaged{false};
    std::shared_ptr<CKeyTables> m_pTables;
    mutable CSpreadSharedMutex m_rwLock;  // scans share it; installing takes it alone
    std::mutex m_changeLock;              // one import or delete at a time
};

#endif
