#ifndef QV_TESTS_COMPONENTFIXTURE_H
#define QV_TESTS_COMPONENTFIXTURE_H

// The component libraries as a host meets them: each loaded with dlopen
// (so two of them in one test keep their own state), its calls looked up by
// name, and a private root linking a generated data folder.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "LinkedDataRoot.h"
#include "TestSupport.h"

namespace comptest {

class Library {
public:
    explicit Library(const char* sPath) : m_h(dlopen(sPath, RTLD_NOW | RTLD_LOCAL))
    {
        EXPECT_NE(m_h, nullptr) << dlerror();
    }
    // Never unloaded: a library with thread-local texts stays mapped anyway.
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    template <typename F>
    F* Fn(const char* sName) const
    {
        F* p = m_h ? reinterpret_cast<F*>(dlsym(m_h, sName)) : nullptr;
        EXPECT_NE(p, nullptr) << sName;
        return p;
    }

private:
    void* m_h;
};

// The generated folders: the main one and the emotion library's.
inline std::string MainData() { return qvtest::BinaryDir() + "/Data"; }
inline std::string EmotionData() { return qvtest::BinaryDir() + "/emotion/Data"; }

// UTF-8 literals (sources compile ordinary literals to GBK).
inline std::string Utf8(const char* s) { return s; }

// The items of a plain-text list ("word/tag/weight/freq#..."); a word
// holding "#" is rare enough in these texts to count as two.
inline int PlainItems(const std::string& sList)
{
    int n = 0;
    for (char c : sList) n += c == '#';
    return n;
}

}  // namespace comptest

#endif
