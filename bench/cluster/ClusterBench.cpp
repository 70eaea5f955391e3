// Clustering of Debian's Chinese manual pages (sections 1, 3, 5, 7, 8) and
// office help pages (six modules), about 2,000 pages in 11 known groups:
// every page added under encoding code 1, one result of at most 100
// clusters, each page assigned to the largest cluster that lists it. The
// peer in the same run: jieba, TF-IDF and k-means on one thread
// (kmeans_peer.py), with k = the number of groups for time and memory, and
// k = our cluster count on the pages we cover for quality.
// Figures: wall time, peak resident memory, coverage, purity and NMI.
// Needs the data folder of the build tree and python3-sklearn.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Corpus.h"
#include "QVCluster.h"
#include "Utility/PrivateDir.h"
#include "Utility/Process.h"
#include "Utility/FileUtility.h"

namespace {

// Runs the clustering library over labelled pages, rates its clusters against the known groups,
// and gives the same pages to a k-means script for comparison. The pages are added under their
// index as id, the XML result is turned back into one cluster number per page, and Score rates the
// pages that got one. The peer reads lists of files written to a private folder and answers with
// JSON, from which single numbers are picked. It runs twice: over all pages for time and memory,
// and over the covered pages for quality.
struct Page {
    std::string sGroup;
    std::string sText;
};

std::vector<Page> ReadPages()
{
    std::vector<Page> vec;
    for (const corpus::Document& d : corpus::ReadManPages()) vec.push_back({d.sGroup, d.sText});
    for (const corpus::Document& d : corpus::ReadHelpPages()) vec.push_back({d.sGroup, d.sText});
    return vec;
}

// Purity and NMI (arithmetic normalisation, as scikit-learn's default) of an
// assignment against the groups.
void Score(const std::vector<int>& vecCluster, const std::vector<std::string>& vecGroup, double& dPurity, double& dNMI)
{
    std::map<int, std::map<std::string, int>> joint;
    std::map<int, int> byCluster;
    std::map<std::string, int> byGroup;
    for (size_t i = 0; i < vecCluster.size(); ++i) {
        joint[vecCluster[i]][vecGroup[i]]++;
        byCluster[vecCluster[i]]++;
        byGroup[vecGroup[i]]++;
    }
    const double n = static_cast<double>(vecCluster.size());
    double dMax = 0, dMI = 0, hU = 0, hV = 0;
    // Purity counts, for each cluster, the pages of its most frequent group. With cluster 0
    // holding groups A, A, B and cluster 1 holding B, that is 2 + 1 of 4 pages, so 0.75.
    for (const auto& c : joint) {
        int nBest = 0;
        for (const auto& g : c.second) {
            nBest = std::max(nBest, g.second);
            // One term of the mutual information. In the same example cluster 0 with group A adds
            // 2/4 * log(4 * 2 / (3 * 2)), about 0.144. Only pairs that occur are in the map, so
            // the logarithm never sees zero.
            dMI += g.second / n * std::log(n * g.second / (byCluster[c.first] * static_cast<double>(byGroup[g.first])));
        }
        dMax += nBest;
    }
    for (const auto& c : byCluster) hU -= c.second / n * std::log(c.second / n);
    for (const auto& g : byGroup) hV -= g.second / n * std::log(g.second / n);
    dPurity = n ? dMax / n : 0;
    // With a single cluster and a single group both entropies are zero, and the result is set to 0
    // instead of dividing by zero.
    dNMI = hU + hV > 0 ? 2 * dMI / (hU + hV) : 0;
}

// "seconds", "maxrss_kb", "purity", "nmi" of the peer's JSON line.
double JsonNumber(const std::string& sJson, const std::string& sKey)
{
    // The added 3 covers the two quotes and the colon: for nmi the number is read from 6
    // characters after the match, and atof skips a space there. A missing key gives -1.
    const size_t n = sJson.find("\"" + sKey + "\":");
    return n == std::string::npos ? -1 : std::atof(sJson.c_str() + n + sKey.size() + 3);
}

bool RunPeer(const std::string& sList, int k, std::string& sJson)
{
    return system_run({"/usr/bin/python3", QV_CLUSTER_PEER, sList, std::to_string(k)}, nullptr, &sJson) == 1;
}

void BM_ClusterPages(benchmark::State& state)
{
    const std::vector<Page> vecPages = ReadPages();
    std::set<std::string> setGroups;
    for (const Page& p : vecPages) setGroups.insert(p.sGroup);

    for (auto _ : state) {
        // The clock covers loading, adding, clustering and CLUS_Exit, so the figure includes the
        // library's start-up cost.
        const auto t0 = std::chrono::steady_clock::now();
        if (CLUS_Init(QV_BINARY_DIR, 1) != 1) {
            state.SkipWithError(CLUS_GetLastErrorMsg());
            return;
        }
        CLUS_SetParameter(100, 2000);
        for (size_t i = 0; i < vecPages.size(); ++i) CLUS_AddContent(vecPages[i].sText.c_str(), std::to_string(i).c_str());
        // The result is copied into a string before CLUS_Exit, so the parsing below does not
        // depend on memory the library may release.
        const std::string sXml = CLUS_GetLatestResultE(nullptr);
        CLUS_Exit();
        const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // The peak is read before the parsing and the file lists add to it. It is the high-water
        // mark of the whole process, so the loaded pages are part of it; Linux gives it in
        // kilobytes.
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);

        // Each page to the largest cluster listing it (clusters come largest first).
        std::vector<int> vecAssigned(vecPages.size(), -1);
        int nClusters = 0;
        // nClusters doubles as the number of the cluster being read. Without a closing tag nEnd
        // becomes npos, the rest of the text counts as that cluster, and the next search ends the
        // loop.
        for (size_t nPos = 0; (nPos = sXml.find("<clus id=\"", nPos)) != std::string::npos; ++nClusters) {
            const size_t nEnd = sXml.find("</clus>", nPos);
            for (size_t d = sXml.find("<doc>", nPos); d < nEnd; d = sXml.find("<doc>", d + 1)) {
                // The text after the 5 characters of the tag starts with the page's index, and
                // stoul stops at the first character that is not a digit: "<doc>17</doc>" gives
                // 17.
                const size_t i = std::stoul(sXml.substr(d + 5));
                if (i < vecAssigned.size() && vecAssigned[i] < 0) vecAssigned[i] = nClusters;
            }
            nPos = nEnd;
        }
        std::vector<int> vecCluster;
        std::vector<std::string> vecGroup;
        CPrivateDir dir;
        dir.Create();
        std::string sAll, sCovered;
        for (size_t i = 0; i < vecPages.size(); ++i) {
            const std::string sFile = dir.File(std::to_string(i) + ".txt");
            gfn_bWriteFile(sFile.c_str(), vecPages[i].sText.c_str());
            sAll += sFile + "\t" + vecPages[i].sGroup + "\n";
            // A page in no cluster stays in the full list but is left out of the scoring, so
            // purity and NMI speak only for covered pages. Read them together with the coverage.
            if (vecAssigned[i] < 0) continue;
            vecCluster.push_back(vecAssigned[i]);
            vecGroup.push_back(vecPages[i].sGroup);
            sCovered += sFile + "\t" + vecPages[i].sGroup + "\n";
        }
        double dPurity = 0, dNMI = 0;
        Score(vecCluster, vecGroup, dPurity, dNMI);
        const double dCoverage = static_cast<double>(vecCluster.size()) / vecPages.size();

        gfn_bWriteFile(dir.File("all.tsv").c_str(), sAll.c_str());
        gfn_bWriteFile(dir.File("covered.tsv").c_str(), sCovered.c_str());
        std::string sPeerTime, sPeerQuality;
        const auto p0 = std::chrono::steady_clock::now();
        const bool bTime = RunPeer(dir.File("all.tsv"), static_cast<int>(setGroups.size()), sPeerTime);
        // Wall time of the whole child process, so it includes starting Python and its imports as
        // well as the clustering.
        const double dPeerSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - p0).count();
        // Using our cluster count as k keeps purity comparable, since purity tends to rise with
        // the number of clusters. Nothing is run when no page was covered.
        const bool bQuality = !vecCluster.empty() && RunPeer(dir.File("covered.tsv"), nClusters, sPeerQuality);

