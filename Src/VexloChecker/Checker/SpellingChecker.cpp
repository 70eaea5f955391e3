/*
 * Sends a text to the spelling service over HTTP and returns its reply, raw or as a list of
 * corrections. The raw SpellingChecker converts the text, posts it with libcurl and collects the
 * reply under a size cap; the overload with a result vector calls it with UTF-8 text and reads the
 * JSON. Limits are shared by all callers behind a lock, while the request state lives on the stack
 * of each call.
 */
#include "VexloChecker/Checker/SpellingChecker.h"

#include <curl/curl.h>
#include <json/json.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "CodeTrans/CodeTrans.h"
#include "Utility/JsonWriter.h"
#include "Utility/Log.h"
#include "Utility/Settings.h"

namespace {

// Guards g_limits. Readers take a copy under the lock, so a request keeps one set of limits even
// if they are changed while it runs.
std::mutex g_hLimitsLock;
SpellingClientLimits g_limits;

// The body still to send.
struct BodyCursor {
    const char* pNext;
    size_t nLeft;
};

// The bytes received, refused past the cap.
struct ReplyBuffer {
    std::string sBytes;
    size_t nCap;
    bool bOverCap = false;
};

// Hands libcurl the next piece of the body and moves the cursor on. With 10 bytes left and room
// for 4, the calls give 4, 4, 2 and then 0, which marks the end.
size_t read_callback(char* dest, size_t size, size_t nmemb, void* userp)
{
    BodyCursor* pCursor = static_cast<BodyCursor*>(userp);
    const size_t nRoom = size * nmemb;
    const size_t n = pCursor->nLeft < nRoom ? pCursor->nLeft : nRoom;
    if (n == 0) return 0;
    std::memcpy(dest, pCursor->pNext, n);
    pCursor->pNext += n;
    pCursor->nLeft -= n;
    return n;
}

size_t write_data(char* ptr, size_t size, size_t nmemb, void* userp)
{
    ReplyBuffer* pReply = static_cast<ReplyBuffer*>(userp);
    const size_t n = size * nmemb;
    // Written as a subtraction so the sum cannot overflow; the stored size stays within nCap, so
    // it cannot wrap either. With a cap of 100 and 90 bytes held, 10 more are taken and 11 are
    // refused whole.
    if (n > pReply->nCap - pReply->sBytes.size()) {
        pReply->bOverCap = true;
        return 0;  // libcurl ends the transfer with a write error
    }
    pReply->sBytes.append(ptr, n);
    return n;
}

// libcurl's process-wide state: set up once, released at process end.
CURLcode GlobalInit()
{
    static std::once_flag once;
    static CURLcode code = CURLE_OK;
    // Threads arriving together wait for the first one. The code is kept, so a failed setup is
    // reported to later calls and not tried again.
    std::call_once(once, [] {
        code = curl_global_init(CURL_GLOBAL_ALL);
        if (code == CURLE_OK) std::atexit(curl_global_cleanup);
    });
    return code;
}

// At most kSpellingLoggedReply bytes, not ending inside a UTF-8 character.
std::string LoggedReply(const std::string& sReply)
{
    if (sReply.size() <= kSpellingLoggedReply) return sReply;
    // Byte n is the first one left out. If it is a continuation byte (10xxxxxx) the cut would
    // split a character, so n moves back to that character's first byte and the whole character is
    // dropped.
    size_t n = kSpellingLoggedReply;
    while (n > 0 && (static_cast<unsigned char>(sReply[n]) & 0xC0) == 0x80) --n;
    return sReply.substr(0, n);
}

// sFormat must hold exactly one %s. Longer text is cut to 511 characters.
std::string Message(const char* sFormat, const char* sArg)
{
    char buf[512];
    std::snprintf(buf, sizeof(buf), sFormat, sArg);
    return buf;
}

std::string StringMember(const Json::Value& obj, const char* sName)
{
    const Json::Value& v = obj[sName];
    return v.isString() ? v.asString() : std::string();
}

// A missing member, a negative number or a string gives 0, which the caller cannot tell from a
// real position 0.
uint32_t PositionMember(const Json::Value& obj, const char* sName)
{
    const Json::Value& v = obj[sName];
    return v.isUInt() ? v.asUInt() : 0;
}

}  // namespace

void SetSpellingClientLimits(const SpellingClientLimits& limits)
{
    std::lock_guard<std::mutex> lock(g_hLimitsLock);
    g_limits = limits;
}

SpellingClientLimits GetSpellingClientLimits()
{
    std::lock_guard<std::mutex> lock(g_hLimitsLock);
    return g_limits;
}

