// Random-mutation harness for the inputs hosts hand to the sentiment,
// emotion, extraction, keyword, new-word and clustering libraries: lines of
// the project's dictionaries and texts (the sentiment word lists, the
// examples, the test corpora), mutated in their own pieces (words, weights,
// tags, separators, stray GBK and UTF-8 bytes, truncation, duplication, huge
// lines), become dictionary, black-list and configuration files, user words,
// texts, text files and folders. Each library is loaded with dlopen, as a
// host does, and started on a private root linking its generated data
// folder; now and then it is stopped and started again under another
// encoding code. A sanitizer build reports what goes wrong underneath. A
// null where a text is promised, an XML result that libxml2 does not parse
// in its declared encoding, a JSON or CSV list that does not parse, a count
// or score outside its range, a failure without a last error, an added word
// that is not there afterwards, a black-listed word or tag among the
// keywords, or a clustering result beyond its parameters breaks a rule
// (exit status 1).
//
// The argument names the library (moodlens, emotion, pagedistill,
// topicpluck, coinagespot, cluster). Needs the generated data folders
// (without them the harness only says so, except under CI). Bounded:
// QV_FUZZ_SECONDS (default 4), QV_FUZZ_SEED.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <json/json.h>
#include <libxml/parser.h>

#include "CoinageSpot.h"
#include "MoodLens.h"
#include "PageDistill.h"
#include "QVCluster.h"
#include "QVSentimentAnalysis.h"
#include "TestSupport.h"
#include "TextCodes.h"
#include "TopicPluck.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using qvtest::FuzzBroken;

// All random choices of a run come from one object of this class, the one in Drive, so adding or
// dropping a single draw anywhere shifts every later choice made under the same seed. The code
// relies on Next(n) staying below n, since its results are used directly as array indexes.
class CMutator : public qvtest::CFuzzRandom {
public:
    using CFuzzRandom::CFuzzRandom;

    // Edits in the pieces of dictionary lines, tag lists and texts.
    void Mutate(std::string& s, const std::vector<std::string>& vecWords)
    {
        // The number tokens include the two ends of the 32-bit int range and 99999999999, which
        // lies beyond it. The u8 literals initialise std::string directly, which the language
        // allows up to C++17; from C++20 on they have another character type and the list would
        // not compile.
        static const std::vector<std::string> kTokens = {
            " ", "\t", "/", "#", "##", "[", "]", "[ ]", "\r", "\n", u8"　", "0", "1", "2", "-1", "-1.5", "+3",
            "99999999999", "-2147483648", "2147483647", "1e308", "nan", "Neg", "Object", "RemSent", "Tran",
            "RemWord", "PA", "NA", "NB", "PC", "n", "v", "nr", "ns", "a", "w", "<", ">", "&", "\"", "]]>",
            "</set>", "<brandword>", "|", "||", ",", ";", u8"。", u8"！", u8"…", u8"“", "\xFF", "\xE4\xB8",
            "\x81\x40", "\xA1", "\xC0\xAF", "\xED\xA0\x80", std::string(1, '\0'), "..", "/../", "%s%n"};
        // The position runs from 0 to size() inclusive, so an insertion can also append. At the
        // very end the bit flip is skipped by its own test, while erase and substr accept that
        // position and do nothing.
        const size_t nAt = Next(static_cast<uint32_t>(s.size() + 1));
        // An empty string has nothing to flip, erase, copy or cut, so only the two inserting cases
        // are drawn for it.
        switch (Next(s.empty() ? 2 : 8)) {
        case 0:
            s.insert(nAt, Pick(kTokens));
            break;
        case 1:
            s.insert(nAt, Pick(vecWords));
            break;
        case 2:
            // One bit of one byte changes, which can break a multi-byte character or produce a
            // zero byte: a blank (0x20) with bit 5 flipped becomes 0 and is taken out by the last
            // step of the method.
            if (nAt < s.size()) s[nAt] = static_cast<char>(s[nAt] ^ (1 << Next(8)));
            break;
        case 3:
            // Erases one to eight bytes without regard to character borders, so half a character
            // may stay behind. Near the end erase stops at the last byte by itself.
            s.erase(nAt, 1 + Next(8));
            break;
        case 4:
            // A piece of up to 39 bytes is copied to another place. substr makes its own string
            // first, so inserting into the same string does not disturb the source.
            s.insert(Next(static_cast<uint32_t>(s.size() + 1)), s.substr(nAt, Next(40)));
            break;
        case 5:
            // Cuts the text at the drawn position. Position 0 empties it, which is one way for the
            // callers to end up with an empty text.
            s.resize(nAt);
            break;
        case 6:
            // Up to 39 words go in at the same position, each in front of the one before, with no
            // separator between them.
            for (uint32_t n = Next(40); n > 0; --n) s.insert(nAt, Pick(vecWords));
            break;
        default:
            // The inner draw is non-zero 15 times out of 16 and gives a run of 1 to 300 equal
            // letters; otherwise the run may reach 30000, which makes the huge lines.
            s.insert(nAt, std::string(1 + Next(Next(16) ? 300 : 30000), static_cast<char>('a' + Next(26))));
            break;
        }
        s.erase(std::remove(s.begin(), s.end(), '\0'), s.end());  // texts are NUL-terminated
    }
};

// Reads a file into its non-empty lines, after dropping up to nColumn leading tab-separated
// columns from each, so that only the text of a labelled corpus line is left.
std::vector<std::string> Lines(const std::string& sPath, size_t nColumn = 0)
{
    std::vector<std::string> vec;
    std::istringstream in(qvtest::ReadAll(sPath));
    for (std::string s; std::getline(in, s);) {
        // getline splits at the line feed only, so the carriage return of a CRLF file would
        // otherwise stay at the end of each entry.
        if (!s.empty() && s.back() == '\r') s.pop_back();
        // With nColumn 2, "3\t1\ttext" loses "3" and then "1" and leaves "text". A line with fewer
        // tabs is cut as often as it can be and keeps its last column.
        for (size_t n = 0; n < nColumn && s.find('\t') != std::string::npos; ++n) s.erase(0, s.find('\t') + 1);
        if (!s.empty()) vec.push_back(s);
    }
    return vec;
}

// The project's material, in UTF-8 and GBK.
struct Material {
    // Texts are whole lines to analyse, entries are complete dictionary lines, and words are the
    // bare first fields used for splicing and tagging. Entries and words have built-in members and
    // cannot be empty; the texts come from the files alone.
    std::vector<std::string> vecTexts, vecEntries, vecWords;

    Material()
    {
        const std::string sSrc = qvtest::SourceDir();
        for (const char* s : {"/examples/sample.txt", "/examples/emotion-sentences.txt"})
            Append(vecTexts, Lines(sSrc + s));
        Append(vecTexts, Lines(sSrc + "/tests/data/sentiment/dev.txt", 2));
        Append(vecTexts, Lines(sSrc + "/tests/data/emotion/tune.txt", 1));
        // Takes five documents, numbers 1, 8, 15, 22 and 29. The %02d pads them to names such as
        // doc01.txt and doc08.txt.
        for (int n = 1; n <= 30; n += 7) {
            char sName[64];
            snprintf(sName, sizeof sName, "/tests/data/keywords/doc%02d.txt", n);
            Append(vecTexts, Lines(sSrc + sName));
        }
        for (const char* s : {"polarity.txt", "negation.txt", "degree.txt"})
            Append(vecEntries, Lines(sSrc + "/Tools/DataBuilder/sentiment/" + s));
        Append(vecEntries, Lines(sSrc + "/examples/terms.txt"));
        // The word is what stands before the first blank or tab, or the whole line when there is
        // neither. A line that begins with a blank gives an empty word, so users of this list have
        // to cope with one.
        for (const std::string& s : vecEntries) vecWords.push_back(s.substr(0, s.find_first_of(" \t")));
        // These words are added whatever the files hold, so the word list has members even if no
        // dictionary line was read.
        vecWords.insert(vecWords.end(), {u8"高兴", u8"愤怒", u8"害怕", u8"北京", u8"巴黎", u8"区块链钱包", u8"洗衣机",
                                         u8"手机", u8"屏幕", u8"质量", u8"好", u8"不"});
        // Added only after the words were cut from the entries. Earlier, the bracketed entry with
        // blanks inside would have been cut at its first blank and left a stray piece in vecWords.
        vecEntries.insert(vecEntries.end(), {u8"高兴 PA", u8"愤怒 NA", u8"悲伤 NB", u8"惊讶 PC", u8"[洗 衣 机] n",
                                             u8"手机 Object", u8"但是 RemSent", u8"虽然 Tran", u8"嗯 RemWord"});
    }
    static void Append(std::vector<std::string>& v, const std::vector<std::string>& w)
    {
        v.insert(v.end(), w.begin(), w.end());
    }
    Material Gbk() const
    {
        // The extra argument only selects the private constructor that copies the three lists; its
        // value is not used. A default-constructed object would read all the files again.
        Material m(*this, 0);
        // Every string is converted on its own and in place, so the two materials have the same
        // entries at the same indexes.
        for (auto* v : {&m.vecTexts, &m.vecEntries, &m.vecWords})
            for (std::string& s : *v) s = qvtest::Recoded("GBK", "UTF-8", s);
        return m;
    }

private:
    Material(const Material& o, int) : vecTexts(o.vecTexts), vecEntries(o.vecEntries), vecWords(o.vecWords) {}
};

