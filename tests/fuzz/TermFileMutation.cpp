// Random-mutation harness for the term scanner's file-level calls. Files of
// many kinds with the test terms hidden in them (text in GBK, UTF-8, Big5
// and UTF-16, web pages, Word packages, archives with members, mails, empty,
// binary, long and over-long files, links, odd names) are scanned line by
// line, plain and enciphered, in every scan mode; folder trees of them are
// scanned with filters on one worker and on several; enciphered result
// files are deciphered whole and damaged; statistics reports and result
// records go through the two filters with odd thresholds. Rules (exit
// status 1 when one breaks): a failed call gives its failure value and a
// last error; an enciphered result file deciphers to the plain one, a
// damaged one to the plain bytes before the damage; a report counts the
// files, lines and hit lines of the scans behind it; one worker and several
// merge the same results; nothing is written but what a call was asked to
// write (its input folder, the working folder and the temporary folder
// stay as they were). The sanitizers report the rest.
//
// Needs the generated data folder (without it the harness only says so,
// except under CI). Bounded: QV_FUZZ_SECONDS (default 4), QV_FUZZ_SEED.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../docx/DocxTestUtil.h"
#include "../termsweep/QSFixture.h"
#include "TermSweep/ScanResult.h"
#include "TermSweepAPI.h"
#include "TermTexts.h"
#include "TestSupport.h"
#include "TextCodes.h"
#include "Utility/Global.h"

namespace {

using Clock = std::chrono::steady_clock;
using qvtest::FuzzBroken;
using tstest::Exists;
namespace fs = std::filesystem;

const char kBOM[] = "\xEF\xBB\xBF";
const char kStatHead[] = "规则编号\t关键词\t类别\t权重\t命中次数\n";

// UTF-8 into another encoding; bytes it cannot take become '?'.
std::string Encode(const std::string& sUtf8, const char* sCode) { return qvtest::Recoded(sCode, "UTF-8", sUtf8, "?"); }

// ---- What a call may change ----

// Every entry under a folder (links not followed): its type, and for a file
// its size and time, with bBytes its bytes as well. Folders show by type
// only, since adding a file changes their time.
std::map<std::string, std::string> Snapshot(const std::string& sRoot, bool bBytes)
{
    std::map<std::string, std::string> map;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(sRoot, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st;
        const std::string sPath = it->path().string();
        if (lstat(sPath.c_str(), &st) != 0) continue;
        std::string sState = S_ISDIR(st.st_mode) ? "dir" : S_ISLNK(st.st_mode) ? "link" : "file";
        if (S_ISREG(st.st_mode)) {
            sState += " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                      std::to_string(st.st_mtim.tv_nsec);
            // Files too big to read each time (the sparse ones) show by size and time.
            if (bBytes && st.st_size < (8 << 20)) sState += " " + qvtest::ReadAll(sPath);
        }
        map[sPath] = sState;
    }
    return map;
}

// The changes between two snapshots outside the paths allowed (a path is
// allowed when it is one of them or lies under one) and the run logs of
// the data folder sData.
std::string Changes(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after,
                    const std::vector<std::string>& vecAllowed, const std::string& sData)
{
    auto allowed = [&](const std::string& sPath) {
        for (const std::string& s : vecAllowed)
            if (sPath == s || (sPath.compare(0, s.size(), s) == 0 && sPath[s.size()] == '/')) return true;
        return sPath.compare(0, sData.size() + 1, sData + "/") == 0 && sPath.find('/', sData.size() + 1) == std::string::npos &&
               sPath.size() > 6 && sPath.compare(sPath.size() - 6, 6, ".qslog") == 0;
    };
    std::string sChanges;
    for (const auto& e : before) {
        auto it = after.find(e.first);
        if (allowed(e.first)) continue;
        if (it == after.end())
            sChanges += "removed " + e.first + "\n";
        else if (it->second != e.second)
            sChanges += "changed " + e.first + "\n";
    }
    for (const auto& e : after)
        if (!before.count(e.first) && !allowed(e.first)) sChanges += "added " + e.first + "\n";
    return sChanges;
}

// ---- Statistics reports ----

struct CReport {
    bool bRead = false;
    long long nFiles = 0, nLines = 0, nBytes = 0, nRules = 0, nHits = 0;
    std::string sRows;   // the keyword table after its head
};

CReport ReadReport(const std::string& s)
{
    CReport r;
    auto number = [&](const char* sBefore, long long& n) {
        const size_t nAt = s.find(sBefore);
        if (nAt == std::string::npos) return false;
        char* pEnd = nullptr;
        n = std::strtoll(s.c_str() + nAt + std::strlen(sBefore), &pEnd, 10);
        return pEnd != s.c_str() + nAt + std::strlen(sBefore);
    };
    const size_t nHead = s.find(kStatHead);
    r.bRead = number("扫描的记录数:\t", r.nFiles) && number("个文件\n", r.nLines) && number("条记录\n", r.nBytes) &&
              number("命中的规则数：\t", r.nRules) && number("命中的记录数：\t", r.nHits) && nHead != std::string::npos;
    if (r.bRead) r.sRows = s.substr(nHead + std::strlen(kStatHead));
    return r;
}

std::string Describe(const CReport& r)
{
    return std::to_string(r.nFiles) + " files, " + std::to_string(r.nLines) + " lines, " + std::to_string(r.nBytes) +
           " bytes, " + std::to_string(r.nRules) + " keywords, " + std::to_string(r.nHits) + " hit lines";
}

// The report of the handle, read back; a report that cannot be had breaks a rule.
CReport Report(const std::string& sPath, int handle, const std::string& sWhat)
{
    if (QS_ScanStat(sPath.c_str(), handle) != 1) {
        FuzzBroken(sWhat + ": no report (" + QS_GetLastErrorMsg() + ")");
        return CReport();
    }
    const std::string sReport = qvtest::ReadAll(sPath);
    CReport r = ReadReport(sReport);
    if (!r.bRead) FuzzBroken(sWhat + ": a report of another form:\n" + sReport);
    long long nRows = 0;
    for (size_t n = 0, e; (e = r.sRows.find('\n', n)) != std::string::npos; n = e + 1) {
        ++nRows;
        const size_t nTab = r.sRows.rfind('\t', e);
        if (nTab == std::string::npos || nTab < n || std::atoll(r.sRows.c_str() + nTab + 1) <= 0)
            FuzzBroken(sWhat + ": a keyword row without hits: " + r.sRows.substr(n, e - n));
    }
    if (r.bRead && (r.nFiles < 0 || r.nLines < 0 || r.nBytes < 0 || r.nHits < 0 || r.nHits > r.nLines ||
                    r.nRules != nRows))
        FuzzBroken(sWhat + ": a report of " + Describe(r) + " and " + std::to_string(nRows) + " rows");
    return r;
}

// ---- Inputs ----

class CMaker : public qvtest::CFuzzRandom {
public:
    CMaker(uint32_t nSeed, const std::vector<std::string>& vecWords) : CFuzzRandom(nSeed), m_vecWords(vecWords) {}
    // Where archives are put together.
    void SetScratch(const std::string& sFolder) { m_sScratch = sFolder; }

