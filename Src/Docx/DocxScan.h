#ifndef QV_DOCX_DOCXSCAN_H
#define QV_DOCX_DOCXSCAN_H

// Bounded substring searches over a loaded package part. Every search stays
// inside [p, end), so reading one paragraph never scans the rest of the part.

#include <cstring>
#include <string>

namespace docx {

// Sets the last error text and writes it to the error file.
void SetError(const std::string& sMsg);

inline const char* FindIn(const char* p, const char* end, const char* pat, size_t nPat) {
    if (!p || !end || p >= end || nPat == 0) return nullptr;
    return static_cast<const char*>(memmem(p, static_cast<size_t>(end - p), pat, nPat));
}

inline const char* FindIn(const char* p, const char* end, const char* pat) {
    return FindIn(p, end, pat, std::strlen(pat));
}

// A tag such as "<w:p" followed by a blank or ">", so that "<w:pPr" and
// "<w:pStyle" are passed over; rejected matches are skipped by nSkip bytes.
inline const char* FindTag(const char* p, const char* end, const char* tag, size_t nSkip = 0) {
    size_t nTag = std::strlen(tag);
    if (nSkip == 0) nSkip = 1;
    while ((p = FindIn(p, end, tag, nTag)) != nullptr) {
        const char* q = p + nTag;
        if (q < end && (*q == ' ' || *q == '>')) return p;
        p += nSkip;
    }
    return nullptr;
}

// Value of `name="..."` whose match starts in [p, end). With bCloseInside the
// closing quote must lie before end too, else up to textEnd. Returns the
// closing quote, or null (value emptied) when there is none.
inline const char* AttrIn(const char* p, const char* end, const char* textEnd, const char* name,
                          std::string& sValue, bool bCloseInside) {
    sValue.clear();
    std::string sPat = std::string(name) + "=\"";
    if (!p || !end || p >= end) return nullptr;
    // The match may run past end but must start before it.
    const char* lim = end + sPat.size() - 1;
    if (lim > textEnd) lim = textEnd;
    const char* q = FindIn(p, lim, sPat.c_str(), sPat.size());
    if (!q) return nullptr;
    const char* v = q + sPat.size();
    const char* close = FindIn(v, bCloseInside ? end : textEnd, "\"", 1);
    if (!close) return nullptr;
    sValue.assign(v, static_cast<size_t>(close - v));
    return close;
}

}  // namespace docx

#endif
