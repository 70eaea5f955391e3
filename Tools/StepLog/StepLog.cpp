/*
 * Keeps the log file of one build step and prints its closing line. While the object lives,
 * progress texts reach it through a registered callback and are written beside the step's own
 * details; the tables reported by Made are added up in Summary. If the log cannot be opened,
 * details are dropped but the summary is still printed.
 */
#include "StepLog.h"

#include <cstdarg>

#include "CodeTrans/Iconv.h"
#include "Utility/Progress.h"

CStepLog::CStepLog(const std::string& sPath) : m_sPath(sPath), m_tStart(std::chrono::steady_clock::now())
{
    m_fp = std::fopen(sPath.c_str(), "w");
    if (!m_fp) std::fprintf(stderr, "cannot write the log %s; details are dropped\n", sPath.c_str());
    SetImportProgress(TakeProgress, this);
}

CStepLog::~CStepLog()
{
    // Unhooked before the file is closed, so that no progress text can reach a closed file or a
    // destroyed object.
    SetImportProgress(nullptr);
    if (m_fp) std::fclose(m_fp);
}

// A static function fits a plain function pointer; the object comes back through pContext, which
// the constructor set to this.
void CStepLog::TakeProgress(const char* sText, void* pContext)
{
    static_cast<CStepLog*>(pContext)->DetailGBK(sText);
}

void CStepLog::DetailGBK(const std::string& sText)
{
    if (!m_fp) return;
    // Counters that overwrite themselves on a terminal become lines.
    std::string sLine = sText;
    while (!sLine.empty() && (sLine.back() == '\n' || sLine.back() == '\r')) sLine.pop_back();
    std::string sUtf8;
    IconvConvert("UTF-8", "GBK", sLine.data(), sLine.size(), sUtf8);
    sUtf8 += '\n';
    std::fwrite(sUtf8.data(), 1, sUtf8.size(), m_fp);
}

void CStepLog::Detail(const char* sFormat, ...)
{
    if (!m_fp) return;
    va_list args;
    va_start(args, sFormat);
    std::vfprintf(m_fp, sFormat, args);
    va_end(args);
    std::fputc('\n', m_fp);
}

void CStepLog::Made(const std::string& sTable, long long nEntries, const std::string& sNote)
{
    // Assignment replaces an earlier count: 100 and then 120 for one table adds 120 to the
    // summary, while the log keeps both lines.
    m_mapMade[sTable] = nEntries;
    Detail("made %s%s%s: %lld entries", sTable.c_str(), sNote.empty() ? "" : " ", sNote.c_str(), nEntries);
}

namespace {

// 1234567 -> "1,234,567"
std::string Grouped(long long n)
{
    std::string s = std::to_string(n);
    // Goes from the right so that earlier inserts do not shift later positions: 1234567 gets
    // commas at 4, then 1. A minus sign moves the stop to 1, so -123456 becomes -123,456 and not
    // -,123,456.
    for (int i = static_cast<int>(s.size()) - 3; i > (s[0] == '-' ? 1 : 0); i -= 3) s.insert(i, ",");
    return s;
}

}  // namespace

void CStepLog::Summary(const std::string& sWhat)
{
    const double dSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_tStart).count();
    long long nEntries = 0;
    for (const auto& m : m_mapMade) nEntries += m.second;
    char sLine[1024];
    std::snprintf(sLine, sizeof sLine, "%s: %zu table%s, %s entries in %.1f s (log: %s)", sWhat.c_str(),
                  m_mapMade.size(), m_mapMade.size() == 1 ? "" : "s", Grouped(nEntries).c_str(), dSeconds,
                  m_sPath.c_str());
    // Passed as an argument, not as the format, so a percent sign in the path or in sWhat is
    // printed as it is.
    Detail("%s", sLine);
    std::printf("%s\n", sLine);
    std::fflush(stdout);
}
