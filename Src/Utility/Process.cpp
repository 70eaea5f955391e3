/*
 * Starts a child program with posix_spawnp, optionally collects its output through a pipe, and
 * waits for its end. The text overload splits its command with SplitCommandLine and hands the
 * arguments to the vector overload, which does the work. DisplayCommand makes a separate, masked
 * text for the log and the last error, while the child gets the arguments unchanged.
 */
#include "Utility/Process.h"

#include "Utility/Global.h"
#include "Utility/Log.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

extern char** environ;

std::vector<std::string> SplitCommandLine(const char* sCmd)
{
    std::vector<std::string> vecArgs;
    if (!sCmd) return vecArgs;
    std::string sArg;
    // bInArg tells an empty quoted argument from a mere run of blanks. The text a "b c"d "" gives
    // three arguments: a, b cd and an empty one. An unclosed quote runs to the end of the text.
    bool bInArg = false, bQuoted = false;
    for (const char* p = sCmd; *p; ++p) {
        if (*p == '"') {
            bQuoted = !bQuoted;
            bInArg = true;  // "" is an empty argument
        } else if (*p == ' ' && !bQuoted) {
            if (bInArg) vecArgs.push_back(sArg);
            sArg.clear();
            bInArg = false;
        } else {
            sArg += *p;
            bInArg = true;
        }
    }
    if (bInArg) vecArgs.push_back(sArg);
    return vecArgs;
}

namespace {

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Flags whose next argument is a secret, and "--flag=value" forms of them.
bool IsSecretFlag(const std::string& sArg)
{
    static const char* const kFlags[] = {"p", "pw", "pwd", "pass", "passwd", "password", "key", "secret", "token"};
    size_t nDash = sArg.find_first_not_of('-');
    // Position 0 means no leading dash, npos an empty text or dashes alone. "--Password" is cut to
    // password and matches, while "-port" does not, because the whole name is compared.
    if (nDash == 0 || nDash == std::string::npos) return false;
    const std::string sName = Lower(sArg.substr(nDash));
    for (const char* s : kFlags) {
        if (sName == s) return true;
    }
    return false;
}

std::string Basename(const std::string& s)
{
    size_t n = s.find_last_of('/');
    return n == std::string::npos ? s : s.substr(n + 1);
}

// The command line as logged: secrets masked, arguments with blanks or quotes
// quoted so the text shows where each argument ends.
std::string DisplayCommand(const std::vector<std::string>& vecArgs, const std::vector<size_t>* pSecretArgs)
{
    const std::string sProgram = vecArgs.empty() ? "" : Lower(Basename(vecArgs[0]));
    // The archive extractor takes its password joined to "-p".
    const bool bJoinedPassword = sProgram == "7z" || sProgram == "7za" || sProgram == "7zr";
    std::string sLine;
    bool bMaskNext = false;
    for (size_t i = 0; i < vecArgs.size(); ++i) {
        std::string sArg = vecArgs[i];
        // bMaskNext still holds the verdict on the previous argument here, so it must be read
        // before the next line sets it anew from the unmasked text.
        bool bSecret = bMaskNext || (pSecretArgs && std::find(pSecretArgs->begin(), pSecretArgs->end(), i) !=
                                                        pSecretArgs->end());
        bMaskNext = i > 0 && IsSecretFlag(sArg);
        const size_t nEq = sArg.find('=');
        if (bSecret) {
            sArg = "***";
        } else if (i > 0 && nEq != std::string::npos && IsSecretFlag(sArg.substr(0, nEq))) {
            // For "--token=abc" nEq is 7: "--token" is tested as a flag and "--token=***" is
            // logged.
            sArg = sArg.substr(0, nEq + 1) + "***";
        } else if (i > 0 && bJoinedPassword && sArg.size() > 2 && sArg.compare(0, 2, "-p") == 0) {
            sArg = "-p***";
        }
        if (sArg.empty() || sArg.find_first_of(" \t\"") != std::string::npos) sArg = "\"" + sArg + "\"";
        if (i) sLine += ' ';
        sLine += sArg;
    }
    return sLine;
}

}  // namespace

int system_run(const std::vector<std::string>& vecArgs, const char* sWorkDir, std::string* pStdout,
               const std::vector<size_t>* pSecretArgs)
{
    const std::string sDisplay = DisplayCommand(vecArgs, pSecretArgs);
    g_sLastErrorMessage = sDisplay + " start!";
    WriteLog(g_sLastErrorMessage);

    int nResult = 0;
    int fdOut[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    bool bReady = !vecArgs.empty() && !vecArgs[0].empty();
    if (bReady && pStdout) {
        // Both ends close on exec, so the child keeps just the copy made on its standard output.
        bReady = pipe2(fdOut, O_CLOEXEC) == 0;
        if (bReady) posix_spawn_file_actions_adddup2(&actions, fdOut[1], STDOUT_FILENO);
    }
    // Converters must never wait for input from the host's terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (sWorkDir && *sWorkDir) posix_spawn_file_actions_addchdir_np(&actions, sWorkDir);

    pid_t pid = -1;
    int nSpawn = -1;
    if (bReady) {
        std::vector<char*> argv;
        // The pointers lead into the strings of vecArgs, which outlive the spawn call.
        for (const std::string& s : vecArgs) argv.push_back(const_cast<char*>(s.c_str()));
        argv.push_back(nullptr);
        nSpawn = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end has to go before reading, or the read loop would never see the end of
    // the output.
    if (fdOut[1] >= 0) close(fdOut[1]);

    if (nSpawn != 0) {
        if (fdOut[0] >= 0) close(fdOut[0]);
        g_sLastErrorMessage = "error in fork!";
        WriteError(g_sLastErrorMessage);
    } else {
        if (pStdout) {
            pStdout->clear();
            char buf[4096];
            ssize_t n;
            // The pipe is emptied before the wait: a child that fills it would block, and waiting
            // first would then hang both sides.
            while ((n = read(fdOut[0], buf, sizeof(buf))) != 0) {
                if (n < 0) {
                    if (errno == EINTR) continue;
                    break;
                }
                pStdout->append(buf, static_cast<size_t>(n));
            }
            close(fdOut[0]);
        }
        int nStatus = 0;
        pid_t r;
        // A signal can interrupt the wait, which is then simply repeated; leaving early would lose
        // the exit status.
        while ((r = waitpid(pid, &nStatus, 0)) < 0 && errno == EINTR) {
        }
        // A child killed by a signal has no exit code, so WIFEXITED sends it to -1 like a non-zero
        // exit.
        nResult = (r == pid && WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) ? 1 : -1;
        g_sLastErrorMessage = sDisplay + " start!";
    }
    g_sLastErrorMessage += " End!";
    WriteLog(g_sLastErrorMessage);
    return nResult;
}

int system_run(const char* sCmd)
{
    // A null text gives no arguments, so nothing is spawned and the result is 0.
    return system_run(SplitCommandLine(sCmd));
}
