// Builds "CodeTrans.model": the GBK and Big5 to Unicode tables from glibc's
// iconv tables, and the detection automaton from the Chinese manual pages
// converted to GBK, Big5, UTF-8 and UTF-16LE (the held-out pages excluded).
//
// Usage: CodeTransModel <man folder> <output file>
// The output depends only on the inputs (fixed orders throughout).

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "CodeTrans/CodeDetect.h"
#include "CodeTrans/Iconv.h"
#include "Corpus.h"
#include "Utility/BinaryFile.h"

namespace {

enum { kGbk, kBig5, kWide, kUtf8, kEncodings };  // digit order of a score

std::vector<uint16_t> BuildTable(const char* sEncoding)
{
    std::vector<uint16_t> table(kCodeTableSize, 0);
    CIconv cd("UCS-2LE", sEncoding);
    for (int nLead = 0x81; nLead <= 0xFE; ++nLead) {
        for (int nTrail = 0x40; nTrail <= 0xFE; ++nTrail) {
            const char pair[2] = {static_cast<char>(nLead), static_cast<char>(nTrail)};
            std::string sOut;
            if (cd.Convert(pair, 2, sOut, std::string(), CIconv::kSkipByte) != 0 || sOut.size() != 2) continue;
            table[CodeTransTableIndex(nLead, nTrail)] =
                static_cast<uint16_t>(static_cast<unsigned char>(sOut[0]) | (static_cast<unsigned char>(sOut[1]) << 8));
        }
    }
    return table;
}

// Byte-pair counts per encoding. A pair is a pattern when its first byte is
// high (the two-byte encodings and UTF-8) or when it holds a zero byte (the
// ASCII part of wide text).
struct CPairCounts {
    std::vector<double> count[kEncodings];
    double total[kEncodings] = {0, 0, 0, 0};
    CPairCounts()
    {
        for (auto& c : count) c.assign(65536, 0);
    }
    static bool IsPattern(unsigned char a, unsigned char b) { return a >= 0x80 || a == 0 || b == 0; }
    void Add(int nEnc, const std::string& sBytes)
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(sBytes.data());
        for (size_t i = 0; i + 1 < sBytes.size(); ++i) {
            if (!IsPattern(p[i], p[i + 1])) continue;
            count[nEnc][p[i] * 256 + p[i + 1]] += 1;
            total[nEnc] += 1;
        }
    }
};

struct CNode {
    std::map<unsigned char, int> children;
    int32_t nScore = kNoScore;
};

int32_t PackScores(const int nScore[kEncodings])
{
    int32_t x = 0;
    for (int k = kEncodings - 1; k >= 0; --k) x = x * 20 + (nScore[k] + 9);
    return x;
}

// Inserts a byte string and returns its node.
int Insert(std::vector<CNode>& nodes, const std::string& sBytes)
{
    int s = 0;
    for (unsigned char c : sBytes) {
        auto it = nodes[s].children.find(c);
        if (it == nodes[s].children.end()) {
            nodes.emplace_back();
            int t = static_cast<int>(nodes.size()) - 1;
            nodes[s].children[c] = t;
            s = t;
        } else {
            s = it->second;
        }
    }
    return s;
}

