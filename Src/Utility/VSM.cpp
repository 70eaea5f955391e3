/*
 * Turns segmented texts into term counts, ranks the terms by how unevenly the classes use them,
 * and produces dense vectors of weighted counts. Work has two phases divided by m_bOpen: while it
 * is true, txt2Vec enters new terms and AddVector stores the training maps; FeatureSelect or Load
 * sets it to false, and from then on txt2Vec counts selected terms for classification. A feature's
 * position in m_vecFeature is also its slot in the output vector, and m_mapFeatureIndex leads from
 * the term id to that position, so the two and the flags in m_pSelected must change together.
 */
#include "Utility/VSM.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "MORVALE/API/KALPE_Shared.h"
#include "Utility/BinaryFile.h"
#include "Utility/Global.h"
#include "Utility/Log.h"

namespace {

// Includes the closing NUL, so the longest word counted has 99 bytes.
const size_t kMaxWordBytes = 100;

// Content words only: nouns, verbs, adjectives, numerals and strings.
bool IsTermTag(const char* sPOS) { return sPOS[0] && std::strchr("nvamx", sPOS[0]); }

// Counts are kept in 64 bits but written as int32: 3000000000 is stored as 2147483647. Only the
// upper side is limited.
int32_t Saturate(int64_t n) { return static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX)); }

void FileError(const std::string& sPath)
{
    WriteError("Fail open file ");
    WriteError(sPath);
}

}  // namespace

// AddWordInit has to run before the first AddWord that txt2Vec makes in training.
CVSM::CVSM() : m_pTermDict(new CPDAT(0)), m_pTermList(new CWordList(false, nullptr)) { m_pTermDict->AddWordInit(); }

CVSM::~CVSM() = default;

// Segments the text, filters the words, then looks each one up or adds it, depending on bClassify.
// Counts are added to what the map already holds, so several texts can share one map. A call that
// does not fit the phase, such as training after selection, counts nothing.
int CVSM::txt2Vec(const char* sText, std::map<int, int>& mapTermFreq, bool bClassify)
{
    if (!sText || !*sText) return static_cast<int>(mapTermFreq.size());
    std::vector<result_t> vecRecords;
    SegmentGBK(sText, vecRecords, true);
    const size_t nText = std::strlen(sText);
    char sWord[kMaxWordBytes];
    for (const result_t& r : vecRecords) {
        if (!IsTermTag(r.sPOS) || r.length <= 0 || static_cast<size_t>(r.length) >= kMaxWordBytes) continue;
        // The offsets are checked against the text length before the copy; the length test above
        // has already bounded the size of sWord.
        if (r.start < 0 || static_cast<size_t>(r.start) + r.length > nText) continue;
        std::memcpy(sWord, sText + r.start, r.length);
        sWord[r.length] = '\0';
        // Long numbers would fill the dictionary with one-off terms: "123456" is dropped, "12345"
        // is kept.
        if (sWord[0] >= '0' && sWord[0] <= '9' && r.length >= 6) continue;
        // The base form of an ASCII word: without English tables, the word
        // with its first letter lowered.
        if (sWord[0] >= 'A' && sWord[0] <= 'Z') sWord[0] = static_cast<char>(sWord[0] - 'A' + 'a');
        int nTerm = -1;
        if (bClassify) {
            if (m_bOpen) continue;
            nTerm = m_pTermDict->Find(sWord);
            // A word that is not found gives a negative id, which IsSelected also rejects.
            if (!IsSelected(nTerm)) continue;
        } else {
            if (!m_bOpen) continue;
            nTerm = m_pTermDict->AddWord(sWord, false);
            if (nTerm < 0) continue;
            // The list stores the text under the dictionary's id, which is how TermText gets from
            // an id back to the word.
            m_pTermList->AddWord(sWord, nTerm);
        }
        ++mapTermFreq[nTerm];
    }
    return static_cast<int>(mapTermFreq.size());
}

