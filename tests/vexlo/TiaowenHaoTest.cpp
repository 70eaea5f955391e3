// Cited numbers of standards and official documents.

#include <gtest/gtest.h>

#include "VexloChecker/Checker/TiaowenHao.h"

namespace {

// A null sOrg means that the normalized text is not compared. Zero stands for a part the text
// lacks: 应急管理部令第2号 has number 2 and year 0, while a bare "2014" is a year without number or type.
// In org the space and "/T" are dropped and letters raised, but the long dash of "JGJ 16—2008"
// stays.
TEST(TiaowenHao, Parses) {
    struct Case {
        const char* sText;
        const char* sType;
        int nNo, nYear;
        const char* sOrg;
    } cases[] = {
        {"GB 50016-2014", "GB", 50016, 2014, "GB50016-2014"},
        {"GB/T 50016-2014", "GB", 50016, 2014, "GB50016-2014"},
        {"gb 50016-2014", "GB", 50016, 2014, "GB50016-2014"},
        {u8"JGJ 16—2008", "JGJ", 16, 2008, u8"JGJ16—2008"},
        {u8"DB11／T 1－2019", "DB", 11, 2019, nullptr},  // the first digits are the number
        {u8"建标〔2014〕28号", u8"建标", 28, 2014, u8"建标〔2014〕28号"},
        {u8"国发[2016]3号", u8"国发", 3, 2016, nullptr},
        {u8"应急管理部令第2号", u8"应急管理部", 2, 0, nullptr},
        {"2014", "", 0, 2014, "2014"},
        {u8"某文件", u8"某文件", 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sText);
        _tTiaowenHao h;
        TiaowenHaoStandard(c.sText, h);
        EXPECT_EQ(c.sType, h.type);
        EXPECT_EQ(c.nNo, h.no);
        EXPECT_EQ(c.nYear, h.year);
        if (c.sOrg) {
            EXPECT_EQ(c.sOrg, h.org);
        }
    }
}

TEST(TiaowenHao, SameStandard) {
    // Both sides go through the real parser, so these cases test reading and comparing together.
    auto Parse = [](const char* s) {
        _tTiaowenHao h;
        TiaowenHaoStandard(s, h);
        return h;
    };
    EXPECT_TRUE(IsSameTiaowenHao(Parse("GB/T 50016-2014"), Parse("gb50016-2014")));
    EXPECT_TRUE(IsSameTiaowenHao(Parse("GB 50016-2014"), Parse("2014")));  // a bare year matches that year
    EXPECT_FALSE(IsSameTiaowenHao(Parse("GB 50016-2014"), Parse("2006")));
    // With type and number equal, the year alone keeps two editions apart.
    EXPECT_FALSE(IsSameTiaowenHao(Parse("GB 50016-2014"), Parse("GB 50016-2006")));
    EXPECT_FALSE(IsSameTiaowenHao(Parse("GB 50016-2014"), Parse("JGJ 50016-2014")));
}

// Text outside the title brackets is dropped, one missing bracket is tolerated, and a title
// without brackets stays as it is.
TEST(TiaowenHao, TitleCore) {
    struct Case {
        const char *sIn, *sOut;
    } cases[] = {
        {u8"依据《建筑设计防火规范》GB 50016", u8"建筑设计防火规范"},
        {u8"《建筑设计防火规范", u8"建筑设计防火规范"},
        {u8"建筑设计防火规范》", u8"建筑设计防火规范"},
        {u8"建筑设计防火规范", u8"建筑设计防火规范"},
    };
    for (const Case& c : cases) {
        // The function rewrites its argument in place, so it needs a copy of the literal.
        std::string s = c.sIn;
        TiaowenStandard(s);
        EXPECT_EQ(c.sOut, s);
    }
}

}  // namespace
