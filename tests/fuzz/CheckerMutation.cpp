// Random-mutation harness for the report checker's flat interface, on a
// private copy of the generated data folder: check reports and content
// results of the fixture reports, mutated in their XML pieces (elements,
// attributes, entities, numbers, ids, Chinese text, stray GBK and UTF-8
// bytes) or JSON members, are read back, revised, marked and checked again;
// template samples, their package parts mutated the same way, are
// imported, edited, found and deleted; error lists, similar words,
// spelling errors, user and field dictionaries are imported; audit and
// extraction rules are added and edited as XML and JSON and the lists read
// after them; now and then a fixture report is checked whole. Reports that
// are no Word packages are checked and imported too: web pages and text
// files made of the fixture texts (references, scripts, cut tags,
// charsets, GBK, Big5, UTF-16, byte-order marks, NULs, mutated lines),
// damaged saved models and names of other formats. A sanitizer build
// reports what goes wrong underneath; a returned text that is missing or
// not the XML or JSON it claims to be, a revised package whose body does
// not parse, an addition a list does not show, a failure without an error
// text, a saved model that does not parse or load back or holds what the
// text does not, or a file written outside the report's own breaks a rule
// (exit status 1).
//
// The converters (outside programs) are left out of the copy, so packages
// are read as they are, the other formats fail to convert and a round
// takes milliseconds.
//
// Needs the generated data folder (without it the harness only says so,
// except under CI). Bounded: QV_FUZZ_SECONDS (default 4), QV_FUZZ_SEED.

#include <libxml/parser.h>
#include <sys/stat.h>
#include <unzip.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <json/json.h>

#include "TestSupport.h"
#include "TextCodes.h"
#include "Utility/StdoutRedirect.h"
#include "VexloChecker.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using qvtest::FuzzBroken;

// Lets a null answer go into messages and parsers as a string; the replacement is no JSON, so a
// check that parses it reports a failure instead of reading a null pointer.
std::string Text(const char* s) { return s ? s : "(null)"; }

