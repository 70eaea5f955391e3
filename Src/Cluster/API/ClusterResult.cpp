// Cluster building: one cluster per seed phrase of theParserCore, described
// by the phrases that theSecondParserCore finds in the seed's documents
// alone; the clusters as XML, and optionally as folders of the documents'
// files.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <vector>

#include "Cluster/API/Cluster.h"
#include "CodeTrans/CodeTrans.h"
#include "CodeTrans/Iconv.h"
#include "Utility/CodeTran.h"
#include "Utility/FileUtility.h"
#include "Utility/GBKChar.h"
#include "Utility/LexGlobal.h"
#include "Utility/WordList.h"

namespace {

// The seed stands in the label besides these, so a label has at most ten phrases.
constexpr int kMaxClusterPhrases = 9;
constexpr size_t kCopyBuffer = 10240;

enum { kGBK = 0, kUTF8 = 1, kBig5 = 2 };

// One finished cluster: where its fragment is and how many documents it lists.
struct _st_ClusOutput {
    // Position in vecFragments. Sorting moves only these small records, and the fragments stay
    // where they are.
    int32_t nIndex;
    int32_t nDocNum;
};

// More documents first.
struct CClusLess {
    bool operator()(const _st_ClusOutput& a, const _st_ClusOutput& b) const { return a.nDocNum > b.nDocNum; }
};

// Byte length of the character at s (n bytes left) in the encoding; 0 when
// the bytes there are no whole character of it.
size_t CharLength(const unsigned char* s, size_t n, int nEncoding)
{
    // A test of the byte pattern only; whether the code is assigned to a character is left to
    // iconv in XmlElementText.
    if (s[0] < 0x80) return 1;
    if (nEncoding == kUTF8) {
        // Lead bytes 0x80 to 0xC1 give 0: they are continuation bytes or could only start overlong
        // forms. Above 0xF4 lie values past the end of Unicode.
        const size_t k = s[0] >= 0xF0 ? 4 : s[0] >= 0xE0 ? 3 : s[0] >= 0xC2 ? 2 : 0;
        if (!k || k > n || s[0] > 0xF4) return 0;
        for (size_t i = 1; i < k; ++i)
            if ((s[i] & 0xC0) != 0x80) return 0;
        return k;
    }
    // GBK and Big5 share this test: lead 0x81 to 0xFE, trail 0x40 to 0xFE without 0x7F.
    return n >= 2 && s[0] != 0x80 && s[0] != 0xFF && s[1] >= 0x40 && s[1] != 0x7F && s[1] != 0xFF ? 2 : 0;
}

const char* IconvName(int nEncoding)
{
    return nEncoding == kUTF8 ? "UTF-8" : nEncoding == kBig5 ? "BIG5" : "GBK";
}

// Must agree with HostTextEncoding for the types 1 to 5 that ClusterInit loads; otherwise the XML
// header would name another encoding than the one its text was checked in.
const char* DeclaredEncoding()
{
    if (!g_pCodeTranslator) return "gbk";
    switch (g_pCodeTranslator->GetEncodeType()) {
    case 1:
    case 4:
    case 5:
        return "utf-8";
    case 2:
        return "big5";
    default:
        return "gbk";
    }
}

// The host's form of a GBK text.
std::string ToHost(const std::string& sGBK)
{
    if (!g_pCodeTranslator) return sGBK;
    std::string sOut;
    g_pCodeTranslator->GBKToCode(sGBK.c_str(), sOut);
    return sOut;
}

// The part after the last '/' or '\' (a '\' that trails a double-byte
// character is no separator).
std::string LastPathPart(const std::string& sPath, bool bDoubleByte)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sPath.data());
    size_t nStart = 0;
    for (size_t i = 0; i < sPath.size();) {
        // Both bytes are stepped over together, so in 0x81 0x5C the second byte is not taken for a
        // backslash. A lone high byte at the end is passed as a single byte.
        if (bDoubleByte && p[i] >= 0x81 && i + 1 < sPath.size()) {
            i += 2;
            continue;
        }
        if (p[i] == '/' || p[i] == '\\') nStart = i + 1;
        ++i;
    }
    // Without a separator this is the whole path; after a trailing separator it is empty, which
    // CopyDocument turns away.
    return sPath.substr(nStart);
}

