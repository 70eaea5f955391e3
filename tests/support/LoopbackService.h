#ifndef QV_TESTS_LOOPBACKSERVICE_H
#define QV_TESTS_LOOPBACKSERVICE_H

// A stand-in for an outside service: listens on an ephemeral port of
// 127.0.0.1, reads each connection's request as its framing says, records
// it, and answers with the next scripted reply (or the handler's). One
// thread per connection; everything stops at the overall deadline or on
// Stop, whichever comes first.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qvtest {

struct ServiceReply {
    enum Action {
        kAnswer,      // send sBytes, then close
        kCloseAtOnce, // close without sending
        kHang,        // keep the connection open, send nothing
        kSendThenHang,  // send sBytes, then keep the connection open
    };
    Action action = kAnswer;
    bool bReadRequest = true;  // read the whole request before acting
    std::string sBytes;
    size_t nPieceBytes = 0;    // send in pieces of this many bytes (0: at once)
    int nPieceGapMs = 0;       // pause between two pieces

    static ServiceReply Answer(std::string sBytes) { return {kAnswer, true, std::move(sBytes)}; }
    static ServiceReply Close() { return {kCloseAtOnce, true, {}}; }
    static ServiceReply Hang() { return {kHang, true, {}}; }
    static ServiceReply SendThenHang(std::string sBytes) { return {kSendThenHang, true, std::move(sBytes)}; }
    // An HTTP/1.1 reply with its Content-Length, closing the connection.
    static ServiceReply Http(int nStatus, const std::string& sBody, const std::string& sType = "application/json");
    // The same body as chunks of at most nChunk bytes.
    static ServiceReply HttpChunked(const std::string& sBody, size_t nChunk);
    // Sent in pieces of nBytes with nGapMs between them.
    ServiceReply InPieces(size_t nBytes, int nGapMs) const
    {
        ServiceReply r = *this;
        r.nPieceBytes = nBytes;
        r.nPieceGapMs = nGapMs;
        return r;
    }
};

// How a request is cut from the stream.
enum class ServiceFraming {
    kRawLength,  // a 4-byte big-endian length, then that many bytes
    kHttp,       // HTTP/1.1 headers, then a Content-Length or chunked body;
                 // "Expect: 100-continue" is answered with "100 Continue"
};

// The body of a recorded HTTP request (chunks joined); "" when it has none.
std::string HttpBody(const std::string& sRequest);
// The value of a header of a recorded HTTP request ("" when absent); the
// name is compared ignoring case.
std::string HttpHeader(const std::string& sRequest, const std::string& sName);

class LoopbackService {
public:
    explicit LoopbackService(ServiceFraming framing = ServiceFraming::kRawLength, int nDeadlineSeconds = 30);
    ~LoopbackService();
    LoopbackService(const LoopbackService&) = delete;
    LoopbackService& operator=(const LoopbackService&) = delete;

    const char* Host() const { return "127.0.0.1"; }
    int Port() const { return m_nPort; }

    // Replies for the next connections, in order; after them the handler
    // answers (without one, connections are closed at once).
    void Script(std::vector<ServiceReply> replies);
    void SetHandler(std::function<ServiceReply(const std::string& sRequest)> handler);

    // Every request received so far (as read, also when incomplete), in
    // the order the connections were accepted.
    std::vector<std::string> Requests() const;
    size_t Connections() const;

    // Closes everything and joins the threads; also done on destruction.
    void Stop();

private:
    void AcceptLoop();
    void Serve(int sock, size_t nIndex);
    // Bytes the whole request takes once sSoFar has been read; 0 while
    // unknown.
    size_t RequestLength(const std::string& sSoFar) const;
    bool Stopping() const;

    ServiceFraming m_framing;
    int m_nListen = -1;
    int m_nPort = 0;
    std::chrono::steady_clock::time_point m_deadline;
    mutable std::mutex m_hLock;
    std::condition_variable m_stopped;
    bool m_bStop = false;
    std::vector<ServiceReply> m_vecScript;
    size_t m_nNextScripted = 0;
    std::function<ServiceReply(const std::string&)> m_handler;
    std::vector<std::string> m_vecRequests;
    std::vector<std::thread> m_vecThreads;
    std::thread m_acceptor;
};

}  // namespace qvtest

#endif
