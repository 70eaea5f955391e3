/*
 * Turns GBK text into pinyin through a flat table worked out once per table load. Load reads two
 * dictionaries, their word lists and the character-to-pinyin map, or ImportPinyin2Hanzi builds the
 * same five from a text file; both then call BuildCharTable, which resolves two-byte codes to
 * syllable indexes. Hanzi2Pinyin converts from that table and the syllable list, so it gives empty
 * results until BuildCharTable has run. Clear drops the tables and the derived vectors together,
 * since the vectors describe those tables.
 */
#include "Utility/Pinyin.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "Utility/CodeTran.h"
#include "Utility/GBKChar.h"
#include "Utility/Global.h"
#include "Utility/IDMaps.h"
#include "Utility/Log.h"
#include "Utility/PDAT.h"
#include "Utility/Progress.h"
#include "Utility/WordList.h"
#include "Utility/PathUtility.h"

namespace {

// Load, Save and the negative results of Save share this order, in which a dictionary stands
// before the word list that is opened with it.
const char* const kFiles[5] = {"pinyin.pdat", "pinyin.wordlist", "hanzi.pdat", "hanzi.wordlist",
                               "hanzi2pinyin.map"};

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

void FailOpen(const std::string& sPath)
{
    FailWithHostText("Fail Open file ", sPath);
}

}  // namespace

CPinyin::CPinyin(const char* sDataPath)
{
    if (sDataPath && *sDataPath) {
        m_sDataPath = sDataPath;
    } else {
        m_sDataPath = WorkingFolder();
    }
    m_sDataPath += "/";
}

CPinyin::~CPinyin() { Clear(); }

void CPinyin::Clear()
{
    // Deleting a null pointer does nothing, so this also works on a half-loaded object. The
    // pointers are nulled afterwards because Load, the import and the destructor can call this
    // again.
    delete m_pPinyinDict;
    delete m_pPinyinWordList;
    delete m_pHanziDict;
    delete m_pHanziWordList;
    delete m_pPinyin2Hanzi;
    delete m_pHanzi2Pinyin;
    m_pPinyinDict = m_pHanziDict = nullptr;
    m_pPinyinWordList = m_pHanziWordList = nullptr;
    m_pPinyin2Hanzi = m_pHanzi2Pinyin = nullptr;
    m_vecCharSyllable.clear();
    m_vecSyllables.clear();
}

void CPinyin::BuildCharTable()
{
    // 128 lead bytes times 256 trail bytes make 0x8000 slots; -1 marks a slot without a reading.
    m_vecCharSyllable.assign(0x8000, -1);
    m_vecSyllables.clear();
    std::unordered_map<int, short> mapIndex;
    for (int nCode = 0; nCode < 0x8000; ++nCode) {
        // Undoes the index formula: code 0x30A1 becomes the bytes B0 A1. A zero trail byte is
        // skipped, as it would end the string.
        const char sChar[3] = {static_cast<char>(0x80 | (nCode >> 8)), static_cast<char>(nCode & 0xFF), 0};
        if (!sChar[1]) continue;
        // A character with several readings takes the smallest pinyin id.
        const int nPinyin = m_pHanzi2Pinyin->GetMapID(m_pHanziDict->Find(sChar, 2));
        if (nPinyin < 0) continue;
        const char* sSyllable = m_pPinyinWordList->GetWord(nPinyin);
        // Leaving out empty syllables lets Hanzi2Pinyin take the first letter of a stored one
        // without a check.
        if (!*sSyllable) continue;
        auto it = mapIndex.find(nPinyin);
        if (it == mapIndex.end()) {
            // Characters with the same pinyin id share one stored syllable. At most 128 * 255 =
            // 32640 codes get this far, so the index fits a short.
            it = mapIndex.emplace(nPinyin, static_cast<short>(m_vecSyllables.size())).first;
            m_vecSyllables.emplace_back(sSyllable);
        }
        m_vecCharSyllable[nCode] = it->second;
    }
}

int CPinyin::Load()
{
    Clear();
    auto path = [this](int i) { return m_sDataPath + "/" + kFiles[i]; };
    std::string sFailed;
    // The chain stops at the first table that fails. Each word list is handed the dictionary
    // loaded just before it, so the order of these calls matters.
    if (LoadLexTable(m_pPinyinDict, path(0), sFailed, CPDAT::MODE_GBK) &&
        LoadLexTable(m_pPinyinWordList, path(1), sFailed, true, m_pPinyinDict) &&
        LoadLexTable(m_pHanziDict, path(2), sFailed, CPDAT::MODE_GBK) &&
        LoadLexTable(m_pHanziWordList, path(3), sFailed, true, m_pHanziDict) &&
        LoadLexTable(m_pHanzi2Pinyin, path(4), sFailed)) {
        BuildCharTable();
        return 1;
    }
    FailOpen(sFailed);
    // A converter that answers from some of its tables would be worse than none.
    Clear();
    return 0;
}

