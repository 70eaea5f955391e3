// Candidate records, neighbour lists and scanning of the keyword finder.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "KeyWordFixture.h"
#include "TestSupport.h"
#include "Utility/Global.h"
#include "Utility/PDAT.h"
#include "Utility/Unigram.h"

using kwtest::Doc;
using kwtest::HandleOf;

namespace {

// The boundary word of the finder. The first scan of a batch is expected to put it at handle 0,
// and line breaks and overlong records are stored as it too.
const char* const kMark = "末##末";

// The small core dictionary most tests build their Engine on. The Engine must exist before a Doc
// is filled, because Doc::Add takes each word_ID from g_pCoreDict and falls back to -1 without it.
std::vector<std::pair<std::string, int>> Words()
{
    return {{"经济", 5}, {"发展", 5}, {"机器", 3}, {"学习", 3}, {"中国", 4}, {"。", 1}};
}

}  // namespace

// The constructor alone decides the stop flag and the starting weight from word and tag. The cases
// pin down letter case: "keyword" and "KEYx" both give 1000 and "vshi" stops in either case, while
// a capital "U" does not stop as "u" does. An empty tag is no reason to stop, and "<b>" is stopped
// in spite of its noun tag.
TEST(KeyWordRecords, StopWordRulesOfTheCandidate)
{
    struct Case {
        const char* word;
        const char* pos;
        bool stop;
        double weight;
    } cases[] = {
        {"的", "u", true, 0},      {"，", "w", true, 0},        {"和", "c", true, 0},
        {"他", "r", true, 0},      {"<b>", "n", true, 0},       {"经济", "n", false, 0},
        {"词", "keyword", false, 1000}, {"词", "KEYx", false, 1000}, {"是", "vshi", true, 0},
        {"是", "VShi", true, 0},   {"词", "", false, 0},        {"词", "U", false, 0},
    };
    for (const Case& c : cases) {
        _tWordAV w(c.word, c.pos, 11, 1);
        EXPECT_EQ(c.stop, w.is_stopword) << c.word << "/" << c.pos;
        EXPECT_EQ(c.weight, w.weight) << c.word << "/" << c.pos;
    }
}

TEST(KeyWordRecords, NeighbourEntropyAndLengthDamping)
{
    _tWordAV w("经济", "n", 11, 1);  // 4 bytes: no damping
    // Neighbour counts are divided by this frequency. The two left neighbours have a share of 2/4
    // each, and the right one has 4/4, which adds no entropy.
    w.freq = 4;
    w.vecLV = {{1, 2}, {2, 2}};
    w.vecRV = {{3, 4}};
    // 0 + min(2, 1) + 1 - 2 x 0.5 ln 0.5 - 1 ln 1
    EXPECT_NEAR(2.0 + std::log(2.0), w.ComputeAVEntropy(), 1e-12);

    _tWordAV one("经", "n", 11, 1);  // 2 bytes: divided by 3
    one.freq = 4;
    one.vecLV = w.vecLV;
    one.vecRV = w.vecRV;
    EXPECT_NEAR((2.0 + std::log(2.0)) / 3, one.ComputeAVEntropy(), 1e-12);

    // The two conditions for a merged word are tried one at a time. The first call has four
    // neighbours but a single occurrence; the second has two occurrences but, after the pop, two
    // neighbours on the left and one on the right. Either shortage gives -1.
    _tWordAV merged("机器学习", "n_new", 32, 2);
    merged.freq = 1;
    merged.vecLV = {{1, 1}, {2, 1}};
    merged.vecRV = {{3, 1}, {4, 1}};
    EXPECT_EQ(-1.0, merged.ComputeAVEntropy());  // seen once
    merged.freq = 2;
    merged.weight = 0;
    merged.vecRV.pop_back();
    EXPECT_EQ(-1.0, merged.ComputeAVEntropy());  // three neighbours
    _tWordAV stop("的", "u", 11, 1);
    EXPECT_EQ(-1.0, stop.ComputeAVEntropy());
}

