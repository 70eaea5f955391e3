#include "ComponentShell/ComponentShell.h"

#include <string>

#include "CodeTrans/CodeTrans.h"
#include "MORVALE/API/KALPE_API.h"
#include "MORVALE/System/SegGlobal.h"
#include "Utility/Country.h"
#include "Utility/Global.h"

int ComponentInit(const char* sFolder, int nEncode, const ComponentSetup& setup)
{
    // A running library keeps its encoding, folders and tables: the
    // segmenter's own restart would drop its translator, and the country
    // tables may be read by calls in flight.
    if (g_bActive) return 1;
    g_nEncodeType = nEncode;
    const std::string sStartDir = GetDefaultPath(sFolder);
    if (setup.bSetsDataPath) g_sDataPath = sStartDir + "/Data";
    if (setup.bCountryDetector && !CountryDetect_Init(sStartDir.c_str())) return 0;
    if (KALPE_Init(sFolder, nEncode) == 1) return 1;
    if (setup.bCountryDetector) CountryDetect_Exit();
    return 0;
}

bool ComponentExit(const ComponentSetup& setup)
{
    // The segmenter first: its stop waits for the calls in flight, which may
    // be reading the country tables.
    const bool bStopped = KALPE_Exit() == 1;
    if (bStopped && setup.bCountryDetector) CountryDetect_Exit();
    return bStopped;
}

const char* ComponentLastError()
{
    // Never the buffer store: a stop may be freeing it, and before the start
    // there is none.
    static thread_local std::string s_sText;
    s_sText = GetLastErrorText(g_nEncodeType == 1);
    return s_sText.c_str();
}
