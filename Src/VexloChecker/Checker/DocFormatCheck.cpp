// The format checker's check flow, template check, contents check and the
// template operations it forwards to its store.

#include "VexloChecker/Checker/DocFormatCheck.h"

#include "CodeTrans/CodeTrans.h"
#include "Docx/DocFormat.h"
#include "Docx/DocxParser.h"
#include "Docx/DocxTemplate.h"
#include "Docx/PaperParse.h"
#include "Utility/BufferManager.h"
#include "Utility/Global.h"
#include "Utility/Log.h"
#include "Utility/TextMatch.h"
#include "VexloChecker/Checker/CheckResult.h"

CDocFormatCheck* g_pDocFormatChecker = nullptr;

namespace {

const char kContentOutdated[] = "Original Content is outdate, need update manually after download.";


}  // namespace

CDocFormatCheck::CDocFormatCheck(const char* sDataPath)
    : m_pDocTemplate(new CDocxTemplate(sDataPath)), m_sDataPath(sDataPath ? sDataPath : "")
{
}

// A run leaves m_pDocTemplate null, so it must not call FindFormat, GetFormat or a template
// operation on itself; RunCheck reaches the store through its owner argument.
CDocFormatCheck::CDocFormatCheck(RunTag, const std::string& sDataPath) : m_sDataPath(sDataPath) {}

// Defaulted here and not in the header, because unique_ptr needs the complete CDocxTemplate to
// delete it and the header only declares that class.
CDocFormatCheck::~CDocFormatCheck() = default;

void CDocFormatCheck::FindFormat(int nReportType, const std::string& sOrg, const std::string& sArea,
                                 const std::string& sArgument, CDocFormat& docFormat)
{
    // The lock is held for the lookup and copy alone. The long check that follows works on
    // docFormat, so it does not block template edits.
    std::lock_guard<std::mutex> lock(m_hLock);
    m_pDocTemplate->FindTemplate(nReportType, sOrg.c_str(), sArea.c_str(), sArgument.c_str(), docFormat);
}

void CDocFormatCheck::GetFormat(int nTemplateID, CDocFormat& docFormat)
{
    std::lock_guard<std::mutex> lock(m_hLock);
    m_pDocTemplate->GetTemplate(nTemplateID, docFormat);
}

int CDocFormatCheck::Check(CDocxParser* pDocxParser, CCheckResult* pCheckResult, int nReportType)
{
    // The paragraph, result and position members belong to this local object, which is what lets
    // several threads call Check on the one shared checker.
    CDocFormatCheck run(RunTag{}, m_sDataPath);
    return run.RunCheck(pDocxParser, pCheckResult, nReportType, *this);
}