TEST(KeyWordRecords, NeighbourListsStayAscending)
{
    std::vector<_word_freq> list;
    int nMid = -1;
    EXPECT_FALSE(CKeyWordFinder::Find(7, list, nMid));
    // A failed search still sets nMid, to the place where the handle would have to go: 0 in an
    // empty list.
    EXPECT_EQ(0, nMid);
    // The handles arrive out of order and 5 comes twice, so this covers inserting at the front, in
    // the middle and at the end as well as raising the count of an entry already there.
    for (int h : {5, 3, 5, 9, 1, 4}) CKeyWordFinder::Add(h, list);
    std::vector<std::pair<int, int>> got;
    for (const _word_freq& e : list) got.push_back({e.handle, e.freq});
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 1}, {3, 1}, {4, 1}, {5, 2}, {9, 1}}), got);
    EXPECT_FALSE(CKeyWordFinder::Find(6, list, nMid));
    // The list is now 1, 3, 4, 5, 9, so 6 belongs at index 4, before the 9.
    EXPECT_EQ(4, nMid);
}

TEST(KeyWordRecords, RankingOrderAndSlots)
{
    // Higher weights sort first, and equal weights by the lower index: 2 (2.0), then 1 and 3 (both
    // 1.5), then 0 with the rejected weight -1.
    std::vector<_tWordAVWeight> r = {{3, 1.5}, {2, 2.0}, {1, 1.5}, {0, -1.0}};
    std::sort(r.begin(), r.end());
    EXPECT_EQ(2, r[0].index);
    EXPECT_EQ(1, r[1].index);
    EXPECT_EQ(3, r[2].index);
    EXPECT_EQ(0, r[3].index);

    _tPageSiftData data(0);
    // Without extra tags there are 13 slots, 0 to 12; an index outside them, negative ones
    // included, gives a null pointer.
    EXPECT_EQ(13u, data.entity_count);
    EXPECT_NE(nullptr, data.GetElement(12));
    EXPECT_EQ(nullptr, data.GetElement(13));
    EXPECT_EQ(nullptr, data.GetElement(-1));

    char s[] = "a\tb\rc\nd";
    EXPECT_STREQ("a b c d", replacelinechar(s));
}

// Scans without a Reset between them form one batch. The second text tags 经济 as "v" with id 31,
// yet the entry must keep the "n" and 11 of its first appearance while the counts add up.
TEST(KeyWordScan, TwoScansDoubleCountsAndFirstTagStays)
{
    kwtest::Engine e(Words());
    CKeyWordFinder finder(g_pUnigram, nullptr, CKeyWordFinder::kFuncKeyWords);
    Doc a;
    a.Nouns({"经济", "发展"}).Stop();
    Doc b;
    b.Add("经济", "v", 31).Add("发展", "n", 11).Stop();
    EXPECT_EQ(static_cast<int>(a.text.size()), a.Scan(finder));
    EXPECT_EQ(0, HandleOf(finder, kMark));
    const int nEco = HandleOf(finder, "经济"), nDev = HandleOf(finder, "发展");
    EXPECT_EQ(1, finder.m_vecWordAV[nDev].vecLV[0].freq);
    b.Scan(finder);
    EXPECT_EQ(2, finder.m_vecWordAV[nEco].freq);
    EXPECT_EQ("n", finder.m_vecWordAV[nEco].pos);
    EXPECT_EQ(11, finder.m_vecWordAV[nEco].pos_id);
    EXPECT_EQ(2, finder.m_vecWordAV[0].freq);  // one mark per scan
    ASSERT_EQ(1u, finder.m_vecWordAV[nDev].vecLV.size());
    EXPECT_EQ(2, finder.m_vecWordAV[nDev].vecLV[0].freq);
    EXPECT_EQ(a.text.size() + b.text.size(), finder.m_nDocLength);
    // The kept text gets one blank after each scan, which m_nDocLength leaves out.
    EXPECT_EQ(a.text + " " + b.text + " ", finder.m_sText);

    // Reset starts a new batch: the mark is handle 0 again.
    finder.Reset();
    EXPECT_TRUE(finder.m_vecWordAV.empty());
    b.Scan(finder);
    EXPECT_EQ(0, HandleOf(finder, kMark));
    // With the old entries gone, the tag from this scan is the first one seen, so it is now "v".
    EXPECT_EQ("v", finder.m_vecWordAV[HandleOf(finder, "经济")].pos);
}

