#ifndef QVTEXT_QVPROBE_H
#define QVTEXT_QVPROBE_H

/* A test-only library that proves the install: it is built and installed
   like every library of the suite, into the install test's prefix only. */

#ifdef __cplusplus
extern "C" {
#endif

/* The suite's version, "major.minor.patch" in ASCII. The string belongs to
   the library and stays valid while it is loaded. Never null. */
const char* QVProbe_Version(void);

/* 1 when the folder an Init call would take (a UTF-8 path) holds the
   generated data folder "Data" with the segmenter's configuration, 0 when
   it does not, -1 when sInitDir is null. */
int QVProbe_HasData(const char* sInitDir);

#ifdef __cplusplus
}
#endif

#endif
