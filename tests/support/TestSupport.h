#ifndef QV_TESTS_SUPPORT_H
#define QV_TESTS_SUPPORT_H

#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace qvtest {

// A fresh folder under the system temporary folder, removed with all its
// content when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_sPath; }
    std::string File(const std::string& sName) const { return m_sPath + "/" + sName; }

private:
    std::string m_sPath;
};

// Makes sPath the working folder while the object lives, then goes back.
class InFolder {
public:
    explicit InFolder(const std::string& sPath);
    ~InFolder();
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::string m_sOld;
};

std::string ReadAll(const std::string& sPath);
void WriteAll(const std::string& sPath, const std::string& sData);

// Writes beyond nBytes fail with EFBIG (the signal is ignored) while the
// object lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t nBytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldSignal = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = nBytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        signal(SIGXFSZ, m_oldSignal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old;
    sighandler_t m_oldSignal;
};

// The source tree and the build tree, for fixtures and generated data.
std::string SourceDir();
std::string BinaryDir();

// The dynamic symbols a shared library defines (nm -D --defined-only),
// without the linker's and the sanitizers' own; empty when nm fails.
std::set<std::string> ExportedSymbols(const std::string& sLibrary);

// Headless Chromium (Debian's "chromium"): its path, or null where it is
// not installed; and a screenshot of a page (a file path) written to sPng
// with a private profile under sProfile. False when the browser did not run.
const char* ChromiumPath();
bool ChromiumScreenshot(const std::string& sPage, const std::string& sPng, const std::string& sProfile);
// True when the CI variable says the run is CI's (there a missing tool fails).
bool InCI();

// What a mutation harness runs: QV_FUZZ_SECONDS (default 4) in all, from
// QV_FUZZ_SEED (default the harness's own).
struct FuzzBudget {
    double dSeconds;
    uint32_t nSeed;
};
FuzzBudget FuzzBudgetFromEnv(uint32_t nDefaultSeed);

// A harness's random choices: the same sequence for the same seed.
class CFuzzRandom {
public:
    explicit CFuzzRandom(uint32_t nSeed) : m_rng(nSeed) {}
    uint32_t Next(uint32_t n) { return n ? m_rng() % n : 0; }
    bool OneIn(uint32_t n) { return Next(n) == 0; }
    template <class T>
    const T& Pick(const std::vector<T>& v) { return v[Next(static_cast<uint32_t>(v.size()))]; }

protected:
    std::mt19937 m_rng;
};

// A rule of a harness broken: the first ten are told on standard error (at
// most 4,000 bytes each); the count decides the exit status.
void FuzzBroken(const std::string& sWhat);
int FuzzBrokenCount();

// The rows of a keyword or new-word list in CSV form (its header, then rows
// of four fields, quoted fields whole); -1 when it is no such list.
int CsvListRows(const std::string& s);

}  // namespace qvtest

#endif
