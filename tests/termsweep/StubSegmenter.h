#ifndef QV_TESTS_TERMSWEEP_STUBSEGMENTER_H
#define QV_TESTS_TERMSWEEP_STUBSEGMENTER_H

// A segmenter for the scanner's fixtures, so that their expected results
// follow from the fixture alone: at each position the longest of the call's
// words and the "whole" words wins, any other character is a word of its own,
// and an ASCII run is one word. Tests name the whole words (words the real
// segmenter would keep, such as 大麻烦) with SetStubWholeWords.

#include <string>
#include <vector>

void SetStubWholeWords(const std::vector<std::string>& vecWords);
// The calls made since the last reset, and the texts they segmented.
int StubSegmentCalls();
void ResetStubSegmentCalls();

#endif
