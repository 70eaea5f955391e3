#ifndef QV_VEXLOCHECKER_GLOBAL_QOBCONFIGURE_H
#define QV_VEXLOCHECKER_GLOBAL_QOBCONFIGURE_H

// The checker's switch file "QOB-Configure.json" and its knowledge-graph log
// "KnowGraph.txt". The switches themselves live in Utility/Settings.h, where
// the document parser and the rule agent read them; only LoadQOBConfigre
// sets them.

#include <cstdio>

// The open knowledge-graph log, or null.
extern FILE* g_fpKG;

// Reads the switch file. "PunctionCheck" and "FormatCheck" are on unless the
// file says "off"; "OCR", "FilterCheck", "SpellCheck" (with "SpellCheckIP")
// and "CountryDetect" are turned on by "on" and never off (letter case does
// not matter; a number or boolean is compared as its printed form). A string
// "RevisionAuthor" sets the author of the HTML revision marks. False, with
// "Failed reading file <path>" as last error and error line and no switch
// changed, when the file cannot be read or is not JSON.
bool LoadQOBConfigre(const char* sConfigFile);

// Opens the log for appending ("at+"); false when it cannot be opened (the
// caller reports it). An open log is closed first.
bool OpenKG(const char* sPath);
void CloseKG();
// Appends "[%Y-%m-%d %H:%M:%S]\t<note>\n" in one write and flushes; nothing
// when the log is not open.
void WriteKG(const char* sNote);

#endif
