#ifndef QV_COMPONENTSHELL_COMPONENTSHELL_H
#define QV_COMPONENTSHELL_COMPONENTSHELL_H

// The start-up shell of the component libraries (emotion counting, document
// extraction, new words, keywords): start and stop of the library's own
// segmenter and its last-error text. Each library passes what sets it apart.

struct ComponentSetup {
    // Sets g_sDataPath itself before the segmenter starts (the emotion
    // library leaves it to the segmenter).
    bool bSetsDataPath;
    // Loads the country detector's tables from the start-up folder's Data
    // and frees them at the stop (document extraction).
    bool bCountryDetector;
    // A keyword or new-word list that lists nothing stays empty, with no
    // stand-in entry (g_bKeyListFallback).
    bool bEmptyListsStayEmpty;
};

// 1 when the segmenter runs on return: started now, or already running (a
// second start then changes nothing); 0 on failure, nothing left loaded and
// the reason in the last error. A start while another thread starts or
// stops the library is refused and changes nothing.
int ComponentInit(const char* sFolder, int nEncode, const ComponentSetup& setup);
// True when the segmenter was running and is now stopped. Calls in flight
// finish first, on live tables; a start under way in another thread too.
bool ComponentExit(const ComponentSetup& setup);
// The last error text, UTF-8 under encoding code 1, else GBK; a copy of the
// calling thread's own, valid until its next call of this function.
const char* ComponentLastError();

#endif
