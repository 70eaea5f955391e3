/*
 * Serves scripted or computed replies on a loopback socket, so that client code can be run against
 * well-behaved, slow, hanging or closing peers. One thread accepts connections and gives each its
 * own thread, which picks a reply, reads the request until its framing says it is whole, records
 * it, then sends, hangs or closes. m_hLock guards the script, the handler, the records, the thread
 * list and the stop flag, while m_stopped wakes threads that are pausing or hanging. Scripts and
 * handlers should be set before the client connects, since a connection looks for its scripted
 * reply as soon as its thread starts.
 */
#include "LoopbackService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace qvtest {

namespace {

// Needs at least 4 bytes, which RequestLength checks first. The bytes are read as unsigned so that
// values from 0x80 up are not sign-extended; 00 00 01 02 gives 258.
uint32_t BigEndian32(const std::string& s)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

const char* Reason(int nStatus)
{
    switch (nStatus) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// Gives the index of the first body byte. 0 can stand for "headers not complete yet" because a
// match yields at least 4.
size_t HeaderEnd(const std::string& s)
{
    const size_t n = s.find("\r\n\r\n");
    return n == std::string::npos ? 0 : n + 4;
}

bool IsChunked(const std::string& sRequest)
{
    std::string v = HttpHeader(sRequest, "Transfer-Encoding");
    for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A substring match, so a list such as "gzip, chunked" counts too.
    return v.find("chunked") != std::string::npos;
}

// Length of a chunked body from nStart once its last chunk is in; 0 before.
size_t ChunkedLength(const std::string& s, size_t nStart)
{
    size_t p = nStart;
    for (;;) {
        const size_t nLine = s.find("\r\n", p);
        if (nLine == std::string::npos) return 0;
        // Parsing stops at the first character that is no hex digit, so a chunk extension after
        // the size is ignored.
        const size_t nSize = std::strtoul(s.c_str() + p, nullptr, 16);
        if (nSize == 0) {
            // The search starts at the size line itself, because without trailers its own line end
            // is the first half of the blank line, as in "0\r\n\r\n". Trailer lines, if there are
            // some, are counted in the length.
            const size_t nEnd = s.find("\r\n\r\n", p);
            return nEnd == std::string::npos ? 0 : nEnd + 4 - nStart;
        }
        // Steps over the size line, the data and the line end after it: for "5\r\nhello\r\n" at 0,
        // nLine is 1 and p becomes 1 + 2 + 5 + 2 = 10.
        p = nLine + 2 + nSize + 2;
        if (p > s.size()) return 0;
    }
}

}  // namespace

ServiceReply ServiceReply::Http(int nStatus, const std::string& sBody, const std::string& sType)
{
    return Answer("HTTP/1.1 " + std::to_string(nStatus) + " " + Reason(nStatus) + "\r\nContent-Type: " + sType +
                  "\r\nContent-Length: " + std::to_string(sBody.size()) + "\r\nConnection: close\r\n\r\n" + sBody);
}

ServiceReply ServiceReply::HttpChunked(const std::string& sBody, size_t nChunk)
{
    std::string s = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n"
                    "Connection: close\r\n\r\n";
    char hex[32];
    // nChunk must be above zero or p would never advance. Sizes are written in hex: 20 bytes with
    // nChunk 16 go out as chunks "10" and "4". An empty body sends just the closing zero chunk.
    for (size_t p = 0; p < sBody.size(); p += nChunk) {
        const size_t n = std::min(nChunk, sBody.size() - p);
        std::snprintf(hex, sizeof(hex), "%zx\r\n", n);
        s += hex + sBody.substr(p, n) + "\r\n";
    }
    return Answer(s + "0\r\n\r\n");
}

std::string HttpHeader(const std::string& sRequest, const std::string& sName)
{
    const size_t nEnd = HeaderEnd(sRequest);
    // Starting from the first line end skips the request line. While the headers are incomplete
    // nEnd is 0, so the loop does not run and the header counts as absent.
    size_t p = sRequest.find("\r\n");
    while (p != std::string::npos && p + 2 < nEnd) {
        const size_t nLine = p + 2;
        const size_t nNext = sRequest.find("\r\n", nLine);
        const std::string sLine = sRequest.substr(nLine, nNext - nLine);
        const size_t nColon = sLine.find(':');
        // The colon must stand right after the name, since the prefix comparison alone would also
        // accept a longer header name. The first matching header wins.
        if (nColon != std::string::npos && strncasecmp(sLine.c_str(), sName.c_str(), sName.size()) == 0 &&
            nColon == sName.size()) {
            size_t v = nColon + 1;
            while (v < sLine.size() && sLine[v] == ' ') ++v;
            return sLine.substr(v);
        }
        p = nNext;
    }
    return "";
}

std::string HttpBody(const std::string& sRequest)
{
    const size_t nStart = HeaderEnd(sRequest);
    if (nStart == 0) return "";
    if (!IsChunked(sRequest)) return sRequest.substr(nStart);
    std::string sBody;
    size_t p = nStart;
    for (;;) {
        const size_t nLine = sRequest.find("\r\n", p);
        if (nLine == std::string::npos) break;
        const size_t nSize = std::strtoul(sRequest.c_str() + p, nullptr, 16);
        // A chunk whose data is not all there ends the loop, so a request cut short yields its
        // complete chunks only.
        if (nSize == 0 || nLine + 2 + nSize > sRequest.size()) break;
        sBody += sRequest.substr(nLine + 2, nSize);
        p = nLine + 2 + nSize + 2;
    }
    return sBody;
}

LoopbackService::LoopbackService(ServiceFraming framing, int nDeadlineSeconds)
    : m_framing(framing), m_deadline(std::chrono::steady_clock::now() + std::chrono::seconds(nDeadlineSeconds))
{
    m_nListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname below reads back which one it was.
    addr.sin_port = 0;
    socklen_t nLen = sizeof(addr);
    if (m_nListen < 0 || bind(m_nListen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        listen(m_nListen, 64) != 0 || getsockname(m_nListen, reinterpret_cast<sockaddr*>(&addr), &nLen) != 0) {
        if (m_nListen >= 0) close(m_nListen);
        // After a failed setup Port() stays 0 and no thread is started, so Stop has nothing to
        // join or close.
        m_nListen = -1;
        return;
    }
    m_nPort = ntohs(addr.sin_port);
    m_acceptor = std::thread(&LoopbackService::AcceptLoop, this);
}

LoopbackService::~LoopbackService()
{
    Stop();
}

void LoopbackService::Script(std::vector<ServiceReply> replies)
{
    std::lock_guard<std::mutex> lock(m_hLock);
    // Replaces the whole script and starts again at its first reply; replies not yet used are
    // dropped.
    m_vecScript = std::move(replies);
    m_nNextScripted = 0;
}

void LoopbackService::SetHandler(std::function<ServiceReply(const std::string&)> handler)
{
    std::lock_guard<std::mutex> lock(m_hLock);
    m_handler = std::move(handler);
}

std::vector<std::string> LoopbackService::Requests() const
{
    std::lock_guard<std::mutex> lock(m_hLock);
    return m_vecRequests;
}

size_t LoopbackService::Connections() const
{
    std::lock_guard<std::mutex> lock(m_hLock);
    // Counts a connection from the moment it is accepted, since AcceptLoop adds its record before
    // the request is read.
    return m_vecRequests.size();
}

bool LoopbackService::Stopping() const
{
    // Reads m_bStop, so callers hold m_hLock.
    return m_bStop || std::chrono::steady_clock::now() >= m_deadline;
}

// The order matters. The flag is set under the lock so that a thread about to wait cannot miss the
// wake-up. The acceptor is joined before the thread list is taken, so no thread can be added
// afterwards. The threads are joined without the lock, because Serve needs it to finish. A second
// call finds nothing left to join or close.
void LoopbackService::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_hLock);
        m_bStop = true;
    }
    m_stopped.notify_all();
    if (m_acceptor.joinable()) m_acceptor.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(m_hLock);
        threads.swap(m_vecThreads);
    }
    for (std::thread& t : threads) t.join();
    if (m_nListen >= 0) close(m_nListen);
    m_nListen = -1;
}

