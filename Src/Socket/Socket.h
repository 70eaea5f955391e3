#ifndef QV_SOCKET_SOCKET_H
#define QV_SOCKET_SOCKET_H

// Whole-buffer sends and receives on a blocking TCP socket, every call
// bounded by the socket time-out: the waits of one call share one budget,
// the time left carrying over from wait to wait.


// The time-out in seconds (default 10) of connecting and of each
// SendCycle or RecvCycle call. Values below 1 count as 1.
void SetSocketTimeout(int nSeconds);
int GetSocketTimeout();

// Kept for callers written for other platforms: nothing to start or stop.
int InitSockets();
int WSACleanup();
// The calling thread's last system error code (errno).
int WSAGetLastError();

// Set or clear O_NONBLOCK; 0, or -1 after printing the failed fcntl call.
int setnonblocking(int sock);
int setblocking(int sock);

// Sends the whole buffer; the bytes sent, fewer on a time-out or an error.
// 0 at once for a length of 0. iType is not used. A peer that closed
// raises no signal.
int SendCycle(int listen_socket, const char* Buf, int Buflen, int iType);
// Receives exactly Buflen bytes; the bytes received, fewer when the peer
// closes, an error occurs or the time runs out. iType is not used.
int RecvCycle(int listen_socket, char* Buf, int Buflen, int iType);

// Connects a new IPv4 TCP socket to the first address of the host (name or
// dotted address) within the socket time-out. The socket, or -1 after
// printing "Error %d: %s" with the reason.
int ConnectWithTimeout(const char* sHost, int nPort);

#endif
