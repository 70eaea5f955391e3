/*
 * Holds one keyword set as a generation of tables and rebuilds that generation as a whole when the
 * content changes. Loading reads the files into fresh tables, checks them against each other and
 * installs them only if everything agrees. An import or delete takes the installed content out as
 * text into an ImportState, changes it there and hands it to BuildAndInstall, which gives out new
 * ids, saves and installs. Ids therefore hold within one generation only. m_changeLock covers a
 * whole import or delete, while m_rwLock is taken alone just for the pointer swap.
 */
#include "TermSweep/TermSweepData.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

#include "TermSweep/TermSweepTables.h"
#include "Utility/FileUtility.h"
#include "Utility/GBKChar.h"
#include "Utility/Global.h"
#include "Utility/Log.h"
#include "Utility/Pinyin.h"
#include "Utility/IDMaps.h"

namespace {

// Pieces of a term-file line: at most this many bytes each.
const int kLinePiece = 3071;
// A class id is stored in one unsigned char per entry, so 255 classes use the ids 0 to 254.
const size_t kMaxClasses = 255;

// The order must match kFileNames, and kPyDict to kPyMap must stay adjacent: Load walks that range
// to find a missing pinyin file.
enum { kKeyDict, kKeyWordList, kKeyPOS, kClassDict, kClassWordList, kPyDict, kPyWordList, kWordDict,
       kWordWordList, kPyMap, kRules, kFileCount };
const char* const kFileNames[kFileCount] = {"key.pdat",    "key.wordlist",  "key.pos",       "class.pdat",
                                            "class.wordlist", "py.pdat",    "py.wordlist",   "word.pdat",
                                            "word.wordlist",  "py2word.map", "ComplexFilter.dat"};

// False whenever stat fails, so a file in a folder that may not be searched counts as missing too.
bool FileExists(const std::string& sPath)
{
    struct stat st;
    return stat(sPath.c_str(), &st) == 0;
}

void SetError(const std::string& sMessage)
{
    g_sLastErrorMessage = sMessage;
    WriteError(sMessage);
}

// Every id of the dictionary has its word in the list, and the word leads back to the id.
bool ListMatchesDict(CWordList& list, CPDAT& dict)
{
    // Equal counts come first, so that the loop below visits each word of the list. An empty word
    // counts as a mismatch.
    const int nCount = static_cast<int>(dict.GetItemCount());
    if (static_cast<int>(list.GetItemCount()) != nCount) return false;
    for (int nID = 0; nID < nCount; ++nID) {
        const char* sWord = list.GetWord(nID);
        if (!*sWord || dict.Find(sWord) != nID) return false;
    }
    return true;
}

// One line of a term file: its first field (or bracket text) and the fields after it.
struct TermLine {
    std::string sKeyword, sClass = "filter";
    // Only the value 1 asks for pinyin forms; other numbers are read and have no effect.
    int nWeight = 1, nPinyin = 0;
};

// False when the line holds no keyword. A bracketed keyword is the text up
// to the next "]", blanks collapsed, and its class the field after it; the
// weight and the pinyin flag stay what the four-field reading found.
bool ParseTermLine(const char* sLine, TermLine& term)
{
    static thread_local char sKeyword[kLinePiece + 1], sClass[kLinePiece + 1];
    sKeyword[0] = sClass[0] = 0;
    // The widths in the format must follow kLinePiece, which sizes both buffers. "foo" gives class
    // "filter", weight 1 and no pinyin; "foo bar 5 1" fills all four; "foo 5" makes "5" the class
    // and leaves the weight 1, because the fields go by position.
    const int nFields = std::sscanf(sLine, "%3071s %3071s %d %d", sKeyword, sClass, &term.nWeight, &term.nPinyin);
    if (nFields < 1 || !sKeyword[0]) return false;
    if (nFields >= 2) term.sClass = sClass;
    term.sKeyword = sKeyword;
    // "[cat] animal 5 1" keeps weight 5 and the pinyin flag, as the four fields were read in
    // place. In "[big cat] animal 5 1" the second field is "cat]" and the number reading stops at
    // "animal", so the weight stays 1 while the class becomes "animal".
    if (sKeyword[0] != '[') return true;
    const char* pOpen = std::strchr(sLine, '[');
    const char* pClose = pOpen ? std::strchr(pOpen + 1, ']') : nullptr;
    // Without a closing bracket the line counts as an ordinary one, its keyword keeping the "[".
    if (!pClose) return true;
    std::string sInside(pOpen + 1, pClose);
    std::vector<char> buf(sInside.begin(), sInside.end());
    buf.push_back(0);
    StrNormalize(buf.data());
    term.sKeyword = buf.data();
    sClass[0] = 0;
    term.sClass = std::sscanf(pClose + 1, "%3071s", sClass) == 1 ? sClass : "filter";
    return true;
}

// Reads the pieces of a term file, the byte-order mark of a line skipped.
template <typename Each>
void ForEachLine(FILE* fp, Each&& each)
{
    std::vector<char> sLine(kLinePiece + 1);
    while (std::fgets(sLine.data(), kLinePiece + 1, fp)) {
        const char* p = sLine.data();
        // The tests run left to right and stop at the first mismatch, so a line of one or two
        // bytes is not read past its terminator.
        if (static_cast<unsigned char>(p[0]) == 0xEF && static_cast<unsigned char>(p[1]) == 0xBB &&
            static_cast<unsigned char>(p[2]) == 0xBF)
            p += 3;
        each(p);
    }
}

// WordStandard works in place, hence the terminated copy. Import and delete must both pass
// keywords through here, or a delete would look for a spelling that the import did not store.
std::string Normalised(const std::string& sText)
{
    std::vector<char> buf(sText.begin(), sText.end());
    buf.push_back(0);
    WordStandard(buf.data());
    return buf.data();
}

}  // namespace

