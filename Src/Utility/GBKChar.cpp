/*
 * Steps through, classifies and normalises GBK text, where a byte with its high bit set opens a
 * two-byte character and other bytes stand alone. CharLen decides the step, and the counting and
 * testing functions look characters up in literal sets through InSet and CC_Find. Those sets must
 * therefore compile to GBK bytes, whereas the title and sentence tests compare UTF-8 endings. The
 * normalisers that rewrite their argument rely on the output never overtaking the input. The
 * binary searches need tables sorted in the order of their own comparison.
 */
#include "Utility/GBKChar.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Characters used to write Western, Japanese and Russian names.
const char kWesternSet[] =
    "·—阿埃艾爱安昂敖奥澳笆芭巴白拜班邦保堡鲍北贝本比毕彼别波玻博勃伯泊卜布才采仓查差柴彻川茨慈次达大戴代丹旦但当道德得的登"
    "迪狄蒂帝丁东杜敦多额俄厄鄂恩尔伐法范菲芬费佛夫福弗甫噶盖干冈哥戈革葛格各根古瓜哈海罕翰汗汉豪合河赫亨侯呼胡华霍基吉及加贾"
    "坚简杰金京久居君喀卡凯坎康考柯科可克肯库奎拉喇莱来兰郎朗劳勒雷累楞黎理李里莉丽历利立力连廉良列烈林隆卢虏鲁路伦仑罗洛玛马"
    "买麦迈曼茅茂梅门蒙盟米蜜密敏明摩莫墨默姆木穆那娜纳乃奈南内尼年涅宁纽努诺欧帕潘畔庞培佩彭皮平泼普其契恰强乔切钦沁泉让热荣"
    "肉儒瑞若萨塞赛桑瑟森莎沙山善绍舍圣施诗石什史士守斯司丝苏素索塔泰坦汤唐陶特提汀图土吐托陀瓦万王旺威韦维魏温文翁沃乌吾武伍"
    "西锡希喜夏相香歇谢辛新牙雅亚彦尧叶依伊衣宜义因音英雍尤于约宰泽增詹珍治中仲朱诸卓孜祖佐伽娅尕腓滕济嘉津赖莲琳律略慕妮聂裴"
    "浦奇齐琴茹珊卫欣逊札哲智兹芙汶迦珀琪梵斐胥黛";
// The three name sets overlap (安 is in each of them), so membership alone does not tell the
// origin; GetForeignType compares the counts instead.
const char kJapaneseSet[] =
    "安奥八白百邦保北倍本比滨博步部彩菜仓昌长朝池赤川船淳次村大代岛稻道德地典渡尔繁饭风福冈高工宫古谷关广桂贵好浩和合河黑横恒"
    "宏后户荒绘吉纪佳加见健江介金今进井静敬靖久酒菊俊康可克口梨理里礼栗丽利立凉良林玲铃柳隆鹿麻玛美萌弥敏木纳南男内鸟宁朋片平"
    "崎齐千前浅桥琴青清庆秋丘曲泉仁忍日荣若三森纱杉山善上伸神圣石实矢世市室水顺司松泰桃藤天田土万望尾未文武五舞西细夏宪相小孝"
    "新星行雄秀雅亚岩杨洋阳遥野也叶一伊衣逸义益樱永由有佑宇羽郁渊元垣原远月悦早造则泽增扎宅章昭沼真政枝知之植智治中忠仲竹助椎"
    "子佐阪坂堀荻菅薰浜濑鸠筱";
const char kRussianSet[] =
    "·阿安奥巴比彼波布察茨大德得丁杜尔法夫伏甫盖格哈基加坚捷金卡科可克库拉莱兰勒雷里历利连列卢鲁罗洛马梅蒙米姆娜涅宁诺帕泼普"
    "奇齐乔切日萨色山申什斯索塔坦特托娃维文乌西希谢亚耶叶依伊以扎佐柴达登蒂戈果海赫华霍吉季津柯理琳玛曼穆纳尼契钦丘桑沙舍泰图"
    "瓦万雅卓兹";

// Place postfixes, tried in this order before the one-character set.
const char* const kPostfixes[] = {
    "半岛", "草原", "城市", "大堤", "大公国", "大桥", "地区", "帝国", "渡槽", "港口", "高速公路", "高原", "公路", "公园",
    "共和国", "谷地", "广场", "国道", "海峡", "胡同", "机场", "集镇", "教区", "街道", "口岸", "码头", "煤矿", "牧场",
    "农场", "盆地", "平原", "丘陵", "群岛", "沙漠", "沙洲", "山脉", "山丘", "水库", "隧道", "特区", "铁路", "新村",
    "雪峰", "盐场", "盐湖", "渔场", "直辖市", "自治区", "自治县", "自治州"};
const char kPostfix1Set[] =
    "坝邦堡杯城池村单岛道堤店洞渡队法峰府冈港阁宫沟国海号河湖环集江奖礁角街井郡坑口矿里岭楼路门盟庙弄牌派坡铺旗桥区渠泉人山省"
    "市水寺塔台滩坛堂厅亭屯湾文屋溪峡县线乡巷型洋窑营屿语园苑院闸寨站镇州庄族陂庵町";

