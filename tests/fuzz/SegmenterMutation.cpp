// Random-mutation harness for the segmenter's flat interface: user and field
// words of every shape, texts of random bytes, GBK-like and broken UTF-8
// runs, every encoding code, four threads at once. Each answer must stay
// inside its text; a sanitizer build reports what goes wrong underneath.
//
// Bounded: QV_FUZZ_SECONDS (default 4) in all, QV_FUZZ_SEED (default fixed)
// for another sequence. Exit status 1 when an answer broke a rule.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <json/json.h>

#include "CodeTrans/CodeTrans.h"
#include "MORVALE/API/KALPE_Keyword.h"
#include "MORVALE/API/KALPE_Shared.h"
#include "TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

// Both counters are shared by the four workers, so they are atomic and need no lock.
std::atomic<long> s_nCalls{0};
std::atomic<int> s_nBroken{0};

void Broken(const std::string& sWhat, const std::string& sText)
{
    // The increment and the test are one atomic step, so exactly the first ten breaks are printed
    // even when threads collide; the later ones are only counted. The text is shown as hex of its
    // first 120 bytes, because it may hold control characters or invalid sequences.
    if (s_nBroken++ < 10) {
        std::string sHex;
        for (unsigned char c : sText.substr(0, 120)) {
            char s[4];
            snprintf(s, sizeof s, "%02X", c);
            sHex += s;
        }
        fprintf(stderr, "broken: %s; text %s\n", sWhat.c_str(), sHex.c_str());
    }
}

// A private data folder: links to the generated tables, so that the field
// dictionary the harness imports lands beside them and never in them. Files
// a call writes in place are left out.
void MakeDataFolder(const std::string& sFrom, const std::string& sTo)
{
    mkdir(sTo.c_str(), 0700);
    DIR* dir = opendir(sFrom.c_str());
    // Without the generated tables the folder stays empty and gets no configuration either.
    if (!dir) return;
    while (dirent* e = readdir(dir)) {
        const std::string sName = e->d_name;
        // Configure.xml must not be linked: the file written below would go through the link and
        // change the generated one.
        if (sName == "." || sName == ".." || sName == "Configure.xml" || sName.rfind("FieldDict", 0) == 0 ||
            sName.rfind("UserDict", 0) == 0 || sName.rfind("KeyBlackList", 0) == 0)
            continue;
        // A link's target is resolved from the folder the link lies in, so sFrom has to be an
        // absolute path.
        symlink((sFrom + "/" + sName).c_str(), (sTo + "/" + sName).c_str());
    }
    closedir(dir);
    // User and field dictionaries are switched on, so that the words the workers add and import
    // can come into play.
    qvtest::WriteAll(sTo + "/Configure.xml",
                     "<Configure>\n<Log>off</Log>\n<TagSet>KALPE.map</TagSet>\n<Person>on</Person>\n"
                     "<UserDict>on</UserDict>\n<FieldDict>on</FieldDict>\n<FinerSegCombined>true</FinerSegCombined>\n"
                     "</Configure>\n");
}

class CTextMaker : public qvtest::CFuzzRandom {
public:
    using CFuzzRandom::CFuzzRandom;

    // One piece of text; bUTF8 picks the Chinese pieces' encoding.
    std::string Piece(bool bUTF8)
    {
        static const char* const kWords[] = {"中国", "人民", "北京", "发展", "我们", "经济", "的", "一", "了", "是"};
        static const char* const kAscii[] = {" ", "\t", "\n", "\r\n", "@", "@@", "#", ".", "..", "/", "//", ":", "-",
                                             "_", "+", "=", "(", ")", "a@b.com", "http://", "www.", ".cn", "x",
                                             "Book", "went", "abc", "0", "42", "3.14", "-7", "1e5", "%", "&", "'"};
        // Of nine draws, one each goes to the first three kinds, two to the Chinese words and four
        // to the ASCII pieces.
        switch (Next(9)) {
        case 0: {  // random bytes
            std::string s;
            // Bytes run from 1 to 255. A zero would end the text early for calls that take a C
            // string, while the checks measure against the full size.
            for (uint32_t n = 1 + Next(4); n > 0; --n) s += static_cast<char>(1 + Next(255));
            return s;
        }
        case 1: {  // a GBK-like pair, valid or not
            // The first byte lies between 0x81 and 0xFE. The second is drawn from 0x40 to 0xFE, or
            // one time in three from 1 to 0x7F, which gives many pairs that are not valid.
            std::string s(1, static_cast<char>(0x81 + Next(0x7E)));
            s += static_cast<char>(Next(3) == 0 ? 1 + Next(0x7F) : 0x40 + Next(0xBF));
            return s;
        }
        case 2: {  // a UTF-8 sequence, or a broken one
            static const char* const kRuns[] = {"\xF0\x9F\x98\x80", "\xE2\x9C\x93", "\xC3\xA9", "\xE4\xB8",
                                                "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF", "\x80\x80"};
            return kRuns[Next(sizeof kRuns / sizeof *kRuns)];
        }
        case 3:
        case 4: {
            std::string s = kWords[Next(sizeof kWords / sizeof *kWords)];
            // The words are converted only on request; otherwise their bytes are returned as
            // stored.
            if (bUTF8) {
                std::string sUTF8;
                ANSIToUTF8(s.c_str(), sUTF8);
                return sUTF8;
            }
            return s;
        }
        default:
            return kAscii[Next(sizeof kAscii / sizeof *kAscii)];
        }
    }

