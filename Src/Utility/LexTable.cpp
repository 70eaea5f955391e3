/*
 * Small helpers for the dictionary tables: a failure path that records and logs an error, an
 * ASCII-only case-folding comparison, and the bracketed form of entries with blanks.
 */
#include "Utility/LexTable.h"


#include "Utility/Global.h"
#include "Utility/Log.h"

bool LexTableFail(const char* sWhat, const char* sPath)
{
    std::string sMessage = std::string(sWhat ? sWhat : "") + " " + (sPath ? sPath : "");
    g_sLastErrorMessage = sMessage;
    WriteError(sMessage);
    return false;
}

int LexCaseCompare(const char* a, const char* b)
{
    auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(b);
    // Only a needs an end test: if b ends first, its zero differs from a's byte and stops the
    // loop.
    while (*pa && fold(*pa) == fold(*pb)) {
        ++pa;
        ++pb;
    }
    return fold(*pa) - fold(*pb);
}

std::string DictListForm(const std::string& sEntry)
{
    unsigned char c = sEntry.empty() ? 0 : static_cast<unsigned char>(sEntry[0]);
    if (c != 0 && c < 0x80 && sEntry.find_first_of(" \t") != std::string::npos) return "[" + sEntry + "]";
    return sEntry;
}