// Each full-width mark turns into the ASCII character at its own position.
const char kFullWidthPunct[] =
    "、。—～‘’“”〔〕〈〉〖〗（）＊＋，－．／：；＜＝＞？［］＿｀"
    "｛｜｝˙–―﹐﹑﹒﹔﹕﹖﹗﹙﹚﹛﹜﹝﹞﹟﹠﹡﹢﹣﹤﹥﹦﹨﹩﹪﹫";
// Index k answers the mark at byte 2k of the full-width list: 。 starts at byte 2, so index 1 gives
// '.'. A mark added to one list needs its partner at the same place in the other.
const char kHalfWidthPunct[] = ",.-~''\"\"()<>[]()*+,-./:;<=>?[]_'{|}.--,,.;:?!(){}()#&*+-<>=\\$%@";

const char kDelimiters[] = ".,;:?!%(){+}[]/=";
const char kDictDelimiters[] = "。，；：？！％（）｛＋｝［］／＝";

inline unsigned char U(char c) { return static_cast<unsigned char>(c); }

// Length of the GBK character at p (0 at the NUL).
inline size_t CharLen(const char* p)
{
    // A high byte right before the NUL counts as one byte, so a caller that advances by this
    // length cannot jump over the terminator. The value of the second byte is not checked.
    if (!*p) return 0;
    return (U(p[0]) & 0x80) && p[1] ? 2 : 1;
}

// A length of 0 means "up to the NUL", so an empty slice of a longer text cannot be expressed;
// callers have to handle that case first.
size_t TextLen(const char* s, size_t nLen)
{
    if (!s) return 0;
    // Never reads past nLen: callers pass a word inside a long text.
    return nLen ? strnlen(s, nLen) : std::strlen(s);
}

// True when the two-byte character at p is in the set.
inline bool InSet(const char* sSet, const char* p)
{
    // The copy adds the NUL that CC_Find needs, since p usually points into a longer text.
    char sChar[3] = {p[0], p[1], 0};
    return CC_Find(sSet, sChar) != nullptr;
}

// One two-byte character of a set at p (within nLen bytes)?
inline bool CharIn(const char* sSet, const char* p, size_t nLeft)
{
    // The length test comes first, so nothing is read when fewer than two bytes remain.
    return nLeft >= 2 && (U(p[0]) & 0x80) && p[1] && InSet(sSet, p);
}

bool EndsWith(const char* s, size_t nLen, const char* sTail)
{
    size_t nTail = std::strlen(sTail);
    return nLen >= nTail && !std::memcmp(s + nLen - nTail, sTail, nTail);
}

}  // namespace

int Getchar(const char* sBuffer, char* sChar)
{
    // sChar needs room for three bytes; at the end of the text it becomes an empty string and 0 is
    // returned.
    size_t n = sBuffer ? CharLen(sBuffer) : 0;
    if (sChar) {
        std::memcpy(sChar, sBuffer, n);
        sChar[n] = 0;
    }
    return static_cast<int>(n);
}

int Getchar(const char* sBuffer, int* npCharCode)
{
    size_t n = sBuffer ? CharLen(sBuffer) : 0;
    // The code is lead * 256 + trail: 啊 (B0 A1) gives 176 * 256 + 161 = 45217. A lone high byte
    // gives a negative number, B0 giving -80. The -1 for "no character" is also what a lone FF
    // gives, so the returned length is the reliable end test.
    int nCode = -1;
    if (n == 2)
        nCode = U(sBuffer[0]) * 256 + U(sBuffer[1]);
    else if (n == 1)
        nCode = (U(sBuffer[0]) & 0x80) ? static_cast<signed char>(sBuffer[0]) : U(sBuffer[0]);
    if (npCharCode) *npCharCode = nCode;
    return static_cast<int>(n);
}

int GetUTF8Char(const char* sBuffer, char* sChar)
{
    size_t n = 0;
    if (sBuffer && *sBuffer) {
        unsigned char c = U(sBuffer[0]);
        // The first byte alone sets the length; a continuation byte met at the start counts as
        // one. The strnlen below shortens a sequence cut off by the NUL, so E4 followed by one
        // byte and the end gives 2, not 3.
        n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF8 ? 4 : c < 0xFC ? 5 : 6;
        size_t nLeft = strnlen(sBuffer, n);
        if (nLeft < n) n = nLeft;
    }
    if (sChar) {
        std::memcpy(sChar, sBuffer, n);
        sChar[n] = 0;
    }
    return static_cast<int>(n);
}

size_t GBKPrefixLength(const char* s, size_t nLen, size_t nMax)
{
    // Finds the longest cut of at most nMax bytes that does not split a character: for two
    // double-byte characters and nMax 3 the result is 2. Works by nLen rather than by a NUL, so s
    // need not be terminated.
    size_t n = 0;
    while (s && n < nLen) {
        const size_t nChar = (U(s[n]) & 0x80) && n + 1 < nLen ? 2 : 1;
        if (n + nChar > nMax) break;
        n += nChar;
    }
    return n;
}

int Str2CharVector(const char* sStr, std::vector<std::string>& vecStr, bool bUTF8)
{
    vecStr.clear();
    // Holds the longest result of GetUTF8Char, six bytes and a NUL.
    char sChar[8];
    for (const char* p = sStr; p && *p;) {
        int n = bUTF8 ? GetUTF8Char(p, sChar) : Getchar(p, sChar);
        vecStr.emplace_back(sChar, n);
        p += n;
    }
    return static_cast<int>(vecStr.size());
}

