/*
 * Turns a file into a tree of _tFileInfo records with UTF-8 text. The public entry points lead to
 * ParseAt, which picks the reader by extension: text and HTML are decoded here, docx goes to the
 * document parser, and the other formats are converted or unpacked in a private folder. Archives
 * and mails go through ParseZip and ParseEml to ParseChildren, which calls ParseAt again for the
 * members, one level deeper. ParseAt hands depth and disk name to these two through m_nDepth and
 * m_sDiskName, which nested calls overwrite. Parse(const char*) and Parse2File share m_sResult, so
 * their returned pointer lasts until the next such call.
 */
#include "FileParser/FileParser.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <json/json.h>

#include "CodeTrans/CodeTrans.h"
#include "Docx/Converter.h"
#include "Docx/DocxParser.h"
#include "Docx/DocxScan.h"
#include "Docx/DocxText.h"
#include "Docx/ZipExtract.h"
#include "Utility/FileUtility.h"
#include "Utility/Global.h"
#include "Utility/JsonWriter.h"
#include "Utility/Log.h"
#include "Utility/PathUtility.h"
#include "Utility/PrivateDir.h"
#include "Utility/StrUtility.h"

namespace {

const uint64_t kMaxFileSize = 100000000;

// ParseAt relies on the order of these codes: values below FORMAT_ZIP are single documents or
// mails, values from it upwards are archives. A new format's code must fall on the right side.
enum {
    FORMAT_TEXT = 0,
    FORMAT_HTML = 1,
    FORMAT_DOCX = 14,
    FORMAT_DOC = 18,
    FORMAT_TEX = 20,
    FORMAT_MAIL = 100,
    FORMAT_ZIP = 1000,
};

using docx::SetError;


// Gives a file and the members inside it sTo in place of sFrom at the start
// of their names.
void RenameTree(_tFileInfo& info, const std::string& sFrom, const std::string& sTo) {
    // A name that does not start with sFrom stays as it is, but its members are still visited.
    if (info.filename.compare(0, sFrom.size(), sFrom) == 0) info.filename = sTo + info.filename.substr(sFrom.size());
    for (_tFileInfo& child : info.vecChild) RenameTree(child, sFrom, sTo);
}

}  // namespace

void _tFileInfo::WriteJson(Json::Value& obj) const {
    _tFileBasicInfo::WriteJson(obj);
    obj["name"] = name;
    obj["format"] = format;
    obj["author"] = author;
    obj["child_count"] = child_count;
    obj["text"] = text;
    obj["org_file"] = org_file;
    Json::Value children;
    // The test is on child_count, not on vecChild, so a record whose count was not set is written
    // without its members. "children" is then null rather than an empty array.
    if (child_count > 0) {
        children = Json::Value(Json::arrayValue);
        for (const _tFileInfo& child : vecChild) {
            Json::Value c;
            child.WriteJson(c);
            children.append(c);
        }
    }
    obj["children"] = children;
}

const char* _tFileInfo::WriteJson(std::string& sJson) const {
    Json::Value obj;
    WriteJson(obj);
    sJson = WriteJson2StrCompact(obj);
    return sJson.c_str();
}

// g_sDataPath is read here once, so it must be set before a parser is made. UINT64_MAX is turned
// into 0, the value that stands for no limit.
CFileParser::CFileParser(bool bTempFileRemoved, uint64_t nMaxSize)
    : m_sGleanerPath(g_sDataPath + "/Gleaner/"),
      m_nMaxSize(nMaxSize == UINT64_MAX ? 0 : nMaxSize),
      m_pDocxParser(new CDocxParser),
      m_bTempFileRemoved(bTempFileRemoved) {
    static const struct {
        const char* sExt;
        int nFormat;
    } formats[] = {{"txt", 0},   {"htm", 1},    {"html", 1},  {"xml", 1},   {"shtml", 1}, {"xls", 11},
                   {"xlsx", 11}, {"ppt", 12},   {"pptx", 12}, {"pdf", 13},  {"docx", 14}, {"odt", 17},
                   {"rtf", 17},  {"doc", 18},   {"wps", 19},  {"tex", 20},  {"eml", 100}, {"zip", 1000},
                   {"tar", 1001}, {"gz", 1001}, {"rar", 1002}, {"7z", 1003}, {"bz2", 1004}};
    for (const auto& f : formats) m_mapExt2Format[f.sExt] = f.nFormat;
    // The map is sorted by key, so the default filter runs "7z;bz2;doc;docx;" and so on.
    for (const auto& entry : m_mapExt2Format) m_sFilter += entry.first + ";";
}

CFileParser::~CFileParser() { delete m_pDocxParser; }

