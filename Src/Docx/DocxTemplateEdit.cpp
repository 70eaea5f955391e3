// The template store's single-template operations: import, edit, delete,
// lookups and the JSON of templates and keys.

#include <algorithm>
#include <ctime>

#include "Docx/DocFormat.h"
#include "Docx/DocxTemplate.h"
#include "Utility/Global.h"
#include "Utility/JsonWriter.h"
#include "Utility/Log.h"
#include "Utility/PDAT.h"
#include "Utility/WordList.h"

namespace {

// Looks templates up and changes them in two forms of the same store. Lookups read the compiled
// form: a word dictionary, posting lists of template ids by report type and by organization, and
// m_pTemplateList. Imports and edits work on m_vecTemplateOrg, filled by Data2Org unless m_bDirty
// says it already holds changes, and replacing a record ends in RebuildAll. An id is a position in
// either list. Template texts go to a data file of their own and must be appended before their
// record is stored.
const char kGeneralValue[] = "*";

}  // namespace

int CDocxTemplate::KeyId(const char* sText) const
{
    // Null and empty words are answered with -1 here, the same value callers test for an unknown
    // word, so they need no check of their own.
    if (!m_pDict || !sText || !*sText) return -1;
    return m_pDict->Find(sText);
}

std::vector<int> CDocxTemplate::Postings(int64_t nTerm) const
{
    // Terms share one number range: report types come first, then the dictionary ids moved up by
    // kReportTypeCount, so word id 5 is term kReportTypeCount + 5. A term outside the index gives
    // an empty list, not an error.
    std::vector<int> vecList;
    if (m_pInvertList && nTerm >= 0 && static_cast<uint64_t>(nTerm) < m_nIndexTermCount)
        m_pIntArray->GetVector(m_pInvertList[nTerm].data, vecList);
    return vecList;
}

int CDocxTemplate::FindTemplate(int reportType, const char* sOrganization, const char* sArea, const char* sArgu,
                                bool bPrecise) const
{
    int nOrg = -1, nArgu = -1, nArea = -1;
    if (m_pDict) {
        // The general value stands in just for a word the dictionary lacks. A known word is kept
        // even when no template pairs it with the other keys, so such a search can still end at
        // -1. In precise mode an unknown organization leaves vecOrg empty and nothing matches.
        const int nGeneral = KeyId(kGeneralValue);
        nOrg = KeyId(sOrganization);
        nArgu = KeyId(sArgu);
        nArea = KeyId(sArea);
        if (!bPrecise) {
            if (nOrg == -1) nOrg = nGeneral;
            if (nArgu == -1) nArgu = nGeneral;
            if (nArea == -1) nArea = nGeneral;
        }
    }
    std::vector<int> vecOrg, vecType;
    if (nOrg >= 0) vecOrg = Postings(kReportTypeCount + nOrg);
    if (reportType >= 0 && reportType < kReportTypeCount) vecType = Postings(reportType);
    std::vector<int> vecSelected;
    // The intersection needs both posting lists in ascending order. With organization list 1, 4, 7
    // and type list 2, 4, 7 it leaves 4 and 7, and the lower id is tried first below.
    std::set_intersection(vecOrg.begin(), vecOrg.end(), vecType.begin(), vecType.end(),
                          std::back_inserter(vecSelected));
    // A loose search may drop one of the two keys, but only one whose posting list is empty. Two
    // filled lists with no common id stay without a candidate.
    if (vecSelected.empty() && !bPrecise) {
        if (vecType.empty())
            vecSelected = vecOrg;
        else if (vecOrg.empty())
            vecSelected = vecType;
    }
    for (int i : vecSelected) {
        // Argument and area have to match exactly, after any replacement by the general value
        // above. The first match wins, so duplicates resolve to the lowest id.
        const _tTemplate& t = m_pTemplateList[i];
        if (t.argu_id == nArgu && t.area_id == nArea) return i;
    }
    return -1;
}

int CDocxTemplate::FindTemplate(int reportType, const char* sOrganization, const char* sArea, const char* sArgu,
                                CDocFormat& docFormat) const
{
    // Without this check the fallback to template 0 below would read an empty list. docFormat is
    // left untouched in this case.
    if (m_nTemplateCount == 0) return -1;
    int nId = FindTemplate(reportType, sOrganization, sArea, sArgu, false);
    // When nothing matches, docFormat still gets the text of template 0 as a default while -1 is
    // returned, so the caller can tell a default from a match.
    std::string sText = TextOf(m_pTemplateList[nId >= 0 ? nId : 0]);
    docFormat.Import(sText.data(), sText.data() + sText.size(), m_mapType2LevelId);
    return nId;
}

