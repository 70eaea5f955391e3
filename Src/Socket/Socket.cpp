/*
 * Sends and receives whole buffers over a socket and opens client connections, using poll to bound
 * the waits. A transfer takes one deadline from the shared time-out, then alternates WaitUntil
 * with send or recv until the buffer is done, so retries and partial transfers draw on the same
 * budget. Connecting switches the new socket to non-blocking and back, and only a connected,
 * blocking socket is returned.
 */
#include "Socket/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// Atomic, so one thread may change it while others read it; a deadline already computed is not
// affected.
std::atomic<int> g_nSocketTimeout{10};

using Clock = std::chrono::steady_clock;

// Waits until the socket is ready for events or the deadline passes: 1
// ready, 0 time-out, -1 error.
int WaitUntil(int sock, short events, Clock::time_point deadline)
{
    for (;;) {
        // Recomputed on each round, so an interrupted poll resumes with only the time left; less
        // than one millisecond truncates to 0 and counts as a time-out.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return 0;
        pollfd pfd = {sock, events, 0};
        // poll takes an int of milliseconds, so long waits go in slices: 2,500 s left gives 1,000
        // s, 1,000 s and 500 s. A slice that ends with 0 loops, and only the deadline test reports
        // the time-out.
        int rc = poll(&pfd, 1, left > 1000000 ? 1000000 : static_cast<int>(left));
        if (rc > 0) return 1;
        if (rc < 0 && errno != EINTR) return -1;
    }
}

Clock::time_point Deadline()
{
    return Clock::now() + std::chrono::seconds(GetSocketTimeout());
}

void PrintError(const char* sWhat)
{
    // Saved first, as printf may change errno.
    int nError = errno;
    printf("Error %d: %s\n", nError, sWhat);
}

}  // namespace

void SetSocketTimeout(int nSeconds)
{
    g_nSocketTimeout = nSeconds < 1 ? 1 : nSeconds;
}

int GetSocketTimeout()
{
    return g_nSocketTimeout;
}

int InitSockets()
{
    return 0;
}

int WSACleanup()
{
    return 0;
}

int WSAGetLastError()
{
    return errno;
}

int setnonblocking(int sock)
{
    int opts = fcntl(sock, F_GETFL);
    if (opts < 0) {
        perror("fcntl(sock, GETFL)");
        return -1;
    }
    if (fcntl(sock, F_SETFL, opts | O_NONBLOCK) < 0) {
        perror("fcntl(sock, SETFL, opts)");
        return -1;
    }
    return 0;
}

int setblocking(int sock)
{
    int opts = fcntl(sock, F_GETFL);
    if (opts < 0) {
        perror("fcntl(sock, GETFL)");
        return -1;
    }
    if (fcntl(sock, F_SETFL, opts & ~O_NONBLOCK) < 0) {
        perror("fcntl(sock, SETFL, opts)");
        return -1;
    }
    return 0;
}

int SendCycle(int listen_socket, const char* Buf, int Buflen, int iType)
{
    if (Buflen <= 0) return 0;
    const Clock::time_point deadline = Deadline();
    int nSent = 0;
    while (nSent < Buflen) {
        int rc = WaitUntil(listen_socket, POLLOUT, deadline);
        if (rc == 0) {
            perror("send select() timeout ");
            break;
        }
        if (rc < 0) {
            perror("send select()");
            break;
        }
        ssize_t n = send(listen_socket, Buf + nSent, Buflen - nSent, MSG_NOSIGNAL);
        if (n <= 0) {
            // Nothing was sent: wait again under the same deadline.
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            perror("send()");
            printf("send error no is %d\n", errno);
            break;
        }
        nSent += static_cast<int>(n);
    }
    return nSent;
}

int RecvCycle(int listen_socket, char* Buf, int Buflen, int iType)
{
    if (Buflen <= 0) return 0;
    const Clock::time_point deadline = Deadline();
    int nReceived = 0;
    while (nReceived < Buflen) {
        if (WaitUntil(listen_socket, POLLIN, deadline) != 1) break;
        ssize_t n = recv(listen_socket, Buf + nReceived, Buflen - nReceived, 0);
        // Tested before the exit below, which would otherwise end the transfer on a mere
        // interruption.
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        nReceived += static_cast<int>(n);
    }
    return nReceived;
}

int ConnectWithTimeout(const char* sHost, int nPort)
{
    int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0) {
        PrintError("no more socket resources");
        return -1;
    }
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* pFound = nullptr;
    if (getaddrinfo(sHost, nullptr, &hints, &pFound) != 0 || !pFound) {
        PrintError("cannot resolve hostname");
        close(sock);
        return -1;
    }
    sockaddr_in addr;
    // The AF_INET hint makes this a sockaddr_in; the port is filled in below because no service
    // name was given to the lookup.
    memcpy(&addr, pFound->ai_addr, sizeof(addr));
    freeaddrinfo(pFound);
    addr.sin_port = htons(static_cast<uint16_t>(nPort));

    // Connect without blocking, wait within the time-out, then go back to a
    // blocking socket for the transfers.
    bool bOk = setnonblocking(sock) == 0;
    if (bOk && connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        bOk = errno == EINPROGRESS && WaitUntil(sock, POLLOUT, Deadline()) == 1;
        int nError = 0;
        socklen_t nLen = sizeof(nError);
        // Writable does not mean connected: a refused connection also wakes poll, and SO_ERROR
        // holds the outcome.
        if (bOk && (getsockopt(sock, SOL_SOCKET, SO_ERROR, &nError, &nLen) != 0 || nError != 0)) {
            errno = nError;
            bOk = false;
        }
        // After a wait that ran out, errno can still say EINPROGRESS, which would be printed as
        // the reason.
        if (!bOk && errno == EINPROGRESS) errno = ETIMEDOUT;
    }
    if (!bOk || setblocking(sock) != 0) {
        PrintError("cannot connect to server");
        close(sock);
        return -1;
    }
    return sock;
}
