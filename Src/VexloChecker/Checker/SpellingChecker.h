#ifndef QV_CHECKER_SPELLINGCHECKER_H
#define QV_CHECKER_SPELLINGCHECKER_H

// Client of the outside spelling-correction service: one HTTP POST of
// "sentence=" and the sentence's bytes to "/get_maybe_sentence" on the host
// of g_sSpellingHostIP, answered by JSON of predicted sentences. Every call
// has its own transfer and connection, bounded in time and reply size;
// calls may run in several threads at once.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Bounds of one call. The limits below start at these values.
constexpr long kSpellingConnectTimeoutMs = 5000;
constexpr long kSpellingCallTimeoutMs = 15000;
constexpr size_t kSpellingReplyCap = 1u << 20;
// The longest stretch of a reply written to the error file.
constexpr size_t kSpellingLoggedReply = 2000;

struct SpellingClientLimits {
    long nConnectTimeoutMs = kSpellingConnectTimeoutMs;
    long nCallTimeoutMs = kSpellingCallTimeoutMs;
    size_t nReplyCap = kSpellingReplyCap;
};
// The limits of calls that start from now on (tests shorten them).
void SetSpellingClientLimits(const SpellingClientLimits& limits);
SpellingClientLimits GetSpellingClientLimits();

// One correction the service proposes.
struct _spell_check_result {
    std::string orig;    // the stretch held wrong, as the service gives it
    std::string revise;  // the text proposed for it
    uint32_t start = 0;  // positions as the service gives them
    uint32_t end = 0;
};

// Sends text (GBK when encoding is 0, else UTF-8, sent as it is) and returns
// the reply body, converted back to GBK when encoding is 0: a new[] array
// the caller deletes. Null for an empty text, a failed transfer, a status
// other than 2xx, a reply above the cap or an empty reply; the error file
// says which.
char* SpellingChecker(const char* text, int encoding);
// Sends a UTF-8 sentence and reads the corrections of the first predicted
// sentence into results (emptied first). True when the reply holds a
// predicted sentence (with or without corrections).
bool SpellingChecker(const char* text, std::vector<_spell_check_result>& results);

// The service's address as a request URL: a setting that starts with
// "http://" or "https://" as written, a bare host[:port] after "http://".
std::string SpellingServiceUrl(const std::string& sHost);

#endif
