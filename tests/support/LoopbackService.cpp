#include "LoopbackService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace qvtest {

namespace {

uint32_t BigEndian32(const std::string& s)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

}  // namespace

LoopbackService::LoopbackService(ServiceFraming framing, int nDeadlineSeconds)
    : m_framing(framing), m_deadline(std::chrono::steady_clock::now() + std::chrono::seconds(nDeadlineSeconds))
{
    m_nListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t nLen = sizeof(addr);
    if (m_nListen < 0 || bind(m_nListen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        listen(m_nListen, 64) != 0 || getsockname(m_nListen, reinterpret_cast<sockaddr*>(&addr), &nLen) != 0) {
        if (m_nListen >= 0) close(m_nListen);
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
    return m_vecRequests.size();
}

bool LoopbackService::Stopping() const
{
    return m_bStop || std::chrono::steady_clock::now() >= m_deadline;
}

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
        return sSoFar.size() < 4 ? 0 : 4 + static_cast<size_t>(BigEndian32(sSoFar));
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
        if (poll(&pfd, 1, 50) <= 0) continue;
        int sock = accept4(m_nListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (sock < 0) continue;
        std::lock_guard<std::mutex> lock(m_hLock);
        size_t nIndex = m_vecRequests.size();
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
    if (!bScripted || reply.bReadRequest) {
        char buf[4096];
        for (;;) {
            size_t nWanted = RequestLength(sRequest);
            if (nWanted && sRequest.size() >= nWanted) break;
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
        m_vecRequests[nIndex] = sRequest;
        handler = m_handler;
    }
    if (!bScripted) reply = handler ? handler(sRequest) : ServiceReply::Close();

    if (reply.action == ServiceReply::kAnswer || reply.action == ServiceReply::kSendThenHang) {
        size_t nSent = 0;
        while (nSent < reply.sBytes.size()) {
            ssize_t n = send(sock, reply.sBytes.data() + nSent, reply.sBytes.size() - nSent, MSG_NOSIGNAL);
            if (n <= 0) break;
            nSent += n;
        }
    }
    if (reply.action == ServiceReply::kHang || reply.action == ServiceReply::kSendThenHang) {
        std::unique_lock<std::mutex> lock(m_hLock);
        m_stopped.wait_until(lock, m_deadline, [this] { return m_bStop; });
    }
    close(sock);
}

}  // namespace qvtest
