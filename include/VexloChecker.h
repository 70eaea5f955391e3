/*
 * VexloChecker: checking Chinese reports written as Word documents.
 *
 * A host starts the library on a data folder (PRAVOC_Init), checks reports
 * on checker handles (handle 0 exists after start-up; more come from
 * PRAVOC_NewInstance, one per thread that checks), reads the check report
 * (XML file or JSON text written beside the document as
 * "<name>_Check.xml" / "<name>_Check.json"), asks for revised documents and
 * HTML marks, checks whole folders with worker threads, edits rules and
 * templates, and stops the library (PRAVOC_Exit).
 *
 * The switches in "<folder>/Data/QOB-Configure.json" decide which checks
 * run ("FormatCheck", "FilterCheck", "PunctionCheck", "SpellCheck",
 * "CountryDetect", "OCR"); "RevisionAuthor" names the author of HTML marks.
 *
 * Encodings: file names and texts are UTF-8 or GBK as the file system and
 * the document have them; reports and returned texts are UTF-8, except
 * PRAVOC_GetLastErrorMsg (GBK or ASCII).
 *
 * Returned strings belong to the library; the host never frees them. Texts
 * a handle returns stay valid until the handle is deleted (or 10,000 later
 * texts of that handle), except QOB_ScanTextMem's, valid until the next call
 * on the handle. All of them are invalid after PRAVOC_Exit.
 *
 * Threads: each handle serves one call at a time; different handles run in
 * parallel. Rule, template and dictionary edits must not overlap checks.
 * PRAVOC_Exit waits for calls in flight; later calls answer as before
 * PRAVOC_Init.
 */
#ifndef VEXLOCHECKER_H
#define VEXLOCHECKER_H

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- start and stop ---- */

/*
 * Starts the checker on sInitDirPath (null or empty: the working folder; a
 * name starting with '.' is taken below the working folder); its "Data"
 * subfolder holds the data files. A second call releases what the first
 * made. Returns 1 ready (handle 0 exists); -1 the rule engine cannot start
 * (no segmenter data); -6 "Data/Error/ErrorMessage.dat" does not load; -7
 * the format switch is on and "Data/Font/FontSize.dat" does not load. After
 * a negative result no handle exists and PRAVOC_GetLastErrorMsg tells why;
 * the template, rule and dictionary calls work on what the start made until
 * PRAVOC_Exit (PRAVOC_ImportErrorMsg can mend a missing catalogue).
 */
int PRAVOC_Init(const char* sInitDirPath);
/* Deletes every handle and releases everything PRAVOC_Init made. */
void PRAVOC_Exit(void);
/* A new checker handle; -1 before a complete start-up. Handles are never reused. */
int PRAVOC_NewInstance(void);
/* 1 deleted (also when deleted before); 0 for a handle that never existed. */
int PRAVOC_DeleteInstance(int handle);
/*
 * The last error of the calling thread's view: a copy private to the
 * thread, valid until its next PRAVOC_GetLastErrorMsg. GBK. Never null.
 */
const char* PRAVOC_GetLastErrorMsg(void);

/* ---- checks ---- */

/*
 * Checks one report (.docx, .doc, .wps, .pdf, .txt and the formats the
 * converters take) of report type nType. nResultFormat 0 writes
 * "<name>_Check.xml" beside the document and returns its path; 1 writes
 * "<name>_Check.json" and returns the JSON text. The document's HTML pages
 * ("<name>_<k>.htm") get the findings' marks. Null on failure: the file
 * cannot be imported ("Cannot open file <name>"), a bad handle ("PRAVOC not
 * init!"), a format other than 0 or 1.
 */
const char* PRAVOC_CheckReportF(const char* sReportFile, const char* sURLPrefix, const char* sOrgnization,
                                int nType, int nResultFormat, bool bDebug, int handle);
/*
 * Checks every report under a folder (files ending in doc*, wps, pdf or
 * txt in any letter case, but "*_tuple.txt") with nThreadCount workers
 * (0: none, so the files are only counted; below 0: one per report; at most
 * 32 and at most one per report), each on a handle of its own, each report
 * getting its check report as PRAVOC_CheckReportF writes it. Returns the
 * number of files found under the folder, or (size_t)-1 when a worker cannot
 * start or another batch is running.
 */
size_t PRAVOC_CheckReportDir(const char* sReportDir, const char* sOrgnization, int nType, int format,
                             int nThreadCount);
/*
 * Results of the handle's last check: 0 the report, 1 the knowledge graph,
 * 6 single key values, 7 tuples, 8 entity key values; any other type "".
 * Null for a bad handle.
 */
const char* PRAVOC_GetResult(int result_type, int handle);
/* Imports a document without checking it; the path of its content result. */
const char* PRAVOC_ImportDoc(const char* sReportFile, const char* sURLPrefix, int handle);
/* Restores a document model from its content result; bytes read, 0 on failure. */
size_t PRAVOC_LoadDocResult(const char* sResultXMLFile, int handle);
/*
 * Applies the findings of a check report to its document and writes
 * "<name>_Revised_<YYYYmmddHHMMSS>.docx" beside it (never over a file).
 * The report must lie beside its document. Its path, or "" on failure.
 */
