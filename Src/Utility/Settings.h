#ifndef QV_UTILITY_SETTINGS_H
#define QV_UTILITY_SETTINGS_H

// Switches of the report checker's "QOB-Configure.json", read by the document
// parser and the rule agent. The defaults below hold until the checker's
// start reads its configuration; a library without the checker keeps them.

#include <string>

class CQueryExpand;

extern bool g_bOCR;                  // off: join broken lines of recognised documents when on
extern bool g_bPunctionCheck;        // on: the rule agent's punctuation check
extern bool g_bSpellingCheck;        // off: the rule agent's spelling check
extern std::string g_sSpellingHostIP;  // "host" or "host:port" of the spelling service; empty
extern bool g_bFilteringCheck;       // off: the checker's term-scanner pass
extern bool g_bCountryDetect;        // off: country identification; rule import skips country_extract
extern CQueryExpand* g_pSpellCheckDict;  // spelling-error dictionary; null until the checker loads it
extern bool g_bFormatCheck;          // on: the checker's format check and its template store
extern CQueryExpand* g_pSimDict;     // similar-word dictionary of the cited-standard checks; null until loaded
extern std::string g_sRevisionAuthor;  // e-mail address in the checker's HTML revision marks; empty
extern int g_nMaxBatchThreads;       // 32: the most workers of the checker's folder check

#endif
