#ifndef QV_DOCX_ZIPWRITE_H
#define QV_DOCX_ZIPWRITE_H

// Writes a folder into a new zip archive (a .docx package), through
// minizip, beside the extractor of ZipExtract.h. Only regular files are
// taken, under their paths relative to the folder; links are never followed
// and folders get no entries of their own.

#include <map>
#include <string>

enum {
    ZIP_OK_WRITTEN = 1,
    ZIP_NO_FOLDER = -1,      // the folder cannot be listed
    ZIP_CREATE_FAILED = -2,  // the archive cannot be created
    ZIP_ADD_FAILED = -3,     // a file cannot be read or added
    ZIP_CLOSE_FAILED = -4,
};

// Archives every file under sFolder into sZip, which must not exist yet (an
// existing file is never replaced). Entries whose relative name is a key of
// pReplace take that text instead of the file's bytes, so an edited part
// goes into the package without touching the folder. "[Content_Types].xml"
// comes first, then the rest in byte order of their names. Returns
// ZIP_OK_WRITTEN or a negative code with a reason in sReason; a failed
// archive is removed.
int gfn_nZipFolder(const std::string& sFolder, const std::string& sZip, std::string& sReason,
                   const std::map<std::string, std::string>* pReplace = nullptr);

#endif
