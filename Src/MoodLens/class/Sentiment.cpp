// The engine object, sentence cutting and sentence scoring.

#include "MoodLens/class/Sentiment.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "CodeTrans/CodeTrans.h"
#include "CodeTrans/Iconv.h"
#include "MORVALE/API/KALPE_Shared.h"
#include "MoodLens/encoding/GBKHanzis.h"
#include "Utility/CodeTran.h"
#include "Utility/Global.h"
#include "Utility/Log.h"

// ---------------------------------------------------------------- strings

std::vector<std::string> Split(const std::string& sText, const std::string& sDelimiter, bool bKeepEmpty)
{
    std::vector<std::string> vec;
    // With an empty delimiter the search below would match at nStart every time without moving on,
    // and the loop would not end.
    if (sDelimiter.empty()) {
        vec.push_back(sText);
        return vec;
    }
    size_t nStart = 0;
    for (;;) {
        const size_t n = sText.find(sDelimiter, nStart);
        // The last piece runs to the end of the text. "a||b" cut at "|" gives "a" and "b", or "a",
        // "" and "b" with bKeepEmpty; an empty text gives no piece, or one empty piece with
        // bKeepEmpty.
        const size_t nEnd = n == std::string::npos ? sText.size() : n;
        if (nEnd > nStart || bKeepEmpty) vec.emplace_back(sText, nStart, nEnd - nStart);
        if (n == std::string::npos) break;
        nStart = n + sDelimiter.size();
    }
    return vec;
}

std::string& ReplaceAll(std::string& sText, const std::string& sFrom, const std::string& sTo)
{
    // An sTo that holds sFrom would put a new match back with each replacement, so such a call
    // leaves the text unchanged.
    if (sFrom.empty() || sTo.find(sFrom) != std::string::npos) return sText;
    // Starting over also catches matches that a replacement creates: removing "ab" from "aabb"
    // leaves "ab", which is then removed too. ReplaceAllDistinct stops at "ab".
    for (size_t n; (n = sText.find(sFrom)) != std::string::npos;) sText.replace(n, sFrom.size(), sTo);
    return sText;
}

std::string& ReplaceAllDistinct(std::string& sText, const std::string& sFrom, const std::string& sTo)
{
    if (sFrom.empty()) return sText;
    // Stepping over the inserted text lets sTo hold sFrom: "a" to "aa" turns "aba" into "aabaa".
    for (size_t n = 0; (n = sText.find(sFrom, n)) != std::string::npos; n += sTo.size())
        sText.replace(n, sFrom.size(), sTo);
    return sText;
}

// ---------------------------------------------------------------- engine

Sentiment::Sentiment(const std::string& sDataPath, int nEncodeType, CCodeTran* pTranslator)
    : dataPath(sDataPath), encodeType(nEncodeType), m_pTranslator(pTranslator)
{
}

// Destruction goes through Exit, so a caller who also calls Exit for the same engine releases the
// segmenter twice.
Sentiment::~Sentiment() { Exit(); }

// The constructor only stores its arguments; the segmenter is started here, so this has to succeed
// before ProcessSentence is used.
int Sentiment::Init(const std::string& sFolder, int /*nEncodeType*/)
{
    // The segmenter always works on GBK; the engine converts at its edges.
    if (SegmenterUse(sFolder.c_str()) == 1) return 1;
    g_sLastErrorMessage += " KALPE Segment init failed! In Data Path=" + sFolder;
    WriteError(g_sLastErrorMessage.str());
    return 0;
}

int Sentiment::Exit()
{
    // Read before the release, so that the result tells the state at the time of the call.
    const bool bRunning = g_bActive;
    SegmenterRelease();
    return bRunning ? 1 : 0;
}

// ---------------------------------------------------------------- cutting

