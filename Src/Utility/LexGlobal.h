#ifndef QV_UTILITY_LEXGLOBAL_H
#define QV_UTILITY_LEXGLOBAL_H

// Segmenter state that the lexicon tables read. The segmenter's start-up
// fills it; until then every pointer is null.

#include <cstdint>

class CCodeTran;

// The code translator for encoding codes 1 to 4; null otherwise.
extern CCodeTran* g_pCodeTranslator;

// One atom, graph cell or path word of the segmenter's word graph.
struct word_t {
    int32_t handle = -1;   // core-dictionary word id, or a special id
    int32_t start = -1;    // byte offsets in the engine's text
    int32_t end = -1;
    double value = 0.0;    // score slot (unigram frequency on the path)
    unsigned char type = 255;
    unsigned char POS_id = 255;
};

#endif