// Compares device and inode, so two spellings of a path or a link to the file still match. If
// either file does not exist the answer is false, and the copy to a new target goes ahead.
bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Copies a document's file into the cluster folder; best effort.
void CopyDocument(const std::string& sSignature, const std::string& sClusterDir)
{
    ClusterFileSource source;
    auto it = ClusterFileSources().find(sSignature);
    if (it != ClusterFileSources().end()) {
        source = it->second;
    } else {
        // No file was recorded for this signature, as with texts from CLUS_AddContent, so the
        // signature itself is tried as a file name.
        source.bDoubleByte = GetAnsiFilename(sSignature.c_str(), source.sPath, false) || HostTextEncoding() != kUTF8;
    }
    const std::string sName = LastPathPart(source.sPath, source.bDoubleByte);
    // None of these names a file inside the cluster folder.
    if (sName.empty() || sName == "." || sName == "..") return;
    const std::string sTarget = sClusterDir + "/" + sName;
    // Copying would otherwise read and write one and the same file.
    if (SameFile(source.sPath, sTarget)) return;
    FileCopy(source.sPath.c_str(), sTarget.c_str(), kCopyBuffer);
}

// The ids mean something only in the word list they were made with, so words must be that of the
// core that holds doc. The words are joined without separators.
std::string RebuildText(const _st_Doc& doc, const CWordList& words)
{
    std::string s;
    for (int32_t id : doc.vecTermID) s += words.GetWord(id);
    return s;
}

}  // namespace

int HostTextEncoding()
{
    if (!g_pCodeTranslator) return kGBK;
    const int nCode = g_pCodeTranslator->GetEncodeType();
    return nCode == 2 ? kBig5 : nCode == 3 ? kGBK : kUTF8;
}

size_t HostPrefixLength(const char* s, size_t nLen, size_t nMax, int nEncoding)
{
    if (nLen <= nMax) return nLen;
    // Big5 goes this way too, as its characters also take one or two bytes.
    if (nEncoding != kUTF8) return GBKPrefixLength(s, nLen, nMax);
    // s[n] is the first byte to be dropped; while it is a continuation byte, its character began
    // earlier and must go as a whole. With two three-byte characters and nMax 4, n moves from 4 to
    // 3. Reading s[nMax] is within the text because nLen is greater.
    size_t n = nMax;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return n;
}

std::string XmlElementText(const std::string& sText, int nEncoding)
{
    // iconv decides what the declared encoding's readers will accept.
    std::string sValid;
    // Source and target encoding are the same, so valid text passes unchanged and only what iconv
    // rejects is replaced by a blank.
    ThreadIconv(IconvName(nEncoding), IconvName(nEncoding))
        .Convert(sText.data(), sText.size(), sValid, " ",
                 nEncoding == kUTF8 ? CIconv::kSkipUtf8Char : CIconv::kSkipGbkChar);
    std::string sOut;
    sOut.reserve(sValid.size() + 16);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sValid.data());
    for (size_t i = 0; i < sValid.size();) {
        const unsigned char c = p[i];
        if (c >= 0x80) {
            // Characters are copied whole, so the second byte of a pair never reaches the ASCII
            // tests below. Only UTF-8 yields a length of 3, which keeps the test for U+FFFE and
            // U+FFFF away from GBK and Big5.
            size_t k = CharLength(p + i, sValid.size() - i, nEncoding);
            // U+FFFE and U+FFFF are no XML characters.
            const bool bNonChar = k == 3 && c == 0xEF && p[i + 1] == 0xBF && p[i + 2] >= 0xBE;
            if (!k || bNonChar) {
                sOut += ' ';
                i += k ? k : 1;
                continue;
            }
            sOut.append(sValid, i, k);
            i += k;
            continue;
        }
        if (c == '&')
            sOut += "&amp;";
        else if (c == '<')
            sOut += "&lt;";
        else if (c == '>')
            sOut += "&gt;";
        else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            sOut += ' ';
        else
            sOut += static_cast<char>(c);
        ++i;
    }
    return sOut;
}

