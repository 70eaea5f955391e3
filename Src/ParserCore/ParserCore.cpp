/*
 * Loads the dictionaries and the filter list, turns added texts into one running token sequence
 * with an index, and frees it all again. fn_bInit must succeed before fn_bAddContent accepts a
 * text. Token positions run on across the texts of a batch, and m_vecDocOffset records where each
 * signed text ends, which is how a position is traced back to its document. A discovery run
 * consumes the batch but keeps the results, so the next text starts again at position 0.
 */
#include "ParserCore/ParserCore.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Utility/CodeTran.h"
#include "Utility/FileUtility.h"
#include "Utility/GBKChar.h"
#include "Utility/LexGlobal.h"
#include "Utility/PDAT.h"
#include "Utility/Unigram.h"
#include "Utility/WordList.h"
#include "Utility/PathUtility.h"

namespace {

// The integer a signature reads as, 0 when it is no number.
long long SignatureNumber(const std::string& s)
{
    if (s.empty() || !IsAllNum(s.c_str())) return 0;
    // strtoll stops at the largest long long, so numbers beyond it compare as equal.
    return std::strtoll(s.c_str(), nullptr, 10);
}

}  // namespace

bool CClasLess::operator()(const _st_sort_item& a, const _st_sort_item& b) const
{
    // Weights such as 2.000001 and 2.000003 count as equal, and then the higher index comes first.
    if (std::fabs(static_cast<double>(a.fWeight) - b.fWeight) < 0.000005) return a.nIndex > b.nIndex;
    return a.fWeight > b.fWeight;
}

bool CClasLess::operator()(const _st_DocDf& a, const _st_DocDf& b) const
{
    if (a.nDf != b.nDf) return a.nDf > b.nDf;
    // Between equal frequencies the larger number comes first, "120" before "99". If either
    // signature is no number or reads as 0, neither precedes the other and the stable sort keeps
    // their order.
    const long long x = SignatureNumber(a.sDoc);
    const long long y = x ? SignatureNumber(b.sDoc) : 0;
    return x && y && x > y;
}

CParserCore::~CParserCore()
{
    fn_vExit();
}

void CParserCore::SetError(const std::string& sMessage)
{
    m_sErrorMsg = sMessage.substr(0, 9999);
}

bool CParserCore::fn_bInit(const char* sFolder)
{
    // Drops an earlier load first, so the object can be initialised again.
    fn_vExit();
    std::string sDir;
    if (sFolder && *sFolder) {
        sDir = sFolder;
    } else {
        sDir = WorkingFolder();
    }
    m_nTokenCapacity = kFirstTokenCapacity;
    m_nTokenCount = 0;
    m_sErrorMsg.clear();
    auto fail = [&](const std::string& sMessage) {
        SetError(sMessage);
        // fn_vExit releases whatever was loaded so far but leaves m_sErrorMsg alone, so the
        // message set before it survives.
        fn_vExit();
        return false;
    };

    // An empty filter file fails like a missing one.
    const std::string sFilter = sDir + "/userfilterword.txt";
    std::string sContent;
    if (ReadFile(sFilter.c_str(), sContent, 0, 0, true) == 0) return fail(sFilter + " init failed!");
    // The added line ends let IsFiltered find the first and last lines like any other, and let the
    // loop below see the last line's end. Starting at 2 skips the leading pair; a file of "ab", an
    // empty line and "cd" enters "ab" and "cd".
    m_sFilterText = "\r\n" + sContent + "\r\n";
    for (size_t nFrom = 2, nEnd; (nEnd = m_sFilterText.find("\r\n", nFrom)) != std::string::npos; nFrom = nEnd + 2)
        if (nEnd > nFrom) m_setFilterWord.insert(m_sFilterText.substr(nFrom, nEnd - nFrom));

    const std::string sDict = sDir + "/Dict.pdat";
    m_pDict = std::make_unique<CPDAT>(0);
    if (!m_pDict->Load(sDict.c_str())) return fail(sDict + " init failed!");
    const std::string sWords = sDir + "/Dict.wordlist";
    m_pWordList = std::make_unique<CWordList>(false, nullptr);
    if (!m_pWordList->Load(sWords.c_str())) return fail(sWords + " init failed!");
    m_pStopUnigram = std::make_unique<CUnigram>(-1);
    if (!m_pStopUnigram->Load((sDir + "/stop.ung").c_str())) return fail("stop.ung init failed!");
    return true;
}

int CParserCore::WordClass(int32_t nTermID) const
{
    // The class is the frequency stored for the term in stop.ung. Without that table it is 0,
    // which no class rule tests for.
    return m_pStopUnigram ? m_pStopUnigram->GetFreq(nTermID) : 0;
}

