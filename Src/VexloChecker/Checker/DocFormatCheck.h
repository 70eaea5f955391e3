#ifndef QV_VEXLOCHECKER_CHECKER_DOCFORMATCHECK_H
#define QV_VEXLOCHECKER_CHECKER_DOCFORMATCHECK_H

// The structure and format checker of the report checker: numbering of
// chapters, sections, captions, formulas and references, the place of figures
// and tables, the table of contents against the headings, and every paragraph
// against the format template of the report's kind.
//
// One instance serves the whole process with its template store, which one
// lock guards. Each check runs on a state of its own (a run without store),
// so checks of different handles and batch threads run in parallel and meet
// only to copy their template out of the store.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Docx/DocxModel.h"
#include "VexloChecker/Checker/SectionPosition.h"

class CDocxParser;
class CCheckResult;
class CDocxTemplate;
class CDocFormat;
class CNumUtility;
struct _tSection_Info;

class CDocFormatCheck {
public:
    // sDataPath: the folder given to Init; the store lives in its
    // "data/template/".
    explicit CDocFormatCheck(const char* sDataPath);
    ~CDocFormatCheck();
    CDocFormatCheck(const CDocFormatCheck&) = delete;
    CDocFormatCheck& operator=(const CDocFormatCheck&) = delete;

    // The full structure and format check of one parsed document. 1 checked
    // against a template, 2 report type 3 (structure only), -2 no template
    // (last error names the keys). Findings are added unsorted.
    int Check(CDocxParser* pDocxParser, CCheckResult* pCheckResult, int nReportType);
    // The template check alone with template nTemplateID, then the findings
    // are sorted. Returns 1.
    int ReCheck(CDocxParser* pDocxParser, CCheckResult* pCheckResult, int nTemplateID);

    // Template operations; import, edit and delete save the store. Keys are
    // UTF-8, as the document's key values are.
    int ImportTemplate(const char* sTemplateFile, int nType, const char* sOrg, const char* sArea,
                       const char* sArgumemt);
    int EditTemplate(int nTemplateID, const char* sTemplateFile, int nType, const char* sOrg, const char* sArea,
                     const char* sArgumemt);
    int DeleteTemplate(int nTemplateID);
    int FindTemplate(int nType, const char* sOrg, const char* sArea, const char* sArgumemt);
    // JSON texts, copies the caller owns until the process-wide buffer store
    // releases them (a thread-local copy when there is no store).
    const char* GetTemplate(int nTemplateID);
    const char* GetTemplateList(int docType, const char* sOrgnization);
    uint64_t GetTemplateCount();

private:
    // A run: the per-check state alone, no template store.
    struct RunTag {};
    CDocFormatCheck(RunTag, const std::string& sDataPath);
    int RunCheck(CDocxParser* pDocxParser, CCheckResult* pCheckResult, int nReportType, CDocFormatCheck& owner);
    // The template of the keys (FindTemplate) or of an id (GetTemplate),
    // copied out of the store under its lock.
    void FindFormat(int nReportType, const std::string& sOrg, const std::string& sArea, const std::string& sArgument,
                    CDocFormat& docFormat);
    void GetFormat(int nTemplateID, CDocFormat& docFormat);

    int CheckWithFormat(CDocxParser* pDocxParser, CCheckResult* pCheckResult, CDocFormat& docFormat);
    bool IsContentUpdated();

    // Structure checks.
    void ScanChapter();
    size_t CheckSectionOrder(size_t nStartId, int nLevel, const char* sChapterID);
    void CheckPartOrder(CNumUtility* pChapter, const char* sChapId, int nType, int nOrderStart);
    void CheckFigureTableOrder();
    void CheckFigureTablePosition();
    void CheckFormulaOrder();
    void CheckReferenceOrder();
    void CheckOrderBase(std::vector<int32_t> vecIndex, int type);
    uint32_t LocateEndingID(const _tSection_Info& section, int& nStartIndex, int& nEndIndex);

    // Helpers of the structure checks.
    const _tParagraph* OutlinePara(size_t i) const;
    std::string TextOf(uint32_t nParaId) const;
    void AddFinding(uint32_t nParaId, const char* sErrorId, int nField, int nRevise, const std::string& sOrg,
                    const std::string& sNew);
    const char* Returned(const std::string& sText);

    std::vector<SectionPostion> m_vecSectionPosition;
    CDocxParser* m_pDocxParser = nullptr;
    CCheckResult* m_pCheckResult = nullptr;
    std::unique_ptr<CDocxTemplate> m_pDocTemplate;
    int m_nReportType = 0;
    std::string m_sDataPath;
    int m_nLineIndex = 0;
    std::mutex m_hLock;
};

// The process-wide checker; null while the format check is off.
extern CDocFormatCheck* g_pDocFormatChecker;

#endif
