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

// CTrie::GetMaxWord keeps the tag of its match inside the trie; readers that
// share g_hUserDictLock still take turns for a match and its tag.
inline std::mutex g_hUserDictMatchLock;

// The user trie of the segmenter (defined with its process-wide state).
extern CTrie* g_pUserDict;

// Whether a user dictionary exists (read under the reader role).
inline bool UserDictExists()
{
    std::shared_lock<std::shared_mutex> reader(g_hUserDictLock);
    return g_pUserDict != nullptr;
}

// Byte length of the longest user word at the start of sText (0 when there
// is no user dictionary or no match), its handle, and its tag copied into
// sPos (nPosSize bytes, NUL-terminated). Takes the reader role.
inline int UserDictMaxWord(const char* sText, int* pHandle, char* sPos, int nPosSize)
{
    if (pHandle) *pHandle = -1;
    if (sPos && nPosSize > 0) *sPos = 0;
    std::shared_lock<std::shared_mutex> reader(g_hUserDictLock);
    if (!g_pUserDict || !sText) return 0;
    std::lock_guard<std::mutex> match(g_hUserDictMatchLock);
    int nHandle = -1;
    int nLen = g_pUserDict->GetMaxWord(sText, &nHandle);
    if (nLen <= 0) return 0;
    if (pHandle) *pHandle = nHandle;
    if (sPos && nPosSize > 0) {
        g_pUserDict->GetPos(sPos, nPosSize);
        sPos[nPosSize - 1] = 0;
    }
    return nLen;
}

#endif