const char* CC_Find(const char* string, const char* strCharSet)
{
    if (!string || !strCharSet || !*strCharSet) return nullptr;
    const char* p = std::strstr(string, strCharSet);
    // A match at an odd offset joins the second byte of one character to the first byte of the
    // next, so it is refused. This presumes that string holds two-byte characters only, as the
    // sets here do.
    if (!p || (p - string) % 2) return nullptr;
    return p;
}

int GetCharCount(const char* sCharSet, const char* sWord, size_t nLen)
{
    if (!sCharSet || !sWord) return 0;
    size_t nEnd = TextLen(sWord, nLen);
    int nCount = 0;
    for (size_t i = 0; i < nEnd;) {
        size_t n = CharLen(sWord + i);
        if (n == 2 && i + 2 <= nEnd) {
            if (InSet(sCharSet, sWord + i)) ++nCount;
        } else {
            // Reached for a single byte and also for a pair that the end of the range cuts in
            // half; stepping by one keeps i within nEnd.
            n = 1;
            if (std::strchr(sCharSet, sWord[i])) ++nCount;
        }
        i += n;
    }
    return nCount;
}

int GetCCPrefix(const char* sSentence)
{
    // Counts bytes, two per character, while the lead byte lies in B0 to F7. A lead without a
    // second byte is left out.
    int n = 0;
    while (sSentence && U(sSentence[n]) >= 0xB0 && U(sSentence[n]) <= 0xF7 && sSentence[n + 1]) n += 2;
    return n;
}

int MaxPrefix(const char* sWord1, const char* sWord2)
{
    // Counts equal bytes, not characters, so two different characters that share a lead byte still
    // give 1.
    int n = 0;
    while (sWord1 && sWord2 && sWord1[n] && sWord1[n] == sWord2[n]) ++n;
    return n;
}

const char* sgets(const char* sBuffer, char* sLine)
{
    // Copies one line into sLine, which must hold it with its NUL, and returns where the next one
    // starts. Runs of line ends are skipped together, so blank lines between others vanish. The
    // last line also returns null, so a loop must use sLine before it tests the pointer.
    if (!sBuffer) return nullptr;
    size_t n = std::strcspn(sBuffer, "\r\n");
    if (sLine) {
        std::memcpy(sLine, sBuffer, n);
        sLine[n] = 0;
    }
    const char* p = sBuffer + n;
    while (*p == '\r' || *p == '\n') ++p;
    return *p ? p : nullptr;
}

bool IsAllChinese(const char* sString)
{
    // Judges the byte at each even offset as a lead byte. Null and empty text pass, here and in
    // the sibling tests built on the same kind of loop.
    size_t nLen = TextLen(sString, 0);
    for (size_t i = 0; i < nLen; i += 2)
        if (U(sString[i]) < 0xB0 || U(sString[i]) > 0xF7) return false;
    return true;
}

bool IsAllNonChinese(const char* sString)
{
    size_t nLen = TextLen(sString, 0);
    for (size_t i = 0; i < nLen;) {
        unsigned char c = U(sString[i]);
        if (c >= 0xB0 && c <= 0xF7) return false;
        // Skipping the second byte matters because it may itself lie in B0 to F7: full-width １ is
        // A3 B1, and its B1 would otherwise be taken for a Chinese lead.
        i += c < 0x81 ? 1 : 2;
    }
    return true;
}

bool IsAllSingleByte(const char* sString, size_t length)
{
    size_t nLen = TextLen(sString, length);
    for (size_t i = 0; i < nLen; ++i)
        if (U(sString[i]) & 0x80) return false;
    return true;
}

bool IsAllIndex(const char* sString)
{
    // Accepts pairs with lead A2 first and ASCII letters after them; a letter ahead of such a pair
    // fails, since neither loop goes back.
    size_t nLen = TextLen(sString, 0), i = 0;
    while (i + 1 < nLen && U(sString[i]) == 0xA2) i += 2;
    while (i < nLen && ((sString[i] >= 'a' && sString[i] <= 'z') || (sString[i] >= 'A' && sString[i] <= 'Z'))) ++i;
    return i >= nLen;
}

bool IsAllLetter(const char* sString)
{
    size_t nLen = TextLen(sString, 0);
    for (size_t i = 0; i < nLen; i += 2) {
        if (i + 1 >= nLen || U(sString[i]) != 0xA3) return false;
        // The second byte of a full-width letter is its ASCII code plus 0x80: 'A' is 41, so Ａ ends
        // in C1. Plain ASCII letters fail the lead test above.
        unsigned char t = U(sString[i + 1]);
        if (!((t >= 0xC1 && t <= 0xDA) || (t >= 0xE1 && t <= 0xFA))) return false;
    }
    return true;
}

bool IsAllDelimiter(const char* sString)
{
    size_t nLen = TextLen(sString, 0);
    for (size_t i = 0; i < nLen; i += 2)
        if (i + 1 >= nLen || (U(sString[i]) != 0xA1 && U(sString[i]) != 0xA3)) return false;
    return true;
}