    std::string Text(bool bUTF8)
    {
        std::string s;
        // Nine texts in ten have up to 29 pieces, possibly none. The tenth has 40 to 439, to reach
        // code that depends on length.
        const uint32_t nPieces = Next(10) == 0 ? 40 + Next(400) : Next(30);
        for (uint32_t i = 0; i < nPieces; ++i) s += Piece(bUTF8);
        return s;
    }

    // A word of any shape, without blanks, with a tag now and then.
    std::string Word(bool bUTF8)
    {
        std::string s;
        for (uint32_t n = 1 + Next(4); n > 0; --n) s += Piece(bUTF8);
        // A blank separates the word from its tag, and a line break would split the word in an
        // imported file, so both turn into "@" before the tag is added.
        for (char& c : s)
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') c = '@';
        if (Next(2)) s += Next(2) ? " nz" : " @@";
        return s;
    }
};

// Records inside the text, in order.
void CheckRecords(const std::string& sText, const result_t* pRecords, int nCount, const char* sCall)
{
    // A count of 0 with a null pointer is a valid answer, for instance when there is nothing to
    // cut.
    if (nCount > 0 && !pRecords) Broken(std::string(sCall) + ": count without records", sText);
    for (int i = 0; pRecords && i < nCount; ++i) {
        const result_t& r = pRecords[i];
        // The signs are tested first, so the casts can't turn a negative value into a huge one,
        // and the sum is made in size_t and can't overflow an int. In a text of 10 bytes, start 8
        // with length 3 reaches 11 and is broken, while length 2 just fits.
        if (r.start < 0 || r.length < 0 || static_cast<size_t>(r.start) + static_cast<size_t>(r.length) > sText.size())
            Broken(std::string(sCall) + ": record outside the text", sText);
    }
}

void CheckTokens(const std::string& sText, const char* sJson)
{
    if (!sJson) return Broken("tokenizer: null", sText);
    Json::Value tokens;
    Json::CharReaderBuilder builder;
    std::string sErrors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(sJson, sJson + std::strlen(sJson), &tokens, &sErrors)) return Broken("tokenizer: no JSON", sText);
    for (const Json::Value& t : tokens) {
        // A missing member reads as 0. A token without "begin" and "end" gives 0 and 0 and fails
        // the test e <= b, as does any token of no length.
        const int b = t["begin"].asInt(), e = t["end"].asInt();
        if (b < 0 || e <= b || static_cast<size_t>(e) > sText.size()) Broken("tokenizer: token outside the text", sText);
    }
}

