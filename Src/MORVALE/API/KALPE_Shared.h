#ifndef QV_MORVALE_KALPE_SHARED_H
#define QV_MORVALE_KALPE_SHARED_H

// The segmenter as the other subsystems of a library use it: a use count
// beside KALPE_Init and KALPE_Exit, and calls on GBK texts whatever
// encoding code the segmenter was started with (everything inside a library
// is GBK; only its C interface converts). Direct KALPE_ calls keep their own
// behaviour.

#include <string>
#include <vector>

#include "MORVALE/API/KALPE_API.h"
#include "MORVALE/System/SegGlobal.h"

// 1 when the segmenter is active on return, 0 on failure (last error set).
// The first use starts it from sInitDirPath (null/empty: working folder) with
// code 0; a later use joins and changes nothing (folders, g_sDefaultDir,
// code, translator), also when KALPE_Init started it.
int SegmenterUse(const char* sInitDirPath);
// Drops one use; the last use stops the segmenter and frees the buffer store.
// No use held: nothing.
void SegmenterRelease();

// Tags a GBK text whatever the start-up code; offsets and lengths are bytes
// of sText. pCallWords: GBK entries "word" or "word tag" consulted like user
// words for this call only, never added to the user dictionary (null: none).
// false when not started.
bool SegmentGBK(const char* sText, std::vector<result_t>& vecResult, bool bPOStagged = true,
                const std::vector<std::string>* pCallWords = nullptr);
// The tagged text ("word/tag word/tag ...") in GBK, whatever the start-up
// code; "" when not started.
std::string SegmentTextGBK(const char* sText, int bPOStagged);
// Field-dictionary import of a file of GBK lines, whatever the start-up code
// (the name as given, else its UTF-8 form); entries taken, 0 on failure.
unsigned int ImportUserDictGBK(const char* sFilename, bool bOverwrite);
// Beside AddUserWordGBK (KALPE_API.h): deletes a GBK user word; as
// KALPE_DelUsrWord.
int DelUserWordGBK(const char* sWord);

#endif
