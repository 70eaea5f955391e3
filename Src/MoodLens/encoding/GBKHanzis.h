#ifndef QV_MOODLENS_GBKHANZIS_H
#define QV_MOODLENS_GBKHANZIS_H

// GBK to UTF-8 and GBK to Big5, one character at a time, over a table of the
// 22,046 two-byte GBK positions outside the three user-defined areas. The
// table is made once, at first use, from glibc's GBK and Big5 conversions;
// positions GBK leaves empty take the private-use code points U+E766 upwards
// in index order.

#include <cstddef>
#include <cstdint>

constexpr int kGBKHanziCount = 22046;

struct GBKHanzi {
    uint16_t big5;  // first byte high; 0: no Big5 form
    uint32_t utf8;  // bytes packed from bit 23 down; 0: no UTF-8 form
};

// The entry index of a GBK code (lead byte in bits 8..15, trail in 0..7;
// higher bits ignored), or -1 when the code has none.
int cd2sub(unsigned int nCode);
// The entry of an index from cd2sub.
const GBKHanzi& GBKHanziAt(int nIndex);

// 0 with the character's bytes and a NUL written (UTF-8: at least 4 bytes of
// room, Big5: 3); -2 for a code below 0x8000; -1 when it has no form.
int char_gbk2utf8(unsigned int nCode, char* pOut);
int char_gbk2big5(unsigned int nCode, char* pOut);

// A NUL-terminated GBK text to UTF-8. The length written (without the NUL),
// or -1 for a null text, a character without UTF-8 form, a lead byte without
// a trail, or an output that would not leave room for its NUL within
// nCapacity bytes; the characters before the failure stay written. A null
// pOut only measures (the capacity still holds).
int buffer_gbk2utf8(const char* sIn, int nCapacity, char* pOut);
// The same to Big5, without a capacity: the output is never longer than the
// input, so strlen(sIn) + 1 bytes always suffice.
int buffer_gbk2big5(const char* sIn, char* pOut);

// Whole files, byte mode: 0 when both files were opened, else -1. A pair
// without a UTF-8 form is dropped; one without a Big5 form becomes sReplace.
// A lead byte at the end of the file pairs with 0xFF (never a trail byte).
int file_gbk2utf8(const char* sInFile, const char* sOutFile);
int file_gbk2big5(const char* sInFile, const char* sOutFile, const char* sReplace);

#endif