        state.counters["pages"] = static_cast<double>(vecPages.size());
        state.counters["clusters"] = nClusters;
        state.counters["seconds"] = dSeconds;
        state.counters["peak_MB"] = usage.ru_maxrss / 1024.0;
        state.counters["coverage"] = dCoverage;
        state.counters["purity"] = dPurity;
        state.counters["NMI"] = dNMI;
        printf("\nQVCluster: %zu pages, %d groups, %d clusters, %.2f s, peak %.1f MB, coverage %.3f, purity %.3f, NMI %.3f\n",
               vecPages.size(), static_cast<int>(setGroups.size()), nClusters, dSeconds, usage.ru_maxrss / 1024.0,
               dCoverage, dPurity, dNMI);
        if (bTime) {
            state.counters["peer_seconds"] = dPeerSeconds;
            state.counters["peer_peak_MB"] = JsonNumber(sPeerTime, "maxrss_kb") / 1024.0;
            printf("k-means, k=%d, all pages: %.2f s (process), peak %.1f MB, purity %.3f, NMI %.3f\n",
                   static_cast<int>(setGroups.size()), dPeerSeconds, JsonNumber(sPeerTime, "maxrss_kb") / 1024.0,
                   JsonNumber(sPeerTime, "purity"), JsonNumber(sPeerTime, "nmi"));
        }
        if (bQuality) {
            state.counters["peer_purity"] = JsonNumber(sPeerQuality, "purity");
            state.counters["peer_NMI"] = JsonNumber(sPeerQuality, "nmi");
            printf("k-means, k=%d, the pages we cover: purity %.3f, NMI %.3f\n", nClusters,
                   JsonNumber(sPeerQuality, "purity"), JsonNumber(sPeerQuality, "nmi"));
        }
        if (!bTime || !bQuality) printf("the peer did not run (python3-sklearn and python3-jieba needed)\n");
    }
}
// One pass does everything, peer runs and file writing included. The time the framework reports is
// therefore not the library's; that is the "seconds" counter.
BENCHMARK(BM_ClusterPages)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
