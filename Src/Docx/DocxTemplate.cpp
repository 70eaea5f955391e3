// The template store's whole-store operations: files, compilation, index,
// compaction and the diagnostic dump.

#include "Docx/DocxTemplate.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstring>

#include "Utility/BinaryFile.h"
#include "Utility/FileUtility.h"
#include "Utility/Global.h"
#include "Utility/Log.h"
#include "Utility/PDAT.h"
#include "Utility/StaticStr.h"
#include "Utility/WordList.h"

namespace {

// Stores template texts in one data file and keeps their keys as dictionary ids in a compiled list
// with an inverted index. Load checks the files and fills the compiled form, and Data2Org turns
// that into the editable working list. Save goes the other way: Org2Data renews dictionary and
// records, Indexing builds the term lists from those ids, and then the files are written.
// RebuildAll first packs the data file, then saves. The data file stays open between calls for
// appends and positioned reads.
const char kDataFile[] = "docTemplate.dat";
const char kIndexFile[] = "docTemplate.index";
const char kDictFile[] = "docTemplate.pdat";
const char kWordListFile[] = "docTemplate.wordlist";
const char kCompactFile[] = "docTemplate2.dat";
const char kExportFile[] = "docTemplate_export.txt";

// Sum of the fields in WriteRecord: 4 + 4 + 8 + 8 + 8 + 4 + 4 + 4 + 4. Load divides the bytes left
// by it, so a changed record layout needs a changed constant.
constexpr size_t kRecordBytes = 48;
// An 8-byte df and two 4-byte pool positions.
constexpr size_t kTermBytes = 16;

// The constructor fills a map in each direction from this table, so names and ids must both stay
// unique; a duplicate would overwrite an entry in one map only.
const struct {
    const char* name;
    int id;
} kLevels[] = {
    {"TEXT", 0}, {"FIRSTPAGES", -1}, {"TABLE_COL", -101}, {"TABLE_CAPTION", -102}, {"FIGURE_CAPTION", -201},
    {"HEADER", -300}, {"FOOTER", -400}, {"TXTBOX", -202}, {"TITLE1", 1}, {"TITLE2", 2}, {"TITLE3", 3},
    {"TITLE4", 4}, {"CONTENT1", 13}, {"CONTENT2", 26}, {"CONTENT3", 39}, {"ABSTRACT_CAPTION_CN", -503},
    {"ABSTRACT_TEXT_CN", -504}, {"ABSTRACT_KEYWORD_CN", -505}, {"ABSTRACT_CAPTION_EN", -506},
    {"ABSTRACT_TEXT_EN", -507}, {"ABSTRACT_KEYWORD_EN", -508}, {"REFERENCE_CAPTION", -509},
    {"REFERENCE_TEXT", -510}, {"ACKNOWLEDGE_CAPTION", -511}, {"FORMULA_INDEX", -512}, {"AUTHOR", -513},
    {"MAJOR", -514}, {"SUPERVISOR", -515},
};

// The two zeros fill the record up to 48 bytes and keep the 8-byte fields on 8-byte boundaries.
// Field order here must match ReadRecord.
bool WriteRecord(CBinWriter& writer, const _tTemplate& t)
{
    const int32_t nZero = 0;
    return writer.Write(t.reportType) && writer.Write(nZero) && writer.Write(t.template_data_offset) &&
           writer.Write(t.template_data_size) && writer.Write(t.insert_time) && writer.Write(t.organization_id) &&
           writer.Write(t.area_id) && writer.Write(t.argu_id) && writer.Write(nZero);
}

// Mirrors WriteRecord field by field; the filler values are read and ignored. The range checks are
// left to Load.
bool ReadRecord(CBinReader& reader, _tTemplate& t)
{
    int32_t nReserved = 0;
    return reader.Read(t.reportType) && reader.Read(nReserved) && reader.Read(t.template_data_offset) &&
           reader.Read(t.template_data_size) && reader.Read(t.insert_time) && reader.Read(t.organization_id) &&
           reader.Read(t.area_id) && reader.Read(t.argu_id) && reader.Read(nReserved);
}

}  // namespace

