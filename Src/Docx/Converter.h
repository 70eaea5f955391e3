#ifndef QV_DOCX_CONVERTER_H
#define QV_DOCX_CONVERTER_H

// Running the external converters of the data folder. Each run writes into a
// private folder of its own, so that no output lands over a user's file and
// no output left by an earlier run is taken for this run's.

#include <mutex>
#include <string>
#include <vector>

// Runs a tool with its arguments (no shell), holding pLock when given, and
// returns 1 when it exited with 0. A tool that is missing, fails or is killed
// gives the last error "Conversion failed: " and the command, in the error file.
int RunConverter(const std::vector<std::string>& vecArgs, const char* sWorkDir, std::mutex* pLock = nullptr,
                 std::string* pStdout = nullptr, const std::vector<size_t>* pSecretArgs = nullptr);

// True when sPath is a regular, non-empty file (what a tool was to write).
bool IsToolOutput(const std::string& sPath);

// The absolute form of a path (joined to the working folder when relative),
// so that a name that starts with "-" can never read as an option.
std::string AbsolutePath(const std::string& sPath);

#endif
