// The rule agent's built-in checks over a scanned paragraph's tokens:
// punctuation (marks in a row, pairs of quotes and brackets), words of the
// spelling-error dictionary, unknown Latin words, bad dates, doubled words,
// and runs of single characters sent to the spelling service.

#include <cstring>
#include <string_view>

#include "CodeTrans/CodeTrans.h"
#include "EnglishParser/English.h"
#include "MORVALE/System/SegGlobal.h"
#include "QOB/QOBAgent.h"
#include "Utility/Bigram.h"
#include "Utility/IDCard.h"
#include "Utility/PDAT.h"
#include "Utility/PathUtility.h"
#include "Utility/QueryExpand.h"
#include "Utility/Settings.h"
#include "VexloChecker/Checker/SpellingChecker.h"

namespace {

// The longest old or new text a service correction may have.
constexpr size_t kMaxCorrection = 256;

// The cast to unsigned makes a UTF-8 lead byte compare above 127. An empty word gives 0, which is
// neither a letter nor a digit but still passes a "< 128" test.
unsigned char First(std::string_view s) { return s.empty() ? 0 : static_cast<unsigned char>(s[0]); }
bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The tag's character at n (0 when it is shorter).
char TagAt(const _tQOBScanResult& t, size_t n) { return t.pos.size() > n ? t.pos[n] : 0; }
// Tags start with a slash, so index 1 holds the class and index 2 the kind: "/wd" is class 'w',
// kind 'd'.
bool IsMark(const _tQOBScanResult& t) { return TagAt(t, 1) == 'w'; }
bool TagIn(const _tQOBScanResult& t, std::initializer_list<const char*> tags)
{
    for (const char* s : tags)
        if (t.pos == s) return true;
    return false;
}
bool WordIn(std::string_view w, std::initializer_list<const char*> words)
{
    for (const char* s : words)
        if (w == s) return true;
    return false;
}

// The closing mark an opening quote or bracket needs; null for another word.
const char* Partner(std::string_view sOpen)
{
    // Only opening marks are keys, so a closing mark or a straight quote yields null and is never
    // judged as a wrong pair.
    static const char* const pairs[][2] = {
        {u8"“", u8"”"}, {u8"‘", u8"’"}, {"(", ")"}, {u8"（", u8"）"}, {u8"《", u8"》"}};
    for (const auto& p : pairs)
        if (sOpen == p[0]) return p[1];
    return nullptr;
}

// A service correction the reviser may write into a document.
bool IsSafeCorrection(const _spell_check_result& r)
{
    // An empty old text would match at any position in SpellingCheck's search, so it is refused.
    // An empty new text passes. Sizes are in bytes.
    if (r.orig.empty() || r.orig.size() > kMaxCorrection || r.revise.size() > kMaxCorrection) return false;
    if (!IsValidUtf8(r.orig.data(), r.orig.size()) || !IsValidUtf8(r.revise.data(), r.revise.size())) return false;
    // Control characters, DEL and angle brackets are refused in the new text only; the old text
    // must be found in the paragraph anyway.
    for (unsigned char c : r.revise)
        if (c < 0x20 || c == 0x7F || c == '<' || c == '>') return false;
    return true;
}


}  // namespace