int CVSM::AddVector(const std::map<int, int>& mapTermFreq, int nClass)
{
    m_vecTfVector.push_back({mapTermFreq, nClass});
    ++m_mapClassDocCount[nClass];
    // This is the highest class id plus one, not the number of classes seen: ids 0 and 4 give 5.
    // The per-class arrays are indexed by class id and need that size.
    m_nClassCount = std::max(m_nClassCount, nClass + 1);
    return static_cast<int>(m_vecTfVector.size());
}

void CVSM::Feature_Stat()
{
    m_pDF.clear();
    m_pTF.clear();
    m_pClassFreq.clear();
    m_nTotalFreq = 0;
    m_nDocCount = static_cast<int64_t>(m_vecTfVector.size());
    m_nTermCount = m_pTermDict->GetItemCount();
    // Comparing classes needs at least two. Returning here leaves the arrays empty, which FS_KL
    // takes as a sign that there are no statistics.
    if (m_nTermCount <= 0 || m_nDocCount <= 0 || m_nClassCount <= 1) return;
    m_pDF.assign(m_nTermCount, 0);
    m_pTF.assign(m_nTermCount, 0);
    m_pClassFreq.assign(m_nClassCount, 0);
    std::printf("\nStart feature statistics...\n");
    int64_t nDoc = 0;
    for (const _tf_vector& vec : m_vecTfVector) {
        for (const auto& [nTerm, nFreq] : vec.mapTermFreq) {
            if (nTerm < 0 || nTerm >= m_nTermCount) continue;
            // A map holds each term once, so this counts texts while the next line counts
            // occurrences. A term found 3 times in one text and 2 times in another gets 2 here and
            // 5 there.
            ++m_pDF[nTerm];
            m_pTF[nTerm] += nFreq;
            m_nTotalFreq += nFreq;
            if (vec.nClass >= 0 && vec.nClass < m_nClassCount) m_pClassFreq[vec.nClass] += nFreq;
        }
        std::printf("%lld/%lld\r", static_cast<long long>(++nDoc), static_cast<long long>(m_nDocCount));
    }
}

