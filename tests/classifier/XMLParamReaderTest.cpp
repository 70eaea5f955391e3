/*
 * Checks a reader that finds parameter values by searching text for tags and does not parse XML in
 * full. A dotted key narrows the search step by step, each segment inside the element found for
 * the one before. Text values come back trimmed, and the number getters convert the same text by
 * its leading digits. A failed lookup returns false and leaves its reason in GetErrMsg.
 */
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "Utility/XMLParamReader.h"

namespace {

struct ReaderCase {
    const char* sName;
    std::string sText;
    const char* sKey;
    bool bFound;
    std::string sValue;  // or the error message when not found
};

TEST(XMLParamReader, LooksUpDottedKeysInsideTheirParents)
{
    // The table keeps a pointer into this string as its key, so the string has to outlive the
    // cases.
    const std::string sLong(100, 'x');
    // A segment is compared as a whole opening tag, so quotes and blanks inside it must match
    // exactly, while the close tag carries the name alone. An element ends at the first close tag
    // of its name: in <a>1<a>2</a>3</a> the value is "1<a>2".
    const std::vector<ReaderCase> cases = {
        {"plain value", "<a>x</a>", "a", true, "x"},
        {"blanks, tabs and line breaks around", "<a> \t\r\n x \n</a>", "a", true, "x"},
        {"tab inside a value vanishes, blanks stay", "<a>a\tb c</a>", "a", true, "ab c"},
        {"nested key", "<r><a>1</a><b><c>2</c></b></r>", "r.b.c", true, "2"},
        {"child missing: the later element is not taken", "<a></a><b><x>later</x></b>", "a.x", false,
         "Can't find the tag: <x>"},
        {"child after the parent's close tag is outside", "<p><q>1</q></p><c>2</c>", "p.c", false,
         "Can't find the tag: <c>"},
        {"an element of one name inside another ends at the inner close", "<a>1<a>2</a>3</a>", "a", true, "1<a>2"},
        {"attribute with one blank and double quotes", "<rule id=\"3\"><c>v</c></rule>", "rule id=\"3\".c", true,
         "v"},
        {"attribute in single quotes is another tag", "<rule id='3'><c>v</c></rule>", "rule id=\"3\".c", false,
         "Can't find the tag: <rule id=\"3\">"},
        {"two blanks before the attribute", "<rule  id=\"3\"><c>v</c></rule>", "rule id=\"3\".c", false,
         "Can't find the tag: <rule id=\"3\">"},
        {"empty element", "<a></a>", "a", true, ""},
        {"no close tag", "<a>x", "a", false, "Can't find the tag: <a>"},
        {"close tag with a wrong name", "<a>x</b>", "a", false, "Can't find the tag: <a>"},
        {"tags are case-sensitive", "<A>x</A>", "a", false, "Can't find the tag: <a>"},
        {"a comment is plain text", "<!-- <a>old</a> --><a>new</a>", "a", true, "old"},
        {"CDATA marks stay", "<a><![CDATA[x]]></a>", "a", true, "<![CDATA[x]]>"},
        {"segment of 100 bytes is refused", "<" + sLong + ">v</" + sLong + ">", sLong.c_str(), false,
         "The key segment is too long: <" + sLong + ">"},
        {"bytes after a NUL are still read", std::string("<b>1</b>\0<a>2</a>", 17), "a", true, "2"},
    };
    for (const ReaderCase& c : cases) {
        // The length is passed along, which lets the text with a NUL in it be read to its end.
        CXMLParamReader reader(c.sText.data(), static_cast<int>(c.sText.size()));
        // A failed lookup must clear the string. The number getters differ: they leave the
        // caller's value alone.
        std::string sValue = "stale";
        EXPECT_EQ(reader.getParamString(c.sKey, sValue), c.bFound) << c.sName;
        if (c.bFound) {
            EXPECT_EQ(sValue, c.sValue) << c.sName;
        } else {
            EXPECT_EQ(sValue, "") << c.sName;
            EXPECT_EQ(std::string(reader.GetErrMsg()), c.sValue) << c.sName;
        }
    }
}

TEST(XMLParamReader, NumbersReadTheirLeadingDigits)
{
    const std::string sText =
        "<i>12abc</i><n>abc</n><e></e><f> -2.5x</f><big>99999999999</big><neg>-7</neg>";
    CXMLParamReader reader(sText.data(), static_cast<int>(sText.size()));
    // Text without digits and an empty element count as found and give 0. A number too large for
    // an int stops at 2147483647.
    const std::vector<std::pair<const char*, int>> ints = {{"i", 12}, {"n", 0}, {"e", 0}, {"big", 2147483647}, {"neg", -7}};
    for (const auto& c : ints) {
        // The preset 5 differs from every expected value, so a getter that returned true without
        // writing would be noticed.
        int n = 5;
        EXPECT_TRUE(reader.getParamInt(c.first, n)) << c.first;
        EXPECT_EQ(n, c.second) << c.first;
    }
    float f = 1;
    double d = 1;
    EXPECT_TRUE(reader.getParamFloat("f", f));
    EXPECT_FLOAT_EQ(f, -2.5f);
    // The text is "abc": the call succeeds and writes 0.0 over the preset 1.
    EXPECT_TRUE(reader.getParamDouble("n", d));
    EXPECT_EQ(d, 0.0);

    // A missing key keeps the caller's preset.
    int n = 33333;
    EXPECT_FALSE(reader.getParamInt("missing", n));
    EXPECT_EQ(n, 33333);
    EXPECT_FALSE(reader.getParamFloat("missing", f));
    // Still the value read from the key f above.
    EXPECT_FLOAT_EQ(f, -2.5f);
    EXPECT_FALSE(reader.getParamInt(nullptr, n));
}

TEST(XMLParamReader, FileWithoutTextAndBadBuffers)
{
    qvtest::TempDir dir;
    const std::string sMissing = dir.File("missing.xml");
    // The constructor cannot return a failure, so the message is where it shows.
    CXMLParamReader missing(sMissing.c_str());
    EXPECT_EQ(std::string(missing.GetErrMsg()), "Can't open the param file: " + sMissing);
    std::string s;
    EXPECT_FALSE(missing.getParamString("a", s));
    // The lookup must not replace the message of the failed open with one about a missing tag.
    EXPECT_EQ(std::string(missing.GetErrMsg()), "Can't open the param file: " + sMissing);

    qvtest::WriteAll(dir.File("empty.xml"), "");
    CXMLParamReader empty(dir.File("empty.xml").c_str());
    // An empty file gives the same message as one that is not there.
    EXPECT_EQ(std::string(empty.GetErrMsg()), "Can't open the param file: " + dir.File("empty.xml"));
    EXPECT_FALSE(empty.getParamString("a", s));

    qvtest::WriteAll(dir.File("ok.xml"), "<a>\n 7 \n</a>");
    CXMLParamReader file(dir.File("ok.xml").c_str());
    int n = 0;
    EXPECT_TRUE(file.getParamInt("a", n));
    EXPECT_EQ(n, 7);

    // A null pointer with a length, a negative length and a length of 0 all act as a text without
    // tags.
    CXMLParamReader nullBuffer(nullptr, 10), negative("<a>1</a>", -1), zero("<a>1</a>", 0);
    for (CXMLParamReader* r : {&nullBuffer, &negative, &zero}) EXPECT_FALSE(r->getParamString("a", s));

    // The message is cut to 1023 bytes.
    const std::string sLongName = dir.Path() + "/" + std::string(2000, 'n');
    CXMLParamReader longName(sLongName.c_str());
    // The name is longer than the system allows, so the open fails, and the expected text is the
    // complete message cut at the same place.
    EXPECT_EQ(std::string(longName.GetErrMsg()), ("Can't open the param file: " + sLongName).substr(0, 1023));
}

}  // namespace
