#ifndef QV_FILEPARSER_FILEPARSER_H
#define QV_FILEPARSER_FILEPARSER_H

// Plain text of files of almost any office, web, mail or archive format, by
// extension. Text and HTML are read here, Word packages by the document
// parser, everything else by the command-line tools of the data folder's
// "Gleaner" folder. Each tool writes into a private folder of its own (never
// beside the file), and its output is read only after it ended well.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "BrowseDir/BrowseDir.h"

class CDocxParser;

// One extracted file; archives and mails hold their members as children. A
// member's filename (UTF-8) is its holder's, "/" and its path inside.
struct _tFileInfo : public _tFileBasicInfo {
    std::string org_file;   // UTF-8: the outermost file this text came from
    std::string name;       // UTF-8: file name without folder and extension
    int32_t format = -1;    // format code, -1 for an unknown extension
    std::string author;     // no extractor fills it
    int32_t child_count = 0;
    std::string text;       // UTF-8
    std::vector<_tFileInfo> vecChild;

    void reset() { *this = _tFileInfo(); }
    void WriteJson(Json::Value& obj) const;
    // Compact one-line JSON ending with a line feed, into sJson; returns its text.
    const char* WriteJson(std::string& sJson) const;
};

class CFileParser {
public:
    // nMaxSize: longest text kept per file in bytes (0: no limit).
    CFileParser(bool bTempFileRemoved = true, uint64_t nMaxSize = 0);
    ~CFileParser();
    CFileParser(const CFileParser&) = delete;
    CFileParser& operator=(const CFileParser&) = delete;

    const char* GetExtList() const { return m_sFilter.c_str(); }
    const char* SetExtList(const char* sExtList);
    // Lower-cases sExt in place; -1 when the extension is not handled.
    int GetFormat(std::string& sExt) const;

    // 0 text extracted (also for an unknown format, without text), 1 a mail
    // or archive parsed, -1 the file cannot be examined or the archive tool
    // not started, -2 no text (unreadable or empty output, a failed tool, an
    // archive without entries), -3 a tool not started or a mail's data
    // unreadable, -5 a file over 100,000,000 bytes.
    int Parse(const char* sFilename, _tFileInfo& info, const char* sOrgFile = nullptr);
    // The record tree as one-line JSON.
    const char* Parse(const char* sFilename);
    // Writes the text (after a UTF-8 byte-order mark) to the path + ".txt".
    const char* Parse2File(const char* sFilename);
    int ParseEml(const std::string& sJson, _tFileInfo& info, const char* sFolder);
    int ParseZip(const char* sFilename, _tFileInfo& info, const char* sFolder);

    // The password passed to the archive extractor for every archive.
    void SetArchivePassword(const std::string& sPassword) { m_sArchivePassword = sPassword; }

    std::string m_sResult;
    std::map<std::string, int> m_mapExt2Format;
    std::string m_sGleanerPath;  // data folder + "/Gleaner/"
    std::string m_sFilter;       // handled extensions, each followed by ";"
    uint64_t m_nMaxSize;
    CDocxParser* m_pDocxParser;
    std::mutex m_mutexAntiword;
    std::mutex m_mutexZip;
    std::mutex m_mutexNolqGleaner;
    bool m_bTempFileRemoved;

    // Archives in archives and mails in mails are followed this deep.
    static constexpr int kMaxDepth = 8;

private:
    int ParseAt(const char* sFilename, _tFileInfo& info, const char* sOrgFile, int nDepth);
    // Members or attachments under sFolder become children.
    void ParseChildren(const std::string& sFolder, _tFileInfo& info, const std::string& sOuter, int nDepth);
    std::string DocxText(const std::string& sFile);

    std::string m_sArchivePassword = "947";
    int m_nDepth = 0;
    // The name on disk (no folder, no extension) of the file ParseAt reads,
    // for the folders that tools name after it.
    std::string m_sDiskName;
};

#endif