TEST(KeyWordScan, MissingInputCountsNothing)
{
    kwtest::Engine e(Words());
    CKeyWordFinder finder(g_pUnigram, nullptr, 8);
    Doc a;
    a.Nouns({"经济"});
    EXPECT_EQ(0, finder.Scan(a.text.c_str(), 0, a.records.data()));
    EXPECT_EQ(0, finder.Scan(a.text.c_str(), 1, nullptr));
    EXPECT_EQ(0, finder.Scan("", 1, a.records.data()));
    EXPECT_EQ(0, finder.Scan(nullptr, 1, a.records.data()));
    EXPECT_TRUE(finder.m_vecWordAV.empty());
    // The two calls that pass the text add its 4 bytes each, 8 in all; the empty and the null text
    // add nothing.
    EXPECT_EQ(2 * a.text.size(), finder.m_nDocLength);  // the length counts before the checks
}

TEST(KeyWordScan, KeptTextAndPositionLimits)
{
    kwtest::Engine e(Words());
    qvtest::TempDir logs;
    const std::string sOldLogPath = g_sLogPath;
    // Sends the log of the refused scan below to a temporary folder, where the test can read it;
    // the old path has to be put back at the end for the tests that follow.
    g_sLogPath = logs.Path();
    CKeyWordFinder finder(g_pUnigram, nullptr, 8);
    Doc d;
    d.Nouns({"经济", "发展"});
    // The kept text is emptied only once it holds more than the limit.
    finder.m_sText.assign(CKeyWordFinder::kMaxKeptText, 'x');
    d.Scan(finder);
    // At exactly the limit nothing is dropped, so this scan appends its 8 bytes and a blank. That
    // takes the text over the limit, and the next scan empties it before adding its own 9 bytes.
    EXPECT_EQ(CKeyWordFinder::kMaxKeptText + d.text.size() + 1, finder.m_sText.size());
    d.Scan(finder);
    EXPECT_EQ(d.text + " ", finder.m_sText);

    // Past the position limit a scan keeps its text and length, counts
    // nothing and says why.
    finder.m_vecWordIDList.resize(CKeyWordFinder::kMaxPositions + 1, 0);
    const int nFreq = finder.m_vecWordAV[HandleOf(finder, "经济")].freq;
    const size_t nCandidates = finder.m_vecWordAV.size();
    EXPECT_EQ(-1, d.Scan(finder));
    EXPECT_EQ(nFreq, finder.m_vecWordAV[HandleOf(finder, "经济")].freq);
    EXPECT_EQ(nCandidates, finder.m_vecWordAV.size());
    EXPECT_EQ(CKeyWordFinder::kMaxPositions + 1, finder.m_vecWordIDList.size());
    // Three scans of 8 bytes give 24: the refused scan counts, the text assigned by hand above
    // does not.
    EXPECT_EQ(3 * d.text.size(), finder.m_nDocLength);
    EXPECT_EQ(d.text + " " + d.text + " ", finder.m_sText);
    std::string sErrors;
    // The log is found by its extension, so the test does not depend on the file's name.
    for (const auto& entry : std::filesystem::directory_iterator(logs.Path()))
        if (entry.path().extension() == ".err") sErrors += qvtest::ReadAll(entry.path().string());
    EXPECT_NE(std::string::npos, sErrors.find("处理的词总数30000001，超过30000000,训练不再继续")) << sErrors;
    g_sLogPath = sOldLogPath;
}

