#ifndef QV_LAYERSORT_LAYERSORTCALLS_H
#define QV_LAYERSORT_LAYERSORTCALLS_H

// The work behind the library's C functions. It lives in the classifier's
// static library, so that nothing of it (the standard library's templates
// included) is exported beside the C interface.

#include <string>

#include "LayerSort/LayerSortAPI.h"

namespace layersort {

// Sets the last error text and writes it to the error file. sDetail is the
// host's own text (a file or folder name).
void Fail(const char* sMessage, const char* sDetail = nullptr);
// "<function>  argument(handle N) is invalid!"
void FailHandle(const char* sFunction, int nHandle);

// Init's steps after the start checks; 1 when started, else 0 with nothing left running.
int Start(const char* sDataFolder, int nEncoding);
// Destroys every instance and stops what Start started.
void Stop();
// Appends an instance under the table's lock (feature count limited to 1000).
int AddInstance(int nFeatureCount);

// The GBK form of a host text: pGBK points at sText or sGBK. False (last
// error set) for a null, oversized or undecodable text.
bool TextToGBK(const char* sText, std::string& sGBK, const char*& pGBK);
// The whole file; false when it cannot be read or is empty.
bool ReadWholeFile(const char* sFilename, std::string& sContent);

// The last error as the library hands it out.
const char* LastErrorText();

}  // namespace layersort

#endif