// Walks the tokens once from index 1, keeping a running byte offset, an open-mark stack and a run
// of short tokens. Token 0 is never checked, and the last token serves as the end marker, so the
// last real token is at N - 2. Findings leave through AddResult, not through the return value.
int CQOBAgent::PunctionCheck(unsigned int nParaId, int nLevel)
{
    std::vector<_tQOBScanResult>& T = m_vecScanResult;
    const int N = static_cast<int>(T.size());
    const bool bSpelling = g_bSpellingCheck, bPunction = g_bPunctionCheck;
    // The paragraph counts as Latin when the second, middle and last-but-one tokens start with
    // ASCII. The second must also be non-empty. With N = 4 the samples are tokens 1, 2 and 2.
    const bool bLatin = N >= 4 && First(T[1].word) >= 1 && First(T[1].word) <= 127 &&
                        First(T[static_cast<size_t>(N / 2)].word) < 128 && First(T[static_cast<size_t>(N - 2)].word) < 128 &&
                        nLevel != PARA_LEVEL_FORMULA_INDEX;

    _tQOB_Result work;
    work.reset(nParaId);
    const auto report = [&](const char* sRuleNo, const char* sAction, const std::string& sOld,
                            std::initializer_list<std::string> args, int nOffset) {
        // The one work record serves all reports. vecSelected is appended to, so the reset after
        // AddResult has to leave it ready for the next finding.
        work.rule_no = sRuleNo;
        work.action = sAction;
        work.vecSelected.push_back(sOld);
        work.arguments.assign(args.begin(), args.end());
        work.offset = static_cast<unsigned int>(nOffset);
        AddResult(work);
        work.reset(nParaId);
    };

    // Counts the bytes of the tokens from index 1 on, so the word of token 0 is not part of it.
    int nOffset = 0;
    delimiter_pos last;
    std::vector<delimiter_pos> vecOpen;
    std::string sRun;
    int nRunFirst = -1, nRunOffset = 0;
    for (int i = 1; i < N;) {
        // A check that also consumes the following token sets this to 2, which keeps one pair from
        // being reported twice.
        int step = 1;
        const _tQOBScanResult& t = T[static_cast<size_t>(i)];
        const _tQOBScanResult& prev = T[static_cast<size_t>(i - 1)];
        const _tQOBScanResult* next = i + 1 < N ? &T[static_cast<size_t>(i + 1)] : nullptr;
        const std::string w(t.word);

        // The tests form one else-if chain, so a token enters a single branch. A "/srclist" token
        // without a dictionary entry therefore reports nothing and skips the later tests as well.
        if (bSpelling && t.pos == "/srclist") {
            std::vector<std::string> vecCorrect;
            // The dictionary works in GBK: the word is converted for the lookup and the first
            // correction is converted back to UTF-8. Further corrections are not used.
            if (g_pSpellCheckDict && g_pSpellCheckDict->GetExpandString(GbkFromUtf8(w).c_str(), vecCorrect) > 0) {
                std::string sCorrect;
                ANSIToUTF8(vecCorrect[0].c_str(), sCorrect);
                report("1.5.2", "update", w, {sCorrect, "1.5.2"}, nOffset);
            }
        } else if (bLatin && bSpelling && w.size() >= 3 && IsAsciiLetter(First(w)) && !IsEnglishWord(w.c_str())) {
            // Next to a number or a mark it is a code or a name, not a misspelling.
            const auto numberOrMark = [](const _tQOBScanResult& x) { return TagAt(x, 1) == 'm' || TagAt(x, 1) == 'w'; };
            if (!numberOrMark(prev) && !(next && numberOrMark(*next))) report("1.5.5", "update", w, {kNoProposal, "1.5.5"}, nOffset);
        } else if (bSpelling && TagAt(t, 1) == 't' && First(w) >= '0' && First(w) <= '9' &&
                   !IsValidDateString(w.c_str(), true)) {
            report("99.1", "update", w, {kNoProposal, "99.1"}, nOffset);
        } else if (bSpelling && next && next->word == w && (w.size() >= 4 || (IsAsciiLetter(First(w)) && w.size() >= 3))) {
            // The limits count bytes: a doubled three-byte Chinese character passes as normal,
            // while two equal tokens of four bytes or more, or Latin ones of three letters, are
            // reported. Latin pairs are quoted with a space, as "the the", and replaced by one
            // "the".
            report("reduplicate rule 1.5.3", "update", w + (IsAsciiLetter(First(w)) ? " " : "") + w, {w, "1.5.3"},
                   nOffset);
            step = 2;
        } else if (bPunction && IsMark(t)) {
            bool bMarked = false;
            const char c = TagAt(t, 2);
            switch (c) {
            case 'd':
                // Looks back first, then ahead, at neighbouring marks that may not touch this one.
                // In the look ahead an empty word is tested first, because strchr with a zero
                // character finds the string's terminator and would count as a hit.
                if (IsMark(prev) && !TagIn(prev, {"/wyz", "/wyy", "/ws", "/wky"}) && First(prev.word) != '>' &&
                    prev.word != u8"·") {
                    bMarked = true;
                } else if (next && IsMark(*next) && !TagIn(*next, {"/wyy", "/wyz", "/wkz", "/ws"}) &&
                           (First(next->word) == 0 || std::strchr("|<.", static_cast<char>(First(next->word))) == nullptr) && next->word != u8"·") {
                    bMarked = true;
                    step = 2;
                }
                break;
            case 'j':
                // Looks back only. In "/wd" followed by "/wj" the first mark has already reported
                // the pair and stepped over the second; in "/wj" followed by "/wj" the second one
                // reports.
                bMarked = IsMark(prev) && !TagIn(prev, {"/wyz", "/wyy", "/wky"}) && First(prev.word) != '>';
                break;
            case 'k':
            case 'y':
                if (next && IsMark(prev) && IsMark(*next) && TagAt(prev, 2) == 'y' && TagAt(*next, 2) == 'y') break;
                // Only four-character tags tell the side: the last letter is 'z' for opening and
                // 'y' for closing, as in "/wkz" and "/wky".
                if (t.pos.size() != 4) break;
                if (t.pos[3] == 'z') {
                    vecOpen.push_back({i, nOffset});
                } else if (t.pos[3] == 'y') {
                    // Unwinds to the matching opener, reporting those of the same kind that do not
                    // fit. For ‘ “ ’ the closing ’ reports “ and drops it, then meets ‘ and stops.
                    // A top entry of another kind is dropped without a report and also stops the
                    // loop.
                    while (!vecOpen.empty()) {
                        const _tQOBScanResult& open = T[static_cast<size_t>(vecOpen.back().delimiter_id)];
                        const char* sPartner = Partner(open.word);
                        const bool bWrong = open.pos.size() >= 3 && open.pos.back() == 'z' && open.pos[1] == t.pos[1] &&
                                            open.pos[2] == t.pos[2] && sPartner && w != sPartner;
                        if (bWrong) report("punctuation rule 99.5", "update", std::string(open.word), {kNoProposal, "99.5"},
                                   vecOpen.back().offset);
                        vecOpen.pop_back();
                        if (!bWrong) break;
                    }
                }
                break;
            case 'n':
                if (next && prev.pos.size() >= 2 && TagAt(prev, 1) != 'm' &&
                    WordIn(next->word, {u8"及", u8"和", u8"与", u8"或"}))
                    report("punctuation rule 99.4", "delete", w, {"99.4"}, nOffset);
                break;
            case 'p':
                bMarked = WordIn(prev.word, {u8"即", u8"就是"}) || (next && WordIn(next->word, {u8"即", u8"就是"}));
                break;
            case 's':
                bMarked = IsMark(prev) && prev.pos.size() >= 3 && TagAt(prev, 2) != 's' && TagAt(prev, 2) != 'd' && next &&
                          next->pos.size() >= 3 &&
                          ((IsMark(*next) && TagAt(*next, 2) != 's' && TagAt(*next, 2) != 'd') || next->pos == "/udeng");
                break;
            case 'w':
                // Two question marks with no other mark between them.
                if (last.delimiter_id >= 0 && T[static_cast<size_t>(last.delimiter_id)].pos == "/ww")
                    report("punctuation rule 99.3", "update", std::string(T[static_cast<size_t>(last.delimiter_id)].word),
                           {u8"，", "99.3"}, last.offset);
                break;
            default:
                break;
            }
            // A paragraph that ends in a comma or an enumeration comma.
            if (!bMarked && i + 2 == N && (c == 'd' || c == 'n')) bMarked = true;
            if (bMarked) report("punctuation rule 99.3", "update", w, {kNoProposal, "99.3"}, nOffset);
            // Set after the switch, because the 'w' case must still see the mark before this one.
            last = {i, nOffset};
        }

        // Runs of single characters and Latin tokens go to the service.
        if (bSpelling) {
            // Three bytes is one Chinese character in UTF-8, so 的 joins a run and the six-byte 中国
            // ends it. Marks end it too.
            const bool bMaterial = t.pos.size() >= 2 && TagAt(t, 1) != 'w' && (First(w) < 128 || w.size() == 3);
            if (bMaterial && i + 1 < N) {
                if (sRun.empty()) {
                    nRunFirst = i;
                    nRunOffset = nOffset;
                }
                sRun += w;
            } else {
                // The end marker ends an open run too.
                sRun += w;
                // Needs at least two tokens in the run: with the first at 3, an end at 5 is sent
                // and an end at 4 is not. The ending token's text is already appended to the run.
                if (nRunFirst >= 0 && nRunFirst + 1 < i) SpellingCheck(sRun, nRunFirst, i, nRunOffset, nParaId);
                nRunFirst = -1;
                sRun.clear();
            }
        }

        // Stores the start offset in each consumed token and only then advances, so the checks
        // above see the offset where token i begins.
        for (int k = i; k < i + step && k < N; ++k) {
            T[static_cast<size_t>(k)].offset = nOffset;
            nOffset += static_cast<int>(T[static_cast<size_t>(k)].word.size());
        }
        i += step;
    }

    // Quotes and brackets never closed (only the punctuation check opens them).
    for (const delimiter_pos& open : vecOpen)
            report("punctuation rule 99.5", "update", std::string(T[static_cast<size_t>(open.delimiter_id)].word), {kNoProposal, "99.5"},
                   open.offset);
    return -1;
}