    // Lines with the terms hidden in them (UTF-8), with odd lines between.
    std::string Body()
    {
        static const std::vector<std::string> kBreaks = {"\n", "\n", "\r\n", "\r", "\n\n", " \t\n", u8"　\n"};
        std::string s;
        for (uint32_t n = Next(12); n > 0; --n) {
            switch (Next(16)) {
            case 0:
                s += "^^" + qvtest::TermText(*this, m_vecWords) + "^^";
                break;
            case 1:
                s += qvtest::TermText(*this, m_vecWords) + std::string(1, '\0') + qvtest::TermText(*this, m_vecWords);
                break;
            case 2:
                for (uint32_t k = 200 + Next(2000); k > 0; --k) s += qvtest::TermText(*this, m_vecWords);
                break;
            default:
                s += qvtest::TermText(*this, m_vecWords);
            }
            s += Pick(kBreaks);
        }
        return s;
    }

    // A text in one of the encodings the extractor tells apart.
    std::string Encoded(const std::string& sUtf8)
    {
        switch (Next(6)) {
        case 0: return kBOM + sUtf8;
        case 1: return Encode(sUtf8, "GBK");
        case 2: return Encode(sUtf8, "BIG5");
        case 3: return "\xFF\xFE" + Encode(sUtf8, "UTF-16LE");
        default: return sUtf8;
        }
    }

    std::string Name(const std::string& sExt)
    {
        static const std::vector<std::string> kStems = {
            "a", "b", u8"走私报告", "say \"hi\"", "a b", "-n", "#1", "%s%n", "..x", "x.", "new\nline", "tab\tname",
            "semi;colon", "comma,name", "*", "?", "\xB0\xA1\xB0\xA1", u8"日本語テキスト", "x.qs", "Result", "KeyStat",
            std::string(120, 'n'), std::string(200, 'l'), ".hidden", "UPPER"};
        std::string sName = Pick(kStems);
        if (Next(3) == 0) sName += std::to_string(Next(100));
        if (sExt.empty()) return sName;
        std::string sShown = sExt;
        if (OneIn(8))
            for (char& c : sShown) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return sName + "." + sShown;
    }

