#ifndef QV_LAYERSORT_LAYERSORTAPI_H
#define QV_LAYERSORT_LAYERSORTAPI_H

// The library's process-wide state, exported beside its C functions.

#include <mutex>
#include <vector>

#include "LayerSort/SVMTextClassifier.h"
#include "Utility/CodeTran.h"

extern "C" {
// Handle to instance; a deleted instance leaves a null slot.
extern std::vector<CSVMTextClassifier*> g_vecSVMClassifier;
// Guards the table: appending, deleting and every look-up.
extern std::mutex g_mutexClassifier;
extern int g_bSVMClassifierInit;
extern int g_nEncoding;
// UTF-8 to GBK, present only under code 1.
extern CCodeTran* g_pYRCodeTranslator;
}

#endif
