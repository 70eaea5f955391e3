#ifndef QV_QOB_QOB_API_H
#define QV_QOB_QOB_API_H

// The rule engine's instance interface, internal to the library that
// carries it (never exported): a table of rule sets addressed by handles
// that only grow (a deleted handle stays empty). Texts are UTF-8; returned
// strings belong to the process-wide buffer store and stay valid for at
// least its next 10,000 strings, or until the last user of the segmenter
// stops.

#include <memory>

class CQOB;

// The handle's rule set; null for a deleted handle, and for a handle outside
// the table or before the start (last error "GetQOBWorker  argument(handle
// %d) is invalid!"). The set stays alive while the caller holds it, even when
// another thread deletes the handle.
std::shared_ptr<CQOB> GetQOBWorker(int handle);

// Starts the segmenter (or joins it: its folders and code stay) from
// sInitDirPath (null or empty: the working folder) and opens handle 0 on
// the set of document type 0; when already started, only opens one more
// handle on that set. 1 on success (also when already started); -1 when
// the segmenter cannot start ("Error Init MORVALE from <folder>").
int QOB_Init(const char* sInitDirPath);
// Deletes every instance and drops this engine's use of the segmenter
// (the last user stops it and frees the buffer store). Nothing when not
// started.
void QOB_Exit();
// A new handle on the set of nDocType, loaded from "QOB_<nDocType>.rule" in
// the data folder (a missing file leaves an empty set); -1 when not started.
int QOB_NewInstance(int nDocType);
// 1 deleted (also again); 0 for a handle outside the table.
int QOB_DeleteInstance(int handle);
// The set's ImportRule result; -1 for a bad or deleted handle.
int QOB_ImportRule(const char* sXMLFile, bool bOverwrite, int handle);
// Scans with a short-lived agent on the handle's set; the hit records as
// XML (UTF-8), "" when there is none, and also "" with a message for a bad
// handle (the getter's for one outside the table, "<call>  argument(handle
// N) is invalid!" for a deleted one) or a set without rules. bDebug selects
// JSON result files (else XML and text); the agent's trace stays off. The
// hit list, when not empty, is written to the prefix + "_QOB_result.xml"
// (QOB_ScanText and QOB_ScanDocXML: "_QOB_result.xml" in the default folder).
const char* QOB_ScanText(const char* sText, unsigned int nParaId, int handle);
const char* QOB_ScanDocXML(const char* sDocXML, bool bDebug, int handle);
const char* QOB_ScanDoc(const char* sDocFile, int nDocType, bool bDebug, int handle);
const char* QOB_ScanTextFile(const char* sTextFile, bool bDebug, int handle);
// The last error in UTF-8, whatever the encoding code; never null.
const char* QOB_GetLastErrorMsg();

#endif
