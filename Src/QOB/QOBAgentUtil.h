#ifndef QV_QOB_QOBAGENTUTIL_H
#define QV_QOB_QOBAGENTUTIL_H

// Helpers of the rule agent: tokens of tagged text, tagging a UTF-8 text
// with the shared segmenter, XML escapes and whole-file writes.

#include <string>
#include <utility>
#include <vector>

namespace qobagent {

typedef std::vector<std::pair<std::string, std::string>> Tokens;  // (word, "/tag")

// "word/tag word/tag ...": split at blanks; "[a b]/nt" groups join their
// pieces; a piece splits at its last "/" (the tag keeps the "/").
void SplitTagged(const std::string& sTagged, Tokens& vecTokens);
// Tags a UTF-8 text through the segmenter's GBK call whatever its start-up
// code; every word is the text's own bytes, cut by character counts, so a
// character GBK lacks stays as written. Returns the tagged text.
std::string SegmentUtf8(const std::string& sText, Tokens& vecTokens);
// "&", "<", ">" as entities, and back.
std::string XmlEscape(const std::string& s);
std::string XmlUnescape(const std::string& s);
// Writes the whole text under a temporary name and renames it over sFile;
// false (nothing replaced) when it cannot be written.
bool WriteFileReplacing(const std::string& sFile, const std::string& sText);

}  // namespace qobagent

#endif