int CPinyin::Save()
{
    for (int i = 0; i < 5; ++i) {
        const std::string sPath = m_sDataPath + "/" + kFiles[i];
        bool bSaved = false;
        switch (i) {
        case 0: bSaved = m_pPinyinDict && m_pPinyinDict->Save(sPath.c_str()); break;
        case 1: bSaved = m_pPinyinWordList && m_pPinyinWordList->Save(sPath.c_str()); break;
        case 2: bSaved = m_pHanziDict && m_pHanziDict->Save(sPath.c_str()); break;
        case 3: bSaved = m_pHanziWordList && m_pHanziWordList->Save(sPath.c_str()); break;
        default: bSaved = m_pHanzi2Pinyin && m_pHanzi2Pinyin->Save(sPath.c_str()); break;
        }
        if (!bSaved) {
            FailOpen(sPath);
            // A failure at hanzi.pdat, where i is 2, returns -3; the files before it are written
            // by then and the later ones are not tried.
            return -(i + 1);
        }
    }
    return 1;
}

const char* CPinyin::Hanzi2Pinyin(const char* sHanziLine, std::string& sResult, std::string& sInitialChar,
                                  std::vector<_TermPositionPair>& vecHanzi2Pinyin)
{
    sResult.clear();
    sInitialChar.clear();
    vecHanzi2Pinyin.clear();
    if (!sHanziLine || !m_pHanziDict || !m_pHanzi2Pinyin || !m_pPinyinWordList || m_vecCharSyllable.empty())
        return sResult.c_str();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sHanziLine);
    for (int i = 0; p[i];) {
        _TermPositionPair pair;
        // The second half of the pair is the place in the source text, the first half the place in
        // sResult. For the letter A followed by a character read as zhong, the character's pair
        // has source start 1 and length 2, result start 1 and length 5, and the initials become
        // Az.
        pair.second.iStartPos = i;
        pair.first.iStartPos = static_cast<int>(sResult.size());
        // A high byte takes the next byte with it, so a trail byte that equals an ASCII letter is
        // not copied as one. A high byte right before the terminator fails this test and is
        // dropped below as a non-letter.
        if ((p[i] & 0x80) && p[i + 1]) {
            const short nIndex = m_vecCharSyllable[(p[i] & 0x7F) << 8 | p[i + 1]];
            i += 2;
            if (nIndex < 0) continue;
            const std::string& sSyllable = m_vecSyllables[static_cast<size_t>(nIndex)];
            pair.second.nWordLen = 2;
            pair.first.nWordLen = static_cast<int>(sSyllable.size());
            sResult += sSyllable;
            sInitialChar += sSyllable[0];
            vecHanzi2Pinyin.push_back(pair);
            continue;
        }
        const unsigned char c = p[i++];
        if (!IsAsciiLetter(c)) continue;
        pair.second.nWordLen = 1;
        pair.first.nWordLen = 1;
        sResult += static_cast<char>(c);
        sInitialChar += static_cast<char>(c);
        vecHanzi2Pinyin.push_back(pair);
    }
    return sResult.c_str();
}

const char* CPinyin::Hanzi2Pinyin(const char* sHanziLine, std::string& sResult, std::string& sInitialChar)
{
    std::vector<_TermPositionPair> vecPairs;
    return Hanzi2Pinyin(sHanziLine, sResult, sInitialChar, vecPairs);
}