namespace {

// The marks of one encoding: CutSentences drops quotes without cutting and cuts at ends.
struct MarkSet {
    std::vector<std::string> quotes;
    std::vector<std::string> ends;
};

// The GBK marks, converted for the text's encoding; a mark that does not
// convert stays GBK.
MarkSet MakeMarks(Sentiment::TextCode eCode)
{
    // The plain ASCII quotes are not listed and therefore stay in the sentences.
    static const char* const kQuotes[] = {"“", "”", "‘", "’"};
    // The ASCII full stop cuts wherever it stands, so "3.5" becomes "3" and "5". Commas and line
    // breaks do not cut.
    static const char* const kEnds[] = {".", "!", "?", ";", "。", "！", "？", "；", "…"};
    auto convert = [eCode](const char* sMark) {
        char sOut[16] = "";
        // For GBK neither conversion below runs; n stays -1 and the mark is returned as written.
        int n = -1;
        if (eCode == Sentiment::kTextUTF8) n = buffer_gbk2utf8(sMark, 11, sOut);
        if (eCode == Sentiment::kTextBig5) n = buffer_gbk2big5(sMark, sOut);
        return n > 0 ? std::string(sOut, static_cast<size_t>(n)) : std::string(sMark);
    };
    MarkSet marks;
    for (const char* s : kQuotes) marks.quotes.push_back(convert(s));
    for (const char* s : kEnds) marks.ends.push_back(convert(s));
    return marks;
}

const MarkSet& Marks(Sentiment::TextCode eCode)
{
    // Indexed by TextCode, so the order here must follow the enum. All three sets are built once,
    // on the first call.
    static const MarkSet kSets[] = {MakeMarks(Sentiment::kTextGBK), MakeMarks(Sentiment::kTextUTF8),
                                    MakeMarks(Sentiment::kTextBig5)};
    return kSets[eCode];
}

// Bytes of the character at p (at least 1, never past pEnd).
size_t CharLength(const char* p, const char* pEnd, Sentiment::TextCode eCode)
{
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x80) return 1;
    // Only the lead byte is tested for GBK and Big5; whatever follows is taken as the second byte.
    // A lead byte at the very end counts as one byte.
    if (eCode != Sentiment::kTextUTF8) return (c >= 0x81 && c <= 0xFE && p + 1 < pEnd) ? 2 : 1;
    const size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 1;
    // A sequence cut off by the end of the text, or broken by a byte that does not continue it,
    // advances by one byte only. E4 BD A0 has length 3, but E4 BD at the end gives 1.
    if (n == 1 || p + n > pEnd) return 1;
    for (size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return 1;
    return n;
}

size_t MatchAt(const char* p, const char* pEnd, const std::vector<std::string>& vecMarks)
{
    // The size test comes first, so that memcmp never reads past pEnd.
    for (const std::string& s : vecMarks)
        if (static_cast<size_t>(pEnd - p) >= s.size() && memcmp(p, s.data(), s.size()) == 0) return s.size();
    return 0;
}

}  // namespace

// Collects characters in sCurrent and stores it at each end mark, which is itself dropped. "Good!?
// Bad" gives "Good" and " Bad": the second mark finds nothing collected, and blanks are kept.
std::vector<std::string> Sentiment::CutSentences(const std::string& sText, TextCode eCode)
{
    std::vector<std::string> vec;
    const MarkSet& marks = Marks(eCode);
    std::string sCurrent;
    const char* p = sText.data();
    const char* const pEnd = p + sText.size();
    while (p < pEnd) {
        // Marks are whole characters: matched only where a character starts.
        if (size_t n = MatchAt(p, pEnd, marks.quotes)) {
            // Skipped without closing the sentence, so the text on both sides of a quote mark
            // joins up.
            p += n;
            continue;
        }
        if (size_t n = MatchAt(p, pEnd, marks.ends)) {
            if (!sCurrent.empty()) vec.push_back(std::move(sCurrent));
            // A moved-from string has an unspecified value; clearing it makes the next sentence
            // start empty.
            sCurrent.clear();
            p += n;
            continue;
        }
        // Steps by whole characters, as the second byte of one character and the first of the next
        // could otherwise look like a mark.
        const size_t n = CharLength(p, pEnd, eCode);
        sCurrent.append(p, n);
        p += n;
    }
    // Text behind the last end mark is a sentence as well.
    if (!sCurrent.empty()) vec.push_back(std::move(sCurrent));
    return vec;
}

std::vector<std::string> Sentiment::CutContentToSentences(const std::string& sText) const
{
    if (sText.empty()) return {};
    return CutSentences(sText, CodeOf(sText));
}

// ---------------------------------------------------------------- scoring