    // Writes a file of a random kind into sFolder and returns its path;
    // bMembers: it may hold members (their lines are not in the count).
    std::string File(const std::string& sFolder, bool& bMembers)
    {
        bMembers = false;
        const uint32_t nKind = Next(40);
        if (nKind < 14) return Write(sFolder, "txt", Encoded(Body()));
        if (nKind < 18) return Write(sFolder, "html", Page());
        if (nKind < 22) return Write(sFolder, "docx", Package());
        if (nKind < 26) {
            bMembers = true;
            return Write(sFolder, "zip", Archive(0));
        }
        switch (nKind) {
        case 26: return Write(sFolder, "txt", "");
        case 27: {
            std::string s;
            for (uint32_t n = Next(8192); n > 0; --n) s += static_cast<char>(Next(256));
            return Write(sFolder, Pick(std::vector<std::string>{"txt", "html", "docx", "zip"}), s);
        }
        case 28: {
            // Over the size the scanner reads at all, without its bytes.
            const std::string sPath = Write(sFolder, "txt", "");
            if (truncate(sPath.c_str(), 100000001 + Next(1000)) != 0) FuzzBroken("cannot make a sparse file");
            return sPath;
        }
        case 29: {
            std::string s = Body();
            while (s.size() < (1u << 20)) s += "filler " + qvtest::TermText(*this, m_vecWords) + "\n";
            return Write(sFolder, "txt", s);
        }
        case 30: return Write(sFolder, Pick(std::vector<std::string>{"dat", "", "qs"}), Body());
        case 31:
            bMembers = true;
            return Write(sFolder, "eml",
                         "Subject: " + qvtest::TermText(*this, m_vecWords) +
                             "\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + Body());
        case 32: return Write(sFolder, "pdf", "%PDF-1.4\n" + Body());
        case 33: {
            std::string s = Package();
            return Write(sFolder, "docx", s.substr(0, Next(static_cast<uint32_t>(s.size()))));
        }
        case 34: {
            bMembers = true;
            std::string s = Archive(0);
            s[Next(static_cast<uint32_t>(s.size()))] ^= static_cast<char>(1 + Next(255));
            return Write(sFolder, "zip", s);
        }
        default: return Write(sFolder, Pick(std::vector<std::string>{"txt", "htm", "xml"}), Encoded(Body()));
        }
    }

    // A folder tree of files under sRoot; every path in it goes into vecFiles.
    void Tree(const std::string& sRoot, const std::string& sFolder, int nDepth, std::vector<std::string>& vecFiles)
    {
        mkdir(sFolder.c_str(), 0755);
        for (uint32_t n = 1 + Next(6); n > 0; --n) {
            const uint32_t nKind = Next(16);
            if (nKind < 2 && nDepth < 3) {
                Tree(sRoot, sFolder + "/" + Name(""), nDepth + 1, vecFiles);
            } else if (nKind == 2 && !vecFiles.empty()) {
                // The same name in another folder, or a link to a file.
                const std::string sOther = Pick(vecFiles);
                const std::string sName = sOther.substr(sOther.rfind('/') + 1);
                const std::string sHere = sFolder + "/" + (OneIn(2) ? sName : "link." + sName);
                if (!Exists(sHere)) {
                    if (sHere.find("/link.") != std::string::npos)
                        symlink(sOther.c_str(), sHere.c_str());
                    else
                        qvtest::WriteAll(sHere, qvtest::ReadAll(sOther));
                    vecFiles.push_back(sHere);
                }
            } else if (nKind == 3) {
                // A dangling link and one back to the tree's root.
                symlink((sFolder + "/absent.txt").c_str(), (sFolder + "/dangling.txt").c_str());
                symlink(sRoot.c_str(), (sFolder + "/loop").c_str());
            } else {
                bool bMembers = false;
                vecFiles.push_back(File(sFolder, bMembers));
            }
        }
    }

    // Damage to a file's bytes; the bytes before nIntact stay.
    std::string Damage(const std::string& s, size_t& nIntact)
    {
        std::string d = s;
        const size_t nAt = Next(static_cast<uint32_t>(s.size() + 1));
        nIntact = nAt;
        switch (Next(6)) {
        case 0:
            d.resize(nAt);
            break;
        case 1:
            if (nAt < d.size()) d[nAt] = static_cast<char>(d[nAt] ^ (1 << Next(8)));
            break;
        case 2:
            d.erase(nAt, 1 + Next(40));
            break;
        case 3:
            d.insert(nAt, s.substr(Next(static_cast<uint32_t>(s.size() + 1)), Next(300)));
            break;
        case 4:
            for (uint32_t n = 1 + Next(64); n > 0; --n) d.insert(d.begin() + static_cast<long>(nAt), static_cast<char>(Next(256)));
            break;
        default:
            d.insert(nAt, std::string(1 + Next(3), '\n'));
            break;
        }
        return d;
    }

private:
    std::string Write(const std::string& sFolder, const std::string& sExt, const std::string& sData)
    {
        std::string sPath;
        do
            sPath = sFolder + "/" + Name(sExt);
        while (Exists(sPath));
        qvtest::WriteAll(sPath, sData);
        return sPath;
    }

    std::string Page()
    {
        std::string sText = Body();
        for (size_t n = 0; (n = sText.find('\n', n)) != std::string::npos; n += 5) sText.replace(n, 1, "<br>\n");
        const bool bGBK = OneIn(2);
        const std::string sPage = std::string("<html><head><meta charset=\"") + (bGBK ? "gbk" : "utf-8") +
                                  "\"><title>" + qvtest::TermText(*this, m_vecWords) + "</title><script>var a='" +
                                  qvtest::TermText(*this, m_vecWords) + "';</script></head><body><p>&#36208;&#x79c1;" +
                                  u8"&amp;&lt;&#0;&#99999999;" + sText + "</p></body></html>";
        return bGBK ? Encode(sPage, "GBK") : sPage;
    }

    std::string Package()
    {
        std::string sBody;
        std::string sText = Body();
        for (size_t n = 0, e; n < sText.size(); n = e + 1) {
            e = sText.find('\n', n);
            if (e == std::string::npos) e = sText.size();
            std::string sPara = sText.substr(n, e - n);
            // Text the XML may not hold as it stands.
            for (size_t k = 0; (k = sPara.find_first_of("<&\0", k, 3)) != std::string::npos;) sPara.erase(k, 1);
            sBody += docxtest::Para(sPara);
        }
        return ZipBytes({{"word/document.xml", docxtest::DocumentXml(sBody)}});
    }

    // A zip of members: texts, pages, packages, archives, a name that climbs out.
    std::string Archive(int nDepth)
    {
        docxtest::Entries entries;
        for (uint32_t n = Next(4); n > 0; --n) {
            switch (Next(nDepth < 2 ? 6 : 4)) {
            case 0: entries.push_back({Name("html"), Page()}); break;
            case 1: entries.push_back({"sub/" + Name("docx"), Package()}); break;
            case 2: entries.push_back({Pick(std::vector<std::string>{"../out.txt", "/abs.txt", "a/../../b.txt"}), Body()}); break;
            case 3: entries.push_back({Name("txt"), Encoded(Body())}); break;
            default: entries.push_back({Name("zip"), Archive(nDepth + 1)}); break;
            }
        }
        return ZipBytes(entries);
    }

    std::string ZipBytes(const docxtest::Entries& entries)
    {
        const std::string sTemp = m_sScratch + "/zip." + std::to_string(m_nZips++);
        if (!docxtest::WriteZip(sTemp, entries)) FuzzBroken("cannot write a zip");
        std::string s = qvtest::ReadAll(sTemp);
        unlink(sTemp.c_str());
        return s;
    }

    const std::vector<std::string>& m_vecWords;
    std::string m_sScratch;
    long m_nZips = 0;
};

// ---- Rules ----

// A plain result file: the mark under a converting code, then records of
// one JSON line and an empty line each. The records, or none when broken.
std::vector<_tScanResult> PlainRecords(const std::string& sData, bool bMarked, const std::string& sWhat)
{
    const size_t nStart = bMarked ? 3 : 0;
    if (bMarked && sData.compare(0, 3, kBOM) != 0) FuzzBroken(sWhat + ": a result file without its mark");
    std::vector<_tScanResult> vec;
    for (size_t n = nStart, e; n < sData.size(); n = e + 2) {
        e = sData.find('\n', n);
        _tScanResult r;
        if (e == std::string::npos || sData.compare(e, 2, "\n\n") != 0 || !r.ReadJson(sData.substr(n, e - n).c_str())) {
            FuzzBroken(sWhat + ": a result file that is not records:\n" + sData.substr(n, 2000));
            return {};
        }
        vec.push_back(r);
    }
    return vec;
}

// The failure a call gave: its value and a last error.
void ExpectFailure(bool bFailed, const std::string& sWhat)
{
    if (!bFailed) {
        FuzzBroken(sWhat + ": did not fail");
        return;
    }
    if (!*QS_GetLastErrorMsg()) FuzzBroken(sWhat + ": failed without a last error");
}

// "Result.xls" as lines without their running number, sorted: what one
// worker and several must both give.
std::vector<std::string> TableLines(const std::string& sFolder)
{
    const std::string sTable = qvtest::ReadAll(sFolder + "/Result.xls");
    std::vector<std::string> vec;
    for (size_t n = 0, e; n < sTable.size(); n = e + 1) {
        e = sTable.find('\n', n);
        if (e == std::string::npos) e = sTable.size();
        const std::string sLine = sTable.substr(n, e - n);
        vec.push_back(sLine.substr(std::min(sLine.size(), sLine.find('\t') + 1)));
    }
    std::sort(vec.begin(), vec.end());
    return vec;
}

// The files under a folder whose names end in sSuffix, by path under it, with their bytes.
std::map<std::string, std::string> FilesEnding(const std::string& sFolder, const std::string& sSuffix)
{
    std::map<std::string, std::string> map;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(sFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string sPath = it->path().string();
        if (it->is_regular_file() && sPath.size() >= sSuffix.size() &&
            sPath.compare(sPath.size() - sSuffix.size(), sSuffix.size(), sSuffix) == 0)
            map[sPath.substr(sFolder.size())] = qvtest::ReadAll(sPath);
    }
    return map;
}

std::string Quote(const std::string& s) { return s.size() > 3000 ? s.substr(0, 3000) + "..." : s; }

class CHarness {
public:
    CHarness(CMaker& rng, const tstest::QSStart& qs, int nCode) : m_rng(rng), m_qs(qs), m_nCode(nCode) {}

    void Round(long nRound)
    {
        m_sRound = m_qs.folder.dir.File("r" + std::to_string(nRound));
        mkdir(m_sRound.c_str(), 0755);
        const uint32_t nKind = m_rng.Next(8);
        if (nKind < 4)
            LineRound();
        else if (nKind < 7)
            FolderRound();
        else
            OddCalls();
        if (m_rng.OneIn(2)) Filters();
        std::error_code ec;
        fs::remove_all(m_sRound, ec);
        // Logs of runs into folders now gone; each merge reads them all.
        for (const std::string& sLog : tstest::Names(m_qs.folder.Data(), ".qslog")) unlink(m_qs.folder.Data(sLog).c_str());
    }

