// The error-message catalogue: text table, binary file, JSON and look-ups.

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "TestSupport.h"
#include "Utility/Global.h"
#include "Utility/ID2Message.h"

namespace {

// Takes a catalogue of messages and scores through each of its forms: text table, enciphered
// binary file and JSON. The helpers build the binary bytes by hand, so Save and Load are checked
// against a layout written down here and not only against each other. Import, Export and Save
// return the number of entries, Load returns 1, and a failure gives -1 with the file named in
// g_sLastErrorMessage when reading. Import replaces what a catalogue holds, whereas Load adds to
// it.
std::string U64(uint64_t n)
{
    return std::string(reinterpret_cast<const char*>(&n), 8);
}

std::string F32(float f)
{
    return std::string(reinterpret_cast<const char*>(&f), 4);
}

// The key is part of the file format, not a setting of this build.
std::string Enciphered(std::string s)
{
    static const char kKey[] = "73KLBYDF";
    // The key has eight characters, so i % 8 never reaches its closing zero byte. XOR undoes
    // itself, so the same function would also decipher.
    for (size_t i = 0; i < s.size(); ++i) s[i] ^= kKey[i % 8];
    return s;
}

void ExpectSame(const CID2Message& a, const CID2Message& b)
{
    EXPECT_EQ(a.m_mapId2Message, b.m_mapId2Message);
    ASSERT_EQ(a.m_mapId2Score.size(), b.m_mapId2Score.size());
    // With equal sizes, finding each id of a in b proves that both hold the same ids. The check
    // against end() must stop the helper before the iterator is used.
    for (const auto& item : a.m_mapId2Score) {
        auto it = b.m_mapId2Score.find(item.first);
        ASSERT_NE(it, b.m_mapId2Score.end()) << item.first;
        EXPECT_EQ(item.second.each_score, it->second.each_score);
        EXPECT_EQ(item.second.max_score, it->second.max_score);
    }
}

// The rows cover what Import accepts: tabs or runs of spaces between columns, leading spaces, a
// blank line, a Windows line end and a row without scores. Three entries result, as the header is
// skipped.
const char kTable[] =
    "ErrId\tErrorMsg\tEachScore\tMaxScore\n"
    u8"1.5.1\t文字需要修改\t1.5\t10\n"
    "\n"
    u8"  2.2   引用标准已废止 5 20\r\n"
    u8"3.1\t前后数值不一致\n";

}  // namespace

TEST(ID2Message, TextTableJsonAndBinaryAgree)
{
    qvtest::TempDir dir;
    qvtest::WriteAll(dir.File("table.txt"), kTable);
    CID2Message catalogue;
    ASSERT_EQ(3, catalogue.Import(dir.File("table.txt").c_str()));
    EXPECT_STREQ(u8"文字需要修改", catalogue.GetText("1.5.1"));
    float fMax = -1;
    // The return value is the deduction per finding; the cap comes back through the second
    // argument.
    EXPECT_FLOAT_EQ(1.5f, catalogue.GetScore("1.5.1", fMax));
    EXPECT_FLOAT_EQ(10.0f, fMax);
    EXPECT_FLOAT_EQ(0.0f, catalogue.GetScore("3.1", fMax));  // no scores given
    // fMax held 10 from the look-up before, so an entry without scores does overwrite it.
    EXPECT_FLOAT_EQ(0.0f, fMax);
    EXPECT_STREQ(u8"引用标准已废止", catalogue.GetText("2.2"));

    ASSERT_EQ(3, catalogue.Export(dir.File("out.txt").c_str()));
    // Rows come out in id order, tab-separated and with two decimals; 3.1, which had no scores, is
    // written with zeros.
    EXPECT_EQ(std::string("ErrId\tErrorMsg\tEachScore\tMaxScore\n"
                          u8"1.5.1\t文字需要修改\t1.50\t10.00\n"
                          u8"2.2\t引用标准已废止\t5.00\t20.00\n"
                          u8"3.1\t前后数值不一致\t0.00\t0.00\n"),
              qvtest::ReadAll(dir.File("out.txt")));
    CID2Message reread;
    ASSERT_EQ(3, reread.Import(dir.File("out.txt").c_str()));
    ExpectSame(catalogue, reread);

    ASSERT_EQ(3, catalogue.Save(dir.File("e.dat").c_str()));
    CID2Message loaded;
    // Load reports success as 1, not the three entries it read.
    ASSERT_EQ(1, loaded.Load(dir.File("e.dat").c_str()));
    ExpectSame(catalogue, loaded);
    EXPECT_EQ(std::string(catalogue.Export2Json()), loaded.Export2Json());
    const std::string sJsonStart = u8"[\n\t{\n\t\t\"each_score\" : 1.5,\n\t\t\"id\" : \"1.5.1\",\n"
                                   u8"\t\t\"max_score\" : 10.0,\n\t\t\"msg\" : \"文字需要修改\"\n\t},";
    // Only the start of the JSON is compared, up to the end of the first object; its members stand
    // in alphabetical order.
    EXPECT_EQ(sJsonStart, std::string(loaded.Export2Json()).substr(0, sJsonStart.size()));

    // An import replaces everything: ids the new table lacks are gone.
    qvtest::WriteAll(dir.File("other.txt"), u8"header\n9.1 其他 1 2\n");
    // The first line is skipped whatever it says, so this one-word header works as well.
    ASSERT_EQ(1, loaded.Import(dir.File("other.txt").c_str()));
    EXPECT_EQ(0u, loaded.m_mapId2Message.count("1.5.1"));
    EXPECT_EQ(0u, loaded.m_mapId2Score.count("1.5.1"));

    CID2Message empty;
    // A catalogue without entries gives the JSON value null, not an empty array.
    EXPECT_STREQ("null", empty.Export2Json());
    EXPECT_EQ(-1, empty.Import(dir.File("missing.txt").c_str()));
    EXPECT_EQ("Fail read file " + dir.File("missing.txt"), g_sLastErrorMessage.str());
    EXPECT_EQ(-1, empty.Save((dir.File("no/such/folder") + "/e.dat").c_str()));
}

