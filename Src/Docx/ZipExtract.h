#ifndef QV_DOCX_ZIPEXTRACT_H
#define QV_DOCX_ZIPEXTRACT_H

// Safe extraction of a zip archive (a .docx package or a plain archive) into
// one folder, through minizip. Nothing is ever written outside the folder:
// entries named with "..", an absolute path or a link are refused, as are
// existing links on the way. Entry count, path depth and sizes are bounded so
// that a zip bomb is refused instead of filling the disk.

#include <cstdint>
#include <string>
#include <vector>

struct _tUnzipLimits {
    uint32_t max_entries = 20000;
    uint32_t max_depth = 32;                 // folders in one entry name
    uint64_t max_total_bytes = 1ull << 30;   // all entries, as extracted
    uint64_t max_entry_bytes = 1ull << 30;
    // Entries past ratio_floor bytes, and all entries together past it, may
    // not expand more than this many times their compressed size (real
    // package parts stay far below).
    uint64_t max_ratio = 500;
    uint64_t ratio_floor = 8ull << 20;
    // Pass over an entry refused on its own (unsafe name or link, too deep,
    // too large, damaged) and extract the rest, instead of stopping at it.
    bool skip_refused = false;
};

enum {
    UNZIP_OK = 1,
    UNZIP_CANNOT_OPEN = -1,    // not a zip archive, or unreadable
    UNZIP_NO_ENTRIES = -2,
    UNZIP_UNSAFE_ENTRY = -3,   // name or type would leave the folder
    UNZIP_TOO_LARGE = -4,      // count, size or ratio over the limits
    UNZIP_WRITE_FAILED = -5,
    UNZIP_DAMAGED = -6,        // an entry cannot be inflated
};

// Extracts every entry of sZip under sFolder (which must exist), in entry
// order, under its stored name. Returns UNZIP_OK or a negative code with a
// short reason in sReason; entries extracted before a failure stay. With
// skip_refused the result is that of the first entry passed over, and every
// other entry is extracted unless the archive as a whole is refused.
// pFiles, when given, receives the relative name ("word/document.xml") of
// every file written.
int gfn_nUnzipToFolder(const char* sZip, const char* sFolder, std::string& sReason,
                       const _tUnzipLimits& limits = _tUnzipLimits(), std::vector<std::string>* pFiles = nullptr);

#endif
