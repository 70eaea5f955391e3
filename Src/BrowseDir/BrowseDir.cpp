/*
 * Walks a folder tree depth first and gathers records of files, or of subfolder names, then sorts
 * them by time. A caller picks the root with SetInitDir and calls BeginBrowse, which parses the
 * filter and starts the recursion: BrowseDir reads one folder and BrowseSubDir takes each
 * subfolder, on a new thread while the limit allows. FolderChain travels with the recursion and
 * holds the folders now open, so that a link loop ends. The mutex covers the adding of records and
 * the thread count during the walk. The sort runs after the worker threads have been joined.
 */
#include "BrowseDir/BrowseDir.h"

#include "CodeTrans/CodeTrans.h"
#include "Utility/Global.h"
#include "Utility/Log.h"
#include "Utility/StrUtility.h"
#include "Utility/PathUtility.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

namespace {

std::string WorkingFolderWithSep()
{
    std::string sDir = WorkingFolder();
    if (sDir.back() != '/') sDir += '/';
    return sDir;
}

// Measures the text with a first vsnprintf, then prints into a string of that size. The result is
// empty when the measured length is zero or an error.
std::string Format(const char* sFormat, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* sFormat, ...)
{
    va_list args;
    va_start(args, sFormat);
    va_list copy;
    // A va_list cannot be read twice, so the measuring pass works on a copy and the printing pass
    // on args.
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, sFormat, copy);
    va_end(copy);
    std::string s;
    if (n > 0) {
        // One byte more than the text, for the terminating zero vsnprintf writes; the second
        // resize drops it again.
        s.resize(static_cast<size_t>(n) + 1);
        vsnprintf(&s[0], s.size(), sFormat, args);
        s.resize(static_cast<size_t>(n));
    }
    va_end(args);
    return s;
}

int LowThreadId()
{
    // Keeps the low 32 bits, so the number may be negative and need not be unique; it serves
    // message texts only. The cast by way of void* accepts a pthread_t that is an integer as well
    // as one that is a pointer.
    return static_cast<int>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(
        reinterpret_cast<void*>(pthread_self()))));
}

double Seconds(clock_t nTicks) { return static_cast<double>(nTicks) / CLOCKS_PER_SEC; }

}  // namespace

// ---------------------------------------------------------------------------
// CBrowseDir

CBrowseDir::CBrowseDir(unsigned int nMaxThreadCount) : m_nMaxThreadCount(nMaxThreadCount)
{
    m_szBaseDir = WorkingFolderWithSep();
    m_szInitDir = m_szBaseDir;
}

CBrowseDir::~CBrowseDir() = default;

bool CBrowseDir::SetInitDir(const char* dir)
{
    m_bFullDisk = false;
    if (!dir || !*dir) return false;
    // With a null buffer realpath allocates the result, which has to be freed here. It fails for a
    // path that does not exist.
    char* sResolved = realpath(dir, nullptr);
    if (!sResolved) return false;
    std::string sRoot = sResolved;
    free(sResolved);
    struct stat st;
    if (stat(sRoot.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || access(sRoot.c_str(), X_OK) != 0)
        return false;
    if (sRoot.back() != '/') sRoot += '/';
    // Stored only after all tests have passed, so a failed call keeps the former root. The walk
    // appends names directly to this text and relies on the "/" at its end.
    m_szInitDir = sRoot;
    return true;
}

bool CBrowseDir::SetInitDir(const wchar_t* dir)
{
    if (!dir) return SetInitDir(static_cast<const char*>(nullptr));
    std::string sDir;
    UnicodeToANSI(dir, sDir);
    return SetInitDir(sDir.c_str());
}

bool CBrowseDir::SetMinTimestamp(time_t tMinTime)
{
    m_nMinTime = tMinTime;
    return true;
}

// Splits the text at ";" and keeps what follows the last "." of each entry, in lower case.
// "*.CPP;h;*.tar.gz" gives "cpp", "gz" and "h". An entry "*" or "*.*" lets every name pass; a null
// or empty filter lets none pass.
void CBrowseDir::ReadFilter(const char* sFilter)
{
    m_vecFilter.clear();
    std::string sText = sFilter ? sFilter : "";
    m_bAll = sText == "*";
    if (m_bAll) return;
    size_t nStart = 0;
    // The last entry sets nEnd to the text's size and nStart to one beyond it, which ends the
    // loop.
    while (nStart <= sText.size()) {
        size_t nEnd = sText.find(';', nStart);
        if (nEnd == std::string::npos) nEnd = sText.size();
        std::string sEntry = sText.substr(nStart, nEnd - nStart);
        size_t nDot = sEntry.rfind('.');
        if (nDot != std::string::npos) sEntry.erase(0, nDot + 1);
        toLower(sEntry);
        if (sEntry == "*")
            m_bAll = true;
        else if (!sEntry.empty())
            m_vecFilter.push_back(sEntry);
        nStart = nEnd + 1;
    }
    // PassFilter searches with binary_search, which needs this order.
    std::sort(m_vecFilter.begin(), m_vecFilter.end());
}

bool CBrowseDir::PassFilter(const char* sName) const
{
    if (m_bAll) return true;
    // Only the part after the last "." counts, so "a.tar.gz" is tested as "gz". A name without a
    // dot passes only when m_bAll is set.
    const char* pDot = strrchr(sName, '.');
    if (!pDot) return false;
    std::string sExt = pDot + 1;
    toLower(sExt);
    return std::binary_search(m_vecFilter.begin(), m_vecFilter.end(), sExt);
}

void CBrowseDir::AddRecord(const _tFileBasicInfo& info)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecFileInfo.push_back(info);
}

