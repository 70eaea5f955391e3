// Random-mutation harness for the document parser: packages made from the
// test fixtures (the Word packages built from them, and a small one written
// here) are taken apart, their parts and the archive bytes mutated, and the
// result unpacked, parsed, paged and written out. A sanitizer build reports
// what goes wrong underneath; every package is parsed under the same name in
// one folder, as a user's folder would see them.
//
// Bounded: QV_FUZZ_SECONDS (default 4), QV_FUZZ_SEED (default fixed).

#include <unzip.h>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Docx/DocxParser.h"
#include "TestSupport.h"
#include "Utility/Global.h"

namespace {

// Part name and contents, in archive order. A vector rather than a map, so duplicate names can
// exist and order can be kept.
typedef std::vector<std::pair<std::string, std::string>> Entries;

// Returns an empty list when the archive can't be opened, and the entries gathered so far when one
// fails part way. Callers see no error, only a shorter list.
Entries ReadZip(const std::string& sPath)
{
    Entries entries;
    unzFile zf = unzOpen64(sPath.c_str());
    if (!zf) return entries;
    for (int rc = unzGoToFirstFile(zf); rc == UNZ_OK; rc = unzGoToNextFile(zf)) {
        char sName[1024];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zf, &info, sName, sizeof sName, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        if (unzOpenCurrentFile(zf) != UNZ_OK) break;
        std::string sData;
        char buf[65536];
        // A read gives 0 at the end of the entry and a negative value on error; both end the loop,
        // and the bytes read until then are kept.
        for (int n; (n = unzReadCurrentFile(zf, buf, sizeof buf)) > 0;) sData.append(buf, static_cast<size_t>(n));
        unzCloseCurrentFile(zf);
        entries.emplace_back(sName, sData);
    }
    unzClose(zf);
    return entries;
}

bool WriteZip(const std::string& sPath, const Entries& entries)
{
    zipFile zf = zipOpen64(sPath.c_str(), APPEND_STATUS_CREATE);
    if (!zf) return false;
    for (const auto& e : entries) {
        zip_fileinfo info = {};
        // Level 1 is deflate's fastest setting, which leaves more of the time budget for the
        // parser. The last argument turns on zip64 fields.
        if (zipOpenNewFileInZip64(zf, e.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1, 1) !=
            ZIP_OK)
            break;
        zipWriteInFileInZip(zf, e.second.data(), static_cast<unsigned>(e.second.size()));
        zipCloseFileInZip(zf);
    }
    return zipClose(zf, nullptr) == ZIP_OK;
}

std::string Para(const std::string& sText, const std::string& sProps = "")
{
    return "<w:p>" + (sProps.empty() ? "" : "<w:pPr>" + sProps + "</w:pPr>") + "<w:r><w:t>" + sText + "</w:t></w:r></w:p>";
}

// A package with every part kind the parser reads, from the fixture texts.
Entries SmallPackage(const std::string& sReport)
{
    const std::string sNs = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    // The heading text is at most the first 200 bytes of the report; a shorter one is used whole.
    // Heading1 is defined in the styles part below, and rId9 is resolved by the relationships part
    // to the image entry, so these names must change together.
    std::string sBody = Para(sReport.substr(0, 200), "<w:pStyle w:val=\"Heading1\"/>") + Para(u8"中文段落") +
                        "<w:tbl><w:tr><w:tc>" + Para("cell") + "</w:tc><w:tc>" + Para("2") + "</w:tc></w:tr></w:tbl>" +
                        "<w:p><w:r><w:drawing><a:blip r:embed=\"rId9\"/></w:drawing></w:r></w:p>" +
                        Para("Figure 1", "<w:pStyle w:val=\"Caption\"/>") + "<m:oMath><m:r><m:t>x</m:t></m:r></m:oMath>";
    return {{"word/document.xml", "<?xml version=\"1.0\"?><w:document " + sNs + "><w:body>" + sBody +
                                      "</w:body></w:document>"},
            {"word/styles.xml", "<w:styles " + sNs +
                                    "><w:style w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:pPr>"
                                    "<w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr><w:sz w:val=\"32\"/></w:rPr></w:style>"
                                    "</w:styles>"},
            {"word/_rels/document.xml.rels",
             "<Relationships><Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
             "relationships/image\" Target=\"media/dot.png\"/></Relationships>"},
            {"word/header1.xml", "<w:hdr " + sNs + ">" + Para("Header") + "</w:hdr>"},
            {"word/footer1.xml", "<w:ftr " + sNs + ">" + Para("Footer") + "</w:ftr>"},
            {"word/media/dot.png", qvtest::ReadAll(qvtest::SourceDir() + "/tests/docx/fixtures/dot.png")}};
}

class CMutator : public qvtest::CFuzzRandom {
public:
    using CFuzzRandom::CFuzzRandom;

