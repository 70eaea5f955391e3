/*
 * Clusters 300 real documentation pages from three sources and checks that the result makes sense,
 * not that it matches fixed values. Pages go in under their index as signature, and the signatures
 * in the result lead back to page and source. The first five clusters must each come mostly from
 * one source and carry labels found in their own pages. The test is skipped when the generated
 * data or the documentation is absent.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ClusterFixture.h"
#include "ClusterResultParse.h"
#include "Corpus.h"
#include "QVCluster.h"
#include "Utility/StrUtility.h"

namespace {

std::string Squeezed(const std::string& s)
{
    std::string r;
    // Drops ASCII and keeps the bytes from 0x80 up. UTF-8 builds other characters from such bytes
    // alone, so they stay whole, while blanks and Latin text between them vanish. The cast matters
    // where char is signed.
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) r += c;
    return r;
}

// Pages of three sources: manual section 3, the Debian reference's chapter
// 2 and the spreadsheet's help, in UTF-8 under encoding code 1.
TEST(ClusterRealText, LargestClustersKeepToOneSourceAndAreLabelledByItsPhrases)
{
    if (!clustertest::GeneratedDataExists()) GTEST_SKIP() << "no generated data folder";
    corpus::Query q;
    q.nPerGroup = 100;
    q.vecGroups = {"man3"};
    std::vector<corpus::Document> vecPages = corpus::ReadManPages(q);
    q.vecGroups = {"ch02"};
    for (corpus::Document& d : corpus::ReadReferenceSections(q)) vecPages.push_back(std::move(d));
    q.vecGroups = {"scalc"};
    // The help pages fill up what the first two sources leave open: after 180 pages, 120 more are
    // asked for.
    q.nPerGroup = 300 - vecPages.size();
    for (corpus::Document& d : corpus::ReadHelpPages(q)) vecPages.push_back(std::move(d));
    if (vecPages.size() < 300) GTEST_SKIP() << "the documentation packages are not installed";

    // Here the start must return 1, since encoding code 1 needs its translator and the generated
    // folder has the tables.
    ASSERT_EQ(CLUS_Init(qvtest::BinaryDir().c_str(), 1), 1) << CLUS_GetLastErrorMsg();
    std::map<std::string, const corpus::Document*> mapPage;
    for (size_t i = 0; i < vecPages.size(); ++i) {
        const std::string sSignature = std::to_string(i);
        ASSERT_TRUE(CLUS_AddContent(vecPages[i].sText.c_str(), sSignature.c_str()));
        // The map points into vecPages, so that vector must not change from here on.
        mapPage[sSignature] = &vecPages[i];
    }
    ::testing::internal::CaptureStdout();
    const std::string sXml = CLUS_GetLatestResultE(nullptr);
    ::testing::internal::GetCapturedStdout();
    CLUS_Exit();
    EXPECT_TRUE(clustertest::WellFormed(sXml));
    const std::vector<clustertest::Cluster> vec = clustertest::ParseClusters(sXml);
    ASSERT_GE(vec.size(), 5u) << sXml;
    for (size_t k = 0; k < 5; ++k) {
        const clustertest::Cluster& c = vec[k];
        std::map<std::string, int> bySource;
        for (const std::string& s : c.vecDocs) bySource[mapPage.at(s)->sSource]++;
        int nBest = 0;
        std::string sSource;
        for (const auto& p : bySource)
            if (p.second > nBest) nBest = p.second, sSource = p.first;
        // At least four fifths from one source, in whole numbers: of 10 documents 8 pass (40 >=
        // 40) and 7 do not (35 < 40).
        EXPECT_GE(nBest * 5, static_cast<int>(c.vecDocs.size()) * 4) << c.sFeature << " " << sSource;
        // Every phrase of the label occurs in a page of the cluster (words
        // may stand apart there: phrases join the words around what is no
        // word, such as a blank).
        std::vector<std::string> vecPhrases;
        gfn_bSplit(c.sFeature.c_str(), vecPhrases, " ");
        ASSERT_FALSE(vecPhrases.empty());
        for (const std::string& sPhrase : vecPhrases) {
            bool bFound = false;
            for (const std::string& s : c.vecDocs) bFound = bFound || Squeezed(mapPage.at(s)->sText).find(sPhrase) != std::string::npos;
            EXPECT_TRUE(bFound) << sPhrase;
        }
    }
}

}  // namespace