std::string CDocxTemplate::GetTemplate(int nTemplateID) const
{
    if (nTemplateID < 0 || static_cast<uint64_t>(nTemplateID) >= m_nTemplateCount) return std::string();
    const _tTemplate& t = m_pTemplateList[nTemplateID];
    // A negative report type marks a deleted template, which is answered like an id out of range:
    // with an empty string, not an empty JSON object.
    if (t.reportType < 0) return std::string();
    // The members one a line in their fixed order; values escaped, so the
    // template text's line breaks and any quote in a key stay JSON.
    std::string sResult = "{";
    auto member = [&sResult](const char* sKey, const std::string& sValue, bool bLast) {
        sResult += "\r\n  \"";
        sResult += sKey;
        sResult += "\": ";
        JsonAppendString(sResult, sValue);
        if (!bLast) sResult += ',';
    };
    member("docReportType", std::to_string(t.reportType), false);
    member("qob_organization", WordOf(t.organization_id), false);
    member("qob_argument", WordOf(t.argu_id), false);
    member("qob_area", WordOf(t.area_id), false);
    member("qob_format", TextOf(t), true);
    sResult += "\r\n}\r\n";
    return sResult;
}

std::string CDocxTemplate::GetTemplate(int nTemplateID, CDocFormat& docFormat) const
{
    // An unknown or deleted id leaves sText empty, and Import then runs on an empty range. The
    // caller can recognize the case by the empty return value.
    std::string sText;
    if (nTemplateID >= 0 && static_cast<uint64_t>(nTemplateID) < m_nTemplateCount &&
        m_pTemplateList[nTemplateID].reportType >= 0)
        sText = TextOf(m_pTemplateList[nTemplateID]);
    docFormat.Import(sText.data(), sText.data() + sText.size(), m_mapType2LevelId);
    return sText;
}

std::string CDocxTemplate::GetTemplateList(int reportType, const char* sOrganization) const
{
    // The organization is matched as given, with no fallback to the general value. An unknown one,
    // or a report type out of range, yields a valid result with two empty lists and counts of 0.
    const int nOrg = KeyId(sOrganization);
    std::vector<int> vecCandidates;
    if (nOrg >= 0 && reportType >= 0 && reportType < kReportTypeCount) {
        std::vector<int> vecOrg = Postings(kReportTypeCount + nOrg), vecType = Postings(reportType);
        std::set_intersection(vecOrg.begin(), vecOrg.end(), vecType.begin(), vecType.end(),
                              std::back_inserter(vecCandidates));
    }
    std::vector<std::string> vecArgu, vecArea;
    // Keeps the order of first appearance and leaves empty words out, so the counts written below
    // are those of distinct, non-empty values. The search is linear.
    auto addOnce = [](std::vector<std::string>& vec, const char* sText) {
        if (*sText && std::find(vec.begin(), vec.end(), sText) == vec.end()) vec.push_back(sText);
    };
    for (int i : vecCandidates) {
        addOnce(vecArgu, WordOf(m_pTemplateList[i].argu_id));
        addOnce(vecArea, WordOf(m_pTemplateList[i].area_id));
    }
    // Hosts read this layout as it stands: one item a line, the argument
    // list's closing bracket and the area count on one line.
    std::string sResult = "{\r\n  ";
    auto list = [&sResult](const char* sCount, const char* sList, const char* sItem,
                           const std::vector<std::string>& vec) {
        sResult += std::string("\"") + sCount + "\": " + std::to_string(vec.size()) + ",\r\n";
        sResult += std::string("  \"") + sList + "\": [\r\n";
        for (size_t i = 0; i < vec.size(); ++i) {
            sResult += std::string("    {\"") + sItem + "\":";
            JsonAppendString(sResult, vec[i]);
            sResult += i + 1 < vec.size() ? "},\r\n" : "}\r\n";
        }
        sResult += "  ]";
    };
    list("ArguCount", "ArguList", "argu", vecArgu);
    sResult += ',';
    list("AreaCount", "AreaList", "area", vecArea);
    sResult += "\r\n}";
    return sResult;
}

int CDocxTemplate::MakeRecord(int reportType, const char* sOrganization, const char* sArea, const char* sArgu,
                              const char* sDocxFilename, _tTemplateOrg& record, std::string& sText)
{
    // The check comes first because the report type is also used as a term of the index, where a
    // larger number would be taken for a word.
    if (reportType < 0 || reportType >= kReportTypeCount) {
        g_sLastErrorMessage = "Report type " + std::to_string(reportType) + " is outside 0 to 19";
        WriteError(g_sLastErrorMessage.str());
        return -1;
    }
    record.reportType = reportType;
    // Null keys become empty strings, so the c_str() pointers passed on below are valid in each
    // case.
    record.organization = sOrganization ? sOrganization : "";
    record.area = sArea ? sArea : "";
    record.argu = sArgu ? sArgu : "";
    record.insert_time = static_cast<int64_t>(time(nullptr));
    CDocFormat docFormat;
    // An unreadable sample shows only as an empty sText while the return value is still 1, so
    // callers must test the text themselves. The text's offset and size are not set here.
    docFormat.GenerateDocFormat(reportType, record.organization.c_str(), record.area.c_str(), record.argu.c_str(),
                                sDocxFilename, m_mapLevelId2Type, sText);
    return 1;
}

