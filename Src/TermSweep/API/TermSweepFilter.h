#ifndef QV_TERMSWEEP_API_TERMSWEEPFILTER_H
#define QV_TERMSWEEP_API_TERMSWEEPFILTER_H

// The two offline filters over files a scan left behind: the statistics
// filter keeps the keywords of a "KeyStat.xls" table whose weight reaches a
// threshold, the result filter the "###" hit records whose score reaches
// one. Both sort what they keep and write it under a temporary name that is
// renamed over the output when complete. GBK text in and out.

#include <cstddef>
#include <cstdint>
#include <string>

namespace termsweep {

struct _stKeyStat {
    int32_t rule_no = 0;
    std::string key;
    std::string type;
    float score = 0;
    size_t hit_count = 0;

    // Class ascending, weight and hits descending, keyword ascending.
    bool operator<(const _stKeyStat& other) const;
};

struct _stKeyResult {
    std::string filename;
    int32_t line_no = 0;
    float score = 0;
    std::string key;
    std::string type;
    std::string line;

    // Class ascending, score descending, then keyword, line text, file name
    // and line number ascending.
    bool operator<(const _stKeyResult& other) const;
};

// Rows written; 0 when the input cannot be read, has no table head, or the
// output cannot be written (last error set).
int StatAnalysis(const char* sInputFilename, const char* sResultFilename, float fThreshold);
// Records written; 0 when the input cannot be read or the output cannot be
// written (last error set).
int ResultAnalysis(const char* sInputFilename, const char* sResultFilename, float fThreshold);

}  // namespace termsweep

#endif
