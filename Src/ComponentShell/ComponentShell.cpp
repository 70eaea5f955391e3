#include "ComponentShell/ComponentShell.h"

#include <atomic>
#include <mutex>
#include <string>

#include "CodeTrans/CodeTrans.h"
#include "MORVALE/API/KALPE_API.h"
#include "MORVALE/System/SegGlobal.h"
#include "Utility/Country.h"
#include "Utility/Global.h"
#include "Utility/Log.h"

namespace {

// Held for a whole start or stop: a start meanwhile would rewrite the
// encoding and folders under the other call, and the two would load and
// free the one set of country tables under each other.
std::mutex s_hStartStop;
// The start's encoding for the last-error text, which a host may ask for
// while another thread's start writes it.
std::atomic<int> s_nTextCode{0};

}  // namespace

int ComponentInit(const char* sFolder, int nEncode, const ComponentSetup& setup)
{
    std::unique_lock<std::mutex> starting(s_hStartStop, std::try_to_lock);
    if (!starting) {
        // Refused as the segmenter refuses a start under way.
        std::lock_guard<std::mutex> lock(g_mutex);
        g_sLastErrorMessage = "Other thread is under initialization ";
        WriteLog(g_sLastErrorMessage.str());
        return 0;
    }
    // A running library keeps its encoding, folders and tables: the
    // segmenter's own restart would drop its translator, and the country
    // tables may be read by calls in flight.
    if (g_bActive) return 1;
    g_nEncodeType = nEncode;
    s_nTextCode = nEncode;
    g_bKeyListFallback = !setup.bEmptyListsStayEmpty;
    const std::string sStartDir = GetDefaultPath(sFolder);
    if (setup.bSetsDataPath) g_sDataPath = sStartDir + "/Data";
    if (setup.bCountryDetector && !CountryDetect_Init(sStartDir.c_str())) return 0;
    if (KALPE_Init(sFolder, nEncode) == 1) return 1;
    if (setup.bCountryDetector) CountryDetect_Exit();
    return 0;
}

bool ComponentExit(const ComponentSetup& setup)
{
    std::lock_guard<std::mutex> stopping(s_hStartStop);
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
    s_sText = GetLastErrorText(s_nTextCode == 1);
    return s_sText.c_str();
}
