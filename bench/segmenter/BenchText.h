#ifndef QV_BENCH_SEGMENTER_BENCHTEXT_H
#define QV_BENCH_SEGMENTER_BENCHTEXT_H

// The benchmarks' 5 MB of real Chinese text, one paragraph a line, UTF-8 and
// GBK: the two reference manuals first, then the zh_CN manual pages,
// repeated when they give less than 5 MB of UTF-8. Paragraphs GBK cannot
// hold and those with the translators' "^^" marks are left out. Made once
// and cached under /tmp/qv-segbench.

#include <iconv.h>
#include <sys/stat.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "Corpus.h"

namespace benchtext {

const size_t kTextSize = 5u << 20;
const char* const kCacheDir = "/tmp/qv-segbench";

inline bool IsHigh(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// Appends a wrapped line to a paragraph: Chinese on both sides of the break
// joins directly, anything else with a blank.
inline void JoinLine(std::string& sPara, const std::string& sLine)
{
    if (sLine.empty()) return;
    if (!sPara.empty() && !(IsHigh(sPara.back()) && IsHigh(sLine.front()))) sPara += ' ';
    sPara += sLine;
}

inline std::string Trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return std::string();
    const size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Table rules and other lines with nothing to read.
inline bool HasText(const std::string& s)
{
    for (char c : s)
        if (IsHigh(c) || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    return false;
}

// Paragraphs of a plain-text manual: blank lines end them.
inline void TextParagraphs(const std::string& sText, std::vector<std::string>& vecOut)
{
    std::istringstream in(sText);
    std::string sLine, sPara;
    while (std::getline(in, sLine)) {
        sLine = Trim(sLine);
        if (sLine.empty()) {
            if (!sPara.empty()) vecOut.push_back(sPara);
            sPara.clear();
            continue;
        }
        if (HasText(sLine)) JoinLine(sPara, sLine);
    }
    if (!sPara.empty()) vecOut.push_back(sPara);
}

// A roff line without its escapes: fonts and named characters dropped,
// "\-" and "\e" kept as their characters, a "\"" comment cut off.
inline std::string RoffText(const std::string& s)
{
    std::string sOut;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            sOut += s[i];
            continue;
        }
        const char c = s[++i];
        if (c == '"') break;
        if (c == 'f' || c == 's') {
            if (i + 1 < s.size() && s[i + 1] == '(') i += 3;
            else if (i + 1 < s.size() && s[i + 1] == '[') i = s.find(']', i) == std::string::npos ? s.size() : s.find(']', i);
            else ++i;
        } else if (c == '(') {
            i += 2;
        } else if (c == '*') {
            i += (i + 1 < s.size() && s[i + 1] == '(') ? 3 : 1;
        } else if (c == '-' || c == 'e' || c == ' ') {
            sOut += c == 'e' ? '\\' : c;
        }
    }
    return sOut;
}

// Paragraphs of a manual page's roff source: text lines and the words of
// font and heading macros; paragraph macros and blank lines end them.
inline void RoffParagraphs(const std::string& sPage, std::vector<std::string>& vecOut)
{
    static const char* const kTextMacros[] = {"SH", "SS", "B", "I", "BR", "BI", "IB", "IR", "RB", "RI", "SM"};
    std::istringstream in(sPage);
    std::string sLine, sPara;
    auto flush = [&]() {
        if (!sPara.empty()) vecOut.push_back(sPara);
        sPara.clear();
    };
    while (std::getline(in, sLine)) {
        if (!sLine.empty() && (sLine[0] == '.' || sLine[0] == '\'')) {
            std::string sName = sLine.substr(1, sLine.find(' ') == std::string::npos ? std::string::npos : sLine.find(' ') - 1);
            bool bText = false;
            for (const char* m : kTextMacros) bText = bText || sName == m;
            if (!bText) {
                flush();
                continue;
            }
            if (sName == "SH" || sName == "SS") flush();
            sLine = sLine.size() > sName.size() + 1 ? sLine.substr(sName.size() + 2) : std::string();
            std::string sArgs;
            for (char c : sLine)
                if (c != '"') sArgs += c;
            sLine = sArgs;
        }
        sLine = Trim(RoffText(sLine));
        if (sLine.empty()) {
            flush();
            continue;
        }
        if (HasText(sLine)) JoinLine(sPara, sLine);
    }
    flush();
}

inline std::string Gunzip(const std::string& sPath) { return corpus::ReadPage(sPath); }

inline bool ToGBK(iconv_t cd, const std::string& sIn, std::string& sOut)
{
    sOut.assign(sIn.size() + 16, '\0');
    char* pIn = const_cast<char*>(sIn.data());
    size_t nIn = sIn.size();
    char* pOut = &sOut[0];
    size_t nOut = sOut.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const bool bOk = iconv(cd, &pIn, &nIn, &pOut, &nOut) != static_cast<size_t>(-1);
    sOut.resize(sOut.size() - nOut);
    return bOk;
}

inline std::string ReadWhole(const std::string& sPath)
{
    std::ifstream in(sPath, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Corpus {
    std::vector<std::string> vecUTF8, vecGBK;
    size_t nUTF8 = 0, nGBK = 0;
    std::string sUTF8Path;
};

inline void SplitLines(const std::string& sText, std::vector<std::string>& vecOut, size_t& nBytes)
{
    std::istringstream in(sText);
    std::string sLine;
    while (std::getline(in, sLine)) {
        nBytes += sLine.size();
        vecOut.push_back(sLine);
    }
}

inline const Corpus& Text()
{
    static Corpus s_corpus;
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        Corpus& c = s_corpus;
        c.sUTF8Path = std::string(kCacheDir) + "/text.utf8";
        const std::string sGBKPath = std::string(kCacheDir) + "/text.gbk";
        std::string sUTF8 = ReadWhole(c.sUTF8Path), sGBK = ReadWhole(sGBKPath);
        if (sUTF8.size() < kTextSize || sGBK.empty()) {
            std::vector<std::string> vecParas;
            TextParagraphs(Gunzip("/usr/share/debian-reference/debian-reference.zh-cn.txt.gz"), vecParas);
            TextParagraphs(Gunzip("/usr/share/doc/maint-guide-zh-cn/maint-guide.zh-cn.txt.gz"), vecParas);
            const std::string sManDir = "/usr/share/man/zh_CN";
            for (const std::string& sPage : corpus::ListPages(sManDir))
                RoffParagraphs(Gunzip(sManDir + "/" + sPage), vecParas);
            iconv_t cd = iconv_open("GBK", "UTF-8");
            std::string sBaseUTF8, sBaseGBK, sOut;
            for (const std::string& sPara : vecParas) {
                if (sPara.find("^^") != std::string::npos || !ToGBK(cd, sPara, sOut)) continue;
                sBaseUTF8 += sPara + "\n";
                sBaseGBK += sOut + "\n";
            }
            iconv_close(cd);
            sUTF8.clear();
            sGBK.clear();
            while (!sBaseUTF8.empty() && sUTF8.size() < kTextSize) {
                sUTF8 += sBaseUTF8;
                sGBK += sBaseGBK;
            }
            // Cut both after the same paragraph.
            size_t nLines = 0, nPos = 0;
            while (nPos < sUTF8.size() && nPos < kTextSize) {
                nPos = sUTF8.find('\n', nPos) + 1;
                ++nLines;
            }
            sUTF8.resize(nPos);
            size_t nGBKPos = 0;
            for (size_t i = 0; i < nLines; ++i) nGBKPos = sGBK.find('\n', nGBKPos) + 1;
            sGBK.resize(nGBKPos);
            mkdir(kCacheDir, 0755);
            std::ofstream(c.sUTF8Path, std::ios::binary) << sUTF8;
            std::ofstream(sGBKPath, std::ios::binary) << sGBK;
        }
        SplitLines(sUTF8, c.vecUTF8, c.nUTF8);
        SplitLines(sGBK, c.vecGBK, c.nGBK);
    });
    return s_corpus;
}

}  // namespace benchtext

#endif
