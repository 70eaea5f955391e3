#ifndef QV_TOOLS_DATABUILDER_DERIVEDFOLDER_H
#define QV_TOOLS_DATABUILDER_DERIVEDFOLDER_H

// A library's own data folder derived from the main one: every table of the
// main folder linked by a relative path (so the installed pair of folders
// links the same way), a Configure.xml of its own with some keys changed,
// and a field dictionary of its own whose entries are checked to come out
// of the segmenter as one tagged word.

#include <string>
#include <utility>
#include <vector>

// Links the tables of sDataDir into sOwnData (made when missing): all but
// the files a folder makes itself (Configure.xml, FieldDict.*, UserDict.*),
// temporary files and test fixtures.
bool LinkDataTables(const std::string& sDataDir, const std::string& sOwnData);
// sOwnData/Configure.xml: sDataDir's with each <key>value</key> of vecKeys
// set (added when missing).
bool WriteDerivedConfigure(const std::string& sDataDir, const std::string& sOwnData,
                           const std::vector<std::pair<std::string, std::string>>& vecKeys);
// Whether the tagged text ("word/tag" items between blanks) holds sWord
// tagged sTag as one item.
bool HasTaggedWord(const char* sTagged, const std::string& sWord, const std::string& sTag);

#endif