// Lays the trie out as a double array and adds the failure links.
std::vector<_stTrieElem_> BuildDoubleArray(const std::vector<CNode>& nodes)
{
    std::vector<_stTrieElem_> da(1, _stTrieElem_{0, -1, 0, kNoScore});
    std::vector<char> used(1, 1);
    std::vector<int> slotOf(nodes.size(), -1);
    slotOf[0] = 0;
    auto ensure = [&](size_t n) {
        if (da.size() < n) {
            da.resize(n, _stTrieElem_{0, -1, 0, kNoScore});
            used.resize(n, 0);
        }
    };
    std::deque<int> queue{0};
    std::vector<int> order;
    int nFirstFree = 1;
    while (!queue.empty()) {
        int node = queue.front();
        queue.pop_front();
        order.push_back(node);
        const int s = slotOf[node];
        da[s].m_iScore = nodes[node].nScore;
        if (nodes[node].children.empty()) continue;
        while (nFirstFree < static_cast<int>(used.size()) && used[nFirstFree]) ++nFirstFree;
        const int nMinByte = nodes[node].children.begin()->first;
        int base = std::max(1, nFirstFree - nMinByte);
        for (;; ++base) {
            bool bFits = true;
            for (const auto& kv : nodes[node].children) {
                size_t t = static_cast<size_t>(base + kv.first);
                if (t < used.size() && used[t]) {
                    bFits = false;
                    break;
                }
            }
            if (bFits) break;
        }
        da[s].m_iBase = base;
        for (const auto& kv : nodes[node].children) {
            const int t = base + kv.first;
            ensure(static_cast<size_t>(t) + 1);
            used[t] = 1;
            da[t].m_iCheck = s;
            slotOf[kv.second] = t;
            queue.push_back(kv.second);
        }
    }
    // Failure links in breadth-first order, so a parent's link is ready.
    auto go = [&](int s, unsigned char c) -> int {
        size_t t = static_cast<size_t>(da[s].m_iBase + c);
        return (da[s].m_iBase > 0 && t < da.size() && da[t].m_iCheck == s) ? static_cast<int>(t) : -1;
    };
    for (int node : order) {
        const int s = slotOf[node];
        for (const auto& kv : nodes[node].children) {
            const int t = slotOf[kv.second];
            if (s == 0) {
                da[t].m_iFail = 0;
                continue;
            }
            int f = da[s].m_iFail;
            int g;
            while ((g = go(f, kv.first)) < 0 && f != 0) f = da[f].m_iFail;
            da[t].m_iFail = g >= 0 ? g : 0;
        }
    }
    // Leaves keep base 0: base + b then lands on a state entered from
    // elsewhere, so no false transition exists.
    return da;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <man folder> <output file>\n", argv[0]);
        return 2;
    }
    const std::string sManDir = argv[1];

    CPairCounts counts;
    size_t nPages = 0;
    for (const char* sLang : {"zh_CN", "zh_TW"}) {
        const std::string sDir = sManDir + "/" + sLang;
        const bool bSimplified = sLang[3] == 'C';
        for (const std::string& sPage : corpus::ListPages(sDir)) {
            if (corpus::IsHeldOut(sPage)) continue;
            const std::string sText = corpus::ReadPage(sDir + "/" + sPage);
            if (sText.empty()) continue;
            ++nPages;
            std::string sOut;
            counts.Add(kUtf8, sText);
            if (bSimplified) {
                IconvConvert("GBK", "UTF-8", sText.data(), sText.size(), sOut);
                counts.Add(kGbk, sOut);
                sOut.clear();
                IconvConvert("UTF-16LE", "UTF-8", sText.data(), sText.size(), sOut);
                counts.Add(kWide, sOut);
            } else {
                IconvConvert("BIG5", "UTF-8", sText.data(), sText.size(), sOut);
                counts.Add(kBig5, sOut);
            }
        }
    }
    if (nPages == 0) std::fprintf(stderr, "warning: no manual pages under %s; detection will answer GBK\n", argv[1]);

    // Score of a pair for each encoding: the log ratio of its smoothed
    // frequency there to its mean frequency, scaled into -9..10.
    const double kAlpha = 0.5, kScale = 7.0;
    std::vector<CNode> nodes(1);
    for (int nPair = 0; nPair < 65536; ++nPair) {
        bool bSeen = false;
        for (int e = 0; e < kEncodings; ++e) bSeen = bSeen || counts.count[e][nPair] > 0;
        if (!bSeen) continue;
        double p[kEncodings], mean = 0;
        for (int e = 0; e < kEncodings; ++e) {
            p[e] = (counts.count[e][nPair] + kAlpha) / (counts.total[e] + kAlpha * 65536);
            mean += p[e] / kEncodings;
        }
        int nScore[kEncodings];
        for (int e = 0; e < kEncodings; ++e) {
            long v = std::lround(kScale * std::log(p[e] / mean));
            nScore[e] = static_cast<int>(std::max(-9L, std::min(10L, v)));
        }
        const std::string sPair{static_cast<char>(nPair >> 8), static_cast<char>(nPair & 0xFF)};
        nodes[Insert(nodes, sPair)].nScore = PackScores(nScore);
    }
    // Byte-order marks answer at once.
    nodes[Insert(nodes, "\xEF\xBB\xBF")].nScore = CODETRANS_UTF8 << 20;
    nodes[Insert(nodes, std::string("\xFF\xFE", 2))].nScore = CODETRANS_WIDE << 20;

    const std::vector<_stTrieElem_> da = BuildDoubleArray(nodes);
    const std::vector<uint16_t> gbk = BuildTable("GBK"), big5 = BuildTable("BIG5");

    CBinWriter writer;
    bool bOk = writer.Open(argv[2]) && writer.WriteArray(gbk.data(), gbk.size()) &&
               writer.WriteArray(big5.data(), big5.size()) && writer.Write(static_cast<int32_t>(da.size())) &&
               writer.WriteArray(da.data(), da.size()) && writer.Commit();
    if (!bOk) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("CodeTrans.model: %zu training pages, %zu states\n", nPages, da.size());
    return 0;
}