bool IsDelimiter(const char* sString)
{
    static const char kSet[] = "\t\r \n.,(){}[]:;\"'<>?/~@#$%^&*_-+=";
    // The string must be exactly one byte long. The sString[0] test also keeps strchr from
    // matching the set's own terminator.
    return sString && sString[0] && !sString[1] && std::strchr(kSet, sString[0]);
}

bool IsAllNum(const char* sString, size_t nLen)
{
    // Walks one pattern from left to right: sign or 第, separator, digits, separator, digits,
    // percent mark, magnitude characters. Each part may be absent, and the text passes when
    // nothing is left over. "3.5%" goes 3, dot, 5, percent and ends at 4 of 4 bytes; "1.2.3" stops
    // at its second dot and fails.
    if (!sString) return true;
    const size_t nEnd = TextLen(sString, nLen);
    const char* s = sString;
    size_t i = 0;
    auto isDigit = [&](size_t k) { return k < nEnd && s[k] >= '0' && s[k] <= '9'; };
    // A separator at i: its length, 0 when none.
    auto separator = [&](size_t k) -> size_t {
        if (k < nEnd && (s[k] == '.' || s[k] == '/')) return 1;
        return CharIn("∶·．／", s + k, nEnd - k) ? 2 : 0;
    };

    size_t n = 0;
    if (i < nEnd && (s[i] == '+' || s[i] == '-')) {
        n = 1;
    } else if (CharIn("±第—＋", s + i, nEnd - i)) {
        n = 2;
    }
    if (n) {
        i += n;
        i += separator(i);
    }
    // A sign with nothing but a separator behind it is accepted here.
    if (i >= nEnd) return true;
    while (isDigit(i)) ++i;
    // With i still 0 there was neither a sign nor a digit, so a leading separator such as the dot
    // of ".5" is not consumed and the text fails.
    if (i > 0 && (n = separator(i)) != 0) {
        i += n;
        while (isDigit(i)) ++i;
    }
    if (i < nEnd && s[i] == '%')
        ++i;
    else if (CharIn("％‰", s + i, nEnd - i))
        i += 2;
    while (CharIn("百千万亿佰仟兆", s + i, nEnd - i)) i += 2;
    return i >= nEnd;
}

bool IsAllChineseNum(const char* sWord, size_t nLen)
{
    static const char kNumerals[] = "零○一二两三四五六七八九十廿百千万亿壹贰叁肆伍陆柒捌玖拾佰仟兆∶·．／点几上成";
    const size_t nEnd = TextLen(sWord, nLen);
    for (size_t i = 0; i < nEnd;) {
        // Fractions need this step of their own, because neither 分 nor 之 is in the numeral set:
        // 三分之一 passes as 三, then four bytes, then 一.
        if (nEnd - i >= 4 && !std::memcmp(sWord + i, "分之", 4)) {
            i += 4;
            continue;
        }
        // These two are accepted at the start only; later in the word they fail the numeral test.
        if (i == 0 && (CharIn("数", sWord, nEnd) || CharIn("第", sWord, nEnd))) {
            i += 2;
            continue;
        }
        if (!CharIn(kNumerals, sWord + i, nEnd - i)) return false;
        i += 2;
    }
    return true;
}

int GetForeignCharCount(const char* sWord)
{
    // Takes the best single set rather than a sum, so a character found in several sets is not
    // counted twice.
    int nWestern = GetCharCount(kWesternSet, sWord);
    int nJapanese = GetCharCount(kJapaneseSet, sWord);
    int nRussian = GetCharCount(kRussianSet, sWord);
    int nMax = nWestern > nJapanese ? nWestern : nJapanese;
    return nMax > nRussian ? nMax : nRussian;
}

bool IsForeign(const char* sWord)
{
    size_t nLen = TextLen(sWord, 0);
    return nLen >= 3 || static_cast<size_t>(GetForeignCharCount(sWord)) >= nLen / 2;
}

bool IsAllForeign(const char* sWord)
{
    // Two bytes per character: a six-byte name passes when one set contains its three characters.
    // A name whose characters are spread over different sets fails.
    return 2 * static_cast<size_t>(GetForeignCharCount(sWord)) == TextLen(sWord, 0);
}

int GetForeignType(const char* sWord)
{
    int nWestern = GetCharCount(kWesternSet, sWord);
    int nRussian = GetCharCount(kRussianSet, sWord);
    int nJapanese = GetCharCount(kJapaneseSet, sWord);
    // 0 stands for the Western set, 1 for the Russian and 2 for the Japanese. Both comparisons are
    // strict, so ties go to the earlier choice, and a word with no hit at all also gives 0.
    int nType = 0, nBest = nWestern;
    if (nRussian > nWestern) {
        nType = 1;
        nBest = nRussian;
    }
    if (nJapanese > nBest) nType = 2;
    return nType;
}