namespace {

bool IsNumberTag(std::string_view s)
{
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Only the start is tested: "5", "-3" and "3x" count as numbers, "+3" and ".5" do not.
    return !s.empty() && (digit(s[0]) || (s[0] == '-' && s.size() > 1 && digit(s[1])));
}

// A double as a default output stream writes it: six significant digits,
// the shorter notation (2, -1.5, 1e+06, -0).
std::string WeightText(double w)
{
    char s[32];
    // The longest finite values, such as -1.79769e+308, take 13 characters and fit easily.
    snprintf(s, sizeof s, "%g", w);
    return s;
}

}  // namespace

namespace {

// The word and the tag of a "word/tag" token: its pieces between slashes,
// empty pieces dropped, must be exactly two.
bool WordAndTag(std::string_view sToken, std::string_view& sWord, std::string_view& sTag)
{
    // "good/3" and "good//3" both give "good" and "3"; "/3" has one piece and "a/b/c" three, so
    // both fail. The outputs may already be set on failure and count only when the result is true.
    int nPieces = 0;
    for (size_t b = 0; b < sToken.size();) {
        size_t e = sToken.find('/', b);
        if (e == std::string_view::npos) e = sToken.size();
        if (e > b) {
            if (++nPieces > 2) return false;
            (nPieces == 1 ? sWord : sTag) = sToken.substr(b, e - b);
        }
        b = e + 1;
    }
    return nPieces == 2;
}

}  // namespace

void AddWeight(double& dSum, double dWeight)
{
    dSum += dWeight;
    // Weights read up to the double's bound; their sum stays at it rather than
    // turning infinite (which would print "inf" and make the point NaN).
    if (std::isinf(dSum)) dSum = std::copysign(DBL_MAX, dSum);
}

// Expects GBK text and a started segmenter. One pass over the tagged tokens keeps the two sums, a
// pending negation and whether an object is still in force, while the clue grows alongside. A
// "Neg" word followed by a word of weight 2 adds -2 to negative.
ProcSentResult Sentiment::ProcessSentence(const std::string& sSentenceGBK, bool bAlwaysClue) const
{
    ProcSentResult result;
    if (sSentenceGBK.empty()) return result;
    const std::string sTagged = SegmentTextGBK(sSentenceGBK.c_str(), 1);
    bool bNegPending = false, bObjectSeen = false;
    std::string sClue;
    sClue.reserve(sTagged.size());
    // The views below point into sTagged, which must stay unchanged while the loop runs.
    const std::string_view sAll(sTagged);
    // Tokens between blanks, empty ones dropped.
    for (size_t b = 0; b < sAll.size();) {
        size_t e = sAll.find(' ', b);
        if (e == std::string_view::npos) e = sAll.size();
        const std::string_view sToken = sAll.substr(b, e - b);
        b = e + 1;
        if (sToken.empty()) continue;
        std::string_view sWord, sTag;
        if (!WordAndTag(sToken, sWord, sTag)) {
            sClue += sToken;
            continue;
        }
        if (IsNumberTag(sTag)) {
            double w = ConvertFromString<double>(std::string(sTag));
            // The negation waits across untagged and other words for the next weight and is used
            // up by it. Two "Neg" words before one weight still negate once, as the flag is set,
            // not toggled.
            if (bNegPending) {
                w = w * -1;
                bNegPending = false;
            }
            // Decided after the negation, so a negated weight lands in the opposite sum. A weight
            // of 0 goes to the negative side.
            const bool bPositive = w > 0;
            AddWeight(bPositive ? result.positive : result.negative, w);
            const char* sElement = bPositive ? "pos" : "neg";
            sClue.append("<").append(sElement).append(" value=\"").append(WeightText(w)).append("\">");
            sClue.append(sWord).append("</").append(sElement).append(">");
        } else if (sTag == tagNeg) {
            bNegPending = true;
            sClue.append("<neg_word>").append(sWord).append("</neg_word>");
        } else if (sTag == tagRemSent) {
            // Cancels only the objects met so far for the clue decision; a later object sets the
            // flag again. The sums and result.objects keep what they hold.
            bObjectSeen = false;
            sClue += sToken;
        } else if (sTag == tagObject) {
            bObjectSeen = true;
            result.objects.emplace(sWord);
            sClue.append("<object>").append(sWord).append("</object>");
        } else {
            sClue += sWord;
        }
    }
    if (bAlwaysClue || bObjectSeen) result.clue = std::move(sClue);
    return result;
}