// The content of a set being built: keyword lines, classes in order,
// pinyin pairs and the rules.
struct CTermSweepData::ImportState {
    // One element per class entry, the class name in store_info; a keyword with three classes
    // stands here three times.
    std::vector<WORD_INFO> vecLines;
    // Keeps the order of first appearance; setClasses beside it only answers whether a name is
    // already in.
    std::vector<std::string> vecClasses;
    std::unordered_set<std::string> setClasses;
    std::vector<map_str> vecPairs;
    std::set<std::pair<std::string, std::string>> setPairs;
    // Must be set before TakeContent or BuildAndInstall is called. The latter moves it out, so a
    // state serves for one build.
    std::unique_ptr<CComplexFilter> pRules;

    void AddClass(const std::string& sClass)
    {
        if (setClasses.insert(sClass).second) vecClasses.push_back(sClass);
    }
    // Source and target together make the key: two keywords that sound alike keep a pair each,
    // while the same pair met again in a later import is dropped.
    void AddPair(const std::string& sSrc, const std::string& sDsn)
    {
        if (sSrc.empty() || !setPairs.insert({sSrc, sDsn}).second) return;
        map_str pair;
        pair.src = sSrc;
        pair.dsn = sDsn;
        vecPairs.push_back(pair);
    }
    // Adds the class along with the line, so BuildAndInstall finds an id for the class of each
    // line.
    void AddLine(const std::string& sWord, const std::string& sClass, int nWeight)
    {
        WORD_INFO info;
        info.word = sWord;
        info.store_info = sClass;
        info.weight = nWeight;
        vecLines.push_back(info);
        AddClass(sClass);
    }
    // The present content of a set: class entries, rules in text form and pinyin pairs.
    void TakeContent(CKeyTables& t, const std::vector<int>& vecExcluded, const std::unordered_set<std::string>* pDropped)
    {
        // The ids in vecExcluded are left out with all their class entries. A class that no
        // remaining entry or rule names is not carried over either.
        if (t.m_pKeyPOS && t.m_pKeyWordList && t.m_pClassWordList) {
            std::vector<POS_elem> vecEntries;
            t.m_pKeyPOS->GetAllItem(vecEntries, vecExcluded);
            for (const POS_elem& e : vecEntries)
                AddLine(t.m_pKeyWordList->GetWord(e.handle), t.m_pClassWordList->GetWord(e.POS_id), e.freq);
        }
        if (t.m_pComplexFilter) {
            // Export has to run before the copies below, since it puts the rules into words; their
            // ids mean nothing in the dictionaries built next. The copies replace what pRules
            // held, so new rules may be added only after TakeContent.
            t.m_pComplexFilter->Export(t.m_pKeyWordList.get(), t.m_pClassWordList.get());
            pRules->m_vecComplexFilterOrg = t.m_pComplexFilter->m_vecComplexFilterOrg;
            pRules->m_vecKeywords = t.m_pComplexFilter->m_vecKeywords;
            for (const _tComplexFilterOrig& rule : pRules->m_vecComplexFilterOrg) AddClass(rule.sClass);
        }
        // Pairs are dropped by their target keyword, so full pinyin and initials of a deleted
        // keyword go together. A null pDropped keeps all pairs.
        if (t.m_pPY2Word) {
            std::vector<map_str> vecOld;
            t.m_pPY2Word->Export(vecOld);
            for (const map_str& pair : vecOld)
                if (!pDropped || !pDropped->count(pair.dsn)) AddPair(pair.src, pair.dsn);
        }
    }
};

