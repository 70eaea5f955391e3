#ifndef QV_CODETRANS_HTMLTEXT_H
#define QV_CODETRANS_HTMLTEXT_H

// Plain text of HTML, URL percent-decoding and the search-string normaliser.

#include <cstddef>

// The byte whose two hexadecimal digits stand at from (no validation).
char x2c(const char* from);

// Copies the input, decoding each "%" that has two more bytes after it.
// The output (at most iInPutLen bytes) is not NUL-terminated. Returns 0.
int iURIDecode(const char* pInPut, int iInPutLen, char* pOutPut, int& iOutPutLen);

// Plain text of an HTML text: tags, comments and bare script blocks become one
// blank, character references are decoded (numeric ones to UTF-8, U+FFFD for
// a number that is no character; 0 gives nothing), "%XX" is decoded ("%00"
// gives nothing) and runs of blanks collapse. iOutPutLen is the size of
// pOutPut on entry (0: no limit; then input length + 1 bytes suffice) and the
// text length on return; the output is always NUL-terminated within that
// size. Returns 0.
int vHtmlToText(const char* pInPut, int iInPutLen, char* pOutPut, int& iOutPutLen);

// Rewrites the first nLen bytes of a GBK text in place: full-width brackets,
// quotes, digits and letters to ASCII, separators to tabs, capitals to small
// letters (and, unless bQueryPaser, "," "/" "_" to tabs). NUL-terminates the
// result and returns its length (0 and nothing written when nLen is 0).
size_t str_normalization(char* sLine, size_t nLen, bool bQueryPaser);
size_t zipname_normalization(char* sLine, size_t nLen, bool bQueryPaser);

#endif
