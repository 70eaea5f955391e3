/*
 * Moves finished temporary files onto their targets in list order, or removes them. Every file
 * must be written and closed before CommitStaged.
 */
#include "Utility/StagedFiles.h"

#include <sys/stat.h>

#include <cstdio>

bool CommitStaged(const std::vector<StagedFile>& vecFiles, std::string& sFailed)
{
    for (const StagedFile& f : vecFiles) {
        struct stat st;
        // lstat looks at a link itself: rename can replace a link to a folder. A target that does
        // not exist yet passes.
        if (lstat(f.sPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            sFailed = f.sPath;
            return false;
        }
    }
    for (const StagedFile& f : vecFiles) {
        if (std::rename(f.Temp().c_str(), f.sPath.c_str()) != 0) {
            sFailed = f.sPath;
            return false;
        }
    }
    return true;
}

void DropStaged(const std::vector<StagedFile>& vecFiles)
{
    for (const StagedFile& f : vecFiles) std::remove(f.Temp().c_str());
}
