#ifndef QV_MORVALE_KALPESTARTUP_H
#define QV_MORVALE_KALPESTARTUP_H

// Start-up and shutdown of the segmenter's process-wide state: the
// configuration "Configure.xml", the tables of the data folder, the main
// engine and the engine table. The interface's KALPE_Init and KALPE_Exit
// are these two.

// 1 when the segmenter is active on return (also when it already was), 0 on
// failure; a start-up that fails releases what it had loaded. A start-up
// that finds it active takes nEncode (dropping the translator), unless
// bJoin: then it changes nothing.
int SegmenterStart(const char* sInitDirPath, int nEncode, bool bJoin = false);
// 1 when the segmenter was active and has been stopped, else 0.
int SegmenterStop();

#endif
