#ifndef QV_UTILITY_QUERYEXPAND_H
#define QV_UTILITY_QUERYEXPAND_H

// CQueryExpand: a dictionary of word groups. A similar-word group links its
// first word and each other member both ways; an associated-word group links
// the first word to the others only. One trie, one plain word list and one
// id map in three files that share a base name ("expand" by default).

#include <pthread.h>

#include <string>
#include <vector>

class CPDAT;
class CWordList;
class CIDMaps;
struct map_str;

class CQueryExpand {
public:
    CQueryExpand(const char* sPath, const char* sFile = nullptr);
    ~CQueryExpand();
    CQueryExpand(const CQueryExpand&) = delete;
    CQueryExpand& operator=(const CQueryExpand&) = delete;

    bool IsValidStatus() const { return m_bLoaded; }
    bool Reload();

    // True when sWord2 is among the words grouped with sWord1.
    bool IsSimWords(const char* sWord1, const char* sWord2);
    // The words grouped with sQuery in ascending id order; 0 (and the
    // vector untouched) when nothing is loaded or the word is unknown.
    int GetExpandString(const char* sQuery, std::vector<std::string>& vecExpandStr);
    // The folder and base name.
    const char* GetFilename(std::string& sFile);

    // Groups of one line, cut at "##", tokens at blanks, tabs and commas;
    // merged with the groups on disk and written anew. The number of new
    // pairs, 0 when the files cannot be written.
    int SimDictAdd(const char* sSimLine);
    // Empties the trie and saves it; returns 0.
    int SimDictClean();
    // New files from (word, grouped word) pairs; 1, or 0 on a write failure.
    int GenenrateQueryExpand(std::vector<map_str>& vecResult);
    // New files from a similar-word list and an optional associated-word
    // list, with the user-dictionary list beside them; the number of pairs,
    // 0 on failure.
    int SimDictGenerate(const char* sSimTxtFile, const char* sAssociateTxtFile);

private:
    // The trie's id of a word, -1 when unknown or nothing is loaded.
    int FindLoaded(const char* sWord);

    CPDAT* m_pDict = nullptr;
    CWordList* m_pWordList = nullptr;
    CIDMaps* m_pIDMaps = nullptr;
    std::string m_sPDATFile;
    std::string m_sWordListFile;
    std::string m_sIDMapFile;
    std::string m_sPath;
    std::string m_sFile;
    bool m_bLoaded = false;
    pthread_mutex_t m_mutex;
};

#endif