    // Applies one random edit in place, relying on Next(n) staying below n. It knows nothing of
    // the format, so main uses it alike on XML parts, raw archive bytes and an HTML page.
    void Mutate(std::string& s)
    {
        // Markup fragments, plus extreme numbers such as the largest 32-bit int, unbalanced tags,
        // a byte that never occurs in UTF-8, and the first two bytes of a three-byte character.
        static const char* const kTokens[] = {
            "<w:p>", "</w:p>", "<w:p ", "<w:r>", "</w:r>", "<w:t>", "</w:t>", "<w:tbl>", "</w:tbl>", "<w:tr>",
            "<w:tc>", "</w:tc>", "<w:pPr>", "<w:pStyle w:val=\"", "<w:outlineLvl w:val=\"2147483647\"/>",
            "<w:sz w:val=\"-1\"/>", "<w:gridSpan w:val=\"99999\"/>", "<w:vMerge/>", "<w:txbxContent>",
            "</w:txbxContent>", "<m:oMath>", "</m:oMath>", "r:embed=\"", "\"", "<", ">", "/>", "&amp;", "&#",
            "&#x1F600;", "<h2147483647>", "<h1>", "</h", "<table", "</table>", "<p ", "\xFF", "\xE4\xB8"};
        if (s.empty()) {
            s = kTokens[Next(sizeof kTokens / sizeof *kTokens)];
            return;
        }
        // The position may equal the size, meaning the end. Insert, erase, substr and resize
        // accept that; only the bit flip has to check for it.
        const size_t nAt = Next(static_cast<uint32_t>(s.size() + 1));
        switch (Next(6)) {
        case 0:
            // Flips a single bit: '<' (0x3C) with bit 1 flipped becomes '>' (0x3E).
            if (nAt < s.size()) s[nAt] = static_cast<char>(s[nAt] ^ (1 << Next(8)));
            break;
        case 1:
            s.insert(nAt, kTokens[Next(sizeof kTokens / sizeof *kTokens)]);
            break;
        case 2:
            s.erase(nAt, Next(64));
            break;
        case 3:  // a copy of a piece elsewhere
            s.insert(Next(static_cast<uint32_t>(s.size() + 1)), s.substr(nAt, Next(256)));
            break;
        case 4:
            s.resize(nAt);
            break;
        default:
            // Adds 0 to 15 arbitrary bytes, NUL included. The iterator is rebuilt on each pass
            // because an insert may reallocate the string.
            for (uint32_t n = Next(16); n > 0; --n) s.insert(s.begin() + static_cast<long>(nAt), static_cast<char>(Next(256)));
            break;
        }
    }
};

}  // namespace

