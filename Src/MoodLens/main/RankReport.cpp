// The folder ranking report "SentimentRankResult.xls": every .txt file of a
// folder tree scored whole, most negative first, as UTF-8 comma-separated
// text for spreadsheet programs.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BrowseDir/BrowseDir.h"
#include "CodeTrans/CodeTrans.h"
#include "CodeTrans/Iconv.h"
#include "MoodLens/class/Sentiment.h"
#include "MoodLens/main/MoodLensLibrary.h"
#include "Utility/FileUtility.h"
#include "Utility/ItemValue.h"
#include "Utility/PathUtility.h"
#include "Utility/StrUtility.h"

namespace {

struct _stFileSentimentScore {
    std::string sText1, sText2, sText3;
    std::string sClue;  // the "contentsentenceclue" item, line breaks as blanks
    std::string sText5;
    std::string sFileName;
    float fPolarity = 0;
    float fNegative = 0;
    float fPositive = 0;
    // Ordering by polarity alone puts the most negative row first in an ascending sort.
    bool operator<(const _stFileSentimentScore& other) const { return fPolarity < other.fPolarity; }
};

float ItemNumber(const std::string& sXml, const char* sItem)
{
    std::string sValue;
    GetXMLItemValue(sXml.c_str(), sItem, sValue);
    // strtof gives 0 for text that does not start with a number, so such an item counts as a zero
    // score.
    return strtof(sValue.c_str(), nullptr);
}


// A result text in UTF-8, from the host's encoding.
std::string Utf8FromHost(const std::string& s, int nEncodeType)
{
    // Codes 1, 4 and -1 pass through unchanged and 2 is converted from Big5; every other code is
    // treated as GBK.
    if (nEncodeType == 1 || nEncodeType == 4 || nEncodeType == -1) return s;
    std::string sOut;
    if (nEncodeType == 2) {
        IconvConvert("UTF-8", "BIG5", s.data(), s.size(), sOut);
        return sOut;
    }
    return Utf8FromGbk(s);
}

std::string Number(double d)
{
    char s[64];
    snprintf(s, sizeof s, "%.2f", d);
    return s;
}

}  // namespace

bool WriteRankReport(const Sentiment& engine, const char* sFolder, std::string& sReportPath)
{
    std::string sDir;
    GetAnsiFilename(sFolder, sDir, false);
    std::vector<std::string> vecFiles;
    gfn_vScanFiles(sDir.c_str(), vecFiles, "*.txt", true);

    std::vector<_stFileSentimentScore> vecRows;
    int64_t nNegative = 0, nPositive = 0;
    const size_t nFiles = vecFiles.size();
    for (size_t i = 0; i < nFiles; ++i) {
        std::string sText;
        // Unreadable and empty files get no row, yet they remain part of nFiles and so of the
        // total and the percentages below.
        if (ReadFile(vecFiles[i].c_str(), sText) == 0 || sText.empty()) continue;
        const std::string sXml = engine.GetSentenceResult(sText.c_str());
        if (!sXml.empty()) {
            _stFileSentimentScore row;
            row.fNegative = ItemNumber(sXml, "negativepoint");
            row.fPositive = ItemNumber(sXml, "positivepoint");
            row.fPolarity = ItemNumber(sXml, "polarity");
            row.sFileName = vecFiles[i];
            GetXMLItemValue(sXml.c_str(), "contentsentenceclue", row.sClue);
            gfn_vReplaceSubstr(row.sClue, "\n", " ");
            gfn_vReplaceSubstr(row.sClue, "\r", " ");
            // A polarity of exactly 0 adds to neither count, so the two shares need not sum to
            // 100.
            if (row.fPolarity < 0)
                ++nNegative;
            else if (row.fPolarity > 0)
                ++nPositive;
            vecRows.push_back(std::move(row));
        }
        // The carriage return without a line feed lets each progress message overwrite the last
        // one.
        printf("Finished %zu/%zu\r", i + 1, nFiles);
    }
    printf("\n系统已成功处理了%zu篇文档!\n", nFiles);
    fflush(stdout);

    // Set before the file is opened, so the caller has the path even when the result is false.
    sReportPath = sDir + "/SentimentRankResult.xls";
    FILE* fp = fopen(sReportPath.c_str(), "wb");
    if (!fp) return false;
    // A stable sort keeps files of equal polarity in the order of the scan.
    std::stable_sort(vecRows.begin(), vecRows.end());

    // Guards against division by zero when the folder has no matching file. With 3 negative files
    // out of 8 the share reads 37.50.
    auto share = [nFiles](int64_t n) { return nFiles ? Number(static_cast<double>(n) * 100.0 / nFiles) : Number(0); };
    // The UTF-8 byte order mark lets spreadsheet programs recognise the encoding.
    std::string sOut = "\xEF\xBB\xBF";
    // The Chinese labels pass through Utf8FromGbk, so they have to be GBK bytes at run time; the
    // digits and the ASCII ending need no conversion.
    sOut += Utf8FromGbk("文档总数,") + std::to_string(nFiles) + Utf8FromGbk(",负面总数,") + std::to_string(nNegative) +
            Utf8FromGbk(",负面占比,") + share(nNegative) + Utf8FromGbk("%,正面总数,") + std::to_string(nPositive) +
            Utf8FromGbk(",正面占比,") + share(nPositive) + "%\n";
    sOut += Utf8FromGbk("本地文件名,情感得分,正面得分,负面得分,相关句子\n");
    bool bWritten = fwrite(sOut.data(), 1, sOut.size(), fp) == sOut.size();
    for (const _stFileSentimentScore& row : vecRows) {
        // A name that is not UTF-8 already is the GBK name of the file.
        const std::string sName = IsValidUtf8(row.sFileName.c_str(), row.sFileName.size())
                                      ? row.sFileName
                                      : Utf8FromGbk(row.sFileName);
        // The order of the fields must match the header line above: name, polarity, positive,
        // negative, clue.
        const std::string sLine = CsvField(sName, true) + "," + Number(row.fPolarity) + "," +
                                  Number(row.fPositive) + "," + Number(row.fNegative) + "," +
                                  CsvField(Utf8FromHost(row.sClue, engine.EncodeType()), true) + "\n";
        // After one short write the && skips all further writes, and the failure lasts to the
        // return.
        bWritten = bWritten && fwrite(sLine.data(), 1, sLine.size(), fp) == sLine.size();
    }
    // fclose stands first so that it runs even after a failed write; it also reports errors that
    // appear only when buffered data is flushed.
    return fclose(fp) == 0 && bWritten;
}
