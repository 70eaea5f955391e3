#ifndef QV_UTILITY_TEXTMATCH_H
#define QV_UTILITY_TEXTMATCH_H

// Loose comparisons that find a fragment in a document text whatever its
// spacing and markup, and a character-order similarity. GBK text; all
// positions are byte offsets.

#include <cstddef>
#include <string>

// The offset of the first occurrence of sPattern in sText at or after nFrom
// that starts on a GBK character boundary (nFrom must be one); npos when
// there is none. A plain byte search could match a trail byte followed by a
// lead byte.
size_t GBKFind(const std::string& sText, const char* sPattern, size_t nFrom = 0);

// Looks for sStrPattern in sStr from byte offset (negative counts as 0),
// skipping blanks, LF and CR on both sides. 0 for a whole match, with
// [nStart, nEnd) its bytes; when sStr ends inside a match, nEnd is the end
// of sStr, offset is reduced by nEnd and the result is the number of pattern
// bytes consumed (the match may go on in the next text); -1 when the
// pattern's first byte does not occur (or the pattern is blank).
int StrLocate(const char* sStr, const char* sStrPattern, int& nStart, int& nEnd, int& offset);

// Whether sStr1 matches the start of sStr2, skipping blanks, tabs, LF and CR
// in both, short "<...>" markup in sStr1 and short "[...]" marks in sStr2,
// over at most nMaxMatchLen matched bytes (-1: all). After a difference a
// text of 3 bytes or more is searched inside sStr2 (nStart receives where);
// else at least 4 matched ASCII bytes count as a match.
bool StrMatch(const char* sStr1, const char* sStr2, int& nStart, int nMaxMatchLen = -1);

// The longest common prefix of the two texts, blanks, CR and LF skipped in
// both, compared whole GBK character by character; prefix receives its bytes
// as they stand in sStr1 without the skipped ones. Returns its length.
int prefixMatch(const char* sStr1, const char* sStr2, std::string& prefix);

// Similarity between 0 and 1 by the order in which the characters of sStr1
// occur in sStr2.
double ComputeSim(const char* sStr1, const char* sStr2);

#endif