// Weighs each term by the sum over classes of P(class|term) * log(P(term|class) / P(term)), with
// P(class|term) obtained by Bayes' rule. The counts come from Feature_Stat, which must run first.
// Terms in fewer than 5 texts are left out, as their class shares would rest on too little data.
void CVSM::FS_KL(int nFeatureCount)
{
    m_vecFeature.clear();
    m_mapFeatureIndex.clear();
    const int C = m_nClassCount, T = m_nTermCount;
    std::printf("\nStart feature selection...\n");
    if (m_pDF.empty() || m_pClassFreq.empty()) {  // no statistics: no term qualifies
        for (int t = 0; t < T; ++t) std::printf("%d/%d\r", t + 1, T);
        return;
    }
    const double N = static_cast<double>(m_nDocCount), F = static_cast<double>(m_nTotalFreq);
    std::vector<double> vecClassProb(C), vecClassDenom(C);
    for (int j = 0; j < C; ++j) {
        auto it = m_mapClassDocCount.find(j);
        const double D = it == m_mapClassDocCount.end() ? 0.0 : static_cast<double>(it->second);
        // The 0.01 gives a class without texts a small non-zero share. With 3 and 1 texts in two
        // classes the shares are 3.01/4.02 and 1.01/4.02, which still add up to 1.
        vecClassProb[j] = (D + 0.01) / (N + 0.01 * C);
        // T is above 0 here, so the divisor is not zero even for a class without occurrences.
        vecClassDenom[j] = static_cast<double>(m_pClassFreq[j]) + 0.01 * T;
    }
    // The occurrences of each qualifying term per class, term by term
    // (offsets into one array of (class, count) pairs).
    std::vector<size_t> vecStart(static_cast<size_t>(T) + 1, 0);
    // Each count goes one slot past its term, so that the running sum below turns counts into
    // start offsets.
    for (const _tf_vector& vec : m_vecTfVector)
        for (const auto& tf : vec.mapTermFreq)
            if (tf.first >= 0 && tf.first < T && m_pDF[tf.first] >= 5) ++vecStart[tf.first + 1];
    // Terms with 2, 0 and 3 entries give the offsets 0, 2, 2, 5; term t owns the entries from
    // vecStart[t] up to, but not including, vecStart[t + 1].
    for (int t = 0; t < T; ++t) vecStart[t + 1] += vecStart[t];
    std::vector<std::pair<int, int>> vecEntries(vecStart[T]);
    // A second copy serves as the write positions, because vecStart is needed unchanged for the
    // weighting.
    std::vector<size_t> vecFill(vecStart.begin(), vecStart.end() - 1);
    // The condition must match the counting pass exactly, or entries would spill into the next
    // term's range.
    for (const _tf_vector& vec : m_vecTfVector)
        for (const auto& tf : vec.mapTermFreq)
            if (tf.first >= 0 && tf.first < T && m_pDF[tf.first] >= 5)
                vecEntries[vecFill[tf.first]++] = {vec.nClass, tf.second};

    // One array serves all terms in turn and must be all zero when a term begins.
    std::vector<int64_t> vecClassTF(C, 0);
    for (int t = 0; t < T; ++t) {
        std::printf("%d/%d\r", t + 1, T);
        if (m_pDF[t] < 5) continue;
        for (size_t e = vecStart[t]; e < vecStart[t + 1]; ++e)
            if (vecEntries[e].first >= 0 && vecEntries[e].first < C) vecClassTF[vecEntries[e].first] += vecEntries[e].second;
        const double Pt = (static_cast<double>(m_pTF[t]) + 0.01) / (F + 0.01 * T);
        double dWeight = 0;
        for (int j = 0; j < C; ++j) {
            // Smoothing keeps Ptj above 0, so the logarithm is finite for a class that lacks the
            // term.
            const double Ptj = (static_cast<double>(vecClassTF[j]) + 0.01) / vecClassDenom[j];
            // With Pt 0.01 and two classes of share 0.5, a term at 0.02 in one and 0.0001 in the
            // other gets about 0.693 - 0.023 = 0.670. A term equally likely in both gets 0.
            dWeight += Ptj * vecClassProb[j] / Pt * std::log(Ptj / Pt);
        }
        // Clears just the classes this term touched, which costs less than wiping the array for
        // each term.
        for (size_t e = vecStart[t]; e < vecStart[t + 1]; ++e)
            if (vecEntries[e].first >= 0 && vecEntries[e].first < C) vecClassTF[vecEntries[e].first] = 0;
        if (dWeight > 0) m_vecFeature.push_back({t, dWeight});
    }
    // Equal weights go by term id, so the cut is the same on every run.
    std::sort(m_vecFeature.begin(), m_vecFeature.end(), [](const _feature_weight& a, const _feature_weight& b) {
        return a.dWeight != b.dWeight ? a.dWeight > b.dWeight : a.nTermID < b.nTermID;
    });
    if (nFeatureCount >= 0 && static_cast<size_t>(nFeatureCount) < m_vecFeature.size())
        m_vecFeature.resize(nFeatureCount);
    for (size_t i = 0; i < m_vecFeature.size(); ++i) {
        // Relies on FeatureSelect having sized m_pSelected to the term count before the call.
        m_pSelected[m_vecFeature[i].nTermID] = 1;
        // The rank after sorting and cutting becomes the slot in the output vector.
        m_mapFeatureIndex[m_vecFeature[i].nTermID] = static_cast<int>(i);
    }
}

// The order of the steps matters: the dictionary is completed before Feature_Stat reads its item
// count, and that count sizes the flags which FS_KL then sets.
void CVSM::FeatureSelect(int nFeatureCount, int /*nUnused*/)
{
    m_pSelected.clear();
    m_pTermDict->AddWordComplete();
    m_pTermList->AddWordComplete();
    m_bOpen = false;
    Feature_Stat();
    m_pSelected.assign(std::max(m_nTermCount, 0), 0);
    m_vecFeature.clear();
    // A training record holds kMaxFeatureCount values.
    if (nFeatureCount < 0 || nFeatureCount > kMaxFeatureCount) nFeatureCount = kMaxFeatureCount;
    // The limit is already settled here: -1 or 5000 both arrive as 1000, so no index can pass the
    // end of a training record.
    FS_KL(nFeatureCount);
}