// A null or empty folder means the current directory. The result of Load is not passed on, so
// construction succeeds even without files and GetCount is then 0.
CDocxTemplate::CDocxTemplate(const char* sInitFolder)
{
    m_sDataPath = std::string(sInitFolder && *sInitFolder ? sInitFolder : ".") + "/data/template/";
    for (const auto& level : kLevels) {
        m_mapLevelId2Type[level.id] = level.name;
        m_mapType2LevelId[level.name] = level.id;
    }
    m_pStaticStr.reset(new CStaticStr);
    m_pIntArray.reset(new CIntArray);
    Load();
}

CDocxTemplate::~CDocxTemplate()
{
    if (m_fpTemplateData) fclose(m_fpTemplateData);
}

// Hands nResult back unchanged, so a caller can report and return in one statement.
int CDocxTemplate::Fail(const char* sMessage, const std::string& sPath, int nResult) const
{
    FailWithHostText(sMessage, sPath);
    return nResult;
}

// The two pools are replaced by empty objects and not by null, because Save writes both without a
// null check.
void CDocxTemplate::ClearCompiled()
{
    m_pTemplateList.reset();
    m_nTemplateCount = 0;
    m_pInvertList.reset();
    m_nIndexTermCount = 0;
    m_pIntArray.reset(new CIntArray);
    m_pStaticStr.reset(new CStaticStr);
}

// Append mode creates a missing file and puts each write at the end, whatever the read position.
// The pointer is overwritten, so an earlier handle must be closed before the call.
bool CDocxTemplate::OpenDataFile()
{
    m_fpTemplateData = fopen(PathOf(kDataFile).c_str(), "a+b");
    // A data folder that cannot be written still lends its templates;
    // an import then fails at its write.
    if (!m_fpTemplateData) m_fpTemplateData = fopen(PathOf(kDataFile).c_str(), "rb");
    return m_fpTemplateData != nullptr;
}