// A private root whose Data links the generated folder sData, with the
// files the libraries rewrite copied and logging off.
class Root {
public:
    // Builds the folder entry by entry. What may be written to becomes a real file here and the
    // rest becomes a link, so that a run leaves the generated folder as it was and needs no copy
    // of the large data.
    explicit Root(const std::string& sData)
    {
        // The folder has to exist before the loop, which writes, copies and links into it.
        fs::create_directory(Data());
        for (const fs::directory_entry& e : fs::directory_iterator(sData)) {
            const std::string sName = e.path().filename().string();
            if (sName == "Configure.xml") {
                std::string s = qvtest::ReadAll(e.path().string());
                const size_t n = s.find("<Log>on</Log>");
                // The replaced piece "<Log>on</Log>" is 5 + 2 + 6 = 13 characters long. If the
                // file spells it differently, it is taken over unchanged.
                if (n != std::string::npos) s.replace(n, 13, "<Log>off</Log>");
                qvtest::WriteAll(Data(sName), s);
            } else if (sName.rfind("FieldDict.", 0) == 0 || sName.rfind("KeyBlackList.", 0) == 0 ||
                       sName.rfind("sentiment.", 0) == 0) {
                // rfind with position 0 is a plain prefix test. These files must be copies: a
                // write through a symbolic link would change the generated folder and with it
                // every later run.
                fs::copy_file(fs::canonical(e.path()), Data(sName));
            } else if (sName.rfind("UserDict.", 0) != 0) {
                // canonical gives an absolute target, because a relative one would be looked up
                // from the folder of the link. Files starting with "UserDict." are neither linked
                // nor copied, so each root begins without them.
                fs::create_symlink(fs::canonical(e.path()), Data(sName));
            }
        }
    }
    const std::string& Path() const { return m_dir.Path(); }
    // Without a name this is the folder itself, which is how the constructor creates it; with a
    // name it is a path inside, whether or not the file exists.
    std::string Data(const std::string& sName = "") const { return m_dir.Path() + "/Data" + (sName.empty() ? "" : "/" + sName); }
    std::string File(const std::string& sName) const { return m_dir.File(sName); }

private:
    qvtest::TempDir m_dir;
};

// Keeps the handle of one loaded library. Nothing closes it, so function pointers taken from it
// stay usable until the process ends.
struct Library {
    void* h = nullptr;
    // RTLD_NOW resolves all undefined functions at once, so an incomplete library fails here and
    // not in the middle of a round. RTLD_LOCAL keeps its symbols from serving libraries loaded
    // later. After a failure h stays null and each lookup reports its own name.
    explicit Library(const char* sPath) : h(dlopen(sPath, RTLD_NOW | RTLD_LOCAL))
    {
        if (!h) fprintf(stderr, "%s\n", dlerror());
    }
    // Looks up one exported function and returns it with its declared type. A miss counts as
    // broken and gives null, so a caller resolves its whole list first and then tests the count
    // once before calling through any pointer.
    template <typename F>
    F* Fn(const char* sName) const
    {
        // The test of h matters: glibc takes a null handle for the default search order, and dlsym
        // might then find a function of the same name somewhere else in the process.
        F* p = h ? reinterpret_cast<F*>(dlsym(h, sName)) : nullptr;
        if (!p) FuzzBroken(std::string("no ") + sName);
        return p;
    }
};
// The header supplies the type and the spelling supplies the symbol name, so a renamed or removed
// declaration fails to compile. decltype does not evaluate its operand, so the harness needs no
// link to the library itself.
#define FN(lib, name) (lib).Fn<decltype(name)>(#name)

// The standard output muted while the object lives (the folder scorer
// prints its progress).
class Muted {
public:
    // Works on descriptor 1 rather than on a stream, so direct writes to it are caught too. The
    // duplicate made here is the only way back to the real output.
    Muted() : m_nOld(dup(1))
    {
        // Text already buffered belongs to the real output and must leave before the descriptor
        // changes; otherwise it would be lost in /dev/null.
        fflush(stdout);
        const int n = open("/dev/null", O_WRONLY);
        dup2(n, 1);
        // Descriptor 1 now refers to /dev/null by itself, so the first descriptor can go. Left
        // open, it would leak once for every muted call.
        close(n);
    }
    ~Muted()
    {
        // Flushed while still muted, so that progress text waiting in the buffer goes to
        // /dev/null. After the restoring dup2 it would show up on the real output.
        fflush(stdout);
        dup2(m_nOld, 1);
        close(m_nOld);
    }

private:
    int m_nOld;
};

// libxml2's own messages: a result that does not parse is reported as broken.
void Quiet(void*, const char*, ...) {}