TEST(ID2Message, BinaryBytesOfTwoIds)
{
    CID2Message catalogue;
    catalogue.m_mapId2Message = {{"2.2", "gone"}, {"1.10", "x"}};
    catalogue.m_mapId2Score = {{"2.2", {5, 20}}};
    qvtest::TempDir dir;
    ASSERT_EQ(2, catalogue.Save(dir.File("e.dat").c_str()));
    // The layout is a count of messages, then for each a length and the id, a length and the text;
    // next a count of scores, then for each a length, the id and two floats. Ids sort as strings,
    // so "1.10" precedes "2.2". It has no score and is absent from the second part.
    const std::string expected = U64(2) + U64(4) + Enciphered("1.10") + U64(1) + Enciphered("x") + U64(3) +
                                 Enciphered("2.2") + U64(4) + Enciphered("gone") + U64(1) + U64(3) +
                                 Enciphered("2.2") + F32(5) + F32(20);
    EXPECT_EQ(expected, qvtest::ReadAll(dir.File("e.dat")));
    // Every string is enciphered from the key's first byte.
    EXPECT_EQ(Enciphered("2.2"), expected.substr(8 + 8 + 4 + 8 + 1 + 8, 3));
}

TEST(ID2Message, DamagedFilesAreRefused)
{
    CID2Message source;
    source.m_mapId2Message = {{"1.1", "ab"}, {"2.2", "cd"}};
    source.m_mapId2Score = {{"1.1", {1, 2}}};
    qvtest::TempDir dir;
    ASSERT_EQ(2, source.Save(dir.File("good.dat").c_str()));
    const std::string good = qvtest::ReadAll(dir.File("good.dat"));

    auto refused = [&](const std::string& bytes, const std::string& sWhat) {
        qvtest::WriteAll(dir.File("bad.dat"), bytes);
        CID2Message catalogue;
        // The entry held beforehand shows that a refused file changes nothing, even when its first
        // records were readable.
        catalogue.m_mapId2Message["keep"] = "me";
        EXPECT_EQ(-1, catalogue.Load(dir.File("bad.dat").c_str())) << sWhat;
        EXPECT_EQ(1u, catalogue.m_mapId2Message.size()) << sWhat;
        EXPECT_TRUE(catalogue.m_mapId2Score.empty()) << sWhat;
        EXPECT_EQ(0u, g_sLastErrorMessage.str().find("Fail read file ")) << sWhat;
    };
    // Tries every proper prefix, from the empty file to one byte short.
    for (size_t n = 0; n < good.size(); ++n) refused(good.substr(0, n), "cut at " + std::to_string(n));
    refused(good + "x", "a byte after the scores");
    // A length of 2^63 does not fit a signed 64-bit integer, and adding it to a position could
    // wrap.
    refused(U64(1) + U64(uint64_t(1) << 63) + std::string(64, 'a'), "length 2^63");
    // All 1024 bytes are present, so it is the length limit and not a short file that refuses this
    // one. The block below shows that 1023 is still accepted, for id and text alike.
    refused(U64(1) + U64(1024) + std::string(1024, 'a') + U64(1) + "m" + U64(0), "id of 1024 bytes");
    refused(U64(uint64_t(1) << 60) + std::string(64, 'a'), "huge count");

    std::string sMax(1023, 'a');
    CID2Message widest;
    qvtest::WriteAll(dir.File("max.dat"), U64(1) + U64(1023) + Enciphered(sMax) + U64(1023) + Enciphered(sMax) + U64(0));
    EXPECT_EQ(1, widest.Load(dir.File("max.dat").c_str()));
    EXPECT_EQ(sMax, widest.m_mapId2Message[sMax]);

    CID2Message missing;
    EXPECT_EQ(-1, missing.Load(dir.File("none.dat").c_str()));
    EXPECT_EQ("Fail read file " + dir.File("none.dat"), g_sLastErrorMessage.str());
}

