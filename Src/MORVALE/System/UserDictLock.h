#ifndef QV_MORVALE_USERDICTLOCK_H
#define QV_MORVALE_USERDICTLOCK_H

// The user-dictionary lock. Every change of the user trie (adding, deleting,
// clearing it, replacing or binding g_pUserDict) holds it exclusively; every
// look-up that a segmentation makes in it holds it shared, so readers run
// side by side and a writer waits for them without polling.
// Order: take it before g_mutex, never while g_mutex is held.

#include <cstring>
#include <mutex>
#include <shared_mutex>

#include "Utility/Trie.h"

inline std::shared_mutex g_hUserDictLock;

// The user trie of the segmenter (defined with its process-wide state).
extern CTrie* g_pUserDict;

// Words of the calling thread's current call, consulted beside the user
// trie and never shared: each thread sees only its own (null: none).
inline thread_local const CTrie* t_pCallWords = nullptr;

// Whether a segmentation has user words to merge: the user trie or the call's.
inline bool HasUserWordsHeld() { return g_pUserDict != nullptr || t_pCallWords != nullptr; }

// Whether a user dictionary exists (read under the reader role).
inline bool UserDictExists()
{
    std::shared_lock<std::shared_mutex> reader(g_hUserDictLock);
    return g_pUserDict != nullptr;
}

// Byte length of the longest user word at the start of sText (0 when there
// is no user dictionary or no match), its handle, and its tag copied into
// sPos (nPosSize bytes, NUL-terminated), for a caller that holds the reader
// role already.
inline int UserDictMaxWordHeld(const char* sText, int* pHandle, char* sPos, int nPosSize)
{
    if (pHandle) *pHandle = -1;
    if (sPos && nPosSize > 0) *sPos = 0;
    if (!sText) return 0;
    // The const walk leaves the trie untouched, so readers need no turns.
    // A call word at least as long as the user word wins.
    int nBest = 0;
    for (const CTrie* pTrie : {static_cast<const CTrie*>(g_pUserDict), t_pCallWords}) {
        if (!pTrie) continue;
        int nHandle = -1;
        char sFound[CTrie::kPosSize] = "";
        const int nLen = pTrie->GetMaxWord(sText, &nHandle, sFound, sizeof sFound);
        if (nLen <= 0 || nLen < nBest) continue;
        nBest = nLen;
        if (pHandle) *pHandle = nHandle;
        if (sPos && nPosSize > 0) {
            std::strncpy(sPos, sFound, static_cast<size_t>(nPosSize));
            sPos[nPosSize - 1] = 0;
        }
    }
    return nBest;
}

// The same, taking the reader role.
inline int UserDictMaxWord(const char* sText, int* pHandle, char* sPos, int nPosSize)
{
    std::shared_lock<std::shared_mutex> reader(g_hUserDictLock);
    return UserDictMaxWordHeld(sText, pHandle, sPos, nPosSize);
}

#endif