// Well-formed in its declared encoding, with the given root.
bool IsXml(const std::string& s, const char* sRoot = nullptr)
{
    // No encoding is passed, so the parser goes by the declaration in the text. XML_PARSE_HUGE
    // lifts the built-in size limits, which the very long mutated lines could otherwise hit, and
    // XML_PARSE_NONET forbids fetching anything over the network.
    xmlDocPtr doc = xmlReadMemory(s.data(), static_cast<int>(s.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
    if (!doc) return false;
    const xmlNode* pRoot = xmlDocGetRootElement(doc);
    // The name is copied and compared before the document is freed, because the root node belongs
    // to it. Without sRoot any root element will do.
    const bool b = pRoot && (!sRoot || std::string(reinterpret_cast<const char*>(pRoot->name)) == sRoot);
    xmlFreeDoc(doc);
    return b;
}

// Only the success of the parse counts; the value and the error text are thrown away.
bool IsJson(const std::string& s)
{
    Json::Value v;
    std::istringstream in(s);
    std::string sErrors;
    return Json::parseFromStream(Json::CharReaderBuilder(), in, &v, &sErrors);
}

// A list in the asked form: 1 JSON, 2 CSV, else plain text.
void CheckList(const char* sList, int nFormat, const std::string& sCall, const std::string& sInput)
{
    // FuzzBroken returns nothing, so this both reports and leaves, and the lines below may read
    // the pointer.
    if (!sList) return FuzzBroken(sCall + " answered null");
    // An empty string passes in every form and stands for no list at all, although it would not
    // parse as JSON.
    if (!*sList) return;
    // Only forms 1 and 2 are parsed. For 0 and 3, which the callers also draw, the answer just has
    // to be non-null.
    if ((nFormat == 1 && !IsJson(sList)) || (nFormat == 2 && qvtest::CsvListRows(sList) < 0))
        FuzzBroken(sCall + " in form " + std::to_string(nFormat) + ": " + sList + "\ninput: " + sInput);
}

// The common drive: material in the current encoding, a mutator, files.
struct Drive {
    CMutator rng;
    // The order of these two matters: members are initialised in the order of declaration, and gbk
    // is made from utf8.
    const Material utf8, gbk;
    int nCode = 1;
    // Only a reference, so the Root has to be declared before the Drive and outlive it.
    const Root& root;
    // For the closing line of each run only. Imports are counted as taken when they answer more
    // than 0, which shows whether the mutated dictionaries still get through.
    long nRounds = 0, nCalls = 0, nTaken = 0;

    Drive(uint32_t nSeed, const Root& r) : rng(nSeed), gbk(utf8.Gbk()), root(r) {}

    // The library started under the code of kCodes the seed picks; false,
    // said on standard error, when it does not start.
    template <class FInit, class FError>
    bool Start(const int (&kCodes)[4], uint32_t nSeed, FInit fnInit, FError fnError, const char* sLibrary)
    {
        // The first code comes from the seed itself, without a draw, so four consecutive seeds
        // start a library under all four codes. The default seed 20261221 leaves 1 when divided by
        // 4 and picks the second code of the table.
        nCode = kCodes[nSeed % 4];
        if (fnInit(root.Path().c_str(), nCode) == 1) return true;
        fprintf(stderr, "the %s library does not start: %s\n", sLibrary, fnError());
        return false;
    }
    // One round in nOneIn stops the library and starts it again under
    // another code of kCodes (a stop that answers must answer true);
    // whether it did.
    template <class FInit, class FExit, class FError>
    bool Restart(uint32_t nOneIn, const int (&kCodes)[4], FInit fnInit, FExit fnExit, FError fnError)
    {
        // Called once a round, so this number is drawn each time even though a restart seldom
        // follows. The answer true tells the caller that the library has been restarted and may
        // have dropped its data.
        if (rng.Next(nOneIn) != 0) return false;
        // The stop functions do not all have the same return type. Only a bool is judged; the
        // other branch is not compiled for such a library, and for the rest any answer is ignored.
        if constexpr (std::is_same_v<decltype(fnExit()), bool>) {
            if (!fnExit()) FuzzBroken("a running library that did not stop");
        } else {
            fnExit();
        }
        // Set before the start, so that M() hands out material that fits the new code. The draw
        // may hit the code already in use, which makes it a plain restart.
        nCode = kCodes[rng.Next(4)];
        // A failed restart is recorded and the loop goes on, so later reports of the same run may
        // only follow from this one.
        if (fnInit(root.Path().c_str(), nCode) != 1) FuzzBroken(std::string("no restart: ") + fnError());
        return true;
    }
    // Code 0 gets GBK, and code -1 gets either encoding by a fresh draw at every call; other codes
    // get UTF-8. Under -1 two calls in a row can differ, so code that needs one encoding
    // throughout keeps the reference.
    const Material& M() { return nCode == 0 || (nCode == -1 && rng.Next(2)) ? gbk : utf8; }

    // Joins one to four lines without a separator and mutates the result up to three times, all
    // from one material. The text can come out empty after a cut at position 0, and callers that
    // judge the answer have to allow for that.
    std::string Text()
    {
        const Material& m = M();
        std::string s;
        for (uint32_t n = 1 + rng.Next(4); n > 0; --n) s += rng.Pick(m.vecTexts);
        for (uint32_t n = rng.Next(4); n > 0; --n) rng.Mutate(s, m.vecWords);
        return s;
    }
    // Up to two mutations, so about a third of the entries stay as they are. A mutated one may be
    // empty or hold line breaks, and then makes several lines of a dictionary.
    std::string Entry()
    {
        const Material& m = M();
        std::string s = rng.Pick(m.vecEntries);
        for (uint32_t n = rng.Next(3); n > 0; --n) rng.Mutate(s, m.vecWords);
        return s;
    }
    // A dictionary file of mutated "word tag" lines, or of sTail-tagged words.
    std::string Dictionary(const std::string& sName, const std::string& sTail = "")
    {
        std::string s;
        // Zero lines is a valid draw and gives an empty file. M() is asked again for every line,
        // so under code -1 one file can mix both encodings.
        for (uint32_t n = rng.Next(30); n > 0; --n) {
            // With a tail, each line is a bare word plus that tail, so the whole file shares one
            // weight or tag. An empty tail means ordinary entries, which also happens when a
            // caller draws "" from its list of weights.
            std::string sLine = sTail.empty() ? Entry() : rng.Pick(M().vecWords) + sTail;
            if (!sTail.empty() && rng.Next(3) == 0) rng.Mutate(sLine, M().vecWords);
            s += sLine + (rng.Next(8) ? "\n" : "\r\n");
        }
        // One file in eight is cut at any byte, so its last line may end inside a word or a
        // character.
        if (rng.Next(8) == 0) s.resize(rng.Next(static_cast<uint32_t>(s.size() + 1)));
        return File(sName, s);
    }
    // Writes into the private root and returns the path. A name used again overwrites the earlier
    // file, so one that an earlier round made is no longer there in its old form.
    std::string File(const std::string& sName, const std::string& s)
    {
        const std::string sPath = root.File(sName);
        qvtest::WriteAll(sPath, s);
        return sPath;
    }
    // Nothing in the harness writes files with such names, so the path stays missing for the whole
    // run.
    std::string Missing() { return root.File("no such file " + std::to_string(rng.Next(9)) + ".txt"); }
    // Up to four tags joined by "#". The empty tag is in the list on purpose of its effect: "n",
    // "" and "v" give "n##v", a list with an empty place in the middle. A quarter of the lists are
    // mutated as well.
    std::string TagList()
    {
        static const std::vector<std::string> kTags = {"n", "v", "nr", "ns", "nt", "a", "w", "PA", "NA", "x", ""};
        std::string s;
        for (uint32_t n = rng.Next(5); n > 0; --n) s += (s.empty() ? "" : "#") + rng.Pick(kTags);
        if (rng.Next(4) == 0) rng.Mutate(s, M().vecWords);
        return s;
    }
};

// ---- the sentiment library ----

std::string MoodConfig(Drive& d)
{
    // One reference for the whole configuration, so that under code -1 all its words are in the
    // same encoding before the mutations.
    const Material& m = d.M();
    std::string s = "<?xml version=\"1.0\"?>\n<QVSentiment-Config>\n<eventcategory>\n";
    // One to three categories with ids from 0 to 4, so two of them can share an id. Each has one
    // to three brand words separated by "|".
    for (uint32_t n = 1 + d.rng.Next(3); n > 0; --n) {
        std::string sBrands = d.rng.Pick(m.vecWords);
        for (uint32_t k = d.rng.Next(3); k > 0; --k) sBrands += "|" + d.rng.Pick(m.vecWords);
        s += " <category id=\"" + std::to_string(d.rng.Next(5)) + "\"><description>" + d.rng.Pick(m.vecWords) +
             "</description><brandword>" + sBrands + "</brandword><featureword>" + d.rng.Pick(m.vecWords) +
             "</featureword><sentimentword><advantage>" + d.rng.Pick(m.vecWords) + "</advantage><disadvantage>" +
             d.rng.Pick(m.vecWords) + "</disadvantage><negative>" + d.rng.Pick(m.vecWords) +
             "</negative></sentimentword></category>\n";
    }
    s += "</eventcategory>\n<wordset><set tag=\"Neg\">" + d.rng.Pick(m.vecWords) + "|" + d.rng.Pick(m.vecWords) +
         "</set></wordset>\n<remove><remove tag=\"word\"><removeWord>" + d.rng.Pick(m.vecWords) +
         "</removeWord></remove><remove tag=\"sentence\"><removeSentence>" + d.rng.Pick(m.vecWords) +
         "</removeSentence></remove></remove>\n</QVSentiment-Config>\n";
    // Up to three mutations anywhere in the file, tags included, so the configuration is often no
    // longer well-formed. The library still has to answer with a valid result or an empty one.
    for (uint32_t n = d.rng.Next(4); n > 0; --n) d.rng.Mutate(s, m.vecWords);
    return s;
}

// The order here is the same for each library: resolve the functions, build the root, start, run
// rounds until the deadline, stop and sum up. The deadline is looked at between rounds only, so
// the last one may overrun it.
int RunMoodLens(const qvtest::FuzzBudget& budget, Clock::time_point tEnd)
{
    const std::string sData = qvtest::BinaryDir() + "/moodlens/Data";
    if (!fs::exists(sData + "/FieldDict.pdat")) {
        fprintf(stderr, "no generated folder %s\n", sData.c_str());
        return qvtest::InCI() ? 1 : 0;
    }
    Library lib(QV_MOODLENS_LIBRARY);
    auto Init = FN(lib, ST_Init);
    auto Exit = FN(lib, ST_Exit);
    auto One = FN(lib, ST_GetOneObjectResult);
    auto Multi = FN(lib, ST_GetMultiObjectResult);
    auto DictIO = FN(lib, ST_SentiDictIO);
    auto Import = FN(lib, ST_ImportUserDict);
    auto Point = FN(lib, ST_GetSentimentPoint);
    auto Sentence = FN(lib, ST_GetSentencePoint);
    auto Dir = FN(lib, ST_ProcesDir);
    auto Error = FN(lib, ST_GetLastErrorMsg);
    // Tested before anything is called, since a missing library or function has left a null
    // pointer in one of the variables above.
    if (qvtest::FuzzBrokenCount()) return 1;
    const Root root(sData);
    Drive d(budget.nSeed, root);
    qvtest::InFolder in(root.Path());
    static const int kCodes[] = {1, 0, -1, 4};
    if (!d.Start(kCodes, budget.nSeed, Init, Error, "sentiment")) return qvtest::InCI() ? 1 : 0;
    while (Clock::now() < tEnd) {
        ++d.nRounds;
        d.Restart(300, kCodes, Init, Exit, Error);
        switch (d.rng.Next(8)) {
        case 0: {
            if (d.rng.Next(4) == 0 && d.nCode != -1) {
                // Positive words of the material, imported alone, then each
                // scores as positive on its own (a lone word's encoding is
                // a guess under code -1).
                std::vector<std::string> vecWords;
                std::string sLines;
                // Kept for all words of this file, so entries and expected words come from the
                // same encoding and lists.
                const Material& m = d.M();
                for (uint32_t n = 1 + d.rng.Next(3); n > 0; --n) {
                    const std::string& sEntry = d.rng.Pick(m.vecEntries);
                    const size_t nBlank = sEntry.find(' ');
                    // Skips entries without a blank, with words under four bytes, or without a
                    // positive number behind the blank. "高兴 PA" goes because atof reads "PA" as 0.
                    // Four bytes means at least two Chinese characters: two take 4 bytes in GBK
                    // and 6 in UTF-8, while one takes 2 or 3.
                    if (nBlank == std::string::npos || nBlank < 4 || atof(sEntry.c_str() + nBlank) <= 0) continue;
                    vecWords.push_back(sEntry.substr(0, nBlank));
                    sLines += sEntry + "\n";
                }
                // Skipped entries use up their turn, so the file can be empty, and then 0 is the
                // right answer. An entry drawn twice is written twice and has to be counted twice.
                const int n = Import(d.File("plain.txt", sLines).c_str(), 1);
                if (n != static_cast<int>(vecWords.size()))
                    FuzzBroken(std::to_string(n) + " lines taken of " + std::to_string(vecWords.size()) + ":\n" + sLines);
                for (const std::string& sWord : vecWords)
                    if (Point(sWord.c_str()) <= 0)
                        FuzzBroken("an imported positive word that does not score: " + sWord + "\n" + Sentence(sWord.c_str()));
                break;
            }
            const std::string sFile = d.rng.Next(16) ? d.Dictionary("user.txt") : d.Missing();
            const int n = Import(sFile.c_str(), static_cast<int>(d.rng.Next(2)));
            if (n > 0) ++d.nTaken;
            if (n < 0) FuzzBroken("a negative count of lines taken");
            // Taking nothing from an existing file is allowed, as the mutations may have spoiled
            // every line. Only for a missing file must the last error hold some text.
            if (n == 0 && !fs::exists(sFile) && !*Error()) FuzzBroken("a missing dictionary file without an error");
            break;
        }
        case 1: {
            const std::string sFirst = d.Dictionary("first.txt"), sSecond = d.rng.Next(8) ? d.Dictionary("second.txt") : d.Missing();
            // One call in four is an export, for which the answer must be exactly 0. Both files
            // exist beforehand, apart from the missing second one, so an export also meets files
            // that already have content.
            const bool bImport = d.rng.Next(4) != 0;
            const int n = DictIO(sFirst.c_str(), sSecond.c_str(), bImport);
            if (!bImport && n != 0) FuzzBroken("an export that read " + std::to_string(n) + " lines");
            if (n > 0) ++d.nTaken;
            break;
        }
        case 2: {
            const std::string sConfig = d.File("config.xml", MoodConfig(d));
            const std::string sTitle = d.rng.Next(2) ? d.Text() : "", sText = d.Text();
            // One call in sixteen names a configuration that does not exist. The temporary string
            // from Missing() lives until the end of the whole statement, so its pointer is good
            // for the duration of the call.
            const char* s = Multi(sTitle.c_str(), sText.c_str(), d.rng.Next(16) ? sConfig.c_str() : d.Missing().c_str());
            ++d.nCalls;
            // An empty result passes here, unlike in the sentence check further down. The text is
            // read before the next call into the library and is not freed.
            if (!s) FuzzBroken("a null object result");
            else if (*s && !IsXml(s, "QVSentiment-Result"))
                FuzzBroken(std::string("an object result that is not XML: ") + s + "\nconfig:\n" + qvtest::ReadAll(sConfig));
            break;
        }
        case 3: {
            const std::string sTitle = d.Text(), sText = d.Text();
            std::string sObject = d.rng.Pick(d.M().vecWords);
            if (d.rng.Next(4) == 0) d.rng.Mutate(sObject, d.M().vecWords);
            // A null title is a legal argument and comes once in eight calls; the text and the
            // object are always given.
            const char* s = One(d.rng.Next(8) ? sTitle.c_str() : nullptr, sText.c_str(), sObject.c_str());
            ++d.nCalls;
            if (!s) FuzzBroken("a null object result");
            else if (*s && !IsXml(s, "QVSentiment-Result"))
                FuzzBroken(std::string("an object result that is not XML: ") + s + "\nobject: " + sObject + "\ntext: " + sText);
            break;
        }
        case 4:
        case 5: {
            const std::string sText = d.Text();
            const double dPoint = Point(sText.c_str());
            const char* s = Sentence(sText.c_str());
            ++d.nCalls;
            // Written as the negation of the valid range so that a NaN is caught too: every
            // comparison with it is false. Testing for below -1 or above 1 would let it through.
            if (!(dPoint >= -1 && dPoint <= 1)) FuzzBroken("a polarity of " + std::to_string(dPoint) + " for " + sText);
            if (!s) FuzzBroken("a null sentence result");
            else if (!IsXml(s)) FuzzBroken(std::string("a sentence result that is not XML: ") + s + "\ntext: " + sText);
            break;
        }
        case 6: {
            // The folder scorer runs for one draw in eight of this case, which is about one round
            // in 64.
            if (d.rng.Next(8)) break;
            const std::string sFolder = root.File("texts");
            // Removed first, so that neither texts nor a ranking from an earlier round can be
            // taken for this round's.
            fs::remove_all(sFolder);
            fs::create_directories(sFolder + "/sub");
            for (uint32_t n = d.rng.Next(5); n > 0; --n) {
                // The names vary the case of the extension, add a second extension, a blank and a
                // subfolder. A name drawn twice is overwritten, and with no draw at all the folder
                // is empty; a ranking is expected even then.
                static const char* const kNames[] = {"a.txt", "b.TXT", "sub/c.txt", "d.txt.bak", "sub/e f.Txt"};
                qvtest::WriteAll(sFolder + "/" + kNames[d.rng.Next(5)], d.Text());
            }
            const char* s = nullptr;
            {
                Muted muted;
                s = Dir(sFolder.c_str());
            }
            if (!s) FuzzBroken(std::string("no ranking for a writable folder: ") + Error());
            else if (!fs::exists(s)) FuzzBroken(std::string("a ranking that is not there: ") + s);
            break;
        }
        default: {
            // Both null and empty text must give a non-null sentence result, and a null text must
            // score exactly 0.
            const char* s = Sentence(d.rng.Next(2) ? nullptr : "");
            if (!s || Point(nullptr) != 0) FuzzBroken("null or empty text answered wrong");
            break;
        }
        }
    }
    Exit();
    fprintf(stderr, "moodlens: %ld rounds, %ld calls, %ld imports taken (seed %u)\n", d.nRounds, d.nCalls, d.nTaken,
            budget.nSeed);
    return qvtest::FuzzBrokenCount() ? 1 : 0;
}

// ---- the emotion library ----

bool IsEmotionCount(const char* s)
{
    // The order of the names is part of the format: the lines must come in this sequence, each
    // like "EMOTION_HAPPY/12" with a line feed, and nothing may follow the seventh.
    static const char* const kNames[] = {"HAPPY", "GOOD", "ANGER", "SORROW", "FEAR", "EVIL", "SURPRISE"};
    const char* p = s;
    for (const char* sName : kNames) {
        const std::string sHead = std::string("EMOTION_") + sName + "/";
        if (strncmp(p, sHead.c_str(), sHead.size()) != 0) return false;
        p += sHead.size();
        // At least one digit is required, so a sign or an empty count fails. The cast is needed
        // because isdigit is undefined for negative char values other than EOF.
        if (!isdigit(static_cast<unsigned char>(*p))) return false;
        while (isdigit(static_cast<unsigned char>(*p))) ++p;
        // If the text ends here, the comparison meets the terminating zero and the function
        // returns before the advanced pointer is read.
        if (*p++ != '\n') return false;
    }
    return *p == '\0';
}

int RunEmotion(const qvtest::FuzzBudget& budget, Clock::time_point tEnd)
{
    const std::string sData = qvtest::BinaryDir() + "/emotion/Data";
    if (!fs::exists(sData + "/FieldDict.pdat")) {
        fprintf(stderr, "no generated folder %s\n", sData.c_str());
        return qvtest::InCI() ? 1 : 0;
    }
    Library lib(QV_QVSENTIMENTANALYSIS_LIBRARY);
    auto Init = FN(lib, QVST_Init);
    auto Exit = FN(lib, QVST_Exits);
    auto Error = FN(lib, QVST_GetLastErrorMsg);
    auto Import = FN(lib, QVST_ImportUserDict);
    auto Para = FN(lib, QVST_GetParagraphSent);
    auto FileSent = FN(lib, QVST_GetFileSent);
    auto ParaE = FN(lib, QVST_GetParagraphSentE);
    auto FileE = FN(lib, QVST_GetFileSentE);
    if (qvtest::FuzzBrokenCount()) return 1;
    const Root root(sData);
    Drive d(budget.nSeed, root);
    qvtest::InFolder in(root.Path());
    static const int kCodes[] = {1, 0, -1, 4};
    if (!d.Start(kCodes, budget.nSeed, Init, Error, "emotion")) return qvtest::InCI() ? 1 : 0;
    // The result buffer is exactly the promised size, on the heap, so that
    // a longer write is reported.
    std::unique_ptr<char[]> pResult(new char[QVST_RESULT_BYTES]);
    while (Clock::now() < tEnd) {
        ++d.nRounds;
        d.Restart(300, kCodes, Init, Exit, Error);
        switch (d.rng.Next(6)) {
        case 0:
            if (Import(d.Dictionary("user.txt").c_str(), d.rng.Next(2)) > 0) ++d.nTaken;
            break;
        case 1:
        case 2: {
            const std::string sText = d.Text();
            const bool b = Para(sText.c_str(), pResult.get());
            ++d.nCalls;
            // The conditional operator binds more loosely than the "or" on either side of it. For
            // an empty text the call must answer false and leave an empty buffer; for any other it
            // must answer true with all seven lines.
            if (sText.empty() ? b || *pResult.get() : !b || !IsEmotionCount(pResult.get()))
                FuzzBroken(std::string("a count of ") + (b ? "" : "(false) ") + pResult.get() + "\ntext: " + sText);
            const char* s = ParaE(sText.c_str());
            // For an empty text this variant only has to return something other than null; the
            // seven lines are demanded for the rest.
            if (!s || (!sText.empty() && !IsEmotionCount(s))) FuzzBroken("an E count that is not seven lines");
            break;
        }
        case 3: {
            std::string sText;
            // Every text brings its own line end, LF or CRLF, so the file is never empty and a
            // count can be demanded without exception.
            for (uint32_t n = 1 + d.rng.Next(6); n > 0; --n) sText += d.Text() + (d.rng.Next(4) ? "\n" : "\r\n");
            // A quarter of the files get a stretch of 10240 to 40239 letters without a line break,
            // which makes a single line longer than that.
            if (d.rng.Next(4) == 0) sText += std::string(10240 + d.rng.Next(30000), 'x') + d.Text();
            const std::string sFile = d.File("text.txt", sText);
            const bool b = FileSent(sFile.c_str(), pResult.get());
            ++d.nCalls;
            if (!b || !IsEmotionCount(pResult.get())) FuzzBroken(std::string("a file count of ") + pResult.get());
            const char* s = FileE(sFile.c_str());
            if (!s || !IsEmotionCount(s)) FuzzBroken("an E file count that is not seven lines");
            break;
        }
        case 4: {
            const std::string sMissing = d.Missing();
            // A refused file must also leave the buffer empty, so that the count of the round
            // before cannot be mistaken for an answer. The error text is read before the E variant
            // is called, since that call could replace it.
            if (FileSent(sMissing.c_str(), pResult.get()) || *pResult.get())
                FuzzBroken("a count for a missing file");
            else if (!strstr(Error(), "Failed to read file"))
                FuzzBroken(std::string("a missing file's error: ") + Error());
            if (!FileE(sMissing.c_str()) || *FileE(sMissing.c_str())) FuzzBroken("an E count for a missing file");
            break;
        }
        default:
            // The calls run from left to right and each has to answer false. The buffer is looked
            // at last and must be empty by then, although an earlier round may have filled it.
            if (Para(nullptr, pResult.get()) || Para("", pResult.get()) || Para("x", nullptr) || *pResult.get())
                FuzzBroken("null or empty input counted");
            break;
        }
    }
    Exit();
    fprintf(stderr, "emotion: %ld rounds, %ld calls, %ld imports taken (seed %u)\n", d.nRounds, d.nCalls, d.nTaken,
            budget.nSeed);
    return qvtest::FuzzBrokenCount() ? 1 : 0;
}

// ---- the extraction library ----

// A mutated user word (any answer but 1, 2 or -1 is wrong), then a word of
// the material with a plain tag, which must be there to remove afterwards.
// Over-long entries are taken without being kept, as the segmenter does.
void UserWords(Drive& d, int (*Add)(const char*), int (*Del)(const char*))
{
    // One entry in eight is blank, either "" or a blank and a tab, so that the answer for an empty
    // word is met regularly.
    const std::string sEntry = d.rng.Next(8) ? d.Entry() : d.rng.Next(2) ? "" : " \t";
    const int n = Add(sEntry.c_str());
    if (n != 1 && n != 2 && n != -1) FuzzBroken("adding a user word gave " + std::to_string(n));
    // The answer -1 is reserved for entries made of blanks alone. If the entry holds any other
    // byte, the library has dropped something it should have judged as a word.
    if (n == -1 && sEntry.find_first_not_of(" \t\r\n") != std::string::npos) FuzzBroken("a user word taken as empty: " + sEntry);
    static const std::vector<std::string> kTags = {"", " n", " PA", " nz", "\tv"};
    const std::string sWord = d.rng.Pick(d.M().vecWords);
    // The word can be empty when it was cut from a dictionary line starting with a blank, and the
    // demands below do not hold for it.
    if (sWord.empty()) return;
    // Here -1 is no longer accepted, because the word is not mutated. Half of the words are
    // removed again at once; the others stay and pile up until the user words are cleaned.
    const int nAdded = Add((sWord + d.rng.Pick(kTags)).c_str());
    if (nAdded != 1 && nAdded != 2) FuzzBroken("adding the user word " + sWord + " gave " + std::to_string(nAdded));
    else if (d.rng.Next(2) && Del(sWord.c_str()) < 0) FuzzBroken("an added user word that cannot be removed: " + sWord);
}

int RunPageDistill(const qvtest::FuzzBudget& budget, Clock::time_point tEnd)
{
    const std::string sData = qvtest::BinaryDir() + "/Data";
    Library lib(QV_PAGEDISTILL_LIBRARY);
    auto Init = FN(lib, PG_Init);
    auto Exit = FN(lib, PG_Exit);
    auto Error = FN(lib, PG_GetLastErrorMsg);
    auto Parse = FN(lib, PG_ParseDocE);
    auto Result = FN(lib, PG_GetResult);
    auto Score = FN(lib, PG_GetSentimentScore);
    auto Release = FN(lib, PG_ReleaseHandle);
    auto Compute = FN(lib, PG_ComputeSentimentDoc);
    auto ImportSenti = FN(lib, PG_ImportSentimentDict);
    auto Import = FN(lib, PG_ImportUserDict);
    auto Black = FN(lib, PG_ImportKeyBlackList);
    auto Add = FN(lib, PG_AddUserWord);
    auto Clean = FN(lib, PG_CleanUserWord);
    auto Save = FN(lib, PG_SaveTheUsrDic);
    auto Del = FN(lib, PG_DelUsrWord);
    if (qvtest::FuzzBrokenCount()) return 1;
    const Root root(sData);
    Drive d(budget.nSeed, root);
    qvtest::InFolder in(root.Path());
    static const int kCodes[] = {1, 0, -1, 4};
    if (!d.Start(kCodes, budget.nSeed, Init, Error, "extraction")) return qvtest::InCI() ? 1 : 0;
    while (Clock::now() < tEnd) {
        ++d.nRounds;
        d.Restart(300, kCodes, Init, Exit, Error);
        switch (d.rng.Next(10)) {
        case 0: {
            // Besides plain weights there are one that is no number, a fraction and one beyond the
            // 32-bit range. The empty one makes Dictionary write ordinary entries instead.
            static const std::vector<std::string> kWeights = {" 1", " -1", " 3", " -5", " 0", " x", " 2.5", "", " 99999999999"};
            const std::string sFile = d.rng.Next(16) ? d.Dictionary("senti.txt", d.rng.Pick(kWeights)) : d.Missing();
            const int n = ImportSenti(sFile.c_str());
            if (n > 0) ++d.nTaken;
            if (n == 0 && !fs::exists(sFile) && !*Error()) FuzzBroken("a missing sentiment list without an error");
            break;
        }
        case 1:
            if (Import(d.Dictionary("user.txt").c_str(), d.rng.Next(2)) > 0) ++d.nTaken;
            break;
        case 2: {
            const std::string sTags = d.TagList();
            // A null tag list is passed in a quarter of the calls, and an empty string can come
            // from TagList, so both ways of naming no tags are met.
            if (Black(d.Dictionary("black.txt").c_str(), d.rng.Next(4) ? sTags.c_str() : nullptr) > 0) ++d.nTaken;
            break;
        }
        case 3: {
            UserWords(d, Add, Del);
            // Saving comes before a possible cleaning, so the words added so far are still there
            // to be written. Its answer is not judged.
            if (d.rng.Next(8) == 0) Save();
            if (d.rng.Next(16) == 0 && Clean() != 0) FuzzBroken("cleaning the user words did not give 0");
            break;
        }
        default: {
            const std::string sText = d.Text(), sTags = d.TagList();
            // Three calls in four ask with the lowest sixteen bits all set; the rest use a random
            // mask of the lowest fourteen.
            const unsigned nMask = d.rng.Next(4) ? 0xFFFFu : d.rng.Next(0x4000);
            // The handle belongs to this round. Everything read through it must be read before
            // Release, and it is released exactly once.
            void* h = Parse(sText.c_str(), d.rng.Next(4) ? sTags.c_str() : nullptr, d.rng.Next(2), nMask);
            ++d.nCalls;
            if (!h) {
                FuzzBroken("no handle for a text");
                break;
            }
            // Each of the thirteen slots has to hold a text, whatever the mask left out. All but
            // slot 11 are limited to 599 bytes, counted without the terminating zero.
            for (int nSlot = 0; nSlot <= 12; ++nSlot) {
                const char* s = Result(h, nSlot);
                if (!s) FuzzBroken("a null slot " + std::to_string(nSlot));
                else if (nSlot != 11 && strlen(s) > 599)
                    FuzzBroken("slot " + std::to_string(nSlot) + " of " + std::to_string(strlen(s)) + " bytes");
            }
            // Slot numbers below and far above the valid ones must answer null rather than a text.
            if (Result(h, -1) || Result(h, 100000)) FuzzBroken("a slot outside the handle");
            const int nScore = Score(h);
            if (nScore < -100 || nScore > 100) FuzzBroken("a score of " + std::to_string(nScore));
            Release(h);
            // Scores the same text directly, without a handle. The two scores are each held to
            // -100 to 100 but are not compared with each other.
            const int nDoc = Compute(sText.c_str());
            if (nDoc < -100 || nDoc > 100) FuzzBroken("a document score of " + std::to_string(nDoc));
            break;
        }
        }
    }
    Exit();
    fprintf(stderr, "pagedistill: %ld rounds, %ld extractions, %ld imports taken (seed %u)\n", d.nRounds, d.nCalls,
            d.nTaken, budget.nSeed);
    return qvtest::FuzzBrokenCount() ? 1 : 0;
}

// ---- the keyword and new-word libraries ----

// The batch, text and file calls both libraries share.
struct ListCalls {
    // std::function hides the differences between the two libraries, so a function with another
    // but convertible parameter type, or a lambda, fits as well. The two integers are the limit
    // and the form.
    std::function<const char*(const char*, int, int)> text, file;
    std::function<int()> start, complete;
    std::function<long(const char*)> addFile, addMem;
    std::function<const char*(int)> result;  // the form
    // The forms the batch result is asked for, kept separately because one of the libraries knows
    // only two of them there.
    std::vector<int> vecForms;
};

void ListRound(Drive& d, const ListCalls& c)
{
    // The limits include zero and two negative values. How long the answer is does not get checked
    // against the limit, only its form.
    static const int kLimits[] = {-1, 0, 1, 5, 50, -7};
    const int nLimit = kLimits[d.rng.Next(6)], nFormat = static_cast<int>(d.rng.Next(4));
    switch (d.rng.Next(4)) {
    case 0: {
        std::string sText;
        for (uint32_t n = 1 + d.rng.Next(8); n > 0; --n) sText += d.Text() + "\n";
        const std::string sFile = d.rng.Next(16) ? d.File("text.txt", sText) : d.Missing();
        const char* s = c.file(sFile.c_str(), nLimit, nFormat);
        CheckList(s, nFormat, "a file list", sText);
        // A null was reported by CheckList already, so the pointer is tested again before it is
        // read. For a missing file an empty answer is right, but a list would have to come from
        // somewhere else.
        if (s && *s && !fs::exists(sFile)) FuzzBroken("a list for a missing file");
        break;
    }
    case 1: {
        // Has to succeed even when the batch before was never completed, which happens in half of
        // the batches.
        if (c.start() != 1) FuzzBroken("a batch that does not start");
        for (uint32_t n = d.rng.Next(6); n > 0; --n) {
            if (d.rng.Next(3)) {
                const std::string sText = d.Text();
                // A text of blanks alone may be refused with 0. One with any other byte must be
                // taken, however badly it was mutated.
                if (sText.find_first_not_of(" \t\r\n") != std::string::npos && c.addMem(sText.c_str()) == 0)
                    FuzzBroken("a text the batch did not take: [" + sText + "]");
            } else {
                const std::string sText = d.Text();
                const std::string sFile = d.File("batch.txt", sText);
                const long n2 = c.addFile(sFile.c_str());
                // The answer must be the size of the file in bytes, not in characters. An empty
                // file is left out, as its answer is not laid down here.
                if (!sText.empty() && n2 != static_cast<long>(sText.size()))
                    FuzzBroken("a batch file of " + std::to_string(sText.size()) + " bytes taken as " + std::to_string(n2));
            }
        }
        // Completing is left out half the time, and the result must be well-formed even then. An
        // empty batch is possible too.
        if (d.rng.Next(2) && c.complete() != 1) FuzzBroken("a batch that does not complete");
        const int nForm = d.rng.Pick(c.vecForms);
        // The texts of the batch are not kept, so a report shows the broken list without its
        // input.
        CheckList(c.result(nForm), nForm, "a batch list", "");
        break;
    }
    default: {
        const std::string sText = d.Text();
        CheckList(c.text(sText.c_str(), nLimit, nFormat), nFormat, "a text list", sText);
        break;
    }
    }
}

int RunTopicPluck(const qvtest::FuzzBudget& budget, Clock::time_point tEnd)
{
    const std::string sData = qvtest::BinaryDir() + "/Data";
    Library lib(QV_TOPICPLUCK_LIBRARY);
    auto Init = FN(lib, TopicPluck_Init);
    auto Exit = FN(lib, TopicPluck_Exit);
    auto Error = FN(lib, TopicPluck_GetLastErrorMsg);
    auto Keys = FN(lib, TopicPluck_GetKeyWords);
    auto FileKeys = FN(lib, TopicPluck_GetFileKeyWords);
    auto Add = FN(lib, TopicPluck_AddUserWord);
    auto Del = FN(lib, TopicPluck_DelUsrWord);
    auto Clean = FN(lib, TopicPluck_CleanUserWord);
    auto Save = FN(lib, TopicPluck_SaveTheUsrDic);
    auto Import = FN(lib, TopicPluck_ImportUserDict);
    auto Black = FN(lib, TopicPluck_ImportKeyBlackList);
    auto Start = FN(lib, TopicPluck_Batch_Start);
    auto AddMem = FN(lib, TopicPluck_Batch_AddMem);
    auto AddFile = FN(lib, TopicPluck_Batch_AddFile);
    auto Complete = FN(lib, TopicPluck_Batch_Complete);
    auto Result = FN(lib, TopicPluck_Batch_GetResult);
    if (qvtest::FuzzBrokenCount()) return 1;
    const Root root(sData);
    Drive d(budget.nSeed, root);
    qvtest::InFolder in(root.Path());
    static const int kCodes[] = {1, 0, -1, 4};
    if (!d.Start(kCodes, budget.nSeed, Init, Error, "keyword")) return qvtest::InCI() ? 1 : 0;
    // The members are filled by position. Start and Complete have the same type, as do AddFile and
    // AddMem, so exchanging them would compile without a word. The batch result takes a flag here,
    // so form 1 becomes true and form 0 false, and only these two are offered.
    const ListCalls calls{Keys, FileKeys, Start, Complete, AddFile, AddMem,
                          [&](int nForm) { return Result(nForm == 1); }, {0, 1}};
    while (Clock::now() < tEnd) {
        ++d.nRounds;
        d.Restart(300, kCodes, Init, Exit, Error);
        switch (d.rng.Next(8)) {
        case 0:
            if (Import(d.Dictionary("user.txt").c_str(), d.rng.Next(2)) > 0) ++d.nTaken;
            break;
        case 1: {
            // Mutated lines and a few plain words, which then never come back
            // as keywords of a text that holds them, nor do words of the tags.
            const std::string sTags = d.TagList();
            std::vector<std::string> vecBlack;
            // The mutated dictionary is read back so that the plain words can be put in front of
            // it, and the file is then written again under the same name.
            std::string sFile = qvtest::ReadAll(d.Dictionary("black.txt")), sText;
            for (uint32_t n = d.rng.Next(4); n > 0; --n) {
                vecBlack.push_back(d.rng.Pick(d.M().vecWords));
                // In front, each plain word has a line of its own that no mutated or cut line can
                // run into.
                sFile = vecBlack.back() + "\n" + sFile;
                // The word stands in the text twice in a row, which gives it a chance to become a
                // keyword if the black list fails.
                sText += d.Text() + vecBlack.back() + vecBlack.back();
            }
            const bool bTags = d.rng.Next(4) != 0;
            // If nothing was taken there is nothing to hold the keywords to, so the case ends
            // here.
            if (Black(d.File("black.txt", sFile).c_str(), bTags ? sTags.c_str() : nullptr) <= 0) break;
            ++d.nTaken;
            Json::Value v;
            std::istringstream in(Keys(sText.c_str(), -1, 1));
            std::string sErrors;
            // A list that does not parse is passed over at this point; ListRound has the check
            // that reports it.
            if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &v, &sErrors) || !v.isArray()) break;
            std::vector<std::string> vecTags;
            // Splits the list at "#", keeping empty places. For "n#v" it takes "n" from 0 to 1 and
            // "v" from 2 to 3, then a becomes 4 and the loop ends. At the last piece find gives
            // npos, which min brings back to the size. Without tags the loop does not run.
            for (size_t a = 0, b; bTags && a <= sTags.size(); a = b + 1) {
                b = std::min(sTags.find('#', a), sTags.size());
                vecTags.push_back(sTags.substr(a, b - a));
            }
            for (const Json::Value& item : v) {
                const std::string sWord = item["word"].asString(), sPos = item["pos"].asString();
                // Under code -1 a lone word's encoding is a guess.
                if (d.nCode != -1 && std::find(vecBlack.begin(), vecBlack.end(), sWord) != vecBlack.end())
                    FuzzBroken("a black-listed keyword: " + sWord + " under code " + std::to_string(d.nCode) + "\ntext: " + sText);
                // An empty place in the tag list must not match a keyword without a tag, hence the
                // first test. Unlike the word check above, this one also applies under code -1.
                if (!sPos.empty() && std::find(vecTags.begin(), vecTags.end(), sPos) != vecTags.end())
                    FuzzBroken("a keyword of a black-listed tag: " + sWord + "/" + sPos + " (" + sTags + ")");
            }
            break;
        }
        case 2: {
            UserWords(d, Add, Del);
            if (d.rng.Next(8) == 0) Save();
            if (d.rng.Next(16) == 0 && Clean() != 0) FuzzBroken("cleaning the user words did not give 0");
            break;
        }
        default:
            ++d.nCalls;
            ListRound(d, calls);
            break;
        }
    }
    Exit();
    fprintf(stderr, "topicpluck: %ld rounds, %ld list calls, %ld imports taken (seed %u)\n", d.nRounds, d.nCalls,
            d.nTaken, budget.nSeed);
    return qvtest::FuzzBrokenCount() ? 1 : 0;
}

