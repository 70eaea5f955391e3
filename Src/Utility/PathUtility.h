#ifndef QV_UTILITY_PATHUTILITY_H
#define QV_UTILITY_PATHUTILITY_H

// Path splitting and joining; both '/' and '\' separate folders.

#include <string>
#include <vector>

// "folder/name", or the name alone for a null or empty folder.
const char* GetFullFileName(std::string& sFullname, const char* sPath, const char* sFilename);
// folder + "/" + name.
const char* GetAbsolutePath(std::string& sPath, const char* sFolder, const char* sFile);
// /a/b/c.txt gives /a/b, c and txt; c.txt gives ".", c and txt. The
// extension is taken from the last part only.
void GetPathFile(const char* sFullname, std::string& sPath, std::string& sFilename, std::string& sExtName);
// The working folder, however long; "." when it cannot be read.
std::string WorkingFolder();
// Folder and name at the last separator; without one the folder is the
// working folder. Returns the name.
const char* GetRelevatePath(const char* sFilename, std::string& sPath, std::string& sFile);
// The last part cut at its first '.': c.tar.gz gives c.
const char* GetFilename(const char* sFilename, std::string& sFile);
// Up to and including the last separator at index 1 or later; else the
// first byte alone.
std::string getFilePath(const std::string& sFilename);
// sDefaultPath + sRelevantPath, creating the folders of the relative part.
const char* gfn_GetFilePath(const char* sDefaultPath, const char* sRelevantPath, std::string& sFilename);
// The extension begins with one of the filters, ASCII case ignored.
bool IsExtIncluded(const char* sExtName, const std::vector<std::string>& vecFilter);

// The one rule for file names written out in UTF-8: names on this system are
// UTF-8 bytes already, so a name that is valid UTF-8 stays as it is; only a
// name that is not (a GBK name) is converted from GBK.
std::string FileNameToUtf8(const std::string& sName);
// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF).
bool IsValidUtf8(const char* s, size_t nLen);

#endif
