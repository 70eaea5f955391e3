#ifndef QV_BROWSEDIR_BROWSEDIR_H
#define QV_BROWSEDIR_BROWSEDIR_H

// The folder walker: collects the files under a folder tree whose extension
// passes a filter (or the names of its subfolders) into records sorted by
// time stamp, oldest first.

#include <sys/types.h>

#include <ctime>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Json {
class Value;
}

// One file. Records order by time stamp alone.
struct _tFileBasicInfo {
    std::string filename;  // full path; the bare name of a subfolder in folder mode
    time_t timestamp = 0;  // modification time, seconds since 1970; 0 for folders
    size_t size = 0;       // bytes; 0 for folders

    void reset();
    void WriteJson(Json::Value& obj) const;
    // Compact one-line JSON ending with a line feed, into sJson; returns its text.
    const char* WriteJson(std::string& sJson) const;
    void ReadJson(const Json::Value& obj);
    // Fills the record only when the text parses; otherwise leaves it unchanged.
    void ReadJson(const char* sJson);

    bool operator<(const _tFileBasicInfo& other) const { return timestamp < other.timestamp; }
};

// Progress callback: (host pointer, message).
typedef void (*BrowseIndicator)(void* pHost, const char* sInfo);

class CBrowseDir {
public:
    explicit CBrowseDir(unsigned int nMaxThreadCount);
    virtual ~CBrowseDir();
    CBrowseDir(const CBrowseDir&) = delete;
    CBrowseDir& operator=(const CBrowseDir&) = delete;

    // Called for every file that passes the filter; adds its record.
    virtual bool ProcessFile(const char* filename);
    // Never called by the walk; a hook for derived walkers.
    virtual void ProcessDir(const char* currentdir, const char* parentdir);

    // The root of the next walk: the resolved absolute folder with "/" at its
    // end. False, with the root unchanged, for an empty name or one that is
    // not a folder that can be entered.
    bool SetInitDir(const char* dir);
    bool SetInitDir(const wchar_t* dir);
    bool SetMinTimestamp(time_t tMinTime);

    // Walks the root. False only when the root cannot be opened; what was
    // collected is sorted either way.
    bool BeginBrowse(const char* sFilter, bool bFile = true, void* pHost = nullptr,
                     BrowseIndicator p = nullptr);
    void Indicator(const char* sInfo);

    // Thread entry: BeginBrowse with the walker's stored filter, mode, host and callback.
    static void* DiskScanThread(void* pWalker);

    std::string m_szInitDir;  // absolute, ends with "/"
    std::string m_szBaseDir;  // working folder when made, ends with "/"
    std::vector<_tFileBasicInfo> m_vecFileInfo;
    std::string m_sFilter;
    BrowseIndicator m_pIndicator = nullptr;
    void* m_pHost = nullptr;
    bool m_bFile = true;
    unsigned int m_nMaxThreadCount;
    unsigned int m_nThreadCount = 0;
    std::mutex m_mutex;  // guards m_vecFileInfo and m_nThreadCount
    std::vector<std::string> m_vecFilter;  // lower-case extensions, sorted
    bool m_bAll = false;
    bool m_bFullDisk = false;  // no disks to walk on this platform
    time_t m_nMinTime = 0;

protected:
    // Identity of a folder on the current path, to refuse walking into a
    // folder that contains itself through a symbolic link.
    typedef std::vector<std::pair<dev_t, ino_t>> FolderChain;

    void ReadFilter(const char* sFilter);
    bool PassFilter(const char* sName) const;
    bool BrowseDir(const std::string& sDir, FolderChain& chain);
    void BrowseSubDir(const std::string& sDir, FolderChain& chain);
    void AddRecord(const _tFileBasicInfo& info);
};

// Appends the full paths of the files under sFolderName that pass sFilter,
// oldest first (bFile true), or the bare names of all subfolders (bFile
// false). Appends nothing when the folder cannot be walked. Returns true.
bool gfn_vScanFiles(const char* sFolderName, std::vector<std::string>& vsFileName,
                    const char* sFilter, bool bFile = true);
bool gfn_vScanDirs(const char* sFolderName, std::vector<std::string>& vsDirs);
void GetHardDiskDriver(std::vector<std::string>& vecDrivers);

// Deletes the files under lpszDir that sSignature selects (null, "*" or
// "*.*": all; a pattern such as "*.xml" is matched against each file's own
// name), then every folder left empty, the folder itself included. Symbolic
// links are removed, never followed. False for an empty name or a folder that
// cannot be opened.
bool gfn_bCleanDirectory(const char* lpszDir, const char* sSignature = nullptr);

#endif