bool CParserCore::fn_bAddContent(const char* sText, const char* sSignature, bool bGBK)
{
    if (!sSignature) {
        SetError("signature is null!");
        return false;
    }
    if (!IsLoaded()) {
        SetError("the dictionaries are not loaded!");
        return false;
    }
    std::string sConverted;
    if (!sText) sText = "";
    if (g_pCodeTranslator && !bGBK) sText = g_pCodeTranslator->CodeToGBK(sText, sConverted);
    m_sErrorMsg.clear();

    try {
        // ReleaseBatch drops the indexer, so the first text after a run comes through here and
        // opens a new batch.
        if (!m_pIndexer) {
            m_pIndexer = std::make_unique<CIndexerControl>(m_pDict.get(), false, true, m_nBlockSize,
                                                           m_pWordList.get());
            m_nTokenCapacity = kFirstTokenCapacity;
            m_nTokenCount = 0;
            m_vecTokens.clear();
            m_vecTokens.reserve(kFirstTokenCapacity);
        }
    } catch (const std::bad_alloc&) {
        m_pIndexer.reset();
        SetError("Reach the limit of add content.");
        return false;
    }

    const int n = m_pDict->MMSegment(sText, &m_pIDs, &m_nIDCapacity, &m_pSegBuf, &m_nSegBufSize, false, true, -1,
                                     '\t');
    if (n <= 0) {
        // A signed text without tokens is still recorded, with the end the batch already has: 49
        // after 50 tokens, -1 at the start.
        if (*sSignature) m_vecDocOffset.push_back({sSignature, m_nTokenCount - 1});
        return true;
    }
    if (static_cast<int64_t>(m_nTokenCount) + n >= m_nTokenCapacity) {
        // With a capacity of 100000, 99990 tokens held and 20 to come, this asks for 150020.
        // Positions are 32-bit, so a larger wish is refused before any token of the text is
        // stored.
        const int64_t nWanted = static_cast<int64_t>(m_nTokenCapacity) + n + 50000;
        bool bGrown = nWanted <= INT32_MAX;
        if (bGrown) {
            try {
                // The storage itself grows geometrically, so a long stream of
                // small texts is not copied over and over.
                if (static_cast<size_t>(nWanted) > m_vecTokens.capacity())
                    m_vecTokens.reserve(std::max<size_t>(static_cast<size_t>(nWanted), m_vecTokens.capacity() * 2));
            } catch (const std::bad_alloc&) {
                bGrown = false;
            }
        }
        if (!bGrown) {
            SetError("Reach the limit of add content!");
            printf("Reach the limit of add content!\n");
            return false;
        }
        m_nTokenCapacity = static_cast<int32_t>(nWanted);
    }

    for (int i = 0; i < n; ++i) {
        const int32_t nID = m_pIDs[i];
        // Unknown and class 1 tokens are stored too, though not indexed: positions must count
        // every token, or the left neighbours and the adjacency test in COMBINE would be off.
        m_vecTokens.push_back(nID);
        if (nID >= 0 && WordClass(nID) != 1) {
            // The last token of a text has no following word: -1, which
            // keeps phrases from running into the next text.
            const int32_t nNext = i + 1 < n ? m_pIDs[i + 1] : -1;
            m_pIndexer->indexing(nID, m_nTokenCount, nNext);
        }
        ++m_nTokenCount;
    }
    if (*sSignature) m_vecDocOffset.push_back({sSignature, m_nTokenCount - 1});
    // Tested only after the whole text is in, so a document is never split between two batches.
    // The run's own result is not passed on.
    if (m_nTokenCount > kAutoRunTokens) fn_bDoParser();
    return true;
}

bool CParserCore::fn_bBinaryFindDoc(int32_t nPos, int32_t& nStart, _st_DocOffset& doc) const
{
    // nOffset never decreases along the documents, so the owner is the first
    // document from nStart on whose last position is not below nPos (empty
    // documents after it share its offset and own nothing).
    if (nStart < 0 || static_cast<size_t>(nStart) >= m_vecDocOffset.size()) return false;
    // With offsets 9, 9, 24 and a search from 0, position 9 belongs to the first document and
    // position 10 to the third.
    auto it = std::lower_bound(m_vecDocOffset.begin() + nStart, m_vecDocOffset.end(), nPos,
                               [](const _st_DocOffset& d, int32_t p) { return d.nOffset < p; });
    if (it == m_vecDocOffset.end()) return false;
    nStart = static_cast<int32_t>(it - m_vecDocOffset.begin());
    doc = *it;
    return true;
}

void CParserCore::ReleaseBatch()
{
    m_pIndexer.reset();
    // Swapping with an empty vector gives the memory back, which clear would not. The results and
    // dictionaries are left for the next batch.
    std::vector<int32_t>().swap(m_vecTokens);
    m_vecDocOffset.clear();
    m_mapDocUsed.clear();
    m_nTokenCount = 0;
    m_nTokenCapacity = kFirstTokenCapacity;
}

void CParserCore::fn_vResetResult()
{
    m_vecRemainItem.clear();
    ReleaseBatch();
}

void CParserCore::fn_vExit()
{
    // The indexer holds plain pointers to the dictionary and the word list, so the batch has to go
    // before they are reset.
    fn_vResetResult();
    std::string().swap(m_sFilterText);
    m_setFilterWord.clear();
    m_pDict.reset();
    m_pWordList.reset();
    m_pStopUnigram.reset();
    // The pointers and sizes are zeroed together, so a repeated call is harmless and a later
    // segmentation starts without buffers.
    std::free(m_pIDs);
    m_pIDs = nullptr;
    m_nIDCapacity = 0;
    std::free(m_pSegBuf);
    m_pSegBuf = nullptr;
    m_nSegBufSize = 0;
}