bool IsYearTime(const char* sNum, size_t length)
{
    const size_t nLen = TextLen(sNum, length);
    if (nLen == 0) return false;
    // Full-width digits count as their ASCII forms (０ is A3 B0 in GBK).
    if (nLen >= 4 && 2 * static_cast<size_t>(GetCharCount("０１２３４５６７８９", sNum, nLen)) == nLen) {
        // This branch settles full-width numbers for good: four digits or at least six pass, and
        // two pass from ５０ up, since ５ ends in B5. So ９８ is a year and １２ is not.
        const size_t nDigits = nLen / 2;
        return nDigits == 4 || nDigits >= 6 || (nDigits == 2 && static_cast<unsigned char>(sNum[1]) >= 0xB5);
    }
    if (nLen >= 3 && 2 * static_cast<size_t>(GetCharCount("’零○〇０一二三四五六七八九壹贰叁肆伍陆柒捌玖", sNum, nLen)) == nLen)
        return true;
    if (IsAllSingleByte(sNum, nLen) && (nLen == 4 || (nLen == 2 && sNum[0] >= '5'))) return true;
    if (nLen >= 6 && IsAllNum(sNum, nLen)) return true;
    // Four characters of which two are thousands or zero marks, as in 二千零八; 千 is missing from the
    // digit set above, so such a year gets this far.
    if (nLen == 8 && GetCharCount("千仟零〇○", sNum, nLen) == 2) return true;
    return nLen == 2 && (CharIn("千", sNum, 2) || CharIn("仟", sNum, 2));
}

bool IsDayTime(const char* sNum, size_t nLen)
{
    const size_t n = TextLen(sNum, nLen);
    // Up to three characters, enough for 三十一. What remains is at most two ASCII digits; only the
    // form is tested, not the range of the value.
    if (n <= 6 && 2 * static_cast<size_t>(GetCharCount("零一二三四五六七八九十壹贰叁肆伍陆柒捌玖０１２３４５６７８９", sNum, n)) == n)
        return true;
    if (n > 2) return false;
    for (size_t i = 0; i < n; ++i)
        if (sNum[i] < '0' || sNum[i] > '9') return false;
    return true;
}

namespace {

// What keyword normalisation does with a single byte.
enum : unsigned char { kDrop, kKeep, kAlnum, kUpper, kBlank };

// Bytes not set here stay 0, which is kDrop. That covers tabs, most ASCII punctuation, the NUL and
// high bytes.
struct CSingleByteKinds {
    unsigned char aKind[256] = {};
    CSingleByteKinds()
    {
        for (int c = '0'; c <= '9'; ++c) aKind[c] = kAlnum;
        for (int c = 'a'; c <= 'z'; ++c) aKind[c] = kAlnum;
        for (int c = 'A'; c <= 'Z'; ++c) aKind[c] = kUpper;
        for (unsigned char c : {'+', '-', '{', '}', ';', '\r', '\n'}) aKind[c] = kKeep;
        aKind[static_cast<unsigned char>(' ')] = kBlank;
    }
};

const CSingleByteKinds s_singleByteKinds;

// Eight bytes that are four double-byte characters, none of them full-width
// ASCII (lead 0xA3), when w is read at a character start: they stay as they
// are. The leads are the even bytes.
inline bool IsPlainDoubleByteRun(uint64_t w)
{
    // On a little-endian machine the low byte of each 16-bit lane is a lead. The high-bit test
    // demands eight high bytes, so characters with a second byte below 80 leave the fast path and
    // are copied singly.
    constexpr uint64_t kHigh = 0x8080808080808080ull, kLeads = 0x00FF00FF00FF00FFull;
    constexpr uint64_t kFullWidth = 0x00A300A300A300A3ull, kLaneOne = 0x0001000100010001ull;
    constexpr uint64_t kLaneTop = 0x8000800080008000ull;
    const uint64_t x = (w ^ kFullWidth) & kLeads;   // a lead 0xA3 leaves a zero lane
    // The usual zero-lane test: 0 - 1 wraps and sets the lane's top bit, while a lane holding 1 to
    // FF stays clear of it. A lead D6 gives 75, then 74, so no hit. A borrow can only start from a
    // zero lane, so the yes or no answer is exact.
    return (w & kHigh) == kHigh && !((x - kLaneOne) & ~x & kLaneTop);
}

}  // namespace

// Rewrites a keyword in place: full-width letters and digits become ASCII, letters become lower
// case, and most single-byte punctuation disappears. No step writes more bytes than it reads, so
// nOut stays at or behind i and unread bytes are intact.
char* WordStandard(char* sWord)
{
    if (!sWord) return sWord;
    const unsigned char* aKind = s_singleByteKinds.aKind;
    const size_t nLen = std::strlen(sWord);
    size_t nOut = 0;
    for (size_t i = 0; i < nLen;) {
        const char c = sWord[i];
        if (CharLen(sWord + i) == 2) {
            const unsigned char lead = U(c), t = U(sWord[i + 1]);
            // Most double-byte characters stay as they are, and so do the
            // runs of them that make most of a Chinese text.
            if (lead != 0xA3) {
                sWord[nOut++] = c;
                sWord[nOut++] = sWord[i + 1];
                i += 2;
                // Entered only after a complete character, so i is at a character start as
                // IsPlainDoubleByteRun requires. The word is loaded in full before it is stored,
                // so overlapping positions do not matter.
                while (kLittleEndian && i + 8 <= nLen) {
                    uint64_t w;
                    std::memcpy(&w, sWord + i, 8);
                    if (!IsPlainDoubleByteRun(w)) break;
                    std::memcpy(sWord + nOut, &w, 8);
                    nOut += 8;
                    i += 8;
                }
                continue;
            }
            // Subtracting 80 yields the ASCII code (B0 becomes 30, '0'). Capitals subtract 60
            // instead, which lowers their case in the same step: C1 becomes 61, 'a'. The ranges
            // must be tested before the catch-all from BB up, which would turn letters into ';'.
            if (t >= 0xB0 && t <= 0xB9)
                sWord[nOut++] = static_cast<char>(t - 0x80);
            else if (t >= 0xC1 && t <= 0xDA)
                sWord[nOut++] = static_cast<char>(t - 0x60);
            else if (t >= 0xE1 && t <= 0xFA)
                sWord[nOut++] = static_cast<char>(t - 0x80);
            else if (t >= 0xBB)
                sWord[nOut++] = ';';
            else if (t == 0xAB)  // the full-width plus sign
                sWord[nOut++] = '+';
            else {
                sWord[nOut++] = sWord[i];
                sWord[nOut++] = sWord[i + 1];
            }
            i += 2;
            continue;
        }
        switch (aKind[U(c)]) {
        case kKeep:
        case kAlnum:
            sWord[nOut++] = c;
            break;
        case kUpper:
            sWord[nOut++] = static_cast<char>(c - 'A' + 'a');
            break;
        case kBlank: {
            // Kept only before a letter or digit.
            const unsigned char next = aKind[U(sWord[i + 1])];
            if (next == kAlnum || next == kUpper) sWord[nOut++] = c;
            break;
        }
        default:
            break;
        }
        ++i;
    }
    sWord[nOut] = 0;
    return sWord;
}

