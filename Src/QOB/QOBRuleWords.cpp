/*
 * Converts the words of a rule set's word list from UTF-8 and hands them one by one to the
 * segmenter's user dictionary.
 */
#include "QOB/QOBRuleWords.h"

#include <string>

#include "CodeTrans/CodeTrans.h"
#include "MORVALE/API/KALPE_API.h"
#include "QOB/QOB.h"
#include "Utility/WordList.h"

size_t ShareRuleWords(const CQOB& set)
{
    if (!set.m_pWordList) return 0;
    size_t nAdded = 0;
    for (unsigned int i = 0; i < set.m_pWordList->GetItemCount(); ++i) {
        const std::string sWord = set.m_pWordList->GetWord(static_cast<int>(i));
        // Tag elements ("/m") are no words; an entry cannot hold a blank.
        if (sWord.empty() || sWord[0] == '/' || sWord.find(' ') != std::string::npos) continue;
        std::string sGBK;
        UTF8ToANSI(sWord.c_str(), sGBK);
        // The blank parts the word from its tag, so a word with a blank of its own would be
        // misread.
        if (AddUserWordGBK((sGBK + " QOB").c_str()) > 0) ++nAdded;
    }
    return nAdded;
}