int CDocxTemplate::ImportTemplate(int reportType, const char* sOrganization, const char* sArea, const char* sArgu,
                                  const char* sDocxFilename)
{
    _tTemplateOrg record;
    std::string sText;
    if (MakeRecord(reportType, sOrganization, sArea, sArgu, sDocxFilename, record, sText) < 0) return -1;
    // The lookup is precise, so that a template for unknown keys is added and does not replace the
    // general one.
    const int nFound = FindTemplate(reportType, sOrganization, sArea, sArgu, true);
    // Once m_bDirty is set the list may hold records that were only pushed onto it, so it is not
    // filled again.
    if (!m_bDirty) Data2Org();
    if (sText.empty()) return -1;
    // The text is written before the list is touched: a failed write neither replaces nor adds a
    // record.
    if (!AppendText(sText, record)) return Fail("Fail writing file ", PathOf("docTemplate.dat"), -1);
    m_bFileDirty = m_bDirty = true;
    if (nFound >= 0 && static_cast<size_t>(nFound) < m_vecTemplateOrg.size()) {
        m_vecTemplateOrg[nFound] = record;
        RebuildAll();
        return nFound;
    }
    // A new record goes to the end and its position is the new id, so with 12 records before it
    // the result is 12. No RebuildAll follows on this path.
    m_vecTemplateOrg.push_back(record);
    return static_cast<int>(m_vecTemplateOrg.size()) - 1;
}

int CDocxTemplate::EditTemplate(int nTemplateID, int reportType, const char* sOrganization, const char* sArea,
                                const char* sArgu, const char* sDocxFilename)
{
    // The list that counts depends on the state: m_vecTemplateOrg once there are changes, the
    // compiled list before. The deletion mark is likewise read from the compiled list only while
    // that is current.
    const uint64_t nLive = m_bDirty ? m_vecTemplateOrg.size() : m_nTemplateCount;
    if (nTemplateID < 0 || static_cast<uint64_t>(nTemplateID) >= nLive ||
        (!m_bDirty && m_pTemplateList[nTemplateID].reportType < 0)) {
        g_sLastErrorMessage = "Template " + std::to_string(nTemplateID) + " is not in the store";
        WriteError(g_sLastErrorMessage.str());
        return -1;
    }
    _tTemplateOrg record;
    std::string sText;
    if (MakeRecord(reportType, sOrganization, sArea, sArgu, sDocxFilename, record, sText) < 0) return -1;
    // Tested ahead of Data2Org and the dirty flag, so a data file that is not open leaves the
    // store as it was.
    if (!sText.empty() && !m_fpTemplateData) return Fail("Fail writing file ", PathOf("docTemplate.dat"), -1);
    if (!m_bDirty) Data2Org();
    if (static_cast<size_t>(nTemplateID) >= m_vecTemplateOrg.size()) return -1;
    m_bDirty = true;
    if (sText.empty()) {
        // The sample could not be read: the old text stays, the keys change.
        record.template_data_offset = m_vecTemplateOrg[nTemplateID].template_data_offset;
        record.template_data_size = m_vecTemplateOrg[nTemplateID].template_data_size;
    } else {
        if (!AppendText(sText, record)) return Fail("Fail writing file ", PathOf("docTemplate.dat"), -1);
        m_bFileDirty = true;
    }
    // The whole record is replaced, so insert_time becomes the time of the edit even when just the
    // keys change.
    m_vecTemplateOrg[nTemplateID] = record;
    RebuildAll();
    return nTemplateID;
}

int CDocxTemplate::DeleteTemplate(int nTemplateID)
{
    // Deleting the same id twice gives -1 the second time, as does an id out of range.
    if (nTemplateID < 0 || static_cast<uint64_t>(nTemplateID) >= m_nTemplateCount ||
        m_pTemplateList[nTemplateID].reportType == -1)
        return -1;
    // The mark is set before Data2Org runs, so that the list is filled from an array that already
    // shows the deletion.
    m_pTemplateList[nTemplateID].reportType = -1;
    m_bDirty = true;
    Data2Org();
    return nTemplateID;
}
