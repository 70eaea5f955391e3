/*
 * Keeps messages and scores by text id and moves them between memory, an enciphered binary file, a
 * tab-separated text file and JSON. Load and Import fill local maps first and touch the members
 * only after reading the input, Load merging and Import replacing. Save writes the layout that
 * Load reads, and Export the columns that Import reads. Both exports list the ids that have a
 * message and take their scores from GetScore. Failures go through Fail, which sets the shared
 * last error and passes it to WriteError.
 */
#include "Utility/ID2Message.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "Encript/CipherKeys.h"
#include "Encript/VDKEncript.h"
#include "Utility/BinaryFile.h"
#include "Utility/FileUtility.h"
#include "Utility/Global.h"
#include "Utility/JsonWriter.h"
#include "Utility/Log.h"

namespace {

void Fail(const std::string& sMessage)
{
    g_sLastErrorMessage = sMessage;
    WriteError(sMessage);
}

const CVDKEncript& Cipher()
{
    static const CVDKEncript cipher(QV_ERRMSG_KEY);
    return cipher;
}

// A u64 length, then that many enciphered bytes; false (with the reason)
// when the length is above the limit or runs past the file's end.
bool ReadText(CBinReader& reader, std::string& sText, const char* sWhat, std::string& sReason)
{
    uint64_t nLen = 0;
    if (!reader.Read(nLen)) {
        sReason = std::string("truncated before the length of ") + sWhat;
        return false;
    }
    // Checked before the resize, so a damaged length cannot ask for a huge buffer.
    if (nLen > CID2Message::kMaxText) {
        sReason = std::string("length ") + std::to_string(nLen) + " of " + sWhat + " is above 1023";
        return false;
    }
    sText.resize(static_cast<size_t>(nLen));
    if (!reader.ReadBytes(&sText[0], sText.size())) {
        sReason = std::string("truncated inside ") + sWhat;
        return false;
    }
    // The same Encrypt call that WriteText makes turns the bytes back into text here, so both
    // sides must keep using one cipher and key.
    Cipher().Encrypt(sText);
    return true;
}

// sText comes by value because Encrypt changes it in place, which must not reach the map entries.
// The length is taken before enciphering, so a file reads back only if Encrypt keeps the size.
bool WriteText(CBinWriter& writer, std::string sText)
{
    uint64_t nLen = sText.size();
    Cipher().Encrypt(sText);
    return writer.Write(nLen) && writer.WriteBytes(sText.data(), sText.size());
}

// The blank- or tab-separated words of a line.
std::vector<std::string> Words(const std::string& sLine)
{
    // strchr also finds the terminator of its set, so a NUL byte inside the line separates words
    // too.
    std::vector<std::string> vecWords;
    size_t i = 0;
    while (i < sLine.size()) {
        while (i < sLine.size() && strchr(" \t\r\n\f\v", sLine[i])) ++i;
        size_t nStart = i;
        while (i < sLine.size() && !strchr(" \t\r\n\f\v", sLine[i])) ++i;
        if (i > nStart) vecWords.push_back(sLine.substr(nStart, i - nStart));
    }
    return vecWords;
}

}  // namespace

int CID2Message::Load(const char* sFilename)
{
    const std::string sPath = sFilename ? sFilename : "";
    CBinReader reader;
    if (!reader.Open(sPath.c_str())) {
        Fail("Fail read file " + sPath);
        return -1;
    }
    std::map<std::string, std::string> mapMessage;
    std::map<std::string, _tScore> mapScore;
    std::string sReason;
    // A count is checked against the bytes left: each entry takes at least
    // its two 8-byte fields.
    auto count = [&](uint64_t& nCount, const char* sWhat) {
        // Dividing the bytes left, rather than multiplying the count, cannot overflow: with 40
        // bytes left, 40 / 16 is 2, so a count of 3 fails.
        if (!reader.Read(nCount)) sReason = std::string("truncated before the ") + sWhat;
        else if (nCount > reader.Left() / 16) sReason = std::string(sWhat) + " " + std::to_string(nCount) + " runs past the end";
        else return true;
        return false;
    };
    uint64_t nCount = 0;
    bool bOk = count(nCount, "message count");
    for (uint64_t i = 0; bOk && i < nCount; ++i) {
        std::string sId, sMessage;
        bOk = ReadText(reader, sId, "an id", sReason) && ReadText(reader, sMessage, "a message", sReason);
        if (bOk) mapMessage[sId] = sMessage;
    }
    bOk = bOk && count(nCount, "score count");
    for (uint64_t i = 0; bOk && i < nCount; ++i) {
        std::string sId;
        _tScore score;
        bOk = ReadText(reader, sId, "a score id", sReason);
        if (bOk && !(reader.Read(score.each_score) && reader.Read(score.max_score))) {
            sReason = "truncated inside the scores of " + sId;
            bOk = false;
        }
        if (bOk) mapScore[sId] = score;
    }
    if (bOk && !reader.AtEnd()) {
        sReason = std::to_string(reader.Left()) + " bytes after the scores";
        bOk = false;
    }
    if (!bOk) {
        Fail("Fail read file " + sPath + ": " + sReason);
        return -1;
    }
    // Ids from the file overwrite equal ones and the rest stay, so several files can be loaded in
    // turn. The result is 1, not a count.
    for (auto& item : mapMessage) m_mapId2Message[item.first] = std::move(item.second);
    for (const auto& item : mapScore) m_mapId2Score[item.first] = item.second;
    return 1;
}