int RunCoinageSpot(const qvtest::FuzzBudget& budget, Clock::time_point tEnd)
{
    const std::string sData = qvtest::BinaryDir() + "/Data";
    Library lib(QV_COINAGESPOT_LIBRARY);
    auto Init = FN(lib, CGS_Init);
    auto Exit = FN(lib, CGS_Exit);
    auto Error = FN(lib, CGS_GetLastErrorMsg);
    auto Words = FN(lib, CGS_GetNewWords);
    auto FileWords = FN(lib, CGS_GetFileNewWords);
    auto Start = FN(lib, CGS_Batch_Start);
    auto AddMem = FN(lib, CGS_Batch_AddMem);
    auto AddFile = FN(lib, CGS_Batch_AddFile);
    auto Complete = FN(lib, CGS_Batch_Complete);
    auto Result = FN(lib, CGS_Batch_GetResult);
    auto ToUser = FN(lib, CGS_Result2UserDict);
    if (qvtest::FuzzBrokenCount()) return 1;
    const Root root(sData);
    Drive d(budget.nSeed, root);
    qvtest::InFolder in(root.Path());
    static const int kCodes[] = {1, 0, -1, 4};
    if (!d.Start(kCodes, budget.nSeed, Init, Error, "new-word")) return qvtest::InCI() ? 1 : 0;
    // All four forms are asked of the batch result, and Result takes the form number directly, so
    // it needs no adapter.
    const ListCalls calls{Words, FileWords, Start, Complete, AddFile, AddMem, Result, {0, 1, 2, 3}};
    while (Clock::now() < tEnd) {
        ++d.nRounds;
        d.Restart(300, kCodes, Init, Exit, Error);
        ++d.nCalls;
        ListRound(d, calls);
        // Follows the list round, so it works on whatever batch state that round left. No new
        // words is a fine answer; only a negative count is a failure.
        if (d.rng.Next(16) == 0 && ToUser() < 0) FuzzBroken("a negative count of new words");
    }
    Exit();
    fprintf(stderr, "coinagespot: %ld rounds, %ld list calls (seed %u)\n", d.nRounds, d.nCalls, budget.nSeed);
    return qvtest::FuzzBrokenCount() ? 1 : 0;
}