CTermSweepData::CTermSweepData(const char* sDataDir, int nFilterIndex) : m_sDataDir(sDataDir ? sDataDir : "")
{
    // An empty folder name would make the paths below start at the file system's root.
    if (m_sDataDir.empty()) m_sDataDir = ".";
    m_bLoadSuccess = Load(nFilterIndex);
}

CTermSweepData::~CTermSweepData() { Destroy(); }

// Installing null takes the lock alone, so this waits until the scans under way have ended.
void CTermSweepData::Destroy() { Install(nullptr); }

// The copied pointer keeps its generation alive after the lock is released, so a long import can
// read it without holding up an install.
std::shared_ptr<CKeyTables> CTermSweepData::Current() const
{
    std::shared_lock<CSpreadSharedMutex> lock(m_rwLock);
    return m_pTables;
}

void CTermSweepData::Install(std::shared_ptr<CKeyTables> pTables)
{
    // Computed before the lock is taken, so scans do not wait for it.
    if (pTables && pTables->m_pKeyDict) pTables->m_vecFirsts = pTables->m_pKeyDict->EveryStartFirsts();
    // A thread that holds a CReader of this set must not come here, as it would wait for its own
    // shared lock. After the swap the parameter holds the old tables; it outlives the lock, so
    // they are freed with the lock already released.
    std::unique_lock<CSpreadSharedMutex> lock(m_rwLock);
    m_pTables.swap(pTables);
    // The old tables go when the last holder lets them go.
}