// Apple and Go, whose one capital is the first letter, are stored in lower case; New York and USA,
// with further capitals, stay as written.
TEST(KeyWordScan, CaseRuleForLatinWords)
{
    kwtest::Engine e(Words());
    CKeyWordFinder finder(g_pUnigram, nullptr, 8);
    Doc d;
    d.Add("Apple", "n", 11).Add("New York", "ns", 29).Add("USA", "ns", 29).Add("Go", "v", 31).Stop();
    d.Scan(finder);
    for (const char* w : {"apple", "New York", "USA", "go"}) EXPECT_GE(HandleOf(finder, w), 0) << w;
    EXPECT_EQ("USA", finder.m_vecWordAV[HandleOf(finder, "USA")].original_word);
}

TEST(KeyWordScan, LineBreaksLongAndEmptyRecordsBecomeTheMark)
{
    kwtest::Engine e(Words());
    CKeyWordFinder finder(g_pUnigram, nullptr, 8);
    Doc d;
    d.Add("\n", "w", 1).Add("\n", "w", 1);  // at the start: no position
    d.Nouns({"经济"}).Add("\n", "w", 1).Add("\n", "w", 1).Add("\r", "w", 1);  // one position
    d.Add(std::string(32, 'x'), "x", 21);  // 32 bytes: the mark
    d.Nouns({"发展"}).Add("\r\n", "w", 1).Nouns({"中国"});
    d.Scan(finder);
    std::vector<std::string> positions;
    for (int h : finder.m_vecWordIDList) positions.push_back(finder.m_vecWordAV[h].word);
    // The three breaks after 经济 share one mark, and the 32-byte word gives the second mark
    // although it follows directly. Breaks merge with each other, not with an overlong word.
    EXPECT_EQ((std::vector<std::string>{"经济", kMark, kMark, "发展", "\r\n", "中国"}), positions);
    EXPECT_EQ(1, d.records[0].iPOS);  // line breaks get tag id 1
    // "\r\n" stays a word of its own but ends the sentence.
    ASSERT_EQ(2u, finder.m_vecSentInfo.size());
    // Positions count marks and breaks as well: 经济 0, the marks 1 and 2, 发展 3, "\r\n" 4, 中国 5.
    EXPECT_EQ(5, finder.m_vecSentInfo[1].start_pos);
    EXPECT_EQ("中国", finder.m_vecSentInfo[1].line);
}

TEST(KeyWordScan, SentenceRecordsShortSentencesAndClosingWords)
{
    kwtest::Engine e(Words());
    CKeyWordFinder finder(g_pUnigram, nullptr, 8);
    Doc d;
    d.Nouns({"经济", "发展"}).Stop();         // 10 bytes: a record
    d.Add("”", "wyy", 91);                     // joins it
    d.Nouns({"中国"}).Stop();                  // 6 bytes: no record
    d.Nouns({"机器", "学习"});                 // the rest: a final record
    d.Scan(finder);
    ASSERT_EQ(2u, finder.m_vecSentInfo.size());
    const _tSentenceInfo& s0 = finder.m_vecSentInfo[0];
    EXPECT_EQ("经济发展。”", s0.line);
    EXPECT_EQ(0, s0.start_pos);
    // The closing quotation mark at position 3 belongs to the sentence it follows, so end_pos
    // includes it, and length counts its bytes.
    EXPECT_EQ(3, s0.end_pos);
    EXPECT_EQ(static_cast<int>(s0.line.size()), s0.length);
    EXPECT_EQ("机器学习", finder.m_vecSentInfo[1].line);
    // The short sentence leaves no record but still uses positions 4 and 5, so the last one starts
    // at 6.
    EXPECT_EQ(6, finder.m_vecSentInfo[1].start_pos);
}

// Sentence positions index the list of the whole batch, not of one scan. The first text fills 0 to
// 2, so the second sentence runs from 3 to 5.
TEST(KeyWordScan, LaterScanSentencesStartAtTheirOwnWords)
{
    kwtest::Engine e(Words());
    CKeyWordFinder finder(g_pUnigram, nullptr, 8);
    Doc a, b;
    a.Nouns({"经济", "发展"}).Stop();
    b.Nouns({"机器", "学习"}).Stop();
    a.Scan(finder);
    b.Scan(finder);
    ASSERT_EQ(2u, finder.m_vecSentInfo.size());
    EXPECT_EQ(3, finder.m_vecSentInfo[1].start_pos);
    EXPECT_EQ(5, finder.m_vecSentInfo[1].end_pos);
}

