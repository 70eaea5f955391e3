/*
 * Stands in for the real segmenter with a predictable split, so that tests decide which words come
 * out whole. SegmentGBK takes the longest listed word at each position and otherwise falls back to
 * one character or one run of ASCII letters and digits. The word list and the call counter are
 * shared by the whole process, so a test sets or resets them before it scans.
 */
#include "StubSegmenter.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "MORVALE/API/KALPE_Shared.h"

namespace {

std::mutex g_lock;
std::vector<std::string> g_vecWhole;
std::atomic<int> g_nCalls{0};

bool IsAsciiWordByte(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

}  // namespace

void SetStubWholeWords(const std::vector<std::string>& vecWords)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_vecWhole = vecWords;
}

int StubSegmentCalls() { return g_nCalls; }
void ResetStubSegmentCalls() { g_nCalls = 0; }

bool SegmentGBK(const char* sText, std::vector<result_t>& vecResult, bool, const std::vector<std::string>* pCallWords)
{
    ++g_nCalls;
    std::vector<std::string> vecWords;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // Copied so that matching runs without the lock.
        vecWords = g_vecWhole;
    }
    if (pCallWords) vecWords.insert(vecWords.end(), pCallWords->begin(), pCallWords->end());
    const size_t n = std::strlen(sText);
    for (size_t i = 0; i < n;) {
        size_t nBest = 0;
        for (const std::string& w : vecWords)
            if (w.size() > nBest && !w.empty() && n - i >= w.size() && std::memcmp(sText + i, w.data(), w.size()) == 0)
                nBest = w.size();
        const unsigned char c = static_cast<unsigned char>(sText[i]);
        if (nBest == 0) {
            // A high byte takes its neighbour with it; as the last byte it stands alone, with
            // length 1.
            if (c >= 0x80 && i + 1 < n) nBest = 2;
            else if (IsAsciiWordByte(c))
                while (i + nBest < n && IsAsciiWordByte(static_cast<unsigned char>(sText[i + nBest]))) ++nBest;
            else nBest = 1;
        }
        result_t r;
        std::memset(&r, 0, sizeof(r));
        r.start = static_cast<int32_t>(i);
        r.length = static_cast<int32_t>(nBest);
        std::strcpy(r.sPOS, "n");
        // Results are appended with byte offsets; the caller's vector is not cleared.
        vecResult.push_back(r);
        i += nBest;
    }
    return true;
}