bool CTermSweepData::Load(int nHandle)
{
    m_nHandle = nHandle;
    // With folder "d" and handle 2 the key dictionary is "d/TermSweeper/Filter2_key.pdat".
    m_sCommFile = m_sDataDir + "/TermSweeper/Filter" + std::to_string(nHandle) + "_";
    auto path = [this](int i) { return m_sCommFile + kFileNames[i]; };
    // The old tables go before anything is read, so a failed load leaves an empty set and not the
    // previous one.
    Destroy();
    m_bDamaged = false;
    bool bAny = false;
    for (int i = 0; i < kFileCount && !bAny; ++i) bAny = FileExists(path(i));
    // No file at all means a set not yet built: m_bDamaged stays false and an import may create
    // it. If even one file exists, the others are expected, and a missing one marks the set
    // damaged.
    if (!bAny) {
        SetError("Cannot open key dictionary file " + path(kKeyDict));
        return false;
    }

    auto t = std::make_shared<CKeyTables>();
    // The failing file named by what it holds; missing and refused files told apart.
    auto fail = [&](int i, const char* sWhat) {
        m_bDamaged = true;
        SetError((FileExists(path(i)) ? std::string("Damaged ") : std::string("Cannot open ")) + sWhat + path(i));
        return false;
    };
    t->m_pKeyDict.reset(new CPDAT(CPDAT::MODE_GBK));
    if (!t->m_pKeyDict->Load(path(kKeyDict).c_str())) return fail(kKeyDict, "key dictionary file ");
    t->m_pKeyWordList.reset(new CWordList(true, t->m_pKeyDict.get()));
    if (!t->m_pKeyWordList->Load(path(kKeyWordList).c_str())) return fail(kKeyWordList, "key dictionary wordlist file ");
    t->m_pKeyPOS.reset(new CPOS());
    if (!t->m_pKeyPOS->Load(path(kKeyPOS).c_str())) return fail(kKeyPOS, "key dictionary pos file ");
    t->m_pClassDict.reset(new CPDAT(CPDAT::MODE_GBK));
    if (!t->m_pClassDict->Load(path(kClassDict).c_str())) return fail(kClassDict, "key dictionary file ");
    t->m_pClassWordList.reset(new CWordList(true, t->m_pClassDict.get()));
    if (!t->m_pClassWordList->Load(path(kClassWordList).c_str()))
        return fail(kClassWordList, "key dictionary wordlist file ");
    t->m_pPY2Word.reset(new CStrTran(m_sCommFile.c_str(), "py", "word", ""));
    // CStrTran loads its five files in one call and does not say which failed. The first missing
    // one is named; when all are there, the map file stands for the group.
    if (!t->m_pPY2Word->Load()) {
        for (int i = kPyDict; i <= kPyMap; ++i)
            if (!FileExists(path(i))) return fail(i, "pinyin table file ");
        return fail(kPyMap, "pinyin table file ");
    }
    const int nKeywords = static_cast<int>(t->m_pKeyDict->GetItemCount());
    const int nClasses = static_cast<int>(t->m_pClassDict->GetItemCount());
    t->m_pComplexFilter.reset(new CComplexFilter(m_sCommFile.c_str()));
    if (!t->m_pComplexFilter->Load(nKeywords, nClasses)) return fail(kRules, "complex rule file ");

    // The tables must describe one set.
    if (!ListMatchesDict(*t->m_pKeyWordList, *t->m_pKeyDict)) return fail(kKeyWordList, "key dictionary wordlist file ");
    if (!ListMatchesDict(*t->m_pClassWordList, *t->m_pClassDict) || nClasses > static_cast<int>(kMaxClasses))
        return fail(kClassWordList, "key dictionary wordlist file ");
    // TakeContent and ExportKeyDict pass the ids of the entries straight to GetWord, so entries
    // beyond the keyword or class count are refused here.
    if (t->m_pKeyPOS->GetBound() > nKeywords) return fail(kKeyPOS, "key dictionary pos file ");
    std::vector<POS_elem> vecEntries;
    t->m_pKeyPOS->GetAllItem(vecEntries, {});
    for (const POS_elem& e : vecEntries)
        if (e.POS_id >= nClasses) return fail(kKeyPOS, "key dictionary pos file ");

    Install(t);
    return true;
}