int CVSM::GenerateVSM(std::vector<std::unique_ptr<TrainingData>>& vecData, int nFeatureCount, int nUnused)
{
    FeatureSelect(nFeatureCount, nUnused);
    for (const _tf_vector& vec : m_vecTfVector) {
        std::unique_ptr<TrainingData> pData(new TrainingData);
        pData->nClass = static_cast<int16_t>(vec.nClass);
        // The record starts zeroed, so the slots past the selected features stay 0.
        Vec2Float(vec.mapTermFreq, pData->fValue);
        vecData.push_back(std::move(pData));
    }
    // Records already in vecData before the call are included.
    return static_cast<int>(vecData.size());
}

bool CVSM::IsSelected(int nTermID) const
{
    // Before any selection the flag array is empty, so the size test makes every id unselected.
    return nTermID >= 0 && static_cast<size_t>(nTermID) < m_pSelected.size() && m_pSelected[nTermID];
}

int CVSM::Vec2Float(const std::map<int, int>& mapTermFreq, float* pValues) const
{
    // The caller's buffer must hold GetFeatureSize() floats. Clearing it first gives 0 to features
    // the text lacks.
    std::fill(pValues, pValues + GetFeatureSize(), 0.0f);
    int nSet = 0;
    for (const auto& [nTerm, nFreq] : mapTermFreq) {
        auto it = m_mapFeatureIndex.find(nTerm);
        if (it == m_mapFeatureIndex.end()) continue;
        // A term seen 3 times with weight 0.5 gives 1.5.
        pValues[it->second] = static_cast<float>(nFreq * m_vecFeature[it->second].dWeight);
        ++nSet;
    }
    return nSet;
}

int CVSM::txt2VecFloat(const char* sText, float* pValues, bool bClassify)
{
    std::map<int, int> mapTermFreq;
    txt2Vec(sText, mapTermFreq, bClassify);
    return Vec2Float(mapTermFreq, pValues);
}

int64_t CVSM::DocFreq(int nTermID) const
{
    return nTermID >= 0 && static_cast<size_t>(nTermID) < m_pDF.size() ? m_pDF[nTermID] : 0;
}

int64_t CVSM::TermFreq(int nTermID) const
{
    // After Load this gives 0 for every id, because the array is empty then.
    return nTermID >= 0 && static_cast<size_t>(nTermID) < m_pTF.size() ? m_pTF[nTermID] : 0;
}

// Writes the .sel file in the exact order in which Load reads it, so a change to either needs the
// same change in the other. With 10 terms and 2 features it takes 16 + 40 + 10 + 4 + 16 + 4 + 24 =
// 114 bytes.
bool CVSM::Save(const std::string& sStem)
{
    const std::string sSel = sStem + ".sel", sDict = sStem + ".pdat", sList = sStem + ".wordlist";
    CBinWriter out;
    if (!out.Open(sSel.c_str())) {
        FileError(sSel);
        return false;
    }
    const int32_t T = std::max(m_nTermCount, 0);
    out.Write<int32_t>(m_nClassCount);
    out.Write<int32_t>(Saturate(m_nTotalFreq));
    out.Write<int32_t>(Saturate(m_nDocCount));
    out.Write<int32_t>(T);
    for (int32_t t = 0; t < T; ++t) out.Write<int32_t>(Saturate(DocFreq(t)));
    for (int32_t t = 0; t < T; ++t) out.Write<uint8_t>(IsSelected(t) ? 1 : 0);
    out.Write<int32_t>(static_cast<int32_t>(m_mapFeatureIndex.size()));
    // The map iterates in ascending term id, an order Load insists on.
    for (const auto& [nTerm, nIndex] : m_mapFeatureIndex) {
        out.Write<int32_t>(nTerm);
        out.Write<int32_t>(nIndex);
    }
    out.Write<int32_t>(static_cast<int32_t>(m_vecFeature.size()));
    // Written field by field: 4 + 8 bytes make the 12 that Load expects, whereas the struct in
    // memory may hold padding.
    for (const _feature_weight& f : m_vecFeature) {
        out.Write<int32_t>(f.nTermID);
        out.Write<double>(f.dWeight);
    }
    if (!out.Commit()) {
        FileError(sSel);
        return false;
    }
    // Needed for a save without a preceding FeatureSelect, when the dictionary may still be taking
    // words.
    m_pTermDict->AddWordComplete();
    if (!m_pTermDict->Save(sDict.c_str())) {
        FileError(sDict);
        return false;
    }
    m_pTermList->AddWordComplete();
    if (!m_pTermList->Save(sList.c_str())) {
        FileError(sList);
        return false;
    }
    return true;
}