// ---- the clustering library ----

// A clustering result within its parameters, listing only added documents
// (checked while every signature is plain ASCII: bytes of no character
// become blanks); its
// cluster folders, when asked for, are the only entries made under sFolder.
void CheckClusters(const std::string& sXml, int nMaxClus, int nMaxDoc, const std::set<std::string>& setSignatures,
                   const char* sFolder)
{
    // One signature with other bytes turns the membership check off for the whole set, since its
    // changed name in the result could not be told from a document that was never added. Bytes
    // from 0x80 up fail the range whether char is signed or not.
    const bool bAllPlain = std::all_of(setSignatures.begin(), setSignatures.end(), [](const std::string& s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
    });
    // Must come first and leave on failure: the code below parses the same bytes with the same
    // options and uses the document and its root element without testing for null.
    if (!IsXml(sXml, "QVCluster-Result")) return FuzzBroken("a result that is not XML: " + sXml);
    xmlDocPtr doc = xmlReadMemory(sXml.data(), static_cast<int>(sXml.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
    auto name = [](const xmlNode* p) { return std::string(reinterpret_cast<const char*>(p->name)); };
    // xmlNodeGetContent returns a new string that the caller has to free, so it is copied and
    // released right here.
    auto text = [](const xmlNode* p) {
        xmlChar* s = xmlNodeGetContent(p);
        const std::string sText = s ? reinterpret_cast<const char*>(s) : "";
        xmlFree(s);
        return sText;
    };
    // The announced number starts at -1, so a result without a clusnum element can never agree
    // with the clusters counted.
    int nClus = 0, nNum = -1;
    for (const xmlNode* p = xmlDocGetRootElement(doc)->children; p; p = p->next) {
        if (p->type != XML_ELEMENT_NODE) continue;
        if (name(p) == "clusnum") nNum = atoi(text(p).c_str());
        if (name(p) != "clus") continue;
        ++nClus;
        for (const xmlNode* q = p->children; q; q = q->next) {
            if (q->type != XML_ELEMENT_NODE || name(q) != "docs") continue;
            int nDocs = 0;
            for (const xmlNode* r = q->children; r; r = r->next) {
                // Line breaks and indentation between the elements are nodes of their own and must
                // not count as documents.
                if (r->type != XML_ELEMENT_NODE) continue;
                ++nDocs;
                const std::string sDoc = text(r);
                const bool bPlain = std::all_of(sDoc.begin(), sDoc.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
                if (bPlain && bAllPlain && !setSignatures.count(sDoc)) FuzzBroken("a document that was not added: " + sDoc);
            }
            xmlChar* sNum = xmlGetProp(q, reinterpret_cast<const xmlChar*>("num"));
            // The number written in the attribute, the documents actually listed and the limit are
            // checked together; a missing attribute also fails. With a limit of 3, num="2" over
            // two documents passes, and num="2" over three does not.
            if (!sNum || atoi(reinterpret_cast<const char*>(sNum)) != nDocs || nDocs > nMaxDoc)
                FuzzBroken("a cluster of " + std::to_string(nDocs) + " documents (at most " + std::to_string(nMaxDoc) + ")");
            xmlFree(sNum);
        }
    }
    xmlFreeDoc(doc);
    if (nNum != nClus || nClus > nMaxClus)
        FuzzBroken(std::to_string(nClus) + " clusters of " + std::to_string(nNum) + " (at most " + std::to_string(nMaxClus) + ")");
    // A null or an empty name skips this check, as does a folder that was not made. Otherwise each
    // entry has to be a folder whose name starts with "DocCount-".
    if (sFolder && fs::exists(sFolder))
        for (const fs::directory_entry& e : fs::directory_iterator(sFolder))
            if (!e.is_directory() || e.path().filename().string().rfind("DocCount-", 0) != 0)
                FuzzBroken("an entry of the cluster folder: " + e.path().string());
}

int RunCluster(const qvtest::FuzzBudget& budget, Clock::time_point tEnd)
{
    const std::string sData = qvtest::BinaryDir() + "/Data";
    Library lib(QV_CLUSTER_LIBRARY);
    auto Init = FN(lib, CLUS_Init);
    auto Exit = FN(lib, CLUS_Exit);
    auto Error = FN(lib, CLUS_GetLastErrorMsg);
    auto SetParameter = FN(lib, CLUS_SetParameter);
    auto AddContent = FN(lib, CLUS_AddContent);
    auto AddFile = FN(lib, CLUS_AddFile);
    auto LatestE = FN(lib, CLUS_GetLatestResultE);
    auto Latest = FN(lib, CLUS_GetLatestResult);
    auto Clean = FN(lib, CLUS_CleanData);
    if (qvtest::FuzzBrokenCount()) return 1;
    const Root root(sData);
    Drive d(budget.nSeed, root);
    qvtest::InFolder in(root.Path());
    // Code 5 stands where the other runs have -1, so M() gives a fixed encoding under each of
    // these codes.
    static const int kCodes[] = {1, 0, 4, 5};
    if (!d.Start(kCodes, budget.nSeed, Init, Error, "clustering")) return qvtest::InCI() ? 1 : 0;
    const std::string sOut = root.File("clusters");
    long nDocs = 0;
    // This run keeps its own copy of what the library should hold: the limits, the number of
    // documents and their names. It must follow every accepted call, or CheckClusters reports
    // faults that are none.
    int nMaxClus = 2000, nMaxDoc = 2000;
    std::set<std::string> setSignatures;
    // Lives until the function returns, so standard output is muted for all rounds. The closing
    // line still appears because it goes to standard error.
    const Muted muted;  // the result's progress counter
    while (Clock::now() < tEnd) {
        ++d.nRounds;
        // A restart is expected to drop the documents, so the copy is emptied. The limits are
        // kept, so the last accepted pair still applies afterwards.
        if (d.Restart(400, kCodes, Init, Exit, Error)) {
            nDocs = 0;
            setSignatures.clear();
        }
        switch (d.rng.Next(12)) {
        case 0: {
            static const int kValues[] = {1, 2, 3, 10, 2000, 0, -1, 2147483647};
            const int nClus = kValues[d.rng.Next(8)], nDoc = kValues[d.rng.Next(8)];
            const bool b = SetParameter(nClus, nDoc);
            // The pair is accepted only when both numbers are positive: 10 and 0 must be refused,
            // and the limits from before then stay in force.
            if (b != (nClus > 0 && nDoc > 0))
                FuzzBroken("parameters " + std::to_string(nClus) + ", " + std::to_string(nDoc) + " answered wrong");
            if (b) nMaxClus = nClus, nMaxDoc = nDoc;
            break;
        }
        case 1:
        case 2: {
            std::string sText;
            for (uint32_t n = 1 + d.rng.Next(6); n > 0; --n) sText += d.Text() + "\n";
            // Only twenty names are in use, so the same file is often added again with other
            // content.
            const std::string sName = "doc" + std::to_string(d.rng.Next(20)) + ".txt";
            const std::string sFile = d.rng.Next(12) ? d.File(sName, sText) : d.Missing();
            const bool b = AddFile(sFile.c_str());
            if (b != (fs::exists(sFile) && !sText.empty())) FuzzBroken("adding " + sFile + " answered " + std::to_string(b));
            nDocs += b;
            // The result may name the document by its bare file name or by the full path, so both
            // are entered as known.
            if (b) setSignatures.insert(sFile.substr(sFile.rfind('/') + 1)), setSignatures.insert(sFile);
            break;
        }
        case 3:
            if (d.rng.Next(4) == 0) {
                Clean();
                nDocs = 0;
                setSignatures.clear();
            }
            break;
        case 4: {
            if (d.rng.Next(3)) break;
            // Folders from an earlier result would otherwise be checked as if this call had made
            // them.
            fs::remove_all(sOut);
            // One path in eight lies in folders that do not exist, and writing there must be
            // answered with false.
            const std::string sResult = root.File(d.rng.Next(8) ? "result.xml" : "no/such/folder/result.xml");
            const char* sFolder = d.rng.Next(2) ? sOut.c_str() : nullptr;
            const bool b = Latest(sResult.c_str(), sFolder);
            if (b != (sResult.find("no/such") == std::string::npos)) FuzzBroken("writing a result answered " + std::to_string(b));
            if (b) CheckClusters(qvtest::ReadAll(sResult), nMaxClus, nMaxDoc, setSignatures, sFolder);
            if (Latest("", nullptr) || Latest(nullptr, nullptr)) FuzzBroken("a result written to no file");
            break;
        }
        case 5: {
            if (d.rng.Next(3)) break;
            fs::remove_all(sOut);
            // This variant is told by an empty string, not by null, that no cluster folders are
            // wanted.
            const char* sFolder = d.rng.Next(2) ? sOut.c_str() : "";
            const char* s = LatestE(sFolder);
            if (!s) FuzzBroken("a null result");
            else CheckClusters(s, nMaxClus, nMaxDoc, setSignatures, sFolder);
            break;
        }
        default: {
            const std::string sText = d.Text();
            // A quarter of the signatures are arbitrary texts, possibly empty or very long. Such a
            // one usually switches off the membership check until the documents are cleaned.
            std::string sSignature = d.rng.Next(4) ? "doc" + std::to_string(d.rng.Next(20)) + ".txt" : d.Text();
            if (d.rng.Next(3) == 0) sSignature = root.File(sSignature);
            const bool b = AddContent(sText.c_str(), sSignature.c_str());
            // No content may be refused as long as both pointers are given, not even an empty text
            // or an empty signature.
            if (!b) FuzzBroken("a content refused: " + sSignature);
            nDocs += b;
            setSignatures.insert(sSignature);
            if (AddContent(nullptr, "x") || AddContent("x", nullptr)) FuzzBroken("a null content taken");
            break;
        }
        }
        // Keeps the number of documents that a result has to cluster near 400 at most. Repeated
        // names count each time, so setSignatures is often much smaller than nDocs.
        if (nDocs > 400) {
            Clean();
            nDocs = 0;
            setSignatures.clear();
        }
        ++d.nCalls;
    }
    Exit();
    fprintf(stderr, "cluster: %ld rounds (seed %u)\n", d.nRounds, budget.nSeed);
    return qvtest::FuzzBrokenCount() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Installed before the first document is parsed, so that mutated input does not flood standard
    // error with parser messages.
    xmlSetGenericErrorFunc(nullptr, Quiet);
    const qvtest::FuzzBudget budget = qvtest::FuzzBudgetFromEnv(20261221u);
    // The budget is a floating-point number of seconds, so fractions work. The clock starts before
    // a library is loaded and started, so that time comes out of the budget as well, and a slow
    // start leaves fewer rounds.
    const auto tEnd =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(budget.dSeconds));
    // Comes before the argument is looked at, so without the data even a wrong name ends here and
    // not with the usage line. The sentiment and emotion runs test for their own folders in
    // addition.
    if (!fs::exists(qvtest::BinaryDir() + "/Data/Dict.pdat")) {
        fprintf(stderr, "no generated data folder in %s\n", qvtest::BinaryDir().c_str());
        return qvtest::InCI() ? 1 : 0;
    }
    // Without an argument the name is empty, matches none of the libraries and leads to the usage
    // line and exit status 2, which keeps a wrong call apart from a broken rule.
    const std::string sWhich = argc > 1 ? argv[1] : "";
    if (sWhich == "moodlens") return RunMoodLens(budget, tEnd);
    if (sWhich == "emotion") return RunEmotion(budget, tEnd);
    if (sWhich == "pagedistill") return RunPageDistill(budget, tEnd);
    if (sWhich == "topicpluck") return RunTopicPluck(budget, tEnd);
    if (sWhich == "coinagespot") return RunCoinageSpot(budget, tEnd);
    if (sWhich == "cluster") return RunCluster(budget, tEnd);
    fprintf(stderr, "usage: %s moodlens|emotion|pagedistill|topicpluck|coinagespot|cluster\n", argv[0]);
    return 2;
}
