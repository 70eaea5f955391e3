// Object results, the whole-text result and the dictionary wrappers.

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <pugixml.hpp>

#include "CodeTrans/CodeTrans.h"
#include "CodeTrans/Iconv.h"
#include "MORVALE/API/KALPE_API.h"
#include "MORVALE/API/KALPE_Shared.h"
#include "MORVALE/System/UserDictLock.h"
#include "MoodLens/class/Sentiment.h"
#include "Utility/BufferManager.h"
#include "Utility/FileUtility.h"
#include "Utility/Global.h"
#include "Utility/PathUtility.h"
#include "Utility/PrivateDir.h"

namespace {

// Collects the saved document in a string.
struct xml_string_writer : pugi::xml_writer {
    std::string result;
    void write(const void* data, size_t size) override
    {
        result.append(static_cast<const char*>(data), size);
    }
};

// The user words of one request. A word that several lists name takes the
// tag of the list added last (the objects, which must stay objects); on
// destruction every word is removed once, and a word that was a user word
// before the request gets its entry and tag back, so the user dictionary
// ends as it began.
class CTempUserWords {
public:
    CTempUserWords() = default;
    ~CTempUserWords()
    {
        for (const Added& a : m_vecAdded) {
            DelUserWordGBK(a.sWord.c_str());
            if (a.bPrior) AddUserWordGBK((a.sWord + " " + a.sPriorTag).c_str());
        }
    }
    CTempUserWords(const CTempUserWords&) = delete;
    CTempUserWords& operator=(const CTempUserWords&) = delete;

    // GBK words; an empty tag adds the word with none.
    void Add(const std::vector<std::string>& vecWords, const std::string& sTag)
    {
        for (const std::string& sWord : vecWords) {
            // A blank would end the word and start its tag.
            if (sWord.empty() || sWord.find_first_of(" \t\r\n") != std::string::npos) continue;
            if (m_setSeen.insert(sWord).second) {
                Added a;
                a.sWord = sWord;
                char sPos[CTrie::kPosSize] = "";
                a.bPrior =
                    UserDictMaxWord(sWord.c_str(), nullptr, sPos, sizeof sPos) == static_cast<int>(sWord.size());
                a.sPriorTag = sPos;
                m_vecAdded.push_back(a);
            }
            AddUserWordGBK((sWord + " " + sTag).c_str());
        }
    }

private:
    struct Added {
        std::string sWord;
        bool bPrior = false;
        std::string sPriorTag;
    };
    std::vector<Added> m_vecAdded;
    std::set<std::string> m_setSeen;
};

// Object requests add and remove words of the one user dictionary: one at
// a time.
std::mutex g_hObjectCalls;

std::string Points(double d)
{
    // Room for the 309 digits of a sum at the double's bound (AddWeight).
    char s[320];
    snprintf(s, sizeof s, "%.2f", d);
    return s;
}

pugi::xml_node NewDocument(pugi::xml_document& doc, const char* sEncoding)
{
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = sEncoding;
    decl.append_attribute("standalone") = "yes";
    return doc.append_child("QVSentiment-Result");
}

void AppendNumbers(pugi::xml_node result, double positive, double negative)
{
    result.append_child("polarity").text().set(Points(positive + negative).c_str());
    result.append_child("positivepoint").text().set(Points(positive).c_str());
    result.append_child("negativepoint").text().set(Points(negative).c_str());
}

std::string Save(const pugi::xml_document& doc)
{
    xml_string_writer writer;
    doc.save(writer, "\t", pugi::format_indent, pugi::encoding_auto);
    // Texts and words arrive as the host gave them: what GBK does not assign
    // becomes "?", so that the result parses in the encoding its declaration
    // names.
    std::string sOut;
    IconvConvert("GBK", "GBK", writer.result.data(), writer.result.size(), sOut);
    return sOut;
}

std::vector<std::string> SplitList(const std::string& sList) { return Split(sList, "|", false); }

}  // namespace

// ---------------------------------------------------------------- object results

