#ifndef QV_DOCX_DOCXTEMPLATE_H
#define QV_DOCX_DOCXTEMPLATE_H

// The template store: per report type, organization, area and argument the
// template text (DocFormat.h) of a sample document. Files in the store folder
// ("<Init folder>/data/template/"):
//   docTemplate.dat       the template texts end to end; a record gives offset and size
//   docTemplate.index     u64 N, N x 48-byte _tTemplate, u64 T, T x 16-byte
//                         _tFormatInvertList, the integer pool, the string pool
//   docTemplate.pdat      the dictionary of the key texts (byte mode)
//   docTemplate.wordlist  its id -> text table
//   docTemplate2.dat      scratch of the compaction
// Index terms: 0..19 report types, 20 + id organizations, 20 + W + id
// arguments and areas (W words in the dictionary); T = 2 x (W + 10).
//
// A template's id is its position in the compiled list. After loading the
// compiled list is authoritative; the first change copies it into the
// working list, which is then edited and compiled back by every Save.
// The store takes no lock: its one owner (the format checker) serialises
// every call. Template texts are read with positioned reads.

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Utility/IntArray.h"

class CPDAT;
class CWordList;
class CStaticStr;
class CDocFormat;

struct _tTemplateMetaData {
    int32_t reportType = -1;  // -1: deleted
    uint64_t template_data_offset = 0;
    uint64_t template_data_size = 0;
    int64_t insert_time = 0;
};

// The compiled record; 48 bytes in the index file.
struct _tTemplate : _tTemplateMetaData {
    int32_t organization_id = -1;
    int32_t area_id = -1;
    int32_t argu_id = -1;
};

// The working record.
struct _tTemplateOrg : _tTemplateMetaData {
    std::string organization;
    std::string area;
    std::string argu;
};

// One index term: df templates, their numbers at data's pool range.
struct _tFormatInvertList {
    uint64_t df = 0;
    _tIntArray data;
};

class CDocxTemplate {
public:
    // Report types have index terms 0 to kReportTypeCount - 1.
    static constexpr int kReportTypeCount = 20;

    explicit CDocxTemplate(const char* sInitFolder);
    ~CDocxTemplate();
    CDocxTemplate(const CDocxTemplate&) = delete;
    CDocxTemplate& operator=(const CDocxTemplate&) = delete;

    // Whole store. Load: 1, -1 dictionary, -2 word list, -3 data or index
    // file (a damaged index leaves the store empty). Save: 0 nothing to save,
    // 1, or -1/-2/-3 for the file that failed. RebuildAll: 1, or -3 when the
    // compaction or the save failed. Export: 1, or -1.
    int Load();
    int Save();
    int RebuildAll();
    int Export();
    // nSize bytes of the data file from nOffset into sStr ("" when they are
    // not all there or the file is not open).
    const char* GetFileContent(uint64_t nOffset, uint64_t nSize, std::string& sStr) const;
    void Org2Data();
    void Data2Org();
    void Indexing();

    // Single templates. Import: the id, -1 when the report type is outside
    // 0..19, the sample yields no text or the data file is not open. Edit:
    // the id, -1 for those and an id outside the store. Delete: the id or -1.
    int ImportTemplate(int reportType, const char* sOrganization, const char* sArea, const char* sArgu,
                       const char* sDocxFilename);
    int EditTemplate(int nTemplateID, int reportType, const char* sOrganization, const char* sArea,
                     const char* sArgu, const char* sDocxFilename);
    int DeleteTemplate(int nTemplateID);
    // The id of the template of those keys; "*" stands in for an unknown key
    // unless bPrecise. -1 when none.
    int FindTemplate(int reportType, const char* sOrganization, const char* sArea, const char* sArgu,
                     bool bPrecise) const;
    // The same, loading the chosen template (template 0 when none fits) into
    // docFormat; -1 without loading when the store is empty.
    int FindTemplate(int reportType, const char* sOrganization, const char* sArea, const char* sArgu,
                     CDocFormat& docFormat) const;
    // JSON of one template ("" for an id the store does not hold).
    std::string GetTemplate(int nTemplateID) const;
    // Loads the template into docFormat and returns its text ("" and an
    // empty format for an id the store does not hold).
    std::string GetTemplate(int nTemplateID, CDocFormat& docFormat) const;
    // JSON of the arguments and areas in use for a report type and organization.
    std::string GetTemplateList(int reportType, const char* sOrganization) const;
    uint64_t GetCount() const { return m_nTemplateCount; }

    const std::map<int, std::string>& LevelNames() const { return m_mapLevelId2Type; }
    const std::map<std::string, int>& LevelIds() const { return m_mapType2LevelId; }
    const std::string& Folder() const { return m_sDataPath; }

    std::vector<_tTemplateOrg> m_vecTemplateOrg;
    std::unique_ptr<_tTemplate[]> m_pTemplateList;
    uint64_t m_nTemplateCount = 0;
    std::map<int, std::string> m_mapLevelId2Type;
    std::map<std::string, int> m_mapType2LevelId;
    FILE* m_fpTemplateData = nullptr;
    std::unique_ptr<CStaticStr> m_pStaticStr;
    std::unique_ptr<CIntArray> m_pIntArray;
    std::unique_ptr<CPDAT> m_pDict;
    std::unique_ptr<CWordList> m_pWordList;
    std::unique_ptr<_tFormatInvertList[]> m_pInvertList;
    uint64_t m_nIndexTermCount = 0;
    bool m_bDirty = false;      // the working list is authoritative
    bool m_bFileDirty = false;  // texts were appended since the last compaction
    std::string m_sDataPath;    // ends with "/"

private:
    std::string PathOf(const char* sName) const { return m_sDataPath + sName; }
    int Fail(const char* sMessage, const std::string& sPath, int nResult) const;
    void ClearCompiled();
    bool OpenDataFile();
    // Appends a template text; false when the data file is not open or the write fails.
    bool AppendText(const std::string& sText, _tTemplateMetaData& record);
    // Checks the keys and makes the template text of a sample; -1 on refusal.
    int MakeRecord(int reportType, const char* sOrganization, const char* sArea, const char* sArgu,
                   const char* sDocxFilename, _tTemplateOrg& record, std::string& sText);
    int KeyId(const char* sText) const;
    // Template numbers of an index term (empty for a term outside the index).
    std::vector<int> Postings(int64_t nTerm) const;
    const char* WordOf(int nId) const;
    std::string TextOf(const _tTemplate& record) const;
};

#endif