int CDocFormatCheck::RunCheck(CDocxParser* pDocxParser, CCheckResult* pCheckResult, int nReportType,
                              CDocFormatCheck& owner)
{
    m_pDocxParser = pDocxParser;
    m_pCheckResult = pCheckResult;
    m_nReportType = nReportType;
    // Returns before the structure checks, which use both pointers without testing them again.
    if (!pDocxParser || !pCheckResult) return -2;

    if ((nReportType == 1 || nReportType == 2 || nReportType == 7) && !IsContentUpdated()) {
        const std::vector<int32_t>& contents = pDocxParser->m_vecContentStruct;
        uint32_t nParaId = kWholeDocument;
        // The finding goes to the paragraph just before the first contents entry: with contents[0]
        // = 12 that is paragraph 11. An empty list, or an entry at index 0, has no such paragraph
        // and the finding concerns the whole document.
        if (!contents.empty() && contents[0] > 0 &&
            static_cast<size_t>(contents[0]) <= pDocxParser->m_vecParagraph.size())
            nParaId = pDocxParser->m_vecParagraph[contents[0] - 1].id;
        // Field 5 is "content" and revise type 4 a note, so the message stands in new_str and
        // org_str stays empty.
        AddFinding(nParaId, "1.6", 5, 4, "", kContentOutdated);
    }

    // Has to run first: it corrects heading levels and fills the chapter numbers and positions.
    // The section pass below adds its own positions, and the caption and formula checks need both
    // to find their scope.
    ScanChapter();
    const size_t nOutline = pDocxParser->m_vecDocStruct.size();
    for (size_t i = 0; i < nOutline;) {
        // Each call handles the sections under one chapter and returns the outline index where it
        // stopped, normally the next chapter. The step to i + 1 guarantees that the loop ends.
        size_t nNext = CheckSectionOrder(i, 2, nullptr);
        i = nNext > i ? nNext : i + 1;
    }
    CheckFigureTableOrder();
    CheckFigureTablePosition();
    if (nReportType == 6 || nReportType == 7) {
        CheckFormulaOrder();
        CheckReferenceOrder();
    }
    if (nReportType == 3) return 2;

    std::string sOrg, sArea, sArgument;
    pDocxParser->GetOrgType(nReportType, sOrg, sArea, sArgument);
    CDocFormat docFormat;
    owner.FindFormat(nReportType, sOrg, sArea, sArgument, docFormat);
    // The lookup above uses the UTF-8 keys; only this message text is turned into GBK.
    const std::string sKeys = "organization=" + GbkFromUtf8(sOrg) + "  and area=" + GbkFromUtf8(sArea) +
                              "  and argument=" + GbkFromUtf8(sArgument);
    if (docFormat.IsEmpty()) {
        g_sLastErrorMessage = "Cannot find right template with " + sKeys;
        WriteError(g_sLastErrorMessage.str());
        return -2;
    }
    // The last-error text is written on success too, so callers must judge by the return value and
    // not by whether a text is present.
    g_sLastErrorMessage = "Find and use template with " + sKeys;
    WriteLog(g_sLastErrorMessage.str());
    CheckWithFormat(pDocxParser, pCheckResult, docFormat);
    return 1;
}

int CDocFormatCheck::ReCheck(CDocxParser* pDocxParser, CCheckResult* pCheckResult, int nTemplateID)
{
    if (!pDocxParser || !pCheckResult) return 1;
    CDocFormat docFormat;
    GetFormat(nTemplateID, docFormat);
    // The template was copied through this object, which has the store; the run only needs the
    // copy.
    CDocFormatCheck run(RunTag{}, m_sDataPath);
    run.CheckWithFormat(pDocxParser, pCheckResult, docFormat);
    pCheckResult->SortResult();
    return 1;
}

int CDocFormatCheck::CheckWithFormat(CDocxParser* pDocxParser, CCheckResult* pCheckResult, CDocFormat& docFormat)
{
    m_nLineIndex = 0;
    for (const std::vector<_tParagraph>& list : pDocxParser->m_vecHeadFooter)
        for (const _tParagraph& para : list) docFormat.CheckFormatOnParagraph(para, pCheckResult);
    for (const _tParagraph& para : pDocxParser->m_vecParagraph) docFormat.CheckFormatOnParagraph(para, pCheckResult);
    for (const _tTable& table : pDocxParser->m_vecTable)
        for (const _table_cols& row : table.rows)
            for (const _table_cell& cell : row)
                for (const _tParagraph& para : cell) docFormat.CheckFormatOnParagraph(para, pCheckResult);
    docFormat.CheckRequired(pCheckResult, kWholeDocument);

    // Only a range the paper parse set: an empty one is -1..-1.
    const int nStart = pDocxParser->m_nReferenceStartIndex, nEnd = pDocxParser->m_nReferenceEndIndex;
    const int nCount = static_cast<int>(pDocxParser->m_vecParagraph.size());
    // Both ends are inclusive: 40..42 checks three references. A negative start runs no pass, and
    // nCount guards against an end beyond the paragraphs.
    for (int i = nStart < 0 ? 0 : nStart; nStart >= 0 && i <= nEnd && i < nCount; ++i)
        CheckReferenceFormat(pDocxParser->m_vecParagraph[i], pDocxParser, pCheckResult);
    return 1;
}