std::string SpellingServiceUrl(const std::string& sHost)
{
    const bool bScheme = sHost.compare(0, 7, "http://") == 0 || sHost.compare(0, 8, "https://") == 0;
    return (bScheme ? "" : "http://") + sHost + "/get_maybe_sentence";
}

// Encoding 0 means ANSI text: it is converted to UTF-8 for the service and the reply is converted
// back. Any other value passes both through unchanged. The caller frees the result with delete[];
// null stands for empty text, a failed request, a status outside 200 to 299 or an empty reply.
char* SpellingChecker(const char* text, int encoding)
{
    if (!text || !*text) return nullptr;
    std::string sText = text;
    if (encoding == 0) {
        std::string sUtf8;
        ANSIToUTF8(text, sUtf8);
        sText.swap(sUtf8);
    }
    // Sent as it is: the service reads the raw bytes after "sentence=".
    const std::string sBody = "sentence=" + sText;
    const std::string sUrl = SpellingServiceUrl(g_sSpellingHostIP);
    const SpellingClientLimits limits = GetSpellingClientLimits();

    const CURLcode init = GlobalInit();
    if (init != CURLE_OK) {
        WriteError(Message("curl_global_init() failed: %s\n", curl_easy_strerror(init)));
        return nullptr;
    }
    CURL* curl = curl_easy_init();
    if (!curl) return nullptr;

    // libcurl gets only the addresses of cursor and reply, so both must live until the transfer
    // has ended.
    BodyCursor cursor{sBody.data(), sBody.size()};
    ReplyBuffer reply;
    reply.nCap = limits.nReplyCap;
    curl_easy_setopt(curl, CURLOPT_URL, sUrl.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(sBody.size()));
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, read_callback);
    curl_easy_setopt(curl, CURLOPT_READDATA, &cursor);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_data);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
    // Keeps libcurl from using signals for timeouts, which matters when several threads make
    // requests.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits.nConnectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, limits.nCallTimeoutMs);
    // Refuses a reply whose announced size is above the cap before its body is read; write_data
    // covers replies that announce none.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.nReplyCap));
    // A redirect is not followed: its 3xx status fails the range check below.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif

    const CURLcode code = curl_easy_perform(curl);
    long nStatus = 0;
    // The status has to be read before cleanup, which frees the handle.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &nStatus);
    curl_easy_cleanup(curl);

    if (code != CURLE_OK) {
        if (reply.bOverCap)
            WriteError("spelling service reply above " + std::to_string(limits.nReplyCap) + " bytes: refused");
        WriteError(Message("curl_easy_perform() failed: %s\n", curl_easy_strerror(code)));
        return nullptr;
    }
    if (nStatus < 200 || nStatus > 299) {
        WriteError("spelling service answered status " + std::to_string(nStatus) + ":");
        WriteError(LoggedReply(reply.sBytes));
        return nullptr;
    }
    if (reply.sBytes.empty()) return nullptr;
    if (encoding == 0) {
        std::string sGBK;
        UTF8ToANSI(reply.sBytes.c_str(), sGBK);
        reply.sBytes.swap(sGBK);
    }
    char* pResult = new char[reply.sBytes.size() + 1];
    std::memcpy(pResult, reply.sBytes.data(), reply.sBytes.size());
    pResult[reply.sBytes.size()] = 0;
    return pResult;
}

// Returns false when there is no usable answer, and true with an empty list when the first
// sentence has no detail array. Only the first entry of "pred_sentences" is read.
bool SpellingChecker(const char* text, std::vector<_spell_check_result>& results)
{
    results.clear();
    char* pReply = SpellingChecker(text, 1);
    if (!pReply) return false;
    // Copied so the buffer can be freed at once, ahead of the early returns below.
    const std::string sReply = pReply;
    delete[] pReply;

    Json::Value root;
    if (!ParseJsonStr(sReply.data(), sReply.data() + sReply.size(), root)) {
        WriteError("parse json string failed:");
        WriteError(LoggedReply(sReply));
        return false;
    }
    if (!root.isObject()) return false;
    const Json::Value& sentences = root["pred_sentences"];
    if (!sentences.isArray() || sentences.empty()) return false;
    const Json::Value& first = sentences[0];
    // A member lookup is valid only on an object or null, so any other entry is replaced by the
    // shared null value, which then fails the array test.
    const Json::Value& detail = first.isObject() ? first["detail"] : Json::Value::nullSingleton();
    if (!detail.isArray()) return true;
    for (const Json::Value& d : detail) {
        if (!d.isObject()) continue;
        _spell_check_result r;
        r.orig = StringMember(d, "org");
        r.revise = StringMember(d, "revise");
        r.start = PositionMember(d, "start");
        r.end = PositionMember(d, "end");
        results.push_back(std::move(r));
    }
    return true;
}
