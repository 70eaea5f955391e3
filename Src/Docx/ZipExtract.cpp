#include "Docx/ZipExtract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <cerrno>
#include <vector>

namespace {

// Splits an entry name into its path components; false when the name is
// absolute, climbs with "..", or holds an empty component.
bool SplitEntryName(const std::string& sName, std::vector<std::string>& parts, bool& bDir) {
    parts.clear();
    bDir = !sName.empty() && sName.back() == '/';
    if (sName.empty() || sName[0] == '/' || sName[0] == '\\') return false;
    std::string piece;
    size_t nLen = bDir ? sName.size() - 1 : sName.size();
    for (size_t i = 0; i <= nLen; ++i) {
        if (i == nLen || sName[i] == '/' || sName[i] == '\\') {
            if (piece.empty() || piece == "..") return false;
            if (piece != ".") parts.push_back(piece);
            piece.clear();
        } else {
            piece += sName[i];
        }
    }
    return !parts.empty();
}

bool IsLinkEntry(const unz_file_info64& info) {
    // Unix hosts keep the file mode in the high half of the external attributes.
    if ((info.version >> 8) != 3) return false;
    unsigned nMode = static_cast<unsigned>(info.external_fa >> 16);
    return (nMode & S_IFMT) == S_IFLNK;
}

// Creates the folders of parts[0 .. nCount) under sBase; refuses anything on
// the way that is not a real folder (a link planted in a reused folder).
bool MakeFolders(const std::string& sBase, const std::vector<std::string>& parts, size_t nCount,
                 std::string& sPath) {
    sPath = sBase;
    for (size_t i = 0; i < nCount; ++i) {
        sPath += "/";
        sPath += parts[i];
        struct stat st;
        if (lstat(sPath.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return false;
        } else if (mkdir(sPath.c_str(), 0777) != 0 && errno != EEXIST) {
            return false;
        }
    }
    return true;
}

struct UnzipHandle {
    unzFile h = nullptr;
    ~UnzipHandle() {
        if (h) unzClose(h);
    }
};

}  // namespace

int gfn_nUnzipToFolder(const char* sZip, const char* sFolder, std::string& sReason,
                       const _tUnzipLimits& limits, std::vector<std::string>* pFiles) {
    sReason.clear();
    if (pFiles) pFiles->clear();
    UnzipHandle zip;
    zip.h = sZip ? unzOpen64(sZip) : nullptr;
    if (!zip.h) {
        sReason = "not a zip archive";
        return UNZIP_CANNOT_OPEN;
    }
    unz_global_info64 global;
    if (unzGetGlobalInfo64(zip.h, &global) != UNZ_OK) {
        sReason = "damaged archive directory";
        return UNZIP_CANNOT_OPEN;
    }
    if (global.number_entry == 0) {
        sReason = "no entries";
        return UNZIP_NO_ENTRIES;
    }
    if (global.number_entry > limits.max_entries) {
        sReason = "too many entries";
        return UNZIP_TOO_LARGE;
    }

    std::string sBase = sFolder;
    uint64_t nTotal = 0;
    // Compressed bytes of the entries so far, this one included: many small
    // entries that each pass the ratio test must not pass it together.
    uint64_t nCompressedTotal = 0;
    std::vector<char> buffer(1 << 16);
    std::vector<std::string> parts;
    int rc = unzGoToFirstFile(zip.h);
    for (uint64_t n = 0; n < global.number_entry; ++n) {
        if (rc != UNZ_OK) {
            sReason = "damaged archive directory";
            return UNZIP_DAMAGED;
        }
        unz_file_info64 info;
        char sName[4096];
        if (unzGetCurrentFileInfo64(zip.h, &info, sName, sizeof(sName), nullptr, 0, nullptr, 0) != UNZ_OK ||
            info.size_filename >= sizeof(sName)) {
            sReason = "damaged entry name";
            return UNZIP_DAMAGED;
        }
        bool bDir = false;
        if (!SplitEntryName(sName, parts, bDir) || IsLinkEntry(info)) {
            sReason = std::string("unsafe entry ") + sName;
            return UNZIP_UNSAFE_ENTRY;
        }
        if (parts.size() > limits.max_depth + 1) {
            sReason = std::string("entry nested too deep ") + sName;
            return UNZIP_TOO_LARGE;
        }
        std::string sPath;
        if (!MakeFolders(sBase, parts, bDir ? parts.size() : parts.size() - 1, sPath)) {
            sReason = std::string("cannot create folder for ") + sName;
            return UNZIP_UNSAFE_ENTRY;
        }
        if (!bDir) {
            sPath += "/";
            sPath += parts.back();
            if (unzOpenCurrentFile(zip.h) != UNZ_OK) {
                sReason = std::string("cannot read entry ") + sName;
                return UNZIP_DAMAGED;
            }
            // O_NOFOLLOW: an existing link in a reused folder is not followed.
            int fd = open(sPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0) {
                unzCloseCurrentFile(zip.h);
                sReason = std::string("cannot write ") + sPath;
                return UNZIP_WRITE_FAILED;
            }
            uint64_t nEntry = 0;
            nCompressedTotal += info.compressed_size;
            int nResult = UNZIP_OK;
            for (;;) {
                int nRead = unzReadCurrentFile(zip.h, buffer.data(), static_cast<unsigned>(buffer.size()));
                if (nRead < 0) {
                    sReason = std::string("damaged entry ") + sName;
                    nResult = UNZIP_DAMAGED;
                    break;
                }
                if (nRead == 0) break;
                nEntry += static_cast<uint64_t>(nRead);
                nTotal += static_cast<uint64_t>(nRead);
                // The compressed size bounds what minizip reads for the entry,
                // so the ratio holds whatever the header claims.
                if (nEntry > limits.max_entry_bytes || nTotal > limits.max_total_bytes ||
                    (nEntry > limits.ratio_floor &&
                     nEntry / limits.max_ratio > info.compressed_size) ||
                    (nTotal > limits.ratio_floor && nTotal / limits.max_ratio > nCompressedTotal)) {
                    sReason = std::string("entry expands beyond the limits ") + sName;
                    nResult = UNZIP_TOO_LARGE;
                    break;
                }
                const char* p = buffer.data();
                size_t nLeft = static_cast<size_t>(nRead);
                while (nLeft > 0) {
                    ssize_t nWritten = write(fd, p, nLeft);
                    if (nWritten <= 0) {
                        if (nWritten < 0 && errno == EINTR) continue;
                        break;
                    }
                    p += nWritten;
                    nLeft -= static_cast<size_t>(nWritten);
                }
                if (nLeft > 0) {
                    sReason = std::string("cannot write ") + sPath;
                    nResult = UNZIP_WRITE_FAILED;
                    break;
                }
            }
            bool bClosed = close(fd) == 0;
            // A CRC mismatch shows up only when the entry is closed.
            int nCrc = unzCloseCurrentFile(zip.h);
            if (nResult != UNZIP_OK) {
                // A refused or broken entry leaves no partial file behind.
                unlink(sPath.c_str());
                return nResult;
            }
            if (!bClosed || nCrc != UNZ_OK) unlink(sPath.c_str());
            if (!bClosed) {
                sReason = std::string("cannot write ") + sPath;
                return UNZIP_WRITE_FAILED;
            }
            if (nCrc != UNZ_OK) {
                sReason = std::string("damaged entry ") + sName;
                return UNZIP_DAMAGED;
            }
            if (pFiles) {
                std::string sRelative;
                for (const std::string& sPart : parts) sRelative += (sRelative.empty() ? "" : "/") + sPart;
                pFiles->push_back(sRelative);
            }
        }
        rc = unzGoToNextFile(zip.h);
        if (n + 1 == global.number_entry) break;
    }
    return UNZIP_OK;
}