namespace {

// The object-list result on GBK texts, in GBK.
std::string ObjectResultGBK(const Sentiment& engine, const std::string& sTitle,
                            const std::vector<std::string>& vecSentences, const std::vector<std::string>& vecObjects,
                            int& nCount)
{
    nCount = 0;
    std::map<std::string, ProcSentResult> mapTitle;
    std::map<std::string, std::vector<ProcSentResult>> mapContent;
    const ProcSentResult title = engine.ProcessSentence(sTitle, false);
    for (const std::string& sObject : title.objects) mapTitle[sObject] = title;
    for (const std::string& sSentence : vecSentences) {
        const ProcSentResult r = engine.ProcessSentence(sSentence, false);
        for (const std::string& sObject : r.objects) mapContent[sObject].push_back(r);
    }

    pugi::xml_document doc;
    pugi::xml_node root = NewDocument(doc, engine.EncodingName());
    for (const std::string& sObject : vecObjects) {
        const auto itTitle = mapTitle.find(sObject);
        const auto itContent = mapContent.find(sObject);
        if (sObject.empty() || (itTitle == mapTitle.end() && itContent == mapContent.end())) continue;
        pugi::xml_node result = root.append_child("result");
        result.append_child("object").text().set(sObject.c_str());
        pugi::xml_node polarity = result.append_child("polarity");
        pugi::xml_node positive = result.append_child("positivepoint");
        pugi::xml_node negative = result.append_child("negativepoint");
        pugi::xml_node clues = result.append_child("sentenceclue");
        double dPositive = 0, dNegative = 0;
        if (itTitle != mapTitle.end()) {
            const ProcSentResult& r = itTitle->second;
            const std::string sText = r.clue.empty() ? std::string() : "\n" + r.clue + "\n";
            clues.append_child("titlesentenceclue").append_child(pugi::node_cdata).set_value(sText.c_str());
            AddWeight(dPositive, r.positive);
            AddWeight(dNegative, r.negative);
            ++nCount;
        }
        if (itContent != mapContent.end()) {
            std::string sText = "\n";
            for (const ProcSentResult& r : itContent->second) {
                sText += r.clue + "\n";
                AddWeight(dPositive, r.positive);
                AddWeight(dNegative, r.negative);
            }
            clues.append_child("contentsentenceclue").append_child(pugi::node_cdata).set_value(sText.c_str());
            ++nCount;
        }
        polarity.text().set(Points(dPositive + dNegative).c_str());
        positive.text().set(Points(dPositive).c_str());
        negative.text().set(Points(dNegative).c_str());
    }
    return Save(doc);
}

// Title and content (host encoding) scored for GBK objects already added as
// user words; the result in the host encoding.
std::string RunObjects(const Sentiment& engine, const char* sTitle, const char* sContent,
                       const std::vector<std::string>& vecObjectsGBK, int& nCount)
{
    const std::string sContentText = sContent ? sContent : "";
    const Sentiment::TextCode eCode = engine.CodeOf(sContentText);
    std::vector<std::string> vecSentences = Sentiment::CutSentences(sContentText, eCode);
    for (std::string& s : vecSentences) s = engine.ToGBK(s, eCode);
    const std::string sTitleGBK = engine.ToGBK(sTitle ? sTitle : "");
    return engine.FromGBK(ObjectResultGBK(engine, sTitleGBK, vecSentences, vecObjectsGBK, nCount));
}

}  // namespace

std::string Sentiment::GetMultiObjectResult(const char* sTitle, const char* sContent,
                                            const std::vector<std::string>& vecObjects, int& nCount)
{
    std::lock_guard<std::mutex> lock(g_hObjectCalls);
    std::vector<std::string> vecGBK;
    for (const std::string& s : vecObjects) vecGBK.push_back(s.empty() ? s : ToGBK(s));
    CTempUserWords words;
    words.Add(vecGBK, tagObject);
    return RunObjects(*this, sTitle, sContent, vecGBK, nCount);
}

