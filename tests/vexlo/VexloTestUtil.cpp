/*
 * Turns what the program writes into plain values that a test can compare, and builds the folders
 * and findings it starts from. Archives are unpacked to a private folder and read into a map of
 * names and bytes; HTML pages are parsed with libxml2 and walked for their text or a count of
 * elements. Reports go out through the checker's own result writers. A data root links to the
 * generated data and holds its own copy of the one file it changes, so tests do not disturb each
 * other.
 */
#include "VexloTestUtil.h"

#include <dirent.h>

#include "TestSupport.h"
#include "Utility/PrivateDir.h"

namespace vexlotest {

namespace {
void Walk(const std::string& sRoot, const std::string& sRel, std::map<std::string, std::string>& files) {
    DIR* dir = opendir((sRel.empty() ? sRoot : sRoot + "/" + sRel).c_str());
    // A folder that cannot be opened adds nothing, so a wrong path looks the same as an empty
    // folder.
    if (!dir) return;
    while (dirent* e = readdir(dir)) {
        std::string sName = e->d_name;
        if (sName == "." || sName == "..") continue;
        std::string sChild = sRel.empty() ? sName : sRel + "/" + sName;
        struct stat st;
        // lstat does not follow links, so a link to a folder is not entered and cannot send the
        // walk round in a circle.
        if (lstat((sRoot + "/" + sChild).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) Walk(sRoot, sChild, files);
        else files[sChild] = qvtest::ReadAll(sRoot + "/" + sChild);
    }
    closedir(dir);
}
}  // namespace

std::map<std::string, std::string> Snapshot(const std::string& sFolder) {
    std::map<std::string, std::string> files;
    Walk(sFolder, "", files);
    return files;
}

std::map<std::string, std::string> ZipEntries(const std::string& sZip) {
    CPrivateDir dir;
    std::map<std::string, std::string> entries;
    std::string sReason;
    // A failed unpack gives an empty map and drops sReason; a test sees it as missing entries.
    if (!dir.Create() || gfn_nUnzipToFolder(sZip.c_str(), dir.Path().c_str(), sReason) != UNZIP_OK) return entries;
    return Snapshot(dir.Path());
}

std::string WriteReport(CDocxParser& parser, CCheckResult& findings, bool bJson) {
    // m_sPath is the folder the package was unpacked to, so the report goes one level up.
    std::string sPath = parser.m_sPath + "/../" + parser.m_sFilename + (bJson ? "_Check.json" : "_Check.xml");
    std::string sText;
    if (bJson) {
        sText = findings.GetResultJson(parser.m_sPath.c_str(), parser.m_sFilename.c_str(), 0, "", &parser);
    } else {
        // GetResult gives the inner part alone; declaration and root element are added here,
        // whereas the JSON comes complete.
        sText = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<PRAVOC>\n";
        sText += findings.GetResult(parser.m_sPath.c_str(), parser.m_sFilename.c_str(), 0, "", &parser);
        sText += "</PRAVOC>\n";
    }
    qvtest::WriteAll(sPath, sText);
    return sPath;
}

_tCheckResult Finding(uint32_t nParaId, uint32_t nOffset, const std::string& sOld, const std::string& sNew, int nField,
                      int nType, const char* sId) {
    _tCheckResult r;
    r.para_id = nParaId;
    r.offset = nOffset;
    r.org_str = sOld;
    r.new_str = sNew;
    r.field_id = nField;
    r.revise_type = nType;
    r.error_id = sId;
    r.text = "t";
    return r;
}

}  // namespace vexlotest

#include <libxml/HTMLparser.h>

namespace vexlotest {

namespace {
// Visits a node, then its children, then its next sibling, which is document order. A null node
// ends it, so an empty document is fine. The same f goes down by reference, so its captures add up
// over the whole tree.
template <class F>
void Visit(xmlNode* node, F&& f) {
    for (; node; node = node->next) {
        f(node);
        Visit(node->children, f);
    }
}
// The page is read as UTF-8 whatever it declares, and nothing is fetched from the network. The
// caller has to free the document.
htmlDocPtr ReadHtml(const std::string& sPage) {
    return htmlReadMemory(sPage.data(), static_cast<int>(sPage.size()), "page.htm", "UTF-8",
                          HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
}
}  // namespace

std::string HtmlText(const std::string& sPage) {
    htmlDocPtr doc = ReadHtml(sPage);
    // A page that does not parse gives the same "" as one without text; HtmlCount tells the two
    // apart with -1.
    if (!doc) return "";
    std::string sText;
    Visit(xmlDocGetRootElement(doc), [&](xmlNode* n) {
        if (n->type == XML_TEXT_NODE && n->content) sText += reinterpret_cast<const char*>(n->content);
    });
    xmlFreeDoc(doc);
    return sText;
}

int HtmlCount(const std::string& sPage, const char* sElement) {
    htmlDocPtr doc = ReadHtml(sPage);
    if (!doc) return -1;
    int n = 0;
    Visit(xmlDocGetRootElement(doc), [&](xmlNode* node) {
        if (node->type == XML_ELEMENT_NODE && xmlStrcasecmp(node->name, BAD_CAST sElement) == 0) ++n;
    });
    xmlFreeDoc(doc);
    return n;
}

}  // namespace vexlotest

#include <algorithm>
#include <filesystem>

namespace vexlotest {

DataRoot::DataRoot(const std::string& sSwitches, const std::vector<std::string>& omit) {
    namespace fs = std::filesystem;
    const fs::path data = qvtest::BinaryDir() + "/Data";
    fs::create_directory(Data());
    for (const fs::directory_entry& e : fs::directory_iterator(data)) {
        std::string sName = e.path().filename().string();
        // Configure.xml is left out because a changed copy is written below. Writing through a
        // link would alter the data that the other tests share.
        if (sName == "Configure.xml" || sName == "QOB-Configure.json" || sName == "KnowGraph.txt" ||
            std::find(omit.begin(), omit.end(), sName) != omit.end())
            continue;
        fs::create_symlink(e.path(), Data(sName));
    }
    std::string sConfigure = qvtest::ReadAll((data / "Configure.xml").string());
    size_t nLog = sConfigure.find("<Log>on</Log>");
    // 13 is the length of "<Log>on</Log>". The first match is replaced; without one the file is
    // copied as it is.
    if (nLog != std::string::npos) sConfigure.replace(nLog, 13, "<Log>off</Log>");
    qvtest::WriteAll(Data("Configure.xml"), sConfigure);
    // The generated switch file was not linked above, so an empty text leaves the root with none.
    if (!sSwitches.empty()) qvtest::WriteAll(Data("QOB-Configure.json"), sSwitches);
}

// An empty sAs keeps the report's name. The test gets a real copy, which it may change without
// touching the build's reports.
std::string CopyReport(const std::string& sName, const std::string& sFolder, const std::string& sAs) {
    std::string sTarget = sFolder + "/" + (sAs.empty() ? sName : sAs);
    qvtest::WriteAll(sTarget, qvtest::ReadAll(qvtest::BinaryDir() + "/reports/" + sName));
    return sTarget;
}

}  // namespace vexlotest