TEST(KeyWordScan, QuotationMarksAreSeeThroughForNeighbours)
{
    kwtest::Engine e(Words());
    CKeyWordFinder finder(g_pUnigram, nullptr, 8);
    Doc d;
    d.Nouns({"中国", "经济"}).Add("“", "wyz", 90).Nouns({"发展"});
    d.Scan(finder);
    const int a = HandleOf(finder, "经济"), q = HandleOf(finder, "“"), b = HandleOf(finder, "发展");
    std::vector<int> rv, lv;
    for (const _word_freq& x : finder.m_vecWordAV[a].vecRV) rv.push_back(x.handle);
    for (const _word_freq& x : finder.m_vecWordAV[b].vecLV) lv.push_back(x.handle);
    // Handles are given in order of first appearance, so a < q < b, and the ascending neighbour
    // lists can be compared in this order. 经济 and 发展 become neighbours of each other across the
    // mark, and each keeps the mark as a neighbour too.
    EXPECT_EQ((std::vector<int>{q, b}), rv);
    EXPECT_EQ((std::vector<int>{a, q}), lv);
    EXPECT_EQ(2, finder.m_vecWordAV[b].freq);  // the look-ahead counts it too
    // The link to the mark goes one way: 经济 lists it on its right, but the mark does not list 经济
    // on its left.
    EXPECT_TRUE(finder.m_vecWordAV[q].vecLV.empty());
}

TEST(KeyWordScan, FrequentWordLimitHoldsPastTheInt32Range)
{
    // A total of 900 million times 10 needs 64 bits.
    kwtest::Engine e({{"的", 300000000}, {"经济", 300000000}, {"上", 300000000}});
    ASSERT_GE(g_pUnigram->GetTotalFreq(), 900000000);
    CKeyWordFinder finder(g_pUnigram, nullptr, CKeyWordFinder::kFuncKeyWords);
    // The product is at least 9,000,000,000, against an int32 maximum of 2,147,483,647. The
    // int64_t factor makes the expected value itself multiply in 64 bits.
    EXPECT_EQ(finder.m_nCnWordThreshold, int64_t{10} * g_pUnigram->GetTotalFreq() / g_pUnigram->GetItemCount());
}

TEST(KeyWordScan, StopWordsFromTablesAndFrequentCharacters)
{
    // Threshold: total 10,000 x 10 / 8 items; 的 is far above it.
    kwtest::Engine e({{"的", 9000}, {"经济", 500}, {"上", 479}, {"发展", 5}, {"中国", 5}, {"。", 1}});
    CPDAT black;
    black.AddWordInit();
    black.AddWord("中国");
    black.AddWordComplete();
    g_pKeyBlackList = &black;
    // The tag is enclosed in "#" on both sides. It stops 发展, which is tagged "vn" here, while 中国
    // is stopped by the word list above.
    g_pKeyPOSBlacklist = "#vn#";
    CKeyWordFinder finder(g_pUnigram, nullptr, 8);
    Doc d;
    d.Add("的", "n", 11).Add("经济", "n", 11).Add("发展", "vn", 11).Add("中国", "ns", 29).Add("有", "vyou", 11);
    // Symbols alone, whatever their tag; with a letter or digit, a word.
    d.Add("-", "m", 18).Add("...", "n", 11).Add("C++", "n", 11).Add("-5", "m", 18);
    d.Scan(finder);
    // Both lists are global and the first points at a local object, so they are cleared as soon as
    // the scan has used them; otherwise later tests would meet a dangling pointer.
    g_pKeyBlackList = nullptr;
    g_pKeyPOSBlacklist.clear();
    EXPECT_TRUE(finder.m_vecWordAV[HandleOf(finder, "的")].is_stopword);
    EXPECT_FALSE(finder.m_vecWordAV[HandleOf(finder, "经济")].is_stopword);
    EXPECT_TRUE(finder.m_vecWordAV[HandleOf(finder, "发展")].is_stopword);
    EXPECT_TRUE(finder.m_vecWordAV[HandleOf(finder, "中国")].is_stopword);
    EXPECT_TRUE(finder.m_vecWordAV[HandleOf(finder, "有")].is_stopword);
    EXPECT_TRUE(finder.m_vecWordAV[HandleOf(finder, "-")].is_stopword);
    EXPECT_TRUE(finder.m_vecWordAV[HandleOf(finder, "...")].is_stopword);
    EXPECT_FALSE(finder.m_vecWordAV[HandleOf(finder, "c++")].is_stopword);  // first capital lowered
    EXPECT_FALSE(finder.m_vecWordAV[HandleOf(finder, "-5")].is_stopword);
    // The scan weight is -p ln p of the smoothed probability.
    const double p = g_pKALPE->GetUniProb("经济");
    EXPECT_NEAR(-p * std::log(p), finder.m_vecWordAV[HandleOf(finder, "经济")].weight, 1e-12);
}

