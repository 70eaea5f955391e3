#ifndef QV_CODETRANS_CODEDETECT_H
#define QV_CODETRANS_CODEDETECT_H

// Encoding detection and conversions driven by the model "CodeTrans.model".
//
// Model layout (little-endian, no header):
//   49,152 bytes  GBK-to-Unicode table, 24,576 uint16 code points
//   49,152 bytes  Big5-to-Unicode table, same indexing
//   int32 n, then n _stTrieElem_ states of the detection automaton
// A two-byte character (lead L >= 0x80, trail T) is at index
// (T - 0x40) * 128 + (L & 0x7F) when T >= 0x41, else L & 0x7F; 0 means unmapped.

#include <atomic>
#include <cstddef>
#include <cstdint>

// Encoding codes of the CodeTrans_ functions (their own numbering, distinct
// from the Init functions' encoding code). Any other value is unhandled.
enum {
    CODETRANS_DETECT = 0,  // detect first; as an answer: undecided
    CODETRANS_UTF8 = 1,
    CODETRANS_GBK = 2,
    CODETRANS_BIG5 = 3,
    CODETRANS_WIDE = 8
};

// One state of the detection automaton, a double-array Aho-Corasick automaton
// over bytes. m_iScore: bits 20 and up, when not 0, are a direct answer; else
// the low 18 bits hold four base-20 digits, each a score + 9, for GBK, Big5,
// wide and UTF-8 (lowest digit first). kNoScore (all digits 9) means nothing.
struct _stTrieElem_ {
    int32_t m_iBase;   // transition on byte b leads to m_iBase + b
    int32_t m_iCheck;  // the state this one is entered from
    int32_t m_iFail;   // longest proper suffix that is also a state
    int32_t m_iScore;
};
static_assert(sizeof(_stTrieElem_) == 16, "file record");

constexpr int32_t kNoScore = 75789;  // 0x1280D
constexpr int kCodeTableSize = 24576;

inline int CodeTransTableIndex(unsigned char cLead, unsigned char cTrail)
{
    return cTrail >= 0x41 ? (cTrail - 0x40) * 128 + (cLead & 0x7F) : (cLead & 0x7F);
}

// The loaded model; null when none is loaded.
extern uint16_t* g_mapGBKToUnicode;
extern uint16_t* g_mapBig5ToUnicode;
extern _stTrieElem_* g_pstTrieTable;
extern int32_t g_nTrieStateCount;
// Incomplete two-byte characters met by the last GBK or Big5 to Unicode
// conversion of any thread (atomic: conversions run in many threads).
extern std::atomic<size_t> CodeTrans_iTransErrCnt;

// 0 when the whole model was read; -1 cannot open (a loaded model stays) or
// short GBK table, -2 short Big5 table, -3 no state count, -4 short or
// negative state list, -127 out of memory. After any failure but the
// unopenable file no model stays loaded.
int CodeTrans_Initialize(const char* pcModelFile);
void CodeTrans_Destroy();

// The encoding code of the first iSourLen bytes: 0 undecided (also when no
// model is loaded), 1, 2, 3, 8, or a direct answer of the model.
int CodeTrans_CodeDetect(const char* pcSour, size_t iSourLen);

// In all conversions below iSourLen is the input length in bytes and the
// input is never read past it. iDestLen is the output capacity in bytes on
// entry (0: no limit) and a hard limit: a text output keeps room for its NUL
// and is cut on a character boundary. On return it holds the output length.

// GBK (2) or Big5 (3) to UTF-16LE with the model's tables; a lead byte that
// ends the input gives FF FE and is counted in CodeTrans_iTransErrCnt. No
// terminator.
size_t GBKBig5_ToUnicode(int enCodeType, const char* pcSour, size_t iSourLen, char* pcDest, size_t& iDestLen);
// UTF-8 (1) to 32-bit units followed by two zero bytes (iDestLen unchanged),
// GBK or Big5 to UTF-16LE, wide (8) copied with a NUL byte.
size_t CodeTrans_ToUnicode(int enCodeType, const char* pcSour, size_t iSourLen, char* pcDest, size_t& iDestLen);
// To UTF-8: UTF-8 copied, GBK and Big5 converted, wide (8) read as 32-bit
// wide characters.
size_t CodeTrans_ToUtf8(int enCodeType, const char* pcSour, size_t iSourLen, char* pcDest, size_t& iDestLen);
// To GBK: UTF-8 and Big5 converted ('?' for a character without a GBK form),
// GBK copied, wide (8) read as UTF-16LE units (A1 A1 for no GBK form).
size_t CodeTrans_ToAnsi(int enCodeType, const char* pcSour, size_t iSourLen, char* pcDest, size_t& iDestLen);

#endif
