#ifndef QV_MORVALE_WORDGRAPH_H
#define QV_MORVALE_WORDGRAPH_H

// The word graph of one stretch: row r holds the cells that start at byte
// (stretch start + r - 1); row 0 holds only the sentence-start marker, the
// last row only the sentence-end marker, and rows where no atom starts are
// null with 0 cells. Cells of a row: the atom first, then longer dictionary
// words by increasing length. A cell's successors are in row
// (end - stretch start + 1), the stretch start being the markers' offset.

#include "Utility/LexGlobal.h"

typedef word_t* word_vector;
typedef word_vector* word_graph;

#endif
