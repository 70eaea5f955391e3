#ifndef QV_UTILITY_LOG_H
#define QV_UTILITY_LOG_H

// Daily log files: one line "[time]\tmessage" per event in "<folder>/YYYYMMDD.log",
// error lines in "<folder>/YYYYMMDD.err". A null folder means g_sLogPath,
// which the first such line fixes to the working folder. Nothing is written
// while g_bLog is false; a line that cannot be written goes to standard output.

#include <cstdio>
#include <ctime>
#include <string>

void WriteLog(const char* content, const char* sFilePath = nullptr, bool bError = false);
void WriteLog(const std::string& content, const char* sFilePath = nullptr, bool bError = false);
void WriteError(const char* content, const char* sFilePath = nullptr);
void WriteError(const std::string& content, const char* sFilePath = nullptr);
// Sets the last error to a message holding a host's text (see
// CLastErrorText::SetWithHostText) and writes it as an error line.
void FailWithHostText(const std::string& sBefore, const std::string& sHost, const std::string& sAfter = std::string());
// "Cannot open file " and the path of a table that must load; returns false.
// bTwoLines: the path goes on an error line of its own and the last error
// stays as the loader left it; else both are the last error and one line.
bool CannotOpenFile(const std::string& sPath, bool bTwoLines);

// One line "[time] message" to an open stream, which stays open; a null
// stream prints the line and "Cannot write log file!" to standard output.
// Ignores g_bLog.
void WriteLog(FILE* fp, const char* content);

// WriteLog at a given time instead of now (the file name follows its date).
void WriteLogAt(time_t tNow, const char* content, const char* sFilePath, bool bError);

#endif
