/*
 * Cuts a UTF-8 text into tagged words by way of a GBK segmenter, with small text and file helpers
 * beside it. ForEachSegmentedToken keeps two tables of character starts, one per encoding, and
 * through them turns the segmenter's GBK byte offsets into ranges of the original text;
 * SegmentUtf8 collects those words as copies. XmlUnescape undoes XmlEscape, and WriteFileReplacing
 * swaps in a file only once it is fully written.
 */
#include "QOB/QOBAgentUtil.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

#include "CodeTrans/CodeTrans.h"
#include "MORVALE/API/KALPE_Shared.h"
#include "Utility/Global.h"
#include "Utility/Log.h"

namespace qobagent {

namespace {

bool IsBlank(char c) { return IsTagBlank(c); }

// Bytes of the UTF-8 character at p (1 for a byte that starts none), cut to the text.
size_t Utf8Len(const std::string& s, size_t p)
{
    const unsigned char c = static_cast<unsigned char>(s[p]);
    // The lead byte's top bits give the length: 0xE4 >> 4 is 14, so three bytes. Whatever follows,
    // the result stays at least 1, so the callers' walks always move on.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (p + n > s.size()) n = s.size() - p;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[p + k]) & 0xC0) != 0x80) return 1;
    return n;
}

// A byte from 0x81 up takes the next one with it, whatever that is; at the very end of the text it
// counts as one.
size_t GbkLen(const std::string& s, size_t p)
{
    const unsigned char c = static_cast<unsigned char>(s[p]);
    return (c >= 0x81 && p + 1 < s.size()) ? 2 : 1;
}

}  // namespace

void SplitTagged(const std::string& sTagged, Tokens& vecTokens)
{
    std::string sGroup;
    ForEachTaggedToken(sTagged.data(), sTagged.size(), sGroup,
                       [&](const char* w, size_t nw, const char* t, size_t nt) { vecTokens.emplace_back(std::string(w, nw), std::string(t, nt)); });
}

void ForEachSegmentedToken(const std::string& sText, const TokenFn& fnToken)
{
    if (sText.empty()) return;
    // GBK text of as many characters as the UTF-8 text, and where each
    // character starts in both.
    std::vector<size_t> vecUtf8Start, vecGbkStart;
    std::string sGBK;
    UTF8ToANSI(sText.c_str(), sGBK);
    bool bAligned = true;
    {
        size_t u = 0, g = 0;
        while (u < sText.size() && g < sGBK.size()) {
            vecUtf8Start.push_back(u);
            vecGbkStart.push_back(g);
            u += Utf8Len(sText, u);
            g += GbkLen(sGBK, g);
        }
        // Both walks must end together, or character k of one text would not be character k of the
        // other.
        bAligned = u == sText.size() && g == sGBK.size();
    }
    if (!bAligned) {
        // Character by character: one that has no GBK form becomes "?".
        vecUtf8Start.clear();
        vecGbkStart.clear();
        sGBK.clear();
        for (size_t u = 0; u < sText.size();) {
            const size_t n = Utf8Len(sText, u);
            vecUtf8Start.push_back(u);
            vecGbkStart.push_back(sGBK.size());
            std::string sChar;
            if (n > 1) UTF8ToANSI(sText.substr(u, n).c_str(), sChar);
            else sChar = static_cast<unsigned char>(sText[u]) < 0x80 ? sText.substr(u, 1) : std::string("?");
            // Exactly one GBK character is accepted per UTF-8 character, which keeps the two
            // tables in step; an empty or longer conversion becomes "?".
            const bool bOne = !sChar.empty() && GbkLen(sChar, 0) == sChar.size();
            sGBK += bOne ? sChar : std::string("?");
            u += n;
        }
    }
    vecUtf8Start.push_back(sText.size());
    vecGbkStart.push_back(sGBK.size());

    std::vector<result_t> vecResult;
    if (!SegmentGBK(sGBK.c_str(), vecResult, true)) return;
    std::string sPos;
    size_t c = 0;  // character index
    for (const result_t& r : vecResult) {
        if (r.start < 0 || r.length <= 0) continue;
        const size_t gStart = static_cast<size_t>(r.start), gEnd = gStart + static_cast<size_t>(r.length);
        while (c + 1 < vecGbkStart.size() && vecGbkStart[c] < gStart) ++c;
        // c only moves forward, so results are expected in ascending order; one that starts inside
        // a character is skipped.
        if (vecGbkStart[c] != gStart) continue;
        // For characters of 1, 3 and 1 bytes the starts are 0, 1, 4, 5 in UTF-8 and 0, 1, 3, 4 in
        // GBK: a word at GBK offset 1 of length 2 gives c = 1 and e = 2, so bytes 1 to 3 of sText.
        size_t e = c;
        while (e + 1 < vecGbkStart.size() && vecGbkStart[e] < gEnd) ++e;
        const char* pWord = sText.data() + vecUtf8Start[c];
        const size_t nWord = vecUtf8Start[e] - vecUtf8Start[c];
        c = e;
        bool bBlank = true;
        for (size_t k = 0; k < nWord && bBlank; ++k) bBlank = IsBlank(pWord[k]);
        if (bBlank) continue;
        sPos.clear();
        if (r.sPOS[0]) {
            sPos += '/';
            sPos += r.sPOS;
        }
        // The tag points into sPos, which the next word overwrites, so fnToken must copy what it
        // keeps.
        fnToken(pWord, nWord, sPos.data(), sPos.size());
    }
}

std::string SegmentUtf8(const std::string& sText, Tokens& vecTokens, bool bTagged)
{
    vecTokens.clear();
    std::string sTagged;
    ForEachSegmentedToken(sText, [&](const char* w, size_t nw, const char* t, size_t nt) {
        if (bTagged) {
            if (!sTagged.empty()) sTagged += ' ';
            sTagged.append(w, nw);
            sTagged.append(t, nt);
        }
        vecTokens.emplace_back(std::string(w, nw), std::string(t, nt));
    });
    return sTagged;
}

std::string XmlEscape(const std::string& s)
{
    std::string r;
    r.reserve(s.size());
    for (char c : s) {
        if (c == '&') r += "&amp;";
        else if (c == '<') r += "&lt;";
        else if (c == '>') r += "&gt;";
        else r += c;
    }
    return r;
}

// A single pass that does not read its own output again: "&amp;lt;" becomes "&lt;", not "<". Other
// entities are copied as they stand.
std::string XmlUnescape(const std::string& s)
{
    std::string r;
    r.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            if (s.compare(i, 5, "&amp;") == 0) {
                r += '&';
                i += 4;
                continue;
            }
            if (s.compare(i, 4, "&lt;") == 0) {
                r += '<';
                i += 3;
                continue;
            }
            if (s.compare(i, 4, "&gt;") == 0) {
                r += '>';
                i += 3;
                continue;
            }
        }
        r += s[i];
    }
    return r;
}

bool WriteFileReplacing(const std::string& sFile, const std::string& sText)
{
    // One temporary name per process and thread: agents of several threads
    // may replace the same shared file.
    const std::string sTemp = sFile + ".tmp" + std::to_string(getpid()) + "_" +
                              std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id()));
    FILE* fp = std::fopen(sTemp.c_str(), "wb");
    if (!fp) return false;
    const bool bOk = std::fwrite(sText.data(), 1, sText.size(), fp) == sText.size();
    // fclose stands first so that the file is closed even after a short write, and because it can
    // report a failed flush. The rename runs only when both went well; until then sFile keeps its
    // old content.
    if (std::fclose(fp) != 0 || !bOk || std::rename(sTemp.c_str(), sFile.c_str()) != 0) {
        std::remove(sTemp.c_str());
        return false;
    }
    return true;
}

void FailedWriting(const std::string& sFile)
{
    g_sLastErrorMessage.SetWithHostText("Failed writing file ", sFile);
    // The log text is taken from the message just set, so the order matters.
    WriteError(g_sLastErrorMessage.str(), g_sDefaultDir.c_str());
}

}  // namespace qobagent
