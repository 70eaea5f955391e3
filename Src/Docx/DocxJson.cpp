// The document model saved as JSON beside the document (no reader: the files
// are output for other programs).

#include <json/json.h>

#include "CodeTrans/CodeTrans.h"
#include "Docx/DocxParser.h"
#include "Docx/DocxText.h"
#include "Utility/JsonWriter.h"
#include "Utility/PathUtility.h"

namespace {

// Lists of one group share a working array in the file format: an empty list
// is null while every list before it in the group was empty too, else [].
class CListGroup {
public:
    // The order of calls decides the output, so one object must serve a whole group in the order
    // of the format. With lists [], [3], [] the results are null, [3], []: the first has nothing
    // before it, while the third follows a filled one.
    Json::Value List(Json::Value array) {
        if (array.empty()) return m_bAny ? Json::Value(Json::arrayValue) : Json::Value();
        m_bAny = true;
        return array;
    }

private:
    bool m_bAny = false;
};

// For lists outside any group: empty is null here whatever came before.
Json::Value ArrayOrNull(const Json::Value& array) { return array.empty() ? Json::Value() : array; }

}  // namespace

// Replaces result with the JSON form of one paragraph. For a table or figure paragraph the text is
// that of its caption, while the id, font and level remain its own.
void CDocxParser::paraOutputJson(const _tParagraph& para, Json::Value& result) {
    result = Json::Value(Json::objectValue);
    result["page_num"] = para.page_num;
    std::string sId = docx::HexId(para.id);
    if (para.level == PARA_LEVEL_TABLE) sId += " Table";
    // The blank after "Figure" goes into the output as it stands, unlike " Table", so a program
    // matching the id has to allow for it.
    if (para.level == PARA_LEVEL_FIGURE) sId += " Figure ";
    result["paraId"] = sId;
    // The font is left out when unknown; the numeric fields are written in every case, zero
    // included.
    if (!para.font.empty()) result["font"] = para.font;
    result["fontSize"] = para.font_size;
    result["line_space"] = para.line_space;
    result["numPtr"] = para.numPtr;
    result["level"] = para.level;
    const _tParagraph* pText = &para;
    if (para.level == PARA_LEVEL_TABLE || para.level == PARA_LEVEL_FIGURE) {
        pText = CaptionOf(para);
        // A missing caption and an empty one are treated alike: "text" and "segment_txt" are then
        // absent, not empty strings.
        if (pText && pText->text.empty()) pText = nullptr;
    }
    if (pText) {
        result["text"] = pText->text;
        result["segment_txt"] = pText->segment_txt;
    }
}

// Nests tables, rows, cells and paragraphs, each paragraph in the form paraOutputJson gives it.
// Empty lists on any of these levels are written as null.
void CDocxParser::tableOutputJson(Json::Value& result) {
    result = Json::Value(Json::objectValue);
    result["TableCount"] = static_cast<Json::UInt64>(m_vecTable.size());
    Json::Value tables(Json::arrayValue);
    for (const _tTable& table : m_vecTable) {
        Json::Value obj(Json::objectValue), caption;
        // An index outside the paragraph list, such as a marker for no caption, leaves caption as
        // null, and the key is still written.
        if (table.caption_index < m_vecParagraph.size()) paraOutputJson(m_vecParagraph[table.caption_index], caption);
        obj["tableCaption"] = caption;
        // Written as a signed number, so a 32-bit index with all bits set appears as -1 and not as
        // 4294967295.
        obj["paraIndex"] = static_cast<int32_t>(table.para_index);
        obj["tableRowCount"] = static_cast<Json::UInt64>(table.rows.size());
        Json::Value rows(Json::arrayValue);
        for (size_t r = 0; r < table.rows.size(); ++r) {
            Json::Value row(Json::objectValue), cols(Json::arrayValue);
            // Rows and columns are numbered from 1 in the output, although the vectors count from
            // 0: the first cell is row 1, column 1.
            row["index"] = static_cast<Json::UInt64>(r + 1);
            for (size_t c = 0; c < table.rows[r].size(); ++c) {
                Json::Value col(Json::objectValue), paras(Json::arrayValue);
                col["index"] = static_cast<Json::UInt64>(c + 1);
                for (const _tParagraph& para : table.rows[r][c]) {
                    Json::Value obj2;
                    paraOutputJson(para, obj2);
                    paras.append(obj2);
                }
                col["Paras"] = ArrayOrNull(paras);
                cols.append(col);
            }
            row["Cols"] = ArrayOrNull(cols);
            rows.append(row);
        }
        obj["Rows"] = ArrayOrNull(rows);
        tables.append(obj);
    }
    result["Tables"] = ArrayOrNull(tables);
}

