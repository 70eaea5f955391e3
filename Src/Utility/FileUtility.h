#ifndef QV_UTILITY_FILEUTILITY_H
#define QV_UTILITY_FILEUTILITY_H

// Reading, copying and writing files. Failures go to the error file; only
// the string form of ReadFile also sets the last error text.

#include <cstddef>
#include <cstdio>
#include <iosfwd>
#include <mutex>
#include <string>
#include <vector>

// A reader that keeps one file open between reads of parts of it; it may be
// shared by threads (switching files and each read hold m_mutex).
class CReadFile {
public:
    CReadFile() = default;
    ~CReadFile();
    CReadFile(const CReadFile&) = delete;
    CReadFile& operator=(const CReadFile&) = delete;

    // Reads length bytes from offset (length 0 with bZeroIsAll: the whole
    // file) into a new char[] ending in a NUL, owned by the caller. Returns
    // the bytes actually read; 0 without a buffer when the file cannot be
    // opened.
    size_t ReadFile(const char* sFilename, char** pBuffer, size_t offset = 0, size_t length = 0,
                    bool bZeroIsAll = true);
    // The same into a string with NUL bytes dropped; returns its length. On
    // failure or an empty result the last error is set and 0 returned.
    size_t ReadFile(const char* sFilename, std::string& sBuffer, size_t offset = 0, size_t length = 0,
                    bool bZeroIsAll = true);

private:
    bool Switch(const char* sFilename);

    std::string m_sFileRead;
    FILE* m_fpFileRead = nullptr;
    std::mutex m_mutex;
    size_t m_nFileSize = 0;
};

// fopen(sFilename, sMode) of a file to read: null (errno EISDIR) for a
// folder, which fopen opens and then reads as empty, so that a folder named
// for a file fails as a missing file does instead of reading as nothing.
FILE* OpenToRead(const char* sFilename, const char* sMode = "rb");
// The same for a binary stream: false, and in left closed, for a folder.
bool OpenToRead(const std::string& sFilename, std::ifstream& in);

// One reader per call: nothing is cached between calls.
size_t ReadFile(const char* sFilename, char** pBuffer, size_t offset = 0, size_t length = 0,
                bool bZeroIsAll = true);
size_t ReadFile(const char* sFilename, std::string& sBuffer, size_t offset = 0, size_t length = 0,
                bool bZeroIsAll = true);

// Lines from the start (a line over 999 bytes counts once per piece); rewinds.
int GetFileLinesCount(FILE* fp);
long long get_file_size(const char* filename);
// Mostly ASCII letters, judged from 10 sampled bytes.
bool IsEnglishText(const char* sLine);
bool IsEnglishTextFile(const char* sFilename);
// Appends the blank- and tab-separated words of whole lines until count words
// were added or the file ends; returns the list's size.
size_t ReadNWord(FILE* pFile, size_t count, std::vector<std::string>& word_vec);
// Content of the file named by an id under a folder: id 9876543 gives
// folder/987/654/3.txt, else .html. Null when neither can be read.
const char* GetFileContentById(const char* sId, const char* sPath, std::string& sContent);

// Whole-file copy through a buffer of nMemUsed bytes; 1, or 0 with error lines.
int FileCopy(const char* sSrcFile, const char* sDsnFile, size_t nMemUsed);
// Appends the source (from its start, at most nLengthLimit bytes when not 0)
// to the end of the destination, holding pMutex when given. Returns the new
// destination size, -2 when it grew by another amount, -1 when the source
// cannot be examined.
long long FileCopy(FILE* fpSrc, FILE* fpDsn, size_t nMemUsed, std::mutex* pMutex = nullptr,
                   size_t nLengthLimit = 0);
// Copies source bytes [nStart, nEnd) to the destination's position through the
// caller's buffer; returns the count copied.
long long FileCopy(FILE* fpSrc, FILE* fpDsn, long long nStart, long long nEnd, char* pBuf, size_t nBufSize,
                   std::mutex* pMutex = nullptr);

bool gfn_bWriteFile(const char* lpszFilename, const char* sFileText);
bool gfn_bAddFile(const char* lpszFilename, const char* sFileText);

// A 32-bit little-endian length, then the bytes, no terminator.
bool tstring_save(const std::string& str, FILE* fp);
// False (string empty) when the length runs past the end of the file.
bool tstring_load(std::string& str, FILE* fp);

#endif