// Dictionaries are completed first because the word lists, class entries and rules all need their
// final ids. Nothing on disk or in the installed set is touched before the class count has passed.
bool CTermSweepData::BuildAndInstall(ImportState& st)
{
    auto t = std::make_shared<CKeyTables>();
    t->m_pKeyDict.reset(new CPDAT(CPDAT::MODE_GBK));
    t->m_pKeyDict->AddWordInit();
    for (const WORD_INFO& line : st.vecLines) t->m_pKeyDict->AddWord(line.word.c_str(), false);
    // Keywords that occur only in rules need an id too, though they get no class entry.
    for (const std::string& sWord : st.pRules->m_vecKeywords) t->m_pKeyDict->AddWord(sWord.c_str(), false);
    t->m_pKeyDict->AddWordComplete();
    t->m_pClassDict.reset(new CPDAT(CPDAT::MODE_GBK));
    t->m_pClassDict->AddWordInit();
    for (const std::string& sClass : st.vecClasses) t->m_pClassDict->AddWord(sClass.c_str(), false);
    t->m_pClassDict->AddWordComplete();
    if (t->m_pClassDict->GetItemCount() > kMaxClasses) {
        SetError("Class count cannot over 255");
        return false;
    }
    t->m_pKeyWordList.reset(new CWordList(true, t->m_pKeyDict.get()));
    t->m_pKeyWordList->AddWordInit();
    // Each id once: a keyword may stand on several lines and in several rules.
    std::vector<bool> vecListed(t->m_pKeyDict->GetItemCount(), false);
    auto list = [&](const std::string& sWord) {
        const int nID = t->m_pKeyDict->Find(sWord.c_str());
        if (nID < 0 || vecListed[nID]) return;
        vecListed[nID] = true;
        t->m_pKeyWordList->AddWord(sWord.c_str(), nID);
    };
    for (const WORD_INFO& line : st.vecLines) list(line.word);
    for (const std::string& sWord : st.pRules->m_vecKeywords) list(sWord);
    t->m_pKeyWordList->AddWordComplete();
    t->m_pClassWordList.reset(new CWordList(true, t->m_pClassDict.get()));
    t->m_pClassWordList->AddWordInit();
    // Needs no check for repeats as the keywords do, since AddClass lets each name in once.
    for (const std::string& sClass : st.vecClasses) t->m_pClassWordList->AddWord(sClass.c_str());
    t->m_pClassWordList->AddWordComplete();
    std::vector<POS_elem> vecEntries;
    // Each line gives an entry of its own, so a keyword listed under two classes gets two entries
    // with the same handle.
    for (const WORD_INFO& line : st.vecLines) {
        POS_elem e;
        e.handle = t->m_pKeyDict->Find(line.word.c_str());
        const int nClass = t->m_pClassDict->Find(line.store_info.c_str());
        if (e.handle < 0 || nClass < 0) continue;
        e.POS_id = static_cast<unsigned char>(nClass);
        e.freq = line.weight;
        vecEntries.push_back(e);
    }
    t->m_pKeyPOS.reset(new CPOS());
    t->m_pKeyPOS->Import(vecEntries, static_cast<int>(t->m_pKeyDict->GetItemCount()));
    // From here on st.pRules is null, so the loops over its m_vecKeywords have to stay above.
    // Org2Data then resolves the rule texts to ids of the new dictionaries.
    t->m_pComplexFilter = std::move(st.pRules);
    t->m_pComplexFilter->Org2Data(t->m_pKeyDict.get(), t->m_pClassDict.get());

    // Everything is written under hidden names first and renamed only when
    // all eleven files are there, so a failure leaves the old set whole.
    const std::string sDir = m_sDataDir + "/TermSweeper";
    // The results are not looked at: an existing folder makes mkdir fail as well, and a folder
    // that could not be made shows when the first file is saved.
    mkdir(m_sDataDir.c_str(), 0755);
    mkdir(sDir.c_str(), 0755);
    // The hidden files lie in the same folder as the final ones, so rename stays within one file
    // system and can replace the old file directly.
    const std::string sTempPrefix = sDir + "/.Filter" + std::to_string(m_nHandle) + "_";
    auto temp = [&](int i) { return sTempPrefix + kFileNames[i]; };
    t->m_pPY2Word.reset(new CStrTran(sTempPrefix.c_str(), "py", "word", ""));
    int nFailed = -1;
    // The chain stops at the first failure and keeps its index for the message. Pairs are written
    // by Import itself, an empty table by Save; a failure in either is reported under py.pdat.
    if (!t->m_pKeyDict->Save(temp(kKeyDict).c_str())) nFailed = kKeyDict;
    else if (!t->m_pClassDict->Save(temp(kClassDict).c_str())) nFailed = kClassDict;
    else if (!t->m_pKeyWordList->Save(temp(kKeyWordList).c_str())) nFailed = kKeyWordList;
    else if (!t->m_pClassWordList->Save(temp(kClassWordList).c_str())) nFailed = kClassWordList;
    else if (!t->m_pKeyPOS->Save(temp(kKeyPOS).c_str())) nFailed = kKeyPOS;
    else if (t->m_pPY2Word->Import(st.vecPairs) == 0 && !st.vecPairs.empty()) nFailed = kPyDict;
    else if (st.vecPairs.empty() && !t->m_pPY2Word->Save()) nFailed = kPyDict;
    else if (!t->m_pComplexFilter->Save(temp(kRules).c_str())) nFailed = kRules;
    for (int i = 0; i < kFileCount && nFailed < 0; ++i)
        if (std::rename(temp(i).c_str(), (m_sCommFile + kFileNames[i]).c_str()) != 0) nFailed = i;
    if (nFailed >= 0) {
        // Names that were not written or are already renamed make unlink fail, which does no harm.
        for (int i = 0; i < kFileCount; ++i) unlink(temp(i).c_str());
        g_sLastErrorMessage.SetWithHostText("Cannot Save user dictionary  ", m_sCommFile + kFileNames[nFailed]);
        WriteError("Cannot Save user dictionary  ");
        WriteError(m_sCommFile + kFileNames[nFailed]);
        return false;
    }
    // The object was made with the hidden prefix, whose files now bear their final names.
    t->m_pPY2Word->m_sDataPath = m_sCommFile;
    Install(t);
    m_bLoadSuccess = true;
    m_bDamaged = false;
    WriteLog("Save user dictionary wordlist");
    return true;
}