int CPinyin::ImportPinyin2Hanzi(const char* sFilename)
{
    // Opened before Clear, so a file that cannot be opened leaves the loaded tables in place.
    FILE* fp = sFilename ? fopen(sFilename, "r") : nullptr;
    if (!fp) {
        FailWithHostText("Fail open file ", sFilename ? sFilename : "");
        return -1;
    }
    // The pairs are kept in memory because they are gone through twice: once to fill the
    // dictionaries and once for the word lists, which are created on the completed dictionaries.
    std::vector<pinyin_hanzi> vecPairs;
    char sLine[1023];
    while (fgets(sLine, sizeof(sLine), fp)) {
        // The line buffer holds at most 1022 characters and a null, so either field fits. The
        // character comes first on the line and the syllable second.
        char sHanzi[1023], sPinyin[1023];
        if (sscanf(sLine, "%1022s %1022s", sHanzi, sPinyin) != 2) continue;
        pinyin_hanzi pair;
        pair.hanzi = sHanzi;
        pair.pinyin = sPinyin;
        vecPairs.push_back(std::move(pair));
    }
    fclose(fp);

    Clear();
    m_pHanziDict = new CPDAT(CPDAT::MODE_GBK);
    m_pPinyinDict = new CPDAT(CPDAT::MODE_GBK);
    m_pHanziDict->AddWordInit();
    m_pPinyinDict->AddWordInit();
    for (const pinyin_hanzi& pair : vecPairs) {
        m_pHanziDict->AddWord(pair.hanzi.c_str(), false);
        m_pPinyinDict->AddWord(pair.pinyin.c_str(), false);
    }
    m_pHanziDict->AddWordComplete();
    m_pPinyinDict->AddWordComplete();
    m_pHanziWordList = new CWordList(true, m_pHanziDict);
    m_pPinyinWordList = new CWordList(true, m_pPinyinDict);
    for (const pinyin_hanzi& pair : vecPairs) {
        m_pHanziWordList->AddWord(pair.hanzi.c_str());
        m_pPinyinWordList->AddWord(pair.pinyin.c_str());
    }
    m_pHanziWordList->AddWordComplete();
    m_pPinyinWordList->AddWordComplete();

    m_pHanzi2Pinyin = new CIDMaps();
    if (m_pHanzi2Pinyin->Import(sFilename, m_pHanziDict, m_pPinyinDict) > 0) {
        BuildCharTable();
        // A negative result of Save becomes 0 here, but the tables in memory stay usable for
        // conversion.
        return Save() == 1 ? 1 : 0;
    }
    // The dictionaries and lists stay, but the character table is still empty from Clear, so
    // Hanzi2Pinyin returns empty text.
    ImportProgress("Pinyin2WordTxtfile %s failed!\n", sFilename);
    delete m_pHanzi2Pinyin;
    m_pHanzi2Pinyin = nullptr;
    return 0;
}

int CPinyin::ExportHanzi2Pinyin()
{
    FILE* fpSingle = fopen("单音字.txt", "w");
    FILE* fpMulti = fopen("多音字.txt", "w");
    if (!fpSingle || !fpMulti) {
        if (fpSingle) fclose(fpSingle);
        if (fpMulti) fclose(fpMulti);
        return 0;
    }
    // With a table missing the count is 0: both files are left empty and the result is still 1.
    const int nCount = m_pHanziDict && m_pHanzi2Pinyin && m_pHanziWordList && m_pPinyinWordList
                           ? static_cast<int>(m_pHanziDict->GetItemCount())
                           : 0;
    for (int nId = 0; nId < nCount; ++nId) {
        int nReadings = 0;
        const idmaps_info* pReadings = m_pHanzi2Pinyin->GetMaps(nId, &nReadings);
        if (!pReadings || nReadings == 0) continue;
        // A character with three readings gives three lines in the second file, one per syllable.
        FILE* fp = nReadings == 1 ? fpSingle : fpMulti;
        for (int k = 0; k < nReadings; ++k)
            fprintf(fp, "%s\t%s\n", m_pHanziWordList->GetWord(nId), m_pPinyinWordList->GetWord(pReadings[k].handle2));
    }
    fclose(fpSingle);
    fclose(fpMulti);
    return 1;
}

bool IsValidPinyinAbbrev(const char* sContent, const char* sPinyinHit)
{
    if (!sContent || !sPinyinHit) return false;
    std::string sLower = sContent;
    for (char& c : sLower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Just the content was lower-cased, so the hit has to come in lower case. In "go BJ now" the
    // hit bj is found at 3 between two blanks and passes; in "xbj" the x before it refuses it, as
    // a digit or an ASCII bracket would.
    const size_t nPos = sLower.find(sPinyinHit);
    if (nPos == std::string::npos) return false;
    // A boundary is an end of the text, white space or a non-ASCII byte.
    auto bIsWordByte = [](unsigned char c) {
        return c >= 1 && c <= 127 && c != '\t' && c != '\r' && c != '\n' && c != ' ';
    };
    const size_t nEnd = nPos + strlen(sPinyinHit);
    if (nPos > 0 && bIsWordByte(static_cast<unsigned char>(sLower[nPos - 1]))) return false;
    if (nEnd < sLower.size() && bIsWordByte(static_cast<unsigned char>(sLower[nEnd]))) return false;
    return true;
}
