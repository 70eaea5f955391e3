/*
 * Reads installed Chinese documentation (manual pages, office help and a reference book) and turns
 * it into plain-text documents with title, path and split. The three readers at the end follow one
 * course: for each group they go through the pages or sections in a fixed order, drop those
 * outside the wanted split, strip the markup, skip empty texts and stop at the group's limit. The
 * split depends on the relative name alone, so that name must be built the same way wherever it is
 * used.
 */
#include "Corpus.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CodeTrans/HtmlText.h"

namespace corpus {

const char* const kManRoot = "/usr/share/man/zh_CN";
const char* const kHelpRoot = "/usr/share/libreoffice/help/zh-CN/text";
const char* const kReferenceRoot = "/usr/share/debian-reference";

namespace {

bool EndsWith(const std::string& s, const std::string& sEnd)
{
    // The length test comes first, because the subtraction would wrap around for a shorter string.
    return s.size() >= sEnd.size() && s.compare(s.size() - sEnd.size(), sEnd.size(), sEnd) == 0;
}

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Relative paths of the regular files under sDir ending in sSuffix, sorted.
std::vector<std::string> ListFiles(const std::string& sDir, const std::string& sSuffix)
{
    std::vector<std::string> vecFiles;
    std::error_code ec;
    // With the error code a missing folder yields an empty list instead of an exception, and an
    // error on the way ends the walk with the files found so far.
    for (std::filesystem::recursive_directory_iterator it(sDir, ec), end; !ec && it != end; it.increment(ec)) {
        // The link test is needed because is_regular_file follows links, and a linked page would
        // be taken twice.
        if (it->is_symlink() || !it->is_regular_file()) continue;
        std::string sPath = it->path().string();
        // Cuts the folder and one slash, so sDir must not end in a slash itself: "/a/b" and
        // "/a/b/c.gz" give "c.gz".
        if (EndsWith(sPath, sSuffix)) vecFiles.push_back(sPath.substr(sDir.size() + 1));
    }
    // The order of a directory walk is unspecified; sorting makes limited selections repeatable.
    std::sort(vecFiles.begin(), vecFiles.end());
    return vecFiles;
}

bool Selected(const Query& query, const std::string& sRelative)
{
    if (query.split == Split::All) return true;
    // Equality of the two flags accepts held-out names for HeldOut and the others for the
    // remaining split.
    return IsHeldOut(sRelative) == (query.split == Split::HeldOut);
}

// Returns a reference, so the default list must outlive the call; the readers pass static lists.
const std::vector<std::string>& GroupsOr(const Query& query, const std::vector<std::string>& vecDefault)
{
    return query.vecGroups.empty() ? vecDefault : query.vecGroups;
}

// The text between the first sFrom (from its start) and the first sTo after it.
std::string Between(const std::string& s, const std::string& sFrom, const std::string& sTo)
{
    size_t b = s.find(sFrom);
    if (b == std::string::npos) return std::string();
    size_t e = s.find(sTo, b);
    // The sFrom tag stays in the result, to be removed by HtmlPlainText. When sTo is missing, the
    // text runs to the end.
    return s.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

std::string ReadPlain(const std::string& sPath)
{
    // A file that cannot be opened gives an empty string, which the readers then drop as an empty
    // document.
    std::ifstream in(sPath, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The first argument of the page's ".TH" line, unquoted.
std::string ManTitle(const std::string& sPage)
{
    size_t nTh = sPage.compare(0, 4, ".TH ") == 0 ? 0 : sPage.find("\n.TH ");
    if (nTh == std::string::npos) return std::string();
    // A match further down includes the line break before ".TH ", hence five characters to skip
    // instead of four.
    const size_t b = sPage.find_first_not_of(' ', nTh + (nTh ? 5 : 4));
    if (b == std::string::npos || sPage[b] == '\n') return std::string();
    const bool bQuoted = sPage[b] == '"';
    const size_t nFrom = b + (bQuoted ? 1 : 0);
    // A quoted title may hold blanks and ends at the next quote, an unquoted one at the first
    // blank; the line's end stops both. The line .TH "LS" 1 gives LS.
    const size_t e = sPage.find_first_of(bQuoted ? "\"\n" : " \n", nFrom);
    return sPage.substr(nFrom, (e == std::string::npos ? sPage.size() : e) - nFrom);
}

// Invalid UTF-8 bytes (a few pages hold Latin-1 names) become '?'.
std::string ValidUtf8(const std::string& s)
{
    std::string sOut;
    sOut.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the length of the character; 0 marks a byte that cannot
        // start one, such as a stray continuation byte.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        for (size_t k = 1; n && k < n; ++k)
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) >> 6) != 2) n = 0;
        // Only one byte is replaced and the scan goes on with the next, so a good character after
        // a broken one survives: the bytes E9 74 become "?t".
        if (!n) {
            sOut += '?';
            ++i;
            continue;
        }
        sOut.append(s, i, n);
        i += n;
    }
    return sOut;
}

}  // namespace

