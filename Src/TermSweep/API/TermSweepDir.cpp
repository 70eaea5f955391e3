#include "TermSweep/API/TermSweepDir.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <system_error>
#include <thread>

#include "BrowseDir/BrowseDir.h"
#include "CodeTrans/CodeTrans.h"
#include "FileParser/FileParser.h"
#include "TermSweep/API/TermSweepState.h"
#include "TermSweep/API/TermSweepWorker.h"
#include "TermSweep/TermSweepTables.h"
#include "Utility/FileUtility.h"
#include "Utility/Global.h"
#include "Utility/JsonWriter.h"
#include "Utility/Log.h"
#include "Utility/PathUtility.h"
#include "Utility/StrUtility.h"

namespace termsweep {

namespace {

const char kBOM[] = "\xEF\xBB\xBF";

// One folder scan or deciphering run at a time: they share the walker.
std::mutex s_runLock;

// One work item: the walker's file of the same index.
struct _thread_argu {
    std::string dsnFile;
    bool bDone = false;
    int32_t scan_mode = 0;
};

// The current run; its members are guarded by QSMutex() but for those
// fixed before the workers start and the log's, guarded by logLock.
struct CRun {
    std::vector<_tFileBasicInfo> vecFiles;
    std::vector<_thread_argu> vecArgu;
    size_t nNext = 0;   // items before it are claimed
    size_t iProcessCount = 0;
    std::string sTime;   // "%Y%m%d%H%M%S", in the names of the workers' files
    CTermSweepWorker* pStats = nullptr;   // this run's counts
    bool bEncript = false;
    bool bResumed = false;
    std::mutex logLock;
    FILE* fpLog = nullptr;
    std::string sLogPath;
    std::set<std::string> setResultFiles;   // every result file the log names
};

std::string LocalTime(const char* sFormat, time_t t = time(nullptr))
{
    struct tm tmNow;
    localtime_r(&t, &tmNow);
    char sTime[128] = {0};
    strftime(sTime, sizeof(sTime), sFormat, &tmNow);
    return sTime;
}

std::string ThreadName() { return std::to_string(static_cast<long long>(syscall(SYS_gettid))); }

bool Exists(const std::string& sPath)
{
    struct stat st;
    return lstat(sPath.c_str(), &st) == 0;
}

bool IsFolder(const std::string& sPath)
{
    struct stat st;
    return stat(sPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes the folder and its parents; false when one cannot be made.
bool MakeFolders(const std::string& sPath)
{
    if (sPath.empty() || IsFolder(sPath)) return !sPath.empty();
    const size_t nSlash = sPath.find_last_of('/');
    if (nSlash != std::string::npos && nSlash > 0 && !MakeFolders(sPath.substr(0, nSlash))) return false;
    return mkdir(sPath.c_str(), 0755) == 0 || IsFolder(sPath);
}

// The absolute form without a trailing "/"; the name itself when it cannot be resolved.
std::string Canonical(const std::string& sPath)
{
    char* pReal = realpath(sPath.c_str(), nullptr);
    std::string sOut = pReal ? pReal : sPath;
    free(pReal);
    while (sOut.size() > 1 && sOut.back() == '/') sOut.pop_back();
    return sOut;
}

// Reads the whole file by length: enciphered data may hold 0 bytes.
bool ReadBytes(const std::string& sPath, std::string& sData)
{
    sData.clear();
    char* pBuffer = nullptr;
    const size_t nRead = ReadFile(sPath.c_str(), &pBuffer, 0, 0, true);
    if (pBuffer) sData.assign(pBuffer, nRead);
    delete[] pBuffer;
    return nRead > 0;
}

// Writes under a temporary name and renames it over the target when done.
bool WriteBytes(const std::string& sPath, const std::string& sData)
{
    const std::string sTemp = sPath + ".part" + ThreadName();
    FILE* fp = fopen(sTemp.c_str(), "wb");
    if (!fp) return false;
    const bool bWritten = fwrite(sData.data(), 1, sData.size(), fp) == sData.size();
    if (fclose(fp) != 0 || !bWritten || rename(sTemp.c_str(), sPath.c_str()) != 0) {
        unlink(sTemp.c_str());
        return false;
    }
    return true;
}

// ---- Run logs ----

struct CRunLog {
    std::string sPath;
    std::string sRoot, sDestination, sFilter, sStart;
    int nMode = 0;
    bool bFinished = false;
    std::map<std::string, std::string> mapPlanned;   // source -> destination
    std::map<std::string, _tFileBasicInfo> mapDone;   // source -> record when finished
    std::set<std::string> setResultFiles;             // every result file the run names
};

// The time, ": ", the value as one-line JSON and one empty line.
std::string LogLine(const Json::Value& value) { return LocalTime("%Y-%m-%d %H:%M:%S") + ": " + WriteJson2StrCompact(value) + "\n"; }

bool ReadRunLog(const std::string& sPath, CRunLog& log)
{
    std::string sText;
    if (!ReadBytes(sPath, sText)) return false;
    log.sPath = sPath;
    bool bHead = false;
    size_t nPos = 0;
    while (nPos < sText.size()) {
        size_t nEnd = sText.find('\n', nPos);
        if (nEnd == std::string::npos) nEnd = sText.size();
        const size_t nBrace = sText.find('{', nPos);
        Json::Value line;
        if (nBrace < nEnd && ParseJsonStr(sText.data() + nBrace, sText.data() + nEnd, line) && line.isObject()) {
            auto text = [&](const char* sName) { return line[sName].isString() ? line[sName].asString() : std::string(); };
            if (!bHead) {
                if (!line.isMember("root")) return false;
                bHead = true;
                log.sRoot = text("root");
                log.sDestination = text("destination");
                log.sFilter = text("filter");
                log.sStart = text("start");
                log.nMode = line["mode"].isInt() ? line["mode"].asInt() : 0;
            } else if (line.isMember("finished")) {
                log.bFinished = true;
            } else {
                const std::string sSource = text("filename"), sDest = text("destination");
                if (!sDest.empty()) log.setResultFiles.insert(sDest);
                if (!sSource.empty() && line.isMember("planned")) {
                    log.mapPlanned[sSource] = sDest;
                } else if (!sSource.empty()) {
                    _tFileBasicInfo info;
                    info.ReadJson(line);
                    log.mapDone[sSource] = info;
                }
            }
        }
        nPos = nEnd + 1;
    }
    return bHead;
}

// The run logs of the data folder but the one at sSkip.
std::vector<CRunLog> RunLogs(const std::string& sSkip = std::string())
{
    std::vector<CRunLog> vecLogs;
    DIR* pDir = opendir(DataDir().c_str());
    if (!pDir) return vecLogs;
    while (dirent* e = readdir(pDir)) {
        const std::string sName = e->d_name;
        if (sName.size() <= 6 || sName.compare(sName.size() - 6, 6, ".qslog") != 0) continue;
        CRunLog log;
        const std::string sPath = DataDir() + "/" + sName;
        if (sPath != sSkip && ReadRunLog(sPath, log)) vecLogs.push_back(std::move(log));
    }
    closedir(pDir);
    return vecLogs;
}

// Writes log lines and flushes them; sResultFile: the result file they name.
void WriteRunLog(CRun& run, const std::string& sLine, const std::string& sResultFile = std::string())
{
    std::lock_guard<std::mutex> lock(run.logLock);
    if (!sResultFile.empty()) run.setResultFiles.insert(sResultFile);
    if (!run.fpLog) return;
    if (fwrite(sLine.data(), 1, sLine.size(), run.fpLog) != sLine.size() || fflush(run.fpLog) != 0) {
        Fail("Error write QS log " + run.sLogPath);
        fclose(run.fpLog);
        run.fpLog = nullptr;
    }
}

// ---- Workers ----

void FoldStats(CRun& run, CTermSweepWorker& worker)
{
    std::shared_ptr<CTermSweepWorker> pFirst = FirstWorker();
    std::lock_guard<std::mutex> lock(QSMutex());
    if (pFirst && pFirst.get() != &worker) pFirst->AddFreqStatfromInstance(&worker);
    if (run.pStats) run.pStats->AddFreqStatfromInstance(&worker);
}

void FileScanThread(CRun& run)
{
    std::string T;
    {
        std::lock_guard<std::mutex> lock(QSMutex());
        T = ThreadName();
    }
    printf("Thread %s started!\n", T.c_str());
    const std::string P = run.vecArgu.empty() ? std::string() : run.vecArgu[0].dsnFile;
    const int nMode = run.vecArgu.empty() ? 0 : run.vecArgu[0].scan_mode;
    FILE* fpDetail = nullptr;
    if (nMode != 0) {
        const std::string sDetail = P + T + "_" + run.sTime + ".qs";
        fpDetail = fopen(sDetail.c_str(), "wb");
        if (!fpDetail) Fail("Error write QS log " + sDetail);
        std::shared_ptr<const CTermSweepTables> pTables = TermSweepTables();
        if (fpDetail && pTables && pTables->pTermSweepCodeTranslator) fputs(kBOM, fpDetail);
        Json::Value line(Json::objectValue);
        line["destination"] = sDetail;
        WriteRunLog(run, LogLine(line), sDetail);
    }
    const int handle = NewInstance(0);
    std::shared_ptr<CTermSweepWorker> pWorker = handle >= 0 ? Worker(handle) : nullptr;
    while (pWorker) {
        size_t i = 0;
        {
            std::lock_guard<std::mutex> lock(QSMutex());
            while (run.nNext < run.vecArgu.size() && run.vecArgu[run.nNext].bDone) ++run.nNext;
            if (run.nNext == run.vecArgu.size()) break;
            i = run.nNext++;
            run.vecArgu[i].bDone = true;
        }
        const _tFileBasicInfo& file = run.vecFiles[i];
        const std::string& sDest = run.vecArgu[i].dsnFile;
        Json::Value line(Json::objectValue);
        if (nMode != 0) {
            const char* sText = pWorker->ScanFileDetail(file.filename.c_str());
            if (fpDetail && sText && *sText) {
                fputs(sText, fpDetail);
                fputc('\n', fpDetail);
                fflush(fpDetail);
            }
        } else {
            // Files without a record get no result file; a cut-off run's
            // partial one must not outlive the file's new scan.
            if (run.bResumed) unlink(sDest.c_str());
            if (pWorker->ScanLine(file.filename.c_str(), sDest.c_str(), run.bEncript, 0, true) < 0)
                line["error"] = g_sLastErrorMessage.str() +
                                (pWorker->NoTextReason().empty() ? "" : ": " + pWorker->NoTextReason());
        }
        file.WriteJson(line);
        line["destination"] = sDest;
        // Only the count and the run log's line are written under locks.
        const std::string sLine = LogLine(line);
        size_t nDone = 0;
        {
            std::lock_guard<std::mutex> lock(QSMutex());
            nDone = ++run.iProcessCount;
        }
        WriteRunLog(run, sLine, sDest);
        char sHead[96];
        snprintf(sHead, sizeof(sHead), "\t%zd/%zd(from thread ", nDone, run.vecArgu.size());
        const std::string sDone = sHead + T + ")\t" + file.filename + " finished!\n";
        printf("%s", sDone.c_str());
        WriteLog(sDone);
    }
    if (fpDetail) fclose(fpDetail);
    if (pWorker) {
        pWorker->FreqStat((P + T + "_" + run.sTime + "_KeyStat.xls").c_str());
        FoldStats(run, *pWorker);
        pWorker.reset();
        DeleteInstance(handle);
    }
    printf("Thread %s end!\n", T.c_str());
}

// Starts n workers and waits for them; false when one could not be started
// (those started are waited for).
template <typename Work>
bool RunThreads(size_t n, Work work)
{
    std::vector<std::thread> vecThreads;
    bool bStarted = true;
    for (size_t t = 0; t < n; ++t) {
        try {
            vecThreads.emplace_back(work);
        } catch (const std::system_error& e) {
            printf("can't create thread: %s\n", e.what());
            bStarted = false;
            break;
        }
        printf("create thread : %zd\n", t);
    }
    for (std::thread& thread : vecThreads) thread.join();
    if (bStarted) printf("Mutilthread Main Exits!\n");
    return bStarted;
}

// ---- Merge ----

struct CMergedResult {
    _tScanResult result;
    bool bMarked = false;  // read from a file marked as in the host's code
    bool operator<(const CMergedResult& other) const { return result < other.result; }
};

// True when every line was read (an empty or missing file too), so that
// the file may go once the table is written.
bool ReadResultFile(const std::string& sFilename, std::vector<CMergedResult>& vecResult)
{
    std::string sText;
    if (!ReadBytes(sFilename, sText)) return true;
    const bool bMarked = sText.compare(0, 3, kBOM) == 0;
    bool bAll = true;
    char* pNext = nullptr;
    char chSep = 0;
    for (char* pLine = StrLine(&sText[bMarked ? 3 : 0], pNext, chSep); pLine; pLine = StrLine(pNext, pNext, chSep)) {
        CMergedResult merged;
        merged.bMarked = bMarked;
        // A line with a 0 byte is cut short there and fails to read.
        if (merged.result.ReadJson(pLine)) {
            if (!merged.result.filename.empty()) vecResult.push_back(std::move(merged));
        } else {
            bAll = false;
        }
        if (pNext) *pNext = chSep;
    }
    return bAll;
}

// The table is GBK. A marked result file holds the host's code: UTF-8, or
// under codes 2 and 3 Big5 and the variant GBK table, which the translator
// reads. Quotes doubled, so that a cell's own quotes cannot end it.
std::string Cell(const std::string& sText, bool bMarked, const CTermSweepTables* pTables)
{
    std::string sGBK;
    if (bMarked && pTables && (pTables->nEncodeType == 2 || pTables->nEncodeType == 3))
        sGBK = pTables->ToGBK(sText.c_str());
    else if (bMarked && IsValidUtf8(sText.data(), sText.size()))
        UTF8ToANSI(sText.c_str(), sGBK);
    else
        sGBK = sText;
    std::string sCell = "\"";
    for (char c : sGBK) {
        if (c == '"') sCell += '"';
        sCell += c;
    }
    return sCell + "\"";
}

// A result file a run log names: a plain file (a link in its place is only
// read), named as the logs name them (the canonical folder and the name).
bool IsOwned(const std::set<std::string>& setOwned, const std::string& sFile)
{
    struct stat st;
    return setOwned.count(sFile) && lstat(sFile.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// pRun: the run that has just scanned into the folder (its log is not read
// again); nThreads read the result files; onTableWritten runs once the table
// is written, before any result file goes.
void Merge(const std::string& sPath, CTermSweepWorker* pStats, CRun* pRun = nullptr, size_t nThreads = 1,
           const std::function<void()>& onTableWritten = nullptr)
{
    if (pStats) pStats->FreqStat((sPath + "/KeyStat.xls").c_str());
    // Only the result files that the logs of scans into this folder name are
    // deleted. Logs name them by the canonical folder, as the walk does.
    const std::string sCanonical = Canonical(sPath);
    std::set<std::string> setOwned;
    for (const CRunLog& log : RunLogs(pRun ? pRun->sLogPath : std::string()))
        if (log.sDestination == sCanonical) setOwned.insert(log.setResultFiles.begin(), log.setResultFiles.end());
    if (pRun) {
        std::lock_guard<std::mutex> lock(pRun->logLock);
        setOwned.insert(pRun->setResultFiles.begin(), pRun->setResultFiles.end());
    }
    std::vector<std::string> vecFiles;
    gfn_vScanFiles(sPath.c_str(), vecFiles, "qs");
    // Read on several threads into one list per file, joined in walk order:
    // the same table as one reader gives.
    std::vector<std::vector<CMergedResult>> vecPerFile(vecFiles.size());
    std::vector<char> vecDelete(vecFiles.size(), 0);
    std::atomic<size_t> nNextFile{0};
    auto read = [&] {
        for (size_t i = nNextFile++; i < vecFiles.size(); i = nNextFile++) {
            printf("Starting merge file %s\n", vecFiles[i].c_str());
            vecDelete[i] = ReadResultFile(vecFiles[i], vecPerFile[i]) && IsOwned(setOwned, vecFiles[i]);
            printf("Finish merge file %s\n", vecFiles[i].c_str());
        }
    };
    std::vector<std::thread> vecReaders;
    for (size_t t = 1; t < std::min(nThreads, vecFiles.size()); ++t) {
        try {
            vecReaders.emplace_back(read);
        } catch (const std::system_error&) {
            break;
        }
    }
    read();
    for (std::thread& reader : vecReaders) reader.join();
    std::vector<CMergedResult> vecResult;
    for (std::vector<CMergedResult>& vecFile : vecPerFile)
        for (CMergedResult& m : vecFile) vecResult.push_back(std::move(m));
    std::stable_sort(vecResult.begin(), vecResult.end());
    const std::string sTable = sPath + "/Result.xls";
    FILE* fp = fopen(sTable.c_str(), "wb");
    if (!fp) {
        Fail("Cannot create " + sTable);
        return;
    }
    fputs("\nNo.\tScore\tFilename\tIllegal_Score\tIllegal_Class\tIllegal_Keys\tLegal_Score\tLegal_Class\tLegal_Keys\tDetail\r\n", fp);
    std::string sClass, sKeys, sDetail;
    size_t nNo = 0;
    const std::shared_ptr<const CTermSweepTables> pTables = TermSweepTables();
    for (const CMergedResult& m : vecResult) {
        const _tScanResult& r = m.result;
        auto cell = [&](const std::string& sText) { return Cell(sText, m.bMarked, pTables.get()); };
        fprintf(fp, "%zd\t%.2f\t%s\t%.2f\t", ++nNo, r.score, cell(r.filename).c_str(), r.illegal.scan_val);
        fprintf(fp, "%s\t", cell(r.illegal.GetClassStr(sClass)).c_str());
        fprintf(fp, "%s\t%.2f\t", cell(Vector2Str(r.illegal.vecKey, "#", sKeys)).c_str(), r.legal.scan_val);
        fprintf(fp, "%s\t", cell(r.legal.GetClassStr(sClass)).c_str());
        fprintf(fp, "%s\t", cell(Vector2Str(r.legal.vecKey, "#", sKeys)).c_str());
        fprintf(fp, "%s\n", cell(Vector2Str(r.vecDetail, "#", sDetail)).c_str());
    }
    if (fclose(fp) != 0) {
        Fail("Cannot write " + sTable);
        return;
    }
    if (onTableWritten) onTableWritten();
    // Only now: the results of a table that could not be written stay in
    // their files for a later merge.
    for (size_t i = 0; i < vecFiles.size(); ++i)
        if (vecDelete[i] && unlink(vecFiles[i].c_str()) != 0 && errno != ENOENT) printf("%s\n", strerror(errno));
}

// The paths of the folder's entries ("<folder>/<name>").
std::set<std::string> FolderEntries(const std::string& sFolder)
{
    std::set<std::string> setEntries;
    if (DIR* pDir = opendir(sFolder.c_str())) {
        while (dirent* e = readdir(pDir)) setEntries.insert(sFolder + "/" + e->d_name);
        closedir(pDir);
    }
    return setEntries;
}

// A free destination for a source file's name: "<name>.qs", else
// "<name>.2.qs" and so on, never one in setTaken (taken by this run or lying
// in the folder).
std::string FreeDestination(const std::string& sFolder, const std::string& sName, std::set<std::string>& setTaken)
{
    for (int n = 1;; ++n) {
        std::string sDest = sFolder + "/" + sName + (n == 1 ? "" : "." + std::to_string(n)) + ".qs";
        if (setTaken.insert(sDest).second) return sDest;
    }
}

}  // namespace

int ScanDir(const char* sInputDirPath, const char* sResultPath, const char* sFilter, int nThreadCount,
            bool bEncript, int nScanMode)
{
    std::unique_lock<std::mutex> runLock(s_runLock, std::try_to_lock);
    if (!runLock) {
        Fail("A folder scan or deciphering run is under way");
        return 0;
    }
    const bool bResume = !sInputDirPath || !*sInputDirPath;
    std::string sSource = bResume ? std::string() : sInputDirPath, sDest = sResultPath ? sResultPath : "";
    if (!bResume && !Exists(sSource)) {
        std::string sGBK;
        UTF8ToANSI(sSource.c_str(), sGBK);
        sSource.swap(sGBK);
        UTF8ToANSI(sDest.c_str(), sGBK);
        sDest.swap(sGBK);
    }
    if (sDest.empty() || !MakeFolders(sDest)) {
        FailWithHostText("Cannot create result folder ", sResultPath ? sResultPath : "");
        return 0;
    }
    sDest = Canonical(sDest);

    CRunLog resumed;
    std::string sExtList = sFilter ? sFilter : "";
    if (bResume) {
        bool bFound = false;
        for (CRunLog& log : RunLogs())
            if (!log.bFinished && log.sDestination == sDest &&
                (!bFound || log.sStart > resumed.sStart || (log.sStart == resumed.sStart && log.sPath > resumed.sPath))) {
                resumed = std::move(log);
                bFound = true;
            }
        if (!bFound) {
            FailWithHostText("No unfinished folder scan into ", sResultPath, " to resume");
            return 0;
        }
        sSource = resumed.sRoot;
        sExtList = resumed.sFilter;
        nScanMode = resumed.nMode;
    }
    if (sExtList.empty()) {
        CFileParser parser(true, CTermSweepWorker::kMaxFileText);
        sExtList = parser.GetExtList();
    }
    printf("Start Browsing dir %s\n", sSource.c_str());
    CBrowseDir& browser = Browser();
    if (!browser.SetInitDir(sSource.c_str())) {
        // A resumed scan's folder comes from its run log, in GBK.
        if (bResume)
            Fail("Cannot browse folder " + sSource);
        else
            FailWithHostText("Cannot browse folder ", sInputDirPath);
        return 0;
    }
    if (bResume) {
        time_t tLast = 0;
        for (const auto& done : resumed.mapDone) tLast = std::max(tLast, done.second.timestamp);
        printf("断点续扫，从%s的文件开始扫描！\n", LocalTime("%Y年%m月%d日%H时%M分%S秒", tLast).c_str());
    }
    browser.SetMinTimestamp(0);
    browser.BeginBrowse(sExtList.c_str());
    const size_t nWalked = browser.m_vecFileInfo.size();
    if (nWalked == 0) {
        Fail("No file to scan in " + sSource);
        return 0;
    }

    CRun run;
    run.bEncript = bEncript;
    run.bResumed = bResume;
    run.sTime = LocalTime("%Y%m%d%H%M%S");
    // The work list: every file but those a resumed run finished unchanged;
    // destinations fixed here, distinct for files of one name.
    std::set<std::string> setTaken = FolderEntries(sDest);
    for (const auto& planned : resumed.mapPlanned) setTaken.insert(planned.second);
    std::string sPlan;
    for (const _tFileBasicInfo& file : browser.m_vecFileInfo) {
        auto itDone = resumed.mapDone.find(file.filename);
        if (itDone != resumed.mapDone.end() && itDone->second.timestamp == file.timestamp &&
            itDone->second.size == file.size)
            continue;
        _thread_argu item;
        item.scan_mode = nScanMode;
        auto itPlanned = resumed.mapPlanned.find(file.filename);
        if (itPlanned != resumed.mapPlanned.end()) {
            item.dsnFile = itPlanned->second;
        } else {
            std::string sFolder, sName;
            GetRelevatePath(file.filename.c_str(), sFolder, sName);
            item.dsnFile = FreeDestination(sDest, sName, setTaken);
            Json::Value line(Json::objectValue);
            line["destination"] = item.dsnFile;
            line["filename"] = file.filename;
            line["planned"] = true;
            sPlan += WriteJson2StrCompact(line);
        }
        run.vecFiles.push_back(file);
        run.vecArgu.push_back(std::move(item));
    }
    // The result files the log names, for the merge (it reads no log of its own run).
    for (const _thread_argu& item : run.vecArgu) run.setResultFiles.insert(item.dsnFile);
    for (const auto& planned : resumed.mapPlanned) run.setResultFiles.insert(planned.second);
    run.setResultFiles.insert(resumed.setResultFiles.begin(), resumed.setResultFiles.end());
    printf("%s: Get files %zd, ScanDir started!\n", run.sTime.c_str(), run.vecArgu.size());

    static std::atomic<unsigned> s_nRuns{0};
    run.sLogPath = bResume ? resumed.sPath
                           : DataDir() + "/" + run.sTime + "_" + std::to_string(getpid()) + "_" +
                                 std::to_string(++s_nRuns) + ".qslog";
    run.fpLog = fopen(run.sLogPath.c_str(), bResume ? "ab" : "wb");
    if (!run.fpLog) Fail("Error write QS log " + run.sLogPath);
    if (!bResume) {
        Json::Value head(Json::objectValue);
        head["destination"] = sDest;
        head["filter"] = sFilter ? sFilter : "";
        head["mode"] = nScanMode;
        head["root"] = browser.m_szInitDir;
        head["start"] = run.sTime;
        WriteRunLog(run, WriteJson2StrCompact(head));
    }
    WriteRunLog(run, sPlan);

    std::shared_ptr<CTermSweepWorker> pFirst = FirstWorker();
    std::unique_ptr<CTermSweepWorker> pStats;
    if (pFirst) pStats.reset(new CTermSweepWorker(pFirst->m_pTermSweepData, DataDir()));
    run.pStats = pStats.get();
    const size_t nThreads = nThreadCount < 1 ? 0 : std::min(static_cast<size_t>(nThreadCount), run.vecArgu.size());
    if (!RunThreads(nThreads, [&run] { FileScanThread(run); })) {
        if (run.fpLog) fclose(run.fpLog);
        return -1;
    }
    // Finished once the table holds every result: a resume after a cut among
    // the deletions would otherwise replace it with a table of the files left.
    Merge(sDest, run.pStats, &run, std::max<size_t>(nThreads, 1), [&run] {
        if (run.nNext != run.vecArgu.size()) return;
        Json::Value end(Json::objectValue);
        end["finished"] = LocalTime("%Y%m%d%H%M%S");
        WriteRunLog(run, LogLine(end));
    });
    if (run.fpLog) fclose(run.fpLog);
    return static_cast<int>(nWalked);
}

void MergeResult(const char* sPath)
{
    if (!sPath || !*sPath) return;
    std::shared_ptr<CTermSweepWorker> pFirst = FirstWorker();
    Merge(sPath, pFirst.get(), nullptr, std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
}

bool ReadResult(const char* sFilename, std::vector<_tScanResult>& vecResult)
{
    std::vector<CMergedResult> vecMerged;
    const bool bAll = ReadResultFile(sFilename ? sFilename : "", vecMerged);
    for (CMergedResult& m : vecMerged) vecResult.push_back(std::move(m.result));
    return bAll;
}

int Decrypt(const char* sInputDirPath, const char* sResultPath)
{
    std::unique_lock<std::mutex> runLock(s_runLock, std::try_to_lock);
    if (!runLock) {
        Fail("A folder scan or deciphering run is under way");
        return 0;
    }
    CBrowseDir& browser = Browser();
    const std::string sSource = sInputDirPath ? AnsiName(sInputDirPath) : std::string();
    if (!browser.SetInitDir(sSource.c_str())) {
        FailWithHostText("Cannot browse folder ", sInputDirPath ? sInputDirPath : "");
        return 0;
    }
    browser.SetMinTimestamp(0);
    browser.BeginBrowse("qs");
    const std::string sDest = sResultPath ? AnsiName(sResultPath) : std::string();
    if (browser.m_vecFileInfo.empty()) return 0;
    if (sDest.empty() || !MakeFolders(sDest)) {
        FailWithHostText("Cannot create result folder ", sResultPath ? sResultPath : "");
        return 0;
    }
    CRun run;
    run.vecFiles = browser.m_vecFileInfo;
    // Same-named files of different folders would write one output and
    // lose the other: a later one gets "<name>.2.txt" and so on.
    std::set<std::string> setTaken;
    for (const _tFileBasicInfo& file : run.vecFiles) {
        std::string sFolder, sName;
        GetRelevatePath(file.filename.c_str(), sFolder, sName);
        _thread_argu item;
        for (int n = 1;; ++n) {
            item.dsnFile = sDest + "/" + sName + (n == 1 ? "" : "." + std::to_string(n)) + ".txt";
            if (setTaken.insert(item.dsnFile).second) break;
        }
        run.vecArgu.push_back(item);
    }
    size_t nWritten = 0;  // under QSMutex: a file that fails is not counted
    auto decipher = [&run, &nWritten] {
        for (;;) {
            size_t i = 0;
            {
                std::lock_guard<std::mutex> lock(QSMutex());
                if (run.nNext == run.vecArgu.size()) return;
                i = run.nNext++;
                run.vecArgu[i].bDone = true;
            }
            std::string sData;
            ReadBytes(run.vecFiles[i].filename, sData);
            DecipherResultFile(sData);
            const bool bOk = WriteBytes(run.vecArgu[i].dsnFile, sData);
            if (!bOk) Fail("Cannot create " + run.vecArgu[i].dsnFile);
            std::lock_guard<std::mutex> lock(QSMutex());
            if (bOk) ++nWritten;
            ++run.iProcessCount;
            char sHead[64];
            snprintf(sHead, sizeof(sHead), "\t%zd/%zd\t", run.iProcessCount, run.vecArgu.size());
            const std::string sDone = sHead + run.vecFiles[i].filename + " finished!\n";
            WriteLog(sDone);
            printf("%s", sDone.c_str());
        }
    };
    if (!RunThreads(std::min<size_t>(10, run.vecArgu.size()), decipher)) return 0;
    return static_cast<int>(nWritten);
}

}  // namespace termsweep
