#ifndef QV_UTILITY_SHAREDTEXT_H
#define QV_UTILITY_SHAREDTEXT_H

// A read-only text that copies share: a paragraph filed with each of its
// hits and values is stored once. Reads as a const std::string.

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>

class CSharedText {
public:
    CSharedText() = default;
    CSharedText(std::string s)  // NOLINT: a text converts as a string would
        : m_p(s.empty() ? nullptr : std::make_shared<const std::string>(std::move(s))) {}
    CSharedText(const char* s) : CSharedText(std::string(s ? s : "")) {}  // NOLINT

    const std::string& str() const { return m_p ? *m_p : Empty(); }
    operator const std::string&() const { return str(); }  // NOLINT
    const char* c_str() const { return str().c_str(); }
    size_t size() const { return m_p ? m_p->size() : 0; }
    bool empty() const { return size() == 0; }
    void clear() { m_p.reset(); }

    friend bool operator==(const CSharedText& a, const CSharedText& b) { return a.m_p == b.m_p || a.str() == b.str(); }
    friend bool operator==(const CSharedText& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const std::string& a, const CSharedText& b) { return a == b.str(); }
    friend bool operator==(const CSharedText& a, const char* b) { return a.str() == b; }
    friend bool operator==(const char* a, const CSharedText& b) { return a == b.str(); }
    template <class T>
    friend bool operator!=(const CSharedText& a, const T& b) { return !(a == b); }
    friend std::ostream& operator<<(std::ostream& os, const CSharedText& t) { return os << t.str(); }

private:
    static const std::string& Empty()
    {
        static const std::string s_sEmpty;
        return s_sEmpty;
    }

    std::shared_ptr<const std::string> m_p;
};

#endif
