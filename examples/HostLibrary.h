// What the example hosts that load their library at run time share.
#pragma once

#include <dlfcn.h>

#include <cstdio>

template <typename F>
F* Symbol(void* h, const char* sName)
{
    return reinterpret_cast<F*>(dlsym(h, sName));
}

// The library named by argv[nArg] when given, else sDefault; null, said on
// stderr, when it does not load.
inline void* OpenLibrary(int argc, char** argv, int nArg, const char* sDefault)
{
    void* h = dlopen(argc > nArg ? argv[nArg] : sDefault, RTLD_NOW | RTLD_LOCAL);
    if (!h) fprintf(stderr, "cannot load the library: %s\n", dlerror());
    return h;
}