std::string Sentiment::GetMultiObjectResult(const char* sTitle, const char* sContent, const std::string& sConfigPath)
{
    const Config config = ReadConfig(sConfigPath);
    auto toGBK = [this](std::vector<std::string> vec) {
        for (std::string& s : vec) s = ToGBK(s);
        return vec;
    };
    // Objects in byte order of the file's text, each once.
    std::vector<std::string> vecObjects;
    for (const auto& category : config.categories)
        for (const std::string& s : SplitList(category.second.brandword)) vecObjects.push_back(s);
    std::sort(vecObjects.begin(), vecObjects.end());
    vecObjects.erase(std::unique(vecObjects.begin(), vecObjects.end()), vecObjects.end());
    if (vecObjects.empty()) return std::string();

    std::lock_guard<std::mutex> lock(g_hObjectCalls);
    CTempUserWords words;
    words.Add(toGBK(SplitList(config.wordset.words)), tagNeg);
    words.Add(toGBK(SplitList(config.remove.removeSentence)), tagRemSent);
    words.Add(toGBK(SplitList(config.remove.removeWord)), "");
    const std::vector<std::string> vecObjectsGBK = toGBK(vecObjects);
    words.Add(vecObjectsGBK, tagObject);
    int nCount = 0;
    std::string sResult = RunObjects(*this, sTitle, sContent, vecObjectsGBK, nCount);
    return nCount > 0 ? sResult : std::string();
}

std::string Sentiment::GetSentenceResult(const char* sText) const
{
    const ProcSentResult r = ProcessSentence(ToGBK(sText ? sText : ""), true);
    pugi::xml_document doc;
    pugi::xml_node result = NewDocument(doc, EncodingName()).append_child("result");
    AppendNumbers(result, r.positive, r.negative);
    result.append_child("contentsentenceclue").append_child(pugi::node_cdata).set_value(r.clue.c_str());
    return FromGBK(Save(doc));
}

// ---------------------------------------------------------------- dictionaries

namespace {

// A dictionary file that cannot be opened (under its name or the UTF-8 form
// of a GBK name) sets the last error; the segmenter only logs it.
void NoteUnreadable(const char* sFile, const std::string& sPath)
{
    FILE* fp = OpenToRead(sPath.c_str());
    if (!fp) fp = OpenToRead(FileNameToUtf8(sPath).c_str());
    if (fp)
        fclose(fp);
    else
        g_sLastErrorMessage.SetWithHostText("Failed to read file ", sFile);
}

}  // namespace

unsigned int Sentiment::ImportUserDict(const char* sFile, bool bOverwrite) const
{
    if (!sFile) return 0;
    std::string sPath;
    GetAnsiFilename(sFile, sPath, false);
    const bool bGBKHost = encodeType != -1 && (encodeType < 1 || encodeType > 4);
    if (bGBKHost) {
        const unsigned int n = ImportUserDictGBK(sPath.c_str(), bOverwrite);
        if (n == 0) NoteUnreadable(sFile, sPath);
        return n;
    }
    // The segmenter reads GBK lines: a converted copy in a private folder.
    std::string sText;
    if (ReadFile(sPath.c_str(), sText) == 0) {
        NoteUnreadable(sFile, sPath);
        return 0;
    }
    CPrivateDir dir;
    if (!dir.Create()) return 0;
    const std::string sCopy = dir.File("dict.txt");
    FILE* fp = fopen(sCopy.c_str(), "wb");
    if (!fp) return 0;
    const std::string sGBK = ToGBK(sText);
    const bool bWritten = fwrite(sGBK.data(), 1, sGBK.size(), fp) == sGBK.size();
    if (fclose(fp) != 0 || !bWritten) return 0;
    return ImportUserDictGBK(sCopy.c_str(), bOverwrite);
}

int Sentiment::DelUsrWord(const std::vector<std::string>& vecWords, bool bSave) const
{
    int nRemoved = 0;
    for (const std::string& sWord : vecWords)
        if (DelUserWordGBK(ToGBK(sWord).c_str()) >= 0) ++nRemoved;
    if (bSave && KALPE_SaveTheUsrDic() != 1) return -1;
    return nRemoved;
}

int Sentiment::DelUsrWord(const std::string& sWord, bool bSave) const
{
    const int n = DelUserWordGBK(ToGBK(sWord).c_str());
    if (n >= 0 && bSave && KALPE_SaveTheUsrDic() != 1) return -1;
    return n;
}

const char* Sentiment::LastErrorMessage(int nEncodeType, bool bLive)
{
    const bool bUTF8 = nEncodeType == 1 || nEncodeType == 4 || nEncodeType == -1;
    const std::string s = GetLastErrorText(bUTF8);
    // Outside a live call a stop may be freeing the segmenter's store: the
    // library's own serves then, and before start-up.
    static CBufferManager s_store;
    return (bLive && g_pBufManager ? g_pBufManager : &s_store)->AddBuffer(s.c_str());
}