    long m_nLines = 0, m_nRecords = 0, m_nFolders = 0, m_nFolderFiles = 0, m_nDeciphered = 0, m_nFiltered = 0;

private:
    std::map<std::string, std::string> Before() const { return Snapshot(m_qs.folder.dir.Path(), false); }
    void After(const std::map<std::string, std::string>& before, const std::vector<std::string>& vecAllowed,
               const std::string& sWhat) const
    {
        const std::string sChanges = Changes(before, Before(), vecAllowed, m_qs.folder.Data());
        if (!sChanges.empty()) FuzzBroken(sWhat + " wrote where it was not asked to:\n" + sChanges);
    }

    // Files scanned line by line on a fresh instance, plain and enciphered;
    // the instance's report must count them.
    void LineRound()
    {
        const std::string sIn = m_sRound + "/in", sPlain = m_sRound + "/plain", sCipher = m_sRound + "/cipher";
        for (const std::string& s : {sIn, sPlain, sCipher}) mkdir(s.c_str(), 0755);
        const int nSet = m_rng.OneIn(4) ? 1 : 0;
        const int h = QS_NewInstance(nSet);
        if (h < 0) {
            FuzzBroken(std::string("no new instance: ") + QS_GetLastErrorMsg());
            return;
        }
        long long nFiles = 0, nLines = 0, nHits = 0;
        bool bExact = true;
        std::map<std::string, std::string> mapPlain;   // cipher path -> plain bytes
        for (uint32_t n = 1 + m_rng.Next(3); n > 0; --n) {
            bool bMembers = false;
            const std::string sFile = m_rng.File(sIn, bMembers);
            const std::string sName = std::to_string(mapPlain.size()) + ".qs";
            const std::string sOut = sPlain + "/" + sName, sOutCipher = sCipher + "/" + sName;
            static const int kModes[] = {0, 0, 1, 2, 3, -1, 9};
            const int nMode = kModes[m_rng.Next(7)];
            const std::string sWhat = "QS_ScanLine of " + sFile + " in mode " + std::to_string(nMode);
            const auto before = Before();
            g_sLastErrorMessage.clear();
            const int nPlain = QS_ScanLine(sFile.c_str(), sOut.c_str(), h, 0, nMode);
            if (nPlain < 0) ExpectFailure(nPlain == -1, sWhat);
            const int nCipher = QS_ScanLine(sFile.c_str(), sOutCipher.c_str(), h, 1, nMode);
            After(before, {sOut, sOutCipher}, sWhat);
            if (nPlain != nCipher) FuzzBroken(sWhat + ": " + std::to_string(nPlain) + " lines plain, " +
                                              std::to_string(nCipher) + " enciphered");
            if (nPlain < 0) {
                if (Exists(sOut) || Exists(sOutCipher)) FuzzBroken(sWhat + ": a result file for a file without text");
                continue;
            }
            nFiles += 2;
            nLines += 2 * nPlain;
            bExact = bExact && !bMembers;
            const std::string sData = qvtest::ReadAll(sOut);
            const std::vector<_tScanResult> vec = PlainRecords(sData, m_nCode != 0, sWhat);
            nHits += 2 * static_cast<long long>(vec.size());
            m_nLines += nPlain;
            m_nRecords += static_cast<long>(vec.size());
            for (const _tScanResult& r : vec)
                if (r.line_id < 1 || (!bMembers && r.line_id > nPlain))
                    FuzzBroken(sWhat + ": line " + std::to_string(r.line_id) + " of " + std::to_string(nPlain));
            const std::string sEnciphered = qvtest::ReadAll(sOutCipher);
            if (sEnciphered.size() != sData.size() || (!vec.empty() && sEnciphered == sData))
                FuzzBroken(sWhat + ": an enciphered file of " + std::to_string(sEnciphered.size()) + " bytes for " +
                           std::to_string(sData.size()) + " plain");
            mapPlain[sOutCipher] = sData;
            if (!vec.empty()) m_sLastPlain = sData;
            if (!vec.empty()) m_vecRecords = vec;
        }
        const std::string sReport = m_sRound + "/KeyStat.xls";
        const CReport r = Report(sReport, h, "the line scans' report");
        // A mode other than 0 and 3 reads the text unconverted, so it may count
        // other keywords but never other lines.
        if (r.bRead && (r.nFiles < nFiles || (bExact && r.nFiles != nFiles) || r.nLines < nLines ||
                        (bExact && r.nLines != nLines) || r.nHits != nHits))
            FuzzBroken("the report of line scans of " + std::to_string(nFiles) + " files, " + std::to_string(nLines) +
                       " lines and " + std::to_string(nHits) + " hit lines says " + Describe(r));
        m_sLastReport = qvtest::ReadAll(sReport);
        if (m_rng.OneIn(3)) AddStat(h, nSet, r);
        Decipher(sCipher, mapPlain);
        QS_DeleteInstance(h);
    }

    // Instance 0 takes the instance's counts (its table only those of keywords of its own set).
    void AddStat(int h, int nSet, const CReport& r)
    {
        const std::string sFirst = m_sRound + "/first.xls", sAdded = m_sRound + "/added.xls";
        const CReport before = Report(sFirst, 0, "instance 0's report");
        if (QS_ScanAddStat(sAdded.c_str(), h) != 1) FuzzBroken("QS_ScanAddStat failed");
        const CReport after = Report(sFirst, 0, "instance 0's report");
        if (before.bRead && after.bRead &&
            (after.nFiles != before.nFiles + r.nFiles || after.nLines != before.nLines + r.nLines ||
             after.nBytes != before.nBytes + r.nBytes || after.nHits != before.nHits + r.nHits ||
             after.nRules < std::max(before.nRules, nSet == 0 ? r.nRules : 0)))
            FuzzBroken("instance 0 had " + Describe(before) + ", took " + Describe(r) + " and has " + Describe(after));
    }