// Reads all three files into locals and replaces the members after the last check, so a refused
// load leaves the current model in use.
bool CVSM::Load(const std::string& sStem)
{
    const std::string sSel = sStem + ".sel", sDict = sStem + ".pdat", sList = sStem + ".wordlist";
    CBinReader in;
    if (!in.Open(sSel.c_str())) {
        FileError(sSel);
        return false;
    }
    int32_t nClassCount = 0, nTotalFreq = 0, nDocCount = 0, T = 0, M = 0, F = 0;
    std::vector<int32_t> vecDF;
    std::vector<uint8_t> vecSelected;
    // The chain stops at the first failure, so the arrays are read with a count that was accepted.
    // The sizes given to ReadCount are bytes per item: 4 + 1 for a term's frequency and flag, 8
    // for an index pair.
    bool bOk = in.Read(nClassCount) && in.Read(nTotalFreq) && in.Read(nDocCount) && in.ReadCount(T, 5) &&
               nClassCount >= 0 && nTotalFreq >= 0 && nDocCount >= 0 && in.ReadArray(vecDF, T) &&
               in.ReadArray(vecSelected, T) && in.ReadCount(M, 8);
    std::vector<std::pair<int32_t, int32_t>> vecIndex;
    for (int32_t i = 0; bOk && i < M; ++i) {
        int32_t nTerm = 0, nIndex = 0;
        bOk = in.Read(nTerm) && in.Read(nIndex);
        vecIndex.push_back({nTerm, nIndex});
    }
    // The rest of the file must be exactly F records, so trailing bytes are refused as well.
    bOk = bOk && in.ReadCount(F, 12) && in.Left() == static_cast<size_t>(F) * 12;
    std::vector<_feature_weight> vecFeature;
    for (int32_t i = 0; bOk && i < F; ++i) {
        _feature_weight f;
        // The term id is later used as an index into vecSelected and the weight goes into every
        // vector, so an id out of range, a NaN or an infinity is refused.
        bOk = in.Read(f.nTermID) && in.Read(f.dWeight) && f.nTermID >= 0 && f.nTermID < T && std::isfinite(f.dWeight);
        vecFeature.push_back(f);
    }
    // The index map must name every selected term once, in ascending term
    // order, each pointing at its own feature.
    bOk = bOk && M == F && F <= kMaxFeatureCount;
    // Marks the features already claimed, so that two terms cannot share a slot.
    std::vector<uint8_t> vecIndexed(bOk ? F : 0, 0);
    size_t nFlags = 0;
    for (int32_t t = 0; bOk && t < T; ++t) {
        if (vecSelected[t] > 1 || vecDF[t] < 0) bOk = false;
        // With flags limited to 0 and 1, the sum is the number of selected terms.
        nFlags += vecSelected[t];
    }
    for (int32_t i = 0; bOk && i < M; ++i) {
        const auto [nTerm, nIndex] = vecIndex[i];
        // Strictly rising ids rule out a repeated term. Together with M == F and the marks, this
        // pairs terms and features one to one.
        bOk = nTerm >= 0 && nTerm < T && (i == 0 || nTerm > vecIndex[i - 1].first) && nIndex >= 0 && nIndex < F &&
              !vecIndexed[nIndex] && vecFeature[nIndex].nTermID == nTerm && vecSelected[nTerm] == 1;
        if (bOk) vecIndexed[nIndex] = 1;
    }
    // The pairs were checked against the flags, and this checks the other way: 3 flags with 2
    // pairs means a selected term without a feature.
    if (!bOk || nFlags != static_cast<size_t>(M)) {
        WriteError("Bad feature selection file ");
        WriteError(sSel);
        return false;
    }
    std::unique_ptr<CPDAT> pDict(new CPDAT(0));
    if (!pDict->Load(sDict.c_str())) {
        FileError(sDict);
        return false;
    }
    std::unique_ptr<CWordList> pList(new CWordList(false, nullptr));
    if (!pList->Load(sList.c_str())) {
        FileError(sList);
        return false;
    }
    m_pTermDict = std::move(pDict);
    m_pTermList = std::move(pList);
    // The loaded model classifies at once; training calls to txt2Vec add nothing from here on.
    m_bOpen = false;
    m_nClassCount = nClassCount;
    m_nTotalFreq = nTotalFreq;
    m_nDocCount = nDocCount;
    m_nTermCount = T;
    m_pDF.assign(vecDF.begin(), vecDF.end());
    m_pTF.clear();  // the file keeps no term frequencies
    m_pClassFreq.clear();
    m_pSelected = std::move(vecSelected);
    m_vecFeature = std::move(vecFeature);
    m_mapFeatureIndex.clear();
    for (const auto& [nTerm, nIndex] : vecIndex) m_mapFeatureIndex[nTerm] = nIndex;
    return true;
}

