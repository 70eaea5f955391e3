#ifndef QV_UTILITY_SHAREDTEXT_H
#define QV_UTILITY_SHAREDTEXT_H

// Read-only texts that copies share: a paragraph filed with each of its
// hits and values is stored once. CSharedText reads as a const std::string,
// CSharedTexts as a const vector of them.

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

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

// A read-only list of texts that copies share: a rule's arguments, filed
// with each of its hits, are stored once. Reads as a const vector of strings.
class CSharedTexts {
public:
    typedef std::vector<std::string> List;

    CSharedTexts() = default;
    CSharedTexts(List v)  // NOLINT: a list converts as a vector would
        : m_p(v.empty() ? nullptr : std::make_shared<const List>(std::move(v))) {}
    CSharedTexts(std::initializer_list<std::string> l) : CSharedTexts(List(l)) {}

    const List& list() const { return m_p ? *m_p : Empty(); }
    operator const List&() const { return list(); }  // NOLINT
    size_t size() const { return m_p ? m_p->size() : 0; }
    bool empty() const { return size() == 0; }
    const std::string& operator[](size_t n) const { return (*m_p)[n]; }
    const std::string& back() const { return m_p->back(); }
    List::const_iterator begin() const { return list().begin(); }
    List::const_iterator end() const { return list().end(); }
    template <class It>
    void assign(It first, It last) { *this = CSharedTexts(List(first, last)); }
    void clear() { m_p.reset(); }

    friend bool operator==(const CSharedTexts& a, const CSharedTexts& b) { return a.m_p == b.m_p || a.list() == b.list(); }
    friend bool operator==(const CSharedTexts& a, const List& b) { return a.list() == b; }
    friend bool operator==(const List& a, const CSharedTexts& b) { return a == b.list(); }
    template <class T>
    friend bool operator!=(const CSharedTexts& a, const T& b) { return !(a == b); }

private:
    static const List& Empty()
    {
        static const List s_empty;
        return s_empty;
    }

    std::shared_ptr<const List> m_p;
};

#endif
