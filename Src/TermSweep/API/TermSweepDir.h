#ifndef QV_TERMSWEEP_API_TERMSWEEPDIR_H
#define QV_TERMSWEEP_API_TERMSWEEPDIR_H

// Folder scans on worker threads with their run logs, resume, the merge of a
// scan's result files into one ranked table, and the deciphering of
// enciphered result files. Paths are in the file system's encoding.
//
// Every folder scan writes a run log (".qslog") into the scanner's data
// folder: a first line naming the run (source root, destination, filter,
// mode, start time), a line per planned work item (source, destination),
// a line per finished file (source, destination, time stamp, size, and the
// reason when it gave no text), and a last line when the run has merged.
// A resume takes up the latest unfinished run into the same destination;
// the merge deletes only the result files that the logs of runs into its
// folder name.

#include <string>
#include <vector>

#include "TermSweep/ScanResult.h"

namespace termsweep {

// The number of files walked; 0 when the source cannot be walked, holds no
// file, or no run is left to resume (last error set); -1 when a worker
// thread cannot be started.
int ScanDir(const char* sInputDirPath, const char* sResultPath, const char* sFilter, int nThreadCount,
            bool bEncript, int nScanMode);
// "KeyStat.xls" of instance 0 and the merged "Result.xls" of the folder.
void MergeResult(const char* sPath);
// Deciphers every ".qs" file under the input folder into the result folder
// as <name>.txt; the number of files, 0 when none or on failure.
int Decrypt(const char* sInputDirPath, const char* sResultPath);

// Appends the records of a result file; true when every line was a record.
bool ReadResult(const char* sFilename, std::vector<_tScanResult>& vecResult);

}  // namespace termsweep

#endif
