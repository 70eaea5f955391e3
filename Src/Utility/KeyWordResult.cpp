// Keyword and new-word lists as text, JSON or CSV, and the diagnostic dump.

#include <cstdio>
#include <cstring>

#include "Utility/Global.h"
#include "Utility/JsonWriter.h"
#include "Utility/KeyWordFinder.h"
#include "Utility/StrUtility.h"

namespace {

// Writes a ranked candidate list as one string and dumps candidates for diagnosis.
// GenerateResultString walks the ranking made by the scoring step, looks each index up in the
// candidate list and appends one entry to m_sLine, or to a JSON array that is printed into m_sLine
// at the end. A format value other than text or JSON gets CSV rows, but the heading row is written
// for kFormatCsv alone. Export works apart from this and writes to a file of its own.
enum { kFormatText = 0, kFormatJson = 1, kFormatCsv = 2 };

// The word and tag pass through CsvField, the numbers are added as they are: weight 3.456 and
// frequency 7 end the row as ",3.46,7" plus CR LF.
std::string CsvLine(const _tWordAV& c)
{
    char sTail[64];
    snprintf(sTail, sizeof(sTail), ",%.2lf,%d\r\n", c.weight, c.freq);
    return CsvField(c.word) + "," + CsvField(c.pos) + sTail;
}

// The weight goes in unrounded here, while text and CSV cut it to two decimals.
Json::Value JsonEntry(const _tWordAV& c)
{
    Json::Value v;
    v["word"] = c.word;
    v["pos"] = c.pos;
    v["weight"] = c.weight;
    v["freq"] = c.freq;
    return v;
}

// Entries are closed by "#", as in "word/n/3.46/7#". Without bFreq the frequency field is left
// out, which the fallback entry uses.
std::string TextEntry(const _tWordAV& c, bool bFreq)
{
    char sTail[64];
    if (bFreq)
        snprintf(sTail, sizeof(sTail), "/%.2lf/%d#", c.weight, c.freq);
    else
        snprintf(sTail, sizeof(sTail), "/%.2lf#", c.weight);
    return c.word + "/" + c.pos + sTail;
}

}  // namespace

// The returned pointer belongs to m_sLine, so it holds only until that string changes, for example
// in the next list call.
const char* CKeyWordFinder::GenerateResultString(int nMaxLim, const std::vector<_tWordAV>& vecWordAV,
                                                 const std::vector<_tWordAVWeight>& vecWordAVWeight,
                                                 std::vector<_tWordAV>& vecWordAVResult, bool bGetVector,
                                                 int nOutFormat)
{
    // A list without entries stays JSON's null, which the writer prints "null".
    Json::Value array;
    if (bGetVector) vecWordAVResult.clear();
    m_sLine.clear();
    if (nOutFormat == kFormatCsv) m_sLine = "Word,POS,Weight,Frequency\r\n";

    for (size_t i = 0; i < vecWordAVWeight.size(); ++i) {
        // Unsigned: every negative maximum lists without a maximum.
        if (nMaxLim != -1 && i >= static_cast<size_t>(static_cast<unsigned int>(nMaxLim))) break;
        // The ranking is sorted by falling weight, so the first entry below 1.0 ends the list.
        // With weights 5.0, 0.4 and 0.3 the first two are written and the third stops the loop.
        if (i >= 2 && vecWordAVWeight[i].weight < 1.0) break;
        const int k = vecWordAVWeight[i].index;
        if (k < 0 || static_cast<size_t>(k) >= vecWordAV.size()) continue;
        const _tWordAV& c = vecWordAV[k];
        // The first two are listed whatever their weight, but never a
        // black-listed word.
        if (IsKeyBlackListed(c.word, c.pos)) continue;
        if (nOutFormat == kFormatJson)
            array.append(JsonEntry(c));
        else if (nOutFormat == kFormatText)
            m_sLine += TextEntry(c, true);
        else
            m_sLine += CsvLine(c);
        if (bGetVector) vecWordAVResult.push_back(c);
    }

    // For kFormatCsv the heading row already makes m_sLine non-empty, so the fallback below cannot
    // apply to it.
    const bool bNothing = nOutFormat == kFormatJson ? array.empty() : m_sLine.empty();
    if (bNothing && g_bKeyListFallback && vecWordAV.size() >= 2 &&
        !IsKeyBlackListed(vecWordAV[1].word, vecWordAV[1].pos)) {
        // This is the second candidate in list order, not in ranking order. It goes into the
        // string only; vecWordAVResult does not receive it.
        const _tWordAV& c = vecWordAV[1];
        if (nOutFormat == kFormatJson)
            array.append(JsonEntry(c));
        else if (nOutFormat == kFormatText)
            m_sLine += TextEntry(c, false);
        else
            m_sLine += CsvLine(c);
    }

    // The kept text is dropped with each list, so RecognizeAuthor later searches only what was
    // scanned after this call.
    m_sText.clear();
    if (nOutFormat == kFormatJson) m_sLine = WriteJson2Str(array);
    return m_sLine.c_str();
}

// Returns 1 after writing and 0 when the name is null or the file cannot be opened. An existing
// file is overwritten.
int CKeyWordFinder::Export(const std::vector<_tWordAV>& vecList, const char* sFilename) const
{
    FILE* fp = sFilename ? fopen(sFilename, "w") : nullptr;
    if (!fp) {
        printf("Error open %s\n", sFilename ? sFilename : "");
        return 0;
    }
    // Neighbour handles refer to m_vecWordAV even when vecList is another list, such as the new
    // words. A handle out of range prints an empty name with its count.
    auto neighbour = [&](const _word_freq& e) {
        const bool bValid = e.handle >= 0 && static_cast<size_t>(e.handle) < m_vecWordAV.size();
        fprintf(fp, "%s(%d),", bValid ? m_vecWordAV[e.handle].word.c_str() : "", e.freq);
    };
    for (size_t i = 0; i < vecList.size(); ++i) {
        const _tWordAV& c = vecList[i];
        fprintf(fp,
                "No:%zu\tword=%s\tpos=%s\tfreq=%d\tLV=%zu\tRV=%zu\tis_stopword=%d\tunit_count=%d\tweight=%.2lf\n"
                "Inverted List(",
                i + 1, c.word.c_str(), c.pos.c_str(), c.freq, c.vecLV.size(), c.vecRV.size(),
                c.is_stopword ? 1 : 0, c.unit_count, c.weight);
        for (int p : c.vecInvertList) fprintf(fp, "%d,", p);
        fprintf(fp, ")\nLV(");
        for (const _word_freq& e : c.vecLV) neighbour(e);
        fprintf(fp, ")\nRV(");
        for (const _word_freq& e : c.vecRV) neighbour(e);
        fprintf(fp, ")\n");
    }
    fprintf(fp, ")\n Sentence Information:\n");
    // The sentence records come from the finder itself and are the same whichever list was passed
    // in.
    for (size_t i = 0; i < m_vecSentInfo.size(); ++i) {
        const _tSentenceInfo& s = m_vecSentInfo[i];
        fprintf(fp, "No:%zu\tline%s\nweight=%.2f\nwordid_list_size=%zu(", i + 1, s.line.c_str(), s.weight,
                s.vecWordID.size());
        for (int id : s.vecWordID) fprintf(fp, "%d,", id);
        fprintf(fp, ")\n");
    }
    fclose(fp);
    return 1;
}