std::vector<std::string> ListPages(const std::string& sDir) { return ListFiles(sDir, ".gz"); }

// Puts about one name in five on the held-out side. The hash is written out and wraps at 32 bits,
// so the split is the same on every platform; changing a constant or the form of the names moves
// pages between the training and held-out sides.
bool IsHeldOut(const std::string& sRelative)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : sRelative) h = (h ^ c) * 16777619u;
    return h % 5 == 0;
}

std::string ReadPage(const std::string& sPath)
{
    std::string sText;
    // zlib also passes through files that are not compressed, so a plain page is read as it is.
    gzFile fp = gzopen(sPath.c_str(), "rb");
    if (!fp) return sText;
    // Has to come before the first read, as zlib allocates its buffers then.
    gzbuffer(fp, 1 << 16);
    char buf[1 << 16];
    int n;
    while ((n = gzread(fp, buf, sizeof buf)) > 0) sText.append(buf, static_cast<size_t>(n));
    // A negative count is a read error; the part read so far is dropped, so that no half page
    // enters the corpus.
    if (n < 0) sText.clear();
    gzclose(fp);
    return sText;
}

// Keeps the words of a manual page and drops its formatting, line by line. Lines left without text
// vanish from the output.
std::string ManPageText(const std::string& sPage)
{
    std::string sOut;
    std::istringstream in(sPage);
    for (std::string sLine; std::getline(in, sLine);) {
        if (!sLine.empty() && (sLine[0] == '.' || sLine[0] == '\'')) {
            if (sLine.compare(0, 3, ".\\\"") == 0 || sLine.compare(0, 3, "'\\\"") == 0) continue;  // comment
            size_t nSpace = sLine.find(' ');
            // A request loses its name but keeps its arguments: ".SH NAME" gives "NAME", and ".PP"
            // gives nothing.
            sLine = nSpace == std::string::npos ? std::string() : sLine.substr(nSpace + 1);
        }
        std::string sText;
        for (size_t k = 0; k < sLine.size(); ++k) {
            char c = sLine[k];
            if (c == '"') continue;
            // A backslash at the very end of a line starts no escape and is kept as text.
            if (c != '\\' || k + 1 >= sLine.size()) {
                sText += c;
                continue;
            }
            char e = sLine[++k];
            if (e == 'f' || e == 's') {  // \fB, \f(CW, \s+2
                // Each branch leaves k on the escape's last character, as the loop steps on from
                // there. For \f(CW it goes from f to C here and to W below; for \fB only the step
                // below is taken.
                if (k + 1 < sLine.size() && sLine[k + 1] == '(') k += 2;
                else if (k + 1 < sLine.size() && (sLine[k + 1] == '+' || sLine[k + 1] == '-')) ++k;
                ++k;
            } else if (e == '(') {
                k += 2;
                // A named special character such as \(em is not translated; a blank keeps its
                // neighbours apart.
                sText += ' ';
            } else if (e == '*') {
                // Skips an inserted string's name, two characters after "(" and otherwise one.
                k += k + 1 < sLine.size() && sLine[k + 1] == '(' ? 3 : 1;
            } else if (e == '-' || e == 'e' || e == ' ') {
                // Other escapes, such as \&, add nothing and lose just their two characters.
                sText += e == 'e' ? '\\' : e;
            }
        }
        if (!sText.empty()) sOut += sText + "\n";
    }
    return sOut;
}