// The index is read into local objects and moved into the members only after all checks passed, so
// a damaged index never leaves a half-filled store.
int CDocxTemplate::Load()
{
    m_vecTemplateOrg.clear();
    m_bDirty = m_bFileDirty = false;
    ClearCompiled();
    // The closed pointer does not survive: OpenDataFile assigns the member at once, with null if
    // both opens fail.
    if (m_fpTemplateData) fclose(m_fpTemplateData);
    if (!OpenDataFile()) return Fail("Fail reading file ", PathOf(kDataFile), -3);

    m_pDict.reset(new CPDAT(CPDAT::MODE_BYTE));
    if (!m_pDict->Load(PathOf(kDictFile).c_str())) {
        m_pDict.reset();
        m_pWordList.reset();
        return Fail("Fail reading file ", PathOf(kDictFile), -1);
    }
    m_pWordList.reset(new CWordList(false));
    if (!m_pWordList->Load(PathOf(kWordListFile).c_str())) {
        // Dictionary and word list are dropped together, as the ids of one are meaningless without
        // the texts of the other.
        m_pDict.reset();
        m_pWordList.reset();
        return Fail("Fail reading file ", PathOf(kWordListFile), -2);
    }

    const std::string sIndex = PathOf(kIndexFile);
    CBinReader reader;
    if (!reader.Open(sIndex.c_str())) return Fail("Fail reading file ", sIndex, -3);
    struct stat st;
    // If the size cannot be had it counts as 0, and then any record with a text is refused.
    const uint64_t nDataSize = fstat(fileno(m_fpTemplateData), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    const int64_t nWords = m_pDict->GetItemCount();

    // Every count against the bytes left, every id against the dictionary,
    // every text against the data file and every posting against the list.
    uint64_t nCount = 0, nTerms = 0;
    // Bounds the count before memory is allocated for it: with 100 bytes left, at most 2 records
    // of 48 bytes are accepted.
    bool bOk = reader.Read(nCount) && nCount <= reader.Left() / kRecordBytes;
    std::unique_ptr<_tTemplate[]> pList;
    if (bOk) pList.reset(new _tTemplate[nCount]);
    for (uint64_t i = 0; bOk && i < nCount; ++i) {
        _tTemplate& t = pList[i];
        // The offset is checked before the subtraction, which therefore cannot wrap. In a data
        // file of 100 bytes, offset 90 with size 20 fails, because only 10 bytes remain.
        bOk = ReadRecord(reader, t) && t.reportType >= -1 && t.reportType < kReportTypeCount &&
              t.organization_id >= -1 && t.organization_id < nWords && t.area_id >= -1 && t.area_id < nWords &&
              t.argu_id >= -1 && t.argu_id < nWords && t.template_data_offset <= nDataSize &&
              t.template_data_size <= nDataSize - t.template_data_offset;
    }
    // The term count must fit the dictionary exactly: 5 words give 2 x 15 = 30 terms, which is 20
    // report types and two blocks of 5. An index saved with a dictionary of another size is
    // refused here.
    bOk = bOk && reader.Read(nTerms) && nTerms == static_cast<uint64_t>(2 * (nWords + 10)) &&
          nTerms <= reader.Left() / kTermBytes;
    std::unique_ptr<_tFormatInvertList[]> pTerms;
    if (bOk) pTerms.reset(new _tFormatInvertList[nTerms]);
    for (uint64_t i = 0; bOk && i < nTerms; ++i)
        bOk = reader.Read(pTerms[i].df) && reader.Read(pTerms[i].data.start) && reader.Read(pTerms[i].data.end);
    std::unique_ptr<CIntArray> pPool(new CIntArray);
    std::unique_ptr<CStaticStr> pStrings(new CStaticStr);
    // Bytes left over after the string pool also count as damage.
    bOk = bOk && pPool->Read(reader) && pStrings->Read(reader) && reader.AtEnd();
    for (uint64_t i = 0; bOk && i < nTerms; ++i) {
        const _tIntArray& r = pTerms[i].data;
        // Start and end are checked before the loop below reads the pool through them, and df must
        // equal the length of the range.
        bOk = r.start >= 0 && r.start <= r.end && r.end <= pPool->GetSize() &&
              pTerms[i].df == static_cast<uint64_t>(r.end - r.start);
        // Every listed number must be a position in the template list, so that it can be used as
        // an index into it.
        for (int32_t k = r.start; bOk && k < r.end; ++k)
            bOk = pPool->GetValue(k) >= 0 && static_cast<uint64_t>(pPool->GetValue(k)) < nCount;
    }
    if (!bOk) return Fail("Fail reading file ", sIndex, -3);

    m_pTemplateList = std::move(pList);
    m_nTemplateCount = nCount;
    m_pInvertList = std::move(pTerms);
    m_nIndexTermCount = nTerms;
    m_pIntArray = std::move(pPool);
    m_pStaticStr = std::move(pStrings);
    return 1;
}

// The returned pointer is sStr's own buffer, so it holds only until sStr is changed or destroyed.
const char* CDocxTemplate::GetFileContent(uint64_t nOffset, uint64_t nSize, std::string& sStr) const
{
    sStr.clear();
    struct stat st;
    if (!m_fpTemplateData || fstat(fileno(m_fpTemplateData), &st) != 0) return sStr.c_str();
    const uint64_t nFileSize = static_cast<uint64_t>(st.st_size);
    // Compares by subtraction because nOffset + nSize could overflow.
    if (nOffset > nFileSize || nSize > nFileSize - nOffset) return sStr.c_str();
    sStr.resize(nSize);
    // A positioned read: no shared file position, so readers never meet.
    size_t nDone = 0;
    // pread may deliver less than asked for, so the loop continues from the bytes already read.
    while (nDone < nSize) {
        ssize_t n = pread(fileno(m_fpTemplateData), &sStr[nDone], nSize - nDone,
                          static_cast<off_t>(nOffset + nDone));
        if (n <= 0) break;
        nDone += static_cast<size_t>(n);
    }
    // After an error or an early end of file the text is cut to what was read. A caller that needs
    // all of it compares the size, as RebuildAll does.
    sStr.resize(nDone);
    return sStr.c_str();
}

bool CDocxTemplate::AppendText(const std::string& sText, _tTemplateMetaData& record)
{
    if (!m_fpTemplateData) return false;
    struct stat st;
    // Flushing first makes the file size equal to the place where the new text will start.
    if (fflush(m_fpTemplateData) != 0 || fstat(fileno(m_fpTemplateData), &st) != 0) return false;
    if (fwrite(sText.data(), 1, sText.size(), m_fpTemplateData) != sText.size() || fflush(m_fpTemplateData) != 0)
        return false;
    // Offset and size are set only after the write succeeded; a failure leaves the record as it
    // was. A text of 50 bytes added to a file of 1000 gets offset 1000, and the next one 1050.
    record.template_data_offset = static_cast<uint64_t>(st.st_size);
    record.template_data_size = sText.size();
    return true;
}

// Compiles the working list. The dictionary is built anew, so ids from before the call no longer
// apply, and Indexing has to run afterwards.
void CDocxTemplate::Org2Data()
{
    m_pTemplateList.reset();
    m_nTemplateCount = 0;
    if (!m_pDict || m_vecTemplateOrg.empty()) {
        // A store that never had a dictionary still saves a valid empty one.
        if (!m_pDict) {
            m_pDict.reset(new CPDAT(CPDAT::MODE_BYTE));
            m_pDict->AddWordInit();
            m_pDict->AddWordComplete();
            m_pWordList.reset(new CWordList(false));
            m_pWordList->AddWordInit();
            m_pWordList->AddWordComplete();
        }
        // With an empty working list an existing dictionary is kept as it is, and the compiled
        // list stays empty.
        if (m_vecTemplateOrg.empty()) return;
    }
    m_pDict.reset(new CPDAT(CPDAT::MODE_BYTE));
    m_pWordList.reset(new CWordList(false));
    m_pDict->AddWordInit();
    m_pWordList->AddWordInit();
    m_pTemplateList.reset(new _tTemplate[m_vecTemplateOrg.size()]);
    // The word list gets each text under the id the dictionary gave it, which lets WordOf turn the
    // id back into text. A negative id is not entered.
    auto idOf = [this](const std::string& sText) {
        int nId = m_pDict->AddWord(sText.c_str());
        if (nId >= 0) m_pWordList->AddWord(sText.c_str(), nId);
        return nId;
    };
    for (const _tTemplateOrg& org : m_vecTemplateOrg) {
        // Deleted records are left out, so later ones move up: when template 1 of 0, 1, 2 is
        // deleted, the former 2 is compiled as 1.
        if (org.reportType < 0) continue;
        _tTemplate& t = m_pTemplateList[m_nTemplateCount++];
        // Copies just the shared base part; the key texts become ids below.
        static_cast<_tTemplateMetaData&>(t) = org;
        t.organization_id = idOf(org.organization);
        t.argu_id = idOf(org.argu);
        t.area_id = idOf(org.area);
    }
    m_pDict->AddWordComplete();
    m_pWordList->AddWordComplete();
}

// Needs the word list that belongs to the compiled ids, so it has to run before Org2Data renews
// them. Deleted records are not taken over.
void CDocxTemplate::Data2Org()
{
    m_vecTemplateOrg.clear();
    for (uint64_t i = 0; i < m_nTemplateCount; ++i) {
        const _tTemplate& t = m_pTemplateList[i];
        if (t.reportType < 0) continue;
        _tTemplateOrg org;
        static_cast<_tTemplateMetaData&>(org) = t;
        org.organization = WordOf(t.organization_id);
        org.area = WordOf(t.area_id);
        org.argu = WordOf(t.argu_id);
        m_vecTemplateOrg.push_back(org);
    }
}

// Collects the template numbers per term, then packs the lists into one pool. Templates are
// visited in rising order, so each list is built in that order. With 5 words, organization 2 goes
// to term 22 and argument 3 to term 28.
void CDocxTemplate::Indexing()
{
    const int64_t nWords = m_pDict ? m_pDict->GetItemCount() : 0;
    m_nIndexTermCount = static_cast<uint64_t>(2 * (nWords + 10));
    std::vector<std::vector<int>> vecLists(m_nIndexTermCount);
    for (uint64_t i = 0; i < m_nTemplateCount; ++i) {
        const _tTemplate& t = m_pTemplateList[i];
        const int n = static_cast<int>(i);
        // An empty key has id -1 and is indexed under no term.
        if (t.reportType >= 0 && t.reportType < kReportTypeCount) vecLists[t.reportType].push_back(n);
        if (t.organization_id >= 0) vecLists[kReportTypeCount + t.organization_id].push_back(n);
        if (t.argu_id >= 0) vecLists[kReportTypeCount + nWords + t.argu_id].push_back(n);
        // Areas use the same block of terms as arguments, so a list there does not tell which of
        // the two matched.
        if (t.area_id >= 0) vecLists[kReportTypeCount + nWords + t.area_id].push_back(n);
    }
    // Only the current lists are ever read: the pool starts afresh.
    m_pIntArray.reset(new CIntArray);
    m_pInvertList.reset(new _tFormatInvertList[m_nIndexTermCount]);
    for (uint64_t i = 0; i < m_nIndexTermCount; ++i) {
        // Load requires df to equal the length of the pool range.
        m_pInvertList[i].df = vecLists[i].size();
        m_pIntArray->GenerateIntList(vecLists[i], m_pInvertList[i].data);
    }
}

// The dirty flag stays set after a save, since the working list remains the authoritative one; the
// next call compiles and writes again.
int CDocxTemplate::Save()
{
    if (!m_bDirty) return 0;
    Org2Data();
    Indexing();
    // The index holds ids of this dictionary, so it is written only after dictionary and word list
    // were both saved.
    if (!m_pDict->Save(PathOf(kDictFile).c_str())) return Fail("Fail writing file ", PathOf(kDictFile), -1);
    if (!m_pWordList->Save(PathOf(kWordListFile).c_str()))
        return Fail("Fail writing file ", PathOf(kWordListFile), -2);
    const std::string sIndex = PathOf(kIndexFile);
    CBinWriter writer;
    // The order of the parts must match Load: count, records, term count, terms, integer pool,
    // string pool. After the first failed write the rest is skipped.
    bool bOk = writer.Open(sIndex.c_str()) && writer.Write(m_nTemplateCount);
    for (uint64_t i = 0; bOk && i < m_nTemplateCount; ++i) bOk = WriteRecord(writer, m_pTemplateList[i]);
    bOk = bOk && writer.Write(m_nIndexTermCount);
    for (uint64_t i = 0; bOk && i < m_nIndexTermCount; ++i)
        bOk = writer.Write(m_pInvertList[i].df) && writer.Write(m_pInvertList[i].data.start) &&
              writer.Write(m_pInvertList[i].data.end);
    // Commit comes last and is reached only when every write before it succeeded.
    bOk = bOk && m_pIntArray->Write(writer) && m_pStaticStr->Write(writer) && writer.Commit();
    return bOk ? 1 : Fail("Fail writing file ", sIndex, -3);
}

// The packed file is made from m_vecTemplateOrg alone, so that list must hold every record whose
// text is to survive.
int CDocxTemplate::RebuildAll()
{
    if (m_bFileDirty) {
        const std::string sCompact = PathOf(kCompactFile), sData = PathOf(kDataFile);
        const std::string sTemp = sData + ".tmp";
        FILE* fp = fopen(sCompact.c_str(), "wb");
        if (!fp) return Fail("Fail writing file ", sCompact, -3);
        // New offsets are applied only once the compacted file is in place.
        std::vector<uint64_t> vecOffset;
        uint64_t nOffset = 0;
        std::string sText;
        bool bOk = true;
        for (const _tTemplateOrg& org : m_vecTemplateOrg) {
            GetFileContent(org.template_data_offset, org.template_data_size, sText);
            // A text that comes back short counts as a failure, so the data file is not replaced
            // by one with missing bytes.
            bOk = bOk && sText.size() == org.template_data_size &&
                  fwrite(sText.data(), 1, sText.size(), fp) == sText.size();
            // Texts of 100, 40 and 60 bytes get the new offsets 0, 100 and 140.
            vecOffset.push_back(nOffset);
            nOffset += org.template_data_size;
        }
        // fclose stands first so that the file is closed after a failure too, and its own result
        // counts because buffered bytes may be written only then.
        bOk = fclose(fp) == 0 && bOk;
        if (!bOk) return Fail("Fail writing file ", sCompact, -3);
        // The copy is made beside the data file and then renamed over it, so a failed copy leaves
        // the old data file as it was.
        if (!FileCopy(sCompact.c_str(), sTemp.c_str(), 10240) || rename(sTemp.c_str(), sData.c_str()) != 0) {
            remove(sTemp.c_str());
            return Fail("Fail writing file ", sData, -3);
        }
        // The open handle still refers to the replaced file. It has to be reopened before the new
        // offsets are used.
        if (m_fpTemplateData) fclose(m_fpTemplateData);
        if (!OpenDataFile()) return Fail("Fail reading file ", sData, -3);
        // Offsets are matched by position, so the working list must not change between the copy
        // loop and this line.
        for (size_t i = 0; i < m_vecTemplateOrg.size(); ++i) m_vecTemplateOrg[i].template_data_offset = vecOffset[i];
        m_bFileDirty = false;
    }
    // A result of 0 from Save, nothing to save, counts as success, and each of its failure codes
    // becomes -3.
    return Save() < 0 ? -3 : 1;
}

// Gives "" for a negative id, which is what a record without that key holds, and for a store
// without a word list.
const char* CDocxTemplate::WordOf(int nId) const
{
    return m_pWordList && nId >= 0 ? m_pWordList->GetWord(nId) : "";
}

std::string CDocxTemplate::TextOf(const _tTemplate& record) const
{
    std::string sText;
    GetFileContent(record.template_data_offset, record.template_data_size, sText);
    return sText;
}

// Dumps the compiled list and index, so changes made to the working list since the last save do
// not appear. An earlier dump is overwritten.
int CDocxTemplate::Export()
{
    const std::string sPath = PathOf(kExportFile);
    FILE* fp = fopen(sPath.c_str(), "w");
    if (!fp) return Fail("Fail writing file ", sPath, -1);
    fprintf(fp, "Template Count is %" PRIu64 "\n", m_nTemplateCount);
    for (uint64_t i = 0; i < m_nTemplateCount; ++i) {
        const _tTemplate& t = m_pTemplateList[i];
        fprintf(fp, "<RECORD>\n\t<reportType>%d</reportType>\n\t<Organization>%s</Organization>\n"
                    "\t<Area>%s</Area>\n\t<Argument>%s</Argument>\n\t<insert_time>%" PRId64 "</insert_time>\n\t\n\t\n",
                t.reportType, WordOf(t.organization_id), WordOf(t.area_id), WordOf(t.argu_id), t.insert_time);
        std::string sText = TextOf(t);
        // Written by length because the text is data: a percent sign must not act as a format, nor
        // a zero byte end it.
        fwrite(sText.data(), 1, sText.size(), fp);
        fprintf(fp, "\n\t\n</RECORD>\n");
    }
    fprintf(fp, "Index Item Count is %" PRIu64 "\n", m_nIndexTermCount);
    const int64_t nWords = m_pDict ? m_pDict->GetItemCount() : 0;
    std::vector<int> vecList;
    for (uint64_t i = 0; i < m_nIndexTermCount; ++i) {
        const _tFormatInvertList& term = m_pInvertList[i];
        // Terms without templates are left out, so fewer lines may follow than the count above
        // says.
        if (term.df == 0) continue;
        const int64_t n = static_cast<int64_t>(i);
        // Undoes the numbering of Indexing: with 5 words, term 22 prints as organization 2 and
        // term 28 as word 3 of the block shared by arguments and areas.
        if (n < kReportTypeCount)
            fprintf(fp, "doc_type=%" PRId64 "\t", n);
        else if (n < kReportTypeCount + nWords)
            fprintf(fp, "Organization=%d(%s)\t", static_cast<int>(n - kReportTypeCount),
                    WordOf(static_cast<int>(n - kReportTypeCount)));
        else
            fprintf(fp, "Type=%" PRId64 "(%s)\t", n - kReportTypeCount - nWords,
                    WordOf(static_cast<int>(n - kReportTypeCount - nWords)));
        fprintf(fp, "DF=%" PRIu64 "\tList are:\n\t", term.df);
        m_pIntArray->GetVector(term.data, vecList);
        for (int v : vecList) fprintf(fp, "%d\t", v);
        fprintf(fp, "\n");
    }
    fclose(fp);
    return 1;
}