int QuanJiao2BanJiao(char* sLine)
{
    if (!sLine) return 0;
    int nChanged = 0;
    size_t nOut = 0;
    for (size_t i = 0; sLine[i];) {
        if (CharLen(sLine + i) == 2) {
            const unsigned char lead = U(sLine[i]), t = U(sLine[i + 1]);
            if (lead == 0xA3 && ((t >= 0xB0 && t <= 0xB9) || (t >= 0xC1 && t <= 0xDA) || (t >= 0xE1 && t <= 0xFA))) {
                // Unlike WordStandard this keeps the case: C1 becomes 41, 'A'.
                sLine[nOut++] = static_cast<char>(t - 0x80);
                nChanged = 1;
            } else {
                char sChar[3] = {sLine[i], sLine[i + 1], 0};
                const char* pHit = CC_Find(kFullWidthPunct, sChar);
                if (pHit) {
                    // The byte offset of the hit, halved, is the index of the ASCII partner. A
                    // character in neither group is copied unchanged.
                    sLine[nOut++] = kHalfWidthPunct[(pHit - kFullWidthPunct) / 2];
                    nChanged = 1;
                } else {
                    sLine[nOut++] = sChar[0];
                    sLine[nOut++] = sChar[1];
                }
            }
            i += 2;
        } else {
            sLine[nOut++] = sLine[i++];
        }
    }
    sLine[nOut] = 0;
    return nChanged;
}

char* StrNormalize(char* sStr)
{
    if (!sStr) return nullptr;
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t nOut = 0;
    for (size_t i = 0; sStr[i]; ++i) {
        if (isBlank(sStr[i])) {
            // Requiring earlier output drops leading blanks, and looking at the last written byte
            // folds a run into one space. At most one space can remain at the end, which the line
            // after the loop removes.
            if (nOut > 0 && sStr[nOut - 1] != ' ') sStr[nOut++] = ' ';
        } else {
            sStr[nOut++] = sStr[i];
        }
    }
    if (nOut > 0 && sStr[nOut - 1] == ' ') --nOut;
    sStr[nOut] = 0;
    return sStr;
}

const char* TextStandard(const char* sText, std::string& sTextStand)
{
    sTextStand.clear();
    if (!sText) return sTextStand.c_str();
    size_t nLen = std::strlen(sText);
    while (nLen > 1 && (sText[nLen - 1] == '\r' || sText[nLen - 1] == '\n')) --nLen;
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    // A blank stays only beside a letter. The text never grows, so the
    // result is written in place of a copy: eight bytes are stored at once
    // and the ones past the next blank are written over afterwards.
    sTextStand.resize(nLen);
    char* const d = &sTextStand[0];
    size_t i = 0, o = 0;
    while (i < nLen) {
        if (kLittleEndian && nLen - i >= 8) {
            uint64_t x;
            std::memcpy(&x, sText + i, 8);
            // o never passes i, so with eight source bytes left these eight bytes also fit within
            // the nLen bytes of the result.
            std::memcpy(d + o, &x, 8);
            const uint64_t nBelow = BytesBelowBang(x);
            if (!nBelow) {
                i += 8;
                o += 8;
                continue;
            }
            // Bytes are in text order from the low end, so the lowest set bit divided by 8 gives
            // the index of the first flagged byte. The bytes before it are already stored and are
            // just counted.
            const size_t k = static_cast<size_t>(__builtin_ctzll(nBelow)) / 8;
            i += k;
            o += k;
        }
        const char c = sText[i++];
        if (!isBlank(c)) {
            d[o++] = c;
            continue;
        }
        // Looks at the last byte kept and the next byte of the source. Of three blanks between two
        // letters the first and the last stay and the middle one goes; blanks between digits all
        // go.
        if ((o > 0 && isLetter(d[o - 1])) || (i < nLen && isLetter(sText[i]))) d[o++] = c;
    }
    sTextStand.resize(o);
    return sTextStand.c_str();
}