int CID2Message::Save(const char* sFilename) const
{
    const std::string sPath = sFilename ? sFilename : "";
    CBinWriter writer;
    // The order of fields must match Load. After the first failed write the && chain skips the
    // remaining ones, and Commit is reached only when all succeeded.
    bool bOk = writer.Open(sPath.c_str()) && writer.Write(uint64_t(m_mapId2Message.size()));
    for (const auto& item : m_mapId2Message)
        bOk = bOk && WriteText(writer, item.first) && WriteText(writer, item.second);
    bOk = bOk && writer.Write(uint64_t(m_mapId2Score.size()));
    for (const auto& item : m_mapId2Score)
        bOk = bOk && WriteText(writer, item.first) && writer.Write(item.second.each_score) &&
              writer.Write(item.second.max_score);
    if (!(bOk && writer.Commit())) {
        Fail("Fail write file " + sPath);
        return -1;
    }
    return static_cast<int>(m_mapId2Message.size());
}

int CID2Message::Import(const char* sFilename)
{
    const std::string sPath = sFilename ? sFilename : "";
    std::ifstream in;
    if (!OpenToRead(sPath, in)) {
        Fail("Fail read file " + sPath);
        return -1;
    }
    std::map<std::string, std::string> mapMessage;
    std::map<std::string, _tScore> mapScore;
    std::string sLine;
    std::getline(in, sLine);  // header
    for (size_t nLine = 2; std::getline(in, sLine); ++nLine) {
        std::vector<std::string> vecWords = Words(sLine);
        if (vecWords.empty()) continue;
        bool bTooLong = false;
        // Only the id and the message are held to the limit, since ReadText would refuse longer
        // ones in a saved file; later words are just parsed as numbers.
        for (size_t i = 0; i < vecWords.size() && i < 2; ++i) bTooLong = bTooLong || vecWords[i].size() > kMaxText;
        if (bTooLong) {
            WriteError("Word longer than 1023 bytes in line " + std::to_string(nLine) + " of " + sPath);
            continue;
        }
        _tScore score;
        if (vecWords.size() > 2) score.each_score = strtof(vecWords[2].c_str(), nullptr);
        if (vecWords.size() > 3) score.max_score = strtof(vecWords[3].c_str(), nullptr);
        // The message is a single word: "E1 bad 2 10" gives "bad" with scores 2 and 10. A repeated
        // id takes its last line.
        mapMessage[vecWords[0]] = vecWords.size() > 1 ? vecWords[1] : std::string();
        mapScore[vecWords[0]] = score;
    }
    // The old tables are freed with the locals on return, so pointers into them that GetText gave
    // out end here.
    m_mapId2Message.swap(mapMessage);
    m_mapId2Score.swap(mapScore);
    return static_cast<int>(m_mapId2Message.size());
}

int CID2Message::Export(const char* sFilename) const
{
    const std::string sPath = sFilename ? sFilename : "";
    std::string sText = "ErrId\tErrorMsg\tEachScore\tMaxScore\n";
    for (const auto& item : m_mapId2Message) {
        float fMax = 0;
        float fEach = GetScore(item.first.c_str(), fMax);
        // Fits the widest case: a float at %.2f takes up to 43 characters, so 2 x 43 + 3
        // separators + NUL is 90.
        char sScores[96];
        snprintf(sScores, sizeof(sScores), "\t%.2f\t%.2f\n", fEach, fMax);
        sText += item.first + "\t" + item.second + sScores;
    }
    CBinWriter writer;
    if (!(writer.Open(sPath.c_str()) && writer.WriteBytes(sText.data(), sText.size()) && writer.Commit())) {
        Fail("Fail write file " + sPath);
        return -1;
    }
    return static_cast<int>(m_mapId2Message.size());
}

const char* CID2Message::Export2Json()
{
    // The first append turns the null into an array; with no messages the output stays null.
    Json::Value root(Json::nullValue);
    for (const auto& item : m_mapId2Message) {
        float fMax = 0;
        Json::Value entry;
        entry["each_score"] = static_cast<double>(GetScore(item.first.c_str(), fMax));
        entry["id"] = item.first;
        entry["max_score"] = static_cast<double>(fMax);
        entry["msg"] = item.second;
        root.append(entry);
    }
    // The member keeps the text alive after the return; the next call replaces it.
    m_sResult = WriteJson2Str(root);
    return m_sResult.c_str();
}

const char* CID2Message::GetText(const char* sId)
{
    const std::string sKey = sId ? sId : "";
    auto it = m_mapId2Message.find(sKey);
    if (it != m_mapId2Message.end()) return it->second.c_str();
    const std::string sText = "Wrong text id " + sKey;
    Fail(sText);
    std::lock_guard<std::mutex> lock(m_hMissing);
    // emplace keeps an existing entry, so asking again for the same unknown id returns the same
    // stored text, and the result is never null. The lock guards this store only, not the message
    // map.
    return m_mapMissing.emplace(sKey, sText).first->second.c_str();
}

float CID2Message::GetScore(const char* sId, float& max_score) const
{
    auto it = m_mapId2Score.find(sId ? sId : "");
    if (it == m_mapId2Score.end()) {
        // max_score is set on both paths, so a caller's old value does not survive an unknown id.
        max_score = 0;
        return 0;
    }
    max_score = it->second.max_score;
    return it->second.each_score;
}
