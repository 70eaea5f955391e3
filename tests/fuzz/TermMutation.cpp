// Random-mutation harness for the term scanner's flat interface: term files
// made from the test term lists, their lines mutated (keywords, AND/NOT
// rules, classes, weights, pinyin flags, stray bytes), are imported into and
// deleted from the keyword sets of several instances, which scan texts with
// the terms hidden in them in every scan mode, and files line by line. A
// sanitizer build reports what goes wrong underneath; a detailed result that
// is not one line of JSON breaks a rule (exit status 1).
//
// Needs the generated data folder (without it the harness only says so,
// except under CI). Bounded: QV_FUZZ_SECONDS (default 4), QV_FUZZ_SEED.

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <json/json.h>

#include "../termsweep/RealFixture.h"
#include "TermSweepAPI.h"
#include "TermTexts.h"
#include "TestSupport.h"
#include "Utility/Global.h"

namespace {

using Clock = std::chrono::steady_clock;

using qvtest::FuzzBroken;

class CMutator : public qvtest::CFuzzRandom {
public:
    using CFuzzRandom::CFuzzRandom;

    // Edits in the term line's own pieces and stray bytes.
    void Mutate(std::string& s, const std::vector<std::string>& vecWords)
    {
        static const std::vector<std::string> kTokens = {
            "+", "-", ";", " ", "\t", u8"　", "0", "1", "-1", "99999999999", "-2147483648", "2147483647", "#",
            "++", "+-", ";;", "--", u8"毒品", "\xFF", "\xE4\xB8", "\r", u8"Ａ", "a", "A", "1.5", "e9", "nan"};
        const size_t nAt = Next(static_cast<uint32_t>(s.size() + 1));
        switch (Next(s.empty() ? 2 : 7)) {
        case 0:
            s.insert(nAt, Pick(kTokens));
            break;
        case 1:
            s.insert(nAt, Pick(vecWords));
            break;
        case 2:
            if (nAt < s.size()) s[nAt] = static_cast<char>(s[nAt] ^ (1 << Next(8)));
            break;
        case 3:
            s.erase(nAt, 1 + Next(8));
            break;
        case 4:
            s.insert(Next(static_cast<uint32_t>(s.size() + 1)), s.substr(nAt, Next(24)));
            break;
        case 5:
            s.resize(nAt);
            break;
        default:
            s.insert(nAt, std::string(1 + Next(300), static_cast<char>('a' + Next(26))));
            break;
        }
    }
};

bool IsOneJsonLine(const char* s)
{
    if (!*s) return true;
    std::string sLine = s;
    while (!sLine.empty() && (sLine.back() == '\n' || sLine.back() == '\r')) sLine.pop_back();
    if (sLine.find('\n') != std::string::npos) return false;
    Json::Value v;
    return Json::Reader().parse(sLine, v, false) && v.isObject();
}

}  // namespace

int main()
{
    const qvtest::FuzzBudget budget = qvtest::FuzzBudgetFromEnv(20261220u);
    const std::vector<std::string> vecLines = qvtest::TermLines();
    const std::vector<std::string> vecWords = qvtest::TermWords(vecLines);

    const tstest::RealFolder folder;  // its Data links the generated files but the keyword sets
    const qvtest::TempDir& root = folder.dir;
    if (QS_Init(folder.Root().c_str(), 1) != 1) {
        fprintf(stderr, "the scanner does not start on the generated data folder: %s\n", QS_GetLastErrorMsg());
        return qvtest::InCI() ? 1 : 0;
    }
    g_bLog = false;

    CMutator rng(budget.nSeed);
    std::vector<int> vecHandles = {0};
    long nRounds = 0, nImported = 0, nScans = 0, nFound = 0;
    const std::string sTerms = root.File("terms.txt"), sLines = root.File("lines.txt"), sOut = root.File("out.txt");
    const auto tEnd =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(budget.dSeconds));
    while (Clock::now() < tEnd) {
        ++nRounds;
        if (rng.Next(8) == 0) {
            const int h = QS_NewInstance(static_cast<int>(rng.Next(3)));
            if (h >= 0) vecHandles.push_back(h);
        }
        if (vecHandles.size() > 1 && rng.Next(16) == 0) {
            const size_t k = 1 + rng.Next(static_cast<uint32_t>(vecHandles.size() - 1));
            QS_DeleteInstance(vecHandles[k]);
            vecHandles.erase(vecHandles.begin() + static_cast<long>(k));
        }
        const int h = rng.Pick(vecHandles);

        std::string sFile;
        for (uint32_t n = 1 + rng.Next(20); n > 0; --n) {
            std::string sLine = rng.Pick(vecLines);
            for (uint32_t m = rng.Next(4); m > 0; --m) rng.Mutate(sLine, vecWords);
            sFile += sLine + (rng.Next(8) ? "\n" : "\r\n");
        }
        qvtest::WriteAll(sTerms, sFile);
        if (QS_ImportUserDict(sTerms.c_str(), rng.Next(4) == 0, rng.Next(2) == 0, h) > 0) ++nImported;
        if (rng.Next(8) == 0) QS_DeleteUserDict(sTerms.c_str(), h);

        for (uint32_t n = 1 + rng.Next(4); n > 0; --n) {
            const std::string sText = qvtest::TermText(rng, vecWords);
            const char* sClasses = QS_Scan(sText.c_str(), h);
            static const int kModes[] = {0, 1, 2, 3, -1, 9};
            const char* sDetail = QS_ScanDetail(sText.c_str(), kModes[rng.Next(6)], h);
            ++nScans;
            if (!sClasses || !sDetail) {
                FuzzBroken("no answer on handle " + std::to_string(h));
                continue;
            }
            if (*sDetail) ++nFound;
            if (!IsOneJsonLine(sDetail))
                FuzzBroken(std::string("a detail that is not one JSON line: ") + sDetail + "\ntext: " + sText +
                       "\nterms:\n" + sFile);
        }
        if (rng.Next(8) == 0) {
            std::string sText;
            for (uint32_t n = rng.Next(6); n > 0; --n) sText += qvtest::TermText(rng, vecWords) + "\n";
            qvtest::WriteAll(sLines, sText);
            QS_ScanLine(sLines.c_str(), sOut.c_str(), h, static_cast<int>(rng.Next(2)), static_cast<int>(rng.Next(4)));
            QS_ScanFile(sLines.c_str(), h);
            QS_ScanStat(sOut.c_str(), h);
        }
    }
    QS_Exit();
    fprintf(stderr, "%ld rounds, %ld term files imported, %ld scans (%ld with findings) (seed %u)\n", nRounds, nImported,
            nScans, nFound, budget.nSeed);
    return qvtest::FuzzBrokenCount() ? 1 : 0;
}