size_t LoopbackService::RequestLength(const std::string& sSoFar) const
{
    switch (m_framing) {
    case ServiceFraming::kRawLength:
        // The total includes the prefix itself: a prefix of 10 means 14 bytes.
        return sSoFar.size() < 4 ? 0 : 4 + static_cast<size_t>(BigEndian32(sSoFar));
    case ServiceFraming::kHttp: {
        const size_t nHead = HeaderEnd(sSoFar);
        if (nHead == 0) return 0;
        if (IsChunked(sSoFar)) {
            const size_t nBody = ChunkedLength(sSoFar, nHead);
            return nBody ? nHead + nBody : 0;
        }
        // Without a Content-Length the value is "" and parses as 0, so the request ends with its
        // headers.
        return nHead + std::strtoul(HttpHeader(sSoFar, "Content-Length").c_str(), nullptr, 10);
    }
    }
    return 0;
}

void LoopbackService::AcceptLoop()
{
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_hLock);
            if (Stopping()) return;
        }
        pollfd pfd = {m_nListen, POLLIN, 0};
        // The short timeout brings the loop back to the stop check even when nobody connects.
        if (poll(&pfd, 1, 50) <= 0) continue;
        int sock = accept4(m_nListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (sock < 0) continue;
        std::lock_guard<std::mutex> lock(m_hLock);
        size_t nIndex = m_vecRequests.size();
        // The empty record reserves this connection's place, so Requests() keeps the order of
        // acceptance even when a later connection finishes reading first.
        m_vecRequests.emplace_back();
        m_vecThreads.emplace_back(&LoopbackService::Serve, this, sock, nIndex);
    }
}

