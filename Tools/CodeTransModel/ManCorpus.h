#ifndef QV_TOOLS_MANCORPUS_H
#define QV_TOOLS_MANCORPUS_H

// The Chinese manual pages (Debian manpages-zh, gzip'd UTF-8) as a corpus of
// real text. The model builder trains the encoding detector on most pages and
// the detector's test measures on the held-out rest, so both split the same
// way; the code translator's test and benchmark read their pages here too.

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace mancorpus {

// Relative paths ("man1/ls.1.gz") of the regular .gz files under sDir, sorted.
inline std::vector<std::string> ListPages(const std::string& sDir)
{
    std::vector<std::string> vecPages;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(sDir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file() || it->is_symlink()) continue;
        std::string sPath = it->path().string();
        if (sPath.size() < 3 || sPath.compare(sPath.size() - 3, 3, ".gz")) continue;
        vecPages.push_back(sPath.substr(sDir.size() + 1));
    }
    std::sort(vecPages.begin(), vecPages.end());
    return vecPages;
}

// One page in five, by a hash of its relative path, so a page and its
// translation in the other language fall on the same side.
inline bool IsHeldOut(const std::string& sRelative)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : sRelative) h = (h ^ c) * 16777619u;
    return h % 5 == 0;
}

// The decompressed page; empty when it cannot be read. The path comes from
// ListPages, so it holds no single quote; anything else is refused.
inline std::string ReadPage(const std::string& sPath)
{
    std::string sText;
    if (sPath.find('\'') != std::string::npos) return sText;
    FILE* fp = popen(("gzip -dc -- '" + sPath + "' 2>/dev/null").c_str(), "r");
    if (!fp) return sText;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, fp)) > 0) sText.append(buf, n);
    pclose(fp);
    return sText;
}

}  // namespace mancorpus

#endif
