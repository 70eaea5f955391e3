#ifndef QV_TERMSWEEP_TERMSWEEPTABLES_H
#define QV_TERMSWEEP_TERMSWEEPTABLES_H

// The scanner's process-wide tables: the code translator between GBK and the
// encoding given at start, the shape-variant table and the pinyin converter.
// A scan or an import takes the installed tables once at its start and keeps
// them alive to its end, so a stop while calls are in flight frees them only
// after the last of those calls.

#include <memory>
#include <string>

class CCodeTran;
class CPinyin;
class CStrTran;

struct CTermSweepTables {
    int nEncodeType = 0;
    std::unique_ptr<CCodeTran> pTermSweepCodeTranslator;   // encodings 1 to 5 only
    std::unique_ptr<CStrTran> pXingZiTran;                 // null when its files failed
    std::unique_ptr<CPinyin> pPinyin;                      // null when its files failed

    CTermSweepTables();
    ~CTermSweepTables();
    // Caller's encoding to GBK, and back; the text itself without a translator.
    std::string ToGBK(const char* sText) const;
    std::string FromGBK(const std::string& sGBK) const;
};

// Loads the tables from the data folder for the encoding code and installs
// them in place of any installed before. False (nothing installed, last
// error set) only when the code translator of codes 1 to 5 cannot load; a
// missing shape-variant or pinyin table is logged and left null.
bool TermSweepTablesStart(const char* sDataDir, int nEncodeType);
// Uninstalls the tables; calls that hold them finish on them.
void TermSweepTablesStop();
// The installed tables; null before a start and after a stop.
std::shared_ptr<const CTermSweepTables> TermSweepTables();

#endif