void LoopbackService::Serve(int sock, size_t nIndex)
{
    ServiceReply reply;
    bool bScripted = false;
    {
        std::lock_guard<std::mutex> lock(m_hLock);
        if (m_nNextScripted < m_vecScript.size()) {
            reply = m_vecScript[m_nNextScripted++];
            bScripted = true;
        }
    }
    std::string sRequest;
    // A scripted reply may skip reading, which leaves an empty record. Without a script the
    // request is always read, because the handler is given it.
    if (!bScripted || reply.bReadRequest) {
        char buf[4096];
        bool bContinued = false;
        for (;;) {
            size_t nWanted = RequestLength(sRequest);
            if (nWanted && sRequest.size() >= nWanted) break;
            // A client that sends this header may hold back its body until the interim reply
            // arrives. bContinued keeps the reply from being sent again on each later pass.
            if (m_framing == ServiceFraming::kHttp && !bContinued && HeaderEnd(sRequest) &&
                strcasecmp(HttpHeader(sRequest, "Expect").c_str(), "100-continue") == 0) {
                static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
                send(sock, kContinue, sizeof(kContinue) - 1, MSG_NOSIGNAL);
                bContinued = true;
            }
            pollfd pfd = {sock, POLLIN, 0};
            int rc = poll(&pfd, 1, 50);
            {
                std::lock_guard<std::mutex> lock(m_hLock);
                if (Stopping()) break;
            }
            if (rc <= 0) continue;
            ssize_t n = recv(sock, buf, sizeof(buf), 0);
            if (n <= 0) break;
            sRequest.append(buf, n);
        }
    }
    std::function<ServiceReply(const std::string&)> handler;
    {
        std::lock_guard<std::mutex> lock(m_hLock);
        // Recorded before the answer goes out, so a client that has its reply finds its request in
        // Requests(). The handler is copied and called after the lock is released, which lets it
        // call this object's locking methods without a deadlock.
        m_vecRequests[nIndex] = sRequest;
        handler = m_handler;
    }
    if (!bScripted) reply = handler ? handler(sRequest) : ServiceReply::Close();

    if (reply.action == ServiceReply::kAnswer || reply.action == ServiceReply::kSendThenHang) {
        size_t nSent = 0;
        const size_t nPiece = reply.nPieceBytes ? reply.nPieceBytes : reply.sBytes.size();
        while (nSent < reply.sBytes.size()) {
            const size_t nWant = std::min(nPiece, reply.sBytes.size() - nSent);
            // MSG_NOSIGNAL turns a peer that has gone into an error return instead of a SIGPIPE.
            // send may take fewer bytes than asked, so progress follows n.
            ssize_t n = send(sock, reply.sBytes.data() + nSent, nWant, MSG_NOSIGNAL);
            if (n <= 0) break;
            nSent += n;
            // Pauses fall only between pieces: 10 bytes in pieces of 4 go as 4, 4 and 2 with two
            // pauses. Waiting on the condition instead of sleeping lets Stop cut a pause short.
            if (reply.nPieceBytes && reply.nPieceGapMs > 0 && nSent < reply.sBytes.size()) {
                std::unique_lock<std::mutex> lock(m_hLock);
                if (m_stopped.wait_for(lock, std::chrono::milliseconds(reply.nPieceGapMs), [this] { return m_bStop; }))
                    break;
            }
        }
    }
    if (reply.action == ServiceReply::kHang || reply.action == ServiceReply::kSendThenHang) {
        std::unique_lock<std::mutex> lock(m_hLock);
        m_stopped.wait_until(lock, m_deadline, [this] { return m_bStop; });
    }
    close(sock);
}

}  // namespace qvtest
