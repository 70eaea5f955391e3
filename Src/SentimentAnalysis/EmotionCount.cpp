#include "SentimentAnalysis/EmotionCount.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "MORVALE/API/KALPE_API.h"
#include "MORVALE/System/MainSystem.h"
#include "MORVALE/System/SegGlobal.h"
#include "MORVALE/System/SegmenterCall.h"
#include "Utility/FileUtility.h"
#include "Utility/LinePieces.h"
#include "Utility/Log.h"

namespace {

struct EmotionCode {
    const char* sCode;
    int nClass;
};

const EmotionCode kCodes[] = {{"PA", 0}, {"PE", 0}, {"PD", 1}, {"PH", 1}, {"PG", 1}, {"PB", 1}, {"PK", 1},
                              {"NA", 2}, {"NB", 3}, {"NJ", 3}, {"NH", 3}, {"PF", 3}, {"NI", 4}, {"NC", 4},
                              {"NG", 4}, {"NE", 5}, {"ND", 5}, {"NN", 5}, {"NK", 5}, {"NL", 5}, {"PC", 6}};
const char* const kClassNames[7] = {"HAPPY", "GOOD", "ANGER", "SORROW", "FEAR", "EVIL", "SURPRISE"};

// Pieces of file lines, as a 10,240-byte line buffer gives them.
const size_t kFilePiece = 10239;

void AddSaturated(int& nTotal, int n) { nTotal = n > INT_MAX - nTotal ? INT_MAX : nTotal + n; }

// Sums the codes into their classes and writes the seven lines.
void WriteResult(const std::map<stKey, int>& mapCodes, std::map<int, int>& mapTotals, char* sResult)
{
    for (const auto& entry : mapCodes) AddSaturated(mapTotals[entry.second], entry.first.count);
    char sBuffer[1024] = {};
    size_t n = 0;
    for (int i = 0; i < 7; ++i)
        n += static_cast<size_t>(snprintf(sBuffer + n, sizeof sBuffer - n, "EMOTION_%s/%d\n", kClassNames[i], mapTotals[i]));
    memcpy(sResult, sBuffer, n + 1);
}

}  // namespace

void EmotionInitMap(std::map<stKey, int>& mapCodes, std::map<int, int>& mapTotals)
{
    for (const EmotionCode& c : kCodes) mapCodes.insert({stKey{c.sCode, 0}, c.nClass});
    for (int i = 0; i < 7; ++i) mapTotals.insert({i, 0});
}

void EmotionStatSMap(std::map<stKey, int>& mapCodes, const char* sTagged)
{
    if (!sTagged) return;
    stKey key;
    // A tag follows the last "/" of its word and ends at the word boundary:
    // the pieces between the slashes of a word that holds "/" itself (an
    // address, a path) are no tags. The text starts with a word, so a "/" in
    // first place is part of it. No GBK, Big5 or UTF-8 trail byte is a "/"
    // or a blank.
    for (const char* p = *sTagged ? strchr(sTagged + 1, '/') : nullptr; p; p = strchr(p, '/')) {
        const char* sTag = ++p;
        while (*p && *p != '/' && !strchr(" \t\r\n", *p)) ++p;
        if (*p == '/' || p - sTag < 2) continue;  // inside a word, or a one-letter tag
        key.code.assign(sTag, 2);
        auto it = mapCodes.find(key);
        if (it != mapCodes.end() && it->first.count < INT_MAX) ++it->first.count;
    }
}

namespace {

// Counts into sResult the codes of the tagged texts that feed hands to its
// argument; false when the segmenter is not running or feed fails.
template <typename Feed>
bool CountEmotions(char* sResult, Feed feed)
{
    // Held to the end: the tagged text lives in the store a stop frees.
    CSegmenterCall call;
    if (!call) return false;
    std::map<stKey, int> mapCodes;
    std::map<int, int> mapTotals;
    EmotionInitMap(mapCodes, mapTotals);
    KALPE_SetPOSmap(2);
    if (!feed([&](const char* sText) { EmotionStatSMap(mapCodes, KALPE_ParagraphProcess(sText, 1)); }))
        return false;
    WriteResult(mapCodes, mapTotals, sResult);
    return true;
}

}  // namespace

bool EmotionCountText(const char* sText, char* sResult)
{
    if (!sResult) return false;
    *sResult = 0;
    if (!sText || !*sText) {
        WriteLog("paragma is NULL\n");
        return false;
    }
    return CountEmotions(sResult, [&](auto count) {
        count(sText);
        return true;
    });
}

bool EmotionCountFile(const char* sFilename, char* sResult)
{
    if (!sResult) return false;
    *sResult = 0;
    if (!sFilename || !*sFilename) {
        WriteLog("the paragma is NULL\n");
        return false;
    }
    return CountEmotions(sResult, [&](auto count) {
        FILE* fp = OpenToRead(sFilename);
        if (!fp) {
            FailWithHostText("Failed to read file ", sFilename);
            return false;
        }
        WriteLog("after segment text  :\n");
        CLinePieceReader reader(fp, kFilePiece, HostTextIsUTF8());
        std::string sPiece;
        while (reader.Next(sPiece)) count(sPiece.c_str());
        fclose(fp);
        WriteLog("\n");
        return true;
    });
}
