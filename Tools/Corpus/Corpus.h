#ifndef QV_TOOLS_CORPUS_H
#define QV_TOOLS_CORPUS_H

// Labelled real text that Debian ships, for tests, benchmarks and the data
// builders: the Chinese manual pages (manpages-zh) by section, the office
// suite's help pages (libreoffice-help-zh-cn) by module and the Debian
// reference (debian-reference-zh-cn) by chapter, cut into its sections.
// All text is UTF-8. One page in five is held out by a hash of its path
// relative to the source's root, so every reader splits the same way.

#include <string>
#include <vector>

namespace corpus {

extern const char* const kManRoot;        // "/usr/share/man/zh_CN"
extern const char* const kHelpRoot;       // "/usr/share/libreoffice/help/zh-CN/text"
extern const char* const kReferenceRoot;  // "/usr/share/debian-reference"

struct Document {
    std::string sSource;  // "man", "help" or "reference"
    std::string sGroup;   // "man1", "scalc", "ch02", ...
    std::string sPath;    // the file; a reference section adds "#" and its anchor
    std::string sTitle;
    std::string sText;    // running text, UTF-8
    bool bHeldOut = false;
};

enum class Split { All, Train, HeldOut };

struct Query {
    std::vector<std::string> vecGroups;  // empty: the source's default groups
    Split split = Split::All;
    size_t nPerGroup = 0;  // at most this many documents per group, in path order (0: all)
};

// Manual pages of sections man1, man3, man5, man7 and man8 by default.
std::vector<Document> ReadManPages(const Query& query = {}, const std::string& sRoot = kManRoot);
// Help pages of scalc, swriter, simpress, sdraw, schart and smath by default
// (shared, sbasic and sdatabase are common to all modules or mostly English).
std::vector<Document> ReadHelpPages(const Query& query = {}, const std::string& sRoot = kHelpRoot);
// Sections of chapters ch01 to ch12, cut at their h2 and h3 headings, each
// titled by its heading ("2.1.1. ...").
std::vector<Document> ReadReferenceSections(const Query& query = {}, const std::string& sRoot = kReferenceRoot);

// Lower-level pieces, also used by the encoding model and the data builder.

// Relative paths ("man1/ls.1.gz") of the regular .gz files under sDir, sorted.
std::vector<std::string> ListPages(const std::string& sDir);
// One path in five, by an FNV-1a hash of the relative path.
bool IsHeldOut(const std::string& sRelative);
// The decompressed file (a plain file is read as it is); empty when unreadable.
// Documents carry valid UTF-8 (a stray byte becomes "?"); ReadPage gives the bytes.
std::string ReadPage(const std::string& sPath);
// Running text of a manual page's source: requests lose their name, escapes go.
std::string ManPageText(const std::string& sPage);
// Plain text of an HTML fragment through the core's HTML-to-text helper
// (no-break spaces read as blanks).
std::string HtmlPlainText(const std::string& sHtml);

}  // namespace corpus

#endif
