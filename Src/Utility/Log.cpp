/*
 * Appends time-stamped lines to daily log and error files. The overloads that take a folder all
 * end in WriteLogAt, which checks g_bLog, picks the file by date and kind, and opens and closes it
 * for each line. FailWithHostText and CannotOpenFile build their error messages on top of these.
 * The overload that takes a stream formats its own line and leaves opening and closing to the
 * caller.
 */
#include "Utility/Log.h"

#include "Utility/Global.h"
#include "Utility/PathUtility.h"

#include <unistd.h>

#include <mutex>

namespace {

std::mutex g_hLogPath;  // guards the first-use setting of g_sLogPath

std::string LogFolder(const char* sFilePath)
{
    if (sFilePath) return sFilePath;
    // The result is built before the lock is released, so no other caller of this function can be
    // setting the path meanwhile.
    std::lock_guard<std::mutex> lock(g_hLogPath);
    if (g_sLogPath.empty()) g_sLogPath = WorkingFolder();
    return g_sLogPath;
}

std::string FormatTime(const struct tm& tmNow, const char* sFormat)
{
    char buf[64];
    size_t n = strftime(buf, sizeof(buf), sFormat, &tmNow);
    // strftime returns 0 when the text does not fit, which gives an empty string instead of
    // undefined buffer contents.
    return std::string(buf, n);
}

}  // namespace

void WriteLogAt(time_t tNow, const char* content, const char* sFilePath, bool bError)
{
    if (!g_bLog) return;
    if (!content) content = "";
    struct tm tmNow;
    localtime_r(&tNow, &tmNow);
    const std::string sTime = FormatTime(tmNow, "%Y-%m-%d %H:%M:%S");

    std::string sPath = LogFolder(sFilePath);
    // An empty folder gets no slash, so the file name stays relative to the current directory
    // instead of pointing at the root.
    if (!sPath.empty() && sPath.back() != '/' && sPath.back() != '\\') sPath += '/';
    sPath += FormatTime(tmNow, "%Y%m%d");
    sPath += bError ? ".err" : ".log";

    // Append mode creates the file with the day's first line and keeps what is already there.
    FILE* fp = fopen(sPath.c_str(), "ab");
    if (!fp) {
        printf("[%s] %s\n", sTime.c_str(), content);
        printf("Cannot write log file %s!\r\n", sPath.c_str());
        fflush(stdout);
        return;
    }
    fprintf(fp, "[%s]\t%s\n", sTime.c_str(), content);
    fclose(fp);
}

void WriteLog(const char* content, const char* sFilePath, bool bError)
{
    WriteLogAt(time(nullptr), content, sFilePath, bError);
}

void WriteLog(const std::string& content, const char* sFilePath, bool bError)
{
    WriteLogAt(time(nullptr), content.c_str(), sFilePath, bError);
}

void WriteError(const char* content, const char* sFilePath)
{
    WriteLog(content, sFilePath, true);
}

void WriteError(const std::string& content, const char* sFilePath)
{
    WriteLog(content.c_str(), sFilePath, true);
}

void FailWithHostText(const std::string& sBefore, const std::string& sHost, const std::string& sAfter)
{
    g_sLastErrorMessage.SetWithHostText(sBefore, sHost, sAfter);
    WriteError(sBefore + sHost + sAfter);
}

bool CannotOpenFile(const std::string& sPath, bool bTwoLines)
{
    if (bTwoLines) {
        WriteError("Cannot open file ");
        WriteError(sPath);
    } else {
        FailWithHostText("Cannot open file ", sPath);
    }
    return false;
}

void WriteLog(FILE* fp, const char* content)
{
    if (!content) content = "";
    time_t tNow = time(nullptr);
    struct tm tmNow;
    localtime_r(&tNow, &tmNow);
    const std::string sTime = FormatTime(tmNow, "%Y-%m-%d %H:%M:%S");
    if (!fp) {
        printf("[%s] %s\n", sTime.c_str(), content);
        printf("Cannot write log file!\r\n");
        fflush(stdout);
        return;
    }
    fprintf(fp, "[%s] %s\n", sTime.c_str(), content);
}
