#ifndef QV_UTILITY_STDOUTREDIRECT_H
#define QV_UTILITY_STDOUTREDIRECT_H

// Standard output (descriptor 1) sent to a file for a scope: the progress
// that parsers and scans print straight to standard output stays out of a
// host's or a benchmark's own output. The file is appended to; "/dev/null"
// drops it. If the file cannot be opened, nothing is redirected.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

class CStdoutRedirect {
public:
    explicit CStdoutRedirect(const char* sPath = "/dev/null")
    {
        std::fflush(stdout);
        const int fd = open(sPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) return;
        m_nSaved = dup(1);
        if (m_nSaved < 0 || dup2(fd, 1) < 0) {
            if (m_nSaved >= 0) close(m_nSaved);
            m_nSaved = -1;
        }
        close(fd);
    }
    ~CStdoutRedirect()
    {
        std::fflush(stdout);
        if (m_nSaved < 0) return;
        dup2(m_nSaved, 1);
        close(m_nSaved);
    }
    CStdoutRedirect(const CStdoutRedirect&) = delete;
    CStdoutRedirect& operator=(const CStdoutRedirect&) = delete;

    bool IsActive() const { return m_nSaved >= 0; }

private:
    int m_nSaved = -1;
};

#endif