bool CBrowseDir::ProcessFile(const char* filename)
{
    struct stat st;
    if (stat(filename, &st) != 0) {
        g_sLastErrorMessage.SetWithHostText("Fail read file ", filename);
        return false;
    }
    _tFileBasicInfo info;
    info.filename = filename;
    info.timestamp = st.st_mtime;
    info.size = static_cast<size_t>(st.st_size);
    // A file older than the minimum time is left out, yet it counts as processed without error.
    if (info.timestamp < m_nMinTime) return true;

    std::string sReport;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecFileInfo.push_back(std::move(info));
        size_t nCount = m_vecFileInfo.size();
        // Every thousandth record yields a progress message. Its text is made under the lock,
        // because it reads the thread count, but is sent after the lock is released, so the host's
        // callback does not run with the mutex held.
        if (nCount % 1000 == 0)
            sReport = Format("ThreadCount=%d Scan %s(%s) %zd ", static_cast<int>(m_nThreadCount),
                             filename, m_szInitDir.c_str(), nCount);
    }
    if (!sReport.empty()) Indicator(sReport.c_str());
    return true;
}

void CBrowseDir::ProcessDir(const char* currentdir, const char* parentdir) {}

// Threads nest with the folder depth, as each parent waits for its child. With a limit of 20,
// folders down to level 20 below the root get a thread each, and deeper ones are walked on the
// thread of level 20. Folder mode starts no threads.
void CBrowseDir::BrowseSubDir(const std::string& sDir, FolderChain& chain)
{
    bool bThread = false;
    if (m_bFile) {
        std::lock_guard<std::mutex> lock(m_mutex);
        bThread = m_nThreadCount < m_nMaxThreadCount;
    }
    if (bThread) {
        // The parent waits for the thread at once, so one thread works at a
        // time and the chain is handed over safely.
        auto walk = [this, &sDir, &chain]() {
            unsigned int nBefore;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                nBefore = m_nThreadCount++;
            }
            const int nId = LowThreadId();
            g_sLastErrorMessage = Format("ThreadID=%d threadcount=%d ", nId, static_cast<int>(nBefore)) +
                                  sDir + " starting!";
            BrowseDir(sDir, chain);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_nThreadCount > 0) --m_nThreadCount;
            }
            g_sLastErrorMessage = Format("ThreadID=%d threadcount=%d ", nId, static_cast<int>(nBefore)) +
                                  sDir + " ending!";
        };
        try {
            std::thread worker(walk);
            // The lambda holds references to sDir and chain, so the thread has to end before this
            // method returns.
            worker.join();
            return;
        } catch (const std::system_error&) {
            // Out of threads: say so and walk the folder here instead.
            printf("Work thread start failed!\n");
            FailWithHostText("Work thread start failed! ", sDir);
        }
    }
    BrowseDir(sDir, chain);
}