TEST(ID2Message, LoadAddsToWhatIsHeld)
{
    CID2Message source;
    source.m_mapId2Message = {{"1.1", "new"}};
    qvtest::TempDir dir;
    ASSERT_EQ(1, source.Save(dir.File("e.dat").c_str()));
    CID2Message catalogue;
    catalogue.m_mapId2Message = {{"1.1", "old"}, {"3.3", "kept"}};
    ASSERT_EQ(1, catalogue.Load(dir.File("e.dat").c_str()));
    // The file's text replaces the one held under the same id, and an id the file lacks keeps its
    // text.
    EXPECT_STREQ("new", catalogue.GetText("1.1"));
    EXPECT_STREQ("kept", catalogue.GetText("3.3"));
}

TEST(ID2Message, MissingIdTextIsStableAcrossThreads)
{
    CID2Message catalogue;
    // The pointer is kept to be compared by address at the end: the text for an unknown id must
    // stay where it is while other ids are asked for.
    const char* sFirst = catalogue.GetText("9.9");
    EXPECT_STREQ("Wrong text id 9.9", sFirst);
    EXPECT_EQ("Wrong text id 9.9", g_sLastErrorMessage.str());
    std::vector<std::thread> threads;
    // Sized before the threads start and written by each thread only at its own index, so no lock
    // is needed.
    std::vector<const char*> seen(8);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) seen[t] = catalogue.GetText(("8." + std::to_string(i % 10)).c_str());
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(sFirst, catalogue.GetText("9.9"));
    // The last round has i = 199, and 199 % 10 is 9, so each thread ends on id 8.9.
    EXPECT_STREQ("Wrong text id 8.9", seen[0]);
}

TEST(ID2Message, AuthoredCatalogueHoldsEveryId)
{
    const char* const kIds[] = {
        "1.1.1", "1.1.2", "1.1.3", "1.1.4", "1.2.4", "1.3.1", "1.3.3", "1.3.5", "1.3.6", "1.3.7", "1.3.8",
        "1.3.9", "1.3.10", "1.3.11", "1.3.12", "1.3.13", "1.3.14", "1.3.15", "1.5.1", "1.5.2", "1.5.3", "1.5.4",
        "1.5.5", "1.6", "2.1", "2.2", "2.6", "2.8", "2.9", "2.10", "2.11", "2.12", "3.1", "11.1", "12.1",
        "14.1", "14.2", "14.3", "14.4", "14.5", "14.6", "14.7", "14.8", "14.9", "99.1", "99.2", "99.3",
        "99.4", "99.5", "99.6", "99.7", "100.1", "100.2", "1000"};
    CID2Message catalogue;
    ASSERT_EQ(1, catalogue.Load((qvtest::BinaryDir() + "/Data/Error/ErrorMessage.dat").c_str()));
    for (const char* sId : kIds) {
        EXPECT_EQ(1u, catalogue.m_mapId2Message.count(sId)) << sId;
        EXPECT_EQ(1u, catalogue.m_mapId2Score.count(sId)) << sId;
    }
    // Together with the look-ups above, this makes the list and the data file match exactly: an id
    // added to one must be added to the other.
    EXPECT_EQ(sizeof(kIds) / sizeof(kIds[0]), catalogue.m_mapId2Message.size());
    EXPECT_STREQ(u8"字体与模板不一致", catalogue.GetText("1.1.1"));
    EXPECT_STREQ(u8"审查意见汇总", catalogue.GetText("100.1"));
    // Not every entry is an error message; this one is a font name.
    EXPECT_STREQ(u8"宋体", catalogue.GetText("100.2"));
    EXPECT_STREQ(u8"审核规则不成立", catalogue.GetText("1000"));
    // Every deduction is capped, and the caps of a few kinds reach 100.
    float fCaps = 0;
    for (const auto& item : catalogue.m_mapId2Score) {
        EXPECT_LE(item.second.each_score, item.second.max_score) << item.first;
        fCaps += item.second.max_score;
    }
    EXPECT_GT(fCaps, 100.0f);
}