void Worker(int nThread, int nCode, uint32_t nSeed, Clock::time_point tEnd, const std::string& sFolder)
{
    CTextMaker maker(nSeed);
    // Codes 1 and 4 get UTF-8 pieces. With code -1 the even threads write UTF-8 and the odd ones
    // don't, so both kinds meet in one session.
    const bool bUTF8 = nCode == 1 || nCode == 4 || (nCode == -1 && nThread % 2 == 0);
    // Each thread has its own files, so no worker overwrites a text another one is reading.
    const std::string sField = sFolder + "/field" + std::to_string(nThread) + ".txt";
    const std::string sFile = sFolder + "/text" + std::to_string(nThread) + ".txt";
    while (Clock::now() < tEnd) {
        const std::string sText = maker.Text(bUTF8);
        ++s_nCalls;
        // Numbers 12 and 13 fall to the default, which makes plain paragraph processing twice as
        // likely as any other call.
        switch (maker.Next(14)) {
        case 0:
            KALPE_AddUserWord(maker.Word(bUTF8).c_str());
            break;
        case 1:
            KALPE_DelUsrWord(maker.Word(bUTF8).c_str());
            break;
        case 2:
            // One thread alone imports, and only at one draw in eight of this case, while the
            // others go on segmenting.
            if (nThread == 0 && maker.Next(8) == 0) {
                std::string sLines;
                for (uint32_t n = 1 + maker.Next(6); n > 0; --n) sLines += maker.Word(bUTF8) + "\n";
                qvtest::WriteAll(sField, sLines);
                KALPE_ImportUserDict(sField.c_str(), maker.Next(2) == 0);
            }
            break;
        case 3: {
            int nCount = 0;
            const result_t* p = KALPE_ParagraphProcessA(sText.c_str(), &nCount, maker.Next(2) == 0);
            CheckRecords(sText, p, nCount, "records");
            break;
        }
        case 4: {
            std::vector<result_t> vec;
            const std::vector<std::string> vecWords = {maker.Word(false), maker.Word(false)};
            // Text and words are made without UTF-8 whatever the session's code is, because this
            // call takes GBK.
            std::string sGBK = maker.Text(false);
            SegmentGBK(sGBK.c_str(), vec, maker.Next(2) == 0, maker.Next(2) ? &vecWords : nullptr);
            CheckRecords(sGBK, vec.data(), static_cast<int>(vec.size()), "GBK records");
            break;
        }
        case 5:
            CheckTokens(sText, KALPE_Tokenizer4IR(sText.c_str(), maker.Next(2) == 0));
            break;
        case 6:
            // From here on most answers are not examined. The calls are made for what a sanitizer
            // build reports.
            KALPE_WordFreqStat(sText.c_str(), maker.Next(2) == 0);
            break;
        case 7:
            qvtest::WriteAll(sFile, sText);
            KALPE_FileWordFreqStat(sFile.c_str(), maker.Next(2) == 0);
            break;
        case 8:
            // The limit runs from -1 to 10, so a negative one and zero are covered.
            KALPE_GetKeyWords(sText.c_str(), static_cast<int>(maker.Next(12)) - 1, static_cast<int>(maker.Next(3)));
            break;
        case 9:
            KALPE_GetNewWords(sText.c_str(), 5, static_cast<int>(maker.Next(3)));
            break;
        case 10:
            KALPE_FinerSegment(sText.c_str());
            KALPE_GetWordPOS(maker.Word(bUTF8).c_str());
            KALPE_IsWord(sText.c_str());
            KALPE_IsUserWord(sText.c_str(), maker.Next(2) == 0);
            break;
        case 11:
            KALPE_FingerPrint(sText.c_str());
            break;
        default:
            KALPE_ParagraphProcess(sText.c_str(), static_cast<int>(maker.Next(2)));
            break;
        }
    }
}

}  // namespace

int main()
{
    const qvtest::FuzzBudget budget = qvtest::FuzzBudgetFromEnv(20261218u);
    const double dSeconds = budget.dSeconds;
    const uint32_t nSeed = budget.nSeed;

    qvtest::TempDir root;
    MakeDataFolder(qvtest::BinaryDir() + "/Data", root.File("Data"));
    const int kCodes[] = {0, 1, 2, 3, 4, -1};
    // The time is shared equally among the six codes: the default 4 seconds give each about 0.67.
    const auto tStep = std::chrono::duration<double>(dSeconds / (sizeof kCodes / sizeof *kCodes));
    for (int nCode : kCodes) {
        if (KALPE_Init(root.Path().c_str(), nCode) != 1) {
            fprintf(stderr, "start-up with code %d failed: %s\n", nCode, KALPE_GetLastErrorMsg());
            return 1;
        }
        const Clock::time_point tEnd = Clock::now() + std::chrono::duration_cast<Clock::duration>(tStep);
        std::vector<std::thread> threads;
        // The added number t * 7 + nCode + 8 is at least 7, so the cast is harmless. The codes
        // span only six values, fewer than the step of 7, so all 24 workers of a run get different
        // seeds.
        for (int t = 0; t < 4; ++t)
            threads.emplace_back(Worker, t, nCode, nSeed * 31u + static_cast<uint32_t>(t * 7 + nCode + 8), tEnd,
                                 root.Path());
        // Every worker must have ended before the words are cleared and the library is shut down,
        // since they call into it until tEnd.
        for (std::thread& t : threads) t.join();
        KALPE_CleanUserWord();
        KALPE_Exit();
    }
    printf("%ld calls, %d broken answers (seed %u)\n", s_nCalls.load(), s_nBroken.load(), nSeed);
    // Breaks are counted over all codes, so one bad answer anywhere fails the run.
    return s_nBroken > 0 ? 1 : 0;
}