// Expects sDir to end with "/". Returns false only when the folder cannot be opened; failures
// further down are printed and the walk goes on.
bool CBrowseDir::BrowseDir(const std::string& sDir, FolderChain& chain)
{
    DIR* pDir = opendir(sDir.c_str());
    if (!pDir) {
        printf(" Failure to open the directory %s\n", sDir.c_str());
        return false;
    }
    const int nDirFd = dirfd(pDir);
    struct stat st;
    if (fstat(nDirFd, &st) == 0) {
        const std::pair<dev_t, ino_t> id(st.st_dev, st.st_ino);
        // Only folders on the current path are compared, so a folder reached by two separate links
        // is walked twice. This return comes before the push, so nothing has to be popped.
        if (std::find(chain.begin(), chain.end(), id) != chain.end()) {
            printf(" Skip the directory %s: a link back into its own path\n", sDir.c_str());
            closedir(pDir);
            return true;
        }
        chain.push_back(id);
    } else {
        // A placeholder keeps the push matched with the pop_back at the end.
        chain.emplace_back(0, 0);
    }

    std::string sPath;
    while (struct dirent* pEntry = readdir(pDir)) {
        const char* sName = pEntry->d_name;
        if (strcmp(sName, ".") == 0 || strcmp(sName, "..") == 0) continue;
        sPath.assign(sDir).append(sName);
        // The listing's own type saves a status call for plain files and
        // folders; links and unknown types are looked through.
        bool bDir = pEntry->d_type == DT_DIR;
        if (pEntry->d_type != DT_REG && !bDir) {
            // Flag 0 follows the link, so a link to a folder is walked like a folder; a link whose
            // target is gone fails here and is skipped.
            if (fstatat(nDirFd, sName, &st, 0) != 0) {
                printf("Error:stat %s\n", sPath.c_str());
                continue;
            }
            bDir = S_ISDIR(st.st_mode);
        }
        if (bDir) {
            // The subfolder is recorded after its own tree, so for "a/b" the name "b" comes before
            // "a".
            BrowseSubDir(sPath + "/", chain);
            if (!m_bFile) {
                _tFileBasicInfo info;
                info.filename = sName;
                AddRecord(info);
            }
        } else if (m_bFile && PassFilter(sName)) {
            ProcessFile(sPath.c_str());
        }
    }
    chain.pop_back();
    closedir(pDir);
    return true;
}

// Replaces the stored callback, host and mode, and drops the records of an earlier walk. The root
// and the minimum time stay as they were set.
bool CBrowseDir::BeginBrowse(const char* sFilter, bool bFile, void* pHost, BrowseIndicator p)
{
    m_pIndicator = p;
    m_pHost = pHost;
    m_bFile = bFile;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecFileInfo.clear();
    }
    ReadFilter(sFilter);

    FolderChain chain;
    // clock() counts the processor time of the process, so time spent waiting for the disk is not
    // included.
    const clock_t tStart = clock();
    const bool bOpened = BrowseDir(m_szInitDir, chain);
    const double fWalk = Seconds(clock() - tStart);

    const size_t nCount = m_vecFileInfo.size();
    Indicator(Format("BrowseDir Get  %zd files,Time=%6fs,Speed=%6f文件数/s Started sort!\n", nCount, fWalk,
                     fWalk > 0 ? nCount / fWalk : 0.0)
                  .c_str());
    const clock_t tSort = clock();
    // Stable, so records of equal time (all folders) keep the walk order.
    std::stable_sort(m_vecFileInfo.begin(), m_vecFileInfo.end());
    const double fSort = Seconds(clock() - tSort);
    Indicator(Format("Sort ending  %zd files,Time=%6fs,Speed=%6f文件数/s Started sort!\n", nCount, fSort,
                     fSort > 0 ? nCount / fSort : 0.0)
                  .c_str());
    return bOpened;
}

void CBrowseDir::Indicator(const char* sInfo)
{
    // The callback needs a host pointer too; if either is null, the message goes to standard
    // output.
    if (m_pIndicator && m_pHost) {
        m_pIndicator(m_pHost, sInfo);
        return;
    }
    printf("%s\n", sInfo);
}

// Has the signature pthread_create expects. The caller sets m_sFilter beforehand, since
// BeginBrowse does not store the filter it is given.
void* CBrowseDir::DiskScanThread(void* pWalker)
{
    CBrowseDir* pBrowser = static_cast<CBrowseDir*>(pWalker);
    if (pBrowser)
        pBrowser->BeginBrowse(pBrowser->m_sFilter.c_str(), pBrowser->m_bFile, pBrowser->m_pHost,
                              pBrowser->m_pIndicator);
    return nullptr;
}

// ---------------------------------------------------------------------------
// Free functions

bool gfn_vScanFiles(const char* sFolderName, std::vector<std::string>& vsFileName, const char* sFilter,
                    bool bFile)
{
    CBrowseDir browser(20);
    if (!browser.SetInitDir(sFolderName)) return true;
    browser.BeginBrowse(sFilter, bFile, nullptr, nullptr);
    vsFileName.reserve(vsFileName.size() + browser.m_vecFileInfo.size());
    for (const _tFileBasicInfo& info : browser.m_vecFileInfo) vsFileName.push_back(info.filename);
    return true;
}

bool gfn_vScanDirs(const char* sFolderName, std::vector<std::string>& vsDirs)
{
    // In folder mode the walk does not consult the filter, so "*.*" has no influence on the names
    // returned.
    return gfn_vScanFiles(sFolderName, vsDirs, "*.*", false);
}

void GetHardDiskDriver(std::vector<std::string>& vecDrivers) { vecDrivers.clear(); }