std::string SafeFolderName(const std::string& sName, int nEncoding, size_t nMaxBytes)
{
    std::string sOut;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sName.data());
    for (size_t i = 0; i < sName.size();) {
        // The encoding matters because a double-byte character may have 0x5C as its second byte,
        // which must not be replaced. A byte that forms no character counts as one byte.
        size_t k = p[i] < 0x80 ? 1 : CharLength(p + i, sName.size() - i, nEncoding);
        if (k == 0) k = 1;
        // Stops before a character that would not fit whole, so the name can end up shorter than
        // nMaxBytes.
        if (sOut.size() + k > nMaxBytes) break;
        // A dot is replaced when another dot stands beside it: "a..b" becomes "a__b", while "a.b"
        // stays. The neighbours are read from the input, so a dot already replaced still counts
        // for the next one.
        if (k == 1 && (p[i] == '/' || p[i] == '\\' || p[i] < 0x20 || p[i] == 0x7F ||
                       (p[i] == '.' && ((i + 1 < sName.size() && p[i + 1] == '.') || (i > 0 && p[i - 1] == '.')))))
            sOut += '_';
        else
            sOut.append(sName, i, k);
        i += k;
    }
    return sOut;
}

void BuildClusterResult(const char* sFolder)
{
    // An empty name is no folder: joined with "/" it would name the root.
    if (sFolder && !*sFolder) sFolder = nullptr;
    theParserCore.fn_bDoParser();
    const std::vector<_st_remain_item>& vecSeeds = theParserCore.m_vecRemainItem;
    // nClusParameter is exported data that a host can set directly; without the max a negative
    // value would turn into a huge size_t.
    const size_t n = std::min(vecSeeds.size(), static_cast<size_t>(std::max(nClusParameter, 0)));
    const int nEncoding = HostTextEncoding();
    size_t nNameMax = NAME_MAX;
    if (sFolder) {
        // The file system under sFolder may allow shorter names than NAME_MAX. On an error or
        // where there is no limit pathconf gives -1, and NAME_MAX stays.
        const long nLimit = pathconf(sFolder, _PC_NAME_MAX);
        if (nLimit > 0) nNameMax = static_cast<size_t>(nLimit);
    }

    std::vector<std::string> vecFragments;
    std::vector<_st_ClusOutput> vecClusters;
    for (size_t i = 0; i < n; ++i) {
        const _st_remain_item& seed = vecSeeds[i];
        if (seed.mapDoc.empty()) continue;
        // The carriage return lets each number overwrite the last on a terminal; without a newline
        // the output has to be flushed by hand.
        printf("%d\r", static_cast<int>(i));
        fflush(stdout);

        // Without the reset, phrases from the previous cluster's documents would count here as
        // well.
        theSecondParserCore.fn_vResetResult();
        // The documents keep their signatures, so what the second core finds leads back to the
        // same documents and their files.
        for (const auto& d : seed.mapDoc)
            theSecondParserCore.fn_bAddContent(RebuildText(d.second, *theParserCore.m_pWordList).c_str(),
                                               d.first.c_str(), true);
        theSecondParserCore.fn_bDoParser();

        std::string sLabel = seed.sItem + " ";
        std::map<std::string, _st_Doc> mapDocs;
        // These point into theSecondParserCore's results and end with its reset in the next round.
        std::vector<const std::string*> vecAccepted;
        for (const _st_remain_item& q : theSecondParserCore.m_vecRemainItem) {
            if (static_cast<int>(vecAccepted.size()) >= kMaxClusterPhrases) break;
            // A phrase that contains an accepted one or lies within it is passed over, and the
            // earlier one wins: once "AB" is in, neither "ABC" nor "B" follows.
            bool bOverlaps = false;
            for (const std::string* a : vecAccepted)
                bOverlaps = bOverlaps || q.sItem.find(*a) != std::string::npos || a->find(q.sItem) != std::string::npos;
            if (bOverlaps) continue;
            vecAccepted.push_back(&q.sItem);
            // The seed already opens the label. When it is found again it still takes one of the
            // nine places and contributes its documents.
            if (q.sItem != seed.sItem) sLabel += q.sItem + " ";
            // A document's frequencies are summed over the accepted phrases: 3 from one and 2 from
            // another make 5.
            for (const auto& d : q.mapDoc) {
                auto it = mapDocs.find(d.first);
                if (it != mapDocs.end())
                    it->second.nFreq += d.second.nFreq;
                else
                    mapDocs.emplace(d.first, d.second);
            }
        }

        std::vector<_st_DocDf> vecDocs;
        // If the second core finds no phrase with documents, the seed's own documents stand in.
        for (const auto& d : mapDocs.empty() ? seed.mapDoc : mapDocs) vecDocs.push_back({d.first, d.second.nFreq});
        std::stable_sort(vecDocs.begin(), vecDocs.end(), CClasLess());
        // One count serves the folder name, the num attribute and the ranking of clusters, so it
        // is taken after the cut to nDocParameter.
        const size_t nDocs = std::min(vecDocs.size(), static_cast<size_t>(std::max(nDocParameter, 0)));
        const std::string sHostLabel = ToHost(sLabel);

        std::string sClusterDir;
        if (sFolder) {
            std::string sName = "DocCount-" + std::to_string(nDocs) + "-" + sHostLabel;
            if (!sName.empty() && sName.back() == ' ') sName.pop_back();
            // The whole name is made safe, so a separator in a phrase cannot open a subfolder. A
            // long label is cut at its end, and the count in front survives.
            sClusterDir = std::string(sFolder) + "/" + SafeFolderName(sName, nEncoding, nNameMax);
            // The result is not checked: a folder that already exists is used as it is.
            mkdir(sClusterDir.c_str(), 0755);
        }

        std::string sFragment = "\n\t<feature>" + XmlElementText(sHostLabel, nEncoding) + "</feature>";
        sFragment += "\n\t<docs num=\"" + std::to_string(nDocs) + "\">";
        for (size_t k = 0; k < nDocs; ++k) {
            sFragment += "\n\t\t<doc>";
            if (sFolder) CopyDocument(vecDocs[k].sDoc, sClusterDir);
            // Signatures are already in the host's encoding, unlike the label, which had to go
            // through ToHost first.
            sFragment += XmlElementText(vecDocs[k].sDoc, nEncoding) + "</doc>";
        }
        sFragment += "\n\t</docs>";
        // Pushed before the fragment, so the current size is the index the fragment is about to
        // get.
        vecClusters.push_back({static_cast<int32_t>(vecFragments.size()), static_cast<int32_t>(nDocs)});
        vecFragments.push_back(std::move(sFragment));
    }
    // Clusters with equally many documents keep the order of their seeds. The ids written below
    // are ranks in this order.
    std::stable_sort(vecClusters.begin(), vecClusters.end(), CClusLess());

    sOutputResult = "<?xml version=\"1.0\" encoding=\"";
    sOutputResult += DeclaredEncoding();
    // The seeds looked at, written before any is built: a seed without
    // documents gives no cluster, so more may be counted than follow.
    sOutputResult += "\" standalone=\"yes\" ?>\n<QVCluster-Result>\n\n<clusnum>" + std::to_string(n) +
                     "</clusnum>\n";
    for (size_t k = 0; k < vecClusters.size(); ++k) {
        sOutputResult += "\n<clus id=\"" + std::to_string(k + 1) + "\">";
        sOutputResult += vecFragments[vecClusters[k].nIndex];
        sOutputResult += "\n</clus>\n";
    }
    sOutputResult += "\n</QVCluster-Result>\n";
}
