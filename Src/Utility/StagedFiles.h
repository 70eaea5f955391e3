#ifndef QV_UTILITY_STAGEDFILES_H
#define QV_UTILITY_STAGEDFILES_H

// Tables that belong together are written under temporary names and renamed
// together, so a failed save leaves the previous set whole.

#include <string>
#include <vector>

struct StagedFile {
    std::string sPath;
    std::string Temp() const { return sPath + ".import"; }
};

// Renames every temporary file onto its target. sFailed: the file whose
// rename failed. A rename fails over a folder; such a target is found before
// any file moves, so a failure never leaves new and old files mixed.
bool CommitStaged(const std::vector<StagedFile>& vecFiles, std::string& sFailed);
// Removes the temporary files.
void DropStaged(const std::vector<StagedFile>& vecFiles);

#endif