int CTermSweepData::ImportUserDict(const char* sFilenameO, bool bAbbrevNeeded, bool bOverwrite)
{
    // Held from reading the old content to installing the new; otherwise two imports could start
    // from the same content and the later would lose the earlier one's keywords.
    std::lock_guard<std::mutex> change(m_changeLock);
    FILE* fp = OpenToRead(sFilenameO);
    if (!fp) {
        FailWithHostText("Failed Open file ", sFilenameO ? sFilenameO : "");
        return 0;
    }
    // A refused set has no tables in memory, so merging would replace its files with the new lines
    // alone. The caller has to ask for that with bOverwrite.
    if (m_bDamaged && !bOverwrite) {
        std::fclose(fp);
        SetError("Damaged keyword set " + m_sCommFile + ": import with overwrite to build it again");
        return 0;
    }
    // Without the process-wide tables the file's text is taken as it stands and no pinyin pairs
    // are made.
    std::shared_ptr<const CTermSweepTables> pGlobal = TermSweepTables();
    ImportState st;
    st.pRules.reset(new CComplexFilter(m_sCommFile.c_str()));
    std::shared_ptr<CKeyTables> pCur = Current();
    if (!bOverwrite && pCur) st.TakeContent(*pCur, {}, nullptr);

    int nTaken = 0;
    ForEachLine(fp, [&](const char* sLine) {
        TermLine term;
        if (!ParseTermLine(sLine, term)) {
            WriteLog(std::string(sLine) + " Not Imported!");
            return;
        }
        std::string sKeyword = term.sKeyword, sClass = term.sClass;
        if (pGlobal) {
            sKeyword = pGlobal->ToGBK(sKeyword.c_str());
            sClass = pGlobal->ToGBK(sClass.c_str());
        }
        // Follows the conversion because the stored form is normalised GBK. The class name is only
        // converted.
        sKeyword = Normalised(sKeyword);
        // A result of 1 means the line was taken as a rule; it gets no keyword line, just its
        // class.
        if (st.pRules->ImportLine(sKeyword.c_str(), sClass.c_str(), term.nWeight) == 1) {
            st.AddClass(sClass);
            ++nTaken;
            return;
        }
        // A lead byte of 0x80 or more starts a two-byte character, so a single Chinese character
        // (2 bytes) is refused while "ab" (also 2 bytes) passes; a Chinese character followed by a
        // letter has 3 bytes and passes.
        const bool bHigh = !sKeyword.empty() && static_cast<unsigned char>(sKeyword[0]) >= 0x80;
        if (sKeyword.size() < 2 || (bHigh && sKeyword.size() < 3)) {
            WriteLog(std::string(sLine) + " Not Imported (too short)!");
            return;
        }
        st.AddLine(sKeyword, sClass, term.nWeight);
        ++nTaken;
        if (term.nPinyin == 1 && pGlobal && pGlobal->pPinyin) {
            std::string sFull, sInitials;
            pGlobal->pPinyin->Hanzi2Pinyin(sKeyword.c_str(), sFull, sInitials);
            st.AddPair(sFull, sKeyword);
            if (bAbbrevNeeded) st.AddPair(sInitials, sKeyword);
        }
    });
    std::fclose(fp);
    // A file without a usable line also gives 0, although the build is still run.
    return BuildAndInstall(st) ? nTaken : 0;
}

