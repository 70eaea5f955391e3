/*
 * Checks how texts become weighted term vectors. txt2Vec counts a text's terms into a map,
 * AddVector books that map under a class, and FeatureSelect ranks the terms by how well they tell
 * the classes apart; only then do TermText, Features and txt2VecFloat have something to answer
 * with. Most tests feed the same ten short texts, whose counts are small enough to follow by hand.
 * The rest save the selection under a file stem, load it back, damage it or print it as a report.
 */
#include "Utility/VSM.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "LayerSortData.h"
#include "MORVALE/API/KALPE_API.h"
#include "TestSupport.h"
#include "Utility/Global.h"

namespace {

class VSMTest : public layersorttest::SegmenterSuite {
protected:
    // Ten texts of ASCII words: class 0 holds apple (once as APPLE) and kiwi
    // (four texts), class 1 pear; banana is in all ten.
    static void AddTinyCorpus(CVSM& vsm)
    {
        // Terms are met in the order apple, banana, kiwi, pear, which gives pear the id 3 seen in
        // the report. They occur in 5, 10, 4 and 5 texts.
        for (int i = 0; i < 10; ++i) {
            const char* sText = i < 4 ? "apple banana kiwi" : i == 4 ? "APPLE banana" : "pear banana";
            // A new map for each text, because txt2Vec adds to whatever the map already holds.
            std::map<int, int> mapTF;
            vsm.txt2Vec(sText, mapTF, false);
            vsm.AddVector(mapTF, i < 5 ? 0 : 1);
        }
    }
};

TEST_F(VSMTest, TermFiltersAndCaseFolding)
{
    CVSM vsm;
    std::map<int, int> mapTF;
    // The two lengths sit on either side of the limit, and different letters keep the words apart.
    const std::string sLong(99, 'q'), sTooLong(100, 'z');
    // Apple, apple and APPLE are one term; a 6-byte number and a 100-byte
    // word are dropped, a 5-byte number and a 99-byte word kept.
    const std::string sText = "Apple apple APPLE\n12345\n123456\n" + sLong + "\n" + sTooLong + "\n";
    vsm.txt2Vec(sText.c_str(), mapTF, false);
    ASSERT_EQ(mapTF.size(), 3u);
    // The map is ordered by term id, and apple was met first, so begin() is apple with its three
    // spellings summed.
    EXPECT_EQ(mapTF.begin()->second, 3);
    // Counts already in the map are added to.
    EXPECT_EQ(vsm.txt2Vec("apple", mapTF, false), 3);
    EXPECT_EQ(mapTF.begin()->second, 4);
    // Makes the all-capitals form the last one seen, which is why the list below shows "aPPLE".
    vsm.txt2Vec("APPLE", mapTF, false);
    // The term list answers once completed by a selection run; it keeps the
    // last form, first letter lowered.
    vsm.FeatureSelect(1000, 0);
    std::vector<std::string> vecTerms;
    for (const auto& tf : mapTF) vecTerms.push_back(vsm.TermText(tf.first));
    EXPECT_EQ(vecTerms, (std::vector<std::string>{"aPPLE", "12345", sLong}));
}

TEST_F(VSMTest, KullbackLeiblerWeightsOfATinyCorpus)
{
    CVSM vsm;
    AddTinyCorpus(vsm);
    std::vector<std::unique_ptr<TrainingData>> vecData;
    // One training vector per text, with up to 1000 features allowed, far more than the corpus can
    // offer.
    ASSERT_EQ(vsm.GenerateVSM(vecData, 1000, 0), 10);
    // Worked out from the smoothed estimates: kiwi is in 4 texts only and
    // never qualifies; banana's class frequencies differ slightly.
    const auto& vecFeatures = vsm.Features();
    ASSERT_EQ(vecFeatures.size(), 3u);
    const struct {
        const char* sTerm;
        double dWeight;
    } kExpected[] = {{"pear", 1.0356312204839133}, {"aPPLE", 0.44766270256364216}, {"banana", 0.042318663704541154}};
    for (size_t i = 0; i < 3; ++i) {
        // Features are ranked by falling weight, and the rank is also the position in a text's
        // vector: pear 0, apple 1, banana 2.
        EXPECT_STREQ(vsm.TermText(vecFeatures[i].nTermID), kExpected[i].sTerm);
        EXPECT_NEAR(vecFeatures[i].dWeight, kExpected[i].dWeight, 1e-12);
    }
    EXPECT_EQ(vsm.GetFeatureSize(), 3u);
    // A text's vector: count x weight at the feature's index.
    float fValues[3];
    // The result counts the selected terms found: pear counts once despite its three occurrences,
    // and kiwi was not selected.
    EXPECT_EQ(vsm.txt2VecFloat("pear pear pear kiwi", fValues, true), 1);
    // Three occurrences times the weight 1.0356 give about 3.107.
    EXPECT_FLOAT_EQ(fValues[0], static_cast<float>(3 * 1.0356312204839133));
    EXPECT_EQ(fValues[1], 0.0f);
    EXPECT_EQ(vecData[0]->nClass, 0);
    // Text 0 holds apple once, so position 1 carries the bare weight.
    EXPECT_FLOAT_EQ(vecData[0]->fValue[1], static_cast<float>(0.44766270256364216));
    EXPECT_EQ(vecData[9]->nClass, 1);
    // No selected term: an all-zero vector.
    EXPECT_EQ(vsm.txt2VecFloat("kiwi melon", fValues, true), 0);
    EXPECT_EQ(fValues[0] + fValues[1] + fValues[2], 0.0f);
}

TEST_F(VSMTest, FeatureCountCutsTheRankedList)
{
    const struct {
        int nCount;
        size_t nKept;
    } kCases[] = {{2, 2}, {0, 0}, {50, 3}, {-1, 3}};
    // Three terms qualify. A count of 2 cuts the list, 50 changes nothing, 0 keeps none and -1
    // means no limit. Each case starts from a new CVSM, so no counts carry over.
    for (const auto& c : kCases) {
        CVSM vsm;
        AddTinyCorpus(vsm);
        vsm.FeatureSelect(c.nCount, 0);
        EXPECT_EQ(vsm.GetFeatureSize(), c.nKept) << c.nCount;
    }
}

TEST_F(VSMTest, EqualWeightsGoByTermIdAndOneClassGivesNothing)
{
    CVSM vsm;
    for (int i = 0; i < 10; ++i) {
        std::map<int, int> mapTF;
        vsm.txt2Vec(i < 5 ? "zeta" : "alpha", mapTF, false);
        vsm.AddVector(mapTF, i < 5 ? 0 : 1);
    }
    // Each word fills one class alone, five texts each, so the weights are equal. Zeta was met
    // first and has the lower id; room for one feature shows that the id decides and not the
    // alphabet.
    vsm.FeatureSelect(1, 0);
    ASSERT_EQ(vsm.GetFeatureSize(), 1u);
    EXPECT_STREQ(vsm.TermText(vsm.Features()[0].nTermID), "zeta");

    // Both words occur in six texts, more than the five that were enough for pear, so it is the
    // missing second class that leaves nothing to select. Saving the empty selection must still
    // work.
    CVSM single;
    for (int i = 0; i < 6; ++i) {
        std::map<int, int> mapTF;
        single.txt2Vec("zeta alpha", mapTF, false);
        single.AddVector(mapTF, 0);
    }
    single.FeatureSelect(1000, 0);
    EXPECT_EQ(single.GetFeatureSize(), 0u);
    EXPECT_TRUE(single.Save(s_pRoot->MakeFolder() + "single"));
}

TEST_F(VSMTest, SaveAndLoadKeepFeaturesAndVectors)
{
    const std::string sStem = s_pRoot->MakeFolder() + "round";
    CVSM vsm;
    AddTinyCorpus(vsm);
    vsm.FeatureSelect(1000, 0);
    ASSERT_TRUE(vsm.Save(sStem));
    // 16 + 4T + T + 4 + 8M + 4 + 12F with T = 4, M = F = 3.
    EXPECT_EQ(std::filesystem::file_size(sStem + ".sel"), 16u + 16 + 4 + 4 + 24 + 4 + 36);
    // The second round loads twice into one object, which must replace the features; appending
    // would make six.
    for (int nLoads = 1; nLoads <= 2; ++nLoads) {
        CVSM loaded;
        for (int i = 0; i < nLoads; ++i) ASSERT_TRUE(loaded.Load(sStem));
        ASSERT_EQ(loaded.GetFeatureSize(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(loaded.Features()[i].nTermID, vsm.Features()[i].nTermID);
            EXPECT_EQ(loaded.Features()[i].dWeight, vsm.Features()[i].dWeight);
        }
        // The texts cover three cases: only selected terms, a selected one beside kiwi, and no
        // known term.
        for (const char* sText : {"pear APPLE banana", "apple apple kiwi", "nothing"}) {
            float a[3], b[3];
            vsm.txt2VecFloat(sText, a, true);
            loaded.txt2VecFloat(sText, b, true);
            EXPECT_EQ(std::vector<float>(a, a + 3), std::vector<float>(b, b + 3)) << sText;
        }
        EXPECT_FALSE(loaded.IsOpen());
    }
}

TEST_F(VSMTest, DamagedSelectionFilesAreRefused)
{
    const std::string sStem = s_pRoot->MakeFolder() + "damaged";
    CVSM vsm;
    AddTinyCorpus(vsm);
    vsm.FeatureSelect(1000, 0);
    ASSERT_TRUE(vsm.Save(sStem));
    const std::string sGood = qvtest::ReadAll(sStem + ".sel");
    // Overwrites one 32-bit field in a copy of the good file, leaving the rest intact.
    auto withInt = [&](size_t nOffset, int32_t nValue) {
        std::string s = sGood;
        std::memcpy(&s[nOffset], &nValue, 4);
        return s;
    };
    // Layout: 4 counts, DF at 16, flags at 32, M at 36, pairs at 40, F at 64, features at 68.
    const struct {
        const char* sWhat;
        std::string sData;
    } kCases[] = {
        {"empty", ""},
        {"truncated", sGood.substr(0, sGood.size() - 1)},
        {"one byte more", sGood + "x"},
        {"negative term count", withInt(12, -1)},
        {"huge term count", withInt(12, 0x7fffffff)},
        {"huge index count", withInt(36, 0x10000000)},
        {"term id out of range", withInt(40, 1000000)},
        {"feature index out of range", withInt(44, 7)},
        {"feature term out of range", withInt(68, 4)},
        {"negative class count", withInt(0, -3)},
    };
    for (const auto& c : kCases) {
        // Only the .sel file is swapped and the dictionary stays good, so a refusal has to come
        // from the check of this file. Term ids run from 0 to 3 here, so 4 is the first one out of
        // range.
        qvtest::WriteAll(sStem + ".sel", c.sData);
        CVSM loaded;
        EXPECT_FALSE(loaded.Load(sStem)) << c.sWhat;
        EXPECT_EQ(loaded.GetFeatureSize(), 0u) << c.sWhat;
    }
    // A missing dictionary fails too.
    qvtest::WriteAll(sStem + ".sel", sGood);
    std::filesystem::remove(sStem + ".pdat");
    CVSM loaded;
    EXPECT_FALSE(loaded.Load(sStem));
}

TEST_F(VSMTest, FeatureReport)
{
    const std::string sFolder = s_pRoot->MakeFolder();
    CVSM vsm;
    AddTinyCorpus(vsm);
    vsm.FeatureSelect(1000, 0);
    ASSERT_TRUE(vsm.FeaturesOutput((sFolder + "report.txt").c_str()));
    const std::string sReport = qvtest::ReadAll(sFolder + "report.txt");
    EXPECT_EQ(sReport.rfind("<?xml version=\"1.0\" encoding=\"GBK\" standalone = \"yes\" ?>\r\n<br>", 0), 0u);
    // The total is apple 5, banana 10, kiwi 4 and pear 5; kiwi counts although it is not a
    // feature.
    EXPECT_NE(sReport.find("<TotalFreq>24</TotalFreq>"), std::string::npos);
    EXPECT_NE(sReport.find("<FeatureCount>3</FeatureCount>"), std::string::npos);
    // Pear has the highest weight and so comes first, in five texts with one occurrence each.
    EXPECT_NE(sReport.find("<No.>1</No.>&nbsp;<TermId>3</TermId>&nbsp;<Term>pear</Term>&nbsp;<DF>5</DF>&nbsp;<TF>5</TF>"
                           "&nbsp;<weight>1.035631</weight>"),
              std::string::npos);
    EXPECT_EQ(sReport.substr(sReport.size() - 16), "</Features>\n<br>");
    // After a load the file keeps no term frequencies.
    ASSERT_TRUE(vsm.Save(sFolder + "report"));
    CVSM loaded;
    ASSERT_TRUE(loaded.Load(sFolder + "report"));
    ASSERT_TRUE(loaded.FeaturesOutput((sFolder + "loaded.txt").c_str()));
    // The document frequency is saved and survives; the term frequency is not and reads 0.
    EXPECT_NE(qvtest::ReadAll(sFolder + "loaded.txt").find("<Term>pear</Term>&nbsp;<DF>5</DF>&nbsp;<TF>0</TF>"),
              std::string::npos);
    // The folder does not exist, so the file cannot be created, and the message must name the full
    // path.
    EXPECT_FALSE(vsm.FeaturesOutput((sFolder + "missing/report.txt").c_str()));
    EXPECT_EQ(g_sLastErrorMessage.str(), "Fail Write to file " + sFolder + "missing/report.txt");
}

}  // namespace
