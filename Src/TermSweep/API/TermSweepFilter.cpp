/*
 * Reads a whole input file into memory, cuts it into rows or records, keeps those at or above a
 * threshold, sorts them and writes them out. StatAnalysis does this for a tab-separated table and
 * ResultAnalysis for "###" records; both read through ReadInput and write through COutput. The
 * target path is touched only by the rename in COutput::Commit, so a run that stops earlier leaves
 * the previous output as it was.
 */
#include "TermSweep/API/TermSweepFilter.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <vector>

#include "TermSweep/API/TermSweepState.h"
#include "Utility/FileUtility.h"
#include "Utility/Log.h"
#include "Utility/StrUtility.h"

namespace termsweep {

namespace {

const char kBOM[] = "\xEF\xBB\xBF";
const char kStatHead[] = "规则编号\t关键词\t类别\t权重\t命中次数\n";
const char kHitsMark[] = "命中次数";

// An empty file counts as a failure just like an unreadable one, since ReadFile must give more
// than zero. A null name is reported as an empty one.
bool ReadInput(const char* sFilename, std::string& sText)
{
    sText.clear();
    if (sFilename && ReadFile(sFilename, sText) > 0) return true;
    FailWithHostText("Failed open file ", sFilename ? sFilename : "");
    return false;
}

// The output under a temporary name, renamed over the target by Commit.
class COutput {
public:
    explicit COutput(const char* sFilename) : m_sPath(sFilename ? sFilename : "")
    {
        // The temporary file lies beside the target, so the rename stays within one folder, and
        // the process id keeps two processes from sharing it.
        m_sTemp = m_sPath + ".part" + std::to_string(getpid());
        m_fp = m_sPath.empty() ? nullptr : fopen(m_sTemp.c_str(), "w");
        if (!m_fp) Fail("Failed open file " + m_sPath);
    }
    // Reached with an open file only when Commit was not called; the partial output is then
    // removed.
    ~COutput()
    {
        if (!m_fp) return;
        fclose(m_fp);
        unlink(m_sTemp.c_str());
    }
    FILE* File() const { return m_fp; }
    // Needs a non-null File(), which callers check first. The error flag is read before fclose
    // because the stream is gone afterwards, and fclose itself can fail while flushing. Clearing
    // m_fp keeps the destructor from closing the stream again.
    bool Commit()
    {
        const bool bWritten = !ferror(m_fp);
        const bool bClosed = fclose(m_fp) == 0;
        m_fp = nullptr;
        if (bWritten && bClosed && rename(m_sTemp.c_str(), m_sPath.c_str()) == 0) return true;
        unlink(m_sTemp.c_str());
        Fail("Failed open file " + m_sPath);
        return false;
    }

private:
    std::string m_sPath, m_sTemp;
    FILE* m_fp = nullptr;
};

}  // namespace

// Rule numbers take no part, so rows differing only there compare equal and the stable sort leaves
// them in input order.
bool _stKeyStat::operator<(const _stKeyStat& o) const
{
    if (type != o.type) return type < o.type;
    if (score != o.score) return score > o.score;
    if (hit_count != o.hit_count) return hit_count > o.hit_count;
    return key < o.key;
}

bool _stKeyResult::operator<(const _stKeyResult& o) const
{
    if (type != o.type) return type < o.type;
    if (score != o.score) return score > o.score;
    return std::tie(key, line, filename, line_no) < std::tie(o.key, o.line, o.filename, o.line_no);
}

int StatAnalysis(const char* sInputFilename, const char* sResultFilename, float fThreshold)
{
    std::string sText;
    if (!ReadInput(sInputFilename, sText)) return 0;
    const size_t nMark = sText.find(kHitsMark);
    if (nMark == std::string::npos) {
        FailWithHostText("Cannot find valid data in ", sInputFilename);
        return 0;
    }
    // Skips the mark and the one byte after it. The limit matters when the text ends right at the
    // mark: the body is then empty instead of starting past the end.
    const size_t nBody = std::min(sText.size(), nMark + std::strlen(kHitsMark) + 1);
    std::vector<std::string> vecPieces;
    GetStrVector(sText.c_str() + nBody, "\t\r\n", vecPieces);
    std::vector<_stKeyStat> vecKept;
    // Five pieces make a row, and an incomplete tail is ignored: 12 pieces give rows at 0 and 5,
    // and the last two are dropped.
    for (size_t i = 0; i + 5 <= vecPieces.size(); i += 5) {
        _stKeyStat row;
        row.rule_no = static_cast<int32_t>(strtol(vecPieces[i].c_str(), nullptr, 10));
        row.key = vecPieces[i + 1];
        row.type = vecPieces[i + 2];
        row.score = strtof(vecPieces[i + 3].c_str(), nullptr);
        row.hit_count = static_cast<size_t>(strtoull(vecPieces[i + 4].c_str(), nullptr, 10));
        if (row.score >= fThreshold) vecKept.push_back(std::move(row));
        if ((i / 5 + 1) % 100 == 0) printf("%zd\r", i / 5 + 1);
    }
    std::stable_sort(vecKept.begin(), vecKept.end());
    COutput out(sResultFilename);
    if (!out.File()) return 0;
    fputs(kStatHead, out.File());
    for (const _stKeyStat& row : vecKept)
        fprintf(out.File(), "%d\t%s\t%s\t%.2f\t%lld\n", row.rule_no, row.key.c_str(), row.type.c_str(), row.score,
                static_cast<long long>(row.hit_count));
    // Zero also comes back when no row reached the threshold; the output then holds just the head
    // line.
    return out.Commit() ? static_cast<int>(vecKept.size()) : 0;
}

int ResultAnalysis(const char* sInputFilename, const char* sResultFilename, float fThreshold)
{
    std::string sText;
    if (!ReadInput(sInputFilename, sText)) return 0;
    // Noted here because parsing starts at the first "###" and so passes over the mark; it is
    // written back before the records.
    const bool bBOM = sText.compare(0, 3, kBOM) == 0;
    std::vector<_stKeyResult> vecKept;
    int nRecords = 0;
    size_t nStart = sText.find("###");
    while (nStart != std::string::npos) {
        const size_t nNext = sText.find("###", nStart + 3);
        const size_t nEnd = nNext == std::string::npos ? sText.size() : nNext;
        // "###" and one separator byte, then five fields ending at "," and the line text.
        size_t nPos = std::min(nStart + 4, nEnd);
        std::string vecField[5];
        bool bComplete = true;
        for (std::string& sField : vecField) {
            const size_t nComma = sText.find(',', nPos);
            // A comma at or beyond nEnd belongs to the next record, so this one has too few fields
            // and is skipped whole.
            if (nComma == std::string::npos || nComma >= nEnd) {
                bComplete = false;
                break;
            }
            sField.assign(sText, nPos, nComma - nPos);
            nPos = nComma + 1;
        }
        if (bComplete) {
            _stKeyResult record;
            record.filename = vecField[0];
            record.line_no = static_cast<int32_t>(strtol(vecField[1].c_str(), nullptr, 10));
            record.score = strtof(vecField[2].c_str(), nullptr);
            record.key = vecField[3];
            record.type = vecField[4];
            // Whatever follows the fifth comma is line text, further commas included:
            // "###,a.txt,12,3.50,k,t,x,y" gives line number 12, score 3.50 and the text "x,y".
            record.line.assign(sText, nPos, nEnd - nPos);
            while (!record.line.empty() && std::strchr("\r\n\t ", record.line.back())) record.line.pop_back();
            if (record.score >= fThreshold) vecKept.push_back(std::move(record));
            // Counts complete records, also those below the threshold, for the progress display;
            // the return value counts the kept ones.
            printf("%d\r", ++nRecords);
        }
        nStart = nNext;
    }
    std::stable_sort(vecKept.begin(), vecKept.end());
    COutput out(sResultFilename);
    if (!out.File()) return 0;
    if (bBOM) fputs(kBOM, out.File());
    for (const _stKeyResult& r : vecKept)
        fprintf(out.File(), "%s,%s,%d,%.2f,%s,%s,%s\n", "###", r.filename.c_str(), r.line_no, r.score, r.key.c_str(),
                r.type.c_str(), r.line.c_str());
    return out.Commit() ? static_cast<int>(vecKept.size()) : 0;
}

}  // namespace termsweep