    // The enciphered files deciphered, then damaged copies of them.
    void Decipher(const std::string& sCipher, const std::map<std::string, std::string>& mapPlain)
    {
        if (mapPlain.empty()) return;
        const std::string sOut = m_sRound + "/deciphered";
        auto decrypt = [&](const std::string& sFolder, size_t nFiles, const char* sWhat) {
            const auto before = Before();
            g_sLastErrorMessage.clear();
            const int n = QS_Decrypt(sFolder.c_str(), sOut.c_str());
            After(before, {sOut}, sWhat);
            if (n != static_cast<int>(nFiles))
                FuzzBroken(std::string(sWhat) + ": " + std::to_string(n) + " of " + std::to_string(nFiles) + " files (" +
                           QS_GetLastErrorMsg() + ")");
            m_nDeciphered += n;
        };
        decrypt(sCipher, mapPlain.size(), "QS_Decrypt of whole files");
        for (const auto& e : mapPlain) {
            const std::string sName = e.first.substr(e.first.rfind('/') + 1);
            if (qvtest::ReadAll(sOut + "/" + sName + ".txt") != e.second)
                FuzzBroken("a deciphered file that is not the plain one:\n" + Quote(e.second));
        }
        const std::string sDamaged = m_sRound + "/damaged";
        mkdir(sDamaged.c_str(), 0755);
        std::map<std::string, std::pair<std::string, size_t>> mapExpected;
        for (const auto& e : mapPlain) {
            size_t nIntact = 0;
            const std::string sBytes = m_rng.Damage(qvtest::ReadAll(e.first), nIntact);
            const std::string sName = std::to_string(mapExpected.size()) + ".qs";
            qvtest::WriteAll(sDamaged + "/" + sName, sBytes);
            // A damaged mark deciphers the mark's bytes too.
            if (m_nCode != 0 && nIntact < 3) nIntact = 0;
            mapExpected[sName] = {e.second, nIntact};
        }
        decrypt(sDamaged, mapExpected.size(), "QS_Decrypt of damaged files");
        for (const auto& e : mapExpected) {
            const std::string sGot = qvtest::ReadAll(sOut + "/" + e.first + ".txt");
            const size_t nIntact = std::min(e.second.second, e.second.first.size());
            if (sGot.compare(0, nIntact, e.second.first, 0, nIntact) != 0)
                FuzzBroken("a damaged file deciphered other bytes before the damage at " + std::to_string(nIntact) +
                           ":\n" + Quote(sGot) + "\nplain:\n" + Quote(e.second.first));
        }
    }

    // A folder tree scanned on one worker and on several into two folders
    // that hold the same foreign result files.
    void FolderRound()
    {
        const std::string sSource = m_sRound + "/src";
        std::vector<std::string> vecFiles;
        m_rng.Tree(sSource, sSource, 0, vecFiles);
        static const std::vector<std::string> kFilters = {
            "", "", "", "txt", "txt;html;docx", "TXT;Zip", "*", ";;", "docx", "zip;eml;pdf", "qs", "nosuch", "*.txt;.html", "txt;"};
        const std::string sFilter = m_rng.Pick(kFilters);
        const int nThreads = 2 + static_cast<int>(m_rng.Next(3));
        const bool bEncript = m_rng.OneIn(3);
        static const int kModes[] = {0, 0, 0, 0, 2, 3, -1};
        const int nMode = kModes[m_rng.Next(7)];
        const std::string sOne = m_sRound + "/one", sMany = m_sRound + "/many";
        std::map<std::string, std::string> mapForeign;
        if (m_rng.OneIn(3)) {
            size_t nIntact = 0;
            if (!m_sLastPlain.empty()) mapForeign["/foreign.qs"] = m_sLastPlain;
            if (!m_sLastPlain.empty()) mapForeign["/sub/damaged.qs"] = m_rng.Damage(m_sLastPlain, nIntact);
            mapForeign["/empty.qs"] = "";
            mapForeign["/KeyStat.xls.qs"] = m_sLastReport;
            for (const std::string& sDest : {sOne, sMany}) {
                mkdir(sDest.c_str(), 0755);
                mkdir((sDest + "/sub").c_str(), 0755);
                for (const auto& e : mapForeign) qvtest::WriteAll(sDest + e.first, e.second);
            }
        }
        const std::string sWhat = "QS_ScanDir of " + std::to_string(vecFiles.size()) + " files, filter \"" + sFilter +
                                  "\", mode " + std::to_string(nMode) + (bEncript ? ", enciphered" : "");
        const auto source = Snapshot(sSource, true);
        const auto before = Before();
        g_sLastErrorMessage.clear();
        const int nOne = QS_ScanDir(sSource.c_str(), sOne.c_str(), sFilter.c_str(), 1, bEncript, nMode);
        if (nOne == 0) ExpectFailure(true, sWhat);
        const CReport one = ReadReport(qvtest::ReadAll(sOne + "/KeyStat.xls"));
        g_sLastErrorMessage.clear();
        const int nMany = Many(sSource, sMany, sFilter, nThreads, bEncript, nMode);
        if (nMany == 0) ExpectFailure(true, sWhat + " on " + std::to_string(nThreads) + " workers");
        After(before, {sOne, sMany, m_sRound + "/beside.txt", m_sRound + "/beside.qs", m_sRound + "/beside"}, sWhat);
        if (Snapshot(sSource, true) != source) FuzzBroken(sWhat + ": its input folder changed");
        ++m_nFolders;
        m_nFolderFiles += std::max(nOne, 0);
        if (nOne != nMany)
            FuzzBroken(sWhat + ": " + std::to_string(nOne) + " files on one worker, " + std::to_string(nMany) + " on " +
                       std::to_string(nThreads));
        for (const auto& e : mapForeign)
            for (const std::string& sDest : {sOne, sMany})
                if (qvtest::ReadAll(sDest + e.first) != e.second || !Exists(sDest + e.first))
                    FuzzBroken(sWhat + ": a foreign result file changed: " + sDest + e.first);
        if (nOne <= 0) return;

        if (TableLines(sOne) != TableLines(sMany))
            FuzzBroken(sWhat + ": one worker merged\n" + Quote(qvtest::ReadAll(sOne + "/Result.xls")) + "\n" +
                       std::to_string(nThreads) + " merged\n" + Quote(qvtest::ReadAll(sMany + "/Result.xls")));
        const CReport many = ReadReport(qvtest::ReadAll(sMany + "/KeyStat.xls"));
        if (!one.bRead || !many.bRead || one.nFiles != many.nFiles || one.nLines != many.nLines ||
            one.nBytes != many.nBytes || one.nHits != many.nHits || one.sRows != many.sRows)
            FuzzBroken(sWhat + ": one worker's report " + Describe(one) + ", " + std::to_string(nThreads) + " workers' " +
                       Describe(many));
        if (one.bRead && (one.nFiles < 0 || one.nLines < 0 || one.nHits < 0 || one.nHits > one.nLines))
            FuzzBroken(sWhat + ": a report of " + Describe(one));
        const auto cipherOne = FilesEnding(sOne, ".qs"), cipherMany = FilesEnding(sMany, ".qs");
        if (nMode == 0) {
            // Plain result files are merged and go; enciphered ones stay, the same from every worker count.
            std::map<std::string, std::string> mapOwn = cipherOne;
            for (const auto& e : mapForeign) mapOwn.erase(e.first);
            if (!bEncript && !mapOwn.empty()) FuzzBroken(sWhat + ": a plain result file stayed: " + mapOwn.begin()->first);
            if (bEncript && cipherOne != cipherMany) FuzzBroken(sWhat + ": other enciphered files on several workers");
        }
        if (bEncript && nMode == 0 && !cipherOne.empty()) {
            const std::string sOut = m_sRound + "/deciphered";
            const int n = QS_Decrypt(sOne.c_str(), sOut.c_str());
            m_nDeciphered += std::max(n, 0);
            // Same-named files in subfolders each get an output of their own.
            if (n != static_cast<int>(cipherOne.size()) || FilesEnding(sOut, ".txt").size() != cipherOne.size())
                FuzzBroken(sWhat + ": QS_Decrypt gave " + std::to_string(n) + " of " + std::to_string(cipherOne.size()) +
                           " (" + QS_GetLastErrorMsg() + ")");
        }
        // A finished run leaves nothing to resume.
        g_sLastErrorMessage.clear();
        ExpectFailure(QS_ScanDir("", sOne.c_str(), sFilter.c_str(), nThreads, bEncript, nMode) == 0,
                      sWhat + ", resumed when finished");
        if (m_rng.OneIn(3)) Merge(sMany, cipherMany, sWhat);
    }

