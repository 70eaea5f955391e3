#include "Utility/KeyWordFinder.h"

CKeyWordFinder::CKeyWordFinder(CUnigram* pUnigram, const char* /*sUserDefPos*/, unsigned int nFuncRequired)
    : m_nFuncRequired(nFuncRequired), m_pUnigram(pUnigram)
{
}

CKeyWordFinder::~CKeyWordFinder() = default;
