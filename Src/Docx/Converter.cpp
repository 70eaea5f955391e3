/*
 * Runs an external tool through system_run, with runs that share a mutex taking turns, and rewords
 * the last error when the result is not 1. Two path helpers work independently of it.
 */
#include "Docx/Converter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "Utility/Global.h"
#include "Utility/Log.h"
#include "Utility/Process.h"
#include "Utility/PathUtility.h"

int RunConverter(const std::vector<std::string>& vecArgs, const char* sWorkDir, std::mutex* pLock,
                 std::string* pStdout, const std::vector<size_t>* pSecretArgs) {
    int nResult;
    if (pLock) {
        std::lock_guard<std::mutex> guard(*pLock);
        nResult = system_run(vecArgs, sWorkDir, pStdout, pSecretArgs);
    } else {
        nResult = system_run(vecArgs, sWorkDir, pStdout, pSecretArgs);
    }
    if (nResult != 1) {
        // system_run left the (masked) command line in the last error.
        std::string sMsg = "Conversion failed: " + g_sLastErrorMessage.str();
        g_sLastErrorMessage = sMsg;
        WriteError(sMsg);
    }
    return nResult;
}

bool IsToolOutput(const std::string& sPath) {
    struct stat st;
    // stat must succeed before st is read, since a failed call leaves it unfilled.
    return stat(sPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

std::string AbsolutePath(const std::string& sPath) {
    if (!sPath.empty() && sPath[0] == '/') return sPath;
    // Joins the text only; "." and ".." parts stay as they are.
    return WorkingFolder() + "/" + sPath;
}