// Contents entries and headings are paired by position. A different count, such as 8 entries for 9
// headings, means outdated before any text is compared; two empty lists count as up to date.
// StrLocate has to return 0 for every pair, and the positions it reports are not used.
bool CDocFormatCheck::IsContentUpdated()
{
    const std::vector<int32_t>& contents = m_pDocxParser->m_vecContentStruct;
    const std::vector<int32_t>& outline = m_pDocxParser->m_vecDocStruct;
    if (contents.size() != outline.size()) return false;
    const std::vector<_tParagraph>& paras = m_pDocxParser->m_vecParagraph;
    auto textAt = [&paras](int32_t nIndex) -> const char* {
        // An index outside the paragraphs reads as an empty text instead of failing.
        return nIndex >= 0 && static_cast<size_t>(nIndex) < paras.size() ? paras[nIndex].text.c_str() : "";
    };
    for (size_t i = 0; i < contents.size(); ++i) {
        int nStart = 0, nEnd = 0, nOffset = 0;
        if (StrLocate(textAt(contents[i]), textAt(outline[i]), nStart, nEnd, nOffset) != 0) return false;
    }
    return true;
}

const char* CDocFormatCheck::Returned(const std::string& sText)
{
    if (g_pBufManager) return g_pBufManager->AddBuffer(sText.c_str());
    // Without a buffer store, the next call on the same thread overwrites this text, so a caller
    // must finish with one result before asking for another.
    thread_local std::string sKept;
    sKept = sText;
    return sKept.c_str();
}

int CDocFormatCheck::ImportTemplate(const char* sTemplateFile, int nType, const char* sOrg, const char* sArea,
                                    const char* sArgumemt)
{
    std::lock_guard<std::mutex> lock(m_hLock);
    int nResult = m_pDocTemplate->ImportTemplate(nType, sOrg, sArea, sArgumemt, sTemplateFile);
    // Change and save happen under one hold of the lock, so no lookup or other edit can come
    // between them.
    m_pDocTemplate->Save();
    return nResult;
}

int CDocFormatCheck::EditTemplate(int nTemplateID, const char* sTemplateFile, int nType, const char* sOrg,
                                  const char* sArea, const char* sArgumemt)
{
    std::lock_guard<std::mutex> lock(m_hLock);
    int nResult = m_pDocTemplate->EditTemplate(nTemplateID, nType, sOrg, sArea, sArgumemt, sTemplateFile);
    m_pDocTemplate->Save();
    return nResult;
}

int CDocFormatCheck::DeleteTemplate(int nTemplateID)
{
    std::lock_guard<std::mutex> lock(m_hLock);
    int nResult = m_pDocTemplate->DeleteTemplate(nTemplateID);
    m_pDocTemplate->Save();
    return nResult;
}

int CDocFormatCheck::FindTemplate(int nType, const char* sOrg, const char* sArea, const char* sArgumemt)
{
    std::lock_guard<std::mutex> lock(m_hLock);
    return m_pDocTemplate->FindTemplate(nType, sOrg, sArea, sArgumemt, false);
}

const char* CDocFormatCheck::GetTemplate(int nTemplateID)
{
    std::lock_guard<std::mutex> lock(m_hLock);
    // Returned makes its copy before the lock is released, since the guard is destroyed only after
    // the return value has been built.
    return Returned(m_pDocTemplate->GetTemplate(nTemplateID));
}

const char* CDocFormatCheck::GetTemplateList(int docType, const char* sOrgnization)
{
    std::lock_guard<std::mutex> lock(m_hLock);
    return Returned(m_pDocTemplate->GetTemplateList(docType, sOrgnization));
}

uint64_t CDocFormatCheck::GetTemplateCount()
{
    std::lock_guard<std::mutex> lock(m_hLock);
    return m_pDocTemplate->GetCount();
}