std::string HtmlPlainText(const std::string& sHtml)
{
    // The converter takes int lengths, so the input size plus one must still fit an int.
    if (sHtml.empty() || sHtml.size() >= 0x7fffffff) return std::string();
    std::string sOut(sHtml.size() + 1, '\0');
    int nLen = static_cast<int>(sOut.size());
    vHtmlToText(sHtml.data(), static_cast<int>(sHtml.size()), &sOut[0], nLen);
    // nLen goes in as the buffer's size and is read back as the text's length; the clamp keeps the
    // resize within 0 and the input's size whatever comes back.
    sOut.resize(static_cast<size_t>(std::max(0, std::min<int>(nLen, static_cast<int>(sHtml.size())))));
    // No-break spaces (headings' "2.1.&#160;Title") read as blanks.
    for (size_t n = sOut.find("\xC2\xA0"); n != std::string::npos; n = sOut.find("\xC2\xA0", n + 1))
        sOut.replace(n, 2, " ");
    // Trimmed after the replacement, so that no-break spaces at the ends go too.
    return Trim(sOut);
}

std::vector<Document> ReadManPages(const Query& query, const std::string& sRoot)
{
    static const std::vector<std::string> kGroups = {"man1", "man3", "man5", "man7", "man8"};
    std::vector<Document> vecDocs;
    for (const std::string& sGroup : GroupsOr(query, kGroups)) {
        // Counts kept documents only, so skipped pages do not use up the limit. A limit of 0 takes
        // all of them.
        size_t nTaken = 0;
        for (const std::string& sName : ListPages(sRoot + "/" + sGroup)) {
            // The group is put back in front because the hash must see "man1/ls.1.gz", the form
            // that a listing of the whole language folder gives.
            const std::string sRelative = sGroup + "/" + sName;
            if (!Selected(query, sRelative)) continue;
            Document doc{"man", sGroup, sRoot + "/" + sRelative, "", "", IsHeldOut(sRelative)};
            const std::string sPage = ReadPage(doc.sPath);
            if (sPage.compare(0, 4, ".so ") == 0) continue;  // a link to another page
            doc.sText = ValidUtf8(ManPageText(sPage));
            // Catches unreadable pages as well, since ReadPage returns an empty text for them.
            if (doc.sText.empty()) continue;
            doc.sTitle = ValidUtf8(ManTitle(sPage));
            // Without a title line the file name up to its first dot serves: "ls.1.gz" gives "ls".
            if (doc.sTitle.empty()) doc.sTitle = sName.substr(0, sName.find('.'));
            vecDocs.push_back(std::move(doc));
            if (query.nPerGroup && ++nTaken == query.nPerGroup) break;
        }
    }
    return vecDocs;
}

std::vector<Document> ReadHelpPages(const Query& query, const std::string& sRoot)
{
    static const std::vector<std::string> kGroups = {"scalc", "swriter", "simpress", "sdraw", "schart", "smath"};
    std::vector<Document> vecDocs;
    for (const std::string& sGroup : GroupsOr(query, kGroups)) {
        size_t nTaken = 0;
        for (const std::string& sName : ListFiles(sRoot + "/" + sGroup, ".html")) {
            const std::string sRelative = sGroup + "/" + sName;
            if (!Selected(query, sRelative)) continue;
            Document doc{"help", sGroup, sRoot + "/" + sRelative, "", "", IsHeldOut(sRelative)};
            const std::string sPage = ReadPlain(doc.sPath);
            // The page's own matter; the navigation before it and the debug
            // footer after it are the same on every page.
            std::string sBody = Between(sPage, "<div id=\"DisplayArea\"", "<div id=\"SearchFrame\"");
            // Pages without the display area fall back to the whole body up to the footer.
            if (sBody.empty()) sBody = Between(sPage, "<body", "<footer");
            doc.sText = HtmlPlainText(sBody);
            if (doc.sText.empty()) continue;
            // Taken from the whole page, because the title element lies outside the body cut out
            // above.
            doc.sTitle = HtmlPlainText(Between(sPage, "<title>", "</title>"));
            vecDocs.push_back(std::move(doc));
            if (query.nPerGroup && ++nTaken == query.nPerGroup) break;
        }
    }
    return vecDocs;
}

