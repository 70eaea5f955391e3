#ifndef QV_QOB_QOBAGENTUTIL_H
#define QV_QOB_QOBAGENTUTIL_H

// Helpers of the rule agent: tokens of tagged text, tagging a UTF-8 text
// with the shared segmenter, XML escapes and whole-file writes.

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Utility/GBKChar.h"

namespace qobagent {

typedef std::vector<std::pair<std::string, std::string>> Tokens;  // (word, "/tag")

inline bool IsTagBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// "word/tag word/tag ...": split at blanks; "[a b]/nt" groups join their
// pieces; a piece splits at its last "/" (the tag keeps the "/"). Calls
// fnToken(word, word length, tag, tag length) per token, in order, without
// copying but for groups (sGroup is their scratch text).
template <class F>
void ForEachTaggedToken(const char* s, size_t n, std::string& sGroup, F&& fnToken)
{
    const char* const pEnd = s + n;
    // The next piece (a run of non-blanks) from p on, and its last "/"
    // (null when none); false when none is left.
    const char* pSlash = nullptr;
    const auto piece = [pEnd, &pSlash](const char*& p, const char*& pPiece, size_t& nPiece) {
        while (p < pEnd && IsTagBlank(*p)) ++p;
        if (p >= pEnd) return false;
        pPiece = p;
        while (p < pEnd) {
            // Blanks are below "!": eight bytes with none below it are
            // passed at once, else the first one below it is looked at.
            if (kLittleEndian && pEnd - p >= 8) {
                uint64_t x;
                std::memcpy(&x, p, 8);
                const uint64_t nBelow = BytesBelowBang(x);
                if (!nBelow) {
                    p += 8;
                    continue;
                }
                p += __builtin_ctzll(nBelow) / 8;
            }
            if (IsTagBlank(*p)) break;
            ++p;
        }
        nPiece = static_cast<size_t>(p - pPiece);
        // Tags are short: the last "/" is looked for from the end. No byte
        // of a multi-byte character is a "/".
        pSlash = nullptr;
        for (const char* q = p; q > pPiece;)
            if (*--q == '/') {
                pSlash = q;
                break;
            }
        return true;
    };
    const char* p = s;
    const char* pPiece = nullptr;
    size_t nPiece = 0;
    while (piece(p, pPiece, nPiece)) {
        if (nPiece >= 2 && pPiece[0] == '[' && pPiece[1] != '/') {
            sGroup.assign(pPiece + 1, nPiece - 1);
            size_t nCut = std::string::npos;
            while (piece(p, pPiece, nPiece)) {
                sGroup += ' ';
                sGroup.append(pPiece, nPiece);
                const size_t nClose = sGroup.rfind(']');
                if (nClose != std::string::npos && (nClose + 1 >= sGroup.size() || sGroup[nClose + 1] != '/')) {
                    sGroup[nClose] = '/';
                    nCut = nClose;
                    break;
                }
            }
            if (nCut == std::string::npos) nCut = sGroup.rfind(']');
            if (nCut == std::string::npos) fnToken(sGroup.data(), sGroup.size(), sGroup.data(), size_t(0));
            else fnToken(sGroup.data(), nCut, sGroup.data() + nCut, sGroup.size() - nCut);
            continue;
        }
        if (!pSlash) fnToken(pPiece, nPiece, pPiece, size_t(0));
        else fnToken(pPiece, static_cast<size_t>(pSlash - pPiece), pSlash, static_cast<size_t>(pPiece + nPiece - pSlash));
    }
}

void SplitTagged(const std::string& sTagged, Tokens& vecTokens);
// Tags a UTF-8 text through the segmenter's GBK call whatever its start-up
// code; every word is the text's own bytes, cut by character counts, so a
// character GBK lacks stays as written. Returns the tagged text (empty
// unless bTagged).
std::string SegmentUtf8(const std::string& sText, Tokens& vecTokens, bool bTagged = true);
// The same tokens handed one by one to fnToken(word, length, "/tag" or
// empty, length), the word pointing into sText; nothing is kept.
typedef std::function<void(const char*, size_t, const char*, size_t)> TokenFn;
void ForEachSegmentedToken(const std::string& sText, const TokenFn& fnToken);
// "&", "<", ">" as entities, and back.
std::string XmlEscape(const std::string& s);
std::string XmlUnescape(const std::string& s);
// Writes the whole text under a temporary name and renames it over sFile;
// false (nothing replaced) when it cannot be written.
bool WriteFileReplacing(const std::string& sFile, const std::string& sText);
// A result file that cannot be written: "Failed writing file " + its name
// as the last error and in the error log.
void FailedWriting(const std::string& sFile);

}  // namespace qobagent

#endif