// Removes the listed keywords by building the set again without them. Class and weight on a line
// are ignored, so a keyword goes with all its class entries. If a rule still uses it, it stays in
// the dictionary through the rule's keywords, without a class.
int CTermSweepData::DeleteUserDict(const char* sFilename)
{
    std::lock_guard<std::mutex> change(m_changeLock);
    std::shared_ptr<CKeyTables> pCur = Current();
    if (!pCur || !pCur->m_pKeyDict) {
        SetError("Keyword Dictionary is Empty!");
        return 0;
    }
    FILE* fp = OpenToRead(sFilename);
    if (!fp) {
        FailWithHostText("Failed Open file ", sFilename ? sFilename : "");
        return 0;
    }
    std::shared_ptr<const CTermSweepTables> pGlobal = TermSweepTables();
    std::vector<int> vecDeleted;
    std::unordered_set<std::string> setDeleted;
    ForEachLine(fp, [&](const char* sLine) {
        TermLine term;
        if (!ParseTermLine(sLine, term)) return;
        std::string sKeyword = pGlobal ? pGlobal->ToGBK(term.sKeyword.c_str()) : term.sKeyword;
        sKeyword = Normalised(sKeyword);
        const int nID = pCur->m_pKeyDict->Find(sKeyword.c_str());
        if (nID < 0) return;
        vecDeleted.push_back(nID);
        // Takes the spelling stored in the set, since TakeContent compares it with the targets of
        // the pinyin pairs.
        setDeleted.insert(pCur->m_pKeyWordList->GetWord(nID));
    });
    std::fclose(fp);
    ImportState st;
    st.pRules.reset(new CComplexFilter(m_sCommFile.c_str()));
    st.TakeContent(*pCur, vecDeleted, &setDeleted);
    return BuildAndInstall(st) ? static_cast<int>(vecDeleted.size()) : 0;
}

int CTermSweepData::ExportKeyDict(const char* sFilename)
{
    FILE* fp = sFilename ? std::fopen(sFilename, "wb") : nullptr;
    if (!fp) {
        FailWithHostText("Failed Open file ", sFilename ? sFilename : "");
        return 0;
    }
    // Held until the function returns, so the export shows one generation and an install waits for
    // it.
    CReader reader(*this);
    std::fputs("Word\tClass\tWeight\n", fp);
    int nWritten = 0;
    if (reader.Tables() && reader->m_pKeyPOS) {
        std::vector<POS_elem> vecEntries;
        reader->m_pKeyPOS->GetAllItem(vecEntries, {});
        // One row per class entry: a keyword with two classes takes two rows and counts twice.
        // Rules and pinyin pairs are not written.
        for (const POS_elem& e : vecEntries) {
            std::fprintf(fp, "%s\t%s\t%d\n", reader->m_pKeyWordList->GetWord(e.handle),
                         reader->m_pClassWordList->GetWord(e.POS_id), e.freq);
            ++nWritten;
        }
    }
    // Output is buffered, so a full disk may show only when the file is closed.
    if (std::fclose(fp) != 0) {
        SetError(std::string("Failed write file ") + sFilename);
        return 0;
    }
    return nWritten;
}