    // The scan on several workers; now and then with a line scan and a
    // deciphering run beside it, or as a run without workers resumed.
    int Many(const std::string& sSource, const std::string& sDest, const std::string& sFilter, int nThreads,
             bool bEncript, int nMode)
    {
        switch (m_rng.Next(6)) {
        case 0: {
            int n = 0;
            std::thread scan([&] { n = QS_ScanDir(sSource.c_str(), sDest.c_str(), sFilter.c_str(), nThreads, bEncript, nMode); });
            const std::string sBeside = m_sRound + "/beside.qs";
            const std::string sText = m_rng.Body() + u8"警方在边境查获一批走私枪支。\n";
            const std::string sFile = m_sRound + "/beside.txt";
            qvtest::WriteAll(sFile, sText);
            const int nLines = QS_ScanLine(sFile.c_str(), sBeside.c_str(), 0, 0, 0);
            // The run may be under way or not; a refused one says why.
            const std::string sOut = m_sRound + "/beside";
            if (QS_Decrypt(sSource.c_str(), sOut.c_str()) == 0 && !FilesEnding(sSource, ".qs").empty() &&
                std::string(QS_GetLastErrorMsg()).empty())
                FuzzBroken("a refused QS_Decrypt beside a folder scan without a last error");
            scan.join();
            // A run refused because the deciphering run held the walker goes again.
            if (n == 0) n = QS_ScanDir(sSource.c_str(), sDest.c_str(), sFilter.c_str(), nThreads, bEncript, nMode);
            if (nLines < 1 || PlainRecords(qvtest::ReadAll(sBeside), m_nCode != 0, "a line scan beside a folder scan").empty())
                FuzzBroken("a line scan beside a folder scan gave " + std::to_string(nLines) + " lines");
            return n;
        }
        case 1: {
            const int n = QS_ScanDir(sSource.c_str(), sDest.c_str(), sFilter.c_str(), 0, bEncript, nMode);
            if (n <= 0) return n;
            return QS_ScanDir("", sDest.c_str(), "", nThreads, bEncript, 0);
        }
        default:
            return QS_ScanDir(sSource.c_str(), sDest.c_str(), sFilter.c_str(), nThreads, bEncript, nMode);
        }
    }

    // What a scan's own merge left (enciphered, foreign and damaged result
    // files) a merge of its own leaves too.
    void Merge(const std::string& sDest, const std::map<std::string, std::string>& mapBefore, const std::string& sWhat)
    {
        const auto before = Before();
        QS_MergeResult(sDest.c_str());
        After(before, {sDest}, "QS_MergeResult");
        if (FilesEnding(sDest, ".qs") != mapBefore)
            FuzzBroken(sWhat + ": QS_MergeResult removed or changed result files");
        if (!Exists(sDest + "/Result.xls") || !Exists(sDest + "/KeyStat.xls"))
            FuzzBroken(sWhat + ": QS_MergeResult wrote no table");
    }

    // Calls with arguments that cannot work: each gives its failure value
    // and a last error.
    void OddCalls()
    {
        const std::string sFile = m_sRound + "/odd.txt", sStat = m_sRound + "/odd.xls";
        qvtest::WriteAll(sFile, u8"警方在边境查获一批走私枪支。\n");
        qvtest::WriteAll(sStat, std::string(kStatHead) + "1\t走私\t违法\t40\t1\n");
        const std::string sFolder = m_sRound, sUnder = sFile + "/x.qs", sAbsent = m_sRound + "/absent/x";
        const int hDeleted = QS_NewInstance(0);
        QS_DeleteInstance(hDeleted);
        const int kHandles[] = {-1, hDeleted, 1 << 30, std::numeric_limits<int>::min()};
        const int hBad = kHandles[m_rng.Next(4)];
        struct Case {
            const char* sWhat;
            std::function<bool()> call;
        };
        const std::vector<Case> cases = {
            {"QS_ScanLine of no file", [&] { return QS_ScanLine(nullptr, sUnder.c_str(), 0, 0, 0) == -1; }},
            {"QS_ScanLine of a folder", [&] { return QS_ScanLine(sFolder.c_str(), sUnder.c_str(), 0, 1, 0) == -1; }},
            {"QS_ScanLine into no file", [&] { return QS_ScanLine(sFile.c_str(), nullptr, 0, 0, 2) == -1; }},
            {"QS_ScanLine into a folder", [&] { return QS_ScanLine(sFile.c_str(), sFolder.c_str(), 0, 0, 0) == -1; }},
            {"QS_ScanLine under a file", [&] { return QS_ScanLine(sFile.c_str(), sUnder.c_str(), 0, 1, 3) == -1; }},
            {"QS_ScanLine into an absent folder", [&] { return QS_ScanLine(sFile.c_str(), sAbsent.c_str(), 0, 0, 0) == -1; }},
            {"QS_ScanLine on a bad handle", [&] { return QS_ScanLine(sFile.c_str(), sUnder.c_str(), hBad, 0, 0) == 0; }},
            {"QS_ScanFile on a bad handle", [&] { return QS_ScanFile(sFile.c_str(), hBad) == nullptr; }},
            {"QS_ScanStat into no file", [&] { return QS_ScanStat(nullptr, 0) == 0; }},
            {"QS_ScanStat into a folder", [&] { return QS_ScanStat(sFolder.c_str(), 0) == 0; }},
            {"QS_ScanStat under a file", [&] { return QS_ScanStat(sUnder.c_str(), 0) == 0; }},
            {"QS_ScanStat on a bad handle", [&] { return QS_ScanStat(sAbsent.c_str(), hBad) == 0; }},
            {"QS_ScanAddStat on a bad handle", [&] { return QS_ScanAddStat(sAbsent.c_str(), hBad) == 0; }},
            {"QS_ScanDir of an absent folder", [&] { return QS_ScanDir(sAbsent.c_str(), sFolder.c_str(), "", 2, 0, 0) == 0; }},
            {"QS_ScanDir of a file", [&] { return QS_ScanDir(sFile.c_str(), (sFolder + "/d").c_str(), "", 2, 0, 0) == 0; }},
            {"QS_ScanDir into no folder", [&] { return QS_ScanDir(sFolder.c_str(), nullptr, "", 1, 0, 0) == 0; }},
            {"QS_ScanDir under a file", [&] { return QS_ScanDir(sFolder.c_str(), sUnder.c_str(), "txt", 3, 1, 0) == 0; }},
            {"QS_ScanDir resumed into a fresh folder", [&] { return QS_ScanDir(nullptr, (sFolder + "/d").c_str(), "", 1, 0, 0) == 0; }},
            {"QS_Decrypt of no folder", [&] { return QS_Decrypt(nullptr, sFolder.c_str()) == 0; }},
            {"QS_Decrypt under a file", [&] { return QS_Decrypt(sFolder.c_str(), sUnder.c_str()) == 0; }},
            {"QS_StatResultFilter of no file", [&] { return QS_StatResultFilter(nullptr, sUnder.c_str(), 0) == 0; }},
            {"QS_StatResultFilter into no file", [&] { return QS_StatResultFilter(sStat.c_str(), nullptr, 0) == 0; }},
            {"QS_StatResultFilter of a text", [&] { return QS_StatResultFilter(sFile.c_str(), sUnder.c_str(), 0) == 0; }},
            {"QS_ScanResultFilter of a folder", [&] { return QS_ScanResultFilter(sFolder.c_str(), sUnder.c_str(), 0) == 0; }},
            {"QS_ScanResultFilter into no file", [&] { return QS_ScanResultFilter(sFile.c_str(), nullptr, 0) == 0; }},
        };
        // A few of them each round; a scan first, so that the folder holds a result file to decipher.
        QS_ScanLine(sFile.c_str(), (m_sRound + "/odd.qs").c_str(), 0, 1, 0);
        for (uint32_t n = 1 + m_rng.Next(6); n > 0; --n) {
            const Case& c = cases[m_rng.Next(static_cast<uint32_t>(cases.size()))];
            const auto before = Before();
            g_sLastErrorMessage.clear();
            ExpectFailure(c.call(), c.sWhat);
            After(before, {m_sRound + "/d"}, c.sWhat);
        }
        QS_MergeResult(nullptr);
        QS_MergeResult("");
    }