// The list limits which members ParseChildren picks up from archives and mails. A file passed
// straight to Parse is judged by m_mapExt2Format instead. Null empties the list.
const char* CFileParser::SetExtList(const char* sExtList) {
    m_sFilter = sExtList ? sExtList : "";
    return m_sFilter.c_str();
}

int CFileParser::GetFormat(std::string& sExt) const {
    toLower(sExt);
    auto it = m_mapExt2Format.find(sExt);
    return it == m_mapExt2Format.end() ? -1 : it->second;
}

int CFileParser::Parse(const char* sFilename, _tFileInfo& info, const char* sOrgFile) {
    return ParseAt(sFilename, info, sOrgFile, 0);
}

std::string CFileParser::DocxText(const std::string& sFile) { return m_pDocxParser->GetDocxText(sFile.c_str()); }

// Fills in the names before anything can fail, so even a failed file leaves a record that tells
// which one it was. Size and time follow once stat succeeds, and format once the size is accepted.
int CFileParser::ParseAt(const char* sFilename, _tFileInfo& info, const char* sOrgFile, int nDepth) {
    std::string sFile;
    GetAnsiFilename(sFilename ? sFilename : "", sFile);
    info.filename = FileNameToUtf8(sFile);
    info.org_file = sOrgFile ? FileNameToUtf8(sOrgFile) : info.filename;

    struct stat st;
    if (sFile.empty() || stat(sFile.c_str(), &st) != 0) {
        g_sLastErrorMessage.SetWithHostText("Fail read file ", sFilename ? sFilename : "");
        return -1;
    }
    info.size = static_cast<size_t>(st.st_size);
    info.timestamp = st.st_mtime;
    if (static_cast<uint64_t>(st.st_size) > kMaxFileSize) return -5;

    std::string sFolder, sName, sExt;
    GetPathFile(sFile.c_str(), sFolder, sName, sExt);
    info.name = FileNameToUtf8(sName);
    // Kept in the disk's own encoding, unlike info.name, because ParseEml and ParseZip build real
    // folder names from it.
    m_sDiskName = sName;
    // Must come before GetFormat, which lower-cases sExt in place. The tools' output is looked for
    // under the name with its case kept: "Report.PDF" gives "Report.PDF.txt".
    std::string sBase = sName + (sExt.empty() ? "" : "." + sExt);
    info.format = GetFormat(sExt);
    std::string sAbs = AbsolutePath(sFile);
    // An unknown extension counts as success without text, and no tool is started for it.
    if (info.format < 0) return 0;

    if (info.format == FORMAT_TEXT || info.format == FORMAT_HTML) {
        char* pBuffer = nullptr;
        size_t nRead = ReadFile(sFile.c_str(), &pBuffer);
        // Takes over the buffer before the first return below, so that the empty-file path frees
        // it too.
        std::unique_ptr<char[]> owner(pBuffer);
        if (nRead == 0) return -2;
        printf("%s start!\n", sFile.c_str());
        std::string sRaw(pBuffer, nRead);
        if (info.format == FORMAT_HTML) {
            std::vector<char> buf(nRead + 1);
            // Goes in as the size of the buffer and is read back as the length of the text.
            int nLen = static_cast<int>(buf.size());
            vHtmlToText(pBuffer, static_cast<int>(nRead), buf.data(), nLen);
            sRaw.assign(buf.data(), static_cast<size_t>(nLen));
        }
        docx::TextToUtf8(sRaw.data(), sRaw.size(), info.text);
        // The limit counts bytes of UTF-8, so the cut has to follow the conversion.
        info.text = docx::Utf8Prefix(info.text, m_nMaxSize);
        printf("%s end!\n", sFile.c_str());
        return 0;
    }
    if (info.format == FORMAT_DOCX) {
        info.text = docx::Utf8Prefix(DocxText(sFile), m_nMaxSize);
        return 0;
    }

    // Made after the formats that need no tool have returned. The returns between here and the end
    // skip Keep, so a failed conversion does not keep its folder even when temporary files are to
    // stay.
    CPrivateDir work;
    if (!work.Create()) return -3;
    int nStatus = 0;
    if (info.format == FORMAT_TEX) {
        std::string sOut = work.File(sBase + ".docx");
        int nRun = RunConverter({m_sGleanerPath + "latex/pandoc.exe", "-s", sAbs, "-o", sOut}, nullptr,
                                &m_mutexNolqGleaner);
        // Of RunConverter's results, 0 means the tool did not start and 1 that it ended well;
        // anything else is a failed run.
        if (nRun == 0) return -3;
        if (nRun != 1 || !IsToolOutput(sOut)) return -2;
        // The converted package goes with the private folder.
        info.text = docx::Utf8Prefix(DocxText(sOut), m_nMaxSize);
        return 0;
    }
    // Takes for example pdf (13) and eml (100), and leaves zip (1000) and rar (1002) to the
    // archive branch.
    if (info.format < FORMAT_ZIP) {
        int nRun;
        std::string sOutput;
        // antiword's text arrives directly in info.text. The other tool writes into the private
        // folder, "a.pdf" as "a.pdf.txt" and "a.eml" as "a.eml.json", and that file is read back
        // after a good run.
        if (info.format == FORMAT_DOC) {
            nRun = RunConverter({m_sGleanerPath + "antiword/antiword", "-m", "UTF-8.txt", sAbs}, nullptr,
                                &m_mutexAntiword, &info.text);
        } else {
            nRun = RunConverter({m_sGleanerPath + "NolqGleaner", "--file", sAbs, "--dest", work.Path()}, nullptr,
                                &m_mutexNolqGleaner);
            sOutput = work.File(sBase + (info.format == FORMAT_MAIL ? ".json" : ".txt"));
            if (nRun == 1 && IsToolOutput(sOutput)) ReadFile(sOutput.c_str(), info.text);
        }
        if (nRun == 0) return -3;
        if (nRun != 1 || info.text.empty()) {
            // Drops what a failed tool may already have delivered, so -2 comes without text.
            info.text.clear();
            return -2;
        }
        if (info.format == FORMAT_MAIL) {
            // ParseEml and ParseZip take no depth argument; the member has to be set right before
            // the call.
            m_nDepth = nDepth;
            nStatus = ParseEml(info.text, info, work.Path().c_str());
        } else {
            info.text = docx::Utf8Prefix(info.text, m_nMaxSize);
        }
    } else {
        m_nDepth = nDepth;
        nStatus = ParseZip(sFile.c_str(), info, work.Path().c_str());
    }
    if (!m_bTempFileRemoved) work.Keep();
    return nStatus;
}