int Delimiter2DictFormat(char cDelemiter, char* sWordRet)
{
    // The zero test is needed because strchr would find the terminator, and the index would then
    // point behind the last full-width pair.
    const char* p = cDelemiter ? std::strchr(kDelimiters, cDelemiter) : nullptr;
    if (!p) {
        sWordRet[0] = cDelemiter;
        sWordRet[1] = 0;
        return 0;
    }
    const char* pForm = kDictDelimiters + 2 * (p - kDelimiters);
    sWordRet[0] = pForm[0];
    sWordRet[1] = pForm[1];
    sWordRet[2] = 0;
    return 1;
}

int PostfixSplit(const char* sWord, char* sWordRet, char* sPostfix)
{
    const size_t nLen = TextLen(sWord, 0);
    size_t nPostfix = 0;
    // The first match wins, so a longer ending has to precede one it contains: 高速公路 stands before
    // 公路. The one-character set is tried only when no entry matches. 人民广场 splits into 人民 and 广场,
    // and a word that is itself an ending leaves sWordRet empty.
    for (const char* sTail : kPostfixes) {
        if (EndsWith(sWord, nLen, sTail)) {
            nPostfix = std::strlen(sTail);
            break;
        }
    }
    if (!nPostfix && nLen >= 2 && InSet(kPostfix1Set, sWord + nLen - 2)) nPostfix = 2;
    std::memcpy(sWordRet, sWord, nLen - nPostfix);
    sWordRet[nLen - nPostfix] = 0;
    std::memcpy(sPostfix, sWord + nLen - nPostfix, nPostfix);
    sPostfix[nPostfix] = 0;
    return 1;
}

int CharStat(const char* sText, int& nSingleCharCount, int& nMultiCharCount, bool bUTF8)
{
    nSingleCharCount = nMultiCharCount = 0;
    char sChar[8];
    for (const char* p = sText; p && *p;) {
        int n = bUTF8 ? GetUTF8Char(p, sChar) : Getchar(p, sChar);
        if (n > 1)
            ++nMultiCharCount;
        else if (!std::strchr(" \t\r\n", *p))
            ++nSingleCharCount;
        p += n;
    }
    return nSingleCharCount + nMultiCharCount;
}

int IsValidTitle(const char* sLine)
{
    const size_t nLen = TextLen(sLine, 0);
    if (nLen == 0) return 1;
    if (sLine[nLen - 1] == ';') return 0;
    // These marks take three bytes in UTF-8, so from four bytes on there is something before the
    // mark; a line that is only the mark still counts as a title.
    if (nLen >= 4 && (EndsWith(sLine, nLen, u8"。") || EndsWith(sLine, nLen, u8"！"))) return 0;
    return 1;
}

int IsValidSentence(const char* sLine)
{
    const size_t nLen = TextLen(sLine, 0);
    if (nLen == 0) return 0;
    // Unlike in IsValidTitle, an ending mark is what makes the line acceptable here, and empty
    // text is refused.
    if (std::strchr(";.:)", sLine[nLen - 1])) return 1;
    if (nLen >= 4)
        for (const char* sEnd : {u8"。", u8"：", u8"！", u8"；", u8"）"})
            if (EndsWith(sLine, nLen, sEnd)) return 1;
    return 0;
}

namespace {

// Binary search: middle (low + high) / 2; cmp(middle) < 0 when the value sorts
// below the entry.
template <typename Cmp>
int BinaryFind(int nLen, Cmp cmp)
{
    // Entries must ascend in the order cmp uses. An empty table gives nHigh -1 and skips the loop.
    // Among equal entries the first one probed is returned, not the lowest: five equal entries
    // give index 2.
    int nLow = 0, nHigh = nLen - 1;
    while (nLow <= nHigh) {
        int nMid = (nLow + nHigh) / 2;
        int c = cmp(nMid);
        if (c == 0) return nMid;
        if (c < 0)
            nHigh = nMid - 1;
        else
            nLow = nMid + 1;
    }
    return -1;
}

}  // namespace

int BinarySearch(int nVal, const int* nTable, int nTableLen)
{
    if (!nTable) return -1;
    return BinaryFind(nTableLen, [&](int k) { return nVal < nTable[k] ? -1 : nVal > nTable[k] ? 1 : 0; });
}

int BinarySearch(double nVal, const std::vector<double>& vecTable)
{
    return BinaryFind(static_cast<int>(vecTable.size()),
                      [&](int k) { return nVal < vecTable[k] ? -1 : nVal > vecTable[k] ? 1 : 0; });
}

int BinarySearch(const char* sVal, const char* const* sTable, int nTableLen)
{
    if (!sVal || !sTable) return -1;
    // The table must be sorted without regard to case. Plain byte order puts "Zoo" before "apple"
    // and would send the search to the wrong half.
    return BinaryFind(nTableLen, [&](int k) { return strcasecmp(sVal, sTable[k]); });
}

int BinarySearch(const char* sVal, const std::vector<std::string>& vecTable)
{
    if (!sVal) return -1;
    return BinaryFind(static_cast<int>(vecTable.size()), [&](int k) { return strcasecmp(sVal, vecTable[k].c_str()); });
}

