#ifndef QV_UTILITY_GLOBAL_H
#define QV_UTILITY_GLOBAL_H

// Process-wide settings of one library. Every deliverable links its own copy
// of the core, so each library holds its own instance of each of these.

#include <cstddef>
#include <mutex>
#include <ostream>
#include <string>

class CBufferManager;

// The last error text. Any thread may fail and set it while another reads it,
// so every assignment and every read copies the text under a lock.
class CLastErrorText {
public:
    CLastErrorText& operator=(const std::string& sText);
    CLastErrorText& operator=(const char* sText);
    CLastErrorText& operator+=(const std::string& sText);
    CLastErrorText& operator+=(const char* sText);
    // A message holding a host's own text (a file name, say) between two
    // GBK parts: read back in UTF-8, the host's bytes stay as given.
    void SetWithHostText(const std::string& sBefore, const std::string& sHost,
                         const std::string& sAfter = std::string());

    std::string str() const;
    // The text in UTF-8 when bUTF8 (but a host's text as given), else as set.
    std::string str(bool bUTF8) const;
    operator std::string() const { return str(); }
    // A copy private to the calling thread, valid until its next c_str().
    const char* c_str() const;
    bool empty() const;
    size_t size() const;
    void clear();

    bool operator==(const std::string& sOther) const { return str() == sOther; }
    bool operator==(const char* sOther) const { return str() == (sOther ? sOther : ""); }
    bool operator!=(const std::string& sOther) const { return !(*this == sOther); }
    bool operator!=(const char* sOther) const { return !(*this == sOther); }

private:
    mutable std::mutex m_hLock;
    std::string m_sText;
    size_t m_nHostStart = 0, m_nHostLength = 0;  // the host's bytes in m_sText
};

inline std::ostream& operator<<(std::ostream& os, const CLastErrorText& text) { return os << text.str(); }

// Last error, returned strings and logging.
extern CLastErrorText g_sLastErrorMessage;  // GBK or plain ASCII
extern CBufferManager* g_pBufManager;       // null until a component start-up creates it
extern bool g_bLog;                         // false silences logs and error lines alike
extern std::string g_sLogPath;              // folder of lines written without one; fixed by the first

// Folders and encoding.
extern std::string g_sDataPath;    // Init folder + "/Data", no trailing separator
extern std::string g_sDefaultDir;  // folder given to Init, or the working folder
extern int g_nEncodeType;          // 0 GBK, 1..4 code translation, -1 detect per text

// Segmenter switches and output delimiters, filled by its Init.
extern std::string g_sTagset;
extern std::string g_sPOSDelimiter;
extern std::string g_sWordBoundary;
extern bool g_bNERPerson;
extern bool g_bPOSTagger;
extern bool g_bUserDictPrior;
// Whether a keyword or new-word list that lists nothing takes the second
// candidate as its one entry; the libraries that clear it list nothing then.
extern bool g_bKeyListFallback;
extern int g_nGranularity;  // 0 normal, 1 small

// Core-dictionary ids of the special tokens.
extern int gSent_StartID, gSent_EndID;
extern int gUnknown_x_ID, gUnknown_nr_ID, gUnknown_ns_ID, gUnknown_nt_ID;
extern int gUnknown_t_ID, gUnknown_m_ID, gUnknown_nz_ID;
extern int gQuatation_LD_ID, gQuatation_RD_ID, gQuatation_LS_ID, gQuatation_RS_ID;
extern int gPunctation_WP_ID;
extern int gOneID;

// Scratch text returned by calls with nothing to return; valid until the next
// such call in any thread.
extern std::string g_sLine;
// 1: a byte with the high bit set begins a two-byte character.
extern int g_nLangType;
// Batch progress: documents done and documents in all.
extern size_t g_iProcessCount, g_iTotalDocCount;
// The segmenter's lock.
extern std::mutex g_mutex;

// A new NUL-terminated copy of the last error, in UTF-8 when g_nEncodeType is
// 1. Owned by g_pBufManager when it exists, else by the caller (delete[]).
// Never null.
const char* GetLastErrorMsg();
// The same text as a string, in UTF-8 when bUTF8, touching no store.
std::string GetLastErrorText(bool bUTF8);

#endif
