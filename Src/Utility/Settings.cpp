/*
 * Defines the process-wide switches with their defaults. Both dictionary pointers start null, so
 * test them before use.
 */
#include "Utility/Settings.h"

bool g_bOCR = false;
bool g_bPunctionCheck = true;
bool g_bSpellingCheck = false;
std::string g_sSpellingHostIP;
bool g_bFilteringCheck = false;
bool g_bCountryDetect = false;
CQueryExpand* g_pSpellCheckDict = nullptr;
bool g_bFormatCheck = true;
CQueryExpand* g_pSimDict = nullptr;
std::string g_sRevisionAuthor;
int g_nMaxBatchThreads = 32;
