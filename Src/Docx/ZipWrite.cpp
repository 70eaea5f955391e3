/*
 * Packs the regular files of a folder tree into a new zip archive through minizip's 64-bit calls.
 * A recursive walk collects all relative names before the archive exists, the names are sorted,
 * and the entries are then written one after another, each held whole in memory. One result code
 * runs through the writing loop and the final close; unless it still reports success at the end,
 * the archive is unlinked.
 */
#include "Docx/ZipWrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

// Relative names of the regular files under sFolder + "/" + sRel.
bool ListFiles(const std::string& sFolder, const std::string& sRel, std::vector<std::string>& names, int nDepth) {
    // The top folder has depth 0, so 64 levels below it are still listed. One level more fails the
    // whole listing instead of quietly leaving files out.
    if (nDepth > 64) return false;
    std::string sDir = sRel.empty() ? sFolder : sFolder + "/" + sRel;
    DIR* dir = opendir(sDir.c_str());
    if (!dir) return false;
    bool bOk = true;
    while (dirent* entry = readdir(dir)) {
        std::string sName = entry->d_name;
        if (sName == "." || sName == "..") continue;
        std::string sChild = sRel.empty() ? sName : sRel + "/" + sName;
        struct stat st;
        if (lstat((sFolder + "/" + sChild).c_str(), &st) != 0) continue;
        // The recursive call stands before the && so that it runs even after a sibling folder has
        // failed; once false, bOk stays false.
        if (S_ISDIR(st.st_mode)) bOk = ListFiles(sFolder, sChild, names, nDepth + 1) && bOk;
        else if (S_ISREG(st.st_mode)) names.push_back(sChild);
    }
    closedir(dir);
    return bOk;
}

// O_NOFOLLOW makes the open fail when the name has become a link since the listing. The loop ends
// with n at 0 at the end of the file and at -1 on an error, so a partial read is reported as a
// failure.
bool ReadWhole(const std::string& sPath, std::string& sData) {
    int fd = open(sPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    sData.clear();
    char buffer[65536];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof(buffer))) > 0) sData.append(buffer, static_cast<size_t>(n));
    close(fd);
    return n == 0;
}

}  // namespace

int gfn_nZipFolder(const std::string& sFolder, const std::string& sZip, std::string& sReason,
                   const std::map<std::string, std::string>* pReplace) {
    std::vector<std::string> names;
    struct stat st;
    // The listing is finished before sZip is created, so an archive placed inside sFolder does not
    // contain itself.
    if (lstat(sFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !ListFiles(sFolder, "", names, 0)) {
        sReason = "cannot list " + sFolder;
        return ZIP_NO_FOLDER;
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        bool bA = a == "[Content_Types].xml", bB = b == "[Content_Types].xml";
        return bA != bB ? bA : a < b;
    });
    // Claim the name first, so an existing file is never opened for writing.
    int fd = open(sZip.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        sReason = "cannot create " + sZip;
        return ZIP_CREATE_FAILED;
    }
    // Only the claimed name matters here: zipOpen64 opens the empty file again by its path.
    close(fd);
    zipFile zip = zipOpen64(sZip.c_str(), APPEND_STATUS_CREATE);
    if (!zip) {
        unlink(sZip.c_str());
        sReason = "cannot create " + sZip;
        return ZIP_CREATE_FAILED;
    }
    time_t tNow = time(nullptr);
    struct tm tmNow;
    localtime_r(&tNow, &tmNow);
    zip_fileinfo info = {};
    info.tmz_date.tm_sec = static_cast<unsigned>(tmNow.tm_sec);
    info.tmz_date.tm_min = static_cast<unsigned>(tmNow.tm_min);
    info.tmz_date.tm_hour = static_cast<unsigned>(tmNow.tm_hour);
    info.tmz_date.tm_mday = static_cast<unsigned>(tmNow.tm_mday);
    info.tmz_date.tm_mon = static_cast<unsigned>(tmNow.tm_mon);
    // minizip takes the full year but, like struct tm, months from 0: a tm_year of 124 goes in as
    // 2024.
    info.tmz_date.tm_year = static_cast<unsigned>(tmNow.tm_year + 1900);
    int nResult = ZIP_OK_WRITTEN;
    std::string sData;
    for (const std::string& sName : names) {
        const std::string* pData = &sData;
        // Only listed names are looked up, so a key of pReplace with no file in the folder adds no
        // entry.
        auto it = pReplace ? pReplace->find(sName) : std::map<std::string, std::string>::const_iterator();
        if (pReplace && it != pReplace->end()) {
            pData = &it->second;
        } else if (!ReadWhole(sFolder + "/" + sName, sData)) {
            sReason = "cannot read " + sFolder + "/" + sName;
            nResult = ZIP_ADD_FAILED;
            break;
        }
        // From this size on, the 32-bit size fields of a plain entry no longer suffice.
        int nZip64 = pData->size() >= 0xFFFFFFFFull ? 1 : 0;
        bool bAdded = zipOpenNewFileInZip64(zip, sName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                            Z_DEFAULT_COMPRESSION, nZip64) == ZIP_OK;
        for (size_t nDone = 0; bAdded && nDone < pData->size();) {
            // The write call takes an unsigned length, so data goes in pieces of at most 1 GiB:
            // 2.5 GiB takes three calls, and an empty file none.
            unsigned nStep = static_cast<unsigned>(std::min<size_t>(pData->size() - nDone, 1u << 30));
            bAdded = zipWriteInFileInZip(zip, pData->data() + nDone, nStep) == ZIP_OK;
            nDone += nStep;
        }
        if (!bAdded || zipCloseFileInZip(zip) != ZIP_OK) {
            sReason = "cannot add " + sName + " to " + sZip;
            nResult = ZIP_ADD_FAILED;
            break;
        }
    }
    // Called after a failed entry too, because it releases the handle; the earlier code and reason
    // are then kept.
    if (zipClose(zip, nullptr) != ZIP_OK && nResult == ZIP_OK_WRITTEN) {
        sReason = "cannot close " + sZip;
        nResult = ZIP_CLOSE_FAILED;
    }
    if (nResult != ZIP_OK_WRITTEN) unlink(sZip.c_str());
    return nResult;
}