// Scans the unpacked folder, parses each member found and renames it from its temporary path to
// one beside its holder.
void CFileParser::ParseChildren(const std::string& sFolder, _tFileInfo& info, const std::string& sOuter, int nDepth) {
    std::vector<std::string> vecFiles;
    gfn_vScanFiles(sFolder.c_str(), vecFiles, m_sFilter.c_str());
    // The walk names members by the folder's real path.
    char* pRoot = realpath(sFolder.c_str(), nullptr);
    std::string sRoot = pRoot ? pRoot : sFolder;
    free(pRoot);
    // The closing slash keeps the prefix test below from matching a sibling folder whose name
    // merely begins the same.
    if (sRoot.empty() || sRoot.back() != '/') sRoot += '/';
    // The unpacked copies lie in a private folder that goes after the call:
    // members are named as if unpacked beside their holder, in a folder of
    // the private one's name ("<name>_unzip", "<name>.eml.attach").
    std::string sDir = sFolder;
    while (sDir.size() > 1 && sDir.back() == '/') sDir.pop_back();
    // A holder "docs/a.zip" unpacked into "a_unzip" gives sShown "docs/a_unzip/", so its member
    // "sub/x.txt" becomes "docs/a_unzip/sub/x.txt". A holder without a slash gives "./a_unzip/".
    const size_t nHolderSlash = info.filename.rfind('/');
    const std::string sShown = (nHolderSlash == std::string::npos ? std::string(".") : info.filename.substr(0, nHolderSlash)) +
                               "/" + FileNameToUtf8(sDir.substr(sDir.rfind('/') + 1)) + "/";
    // Returns the part up to and including the last slash, or an empty string when there is none.
    const auto folderOf = [](const std::string& s) { return s.substr(0, s.rfind('/') + 1); };
    for (const std::string& sMember : vecFiles) {
        _tFileInfo child;
        // The status is not looked at: a member that fails still becomes a child, and the ones
        // after it are still parsed.
        ParseAt(sMember.c_str(), child, info.org_file.c_str(), nDepth + 1);
        // The member's own members were named from its folder.
        if (sMember.compare(0, sRoot.size(), sRoot) == 0 && child.filename.find('/') != std::string::npos)
            RenameTree(child, folderOf(child.filename), folderOf(sShown + FileNameToUtf8(sMember.substr(sRoot.size()))));
        info.vecChild.push_back(child);
        printf("%s[%s] finished!\n", sMember.c_str(), sOuter.c_str());
    }
    info.child_count = static_cast<int32_t>(info.vecChild.size());
}

