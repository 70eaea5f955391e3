#include "BrowseDir/BrowseDir.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

// What a signature selects: every file, or the file names that match a
// pattern. A signature without wildcards selects names ending in its text
// from its last "." on (".xml" of "a.xml"), or in the whole text.
struct CleanSelector {
    bool bAll = false;
    std::string sPattern;

    explicit CleanSelector(const char* sSignature)
    {
        if (!sSignature || !strcmp(sSignature, "*.*") || !strcmp(sSignature, "*")) {
            bAll = true;
            return;
        }
        sPattern = sSignature;
        if (sPattern.find_first_of("*?[") == std::string::npos) {
            size_t nDot = sPattern.rfind('.');
            if (nDot != std::string::npos) sPattern.erase(0, nDot);
            sPattern.insert(0, "*");
        }
    }
    bool Selects(const char* sName) const { return bAll || fnmatch(sPattern.c_str(), sName, 0) == 0; }
};

// Cleans the open folder nDirFd (which it closes). Entries are examined
// without following links: a link is removed like a file, never entered.
void CleanFolder(int nDirFd, const CleanSelector& selector)
{
    DIR* pDir = fdopendir(nDirFd);
    if (!pDir) {
        close(nDirFd);
        return;
    }
    while (struct dirent* pEntry = readdir(pDir)) {
        const char* sName = pEntry->d_name;
        if (!strcmp(sName, ".") || !strcmp(sName, "..")) continue;
        struct stat st;
        if (fstatat(nDirFd, sName, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            int nSub = openat(nDirFd, sName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (nSub < 0) continue;
            CleanFolder(nSub, selector);
            unlinkat(nDirFd, sName, AT_REMOVEDIR);  // fails while unselected files remain
        } else if (selector.Selects(sName)) {
            unlinkat(nDirFd, sName, 0);
        }
    }
    closedir(pDir);
}

}  // namespace

bool gfn_bCleanDirectory(const char* lpszDir, const char* sSignature)
{
    if (!lpszDir || !*lpszDir) return false;
    int nDirFd = open(lpszDir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (nDirFd < 0) return false;
    CleanFolder(nDirFd, CleanSelector(sSignature));
    rmdir(lpszDir);
    return true;
}
