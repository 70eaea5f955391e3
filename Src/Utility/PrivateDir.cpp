/*
 * Makes a uniquely named folder with mkdtemp and later clears it away; an empty m_sPath means that
 * no folder is held.
 */
#include "Utility/PrivateDir.h"

#include <cstdlib>
#include <vector>

#include "BrowseDir/BrowseDir.h"
#include "Utility/Global.h"
#include "Utility/Log.h"

bool CPrivateDir::Create()
{
    Remove();
    const char* sTmp = getenv("TMPDIR");
    std::string sTemplate = std::string(sTmp && *sTmp ? sTmp : "/tmp") + "/qvconv_XXXXXX";
    // mkdtemp writes the final name over the X characters, so it needs a writable, null-terminated
    // copy.
    std::vector<char> buf(sTemplate.begin(), sTemplate.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
        FailWithHostText("Cannot create a temporary folder from ", sTemplate);
        return false;
    }
    m_sPath = buf.data();
    return true;
}

void CPrivateDir::Remove()
{
    if (m_sPath.empty()) return;
    gfn_bCleanDirectory(m_sPath.c_str(), "*.*");
    m_sPath.clear();
}
