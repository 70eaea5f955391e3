#ifndef QV_UTILITY_ID2MESSAGE_H
#define QV_UTILITY_ID2MESSAGE_H

// The error-message catalogue of the report checker: error id ("1.5.1") to
// the message shown with its findings, the points deducted per finding and
// the most points deducted for the id in one report. Ids and messages are
// UTF-8 (they go into UTF-8 reports, pages and Word text).
//
// Text table (Import, Export): a header line, then "id message each max"
// per line, split at blanks and tabs, so a message is one word.
//
// Binary file "ErrorMessage.dat" (Save, Load), little-endian, strings
// without terminators, each id and message enciphered by itself with the
// catalogue key (QV_ERRMSG_KEY):
//   u64 n, n x { u64 L, L id bytes, u64 M, M message bytes }   ascending ids
//   u64 k, k x { u64 L, L id bytes, f32 each_score, f32 max_score }
// Every id and message is at most 1023 bytes.

#include <map>
#include <mutex>
#include <string>

struct _tScore {
    float each_score = 0;
    float max_score = 0;
};

class CID2Message {
public:
    static constexpr size_t kMaxText = 1023;

    CID2Message() = default;
    ~CID2Message() = default;
    CID2Message(const CID2Message&) = delete;
    CID2Message& operator=(const CID2Message&) = delete;

    // Adds the file's entries (the last entry for an id wins); 1. -1, with the
    // catalogue unchanged and the reason in the last error and the error
    // file, when the file cannot be read or is truncated or damaged.
    int Load(const char* sFilename);
    // The number of messages written; -1 when the file cannot be written
    // (an older file then stays as it was).
    int Save(const char* sFilename) const;
    // Replaces the catalogue by the text table; the number of messages held
    // afterwards, -1 (catalogue unchanged) when it cannot be opened. A line
    // with a word longer than 1023 bytes is skipped with an error line.
    int Import(const char* sFilename);
    // The number of messages written; -1 when the file cannot be written.
    int Export(const char* sFilename) const;
    // The catalogue as a JSON array ("null" when empty), valid until the next
    // call.
    const char* Export2Json();

    // The id's message, owned by the catalogue. For an id without one,
    // "Wrong text id " and the id, which also becomes the last error; that
    // text stays valid for the catalogue's life and may be asked for by
    // several threads at once.
    const char* GetText(const char* sId);
    // each_score of the id; max_score is set. Both 0 for an id without scores.
    float GetScore(const char* sId, float& max_score) const;

    std::map<std::string, std::string> m_mapId2Message;
    std::map<std::string, _tScore> m_mapId2Score;
    std::string m_sResult;

private:
    std::mutex m_hMissing;
    std::map<std::string, std::string> m_mapMissing;  // texts handed out for missing ids
};

#endif