// Works like tableOutputJson, with the same null caption and signed index, but a figure is
// described by its file and id instead of by rows.
void CDocxParser::figureOutputJson(Json::Value& result) {
    result = Json::Value(Json::objectValue);
    result["FigureCount"] = static_cast<Json::UInt64>(m_vecFigure.size());
    Json::Value figures(Json::arrayValue);
    for (const _tFigure& figure : m_vecFigure) {
        Json::Value obj(Json::objectValue), caption;
        if (figure.caption_index < m_vecParagraph.size()) paraOutputJson(m_vecParagraph[figure.caption_index], caption);
        obj["figureCaption"] = caption;
        obj["paraIndex"] = static_cast<int32_t>(figure.para_index);
        obj["figureFile"] = figure.figure_file;
        obj["figureID"] = figure.figure_id;
        figures.append(obj);
    }
    result["Figures"] = ArrayOrNull(figures);
}

// Outputs just the paragraphs that m_vecDocStruct points to, in its order. The JSON stays in
// m_sResult, where GetContentJsonFile picks it up.
const char* CDocxParser::GetContentJson() {
    Json::Value root(Json::objectValue), structs(Json::arrayValue);
    root["DocStruCount"] = static_cast<Json::UInt64>(m_vecDocStruct.size());
    for (int32_t nIndex : m_vecDocStruct) {
        // An index that points to no paragraph is passed over. DocStruCount is the size of the
        // index list, so it still counts such an entry.
        if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_vecParagraph.size()) continue;
        Json::Value obj;
        paraOutputJson(m_vecParagraph[nIndex], obj);
        structs.append(obj);
    }
    root["struct"] = ArrayOrNull(structs);
    m_sResult = WriteJson2Str(root);
    return m_sResult.c_str();
}

// Puts the whole model into one object. The result lies in m_sResult, and the pointer holds until
// the next method that changes it.
const char* CDocxParser::GetJsonData(bool bTableFigureInculded) {
    Json::Value root(Json::objectValue);
    // File names are converted because JSON text has to be UTF-8, whatever encoding the file
    // system names use.
    root["docxPath"] = FileNameToUtf8(m_sPath);
    root["docxFile"] = FileNameToUtf8(m_sFilename);
    root["format"] = m_sDocFormatExt;
    root["url_prefix"] = m_sURLPrefix;
    root["pages_count"] = static_cast<Json::UInt64>(m_vecPageParaID.size());

    // Pages and formulas form one group and the paragraph lists below another, so a filled page
    // list does not turn empty headers from null into [].
    CListGroup numbers;
    Json::Value pages(Json::arrayValue), formulas(Json::arrayValue);
    for (uint32_t id : m_vecPageParaID) pages.append(docx::HexId(id));
    for (int32_t n : m_vecFormulaIndex) formulas.append(n);
    root["pages_paraID"] = numbers.List(pages);
    root["formular_index"] = numbers.List(formulas);

    // Has to run before the three counters are read, as it works them out from the current
    // document.
    DocCharStat();
    root["SingleByteCharCount"] = static_cast<Json::UInt64>(m_nSingleCharCount);
    root["MultiByteCharCount"] = static_cast<Json::UInt64>(m_nMultiCharCount);
    root["CharCount"] = static_cast<Json::UInt64>(m_nCharCount);

    CListGroup paraLists;
    // paraLists is captured by reference so that its flag carries over from one call to the next.
    // Headers, Footers, Contents and Paras must therefore be listed in this order: with only a
    // footer present, Headers is null but an empty Contents is [].
    auto list = [this, &paraLists](const std::vector<_tParagraph>& vec) {
        Json::Value array(Json::arrayValue);
        for (const _tParagraph& para : vec) {
            Json::Value obj;
            paraOutputJson(para, obj);
            array.append(obj);
        }
        return paraLists.List(array);
    };
    // Turns indexes into copies of the paragraphs so that the lambda above can take them, dropping
    // negative indexes and those past the end.
    auto indexed = [this](const std::vector<int32_t>& vecIndex) {
        std::vector<_tParagraph> vec;
        for (int32_t n : vecIndex)
            if (n >= 0 && static_cast<size_t>(n) < m_vecParagraph.size()) vec.push_back(m_vecParagraph[n]);
        return vec;
    };
    root["Headers"] = list(m_vecHeadFooter[0]);
    root["Footers"] = list(m_vecHeadFooter[1]);
    root["ContentCount"] = static_cast<Json::UInt64>(m_vecContentStruct.size());
    root["Contents"] = list(indexed(m_vecContentStruct));
    root["ParaCount"] = static_cast<Json::UInt64>(m_vecParagraph.size());
    root["Paras"] = list(m_vecParagraph);
    if (bTableFigureInculded) {
        // Indexing root creates the member, and the method fills it in place. If the flag is
        // false, neither key appears at all.
        tableOutputJson(root["Tables"]);
        figureOutputJson(root["Figures"]);
    }
    m_sResult = WriteJson2Str(root);
    return m_sResult.c_str();
}

const char* CDocxParser::GetContentJsonFile() {
    std::string sPath = docx::DocFile(m_sPath, m_sFilename, "_Content.json");
    GetContentJson();
    // m_sResult still holds the JSON here and is replaced by the path only after a successful
    // write. On failure the caller gets nullptr and the JSON remains in the member.
    if (!WriteWhole(sPath, m_sResult, "Fail write file ")) return nullptr;
    m_sResult = sPath;
    return m_sResult.c_str();
}
