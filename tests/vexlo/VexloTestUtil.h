#ifndef QV_TESTS_VEXLO_TESTUTIL_H
#define QV_TESTS_VEXLO_TESTUTIL_H

// Reports of small packages for the reviser and the HTML marks: a package
// unpacked and parsed in a private folder, findings added by the test and
// written as the checker writes its report beside the document.

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"

#include "../checker/CheckerFixture.h"
#include "../docx/DocxTestUtil.h"
#include "Docx/ZipExtract.h"
#include "VexloChecker/Checker/CheckResult.h"

namespace vexlotest {

// Every regular file under a folder with its bytes, by relative name.
std::map<std::string, std::string> Snapshot(const std::string& sFolder);

// The entries of a zip archive by name.
std::map<std::string, std::string> ZipEntries(const std::string& sZip);

// The report file "<name>_Check.xml" (or ".json") of the findings, beside
// the parsed document; its path.
std::string WriteReport(CDocxParser& parser, CCheckResult& findings, bool bJson = false);

_tCheckResult Finding(uint32_t nParaId, uint32_t nOffset, const std::string& sOld, const std::string& sNew,
                      int nField = 2, int nType = 1, const char* sId = "1.5.1");

}  // namespace vexlotest

#endif

namespace vexlotest {
// The text of an HTML page as libxml2's HTML reader gets it, and the number
// of elements of a name in it (-1 when the page does not parse).
std::string HtmlText(const std::string& sPage);
int HtmlCount(const std::string& sPage, const char* sElement);
}  // namespace vexlotest

namespace vexlotest {
// A private root whose "Data" links the generated data folder's entries but
// those named in omit, with logging off and the switch file given (none
// when empty).
class DataRoot {
public:
    explicit DataRoot(const std::string& sSwitches, const std::vector<std::string>& omit = {});
    const std::string& Path() const { return m_dir.Path(); }
    std::string Data(const std::string& sName = "") const { return m_dir.Path() + "/Data" + (sName.empty() ? "" : "/" + sName); }

private:
    qvtest::TempDir m_dir;
};
// A generated inspection report of <build>/reports copied into the folder.
std::string CopyReport(const std::string& sName, const std::string& sFolder, const std::string& sAs = "");
}  // namespace vexlotest