    // The two filters over the last report and records, whole or damaged,
    // with odd thresholds.
    void Filters()
    {
        static const float kThresholds[] = {0.0f, -1.0f, 1.0f, 40.0f, -10.0f, 1e30f, -1e30f, std::nanf(""),
                                            std::numeric_limits<float>::infinity(),
                                            -std::numeric_limits<float>::infinity(), 0.5f,
                                            std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min()};
        const float fThreshold = m_rng.OneIn(4) ? static_cast<float>(m_rng.Next(200)) - 100.0f : kThresholds[m_rng.Next(13)];
        size_t nIntact = 0;
        std::string sStat = m_sLastReport;
        if (sStat.empty() || m_rng.OneIn(2)) sStat = StatRows(sStat);
        if (m_rng.OneIn(3)) sStat = m_rng.Damage(sStat, nIntact);
        const std::string sIn = m_sRound + "/stat.xls", sOut = m_sRound + "/stat.out.xls";
        qvtest::WriteAll(sIn, sStat);
        Filtered(QS_StatResultFilter, sIn, sOut, fThreshold, kStatHead, '\t', 3, sStat);

        std::string sHits = HitRecords();
        if (m_rng.OneIn(3)) sHits = m_rng.Damage(sHits, nIntact);
        if (m_rng.OneIn(6)) sHits = m_sLastPlain;
        const std::string sHitsIn = m_sRound + "/hits.txt", sHitsOut = m_sRound + "/hits.out.txt";
        qvtest::WriteAll(sHitsIn, sHits);
        Filtered(QS_ScanResultFilter, sHitsIn, sHitsOut, fThreshold, "", ',', 3, sHits);
    }

    // A report's table with rows of odd weights and counts.
    std::string StatRows(const std::string& sReport)
    {
        static const std::vector<std::string> kWords = {"走私", "毒品", "a b", "逗,号", "x", "#"};
        static const std::vector<std::string> kNumbers = {"5", "-5", "0", "-0", "nan", "inf", "-inf", "1e40", "0x10",
                                                          "", "99999999999999999999", "-2147483649", "40.5", " 7"};
        std::string s = sReport.empty() ? std::string(kStatHead) : sReport;
        for (uint32_t n = m_rng.Next(12); n > 0; --n)
            s += std::to_string(m_rng.Next(100)) + "\t" + m_rng.Pick(kWords) + "\t" +
                 m_rng.Pick(std::vector<std::string>{"违法", "正面", "A", ""}) + "\t" + m_rng.Pick(kNumbers) + "\t" +
                 m_rng.Pick(kNumbers) + (m_rng.OneIn(8) ? "\r\n" : "\n");
        return s;
    }

    // The "###" form of the last records.
    std::string HitRecords()
    {
        std::string s = m_rng.OneIn(4) ? kBOM : "";
        for (const _tScanResult& r : m_vecRecords) {
            const _tScanResultBasic& side = r.illegal.vecKey.empty() ? r.legal : r.illegal;
            char sScore[64];
            snprintf(sScore, sizeof sScore, "%.2f", m_rng.OneIn(5) ? -r.score : r.score);
            s += "###," + r.filename + "," + std::to_string(r.line_id) + "," + sScore + "," +
                 (side.vecKey.empty() ? "" : side.vecKey[0]) + "," + (side.vecClass.empty() ? "" : side.vecClass[0].word) +
                 "," + (r.vecDetail.empty() ? "" : r.vecDetail[0]) + (m_rng.OneIn(4) ? "\r\n" : "\n");
        }
        return s;
    }

