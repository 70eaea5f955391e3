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

// Bytes counted while extracting: those of the entries kept (the current one
// included) and their compressed size, for the bounds on what lands on disk,
// and every byte inflated, refused entries included, for the bound on work.
struct UnzipCounts {
    uint64_t nKept = 0;
    uint64_t nKeptCompressed = 0;
    uint64_t nInflated = 0;
};

// Extracts the current entry to sPath. UNZIP_OK, or the code of a refusal
// with its reason; bFatal tells a refusal that ends the whole extraction
// (archive over its bounds, disk failing) from one of this entry alone.
int ExtractEntry(unzFile h, const unz_file_info64& info, const char* sName, const std::string& sPath,
                 const _tUnzipLimits& limits, UnzipCounts& counts, std::vector<char>& buffer, std::string& sWhy,
                 bool& bFatal) {
    bFatal = false;
    if (unzOpenCurrentFile(h) != UNZ_OK) {
        sWhy = std::string("cannot read entry ") + sName;
        return UNZIP_DAMAGED;
    }
    // O_NOFOLLOW: an existing link in a reused folder is not followed.
    int fd = open(sPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        unzCloseCurrentFile(h);
        sWhy = std::string("cannot write ") + sPath;
        bFatal = true;
        return UNZIP_WRITE_FAILED;
    }
    uint64_t nEntry = 0;
    counts.nKeptCompressed += info.compressed_size;
    int nResult = UNZIP_OK;
    for (;;) {
        int nRead = unzReadCurrentFile(h, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (nRead < 0) {
            sWhy = std::string("damaged entry ") + sName;
            nResult = UNZIP_DAMAGED;
            break;
        }
        if (nRead == 0) break;
        nEntry += static_cast<uint64_t>(nRead);
        counts.nKept += static_cast<uint64_t>(nRead);
        counts.nInflated += static_cast<uint64_t>(nRead);
        // The compressed size bounds what minizip reads for the entry,
        // so the ratio holds whatever the header claims.
        bool bArchiveOver = counts.nKept > limits.max_total_bytes || counts.nInflated > limits.max_total_bytes ||
                            (counts.nKept > limits.ratio_floor &&
                             counts.nKept / limits.max_ratio > counts.nKeptCompressed);
        // An entry over the ratio by itself is to blame also when it tips
        // the archive's bound before reaching the floor of its own.
        bool bEntryOver = nEntry > limits.max_entry_bytes ||
                          ((nEntry > limits.ratio_floor || bArchiveOver) &&
                           nEntry / limits.max_ratio > info.compressed_size);
        if (bEntryOver || bArchiveOver) {
            sWhy = std::string("entry expands beyond the limits ") + sName;
            nResult = UNZIP_TOO_LARGE;
            bFatal = !bEntryOver || counts.nInflated > limits.max_total_bytes;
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
            sWhy = std::string("cannot write ") + sPath;
            nResult = UNZIP_WRITE_FAILED;
            bFatal = true;
            break;
        }
    }
    bool bClosed = close(fd) == 0;
    // A CRC mismatch shows up only when the entry is closed.
    int nCrc = unzCloseCurrentFile(h);
    if (nResult == UNZIP_OK && !bClosed) {
        sWhy = std::string("cannot write ") + sPath;
        nResult = UNZIP_WRITE_FAILED;
        bFatal = true;
    } else if (nResult == UNZIP_OK && nCrc != UNZ_OK) {
        sWhy = std::string("damaged entry ") + sName;
        nResult = UNZIP_DAMAGED;
    }
    if (nResult != UNZIP_OK) {
        // A refused or broken entry leaves no partial file behind, and its
        // bytes count no more against what is kept.
        unlink(sPath.c_str());
        counts.nKept -= nEntry;
        counts.nKeptCompressed -= info.compressed_size;
    }
    return nResult;
}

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
    UnzipCounts counts;
    int nFirstRefusal = UNZIP_OK;
    // A refused entry ends the extraction, or, when refused entries are
    // skipped, is passed over with the first refusal kept as the result.
    auto Refuse = [&](int nCode, const std::string& sWhy) {
        if (nFirstRefusal == UNZIP_OK) {
            nFirstRefusal = nCode;
            sReason = sWhy;
        }
        return limits.skip_refused;
    };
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
        std::string sPath;
        int nCode = UNZIP_OK;
        std::string sWhy;
        if (!SplitEntryName(sName, parts, bDir) || IsLinkEntry(info)) {
            nCode = UNZIP_UNSAFE_ENTRY;
            sWhy = std::string("unsafe entry ") + sName;
        } else if (parts.size() > limits.max_depth + 1) {
            nCode = UNZIP_TOO_LARGE;
            sWhy = std::string("entry nested too deep ") + sName;
        } else if (!MakeFolders(sBase, parts, bDir ? parts.size() : parts.size() - 1, sPath)) {
            nCode = UNZIP_UNSAFE_ENTRY;
            sWhy = std::string("cannot create folder for ") + sName;
        } else if (!bDir) {
            sPath += "/";
            sPath += parts.back();
            bool bFatal = false;
            nCode = ExtractEntry(zip.h, info, sName, sPath, limits, counts, buffer, sWhy, bFatal);
            if (bFatal) {
                sReason = sWhy;
                return nCode;
            }
            if (nCode == UNZIP_OK && pFiles) {
                std::string sRelative;
                for (const std::string& sPart : parts) sRelative += (sRelative.empty() ? "" : "/") + sPart;
                pFiles->push_back(sRelative);
            }
        }
        if (nCode != UNZIP_OK && !Refuse(nCode, sWhy)) return nCode;
        rc = unzGoToNextFile(zip.h);
        if (n + 1 == global.number_entry) break;
    }
    return nFirstRefusal;
}
