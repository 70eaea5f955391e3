#ifndef QV_UTILITY_PROCESS_H
#define QV_UTILITY_PROCESS_H

// The one runner of external programs. The program gets its arguments
// directly (no shell: no redirection, variables or wildcards) and the call
// waits until the child has ended. The command line goes to the log before and
// after the run, with secret arguments masked, and stays in the last error.

#include <cstddef>
#include <string>
#include <vector>

// Runs vecArgs[0] (looked up on the search path when it holds no '/') with
// the rest as its arguments. sWorkDir: the child's working folder (null: ours).
// pStdout: receives the child's standard output (null: inherited). The indexes
// in pSecretArgs are logged as "***", as are the values of password-like flags.
// Returns 1 when the child ran and exited with 0, 0 when it cannot be started,
// -1 when it failed or was killed.
int system_run(const std::vector<std::string>& vecArgs, const char* sWorkDir = nullptr,
               std::string* pStdout = nullptr, const std::vector<size_t>* pSecretArgs = nullptr);

// The same for one command text, split at blanks; a double-quoted run is part
// of one argument with the quotes removed.
int system_run(const char* sCmd);

// The split that system_run(const char*) applies.
std::vector<std::string> SplitCommandLine(const char* sCmd);

#endif
