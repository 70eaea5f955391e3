#ifndef QV_TOOLS_DATABUILDER_SEGMENTTABLES_H
#define QV_TOOLS_DATABUILDER_SEGMENTTABLES_H

// What the segmenter's data sets share: the core tag set read from the tag
// map of the tree, and the text lists handed to the tables' own imports.

#include <map>
#include <string>
#include <vector>

// Tag names by id, as the "TagSet" map lists them.
struct TagSet {
    std::vector<std::string> vecNames;
    std::map<std::string, int> mapIds;

    // Id of a tag name, -1 when the set has none.
    int Id(const std::string& sName) const
    {
        auto it = mapIds.find(sName);
        return it == mapIds.end() ? -1 : it->second;
    }
};

// Reads a tag map (one tag per line, the line number is the id).
bool ReadTagSet(const std::string& sPath, TagSet& tags);

// The core tag map file name, which Configure.xml's "TagSet" names.
extern const char* const kCoreTagMap;

// Writes sContent to sPath; false (with a message) when it cannot.
bool WriteTextFile(const std::string& sPath, const std::string& sContent);

// Copies a file of the tree into the data folder.
bool CopyTextFile(const std::string& sFrom, const std::string& sTo);

// Moves a table written in the work folder into the data folder (the tables'
// savers write text dumps beside their files, which stay behind).
bool MoveIntoData(const std::string& sFrom, const std::string& sTo);

#endif