std::vector<Document> ReadReferenceSections(const Query& query, const std::string& sRoot)
{
    static const std::vector<std::string> kGroups = {"ch01", "ch02", "ch03", "ch04", "ch05", "ch06",
                                                     "ch07", "ch08", "ch09", "ch10", "ch11", "ch12"};
    std::vector<Document> vecDocs;
    for (const std::string& sGroup : GroupsOr(query, kGroups)) {
        const std::string sFile = sGroup + ".zh-cn.html";
        std::string sPage = ReadPlain(sRoot + "/" + sFile);
        size_t nFooter = sPage.find("<div class=\"navfooter\"");
        // Otherwise the chapter's last section, which runs to the end of the page, would include
        // the navigation.
        if (nFooter != std::string::npos) sPage.resize(nFooter);
        // Section starts: every h2 or h3 heading.
        std::vector<size_t> vecStarts;
        // The search also hits tags such as "<html" and "<hr"; the digit and the character after
        // it sort those out. Text before the first heading belongs to no section.
        for (size_t n = sPage.find("<h"); n != std::string::npos; n = sPage.find("<h", n + 2))
            if (n + 3 < sPage.size() && (sPage[n + 2] == '2' || sPage[n + 2] == '3') &&
                (sPage[n + 3] == '>' || sPage[n + 3] == ' '))
                vecStarts.push_back(n);
        size_t nTaken = 0;
        for (size_t i = 0; i < vecStarts.size(); ++i) {
            // A section ends at the next heading of either level, so a chapter part does not
            // repeat the text of its subsections.
            const size_t b = vecStarts[i], e = i + 1 < vecStarts.size() ? vecStarts[i + 1] : sPage.size();
            const std::string sSection = sPage.substr(b, e - b);
            // Takes the digit from the opening tag, so an h2 is closed by "</h2>" and an h3 by
            // "</h3>".
            const std::string sClose = std::string("</h") + sSection[2] + ">";
            const size_t nHeadEnd = sSection.find(sClose);
            if (nHeadEnd == std::string::npos) continue;
            // The heading's anchor names the section; its position when it has none.
            std::string sAnchor = std::to_string(i);
            const size_t nId = sSection.find("id=\"");
            // When no id is found, the position is the largest possible value and fails this test,
            // as does an id that lies in the body behind the heading.
            if (nId < nHeadEnd) {
                const size_t nQuote = sSection.find('"', nId + 4);
                if (nQuote < nHeadEnd) sAnchor = sSection.substr(nId + 4, nQuote - nId - 4);
            }
            // The split is made by section, not by file, so one chapter can supply both sides. The
            // path built from this name carries the anchor as well and does not name a file by
            // itself.
            const std::string sRelative = sFile + "#" + sAnchor;
            if (!Selected(query, sRelative)) continue;
            Document doc{"reference", sGroup, sRoot + "/" + sRelative, "", "", IsHeldOut(sRelative)};
            doc.sTitle = HtmlPlainText(sSection.substr(0, nHeadEnd));
            doc.sText = HtmlPlainText(sSection.substr(nHeadEnd + sClose.size()));
            // A heading directly followed by a subheading has no text of its own and is left out.
            if (doc.sText.empty()) continue;
            vecDocs.push_back(std::move(doc));
            if (query.nPerGroup && ++nTaken == query.nPerGroup) break;
        }
    }
    return vecDocs;
}

}  // namespace corpus