int BinaryPrefixSearch(const char* sWord, int nWordLen, const char* const* pWordList, int nStartPos, int nEndPos)
{
    // Finds the shortest entry that starts with the first nWordLen bytes of sWord, within the
    // inclusive range nStartPos to nEndPos of a list in byte order. A length of 0 matches each
    // entry in the range.
    if (!pWordList || !sWord || nWordLen < 0) return -1;
    const size_t n = static_cast<size_t>(nWordLen);
    int nLow = nStartPos, nHigh = nEndPos, nHit = -1;
    while (nLow <= nHigh) {
        int nMid = nLow + (nHigh - nLow) / 2;
        int c = std::strncmp(sWord, pWordList[nMid], n);
        if (c == 0) {
            nHit = nMid;
            break;
        }
        if (c < 0)
            nHigh = nMid - 1;
        else
            nLow = nMid + 1;
    }
    if (nHit < 0) return -1;
    // The entries sharing a prefix are neighbours, but the shortest need not come first: for "a"
    // the list "abc", "ad" must give "ad". So both sides of the hit are scanned until the prefix
    // ends.
    int nBest = nHit;
    size_t nBestLen = std::strlen(pWordList[nHit]);
    for (int k = nHit - 1; k >= nStartPos && !std::strncmp(sWord, pWordList[k], n); --k) {
        size_t nLen = std::strlen(pWordList[k]);
        if (nLen < nBestLen) {
            nBest = k;
            nBestLen = nLen;
        }
    }
    for (int k = nHit + 1; k <= nEndPos && !std::strncmp(sWord, pWordList[k], n); ++k) {
        size_t nLen = std::strlen(pWordList[k]);
        if (nLen < nBestLen) {
            nBest = k;
            nBestLen = nLen;
        }
    }
    return nBest;
}

int MaxMatching(const char* sLine, const char* const* pWordList, int nListSize, int* pRuleId)
{
    if (pRuleId) *pRuleId = -1;
    if (!sLine) return 0;
    const size_t nLineLen = std::strlen(sLine);
    size_t n = 1, nBest = 0;
    while (n <= nLineLen) {
        // The shortest entry with the first n bytes of the line tells where the next possible
        // match ends, so lengths in between are skipped. With "ab" and "abcd" against "abcd", n
        // goes 1, 2 (match), 3, 4 (match), and the result is 4. No entry for a prefix means none
        // for a longer one, which ends the loop.
        int k = BinaryPrefixSearch(sLine, static_cast<int>(n), pWordList, 0, nListSize - 1);
        if (k < 0) break;
        size_t nEntry = std::strlen(pWordList[k]);
        if (nEntry == n) {
            nBest = n;
            if (pRuleId) *pRuleId = k;
        }
        n = nEntry > n ? nEntry : n + 1;
    }
    return static_cast<int>(nBest);
}

bool IsExists(const char* sElement, const char* const* pList, int nSize)
{
    if (!sElement || !pList) return false;
    for (int i = 0; i < nSize; ++i)
        if (pList[i] && !std::strcmp(sElement, pList[i])) return true;
    return false;
}

bool IsExists(int id, const std::vector<int>& vecList)
{
    for (int v : vecList)
        if (v == id) return true;
    return false;
}

// Works on ASCII letters only, independent of the locale.
char GetUpperLetter(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }
char GetLowerLetter(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

char* strlwr(char* _src)
{
    for (char* p = _src; p && *p; ++p) *p = GetLowerLetter(*p);
    return _src;
}

char* strupr(char* _src)
{
    for (char* p = _src; p && *p; ++p) *p = GetUpperLetter(*p);
    return _src;
}

char* itoa(int value, char* str, int radix)
{
    // A radix other than 8 or 16 prints decimal. Octal and hexadecimal show the unsigned bit
    // pattern, so -1 in radix 16 is "ffffffff".
    if (!str) return str;
    // 12 bytes hold any int in every radix used here (octal needs 11 digits).
    if (radix == 8)
        std::snprintf(str, 12, "%o", static_cast<unsigned>(value));
    else if (radix == 16)
        std::snprintf(str, 12, "%x", static_cast<unsigned>(value));
    else
        std::snprintf(str, 12, "%d", value);
    return str;
}

char* strrev(char* szt)
{
    if (!szt) return szt;
    // Swaps bytes, not characters. j is one past the right-hand byte, so an empty string needs no
    // subtraction from zero.
    for (size_t i = 0, j = std::strlen(szt); i + 1 < j; ++i, --j) {
        char c = szt[i];
        szt[i] = szt[j - 1];
        szt[j - 1] = c;
    }
    return szt;
}

namespace {

// Writes one line per lead and trail byte, with the pair itself and both values in decimal;
// starting from B0 the first line is 啊,176,161. Each lead gives 94 lines.
int WritePairs(const char* sFileName, int nFirstLead)
{
    FILE* fp = sFileName ? std::fopen(sFileName, "wb") : nullptr;
    if (!fp) return 0;
    for (int nLead = nFirstLead; nLead <= 0xFE; ++nLead)
        for (int nTrail = 0xA1; nTrail <= 0xFE; ++nTrail) std::fprintf(fp, "%c%c,%d,%d\n", nLead, nTrail, nLead, nTrail);
    std::fclose(fp);
    return 1;
}

}  // namespace

int GB2312_Generate(const char* sFileName) { return WritePairs(sFileName, 0xA1); }
int CC_Generate(const char* sFileName) { return WritePairs(sFileName, 0xB0); }