// Gives a value from -1 to 1, as negative is never above 0. Sums of 3 and -1 give p = 1.5 and n =
// -0.5, so 1 / 2 = 0.5.
double Sentiment::GetSentimentPoint(const char* sText) const
{
    if (!sText) return 0;
    const ProcSentResult r = ProcessSentence(ToGBK(sText), true);
    // Halved (exactly) so that p - n stays finite for sums near the bound.
    const double p = r.positive / 2, n = r.negative / 2;
    // No weight (or only weights of 0): 0 rather than 0 / 0.
    if (p - n == 0) return 0;
    return (n + p) / (p - n);
}

// ---------------------------------------------------------------- encodings

namespace {

// Control characters and bytes that begin no GBK character become '?'.
void SanitizeGBK(std::string& s)
{
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20) {
            if (c != '\t' && c != '\n' && c != '\r') s[i] = '?';
            continue;
        }
        if (c < 0x80) continue;
        // A lead byte at the end of the text gets 0 here, which is no valid second byte, and so
        // becomes '?'.
        const unsigned char t = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
        if (c >= 0x81 && c <= 0xFE && ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFE))) {
            ++i;
            continue;
        }
        // Only this byte is replaced; the next one is judged on its own. The length of the text
        // never changes.
        s[i] = '?';
    }
}

}  // namespace

Sentiment::TextCode Sentiment::CodeOf(const std::string& sText) const
{
    // Code 3 falls under the default: it is cut like GBK, and ToGBK then sends it through the
    // translator.
    switch (encodeType) {
    case 1:
    case 4:
        return kTextUTF8;
    case 2:
        return kTextBig5;
    case -1: {
        // Detection looks at the given text alone, so a single sentence may be judged differently
        // from its whole text. Callers that cut first should detect once and pass the code on to
        // ToGBK.
        const int nCode = CodeTrans_CodeDetect(sText.data(), sText.size());
        return nCode == CODETRANS_UTF8 ? kTextUTF8 : nCode == CODETRANS_BIG5 ? kTextBig5 : kTextGBK;
    }
    default:
        return kTextGBK;
    }
}

std::string Sentiment::ToGBK(const std::string& sText) const { return ToGBK(sText, CodeOf(sText)); }

std::string Sentiment::ToGBK(const std::string& sText, TextCode eCode) const
{
    std::string sGBK;
    if (eCode == kTextUTF8) {
        // A byte-order mark has no GBK form: dropped rather than made '?'.
        const size_t nSkip = sText.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        IconvConvert("GBK", "UTF-8", sText.data() + nSkip, sText.size() - nSkip, sGBK);
    } else if (eCode == kTextBig5) {
        // Big5 that was detected under code -1 takes the iconv path, as the translator serves the
        // fixed codes.
        if (m_pTranslator && encodeType == 2)
            m_pTranslator->CodeToGBK(sText.c_str(), sGBK);
        else
            IconvConvert("GBK", "BIG5", sText.data(), sText.size(), sGBK);
    } else if (encodeType == 3 && m_pTranslator) {
        m_pTranslator->CodeToGBK(sText.c_str(), sGBK);
    } else {
        sGBK = sText;
    }
    // Runs last and for every encoding, so text that arrives as GBK is checked too.
    SanitizeGBK(sGBK);
    return sGBK;
}

// Under code -1 results go out as UTF-8, whatever encoding was detected for the input.
std::string Sentiment::FromGBK(const std::string& sGBK) const
{
    std::string sOut;
    switch (encodeType) {
    case 1:
    case 4:
    case -1:
        IconvConvert("UTF-8", "GBK", sGBK.data(), sGBK.size(), sOut);
        return sOut;
    case 2:
    case 3:
        if (!m_pTranslator) return sGBK;
        // The XML keeps its indentation and empty lines.
        return m_pTranslator->GBKToCodeByLine(sGBK);
    default:
        return sGBK;
    }
}

// Goes into the declaration of XML that FromGBK converts afterwards, so codes 1, 4 and -1 must
// mean UTF-8 in both methods; change them together.
const char* Sentiment::EncodingName() const
{
    switch (encodeType) {
    case 1:
    case 4:
    case -1:
        return "utf-8";
    case 2:
        return "big5";
    default:
        return "gbk";
    }
}