bool IsFile(const std::string& sPath)
{
    // stat follows links, so a link to a file counts as a file; a folder or a missing path does
    // not.
    struct stat st;
    return stat(sPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsXml(const std::string& s)
{
    // Without a recovery option libxml2 returns no document for a text that is not well-formed, an
    // empty one included. XML_PARSE_HUGE lifts the parser's size limits, which texts with elements
    // repeated hundreds of times could otherwise meet.
    xmlDocPtr doc = xmlReadMemory(s.data(), static_cast<int>(s.size()), "report.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
    if (!doc) return false;
    xmlFreeDoc(doc);
    return true;
}

bool IsJson(const std::string& s)
{
    Json::Value v;
    // The default reader takes any value as the root, so a bare number or string passes too;
    // callers that need an object or a list must look at the value themselves.
    return Json::Reader().parse(s, v, false);
}

// The texts the interface answers: present, and JSON where they are not empty.
void ExpectJson(const char* s, const std::string& sCall, bool bEmptyAllowed = true)
{
    // Null is tested first because the next condition reads *s. An empty text passes unless
    // bEmptyAllowed is false, which callers use for lists and vocabularies that must answer
    // something.
    if (!s)
        FuzzBroken(sCall + " answered null");
    else if ((*s || !bEmptyAllowed) && !IsJson(s))
        FuzzBroken(sCall + " answered what is not JSON: " + s);
}

void ExpectError(const std::string& sCall)
{
    if (!*PRAVOC_GetLastErrorMsg()) FuzzBroken(sCall + " failed without an error text");
}

// Holds the random edits; every draw comes from the inherited generator. The order of the draws is
// therefore part of what a seed means: one more Next or Pick shifts all choices after it.
// Positions are bytes, so an edit may split a multi-byte character and leave stray bytes.
class CMutator : public qvtest::CFuzzRandom {
public:
    using CFuzzRandom::CFuzzRandom;

    std::string Number()
    {
        // Values at and just past the 16, 32 and 64 bit limits, with forms that number readers
        // treat differently: a leading zero, a blank, an exponent, a fraction, nothing at all. One
        // time in three a plain number below 400 is used instead, which may well be an index or id
        // that exists.
        static const std::vector<std::string> kNumbers = {
            "0", "1", "-1", "2", "7", "20", "65535", "65536", "2147483647", "-2147483648", "4294967295",
            "4294967296", "18446744073709551615", "99999999999999999999", "1e9", "0x10", "01", "", " 3", "1.5"};
        return OneIn(3) ? std::to_string(Next(400)) : Pick(kNumbers);
    }

    // Edits in the pieces of XML: markup, entities, numbers, whole elements.
    void MutateXml(std::string& s, const std::vector<std::string>& vecWords)
    {
        // The NUL is built as std::string(1, '\0') because the literal alone would convert to an
        // empty string.
        static const std::vector<std::string> kTokens = {
            "<", ">", "</", "/>", "<a>", "</a>", " a=\"1\"", " a='", "\"", "&amp;", "&lt;", "&#0;", "&#x110000;",
            "&#65;", "&nbsp;", "&unknown;", "&", "<![CDATA[", "]]>", "<!--", "-->", "<?xml version=\"1.0\"?>",
            "<!DOCTYPE a [<!ENTITY e \"eeeeeeeeee\">]>", "&e;", "\n", "\r\n", "\t", " ", u8"　", "\xFF", "\xE4\xB8",
            "\xBC\xEC\xB2\xE2", "\xC0", "\x80", std::string(1, '\0'), u8"检测依据", u8"第一章", u8"表1", u8"图2",
            "1.5.1", "1.1.1", "99.1", "..", "/", "../x"};
        // The position may equal the size, which insert, erase and resize accept. The bit flip
        // reads a byte, so it tests nAt again.
        const size_t nAt = Next(static_cast<uint32_t>(s.size() + 1));
        // An empty text can only grow, so it draws from the two inserting cases. Otherwise ten
        // values are drawn, and numbers and whole elements get two of them each.
        switch (Next(s.empty() ? 2 : 10)) {
        case 0:
            s.insert(nAt, Pick(kTokens));
            break;
        case 1:
            s.insert(nAt, Pick(vecWords));
            break;
        case 2:
        case 3:
            ReplaceNumber(s, nAt);
            break;
        case 4:
        case 5:
            EditElement(s, nAt);
            break;
        case 6:
            if (nAt < s.size()) s[nAt] = static_cast<char>(s[nAt] ^ (1 << Next(8)));
            break;
        case 7:
            s.erase(nAt, 1 + Next(16));
            break;
        case 8:
            s.resize(nAt);
            break;
        default:
            ReplaceText(s, nAt, vecWords);
            break;
        }
    }

    // Edits of a text line: stray bytes, words, numbers, separators.
    void MutateLine(std::string& s, const std::vector<std::string>& vecWords)
    {
        static const std::vector<std::string> kTokens = {
            "\t", " ", "\t\t", "#", ";", "|", ",", "\xFF", "\xE4\xB8", "\xBC", "\xEF\xBB\xBF", "\r",
            std::string(1, '\0'), u8"　", "-->", "##", "+", "-", "srclist", "n", "nr"};
        const size_t nAt = Next(static_cast<uint32_t>(s.size() + 1));
        // As in MutateXml, an empty line is limited to the two cases that insert.
        switch (Next(s.empty() ? 2 : 7)) {
        case 0:
            s.insert(nAt, Pick(kTokens));
            break;
        case 1:
            s.insert(nAt, Pick(vecWords));
            break;
        case 2:
            ReplaceNumber(s, nAt);
            break;
        case 3:
            if (nAt < s.size()) s[nAt] = static_cast<char>(s[nAt] ^ (1 << Next(8)));
            break;
        case 4:
            s.erase(nAt, 1 + Next(8));
            break;
        case 5:
            s.resize(nAt);
            break;
        default:
            // Inserts a run of up to 1500 equal letters, far longer than a usual field of these
            // lists.
            s.insert(nAt, std::string(1 + Next(1500), static_cast<char>('a' + Next(26))));
            break;
        }
    }

    // Edits of a JSON text: a member or element at some depth replaced,
    // dropped or doubled, or its characters.
    void MutateJson(std::string& s, const std::vector<std::string>& vecWords)
    {
        Json::Value root;
        // One time in three, and whenever the text is not an object with members, the characters
        // are edited instead. The walk below needs a container with something in it. A text broken
        // by an earlier edit comes here too, so several edits in a row work.
        if (OneIn(3) || !Json::Reader().parse(s, root, false) || !root.isObject() || root.empty()) {
            static const std::vector<std::string> kTokens = {"{", "}", "[", "]", ":", ",", "\"", "\\", "\\u0000",
                                                             "\\ud800", "null", "true", "-1", "1e999", "\xFF"};
            const size_t nAt = Next(static_cast<uint32_t>(s.size() + 1));
            switch (Next(4)) {
            case 0: s.insert(nAt, Pick(kTokens)); break;
            case 1: ReplaceNumber(s, nAt); break;
            case 2: s.erase(nAt, 1 + Next(8)); break;
            default: s.insert(nAt, Pick(vecWords)); break;
            }
            return;
        }
        Json::Value* pParent = &root;
        std::string sName;
        Json::ArrayIndex nIndex = 0;
        // Walks down from the root at random. pParent is a container with at least one entry
        // throughout, since the walk enters a child only if it is one as well; so Pick and Next
        // have something to choose from. It stops at a plain or empty value, or one time in three
        // earlier.
        for (;;) {
            if (pParent->isObject()) sName = Pick(pParent->getMemberNames());
            else nIndex = Next(pParent->size());
            Json::Value& child = pParent->isObject() ? (*pParent)[sName] : (*pParent)[nIndex];
            if (!(child.isObject() || child.isArray()) || child.empty() || OneIn(3)) break;
            pParent = &child;
        }
        // sName or nIndex, depending on the kind of pParent, still names the entry chosen last.
        Json::Value& v = pParent->isObject() ? (*pParent)[sName] : (*pParent)[nIndex];
        switch (Next(8)) {
        case 0: v = Json::Value(Json::nullValue); break;
        case 1: v = static_cast<Json::Int>(static_cast<int32_t>(m_rng())); break;
        case 2: v = Json::Value(Json::arrayValue); v.append(Pick(vecWords)); break;
        case 3: v = Json::Value(Json::objectValue); break;
        case 4:
            // v refers into its parent, so it must not be used after removeMember. In an array it
            // is copied for each append; one time in eight up to 100 copies are added, otherwise
            // one.
            if (pParent->isObject()) pParent->removeMember(sName);
            else for (uint32_t n = 1 + (OneIn(8) ? Next(100) : 0); n > 0; --n) pParent->append(Json::Value(v));
            break;
        case 5:
        case 6: {
            // A value that is no string is replaced by a word first, so its type changes as well.
            std::string sText = v.isString() ? v.asString() : Pick(vecWords);
            MutateLine(sText, vecWords);
            v = sText;
            break;
        }
        // Number returns a string, so even the digits arrive as a JSON string and test how readers
        // convert it.
        default: v = Number(); break;
        }
        Json::StreamWriterBuilder builder;
        builder["indentation"] = OneIn(2) ? "" : "  ";
        builder["emitUTF8"] = true;
        s = Json::writeString(builder, root);
    }

private:
    void ReplaceNumber(std::string& s, size_t nAt)
    {
        // Takes the first digits from nAt on, else the first in the text, else inserts a number at
        // nAt. If nAt falls inside a number, its front stays: in a123 with nAt 2 the 23 is
        // replaced and the 1 remains.
        size_t nStart = s.find_first_of("0123456789", nAt);
        if (nStart == std::string::npos) nStart = s.find_first_of("0123456789");
        if (nStart == std::string::npos) {
            s.insert(nAt, Number());
            return;
        }
        const size_t nEnd = s.find_first_not_of("0123456789", nStart);
        s.replace(nStart, (nEnd == std::string::npos ? s.size() : nEnd) - nStart, Number());
    }

    // A whole element from nAt on duplicated, dropped, moved or emptied.
    void EditElement(std::string& s, size_t nAt)
    {
        // Leaves the text alone unless the next angle bracket opens a named element; closing tags,
        // comments and declarations are passed over, so a call may change nothing.
        const size_t nOpen = s.find('<', nAt);
        if (nOpen == std::string::npos || nOpen + 1 >= s.size() || !isalpha(static_cast<unsigned char>(s[nOpen + 1])))
            return;
        const size_t nNameEnd = s.find_first_of(" />\t\n", nOpen + 1);
        if (nNameEnd == std::string::npos) return;
        const std::string sClose = "</" + s.substr(nOpen + 1, nNameEnd - nOpen - 1) + ">";
        // The first closing tag of that name ends the element. With elements of one name inside
        // each other this is the inner one, so the piece is unbalanced, and moving or doubling it
        // breaks the nesting.
        const size_t nClose = s.find(sClose, nNameEnd);
        if (nClose == std::string::npos) return;
        const size_t nEnd = nClose + sClose.size();
        const std::string sElement = s.substr(nOpen, nEnd - nOpen);
        switch (Next(4)) {
        case 0:
            // Adds one copy as a rule, and one time in eight up to 200.
            for (uint32_t n = 1 + (OneIn(8) ? Next(200) : 0); n > 0; --n) s.insert(nEnd, sElement);
            break;
        case 1:
            s.erase(nOpen, nEnd - nOpen);
            break;
        case 2:
            s.erase(nOpen, nEnd - nOpen);
            // The new place is drawn after the erase, so that it lies within the shortened text.
            s.insert(Next(static_cast<uint32_t>(s.size() + 1)), sElement);
            break;
        default: {
            const size_t nText = s.find('>', nOpen) + 1;
            // The first closing bracket may belong to the end tag if the start tag was cut; nText
            // then lies behind nClose, and there is nothing to empty.
            if (nText <= nClose) s.erase(nText, nClose - nText);
            break;
        }
        }
    }

    // The text of an element (between '>' and '<') replaced by a word or a longer text.
    void ReplaceText(std::string& s, size_t nAt, const std::vector<std::string>& vecWords)
    {
        const size_t nStart = s.find('>', nAt);
        if (nStart == std::string::npos) return;
        const size_t nEnd = s.find('<', nStart);
        if (nEnd == std::string::npos) return;
        std::string sNew = Pick(vecWords);
        // One time in six up to 299 more words follow, which makes a text far longer than the one
        // replaced.
        for (uint32_t n = OneIn(6) ? Next(300) : 0; n > 0; --n) sNew += Pick(vecWords);
        s.replace(nStart + 1, nEnd - nStart - 1, sNew);
    }
};

std::vector<std::string> Lines(const std::string& sText)
{
    std::vector<std::string> vec;
    size_t nFrom = 0;
    while (nFrom < sText.size()) {
        // Cuts at LF and drops empty lines. A CR before the LF stays on its line, and a last line
        // without LF counts too.
        size_t nEnd = sText.find('\n', nFrom);
        if (nEnd == std::string::npos) nEnd = sText.size();
        if (nEnd > nFrom) vec.push_back(sText.substr(nFrom, nEnd - nFrom));
        nFrom = nEnd + 1;
    }
    return vec;
}

// The elements named sName of an XML text, whole.
std::vector<std::string> Elements(const std::string& sXml, const std::string& sName)
{
    std::vector<std::string> vec;
    const std::string sOpen = "<" + sName + ">", sClose = "</" + sName + ">";
    // Finds start tags without attributes. The search goes on one byte after the last hit, so an
    // element inside another of the same name is listed as well, and it ends at the first one that
    // is never closed.
    for (size_t p = sXml.find(sOpen); p != std::string::npos; p = sXml.find(sOpen, p + 1)) {
        const size_t nEnd = sXml.find(sClose, p);
        if (nEnd == std::string::npos) break;
        vec.push_back(sXml.substr(p, nEnd + sClose.size() - p));
    }
    return vec;
}

// A list file of some lines of the fixture lists, mutated.
std::string ListFile(CMutator& rng, const std::vector<std::string>& vecLines, const std::vector<std::string>& vecWords)
{
    std::string sFile;
    // Pick needs at least one entry, so an empty pool gives an empty file.
    if (vecLines.empty()) return sFile;
    // Makes 1 to 30 lines, drawn with repeats, each edited up to twice; one in eight ends in CR
    // LF. Doubled and conflicting entries therefore turn up without any edit.
    for (uint32_t n = 1 + rng.Next(30); n > 0; --n) {
        std::string sLine = rng.Pick(vecLines);
        for (uint32_t m = rng.Next(3); m > 0; --m) rng.MutateLine(sLine, vecWords);
        sFile += sLine + (rng.Next(8) ? "\n" : "\r\n");
    }
    return sFile;
}

std::string Mutated(CMutator& rng, std::string s, const std::vector<std::string>& vecWords, uint32_t nMax)
{
    // The number of edits runs from 0 to nMax, so some texts come back unchanged and take the
    // normal path.
    for (uint32_t n = rng.Next(nMax + 1); n > 0; --n) rng.MutateXml(s, vecWords);
    return s;
}

// The entries of a Word package in their order; empty when it does not open.
std::vector<std::pair<std::string, std::string>> PackageEntries(const std::string& sPackage)
{
    std::vector<std::pair<std::string, std::string>> vec;
    unzFile zip = unzOpen64(sPackage.c_str());
    if (!zip) return vec;
    // An entry that does not open ends the walk, and the entries read before it are returned, so a
    // result that is not empty may still be incomplete.
    for (int r = unzGoToFirstFile(zip); r == UNZ_OK; r = unzGoToNextFile(zip)) {
        char sName[512];
        if (unzGetCurrentFileInfo64(zip, nullptr, sName, sizeof sName, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzOpenCurrentFile(zip) != UNZ_OK)
            break;
        std::string sData;
        char buf[1 << 14];
        // The count is 0 at the end of the entry and negative on an error; both end the reading,
        // and what arrived before an error is kept.
        int n;
        while ((n = unzReadCurrentFile(zip, buf, sizeof buf)) > 0) sData.append(buf, static_cast<size_t>(n));
        unzCloseCurrentFile(zip);
        vec.emplace_back(sName, sData);
    }
    unzClose(zip);
    return vec;
}

// The body of a Word package; "" when it is not there.
std::string PackageBody(const std::string& sPackage)
{
    // If a package holds two entries of this name, the first one counts.
    for (const auto& e : PackageEntries(sPackage))
        if (e.first == "word/document.xml") return e.second;
    return std::string();
}

void WritePackage(const std::string& sPackage, const std::vector<std::pair<std::string, std::string>>& entries)
{
    // Entries are written in the given order and doubled names are not merged, so a doubled part
    // reaches the reader. If an entry cannot be opened, the loop ends, but the package is still
    // closed with what it has. If the file cannot be created, none is written.
    zipFile zip = zipOpen64(sPackage.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return;
    for (const auto& e : entries) {
        if (zipOpenNewFileInZip(zip, e.first.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6) !=
            ZIP_OK)
            break;
        zipWriteInFileInZip(zip, e.second.data(), static_cast<unsigned>(e.second.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}

// A sample package with its body, styles or another XML part mutated (or
// an entry dropped or doubled), else its bytes flipped or cut.
void WriteMutatedPackage(CMutator& rng, const std::string& sFrom, const std::string& sTo,
                         const std::vector<std::string>& vecWords)
{
    std::vector<std::pair<std::string, std::string>> entries = PackageEntries(sFrom);
    // A sample that does not open as a package, and any other one time in eight, is damaged as
    // plain bytes: cut short, or one bit flipped. The test for an empty file keeps Next from being
    // asked to choose among nothing.
    if (entries.empty() || rng.OneIn(8)) {
        std::string sBytes = qvtest::ReadAll(sFrom);
        if (!sBytes.empty()) {
            if (rng.OneIn(2)) sBytes.resize(rng.Next(static_cast<uint32_t>(sBytes.size())));
            else sBytes[rng.Next(static_cast<uint32_t>(sBytes.size()))] ^= static_cast<char>(1 << rng.Next(8));
        }
        qvtest::WriteAll(sTo, sBytes);
        return;
    }
    for (uint32_t n = 1 + rng.Next(3); n > 0; --n) {
        // The body stands twice so that it is drawn more often than the other parts.
        static const std::vector<std::string> kParts = {"word/document.xml", "word/document.xml",
                                                        "word/styles.xml",   "word/numbering.xml",
                                                        "word/settings.xml", "[Content_Types].xml"};
        // The name is copied, not referred to, because the loop below may erase the entry it came
        // from.
        const std::string sPart = rng.OneIn(8) ? rng.Pick(entries).first : rng.Pick(kParts);
        for (size_t i = 0; i < entries.size(); ++i) {
            // Only the first entry of the name is changed, and the loop ends after it, as erase
            // and push_back shift or move the entries being walked. A part drawn but not in this
            // sample leaves the round without effect.
            if (entries[i].first != sPart) continue;
            if (rng.OneIn(20)) entries.erase(entries.begin() + static_cast<long>(i));
            else if (rng.OneIn(20)) entries.push_back(entries[i]);
            else for (uint32_t m = 1 + rng.Next(6); m > 0; --m) rng.MutateXml(entries[i].second, vecWords);
            break;
        }
    }
    WritePackage(sTo, entries);
}

// A fixture report under check: its copy, check report and content result.
struct Report {
    // The paths are files that later rounds overwrite; the texts below are the undamaged originals
    // each round starts from, so damage does not add up from round to round.
    std::string sDoc, sCheck, sCheckJson, sContent;  // paths
    std::string sDocBytes, sCheckXml, sCheckJsonText, sContentXml;
};

std::vector<std::string> Docx(const std::string& sFolder, size_t nMax)
{
    std::vector<std::string> vec;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(sFolder, ec))
        if (e.path().extension() == ".docx" && e.is_regular_file()) vec.push_back(e.path().string());
    // A directory is listed in no fixed order. Sorting before the cut to nMax gives the same
    // documents for the same folder, which a repeated seed depends on. A folder that is missing
    // gives an empty list.
    std::sort(vec.begin(), vec.end());
    if (vec.size() > nMax) vec.resize(nMax);
    return vec;
}

// The data folder copied (imports rewrite its files), its log off.
bool CopyData(const std::string& sRoot)
{
    const std::string sBuild = qvtest::BinaryDir();
    std::error_code ec;
    fs::copy(sBuild + "/Data", sRoot + "/Data", fs::copy_options::recursive, ec);
    if (ec) return false;
    // Without the converters (seconds a document) packages are read as they
    // are and the other formats fail to convert.
    for (const char* sTool : {"Doc2Docx.exe", "pdf2docx", "Gleaner/NolqGlaener.exe", "Gleaner/latex"})
        fs::remove_all(sRoot + "/Data/" + sTool, ec);
    if (fs::is_directory(sBuild + "/data/template") && fs::create_directories(sRoot + "/data", ec))
        fs::copy(sBuild + "/data/template", sRoot + "/data/template", fs::copy_options::recursive, ec);
    std::string sConfigure = qvtest::ReadAll(sRoot + "/Data/Configure.xml");
    const size_t nLog = sConfigure.find("<Log>on</Log>");
    // 13 is the length of the text searched for: 5 for the start tag, 2 for on, 6 for the end tag.
    if (nLog != std::string::npos) sConfigure.replace(nLog, 13, "<Log>off</Log>");
    qvtest::WriteAll(sRoot + "/Data/Configure.xml", sConfigure);
    qvtest::WriteAll(sRoot + "/Data/QOB-Configure.json", "{\"FormatCheck\": \"on\", \"FilterCheck\": \"on\"}");
    return !ec;
}

void CheckedReport(const char* sResult, int nFormat, const std::string& sCall)
{
    // A null answer is allowed if an error text explains it. In format 0 the answer is the path of
    // the XML file written; in format 1 it is the JSON report itself.
    if (!sResult) {
        ExpectError(sCall);
        return;
    }
    if (nFormat == 0) {
        if (!IsFile(sResult) || !IsXml(qvtest::ReadAll(sResult)))
            FuzzBroken(sCall + " wrote a report that is not XML: " + sResult);
    } else if (!IsJson(sResult)) {
        FuzzBroken(sCall + " answered a report that is not JSON: " + std::string(sResult).substr(0, 300));
    }
}

// Lines as a text report: ended by LF, CR LF or CR, blank and indented
// lines between.
std::string JoinLines(CMutator& rng, const std::vector<std::string>& vecLines, uint32_t nMax)
{
    static const std::vector<std::string> kBreaks = {"\n", "\n", "\r\n", "\r\n", "\r", "\n\n", "\r\n\r\n", "\n \t\n"};
    static const std::vector<std::string> kIndents = {"", "", "", " ", "  ", "\t", u8"　"};
    std::string sText;
    // One kind of line break is drawn for the whole text, and one line in four gets another, so
    // texts are mostly uniform with some mixed ones among them.
    const std::string& sBreak = rng.Pick(kBreaks);
    for (uint32_t n = 1 + rng.Next(nMax); n > 0 && !vecLines.empty(); --n) {
        sText += rng.Pick(kIndents) + rng.Pick(vecLines);
        sText += rng.OneIn(4) ? rng.Pick(kBreaks) : sBreak;
    }
    // For a text of line breaks alone find_last_not_of gives npos, and npos + 1 is 0, so the text
    // becomes empty.
    if (rng.OneIn(4)) sText.resize(sText.find_last_not_of("\r\n") + 1);
    return sText;
}

// The paragraphs a text import makes of a text: its lines without their
// leading blanks, empty ones left out.
std::vector<std::string> TextLines(const std::string& sText)
{
    std::vector<std::string> vec;
    for (size_t i = 0; i < sText.size();) {
        // Each CR or LF ends a line, so CR LF makes an empty line between them, which is dropped.
        // For two blanks, ab, CR LF, c the ends are at 4, 5 and 7, and ab and c come out. A line
        // of blanks has its first other character at or behind its end and is dropped as well.
        const size_t nEnd = std::min(sText.find_first_of("\r\n", i), sText.size());
        const size_t nStart = sText.find_first_not_of(" \t", i);
        if (nStart < nEnd) vec.push_back(sText.substr(nStart, nEnd - nStart));
        i = nEnd + 1;
    }
    return vec;
}

// The texts of the body paragraphs of a saved model and the number of
// header and footer paragraphs; false when it does not parse.
bool ModelTexts(const std::string& sXml, std::vector<std::string>& vecBody, size_t& nHeadFoot)
{
    // Both results are reset before the parse, so nothing from an earlier call is left when it
    // fails.
    vecBody.clear();
    nHeadFoot = 0;
    xmlDocPtr doc = xmlReadMemory(sXml.data(), static_cast<int>(sXml.size()), "model.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
    if (!doc) return false;
    auto named = [](xmlNodePtr n, const char* sName) {
        return n->type == XML_ELEMENT_NODE && !xmlStrcmp(n->name, BAD_CAST sName);
    };
    const xmlNodePtr pRoot = xmlDocGetRootElement(doc);
    // The texts sit three levels down: below the root a Paragraph, Headers or Footers element, in
    // it para elements, in these the text elements. Each body text gives one entry, even an empty
    // one, so the list can be compared with the lines of the source one by one.
    for (xmlNodePtr n = pRoot ? pRoot->children : nullptr; n; n = n->next) {
        const bool bBody = named(n, "Paragraph");
        if (!bBody && !named(n, "Headers") && !named(n, "Footers")) continue;
        for (xmlNodePtr p = n->children; p; p = p->next) {
            if (!named(p, "para")) continue;
            if (!bBody) ++nHeadFoot;
            for (xmlNodePtr t = p->children; bBody && t; t = t->next) {
                if (!named(t, "text")) continue;
                // libxml2 returns a new string with the entities resolved, which must be given
                // back with xmlFree.
                xmlChar* s = xmlNodeGetContent(t);
                vecBody.push_back(s ? reinterpret_cast<const char*>(s) : "");
                xmlFree(s);
            }
        }
    }
    xmlFreeDoc(doc);
    return true;
}

// A web page of fixture lines: headings, paragraphs, a table, references of
// every kind, scripts, comments, cut tags and "%XX", a charset declared in
// one of the usual forms or none, and the page in UTF-8 or GBK whatever it
// declares.
std::string WebPage(CMutator& rng, const std::vector<std::string>& vecLines, const std::vector<std::string>& vecWords)
{
    // The empty entries give pages without a declaration; others leave the charset name out or cut
    // it off, so the search for it runs to the end of the head or beyond.
    static const std::vector<std::string> kCharsets = {
        "", "", "<meta charset=\"utf-8\">", "<meta charset=gbk>", "<meta charset='GB2312'>",
        "<meta http-equiv=Content-Type content=\"text/html; charset=gb2312\">",
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">",
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; CHARSET=GBK\">", "<meta charset=\"big5\">",
        "<?xml version=\"1.0\" encoding=\"gb2312\"?>", "<meta charset=>", "<meta charset=\"g", "charset=gb"};
    // References below, at and above the range of Unicode, negative ones, ones too large for 32
    // bits, surrogates and unfinished ones, beside percent codes and tags that are never closed.
    static const std::vector<std::string> kPieces = {
        "&amp;", "&lt;", "&gt;", "&nbsp;", "&copy;", "&quot;", "&unknown;", "&averyverylongname;", "&", "&;",
        "&#20013;", "&#65;", "&#0;", "&#9;", "&#127;", "&#200;", "&#254;", "&#255;", "&#-1;", "&#-65;",
        "&#99999999;", "&#4294967296;", "&#2147483647;", "&#1114111;", "&#55296;", "&#x4E2D;", "&# 65;", "&#+66;",
        "&#00000000065;", "%41", "%E4%B8%AD", "%00", "%0A", "%zz", "%", "%4", "nbsp;",
        "<script>var a = '<p>';</script>", "<SCRIPT>x</SCRIPT>", "<script>never closed", "<script", "<!-- note -->",
        "<!-- open", "<!---->", "<p", "<div class='x", "</", "<br>", "<br/>", "<?php ?>", "<!DOCTYPE html>",
        "<style>p{}</style>", "<a href=\"%E4%B8%AD.htm\">", "\r\n", "\n", "\t", u8"　"};
    std::string sBody;
    bool bTable = false;
    for (uint32_t n = 1 + rng.Next(24); n > 0 && !vecLines.empty(); --n) {
        std::string sLine = rng.Pick(vecLines);
        for (uint32_t m = rng.OneIn(2) ? rng.Next(4) : 0; m > 0; --m)
            sLine.insert(rng.Next(static_cast<uint32_t>(sLine.size() + 1)), rng.Pick(kPieces));
        // Table rows of the fixtures' "|" lines, headings of their "#" lines.
        const bool bRow = sLine[0] == '|' || rng.OneIn(8);
        // A table opens at the first row and closes at the first line that is no row. One closing
        // tag in six is left out, and a table that runs to the last line is not closed at all.
        if (bRow != bTable) sBody += bRow ? "<table border=1>\r\n" : rng.OneIn(6) ? "" : "</table>\r\n";
        bTable = bRow;
        // Two hashes give h2 with the rest of the line as its text. A line of hashes alone has no
        // other character, so npos is cut to 6; if it is no longer than that, it becomes a
        // paragraph by the size test below.
        const size_t nHashes = std::min<size_t>(sLine.find_first_not_of('#'), 6);
        if (bRow) {
            sBody += "<tr><td>" + sLine + "</td><td>" + rng.Pick(vecWords) + "</td></tr>\r\n";
        } else if (nHashes > 0 && nHashes < sLine.size()) {
            const std::string sTag = "h" + std::to_string(nHashes);
            sBody += "<" + sTag + ">" + sLine.substr(nHashes) + "</" + sTag + ">\r\n";
        } else {
            sBody += (rng.OneIn(3) ? "<p class=MsoNormal>" : "<p>") + sLine + (rng.OneIn(6) ? "" : "</p>") + "\r\n";
        }
    }
    std::string sPage = rng.OneIn(6) ? sBody
                                     : "<html>\r\n<head>" + rng.Pick(kCharsets) + "<title>" + rng.Pick(vecWords) +
                                           "</title></head>\r\n<body>\r\n" + sBody +
                                           (rng.OneIn(6) ? "" : "</body>\r\n</html>\r\n");
    if (rng.OneIn(3)) sPage = qvtest::Recoded("GBK", "UTF-8", sPage);
    return sPage;
}

using Listing = std::map<std::string, std::pair<uintmax_t, fs::file_time_type>>;

// Every file and folder under sFolder (names relative to it) with its size
// and time, the data folder's copy left out: imports rewrite it.
Listing ListFiles(const std::string& sFolder)
{
    Listing files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(sFolder, ec), end; !ec && it != end; it.increment(ec)) {
        // Cuts off the folder and the slash behind it.
        const std::string sName = it->path().string().substr(sFolder.size() + 1);
        // Only the folder at the top level is left out; one named Data further down is listed like
        // any other.
        if (it.depth() == 0 && sName == "Data") {
            it.disable_recursion_pending();
            continue;
        }
        // Has its own error code, so that a file which vanishes or cannot be read does not end the
        // whole walk through ec.
        std::error_code e;
        const uintmax_t nSize = it->is_regular_file(e) ? it->file_size(e) : 0;
        files[sName] = {nSize, it->last_write_time(e)};
    }
    return files;
}

// Names added, removed or rewritten between two listings.
std::vector<std::string> Changed(const Listing& before, const Listing& after)
{
    std::vector<std::string> vec;
    // The first pass finds new and rewritten names, the second those that are gone. A renamed file
    // therefore shows up twice, under its old and its new name.
    for (const auto& e : after) {
        const auto it = before.find(e.first);
        if (it == before.end() || it->second != e.second) vec.push_back(e.first);
    }
    for (const auto& e : before)
        if (!after.count(e.first)) vec.push_back(e.first);
    return vec;
}

// A file of the report's own: the report, its results and pages
// ("<stem>.xml", "<stem>_Check.xml", "<stem>_0.htm") and its unpack folder.
bool OfReport(const std::string& sName, const std::string& sStem)
{
    // The character behind the stem must be a dot or an underscore: with the stem page, page_0.htm
    // belongs to the report, but page2.htm and page itself do not. For the name .txt the stem is
    // empty, so whatever begins with one of the two characters belongs to it.
    return sName.compare(0, sStem.size(), sStem) == 0 && sName.size() > sStem.size() &&
           (sName[sStem.size()] == '.' || sName[sStem.size()] == '_');
}

// What the reports that are no Word packages are made of.
struct OtherSeeds {
    // vecLines and vecWords stay as they are during the run. vecSaved changes: CheckOtherReport
    // puts models it has imported into it, so later rounds damage those too.
    std::vector<std::string> vecLines, vecWords;
    std::vector<std::pair<std::string, std::string>> vecSaved;  // a saved model and its "_Content.xml"
};

// The kind sets both what is written and what is demanded: a kNoConverter name must not give a
// report, while a kNoExtractor name is not held to that.
enum OtherKind { kWebPage, kTextFile, kSavedModel, kOtherName, kNoConverter, kNoExtractor };

// One report that is no Word package written into the docs folder, checked
// and imported: web pages, text files, saved models (damaged), names of
// other extensions and of formats whose converters are left out of the copy.
// A plain text (valid UTF-8, or UTF-16 with a byte-order mark) must give
// its lines as paragraphs, a saved model must parse, hold no headers and
// load back, and nothing may be written but the report's own files in the
// docs folder and private folders that are gone afterwards.
void CheckOtherReport(CMutator& rng, OtherSeeds& seeds, const std::string& sDocs, const std::string& sRoot,
                      const std::string& sScratch, int h)
{
    // A name listed twice is drawn twice as often. Upper-case extensions, a second dot, a name
    // without a stem and one without an extension test how the type and the names of the results
    // are derived.
    static const std::vector<std::pair<OtherKind, std::string>> kNames = {
        {kWebPage, "page.htm"},      {kWebPage, "page.html"},        {kWebPage, "Page.HTM"},
        {kTextFile, "text.txt"},     {kTextFile, "text.txt"},        {kTextFile, "Text.TXT"},
        {kTextFile, "text.v2.txt"},  {kTextFile, u8"检测报告.txt"},  {kTextFile, ".txt"},
        {kSavedModel, "saved.xml"},  {kSavedModel, "Saved.XML"},     {kOtherName, "other.dat"},
        {kOtherName, "other"},       {kOtherName, "other.rtf"},      {kNoConverter, "conv.pdf"},
        {kNoConverter, "conv.PNG"},  {kNoConverter, "conv.tex"},     {kNoConverter, "conv.doc"},
        {kNoConverter, "conv.wps"},  {kNoExtractor, "conv.xls"},     {kNoExtractor, "conv.pptx"}};
    static const std::vector<std::string> kUtf16 = {"UTF-16LE", "UTF-16BE", "UTF-16"};
    static const std::vector<OtherKind> kContents = {kWebPage, kTextFile, kSavedModel};
    static const int kReportTypes[] = {1, 3, 4, 3, 4, 7, 8, 0, 2};
    const auto& name = rng.Pick(kNames);
    const OtherKind eKind = name.first;
    const std::string& sName = name.second;
    // The last dot ends the stem: text.v2.txt gives text.v2, .txt gives an empty stem, and other,
    // which has no dot, is its own stem.
    const std::string sStem = sName.substr(0, sName.rfind('.') == std::string::npos ? sName.size() : sName.rfind('.'));
    const std::string sFile = sDocs + "/" + sName;
    std::error_code ec;
    // Results of an earlier round under this stem are removed first; otherwise an old model could
    // be read below as the result of this check.
    for (const fs::directory_entry& e : fs::directory_iterator(sDocs, ec)) {
        const std::string s = e.path().filename().string();
        if (s == sName || OfReport(s, sStem)) fs::remove_all(e.path(), ec);
    }

    // The report's bytes; a plain text's lines are known.
    std::string sBytes, sPlain;
    // A name that does not tell its content gets one of the three kinds, so web pages, texts and
    // models also arrive under extensions that do not fit them.
    const OtherKind eContent =
        eKind == kOtherName || eKind == kNoConverter || eKind == kNoExtractor ? rng.Pick(kContents) : eKind;
    if (eContent == kWebPage) {
        sBytes = WebPage(rng, seeds.vecLines, seeds.vecWords);
        for (uint32_t n = rng.Next(4); n > 0; --n) rng.MutateXml(sBytes, seeds.vecWords);
    } else if (eKind == kTextFile && rng.OneIn(3)) {
        // This branch makes texts whose paragraphs can be predicted: lines are picked but not
        // mutated, so the bytes stay valid UTF-8.
        std::vector<std::string> vecLines;
        for (uint32_t n = 1 + rng.Next(12); n > 0; --n) {
            std::string sLine = rng.Pick(seeds.vecLines);
            std::replace(sLine.begin(), sLine.end(), '&', '+');  // markup would give it back as written
            vecLines.push_back(sLine);
        }
        sBytes = JoinLines(rng, vecLines, 12);
        if (rng.OneIn(6)) {
            // Moves on past continuation bytes (10xxxxxx), so that the NUL falls between two
            // characters and does not split one.
            size_t nAt = rng.Next(static_cast<uint32_t>(sBytes.size() + 1));
            while (nAt < sBytes.size() && (static_cast<unsigned char>(sBytes[nAt]) & 0xC0) == 0x80) ++nAt;
            sBytes.insert(nAt, 1, '\0');
        }
        // The expected text is taken before the mark and the recoding below, as these must not
        // change the paragraphs. A NUL in the file is expected back as a blank.
        sPlain = sBytes;
        std::replace(sPlain.begin(), sPlain.end(), '\0', ' ');
        // Without a byte-order mark UTF-16 is read only where the detector knows it.
        switch (rng.Next(6)) {
        case 0: sBytes = "\xEF\xBB\xBF" + sBytes; break;
        case 1: sBytes = "\xFF\xFE" + qvtest::Recoded("UTF-16LE", "UTF-8", sBytes); break;
        case 2: sBytes = "\xFE\xFF" + qvtest::Recoded("UTF-16BE", "UTF-8", sBytes); break;
        default: break;
        }
    } else if (eContent == kTextFile) {
        std::vector<std::string> vecLines;
        for (uint32_t n = 1 + rng.Next(30); n > 0; --n) {
            std::string sLine = rng.Pick(seeds.vecLines);
            for (uint32_t m = rng.OneIn(2) ? rng.Next(3) : 0; m > 0; --m) rng.MutateLine(sLine, seeds.vecWords);
            vecLines.push_back(sLine);
        }
        sBytes = JoinLines(rng, vecLines, 30);
        switch (rng.Next(8)) {
        case 0: sBytes = qvtest::Recoded("GBK", "UTF-8", sBytes); break;
        case 1: sBytes = qvtest::Recoded("BIG5", "UTF-8", sBytes); break;
        case 2: sBytes = qvtest::Recoded(rng.Pick(kUtf16).c_str(), "UTF-8", sBytes); break;
        case 3: sBytes = "\xEF\xBB\xBF" + sBytes; break;
        default: break;
        }
        if (rng.OneIn(10)) sBytes.insert(rng.Next(static_cast<uint32_t>(sBytes.size() + 1)), 1, '\0');
        if (rng.OneIn(12)) sBytes.resize(rng.Next(static_cast<uint32_t>(sBytes.size() + 1)));
    } else if (!seeds.vecSaved.empty()) {
        const auto& saved = rng.Pick(seeds.vecSaved);
        sBytes = Mutated(rng, saved.first, seeds.vecWords, 6);
        // One time in eight the second file is not written, so a model also arrives without its
        // content; otherwise it is the matching one, damaged one time in three.
        if (!rng.OneIn(8))
            qvtest::WriteAll(sDocs + "/" + sStem + "_Content.xml",
                             rng.OneIn(3) ? Mutated(rng, saved.second, seeds.vecWords, 6) : saved.second);
    }
    qvtest::WriteAll(sFile, sBytes);

    // Taken after the report and its second file are written, so that differences found below come
    // from the library's calls alone. Anything the harness itself writes between here and the
    // comparisons would be reported as a breach.
    const Listing docsBefore = ListFiles(sDocs), rootBefore = ListFiles(sRoot), scratchBefore = ListFiles(sScratch);
    // h may be a random number that names no instance. Most answers are judged only when a worker
    // stands behind it; the test for a negative number comes first, so such a handle is not looked
    // up.
    const bool bHandle = h >= 0 && GetReportCheckerWorker(h);
    const int nType = kReportTypes[rng.Next(sizeof kReportTypes / sizeof kReportTypes[0])];
    const int nFormat = static_cast<int>(rng.Next(2));
    const std::string sCall = "the check of " + sName + " (type " + std::to_string(nType) + ", format " +
                              std::to_string(nFormat) + ")";
    const char* sResult = PRAVOC_CheckReportF(sFile.c_str(), "", rng.Pick(seeds.vecWords).c_str(), nType, nFormat,
                                              rng.OneIn(8), h);
    if (bHandle) CheckedReport(sResult, nFormat, sCall);
    if (bHandle && sResult && eKind == kNoConverter)
        FuzzBroken(sCall + " answered a report though its converter is missing");
    if (sResult) {
        const char* sReport = PRAVOC_GetResult(0, h);
        // The report in memory gets an XML declaration put in front before it is parsed. In format
        // 1 it need only be present.
        if (!sReport || (nFormat == 0 && !IsXml(std::string("<?xml version=\"1.0\"?>") + sReport)))
            FuzzBroken(sCall + ": its report is not XML: " + Text(sReport).substr(0, 300));
        // For the other kinds of result only null is a breach; an empty text passes.
        for (int nKind : {1, 6, 7, 8, 2})
            if (!PRAVOC_GetResult(nKind, h)) FuzzBroken(sCall + ": result " + std::to_string(nKind) + " is null");
    }

    // What an import saved: a plain text's lines, and a model that loads back.
    const std::string sSaved = sDocs + "/" + sStem + ".xml";
    // For saved.xml this path is the report itself, so saved models are left out: there is no
    // imported model to compare.
    if (bHandle && sResult && nFormat == 0 && eKind != kSavedModel) {
        const std::string sModel = qvtest::ReadAll(sSaved);
        std::vector<std::string> vecTexts;
        size_t nHeadFoot = 0;
        if (!ModelTexts(sModel, vecTexts, nHeadFoot)) {
            FuzzBroken(sCall + ": the saved model does not parse");
        } else if (nHeadFoot > 0) {
            FuzzBroken(sCall + ": the saved model has headers or footers");
        } else if (!sPlain.empty() && vecTexts != TextLines(sPlain)) {
            std::string sGot;
            for (const std::string& s : vecTexts) sGot += "[" + s + "]";
            FuzzBroken(sCall + ": the paragraphs are not the lines of\n" + sPlain + "\nbut " + sGot);
        }
        // 0 is taken as failure. A model the checker has written itself must be readable to it
        // again.
        if (PRAVOC_LoadDocResult(sSaved.c_str(), h) == 0)
            FuzzBroken(sCall + ": the saved model does not load back: " + Text(PRAVOC_GetLastErrorMsg()));
        const std::string sContent = qvtest::ReadAll(sDocs + "/" + sStem + "_Content.xml");
        if (!sContent.empty()) {
            // The pool grows to 12 models; from then on a new one replaces a random one, so memory
            // stays bounded while the damaged inputs keep changing.
            if (seeds.vecSaved.size() < 12) seeds.vecSaved.emplace_back(sModel, sContent);
            else seeds.vecSaved[rng.Next(12)] = {sModel, sContent};
        }
    }
    // In format 1 the model and its content are written as two JSON files, and both must parse.
    if (bHandle && sResult && nFormat == 1 && eKind != kSavedModel)
        for (const char* sSuffix : {".json", "_Content.json"})
            if (!IsJson(qvtest::ReadAll(sDocs + "/" + sStem + sSuffix)))
                FuzzBroken(sCall + ": the saved model " + sStem + sSuffix + " is not JSON");
    if (rng.OneIn(3)) PRAVOC_LoadDocResult((eKind == kSavedModel ? sFile : sSaved).c_str(), h);
    if (rng.OneIn(4)) {
        // Null is a breach for a working handle. An empty answer is an ordinary failure, but it
        // needs an error text.
        const char* sImported = PRAVOC_ImportDoc(sFile.c_str(), "", h);
        if (bHandle && !sImported) FuzzBroken("the import of " + sName + " answered null");
        if (bHandle && sImported && !*sImported) ExpectError("the import of " + sName);
    }

    // The bytes are compared, not the time, because the report must survive its own check
    // unchanged.
    if (qvtest::ReadAll(sFile) != sBytes) FuzzBroken(sCall + " changed the report");
    // The second condition is needed for a name without an extension: other equals its stem, which
    // OfReport does not accept.
    for (const std::string& s : Changed(docsBefore, ListFiles(sDocs)))
        if (!OfReport(s, sStem) && s != sName) FuzzBroken(sCall + " wrote " + s + " in the docs folder");
    for (const std::string& s : Changed(rootBefore, ListFiles(sRoot)))
        FuzzBroken(sCall + " wrote " + s + " in the working folder");
    // The folder of TMPDIR must look as before, so a private folder left behind on a failed path
    // shows up here.
    for (const std::string& s : Changed(scratchBefore, ListFiles(sScratch)))
        FuzzBroken(sCall + " left " + s + " in the temporary folder");
}

}  // namespace

int main()
{
    // The number is the seed used when the environment gives none.
    const qvtest::FuzzBudget budget = qvtest::FuzzBudgetFromEnv(20261221u);
    const std::string sSource = qvtest::SourceDir(), sBuild = qvtest::BinaryDir();
    if (!IsFile(sBuild + "/Data/Configure.xml") || !IsFile(sBuild + "/Data/Error/ErrorMessage.dat")) {
        fprintf(stderr, "no generated data folder in %s\n", sBuild.c_str());
        // Without the data the harness ends with 0 on a developer's machine, but with 1 under CI,
        // where the missing folder would otherwise pass for a run.
        return qvtest::InCI() ? 1 : 0;
    }
    qvtest::TempDir root, docs, scratch;
    qvtest::InFolder in(root.Path());
    // The library's private folders go where the harness sees them.
    setenv("TMPDIR", scratch.Path().c_str(), 1);
    if (!CopyData(root.Path())) {
        fprintf(stderr, "the data folder does not copy to %s\n", root.Path().c_str());
        return 1;
    }
    // 1 is the one answer taken as success. It runs after CopyData because it starts on the copied
    // folder.
    if (PRAVOC_Init(root.Path().c_str()) != 1) {
        fprintf(stderr, "the checker does not start on the generated data folder: %s\n", PRAVOC_GetLastErrorMsg());
        return qvtest::InCI() ? 1 : 0;
    }
    CStdoutRedirect quiet;  // checks and traced scans print their progress on the console

    // Words and lines of the fixtures.
    std::vector<std::string> vecWords = {u8"检测", u8"报告", u8"甲方", u8"乙方", u8"合同金额", u8"人民币",
                                         u8"壹万元整", u8"2026年2月30日", u8"第一章", u8"表1", "GB/T 1234-2020",
                                         "\xBC\xEC\xB2\xE2", "\xFF\xFE", "x", "*"};
    auto fixture = [&](const std::string& sPath) { return Lines(qvtest::ReadAll(sPath)); };
    const std::vector<std::string> vecSpell = fixture(sSource + "/Tools/DataBuilder/spellerror/SpellError.txt");
    const std::vector<std::string> vecErrors = fixture(sSource + "/Tools/DataBuilder/checker/ErrorMessage.txt");
    std::vector<std::string> vecTerms;
    for (const char* sName : {"qs-terms.txt", "other-terms.txt"}) {
        const std::vector<std::string> v = fixture(sSource + "/tests/termsweep/data/" + sName);
        vecTerms.insert(vecTerms.end(), v.begin(), v.end());
    }
    std::vector<std::string> vecScan = fixture(sSource + "/examples/report/report.md");
    for (const std::string& s : fixture(sSource + "/tests/audit/fixtures/contract.md")) vecScan.push_back(s);
    for (const std::string& s : vecSpell) {
        const size_t nTab = s.find('\t');
        // Takes the first column of the spelling list, up to the tab, and leaves out lines that
        // begin with a hash.
        if (s[0] != '#' && nTab != std::string::npos) vecWords.push_back(s.substr(0, nTab));
    }
    std::vector<std::string> vecUser;
    // The user and the similar-word lines are made from vecWords, so these loops must stay behind
    // the one that completes it.
    for (const std::string& s : vecWords) vecUser.push_back(s + " n");
    std::vector<std::string> vecSim;
    // Pairs each word with the one before it and so starts at 1: a, b, c give two lines, a b and b
    // c.
    for (size_t i = 1; i < vecWords.size(); ++i) vecSim.push_back(vecWords[i - 1] + " " + vecWords[i]);

    std::vector<std::string> vecRuleFiles, vecAuditXml;
    for (const char* sName : {"/examples/rules/report_rules.xml", "/Tools/DataBuilder/audit/QOB_1.xml",
                              "/Tools/DataBuilder/audit/QOB_7.xml", "/Tools/DataBuilder/audit/QOB_8.xml",
                              "/tests/qob/rules/small.xml"}) {
        const std::string sXml = qvtest::ReadAll(sSource + sName);
        if (sXml.empty()) continue;
        vecRuleFiles.push_back(sXml);
        for (const std::string& e : Elements(sXml, "audit")) vecAuditXml.push_back(e);
    }
    // Types in use, mixed with 0, a negative one, some higher ones and the largest int. The
    // template part draws with Next(10), so the array must keep at least ten entries.
    static const int kTypes[] = {1, 7, 8, 1, 3, 0, -1, 19, 20, 2147483647};
    std::vector<std::string> vecAuditJson, vecRuleJson;
    for (int nType : {1, 7, 8})
        for (int i = 0; i < 40; ++i) {
            // Asks for the first 40 indices of each type without knowing how many rules there are;
            // answers that do not parse as JSON are not kept as seeds.
            const std::string sAudit = Text(Audit_GetRuleInfo(i, nType)), sRule = Text(QOB_GetRuleInfo(i, nType));
            if (IsJson(sAudit)) vecAuditJson.push_back(sAudit);
            if (IsJson(sRule)) vecRuleJson.push_back(sRule);
        }
    // The three fallbacks guarantee each pool one entry, because Pick is called on them below
    // without a test.
    if (vecAuditXml.empty()) vecAuditXml.push_back("<audit><no>1</no><rule>a > 0</rule></audit>");
    if (vecAuditJson.empty()) vecAuditJson.push_back("{\"no\": \"4\", \"rule\": \"b > 0\"}");
    if (vecRuleJson.empty()) vecRuleJson.push_back("{\"no\": \"1\", \"name\": \"n\", \"rule\": \"{[a]}s\"}");

    // Fixture reports: the small generated ones, the template tests' and the samples.
    std::vector<std::string> vecDocs;
    // These come first so that the first report, which is checked with the fixed type 1, is a
    // generated one when they exist.
    for (const char* sName : {"inspection_faults.docx", "inspection_clean.docx"})
        if (IsFile(sBuild + "/reports/" + sName)) vecDocs.push_back(sBuild + "/reports/" + sName);
    for (const std::string& s : Docx(sBuild + "/DataWork/template-tests", 6)) vecDocs.push_back(s);
    for (const std::string& s : Docx(sBuild + "/DataWork/template", 3)) vecDocs.push_back(s);
    for (const std::string& s : Docx(sBuild + "/Data/docx", 2)) vecDocs.push_back(s);

    CMutator rng(budget.nSeed);
    std::vector<Report> vecReports;
    // Goes on until four reports have checked. A document that fails is skipped but keeps its
    // number, so the name r3.docx stands for entry 3 of vecDocs whatever happened before it.
    for (size_t i = 0; i < vecDocs.size() && vecReports.size() < 4; ++i) {
        Report r;
        r.sDoc = docs.File("r" + std::to_string(i) + ".docx");
        r.sDocBytes = qvtest::ReadAll(vecDocs[i]);
        qvtest::WriteAll(r.sDoc, r.sDocBytes);
        const int nType = i == 0 ? 1 : static_cast<int>(rng.Next(8));
        const char* sCheck = PRAVOC_CheckReportF(r.sDoc.c_str(), "", "org", nType, 0, false, 0);
        CheckedReport(sCheck, 0, "the check of " + vecDocs[i]);
        if (!sCheck) continue;
        r.sCheck = sCheck;
        r.sCheckXml = qvtest::ReadAll(r.sCheck);
        // The same document is checked twice, for the XML and for the JSON form, as the rounds
        // below start from either. If the JSON check fails, its text stays empty and the rounds
        // use the XML form for this report.
        const char* sJson = PRAVOC_CheckReportF(r.sDoc.c_str(), "", "org", nType, 1, false, 0);
        CheckedReport(sJson, 1, "the check of " + vecDocs[i]);
        r.sCheckJson = docs.File("r" + std::to_string(i) + "_Check.json");
        r.sCheckJsonText = sJson ? sJson : "";
        r.sContent = docs.File("r" + std::to_string(i) + ".xml");
        r.sContentXml = qvtest::ReadAll(r.sContent);
        // If the check left no content file beside the report, an import of its own supplies the
        // text.
        if (r.sContentXml.empty()) {
            const char* sContent = PRAVOC_ImportDoc(r.sDoc.c_str(), "", 0);
            if (sContent && *sContent) r.sContentXml = qvtest::ReadAll(sContent);
        }
        vecReports.push_back(r);
    }
    if (vecReports.empty()) {
        fprintf(stderr, "no fixture report checks (%zu found)\n", vecDocs.size());
        // Outside CI the run goes on without reports; the parts that need them test vecReports and
        // are passed over.
        if (qvtest::InCI()) FuzzBroken("no fixture reports to check");
    }

    OtherSeeds others;
    others.vecLines = vecScan;
    others.vecWords = vecWords;
    for (const Report& r : vecReports)
        others.vecSaved.emplace_back(
            r.sContentXml, qvtest::ReadAll(r.sContent.substr(0, r.sContent.size() - 4) + "_Content.xml"));

    // Handle 0 is there from the start and is not deleted, so the list cannot become empty.
    std::vector<int> vecHandles = {0};
    long nRounds = 0, nChecks = 0, nOthers = 0, nRevised = 0, nMarked = 0, nRechecked = 0, nTemplates = 0, nRules = 0,
         nDicts = 0;
    const std::string sList = root.File("list.txt"), sRules = root.File("rules.xml"), sModel = docs.File("model.xml"),
                      sTemplate = root.File("template.docx");
    const auto tStart = Clock::now();
    const auto tEnd =
        tStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(budget.dSeconds));
    // The time is looked at between rounds only, so a round that has begun is finished and the run
    // may last somewhat longer than the budget.
    while (Clock::now() < tEnd) {
        ++nRounds;
        if (rng.OneIn(16)) {
            const int h = PRAVOC_NewInstance();
            if (h > 0) vecHandles.push_back(h);
        }
        if (vecHandles.size() > 1 && rng.OneIn(24)) {
            // k starts at 1 to spare handle 0; with two handles it is 1. The handle is taken off
            // the list at once, so it is not picked again unless it is given out anew.
            const size_t k = 1 + rng.Next(static_cast<uint32_t>(vecHandles.size() - 1));
            PRAVOC_DeleteInstance(vecHandles[k]);
            vecHandles.erase(vecHandles.begin() + static_cast<long>(k));
        }
        // One time in forty a number from -100 to 99 is used, which may name no instance. The
        // calls must bear that, and the checks below ask for a worker before they judge an answer.
        const int h = rng.OneIn(40) ? static_cast<int>(rng.Next(200)) - 100 : rng.Pick(vecHandles);
        const int nType = kTypes[rng.Next(sizeof kTypes / sizeof kTypes[0])];

        // Reports read back, revised, marked and checked again.
        if (!vecReports.empty()) {
            const Report& r = rng.Pick(vecReports);
            // The report in either form: the XML one in its pieces, the JSON one in its members.
            const bool bJson = !r.sCheckJsonText.empty() && rng.OneIn(4);
            std::string sCheck = bJson ? r.sCheckJsonText : Mutated(rng, r.sCheckXml, vecWords, 6);
            // The XML text has had its edits in the line above; for that form this loop runs zero
            // times.
            for (uint32_t n = bJson ? rng.Next(6) : 0; n > 0; --n) rng.MutateJson(sCheck, vecWords);
            const std::string& sReport = bJson ? r.sCheckJson : r.sCheck;
            const std::string sContent = rng.OneIn(3) ? Mutated(rng, r.sContentXml, vecWords, 6) : r.sContentXml;
            // All files of the report are written anew from the kept originals, so a damaged file
            // from an earlier round does not carry over.
            qvtest::WriteAll(sReport, sCheck);
            qvtest::WriteAll(r.sContent, sContent);
            if (rng.OneIn(12)) {
                std::string sDoc = r.sDocBytes;
                // Cuts the package to a random part of its size, while its check report still
                // describes the whole document.
                sDoc.resize(rng.Next(static_cast<uint32_t>(sDoc.size())));
                qvtest::WriteAll(r.sDoc, sDoc);
            } else {
                qvtest::WriteAll(r.sDoc, r.sDocBytes);
            }
            // The model loaded here is a separate damaged copy, so the handle may hold a document
            // that does not fit the report and content files used next.
            qvtest::WriteAll(sModel, Mutated(rng, r.sContentXml, vecWords, 8));
            PRAVOC_LoadDocResult(sModel.c_str(), h);
            switch (rng.Next(3)) {
            case 0: {
                const char* sRevised = PRAVOC_ReviseReportF(sReport.c_str(), h);
                // A working handle must answer with a text even if the revision fails; an empty
                // one counts as a failure and is not examined further.
                if (!sRevised && h >= 0 && GetReportCheckerWorker(h)) FuzzBroken("the revision answered null");
                if (sRevised && *sRevised) {
                    ++nRevised;
                    // The unpacked body it revises may come from a damaged package.
                    const std::string sSource =
                        qvtest::ReadAll(r.sDoc.substr(0, r.sDoc.size() - 5) + "_unzip/word/document.xml");
                    if (IsXml(sSource) && !IsXml(PackageBody(sRevised)))
                        FuzzBroken(std::string("the revised document has no readable body: ") + sRevised +
                               "\nreport:\n" + sCheck);
                    // Removed so that a later round cannot take this document for its own result.
                    fs::remove(sRevised);
                }
                break;
            }
            case 1: {
                const char* sError = PRAVOC_ShowHtmlError(sReport.c_str(), h);
                // Null means success here and a text is the error, the reverse of the other calls,
                // so an empty text would be a failure without a reason.
                if (sError && !*sError) FuzzBroken("the HTML marks failed without an error text");
                if (!sError) ++nMarked;
                break;
            }
            default: {
                // The second argument of the re-check runs from -1 to 4. Format 2 is tried one
                // time in eight, and its answer is not judged because the two forms known to
                // CheckedReport are 0 and 1.
                const int nFormat = rng.OneIn(8) ? 2 : static_cast<int>(rng.Next(2));
                const char* sResult = PRAVOC_ReCheckFormat(sReport.c_str(), static_cast<int>(rng.Next(6)) - 1,
                                                           nFormat, h);
                if (sResult) ++nRechecked;
                if (nFormat < 2) CheckedReport(sResult, nFormat, "the re-check");
                break;
            }
            }
            if (h >= 0 && GetReportCheckerWorker(h)) ExpectJson(PRAVOC_GetCurTemplateInfo(h), "the template info");
        }

        // Templates.
        if (!vecDocs.empty() && rng.OneIn(3)) {
            // WritePackage may fail to create its file; without the removal the template of an
            // earlier round would then be imported again.
            fs::remove(sTemplate);
            if (rng.OneIn(2)) WriteMutatedPackage(rng, rng.Pick(vecDocs), sTemplate, vecWords);
            else qvtest::WriteAll(sTemplate, qvtest::ReadAll(rng.Pick(vecDocs)));
            std::string sOrg = rng.Pick(vecWords), sArea = rng.OneIn(4) ? "" : rng.Pick(vecWords),
                        sArgu = rng.OneIn(3) ? "*" : rng.Pick(vecWords);
            if (rng.OneIn(4)) rng.MutateLine(sOrg, vecWords);
            const int nTemplateType = rng.OneIn(6) ? kTypes[rng.Next(10)] : static_cast<int>(rng.Next(8));
            // Read before the import, so the edit number runs from 0 to one past the first free
            // place, and edits of templates that do not exist occur too.
            const size_t nCount = PRAVOC_GetTemplateCount();
            int nId = -1;
            // One time in ten the path names a file that was never written, which an import must
            // refuse.
            const std::string sFile = rng.OneIn(10) ? root.File("absent.docx") : sTemplate;
            if (nCount > 0 && rng.OneIn(3))
                nId = PRAVOC_EditTemplate(static_cast<int>(rng.Next(static_cast<uint32_t>(nCount + 2))),
                                          sFile.c_str(), nTemplateType, sOrg.c_str(), sArea.c_str(), sArgu.c_str());
            else
                nId = PRAVOC_ImportTemplate(sFile.c_str(), nTemplateType, sOrg.c_str(), sArea.c_str(), sArgu.c_str());
            if (nId >= 0) {
                ++nTemplates;
                // An id that is not negative claims success, so the template is read back at once
                // and must carry the type it was given.
                const std::string sJson = Text(PRAVOC_GetTemplate(nId));
                Json::Value v;
                if (!Json::Reader().parse(sJson, v, false) ||
                    v["docReportType"].asString() != std::to_string(nTemplateType))
                    FuzzBroken("template " + std::to_string(nId) + " of type " + std::to_string(nTemplateType) +
                           " is not what its import made: " + sJson.substr(0, 300));
                // Ids count from 0, so a new one must lie below the count.
                if (PRAVOC_GetTemplateCount() <= static_cast<size_t>(nId))
                    FuzzBroken("template " + std::to_string(nId) + " is beyond the count");
            }
            PRAVOC_FindTemplate(nTemplateType, sOrg.c_str(), sArea.c_str(), sArgu.c_str());
            // The id runs from -1 to nCount + 1, so there are invalid ones on both sides; an empty
            // answer is accepted for them.
            ExpectJson(PRAVOC_GetTemplate(static_cast<int>(rng.Next(static_cast<uint32_t>(nCount + 3))) - 1),
                       "the template");
            ExpectJson(PRAVOC_GetTemplateList(nTemplateType, sOrg.c_str()), "the template list", false);
            // Deletes only when there were more than two templates, so that the edits and searches
            // of later rounds usually have some to work on.
            if (nCount > 2 && rng.OneIn(6))
                PRAVOC_DeleteTemplate(static_cast<int>(rng.Next(static_cast<uint32_t>(nCount))));
        }

        // Dictionaries.
        if (rng.OneIn(6)) {
            ++nDicts;
            switch (rng.Next(5)) {
            case 0:
                // Each case overwrites the same list file with lines for its dictionary. Only the
                // error list can be read back through the interface used here, so the others are
                // checked by what later calls do with them.
                qvtest::WriteAll(sList, ListFile(rng, vecErrors, vecWords));
                PRAVOC_ImportErrorMsg(sList.c_str());
                ExpectJson(Audit_GetErrorInfo(), "the error catalogue", false);
                break;
            case 1:
                qvtest::WriteAll(sList, ListFile(rng, vecSim, vecWords));
                PRAVOC_ImportSimDict(sList.c_str());
                break;
            case 2:
                qvtest::WriteAll(sList, ListFile(rng, vecSpell, vecWords));
                PRAVOC_ImportSpellErrorDict(sList.c_str());
                break;
            case 3:
                qvtest::WriteAll(sList, ListFile(rng, vecUser, vecWords));
                PRAVOC_ImportUserDict(sList.c_str());
                break;
            default:
                qvtest::WriteAll(sList, ListFile(rng, vecTerms, vecWords));
                PRAVOC_ImportFieldDict(sList.c_str(), rng.OneIn(2), rng.OneIn(4));
                break;
            }
        }

        // Audit and extraction rules, and the lists after them.
        if (rng.OneIn(2)) {
            ++nRules;
            // Two times in three a type from 1 to 8, else whatever the round drew from kTypes,
            // which includes values out of range.
            const int nRuleType = rng.OneIn(3) ? nType : static_cast<int>(1 + rng.Next(8));
            switch (rng.Next(7)) {
            case 0:
                PRAVOC_AddAuditRule(Mutated(rng, rng.Pick(vecAuditXml), vecWords, 4).c_str(), nRuleType);
                break;
            case 1: {
                std::string sJson = rng.Pick(vecAuditJson);
                for (uint32_t n = rng.Next(4); n > 0; --n) rng.MutateJson(sJson, vecWords);
                const int n = Audit_AddRule(sJson.c_str(), nRuleType);
                Json::Value list;
                // Audit_AddRule answers the number of rules after the addition, so the list must
                // have just that many entries. 0 or less is a refusal and passes.
                if (n > 0 && (!Json::Reader().parse(Text(Audit_GetRuleListId(nRuleType)), list, false) ||
                              list.size() != static_cast<Json::ArrayIndex>(n)))
                    FuzzBroken("audit rule " + std::to_string(n) + " added but the list shows " +
                           std::to_string(list.size()) + ": " + sJson);
                break;
            }
            case 2: {
                std::string sJson = rng.Pick(vecAuditJson);
                for (uint32_t n = rng.Next(4); n > 0; --n) rng.MutateJson(sJson, vecWords);
                Audit_EditRule(static_cast<int>(rng.Next(12)) - 1, sJson.c_str(), nRuleType);
                break;
            }
            case 3: {
                std::string sJson = rng.Pick(vecRuleJson);
                for (uint32_t n = rng.Next(4); n > 0; --n) rng.MutateJson(sJson, vecWords);
                const int n = QOB_AddRule(sJson.c_str(), nRuleType);
                // QOB_AddRule answers the index of the new rule instead, so 0 is a success here,
                // and the rule must be shown under that index.
                if (n >= 0 && !IsJson(Text(QOB_GetRuleInfo(n, nRuleType))))
                    FuzzBroken("extraction rule " + std::to_string(n) + " added but not shown: " + sJson);
                break;
            }
            case 4: {
                std::string sJson = rng.Pick(vecRuleJson);
                for (uint32_t n = rng.Next(4); n > 0; --n) rng.MutateJson(sJson, vecWords);
                QOB_EditRule(static_cast<int>(rng.Next(40)) - 1, sJson.c_str(), nRuleType);
                break;
            }
            case 5:
                // Both indices start at -1, and their upper ends may lie past the list, so
                // deletions of rules that do not exist are tried as well.
                if (rng.OneIn(2)) Audit_DelRule(static_cast<int>(rng.Next(10)) - 1, nRuleType);
                else QOB_DelRule(static_cast<int>(rng.Next(30)) - 1, nRuleType);
                break;
            default:
                if (!vecRuleFiles.empty() && rng.OneIn(3)) {
                    qvtest::WriteAll(sRules, Mutated(rng, rng.Pick(vecRuleFiles), vecWords, 8));
                    PRAVOC_ImportQOBRules(sRules.c_str(), rng.OneIn(2), nRuleType);
                }
                break;
            }
            // Run after each of the edits above, whatever it did: vocabularies and lists must be
            // JSON and not empty. A single rule may answer an empty text, since its index may name
            // none.
            ExpectJson(QOB_GetSysInfo(), "the extraction vocabulary", false);
            ExpectJson(QOB_GetRuleListId(nRuleType), "the extraction rule list", false);
            ExpectJson(QOB_GetRuleInfo(static_cast<int>(rng.Next(30)) - 1, nRuleType), "an extraction rule");
            ExpectJson(Audit_GetSysInfo(nRuleType), "the audit vocabulary", false);
            ExpectJson(Audit_GetRuleListId(nRuleType), "the audit rule list", false);
            ExpectJson(Audit_GetRuleInfo(static_cast<int>(rng.Next(10)) - 1, nRuleType), "an audit rule");
            if (!vecScan.empty()) {
                std::string sLine = rng.Pick(vecScan);
                for (uint32_t n = rng.Next(3); n > 0; --n) rng.MutateLine(sLine, vecWords);
                // Scans a line with the rules just edited, so a damaged rule that was accepted is
                // put to use at once and not merely listed.
                const char* sScan = QOB_ScanTextMem(sLine.c_str(), static_cast<int>(rng.Next(20)) - 1, nRuleType, h);
                if (!sScan && h >= 0 && GetReportCheckerWorker(h)) FuzzBroken("the text scan answered null");
            }
        }

        // A whole check now and then: it is slow.
        if (!vecReports.empty() && rng.OneIn(40)) {
            ++nChecks;
            const Report& r = rng.Pick(vecReports);
            fs::remove(r.sDoc);
            // The path stays the report's own but may now hold a mutated copy of another document.
            // Later rounds write sDocBytes back before they use it.
            if (rng.OneIn(3)) WriteMutatedPackage(rng, rng.Pick(vecDocs), r.sDoc, vecWords);
            else qvtest::WriteAll(r.sDoc, r.sDocBytes);
            const int nFormat = static_cast<int>(rng.Next(2));
            const char* sResult = PRAVOC_CheckReportF(r.sDoc.c_str(), "", rng.Pick(vecWords).c_str(),
                                                      static_cast<int>(rng.Next(9)), nFormat, rng.OneIn(4), h);
            if (h >= 0 && GetReportCheckerWorker(h)) {
                CheckedReport(sResult, nFormat, "the check of " + r.sDoc);
            }
            if (sResult) {
                const char* sReport = PRAVOC_GetResult(0, h);
                if (!sReport || (nFormat == 0 && !IsXml(std::string("<?xml version=\"1.0\"?>") + sReport)))
                    FuzzBroken("the check's report is not XML: " + Text(sReport).substr(0, 300));
                // As in CheckOtherReport, these results must be present after a check that
                // answered, whatever they hold.
                for (int nKind : {1, 6, 7, 8, 2})
                    if (!PRAVOC_GetResult(nKind, h)) FuzzBroken("result " + std::to_string(nKind) + " is null");
            }
        }

        // Reports that are no Word packages.
        if (rng.OneIn(4)) {
            ++nOthers;
            CheckOtherReport(rng, others, docs.Path(), root.Path(), scratch.Path(), h);
        }
    }
    // Called once all rounds are over; what follows uses the harness's own counters alone.
    PRAVOC_Exit();
    const double dSeconds = std::chrono::duration<double>(Clock::now() - tStart).count();
    fprintf(stderr,
            "%ld rounds in %.0f s: %ld checks, %ld other reports, %ld revisions, %ld marked, %ld re-checks, %ld "
            "templates, %ld rule edits, %ld dictionaries (seed %u)\n",
            nRounds, dSeconds, nChecks, nOthers, nRevised, nMarked, nRechecked, nTemplates, nRules, nDicts,
            budget.nSeed);
    // A single broken rule is enough for status 1, so the summary above may look ordinary in a
    // failed run. The seed it prints is the value to give to QV_FUZZ_SEED.
    return qvtest::FuzzBrokenCount() ? 1 : 0;
}