TEST(KeyWordScan, SentimentScoreNormalisation)
{
    kwtest::Engine e(Words());
    CPDAT senti;
    senti.AddWordInit();
    senti.AddWord("好");
    senti.AddWord("坏");
    senti.AddWordComplete();
    // Scores are stored under the handles of the sentiment dictionary, so the words have to be
    // completed there before Find can supply the index.
    CUnigram scores(2);
    scores.AddFreq(senti.Find("好"), 2);
    scores.AddFreq(senti.Find("坏"), -3);
    g_pSentiDict = &senti;
    g_pSentiScore = &scores;
    struct Case {
        std::vector<const char*> words;
        int fill;  // more plain words
        int score;
    } cases[] = {{{"好"}, 998, 1}, {{"坏"}, 998, -1}, {{"好", "好"}, 2, 100}, {{}, 10, 0}};
    for (const Case& c : cases) {
        // A new finder for each case, so that no score or word list carries over from the one
        // before.
        CKeyWordFinder finder(g_pUnigram, nullptr, 0x3000);
        Doc d;
        for (const char* w : c.words) d.Add(w, "a", 13);
        for (int i = 0; i < c.fill; ++i) d.Nouns({"经济"});
        d.Scan(finder);
        EXPECT_EQ(c.score, finder.m_pPageSiftData->sentiment_score) << c.fill;
        if (c.score == 1) {
            EXPECT_STREQ("好/2#", finder.GetExtractElement(9));
        }
        if (c.score == -1) {
            EXPECT_STREQ("坏/-3#", finder.GetExtractElement(10));
        }
    }
    // The dictionary and the scores are locals of this test, so the globals must not outlive them.
    g_pSentiDict = nullptr;
    g_pSentiScore = nullptr;
}

TEST(KeyWordScan, ExtractionSlotsWhileScanning)
{
    kwtest::Engine e(Words());
    CKeyWordFinder finder(g_pUnigram, "nz#nt#nz", 0x4100);
    // The 13 fixed slots are followed by one for each tag in the list, and the repeated "nz"
    // counts again: 13 + 3 = 16. The listed tags therefore start at slot 13, "nz", with "nt" at
    // 14, and 16 is the first index out of range.
    EXPECT_EQ(16u, finder.m_pPageSiftData->entity_count);
    Doc d;
    d.Add("北京大学", "nt", 31).Add("北京", "nt", 31).Add("今天", "t", 33).Add("华为", "nz", 31);
    d.Add("新闻", "gn", 11);
    d.Scan(finder);
    EXPECT_STREQ("北京大学#", finder.GetExtractElement(14));  // 北京 is inside
    EXPECT_STREQ("华为#", finder.GetExtractElement(13));
    EXPECT_STREQ("今天#", finder.GetExtractElement(12));
    EXPECT_STREQ("新闻#", finder.GetExtractElement(5));
    EXPECT_EQ(nullptr, finder.GetExtractElement(16));
}
