#ifndef QV_TESTS_LEXICON_LEXFIXTURE_H
#define QV_TESTS_LEXICON_LEXFIXTURE_H

// Small dictionaries and word lists made by the tests of the tables kept
// beside a dictionary.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "Utility/Global.h"
#include "Utility/PDAT.h"
#include "Utility/WordList.h"

namespace lexfixture {

// Ids follow the order of the words.
inline void BuildDict(CPDAT& dict, const std::vector<std::string>& words)
{
    dict.AddWordInit();
    for (const std::string& w : words) dict.AddWord(w.c_str(), false);
    dict.AddWordComplete();
}

// Text i under id i.
inline void BuildList(CWordList& list, const std::vector<std::string>& words)
{
    list.AddWordInit();
    for (size_t i = 0; i < words.size(); ++i) list.AddWord(words[i].c_str(), static_cast<int>(i));
    list.AddWordComplete();
}

// A copy of a file's bytes with the int32 at nOffset replaced: a damaged file.
inline std::string WithInt(const std::string& sBytes, size_t nOffset, int32_t nValue)
{
    std::string s = sBytes;
    std::memcpy(&s[nOffset], &nValue, sizeof nValue);
    return s;
}

// Sends log and error lines to a folder for the object's life.
class LogCapture {
public:
    explicit LogCapture(const std::string& sFolder) : m_sFolder(sFolder), m_sOld(g_sLogPath) { g_sLogPath = sFolder; }
    ~LogCapture() { g_sLogPath = m_sOld; }
    // Everything written to the folder's ".log" and ".err" files so far.
    std::string Text() const
    {
        std::string sAll;
        for (const auto& entry : std::filesystem::directory_iterator(m_sFolder))
            if (entry.path().extension() == ".log" || entry.path().extension() == ".err")
                sAll += qvtest::ReadAll(entry.path().string());
        return sAll;
    }

private:
    std::string m_sFolder, m_sOld;
};

}  // namespace lexfixture

#endif