const char* PRAVOC_ReviseReportF(const char* sReviseXMLFile, int handle);
/* Marks a check report's findings in its document's HTML pages; null on success, else the error text. */
const char* PRAVOC_ShowHtmlError(const char* sReviseXMLFile, int handle);
/* The template check again on a check report with template nTemplateID; as PRAVOC_CheckReportF. */
const char* PRAVOC_ReCheckFormat(const char* sCheckXML, int nTemplateID, int nResultFormat, int handle);
/* JSON of the organisation, argument and area found in the handle's document. */
const char* PRAVOC_GetCurTemplateInfo(int handle);

/* ---- templates (format switch on; else 0 or null, "g_pDocFormatChecker not init!") ---- */

int PRAVOC_ImportTemplate(const char* sTemplateFile, int nType, const char* sOrg, const char* sArea,
                          const char* sArgumemt);
int PRAVOC_EditTemplate(int nTemplateID, const char* sTemplateFile, int nType, const char* sOrg, const char* sArea,
                        const char* sArgumemt);
int PRAVOC_FindTemplate(int nType, const char* sOrg, const char* sArea, const char* sArgumemt);
int PRAVOC_DeleteTemplate(int nTemplateID);
const char* PRAVOC_GetTemplate(int nTemplateID);
size_t PRAVOC_GetTemplateCount(void);
const char* PRAVOC_GetTemplateList(int docType, const char* sOrgnization);

/* ---- audit and extraction rules (0 or null without the rule manager) ----
 * The rule manager of the data folder holds one rule set per report type
 * (`type`/`nType`); a call naming a new type creates its empty set. Rule
 * texts in are UTF-8 (GBK is taken as it stands); the texts returned are
 * UTF-8 copies kept by the library until PRAVOC_Exit (or 10,000 later
 * such texts). */

int PRAVOC_AddAuditRule(const char* sAuditRule, int nType);
int PRAVOC_ImportQOBRules(const char* sRuleFile, bool bOverwrite, int nType);
const char* QOB_GetSysInfo(void);
const char* QOB_GetRuleListId(int type);
const char* QOB_GetRuleInfo(int rule_id, int type);
int QOB_DelRule(int rule_id, int type);
int QOB_AddRule(const char* sJsonStr, int type);
int QOB_EditRule(int rule_id, const char* sJsonStr, int type);
/* The rule set of report type `type` over a text (rule rule_id, or all); valid until the next call on the handle. */
const char* QOB_ScanTextMem(const char* sLine, int rule_id, int type, int handle);
const char* Audit_GetSysInfo(int type);
const char* Audit_GetRuleListId(int type);
const char* Audit_GetRuleInfo(int rule_id, int type);
int Audit_DelRule(int rule_id, int type);
int Audit_AddRule(const char* sJsonStr, int type);
int Audit_EditRule(int rule_id, const char* sJsonStr, int type);
/* The error-message catalogue as JSON; null before start-up. */
const char* Audit_GetErrorInfo(void);

/* ---- dictionaries (0 before start-up) ---- */

/* Imports an error-message table and saves "<folder>/Data/Error/ErrorMessage.dat"; the save's result. */
int PRAVOC_ImportErrorMsg(const char* sErrorListFile);
/* Regenerates the similar-word dictionary from a list and reloads it; the number of pairs. */
int PRAVOC_ImportSimDict(const char* sSimDictFile);
/* Regenerates the spelling-error dictionary, reloads it and adds its words to the segmenter. */
int PRAVOC_ImportSpellErrorDict(const char* sSpellErrorDict);
/* Adds a user dictionary (a GBK file) to the segmenter. */
int PRAVOC_ImportUserDict(const char* sUserDict);
/* Imports a field dictionary into the term scanner (filter switch on). */
int PRAVOC_ImportFieldDict(const char* sFiledDictFile, bool bPinyinAbbrevNeeded, bool bOverwrite);

/* ---- the search-service client ---- */

/*
 * One query to the full-text search service at sHostInput:iPortInput; the
 * answer, kept until pxsearch_query_client_exit or PRAVOC_Exit; null on any
 * failure (no connection, time-out, damaged reply).
 */
const char* pxsearch_query_client(const char* query_line, int nStart, int nPageCount, const char* sHostInput,
                                  int iPortInput);
/* Frees the answers kept; call it only when no other call runs. Always false. */
bool pxsearch_query_client_exit(void);

/* ---- for hosts built with the library's own sources ---- */

struct CReportChecker;
/* The checker of a handle; null (with a message) for a bad handle or before start-up. */
struct CReportChecker* GetReportCheckerWorker(int handle);

#ifdef __cplusplus
}
#endif

#endif
