/*
 * Loads a tag map into names and ids, and writes, copies or moves finished files. Copying, and
 * moving when rename fails, read the whole file into memory and pass it to WriteTextFile. Failures
 * are reported on stderr and returned as false.
 */
#include "SegmentTables.h"

#include <cstdio>
#include <fstream>

#include "SourceReaders.h"

const char* const kCoreTagMap = "KALPE.map";

bool ReadTagSet(const std::string& sPath, TagSet& tags)
{
    std::vector<std::string> vecLines;
    if (!ReadListFile(sPath, vecLines) || vecLines.empty() || vecLines.size() > 255) {
        fprintf(stderr, "cannot read the tag map %s\n", sPath.c_str());
        return false;
    }
    // Cleared only after the checks, so a failed read leaves the caller's set untouched.
    tags = TagSet();
    for (const std::string& sLine : vecLines) {
        std::vector<std::string> vecFields = SplitFields(sLine);
        if (vecFields.empty()) continue;
        // emplace keeps a repeated name's first id, while vecNames still grows: A, B, A gives A=0,
        // B=1 and three names.
        tags.mapIds.emplace(vecFields[0], static_cast<int>(tags.vecNames.size()));
        tags.vecNames.push_back(vecFields[0]);
    }
    return true;
}

bool WriteTextFile(const std::string& sPath, const std::string& sContent)
{
    FILE* fp = fopen(sPath.c_str(), "wb");
    bool bOk = fp && fwrite(sContent.data(), 1, sContent.size(), fp) == sContent.size();
    // Buffered bytes may reach the disk only here, so a failed close counts as a failed write.
    if (fp && fclose(fp) != 0) bOk = false;
    if (!bOk) fprintf(stderr, "cannot write %s\n", sPath.c_str());
    return bOk;
}

bool CopyTextFile(const std::string& sFrom, const std::string& sTo)
{
    std::string sContent;
    if (!ReadPlainFile(sFrom, sContent)) {
        fprintf(stderr, "cannot read %s\n", sFrom.c_str());
        return false;
    }
    return WriteTextFile(sTo, sContent);
}

bool MoveIntoData(const std::string& sFrom, const std::string& sTo)
{
    if (rename(sFrom.c_str(), sTo.c_str()) == 0) return true;
    // Another file system: copy, then drop the work copy.
    std::string sContent;
    if (!ReadPlainFile(sFrom, sContent) || !WriteTextFile(sTo, sContent)) {
        fprintf(stderr, "cannot move %s to %s\n", sFrom.c_str(), sTo.c_str());
        return false;
    }
    // Reached only after a complete write, so a failed copy keeps its source.
    remove(sFrom.c_str());
    return true;
}