// Returns -1 for a bad range or a failed service call, 0 when the bigram test clears the run, and
// 1 once the service has answered, even with no correction used. nEnd is the token after the run,
// and sRun already includes its text.
int CQOBAgent::SpellingCheck(const std::string& sRun, int nFirst, int nEnd, int nOffset, unsigned int nParaId)
{
    const std::vector<_tQOBScanResult>& T = m_vecScanResult;
    const int N = static_cast<int>(T.size());
    if (nFirst < 1 || nFirst >= N || nEnd >= N || nEnd <= nFirst) return -1;
    // A first pair seen five times or more is taken as normal text and saves the service call.
    // Only the first two tokens are tested, and without the dictionaries the run goes to the
    // service.
    if (nEnd >= nFirst + 2 && g_pCoreDict && g_pBiDict) {
        const int a = g_pCoreDict->Find(GbkFromUtf8(T[static_cast<size_t>(nFirst)].word).c_str());
        const int b = g_pCoreDict->Find(GbkFromUtf8(T[static_cast<size_t>(nFirst + 1)].word).c_str());
        if (a >= 0 && b >= 0 && g_pBiDict->GetFreq(a, b) >= 5) return 0;
    }
    // The word before the run goes along as context.
    std::string sText = sRun;
    size_t nContext = 0;
    // Token 0 is never context. With a run at offset 12 and a context of 6 bytes, the base becomes
    // 6, so a hit at 9 in the text lands at 15, three bytes into the run.
    if (nFirst >= 2) {
        const std::string sPrev(T[static_cast<size_t>(nFirst - 1)].word);
        sText = sPrev + sRun;
        nContext = sPrev.size();
        nOffset -= static_cast<int>(nContext);
    }
    std::vector<_spell_check_result> vecResult;
    if (!SpellingChecker(sText.c_str(), vecResult)) return -1;

    const size_t nLastToken = T[static_cast<size_t>(nEnd)].word.size();
    // Start of the ending token in the text: with 18 bytes and a last token of 6 it is 12. A
    // correction may begin there but not further in.
    const size_t nLimit = sText.size() >= nLastToken ? sText.size() - nLastToken : 0;
    size_t nStart = 0;
    for (const _spell_check_result& r : vecResult) {
        if (!IsSafeCorrection(r)) continue;
        // The search resumes after the last accepted correction, so the same old text returned
        // twice lands on two successive places. A rejected hit leaves the start unchanged.
        const size_t nPos = sText.find(r.orig, nStart);
        if (nPos == std::string::npos || nPos < nContext || nPos > nLimit) continue;
        _tQOB_Result h;
        h.reset(nParaId);
        h.rule_no = "1.5.1";
        h.action = "update";
        h.vecSelected.push_back(r.orig);
        h.arguments = {r.revise, "1.5.1"};
        h.offset = static_cast<unsigned int>(nOffset + static_cast<int>(nPos));
        h.vecSelectedParaId.push_back(nParaId);
        h.vecSelectedOffset.push_back(h.offset);
        AddResult(h);
        nStart = nPos + r.orig.size();
    }
    return 1;
}
