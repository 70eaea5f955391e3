/*
 * Defines the checker's shared table pointers, null until start-up sets them.
 */
#include "VexloChecker/Checker/CheckerObjects.h"

CID2Message* g_pError2Message = nullptr;
CNum2FontSize* g_pNum2FontSize = nullptr;
CQOBManager* g_pQOBManager = nullptr;
