#ifndef QV_CLUSTER_API_CLUSTER_H
#define QV_CLUSTER_API_CLUSTER_H

// The clustering library's process-wide state, and the cluster builder
// behind CLUS_GetLatestResultE.

#include <cstdint>
#include <map>
#include <string>

#include "ParserCore/ParserCore.h"

// Exported under these plain names (C linkage), defined in QVCluster.cpp.
#define QV_EXPORT_DATA __attribute__((visibility("default")))
extern "C" {
// Receives every added document; its phrases seed the clusters.
extern QV_EXPORT_DATA CParserCore theParserCore;
// Refilled with each cluster's documents to find the cluster's own phrases.
extern QV_EXPORT_DATA CParserCore theSecondParserCore;
extern QV_EXPORT_DATA int32_t nClusParameter;  // most clusters per result
extern QV_EXPORT_DATA int32_t nDocParameter;   // most documents per cluster
extern QV_EXPORT_DATA std::string sOutputResult;
}

// The work of the C functions of the same names (CLUS_Init is ClusterInit,
// CLUS_GetLatestResultE ClusterResultText, CLUS_GetLatestResult
// ClusterWriteResult); each takes the library's lock.
int ClusterInit(const char* sDataPath, int nEncoding);
bool ClusterSetParameter(int nMaxClus, int nMaxDoc);
bool ClusterAddContent(const char* sText, const char* sSignature);
bool ClusterAddFile(const char* sFilename);
const char* ClusterResultText(const char* sFolder);
bool ClusterWriteResult(const char* sResultFile, const char* sFolder);
void ClusterCleanData();
void ClusterExit();

// The file a signature of CLUS_AddFile was read from, for the copies into
// cluster folders; bDoubleByte when the name is GBK.
struct ClusterFileSource {
    std::string sPath;
    bool bDoubleByte = false;
};
std::map<std::string, ClusterFileSource>& ClusterFileSources();

// The encoding of the host's texts: 0 GBK, 1 UTF-8, 2 Big5 (from the
// translator in force).
int HostTextEncoding();
// Length of the longest prefix of the first nLen bytes of s that has at most
// nMax bytes and ends on a character boundary of the encoding.
size_t HostPrefixLength(const char* s, size_t nLen, size_t nMax, int nEncoding);

// Runs discovery on theParserCore, builds the clusters, writes the XML into
// sOutputResult and, when sFolder is not null, makes the cluster folders
// with the documents' files.
void BuildClusterResult(const char* sFolder);

// Text for an XML element in the encoding nEncoding: sequences that are not
// characters of it and bytes XML 1.0 forbids become blanks; & < > escaped.
std::string XmlElementText(const std::string& sText, int nEncoding);
// One path component from a folder name in the encoding: separators,
// control bytes and ".." replaced, cut to nMaxBytes at a character boundary.
std::string SafeFolderName(const std::string& sName, int nEncoding, size_t nMaxBytes);

#endif
