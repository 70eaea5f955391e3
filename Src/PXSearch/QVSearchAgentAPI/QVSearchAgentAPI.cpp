/*
 * Sends one search query over TCP and returns the unpacked answer as NUL-terminated text.
 * PXSearchQuery connects, sends a length-prefixed request laid out by Query2Buf, reads a length
 * and then a QuickLZ block, and checks every announced size before it allocates or unpacks. The
 * finished answer goes into the shared g_pBufManager, which PXSearchExit deletes, so returned
 * pointers must not be used after that call. Failures yield null.
 */
#include "PXSearch/QVSearchAgentAPI/QVSearchAgentAPI.h"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Socket/Socket.h"
#include "Utility/BufferManager.h"
#include "Utility/Global.h"
#include "Utility/Log.h"
#include "quicklz/quicklz.h"

namespace {

// The default is 64 * 2^20 = 67,108,864 bytes. Being atomic, it can be changed while queries run.
std::atomic<size_t> g_nReplyCap{64u << 20};
// Creation, use and release of g_pBufManager by the client.
std::mutex g_hStore;

// Writes the high byte first whatever the machine's byte order: 258 becomes 00 00 01 02.
void PutBE32(char* p, uint32_t v)
{
    p[0] = static_cast<char>(v >> 24);
    p[1] = static_cast<char>(v >> 16);
    p[2] = static_cast<char>(v >> 8);
    p[3] = static_cast<char>(v);
}

uint32_t GetBE32(const char* p)
{
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    return (uint32_t(u[0]) << 24) | (uint32_t(u[1]) << 16) | (uint32_t(u[2]) << 8) | u[3];
}

// Closes the socket on every way out.
struct SocketCloser {
    int sock;
    ~SocketCloser() { close(sock); }
};

// Returning nullptr_t lets a caller log and leave in one statement, return Refuse(...).
std::nullptr_t Refuse(const std::string& sWhy, const char* sHost, int nPort)
{
    WriteError("Search reply from " + std::string(sHost) + ":" + std::to_string(nPort) + " refused: " + sWhy);
    return nullptr;
}

}  // namespace

void SetSearchReplyCap(size_t nBytes)
{
    g_nReplyCap = nBytes;
}

size_t GetSearchReplyCap()
{
    return g_nReplyCap;
}

// m_pBuf needs room for 12 bytes plus the query; the query's length is stored in the third field
// and no NUL is written.
char* Query2Buf(int start, int maxPageCount, const char* pQueryLine, int* nSize, char* m_pBuf)
{
    const size_t nLen = strlen(pQueryLine);
    PutBE32(m_pBuf, static_cast<uint32_t>(start));
    PutBE32(m_pBuf + 4, static_cast<uint32_t>(maxPageCount));
    PutBE32(m_pBuf + 8, static_cast<uint32_t>(nLen));
    memcpy(m_pBuf + 12, pQueryLine, nLen);
    *nSize = static_cast<int>(12 + nLen);
    return m_pBuf;
}

const char* PXSearchQuery(const char* query_line, int nStart, int nPageCount, const char* sHostInput,
                                  int iPortInput)
{
    if (!sHostInput || iPortInput < 0 || iPortInput > 65535) {
        WriteError("Host IP or Port ID is invalid!");
        return nullptr;
    }
    // The margin of 128 keeps the 12 header bytes and the 4 length bytes within int in the sums
    // below.
    if (!query_line || strlen(query_line) > INT_MAX - 128) {
        WriteError("Search query is missing or too long!");
        return nullptr;
    }
    int sock = ConnectWithTimeout(sHostInput, iPortInput);
    if (sock < 0) return nullptr;
    SocketCloser closer{sock};

    // The length and the body go out in one send: the service then answers
    // without waiting for a delayed acknowledgement.
    std::vector<char> request(strlen(query_line) + 100 + 4);
    int nBody = 0;
    // Starting at offset 4 leaves room for the length, which is known only after the body is laid
    // out.
    Query2Buf(nStart, nPageCount, query_line, &nBody, request.data() + 4);
    PutBE32(request.data(), static_cast<uint32_t>(nBody));
    if (SendCycle(sock, request.data(), nBody + 4, 0) != nBody + 4) return nullptr;

    char sLength[4];
    if (RecvCycle(sock, sLength, 4, 0) != 4) return nullptr;
    const int32_t nAnnounced = static_cast<int32_t>(GetBE32(sLength));
    // The magnitude of INT32_MIN, 2^31, does not fit the int passed to RecvCycle. Other negative
    // lengths count by magnitude, so -20 announces 20 bytes.
    if (nAnnounced == INT32_MIN) return Refuse("length INT_MIN", sHostInput, iPortInput);
    const size_t nReply = static_cast<size_t>(nAnnounced < 0 ? -int64_t(nAnnounced) : nAnnounced);
    // Read once, so that the packed and unpacked sizes are held to the same limit even if the cap
    // changes meanwhile.
    const size_t nCap = GetSearchReplyCap();
    if (nReply > nCap) return Refuse("length " + std::to_string(nReply) + " above the cap", sHostInput, iPortInput);
    // The shortest QuickLZ header takes 3 bytes.
    if (nReply < 3) return Refuse("body of " + std::to_string(nReply) + " bytes", sHostInput, iPortInput);

    std::vector<char> body(nReply + 1, 0);
    if (RecvCycle(sock, body.data(), static_cast<int>(nReply), 0) != static_cast<int>(nReply)) return nullptr;
    const char* pBlock = body.data();
    // The header size is tested first because a header has 3 or 9 bytes; reading the sizes of a
    // long one from a shorter body would run past its end.
    if (qlz_size_header(pBlock) > nReply || qlz_size_compressed(pBlock) != nReply)
        return Refuse("block header disagrees with length " + std::to_string(nReply), sHostInput, iPortInput);
    const size_t nAnswer = qlz_size_decompressed(pBlock);
    if (nAnswer > nCap)
        return Refuse("answer of " + std::to_string(nAnswer) + " bytes above the cap", sHostInput, iPortInput);

    // The extra byte holds the NUL added after unpacking.
    std::unique_ptr<char[]> answer(new char[nAnswer + 1]);
    std::unique_ptr<qlz_state_decompress> state(new qlz_state_decompress);
    if (qlz_decompress(pBlock, answer.get(), state.get()) != nAnswer)
        return Refuse("damaged block", sHostInput, iPortInput);
    answer[nAnswer] = '\0';

    // Taken only after the network and unpacking work, so a slow query does not hold up others.
    std::lock_guard<std::mutex> lock(g_hStore);
    if (!g_pBufManager) g_pBufManager = new CBufferManager;
    // release() ends the unique_ptr's ownership, so the buffer is not freed on return while the
    // caller still reads it.
    return g_pBufManager->AddBuffer(answer.release());
}

// Clearing the pointer after the delete lets a later query create a new store.
bool PXSearchExit()
{
    std::lock_guard<std::mutex> lock(g_hStore);
    delete g_pBufManager;
    g_pBufManager = nullptr;
    return false;
}
