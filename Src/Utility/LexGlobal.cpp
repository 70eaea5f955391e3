/*
 * Holds the one definition of the translator pointer that lexicon tables share.
 */
#include "Utility/LexGlobal.h"

CCodeTran* g_pCodeTranslator = nullptr;
