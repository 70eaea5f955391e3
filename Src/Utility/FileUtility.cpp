/*
 * Reads, writes, copies and measures files through stdio, with a few text helpers on top. The free
 * ReadFile functions build a CReadFile for one call, while a CReadFile that the caller keeps holds
 * its last file open and reuses it as long as the name stays the same. IsEnglishTextFile and
 * GetFileContentById read through the free functions. FileCopy by name and WriteText close their
 * target explicitly, because buffered data may be written only then.
 */
#include "Utility/FileUtility.h"

#include "Utility/Global.h"
#include "Utility/Log.h"
#include "Utility/StrUtility.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

FILE* OpenToRead(const char* sFilename, const char* sMode)
{
    FILE* fp = sFilename ? fopen(sFilename, sMode) : nullptr;
    struct stat st;
    // On Linux fopen can open a directory for reading and only the later reads fail, so it is
    // refused here. errno is set after fclose, which may change it.
    if (fp && fstat(fileno(fp), &st) == 0 && S_ISDIR(st.st_mode)) {
        fclose(fp);
        errno = EISDIR;
        return nullptr;
    }
    return fp;
}

bool OpenToRead(const std::string& sFilename, std::ifstream& in)
{
    struct stat st;
    if (stat(sFilename.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
    in.open(sFilename, std::ios::binary);
    return static_cast<bool>(in);
}

CReadFile::~CReadFile()
{
    if (m_fpFileRead) fclose(m_fpFileRead);
}

// Called with m_mutex held. Names are compared exactly: on a case-sensitive
// file system "a.txt" and "A.txt" are two files.
bool CReadFile::Switch(const char* sFilename)
{
    // The size taken at opening is kept with the handle, so a file that grows later is still read
    // only up to its old size.
    if (m_fpFileRead && m_sFileRead == sFilename) return true;
    // The new file is opened before the old one is closed, so a failure leaves the old handle,
    // name and size usable.
    FILE* fp = OpenToRead(sFilename);
    if (!fp) {
        WriteLog(std::string("Failed open file  ") + sFilename);
        return false;
    }
    if (m_fpFileRead) fclose(m_fpFileRead);
    m_fpFileRead = fp;
    m_sFileRead = sFilename;
    struct stat st;
    if (fstat(fileno(fp), &st) != 0) {
        WriteError("_fstat( _fileno(m_fpFileRead) failed");
        WriteError(sFilename);
        m_nFileSize = 0;
    } else {
        m_nFileSize = static_cast<size_t>(st.st_size);
    }
    return true;
}

// The lock covers the switch and the read, as the handle and its position are shared. On success
// the caller owns *pBuffer and frees it with delete[]; on a null argument or a failed open
// *pBuffer is not touched.
size_t CReadFile::ReadFile(const char* sFilename, char** pBuffer, size_t offset, size_t length, bool bZeroIsAll)
{
    if (!sFilename || !pBuffer) return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!Switch(sFilename)) return 0;
    size_t nSize = (length == 0 && bZeroIsAll) ? m_nFileSize : length;
    // Never allocate more than the file can give from the offset.
    const size_t nLeft = offset < m_nFileSize ? m_nFileSize - offset : 0;
    // For a file of 100 bytes, offset 90 and length 0 with bZeroIsAll, nSize drops from 100 to 10.
    // An offset at or past the end gives an empty, terminated buffer and the result 0.
    nSize = std::min(nSize, nLeft);
    char* pData = new char[nSize + 1];
    size_t nRead = 0;
    if (nSize > 0 && fseeko(m_fpFileRead, static_cast<off_t>(offset), SEEK_SET) == 0)
        nRead = fread(pData, 1, nSize, m_fpFileRead);
    pData[nRead] = 0;
    *pBuffer = pData;
    return nRead;
}

// Takes no lock itself, because the overload it calls locks m_mutex, and one thread must not lock
// a std::mutex twice. Zero bytes are dropped, so the result can be shorter than the part read, and
// a part with nothing else in it counts as a failure.
size_t CReadFile::ReadFile(const char* sFilename, std::string& sBuffer, size_t offset, size_t length,
                           bool bZeroIsAll)
{
    sBuffer.clear();
    char* pData = nullptr;
    size_t nRead = ReadFile(sFilename, &pData, offset, length, bZeroIsAll);
    if (pData) {
        sBuffer.reserve(nRead);
        for (size_t i = 0; i < nRead; ++i) {
            if (pData[i]) sBuffer += pData[i];
        }
        delete[] pData;
    }
    if (sBuffer.empty()) {
        FailWithHostText("Error read file ", sFilename ? sFilename : "");
        return 0;
    }
    return sBuffer.size();
}

size_t ReadFile(const char* sFilename, char** pBuffer, size_t offset, size_t length, bool bZeroIsAll)
{
    CReadFile reader;
    return reader.ReadFile(sFilename, pBuffer, offset, length, bZeroIsAll);
}

size_t ReadFile(const char* sFilename, std::string& sBuffer, size_t offset, size_t length, bool bZeroIsAll)
{
    CReadFile reader;
    return reader.ReadFile(sFilename, sBuffer, offset, length, bZeroIsAll);
}

int GetFileLinesCount(FILE* fp)
{
    if (!fp) return 0;
    rewind(fp);
    char buf[1000];
    int nCount = 0;
    while (fgets(buf, sizeof(buf), fp)) ++nCount;
    rewind(fp);
    return nCount;
}

long long get_file_size(const char* filename)
{
    struct stat st;
    if (!filename || stat(filename, &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}

bool IsEnglishText(const char* sLine)
{
    if (!sLine || !*sLine) return false;
    const size_t nLen = std::strlen(sLine);
    auto isBadHigh = [](unsigned char c) { return c >= 0x80 && c != 0xA1 && c != 0xB1; };
    int nLetters = 0;
    // Ten evenly spaced bytes stand for the whole text: 0, 10, 20 and so on to 90 for a length of
    // 100. In a text shorter than ten bytes some places are sampled repeatedly, so the letter
    // count is still out of ten.
    for (size_t i = 0; i < 10; ++i) {
        const unsigned char c = static_cast<unsigned char>(sLine[i * nLen / 10]);
        if (isBadHigh(c)) return false;
        if (isLetter(static_cast<char>(c))) ++nLetters;
    }
    if (nLen >= 4) {
        if (isBadHigh(static_cast<unsigned char>(sLine[1]))) return false;
        if (isBadHigh(static_cast<unsigned char>(sLine[nLen - 2]))) return false;
    }
    return nLetters >= 5;
}

bool IsEnglishTextFile(const char* sFilename)
{
    char* pData = nullptr;
    size_t n = ReadFile(sFilename, &pData);
    bool bEnglish = pData && n > 0 && IsEnglishText(pData);
    delete[] pData;
    return bEnglish;
}

size_t ReadNWord(FILE* pFile, size_t count, std::vector<std::string>& word_vec)
{
    if (!pFile) return word_vec.size();
    std::vector<char> line(10240);
    std::vector<std::string> vecWords;
    size_t nAdded = 0;
    // count is tested between lines only, and a line is taken whole: with count 5 and four words
    // on each line, eight are added.
    while (nAdded < count && fgets(line.data(), static_cast<int>(line.size()), pFile)) {
        GetStrVector(line.data(), "\t ", vecWords);
        for (std::string& w : vecWords) {
            word_vec.push_back(std::move(w));
            ++nAdded;
        }
    }
    return word_vec.size();
}

const char* GetFileContentById(const char* sId, const char* sPath, std::string& sContent)
{
    sContent.clear();
    if (!sId || !*sId || !sPath) return nullptr;
    // The id names a file below the folder and must not reach out of it.
    if (std::strchr(sId, '/') || std::strchr(sId, '\\') || std::strstr(sId, "..")) return nullptr;
    std::string sFile = sPath;
    const size_t nLen = std::strlen(sId);
    // An id of "1234567" becomes sPath/123/456/7, tried as .txt and then as .html. An empty .txt
    // reads as 0 bytes and so falls through to .html. The pointer returned belongs to sContent and
    // lasts only until that string changes.
    for (size_t i = 0; i < nLen; i += 3) {
        sFile += '/';
        sFile.append(sId + i, std::min<size_t>(3, nLen - i));
    }
    std::string sTried = sFile + ".txt";
    if (ReadFile(sTried.c_str(), sContent) > 0) return sContent.c_str();
    sTried = sFile + ".html";
    if (ReadFile(sTried.c_str(), sContent) > 0) return sContent.c_str();
    WriteError("Read file by ID fail!");
    WriteError(sTried);
    return nullptr;
}

namespace {

struct FileCloser {
    void operator()(FILE* fp) const
    {
        if (fp) fclose(fp);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

}  // namespace

int FileCopy(const char* sSrcFile, const char* sDsnFile, size_t nMemUsed)
{
    FilePtr src(OpenToRead(sSrcFile));
    if (!src) {
        WriteError("Error read file");
        WriteError(sSrcFile ? sSrcFile : "");
        return 0;
    }
    // Opened only after the source has opened, since "wb" empties an existing target.
    FilePtr dst(sDsnFile ? fopen(sDsnFile, "wb") : nullptr);
    if (!dst) {
        WriteError("Error write file");
        WriteError(sDsnFile ? sDsnFile : "");
        return 0;
    }
    std::vector<char> buf(std::max<size_t>(1, nMemUsed));
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), src.get())) > 0) {
        if (fwrite(buf.data(), 1, n, dst.get()) != n) {
            WriteError("Error write file");
            WriteError(sDsnFile);
            return 0;
        }
    }
    // fclose writes the last buffered bytes, so its result decides; release() keeps FilePtr from
    // closing the handle again.
    if (fclose(dst.release()) != 0) {
        WriteError("Error write file");
        WriteError(sDsnFile);
        return 0;
    }
    return 1;
}

// Appends the source, from its start whatever its position, to the end of the target. Returns the
// target's new end, -1 for bad arguments or a failed fstat, or -2 when the target did not grow as
// wanted. A source of 50 bytes with a limit of 30 and a target of 100 gives 130.
long long FileCopy(FILE* fpSrc, FILE* fpDsn, size_t nMemUsed, std::mutex* pMutex, size_t nLengthLimit)
{
    std::unique_lock<std::mutex> lock;
    if (pMutex) lock = std::unique_lock<std::mutex>(*pMutex);
    struct stat st;
    if (!fpSrc || !fpDsn || fstat(fileno(fpSrc), &st) != 0) return -1;
    fflush(fpDsn);
    fseeko(fpDsn, 0, SEEK_END);
    const long long nBefore = ftello(fpDsn);
    long long nWant = st.st_size;
    if (nLengthLimit != 0 && static_cast<long long>(nLengthLimit) < nWant) nWant = nLengthLimit;

    rewind(fpSrc);
    std::vector<char> buf(std::max<size_t>(1, nMemUsed));
    long long nLeft = nWant;
    while (nLeft > 0) {
        size_t nPiece = static_cast<size_t>(std::min<long long>(nLeft, static_cast<long long>(buf.size())));
        size_t n = fread(buf.data(), 1, nPiece, fpSrc);
        if (n == 0) break;
        if (fwrite(buf.data(), 1, n, fpDsn) != n) break;
        nLeft -= static_cast<long long>(n);
    }
    fflush(fpDsn);
    const long long nAfter = ftello(fpDsn);
    return nAfter - nBefore == nWant ? nAfter : -2;
}

// Copies the bytes from nStart up to but not including nEnd to the target's current position. The
// result is the number written, which is smaller than the range if the source ends early. Start 10
// and end 25 with a 10-byte buffer go as pieces of 10 and 5.
long long FileCopy(FILE* fpSrc, FILE* fpDsn, long long nStart, long long nEnd, char* pBuf, size_t nBufSize,
                   std::mutex* pMutex)
{
    std::unique_lock<std::mutex> lock;
    if (pMutex) lock = std::unique_lock<std::mutex>(*pMutex);
    if (!fpSrc || !fpDsn || !pBuf || nBufSize == 0 || nEnd <= nStart || nStart < 0) return 0;
    if (fseeko(fpSrc, static_cast<off_t>(nStart), SEEK_SET) != 0) return 0;
    long long nCopied = 0, nLeft = nEnd - nStart;
    while (nLeft > 0) {
        size_t nPiece = static_cast<size_t>(std::min<long long>(nLeft, static_cast<long long>(nBufSize)));
        size_t n = fread(pBuf, 1, nPiece, fpSrc);
        if (n == 0) break;
        size_t w = fwrite(pBuf, 1, n, fpDsn);
        nCopied += static_cast<long long>(w);
        if (w != n) break;
        nLeft -= static_cast<long long>(n);
    }
    return nCopied;
}

namespace {

bool WriteText(const char* lpszFilename, const char* sFileText, const char* sMode)
{
    if (!lpszFilename || !*lpszFilename) return false;
    FilePtr fp(fopen(lpszFilename, sMode));
    if (!fp) return false;
    // A null text writes nothing, but fopen has by now created the file or, with "wb", emptied it.
    const size_t n = sFileText ? std::strlen(sFileText) : 0;
    if (n && fwrite(sFileText, 1, n, fp.get()) != n) return false;
    return fclose(fp.release()) == 0;
}

}  // namespace

bool gfn_bWriteFile(const char* lpszFilename, const char* sFileText)
{
    return WriteText(lpszFilename, sFileText, "wb");
}

bool gfn_bAddFile(const char* lpszFilename, const char* sFileText)
{
    return WriteText(lpszFilename, sFileText, "ab");
}

// Stores the length as four bytes, lowest first, whatever the host's byte order: 300 becomes 2C 01
// 00 00.
bool tstring_save(const std::string& str, FILE* fp)
{
    if (!fp || str.size() > 0xFFFFFFFFu) return false;
    const uint32_t n = static_cast<uint32_t>(str.size());
    const unsigned char len[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                  static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
    return fwrite(len, 1, 4, fp) == 4 && fwrite(str.data(), 1, n, fp) == n;
}

bool tstring_load(std::string& str, FILE* fp)
{
    str.clear();
    unsigned char len[4];
    if (!fp || fread(len, 1, 4, fp) != 4) return false;
    const uint32_t n = len[0] | (len[1] << 8) | (len[2] << 16) | (static_cast<uint32_t>(len[3]) << 24);
    // A damaged length must not cause a huge allocation.
    struct stat st;
    // A stream without a position, such as a pipe, gives -1 here, and the size test is passed
    // over.
    const long long nPos = ftello(fp);
    if (fstat(fileno(fp), &st) == 0 && nPos >= 0 && static_cast<long long>(n) > st.st_size - nPos) return false;
    str.resize(n);
    if (n && fread(&str[0], 1, n, fp) != n) {
        str.clear();
        return false;
    }
    // Cuts the text at its first zero byte. The stream still stands after all n bytes, ready for
    // the next string.
    str.resize(std::strlen(str.c_str()));
    return true;
}
