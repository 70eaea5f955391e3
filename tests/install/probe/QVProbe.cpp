// The install test's own library; see QVProbe.h.

#include "QVProbe.h"

#include <string>

#include "Utility/Export.h"
#include "Utility/FileUtility.h"

QV_EXPORT const char* QVProbe_Version(void)
{
    return QV_VERSION;
}

QV_EXPORT int QVProbe_HasData(const char* sInitDir)
{
    if (!sInitDir) return -1;
    const std::string sData = std::string(sInitDir) + "/Data/";
    // Both files must hold at least one byte: an empty Configure.xml or CoreDict.pdat gives 0,
    // just as a folder without data does.
    return get_file_size((sData + "Configure.xml").c_str()) > 0 && get_file_size((sData + "CoreDict.pdat").c_str()) > 0;
}