// Lists the features in slot order, numbered from 1, so No. 1 is slot 0 and has the highest weight
// after a selection.
bool CVSM::FeaturesOutput(const char* sFilename) const
{
    FILE* fp = sFilename ? std::fopen(sFilename, "w") : nullptr;
    if (!fp) {
        FailWithHostText("Fail Write to file ", sFilename ? sFilename : "");
        return false;
    }
    std::fprintf(fp,
                 "<?xml version=\"1.0\" encoding=\"GBK\" standalone = \"yes\" ?>\r\n<br>特征选择结果：<Features><br>\n"
                 "总词频：<TotalFreq>%d</TotalFreq>\n<br>特征总数：<FeatureCount>%d</FeatureCount>\n<br>",
                 Saturate(m_nTotalFreq), static_cast<int>(m_vecFeature.size()));
    std::fputs("特征编号&nbsp;特征ID&nbsp;特征用词&nbsp;特征文档频率&nbsp;特征词频&nbsp;特征权重<br>", fp);
    for (size_t i = 0; i < m_vecFeature.size(); ++i) {
        const _feature_weight& f = m_vecFeature[i];
        std::fprintf(fp,
                     "\t<feature>\n\t\t<No.>%d</No.>&nbsp;<TermId>%d</TermId>&nbsp;<Term>%s</Term>&nbsp;<DF>%d</DF>"
                     "&nbsp;<TF>%d</TF>&nbsp;<weight>%lf</weight>&nbsp;\n</feature>\n<br>",
                     static_cast<int>(i + 1), f.nTermID, TermText(f.nTermID), Saturate(DocFreq(f.nTermID)),
                     Saturate(TermFreq(f.nTermID)), f.dWeight);
    }
    std::fputs("</Features>\n<br>", fp);
    // A failed write shows up either in the error flag, read while the stream is open, or when
    // fclose flushes the rest.
    const bool bOk = !std::ferror(fp);
    if (std::fclose(fp) != 0 || !bOk) {
        FailWithHostText("Fail Write to file ", sFilename);
        return false;
    }
    return true;
}