int CFileParser::ParseEml(const std::string& sJson, _tFileInfo& info, const char* sFolder) {
    // Both are taken at entry because parsing the attachments runs ParseAt again, which overwrites
    // the members.
    int nDepth = m_nDepth;
    const std::string sDiskName = m_sDiskName;
    Json::Value root;
    // ParseAt passes info.text itself as sJson, so the JSON must be parsed, and quoted in the
    // error message, before info.text is changed.
    if (!ParseJsonStr(sJson.data(), sJson.data() + sJson.size(), root) || !root.isObject()) {
        SetError("Cannot read the extracted mail data of " + GbkFromUtf8(info.filename) + ": " + sJson);
        info.text.clear();
        return -3;
    }
    // The first line is the subject, left blank when there is none, and the text parts follow.
    info.text = root["subject"].isString() ? root["subject"].asString() + "\r\n" : std::string("\r\n");
    if (root["text"].isArray())
        for (const Json::Value& part : root["text"])
            if (part.isString()) info.text += part.asString() + "\r\n";
    info.text = docx::Utf8Prefix(info.text, m_nMaxSize);
    std::string sAttach = std::string(sFolder ? sFolder : ".") + "/" + sDiskName + ".eml.attach/";
    // At the depth limit a mail keeps its own text and just gets no children, whereas ParseZip
    // gives up with -2.
    if (nDepth < kMaxDepth) ParseChildren(sAttach, info, GbkFromUtf8(info.filename), nDepth);
    if (m_bTempFileRemoved) gfn_bCleanDirectory(sAttach.c_str(), "*.*");
    return 1;
}

int CFileParser::ParseZip(const char* sFilename, _tFileInfo& info, const char* sFolder) {
    int nDepth = m_nDepth;
    std::string sFile = sFilename ? sFilename : "";
    std::string sUnpack = std::string(sFolder ? sFolder : ".") + "/" + m_sDiskName + "_unzip";
    mkdir(sUnpack.c_str(), 0777);
    // The outermost file has depth 0, so archives at depths 0 to 7 are unpacked and one at depth 8
    // is refused.
    if (nDepth >= kMaxDepth) {
        // An archive may hold a copy of itself.
        SetError("Archive nested too deep: " + sFile);
        return -2;
    }
    if (info.format == FORMAT_ZIP) {
        g_sLastErrorMessage.SetWithHostText("Start unzip ", sFile);
        std::string sReason;
        // An entry refused on its own hides none of the members after it.
        _tUnzipLimits limits;
        limits.skip_refused = true;
        int nResult = gfn_nUnzipToFolder(sFile.c_str(), sUnpack.c_str(), sReason, limits);
        if (nResult == UNZIP_NO_ENTRIES || nResult == UNZIP_CANNOT_OPEN) {
            if (m_bTempFileRemoved) gfn_bCleanDirectory(sUnpack.c_str(), "*.*");
            return -2;
        }
        // Other failures are reported but do not stop the call: members already unpacked are still
        // parsed below.
        if (nResult != UNZIP_OK) SetError("Unzip " + sFile + ": " + sReason);
    } else {
        // Counting the program path as 0, entry 5 of the argument list is the one with the
        // password. An argument inserted before it shifts that place.
        std::vector<size_t> secret = {5};
        int nRun = RunConverter({m_sGleanerPath + "7z/7za", "x", AbsolutePath(sFile), "-o" + sUnpack, "-aoa",
                                 "-p" + m_sArchivePassword},
                                nullptr, &m_mutexZip, nullptr, &secret);
        // Only a tool that did not start ends the call here; after any other result the members
        // found in the folder are parsed.
        if (nRun == 0) return -1;
    }
    ParseChildren(sUnpack, info, sFile, nDepth);
    if (m_bTempFileRemoved) gfn_bCleanDirectory(sUnpack.c_str(), "*.*");
    printf("Unzip Finished!\n");
    return 1;
}

// The status code is dropped, so a failure shows in the JSON only as a record without text.
const char* CFileParser::Parse(const char* sFilename) {
    _tFileInfo info;
    Parse(sFilename, info, nullptr);
    info.WriteJson(m_sResult);
    return m_sResult.c_str();
}

// The output path is returned even when the text was empty and nothing was written.
const char* CFileParser::Parse2File(const char* sFilename) {
    _tFileInfo info;
    Parse(sFilename, info, nullptr);
    std::string sOut = std::string(sFilename ? sFilename : "") + ".txt";
    if (!info.text.empty()) {
        FILE* fp = fopen(sOut.c_str(), "wb");
        if (fp) {
            fwrite("\xEF\xBB\xBF", 1, 3, fp);
            fwrite(info.text.data(), 1, info.text.size(), fp);
            fclose(fp);
        }
    }
    m_sResult = sOut;
    return m_sResult.c_str();
}
