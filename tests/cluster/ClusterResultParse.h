#ifndef QV_TESTS_CLUSTERRESULTPARSE_H
#define QV_TESTS_CLUSTERRESULTPARSE_H

// Reading back a clustering result in tests: the clusters with their
// feature texts and documents, and whether xmllint accepts the text.

#include <string>
#include <vector>

#include "TestSupport.h"
#include "Utility/Process.h"

namespace clustertest {

struct Cluster {
    int nId = 0;
    std::string sFeature;
    int nNum = 0;
    std::vector<std::string> vecDocs;
};

// The text between the first sOpen at or after nFrom and the next sClose;
// nFrom moves past it. False when either is missing.
inline bool Between(const std::string& s, const std::string& sOpen, const std::string& sClose, size_t& nFrom,
                    std::string& sOut)
{
    const size_t a = s.find(sOpen, nFrom);
    if (a == std::string::npos) return false;
    const size_t b = s.find(sClose, a + sOpen.size());
    if (b == std::string::npos) return false;
    sOut = s.substr(a + sOpen.size(), b - a - sOpen.size());
    nFrom = b + sClose.size();
    return true;
}

inline std::vector<Cluster> ParseClusters(const std::string& sXml)
{
    std::vector<Cluster> vec;
    size_t nPos = 0;
    std::string sBody;
    while (Between(sXml, "<clus id=\"", "\n</clus>", nPos, sBody)) {
        Cluster c;
        c.nId = std::stoi(sBody);
        size_t k = 0;
        Between(sBody, "<feature>", "</feature>", k, c.sFeature);
        std::string sNum;
        Between(sBody, "<docs num=\"", "\">", k, sNum);
        c.nNum = std::stoi(sNum);
        std::string sDoc;
        while (Between(sBody, "<doc>", "</doc>", k, sDoc)) c.vecDocs.push_back(sDoc);
        vec.push_back(c);
    }
    return vec;
}

inline int ClusNum(const std::string& sXml)
{
    size_t k = 0;
    std::string s;
    return Between(sXml, "<clusnum>", "</clusnum>", k, s) ? std::stoi(s) : -1;
}

// xmllint --noout on the text.
inline bool WellFormed(const std::string& sXml)
{
    qvtest::TempDir dir;
    qvtest::WriteAll(dir.File("r.xml"), sXml);
    std::string sOut;
    return system_run({"xmllint", "--noout", dir.File("r.xml")}, nullptr, &sOut) == 1;
}

}  // namespace clustertest

#endif