    // A filter's output: its rows all reach the threshold and come sorted
    // by class, then by falling weight or score; the count is theirs.
    void Filtered(int (*pFilter)(const char*, const char*, float), const std::string& sIn, const std::string& sOut,
                  float fThreshold, const std::string& sHead, char chSep, size_t nValue, const std::string& sInput)
    {
        const std::string sWhat = std::string(chSep == '\t' ? "QS_StatResultFilter" : "QS_ScanResultFilter") +
                                  " at " + std::to_string(fThreshold) + " of\n" + Quote(sInput);
        // Now and then an output that cannot be written.
        const bool bBlocked = m_rng.OneIn(8);
        const std::string sTarget = bBlocked ? sIn + "/out" : sOut;
        const auto before = Before();
        g_sLastErrorMessage.clear();
        const int n = pFilter(sIn.c_str(), sTarget.c_str(), fThreshold);
        After(before, {sOut}, sWhat);
        ++m_nFiltered;
        if (n == 0 && !Exists(sTarget)) {
            ExpectFailure(true, sWhat);
            return;
        }
        if (bBlocked) FuzzBroken(sWhat + ": an output under a file");
        std::string sData = qvtest::ReadAll(sOut);
        if (sInput.compare(0, 3, kBOM) == 0 && chSep == ',') {
            if (sData.compare(0, 3, kBOM) != 0) FuzzBroken(sWhat + ": the mark was lost");
            sData.erase(0, 3);
        }
        if (sData.compare(0, sHead.size(), sHead) != 0) {
            FuzzBroken(sWhat + ": an output without its head:\n" + Quote(sData));
            return;
        }
        int nRows = 0;
        std::string sLastClass;
        double dLast = 0;
        // Rows of statistics end at a line feed; a record's text may hold
        // line feeds of its own but never "###", which starts the next.
        const std::string sEnd = chSep == '\t' ? "\n" : "\n###";
        for (size_t p = sHead.size(), e; p < sData.size(); p = e + 1) {
            e = sData.find(sEnd, p);
            if (e == std::string::npos) e = sData.size();
            const std::string sRow = sData.substr(p, e - p);
            std::vector<std::string> vecCells;
            for (size_t c = 0, t;; c = t + 1) {
                t = sRow.find(chSep, c);
                vecCells.push_back(sRow.substr(c, t == std::string::npos ? std::string::npos : t - c));
                if (t == std::string::npos) break;
            }
            // Statistics: id, keyword, class, weight, hits; records: ###, file, line, score, keyword, class, text.
            const size_t nClass = chSep == '\t' ? 2 : 5;
            if (vecCells.size() <= nClass) {
                FuzzBroken(sWhat + ": a short row: " + sRow);
                continue;
            }
            ++nRows;
            const double d = std::strtod(vecCells[nValue].c_str(), nullptr);
            // Values are written with two decimals.
            const double dLeast = std::isinf(fThreshold) ? fThreshold : fThreshold - 0.006 - 1e-6 * std::fabs(fThreshold);
            if (!(d >= dLeast))
                FuzzBroken(sWhat + ": a row below the threshold: " + sRow);
            const std::string& sClass = vecCells[nClass];
            if (nRows > 1 && (sClass < sLastClass || (sClass == sLastClass && d > dLast + 1e-6 * std::fabs(d))))
                FuzzBroken(sWhat + ": a row out of order: " + sRow);
            sLastClass = sClass;
            dLast = d;
        }
        if (nRows != n) FuzzBroken(sWhat + ": " + std::to_string(n) + " rows said, " + std::to_string(nRows) + " written");
    }

    CMaker& m_rng;
    const tstest::QSStart& m_qs;
    const int m_nCode;
    std::string m_sRound;
    std::string m_sLastPlain, m_sLastReport;
    std::vector<_tScanResult> m_vecRecords;
};

// Before a start and after the stop every call fails the same way.
void NotStarted(const std::string& sFolder)
{
    const std::string sFile = sFolder + "/none.txt", sOut = sFolder + "/none.qs";
    qvtest::WriteAll(sFile, u8"走私枪支。\n");
    auto expect = [](bool bFailed, const char* sWhat) {
        if (!bFailed || std::string(QS_GetLastErrorMsg()) != "TermSweeper not init!")
            FuzzBroken(std::string(sWhat) + " without a start: " + QS_GetLastErrorMsg());
    };
    expect(QS_ScanLine(sFile.c_str(), sOut.c_str(), 0, 0, 0) == 0, "QS_ScanLine");
    expect(QS_ScanStat(sOut.c_str(), 0) == 0, "QS_ScanStat");
    expect(QS_ScanAddStat(sOut.c_str(), 0) == 0, "QS_ScanAddStat");
    expect(QS_ScanDir(sFolder.c_str(), (sFolder + "/d").c_str(), "", 1, 0, 0) == 0, "QS_ScanDir");
    expect(QS_Decrypt(sFolder.c_str(), (sFolder + "/d").c_str()) == 0, "QS_Decrypt");
    QS_MergeResult(sFolder.c_str());
    if (Exists(sOut) || Exists(sFolder + "/d") || Exists(sFolder + "/Result.xls")) FuzzBroken("a call wrote without a start");
}

}  // namespace

int main()
{
    const qvtest::FuzzBudget budget = qvtest::FuzzBudgetFromEnv(20261221u);
    g_bLog = false;
    {
        qvtest::TempDir before;
        NotStarted(before.Path());
    }
    const std::vector<std::string> vecWords = qvtest::TermWords(qvtest::TermLines());
    CMaker rng(budget.nSeed, vecWords);
    long nRounds = 0;
    const Clock::time_point tStart = Clock::now();
    const auto tEnd = tStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(budget.dSeconds));
    // The two encodings of the host's texts, half the time each.
    const int nFirst = static_cast<int>(budget.nSeed % 2);
    for (int nCode : {nFirst, 1 - nFirst}) {
        const auto tStop = nCode == nFirst ? tStart + (tEnd - tStart) / 2 : tEnd;
        const tstest::QSStart qs(nCode);
        if (!qs.Ok()) {
            fprintf(stderr, "the scanner does not start on the generated data folder: %s\n", QS_GetLastErrorMsg());
            return qvtest::InCI() ? 1 : 0;
        }
        if (!qs.ImportTerms() || QS_NewInstance(1) != 1 ||
            QS_ImportUserDict(qs.Terms("other-terms.txt").c_str(), true, true, 1) <= 0)
            FuzzBroken(std::string("the test terms do not import: ") + QS_GetLastErrorMsg());
        // Temporary files of the extractor, and anything written to the working folder, show in the snapshots.
        const std::string sTemp = qs.folder.dir.File("tmp"), sWork = qs.folder.dir.File("work");
        mkdir(sTemp.c_str(), 0700);
        mkdir(sWork.c_str(), 0755);
        const std::string sScratch = qs.folder.dir.File("scratch");
        mkdir(sScratch.c_str(), 0755);
        rng.SetScratch(sScratch);
        const std::string sOldTemp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
        setenv("TMPDIR", sTemp.c_str(), 1);
        {
            qvtest::InFolder work(sWork);
            CHarness harness(rng, qs, nCode);
            while (Clock::now() < tStop) harness.Round(++nRounds);
            fprintf(stderr,
                    "code %d: %ld lines in %ld hit records, %ld folder scans of %ld files, %ld files deciphered, "
                    "%ld filter runs\n",
                    nCode, harness.m_nLines, harness.m_nRecords, harness.m_nFolders, harness.m_nFolderFiles,
                    harness.m_nDeciphered, harness.m_nFiltered);
        }
        if (sOldTemp.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", sOldTemp.c_str(), 1);
    }
    qvtest::TempDir after;
    NotStarted(after.Path());
    fprintf(stderr, "%ld rounds in %.1f s (seed %u)\n", nRounds,
            std::chrono::duration<double>(Clock::now() - tStart).count(), budget.nSeed);
    return qvtest::FuzzBrokenCount() ? 1 : 0;
}
