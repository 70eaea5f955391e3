#ifndef QV_QOB_AUDITTEXT_H
#define QV_QOB_AUDITTEXT_H

// Helpers of the audit layer: its error lines, the GBK/UTF-8 edge between
// audit texts and the extraction rule set, and its ";" lists.

#include <string>
#include <vector>

namespace audittext {

// The last error text (GBK), also written to the error file when bErrorFile.
void SetError(const std::string& sMessage, bool bErrorFile = true);
// Conversions that copy pure ASCII as it is.
std::string Utf8(const std::string& sGBK);
std::string Gbk(const std::string& sUtf8);
// Pieces of a ";" list: empty pieces skipped, blanks, tabs and carriage
// returns cut at the start of a piece, line breaks at its end.
void SplitList(const char* sText, std::vector<std::string>& vecPieces);
// The offset of the first "|" that starts a GBK character; npos when none.
size_t FindBar(const std::string& sGBK);

}  // namespace audittext

#endif