int main()
{
    const qvtest::FuzzBudget budget = qvtest::FuzzBudgetFromEnv(20261218u);
    const double dSeconds = budget.dSeconds;
    const uint32_t nSeed = budget.nSeed;

    // The built package is present in every run, so the list is never empty and picking a base by
    // index is valid even if neither .docx can be read.
    std::vector<Entries> bases = {SmallPackage(qvtest::ReadAll(qvtest::SourceDir() + "/tests/docx/fixtures/report.md"))};
    for (const char* sName : {"report.docx", "layout.docx"}) {
        Entries e = ReadZip(qvtest::BinaryDir() + "/Data/docx/" + sName);
        if (!e.empty()) bases.push_back(e);
    }

    qvtest::TempDir dir;
    const std::string sFile = dir.File("doc.docx");
    CMutator rng(nSeed);
    _tUnzipLimits limits;
    // 64 MiB for a single entry and for the whole package, so that a damaged archive can't make
    // one run unpack without bound.
    limits.max_total_bytes = limits.max_entry_bytes = 64u << 20;
    long nRuns = 0, nParsed = 0;
    // The cast is needed because fractional seconds don't convert implicitly to the clock's
    // integer ticks. The deadline is tested only between packages, so the last one may run past
    // it.
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                             std::chrono::duration<double>(dSeconds));
    while (std::chrono::steady_clock::now() < tEnd) {
        ++nRuns;
        // A copy, so edits don't build up in the base from one run to the next.
        Entries entries = bases[rng.Next(static_cast<uint32_t>(bases.size()))];
        for (uint32_t n = 1 + rng.Next(4); n > 0; --n) {
            // One value beyond the last index stands for changing the list itself: with 6 entries,
            // k is 0 to 6 and 6 drops or adds a part. An empty list always gives k = 0, which then
            // adds one.
            const uint32_t k = rng.Next(static_cast<uint32_t>(entries.size()) + 1);
            if (k == entries.size()) {
                if (rng.Next(2) && !entries.empty()) entries.erase(entries.begin() + rng.Next(static_cast<uint32_t>(entries.size())));
                else entries.emplace_back("word/header" + std::to_string(1 + rng.Next(3)) + ".xml", "<w:hdr><w:p><w:r><w:t>h</w:t></w:r></w:p></w:hdr>");
            } else {
                rng.Mutate(entries[k].second);
            }
        }
        WriteZip(sFile, entries);
        // Part edits above are compressed afresh with matching checksums, so they get through to
        // the XML code. About one package in eight is also damaged after zipping, which exercises
        // the unpacking instead.
        if (rng.Next(8) == 0) {  // the archive's own bytes
            std::string sZip = qvtest::ReadAll(sFile);
            for (uint32_t n = 1 + rng.Next(8); n > 0; --n) rng.Mutate(sZip);
            qvtest::WriteAll(sFile, sZip);
        }

        CDocxParser parser;
        parser.SetUnzipLimits(limits);
        // Anything but 1 is a rejection, an expected outcome for damaged input; the package still
        // counts as run but not as parsed.
        if (parser.ReadDocx(sFile.c_str()) != 1) continue;
        const bool bHtml = rng.Next(2) == 0;
        if (parser.ParseStruct(static_cast<int>(rng.Next(3)), rng.Next(2) ? "http://h/" : nullptr, bHtml) != 1) continue;
        ++nParsed;
        // Results are ignored, since the calls are made only to run the output code on whatever
        // structure was parsed.
        parser.GetText();
        parser.GetXMLData();
        parser.GetJsonData(rng.Next(2) == 0);
        parser.GetContentXML();
        if (bHtml) {
            // A converter's page for the package, mutated as well.
            std::string sPage = "<html><body><div class=WordSection1><h1>T</h1><p class=a>first</p>"
                                "<h2147483647>x</h2147483647><table><tr><td><p class=b>c</p></td></tr></table>"
                                "<p class=a>last</p><img src=\"doc_files/image001.png\"></div></body></html>";
            // 0 to 5 edits, so about one page in six goes through unchanged.
            for (uint32_t n = rng.Next(6); n > 0; --n) rng.Mutate(sPage);
            qvtest::WriteAll(dir.File("doc_unzip/doc.htm"), sPage);
            parser.GenerateDocHtm("http://h/");
        }
    }
    // The seed is printed so that a run can be repeated through QV_FUZZ_SEED. The exit code
    // doesn't depend on the counts; a failure shows as a crash or a sanitizer report.
    printf("%ld packages, %ld parsed (seed %u)\n", nRuns, nParsed, nSeed);
    return 0;
}
