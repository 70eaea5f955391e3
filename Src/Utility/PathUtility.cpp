/*
 * Joins and splits path strings, creates missing folders for an output file, and checks or
 * converts the encoding of file names. Both slash and backslash count as separators when a path is
 * split. The functions that return a const char* write into a string of the caller and return a
 * pointer into it, so the pointer lasts only as long as that string is unchanged. A null path
 * argument is treated as empty text.
 */
#include "Utility/PathUtility.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "CodeTrans/Iconv.h"

namespace {

bool IsSep(char c)
{
    return c == '/' || c == '\\';
}

size_t LastSep(const std::string& s)
{
    return s.find_last_of("/\\");
}

}  // namespace

std::string WorkingFolder()
{
    std::string sDir;
    // With a null buffer getcwd allocates the result itself, so it has to be freed here.
    if (char* p = getcwd(nullptr, 0)) {
        sDir = p;
        free(p);
    }
    return sDir.empty() ? std::string(".") : sDir;
}

const char* GetFullFileName(std::string& sFullname, const char* sPath, const char* sFilename)
{
    const std::string sName = sFilename ? sFilename : "";
    sFullname = (sPath && *sPath) ? std::string(sPath) + "/" + sName : sName;
    return sFullname.c_str();
}

// A plain join that resolves nothing: a relative folder stays relative. Unlike GetFullFileName it
// puts the slash in even when the folder is missing, so null and "a" give "/a" rather than "a".
const char* GetAbsolutePath(std::string& sPath, const char* sFolder, const char* sFile)
{
    sPath = std::string(sFolder ? sFolder : "") + "/" + (sFile ? sFile : "");
    return sPath.c_str();
}

void GetPathFile(const char* sFullname, std::string& sPath, std::string& sFilename, std::string& sExtName)
{
    sPath.clear();
    sFilename.clear();
    sExtName.clear();
    std::string s = sFullname ? sFullname : "";
    const size_t nSep = LastSep(s);
    const size_t nDot = s.rfind('.');
    // A dot counts only after the last separator: "b.c/d" has no extension. Erasing from that dot
    // leaves nSep valid for the split below.
    if (nDot != std::string::npos && (nSep == std::string::npos || nDot > nSep)) {
        sExtName = s.substr(nDot + 1);
        s.erase(nDot);
    }
    if (nSep == std::string::npos) {
        sFilename = s;
        sPath = ".";
        return;
    }
    sFilename = s.substr(nSep + 1);
    // Repeated separators are dropped from the end of the folder, so "a//b.txt" gives the path
    // "a".
    size_t nEnd = nSep;
    while (nEnd > 0 && IsSep(s[nEnd - 1])) --nEnd;
    sPath = nEnd > 0 ? s.substr(0, nEnd) : s.substr(0, 1);  // a file at the root keeps "/"
}

const char* GetRelevatePath(const char* sFilename, std::string& sPath, std::string& sFile)
{
    const std::string s = sFilename ? sFilename : "";
    const size_t nSep = LastSep(s);
    if (nSep == std::string::npos) {
        sPath = WorkingFolder();
        sFile = s;
    } else {
        sPath = s.substr(0, nSep);
        sFile = s.substr(nSep + 1);
    }
    return sFile.c_str();
}

const char* GetFilename(const char* sFilename, std::string& sFile)
{
    const std::string s = sFilename ? sFilename : "";
    const size_t nSep = LastSep(s);
    sFile = nSep == std::string::npos ? s : s.substr(nSep + 1);
    // Cuts at the first dot, where GetPathFile splits at the last: "b.tar.gz" gives "b" here and
    // "b.tar" there.
    const size_t nDot = sFile.find('.');
    if (nDot != std::string::npos) sFile.erase(nDot);
    return sFile.c_str();
}

std::string getFilePath(const std::string& sFilename)
{
    if (sFilename.empty()) return std::string();
    const size_t nSep = LastSep(sFilename);
    if (nSep == std::string::npos || nSep == 0) return sFilename.substr(0, 1);
    return sFilename.substr(0, nSep + 1);
}

// The two parts are joined without a separator, so one of them has to bring it. With "/d" and
// "/a/b/f" the loop creates "/d/a" and then "/d/a/b", parents first because mkdir makes one level
// at a time. The full name is returned whether or not a folder could be created.
const char* gfn_GetFilePath(const char* sDefaultPath, const char* sRelevantPath, std::string& sFilename)
{
    const std::string sBase = sDefaultPath ? sDefaultPath : "";
    const std::string sRel = sRelevantPath ? sRelevantPath : "";
    sFilename = sBase + sRel;
    const size_t nLast = LastSep(sRel);
    if (nLast == std::string::npos) return sFilename.c_str();
    // Create each folder of the relative part in turn, without chdir, so the
    // working folder of other threads is untouched.
    for (size_t i = 0; i <= nLast; ++i) {
        // A separator at index 0 has no folder name of the relative part before it.
        if (!IsSep(sRel[i]) || i == 0) continue;
        const std::string sFolder = sBase + sRel.substr(0, i);
        struct stat st;
        if (stat(sFolder.c_str(), &st) != 0) mkdir(sFolder.c_str(), 0777);
    }
    return sFilename.c_str();
}

bool IsExtIncluded(const char* sExtName, const std::vector<std::string>& vecFilter)
{
    if (!sExtName) return false;
    for (const std::string& sFilter : vecFilter) {
        // Compares only the length of the filter, ignoring case, so the filter "txt" accepts "TXT"
        // and also "txt2".
        if (strncasecmp(sExtName, sFilter.c_str(), sFilter.size()) == 0) return true;
    }
    return false;
}

bool IsValidUtf8(const char* s, size_t n)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        // The leading bits give the sequence length; 0 marks a byte that cannot start one, such as
        // a stray continuation byte.
        const size_t nLen = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (nLen == 0 || i + nLen > n) return false;
        // The mask keeps the payload bits of the lead byte. For E4 B8 AD it leaves 4, and the two
        // continuation bytes bring the value to 0x4E2D.
        uint32_t u = nLen == 1 ? c : c & (0x7F >> nLen);
        for (size_t k = 1; k < nLen; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            u = (u << 6) | (p[i + k] & 0x3F);
        }
        static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        // The minimum for each length rejects overlong forms: C0 80 decodes to 0, below 0x80.
        // Surrogates and values above 0x10FFFF are refused as well.
        if (u < kMin[nLen] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return false;
        i += nLen;
    }
    return true;
}

std::string FileNameToUtf8(const std::string& sName)
{
    // The UTF-8 test comes first, so a GBK name whose bytes also form valid UTF-8 is returned
    // unchanged.
    if (IsValidUtf8(sName.data(), sName.size())) return sName;
    std::string sUTF8;
    IconvConvert("UTF-8", "GBK", sName.data(), sName.size(), sUTF8);
    return sUTF8;
}
