#ifndef QV_VEXLOCHECKER_CHECKER_REPORTCHECKER_H
#define QV_VEXLOCHECKER_CHECKER_REPORTCHECKER_H

// One checker handle: one document at a time with its own parser, findings,
// reviser and returned-string store. Runs the check pipeline in a fixed
// order (audit, format, term-scanner words, HTML marks), writes the check
// report beside the document and answers results by type. One thread at a
// time per instance; instances run in parallel.

#include <cstdint>
#include <string>
#include <vector>

class CBufferManager;
class CDocxParser;
class CCheckResult;
class CDocReviser;

class CReportChecker {
public:
    CReportChecker();
    ~CReportChecker();
    CReportChecker(const CReportChecker&) = delete;
    CReportChecker& operator=(const CReportChecker&) = delete;

    // The parser's operations, arguments unchanged.
    int ImportFile(const char* sFilename, const char* sURLPrefix, int nType, int nResultFormat);
    const char* ImportDocx(const char* sDocxFilename, const char* sURLPrefix, int nType, int nResultFormat);
    size_t LoadDocResult(const char* sResultXMLFilename);
    const char* GetCurTemplateInfo();

    // The pipeline over the imported document; 1.
    int Check(int nType, int nResultFormat, const char* sOrgnization, bool bDebug);
    // Writes "<name>_Check.xml" (0) or "<name>_Check.json" (1) beside the
    // document; the XML file's path or the JSON text, a copy kept by the
    // instance. Null (last error set) when it cannot be written, or for a
    // format other than 0 and 1.
    const char* GetResultFile(int nResultFormat);
    // The report text, kept in m_sResult until the next operation.
    const char* GetResult();
    // 0 report, 1 knowledge graph, 6 single keys, 7 tuples, 8 entities, else
    // ""; a copy kept by the instance.
    const char* GetResult(int result_type);
    // The revised document's path, or "".
    const char* ReviseF(const char* sReviseXMLResult);
    // Marks a saved report's findings in its document's pages; null on
    // success, else the last-error text.
    const char* ShowHtmlError(const char* sReviseXMLResult);
    // The template check again on a saved report; 1, or -1.
    int ReCheckFormat(const char* sReviseXMLFile, int nTemplateID);
    // The rule set of nType over a text; kept in m_sResult.
    const char* CheckMem(const char* sLine, int nType, int rule_id);

    CBufferManager* m_pBufManager;
    CDocxParser* m_pDocxParser;
    CCheckResult* m_pCheckResult;
    CDocReviser* m_pDocReviser;
    std::string m_sResult;
    std::string m_sKGResult;
    std::string m_sSingleKeyResult;
    std::string m_sEntityKeyResult;
    std::string m_sTupleResult;
    int32_t m_nReportType = -1;
    int32_t m_nResultFormat = 0;

private:
    // The term scanner's replacements in every paragraph ("1.5.2").
    void WordCheck();
    void WordCheckParagraph(uint32_t nParaId, const std::string& sText);
    const char* Keep(const std::string& sText);
};

#endif
