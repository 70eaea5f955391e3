#ifndef QV_TOOLS_SEGEVAL_TAGEVAL_H
#define QV_TOOLS_SEGEVAL_TAGEVAL_H

#include <string>

// Tags the sentences of a hand-tagged file (ParseTaggedLine form) with the
// started segmenter in its PKU tag names and prints the tagging figures and
// the nConfusions most frequent wrong tags. 0 done, 1 when the file cannot
// be read.
int RunTagEval(const std::string& sPath, int nConfusions, int nShow);

#endif
