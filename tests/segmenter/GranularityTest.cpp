// The standard's granularity on the generated data folder (<build>/Data):
// short texts worked out by hand, each with every word it must give. They
// cover the builder's rules (numeral or demonstrative + measure split,
// compounds of two words split, idioms and office names whole, 副 titles,
// today's vocabulary, transliterated names (the chart's syllables; no name
// over a conjunction, rare given-name characters, brands), names against
// titles,
// measures and common words; firms before their offices, lone name pieces,
// court parties as 李某某) and the atoms (a year, a month,
// a day or a clock time is a time word tagged t, a fraction one number;
// letters joined to Chinese).

#include <gtest/gtest.h>

#include <sstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "CodeTrans/CodeTrans.h"
#include "MORVALE/API/KALPE_API.h"
#include "TestSupport.h"

namespace {

std::string Gbk(const std::string& sUtf8)
{
    std::string s;
    UTF8ToANSI(sUtf8.c_str(), s);
    return s;
}

std::string Utf8(const std::string& sGBK)
{
    std::string s;
    ANSIToUTF8(sGBK.c_str(), s);
    return s;
}

std::vector<std::string> Items(const std::string& sText)
{
    std::vector<std::string> items;
    std::istringstream in(sText);
    for (std::string s; in >> s;) items.push_back(s);
    return items;
}

// Items of a tagged text ("word/tag").
std::vector<std::string> TaggedItems(const std::string& sTagged) { return Items(sTagged); }

bool HasItem(const std::vector<std::string>& vecItems, const std::string& sItem)
{
    for (const std::string& s : vecItems)
        if (s == sItem) return true;
    return false;
}

class Granularity : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(KALPE_Init(qvtest::BinaryDir().c_str(), 0), 1) << g_sLastErrorMessage.str();
        g_bLog = false;
    }
    void TearDown() override { KALPE_Exit(); }

    // The words of a UTF-8 text joined by "|" (UTF-8).
    static std::string Words(const char* sUtf8)
    {
        std::string s;
        for (const std::string& w : Items(KALPE_ParagraphProcess(Gbk(sUtf8).c_str(), 0)))
            s += (s.empty() ? "" : "|") + Utf8(w);
        return s;
    }
    static std::string Tagged(const char* sUtf8) { return Utf8(KALPE_ParagraphProcess(Gbk(sUtf8).c_str(), 1)); }
    // Each text, tagged, holds its item ("张翀/nr").
    static void ExpectItems(std::initializer_list<std::pair<const char*, const char*>> cases)
    {
        for (const auto& c : cases) EXPECT_TRUE(HasItem(TaggedItems(Tagged(c.first)), c.second)) << Tagged(c.first);
    }
    // No text, tagged, holds a person name.
    static void ExpectNoNames(std::initializer_list<const char*> texts)
    {
        for (const char* s : texts) {
            const std::string sTagged = Tagged(s);
            EXPECT_EQ(sTagged.find("/nr"), std::string::npos) << sTagged;
        }
    }
};

TEST_F(Granularity, MeasureWordsAndCompoundsSplitIdiomsStay)
{
    const struct {
        const char* sText;
        const char* sWords;
    } cases[] = {
        {u8"那座山上有七只猴子。", u8"那|座|山上|有|七|只|猴子|。"},
        {u8"第二批货物每斤五元。", u8"第二|批|货物|每|斤|五|元|。"},
        {u8"这些人每天都来。", u8"这些|人|每天|都|来|。"},             // demonstratives that join
        {u8"管理人员顺利完成了任务。", u8"管理|人员|顺利|完成|了|任务|。"},
        {u8"家乡发生了翻天覆地的变化。", u8"家乡|发生|了|翻天覆地|的|变化|。"},
        {u8"公安部发布了通知。", u8"公安部|发布|了|通知|。"},
        {u8"罗马尼亚和马来西亚签署了协议。", u8"罗马尼亚|和|马来西亚|签署|了|协议|。"},  // one-word places
        {u8"副院长和总工程师来了。", u8"副院长|和|总工程师|来|了|。"},
    };
    for (const auto& c : cases) EXPECT_EQ(Words(c.sText), c.sWords) << c.sText;
}

TEST_F(Granularity, YearsMonthsDaysAndClockTimesAreTimeWords)
{
    const struct {
        const char* sText;
        const char* sWords;
    } cases[] = {
        // The renderer joins the units of a date or a time into one item.
        {u8"2023年4月9日上午9点30分开会。", u8"2023年4月9日|上午|9点30分|开会|。"},
        {u8"他２０２３年毕业。", u8"他|２０２３年|毕业|。"},
        {u8"二〇二三年十月", u8"二〇二三年|十月"},
        {u8"列车于14:25发车。", u8"列车|于|14:25|发车|。"},
        {u8"会议8:00:30开始。", u8"会议|8:00:30|开始|。"},
        {u8"比分是3:100。", u8"比分|是|3|:|100|。"},    // no minutes: not a clock time
        {u8"共有20年。", u8"共有|20|年|。"},           // two digits below 50: a count of years
        {u8"增长百分之十五，约占三分之一。", u8"增长|百分之十五|，|约|占|三分之一|。"},
    };
    for (const auto& c : cases) EXPECT_EQ(Words(c.sText), c.sWords) << c.sText;
    const std::string sTagged = Tagged(u8"２０２３年，二〇二三年，14:25");
    for (const char* s : {u8"２０２３年/t", u8"二〇二三年/t", u8"14:25/t"})
        EXPECT_NE(sTagged.find(s), std::string::npos) << s << " in " << sTagged;
}

TEST_F(Granularity, LettersJoinChineseWordsOfTheDictionary)
{
    EXPECT_EQ(Words(u8"他买了一件T恤。"), u8"他|买|了|一|件|T恤|。");
    // A letter run before no dictionary word stays a word of its own.
    EXPECT_EQ(Words(u8"用Python写程序。"), u8"用|Python|写|程序|。");
}

TEST_F(Granularity, SurnameBeforeTitleOrMeasureWordAloneIsNoName)
{
    // A title or kin word after a surname stays a word; the surname alone is
    // the name.
    EXPECT_EQ(Words(u8"张大爷和李阿姨来了。"), u8"张|大爷|和|李|阿姨|来|了|。");
    EXPECT_EQ(Words(u8"王老师讲课。"), u8"王|老师|讲课|。");   // jieba holds 王老师 as a name
    ExpectItems({{u8"张大爷和李阿姨来了。", u8"李/nr"}});
    // 周 split from 每 is the measure, not the surname.
    EXPECT_EQ(Words(u8"他每周去两次。"), u8"他|每|周|去|两|次|。");
    EXPECT_FALSE(HasItem(TaggedItems(Tagged(u8"他每周去两次。")), u8"周/nr"));
}

// A given name that follows many surnames in jieba's names is no title
// unless a gloss of it names a person.
TEST_F(Granularity, GivenNamesThatFollowManySurnamesAreNoTitles)
{
    ExpectItems({{u8"市委书记郭建平主持会议。", u8"郭建平/nr"},
                 {u8"副市长谭小龙通报了情况。", u8"谭小龙/nr"},
                 {u8"厂长刘志军在会上发言。", u8"刘志军/nr"}});
    EXPECT_EQ(Words(u8"赵公子和钱大夫来了。"), u8"赵|公子|和|钱|大夫|来|了|。");
}

TEST_F(Granularity, JiebaNamesOfASurnameAndAFrequentWordAreThatWord)
{
    // jieba holds 元字符 and 成正比 as names: a surname before a frequent
    // word that follows no other surname among the names. A given name that
    // is a word but follows many surnames (建国, 海燕) stays.
    ExpectNoNames({u8"正则表达式中的元字符需要转义。", u8"压强与深度成正比。"});
    ExpectItems({
        {u8"村长王建国主持了会议。", u8"王建国/nr"},
        {u8"老师张海燕获得了表彰。", u8"张海燕/nr"},
    });
}

TEST_F(Granularity, WordsOfGivenNameCharactersAfterASurnameAreNames)
{
    // A rare noun of given-name characters after a surname is a given name;
    // alone it stays the word.
    ExpectItems({
        {u8"记者邱晨曦发回报道。", u8"邱晨曦/nr"},
        {u8"导演蒋繁星凭借新片获奖。", u8"蒋繁星/nr"},
        {u8"清晨的晨曦照进窗户。", u8"晨曦/n"},
    });
    // A measure word after a numeral or a demonstrative is no surname.
    ExpectNoNames({u8"请输入密码以解锁这张卡。", u8"系统会自动清理一张表。", u8"那一天我们相遇了。"});
}

#ifdef QV_HAVE_CEDICT
TEST_F(Granularity, SurnamesFrisoListLacksBeginNames)
{
    // 金 and 阎 are surnames of CC-CEDICT that begin many of jieba's names.
    ExpectItems({{u8"韩国选手金宇航夺得冠军。", u8"金宇航/nr"}, {u8"处长阎立新出席会议。", u8"阎立新/nr"}});
    ExpectNoNames({u8"金价今天上涨。"});
}

TEST_F(Granularity, NumeralAndMeasureAreNoForeignName)
{
    // Dated events of CC-CEDICT (一战, 三国) are no foreign names: a numeral
    // does not begin a transliterated name. Nor does a numeral surname
    // before a numeral unit begin a name (五 is a surname).
    ExpectNoNames({u8"去年一栋大楼拔地而起。", u8"他连续加了三天班。", u8"她夺得女子五千米冠军。"});
    EXPECT_EQ(Words(u8"去年一栋大楼拔地而起。"), u8"去年|一|栋|大楼|拔地而起|。");
}
#endif

#ifdef QV_HAVE_CEDICT
TEST_F(Granularity, DottedTransliteratedNamesJoinCommonWordsAreNoNames)
{
    ExpectItems({
        {u8"乔治·华盛顿是美国第一任总统。", u8"乔治·华盛顿/nr"},
        {u8"艾萨克·牛顿发现了万有引力。", u8"艾萨克·牛顿/nr"},
        {u8"演员汤姆·克鲁斯来到上海。", u8"汤姆·克鲁斯/nr"},   // neither name is in a source whole
        // Names jieba holds in transliteration characters as pieces of longer ones.
        {u8"前锋格列兹曼打进一球。", u8"格列兹曼/nr"},
        {u8"德国球员穆西亚拉受伤了。", u8"穆西亚拉/nr"},
        {u8"我读了松本清张的新小说。", u8"松本清张/nr"},   // a Japanese surname and given name
    });
    // A dot between words without a name role is no name.
    ExpectNoNames({u8"会议在中国·北京举行。"});
    // jieba tags these as names; they are ordinary words and a place.
    const std::string sTagged = Tagged(u8"谢谢顾客的支持，他去了莫斯科。");
    for (const char* s : {u8"谢谢/nr", u8"顾客/nr", u8"莫斯科/nr"})
        EXPECT_FALSE(HasItem(TaggedItems(sTagged), s)) << sTagged;
}

TEST_F(Granularity, ChartSyllablesJoinNamesFunctionWordsAndCommonWordsDoNot)
{
    // First syllables that begin no foreign name of the sources (朔, 蓬)
    // join the jieba name after them.
    EXPECT_EQ(Words(u8"德国前财长朔伊布勒在柏林演讲。"), u8"德国|前|财长|朔伊布勒|在|柏林|演讲|。");
    ExpectItems({{u8"美国前国务卿蓬佩奥出版了回忆录。", u8"蓬佩奥/nr"}});
    // jieba's names of chart characters end longer names (泽 连斯基); a
    // frequent character that seldom ends a name ends none (都, 中).
    EXPECT_EQ(Words(u8"教练泽连斯基带队训练。"), u8"教练|泽连斯基|带队|训练|。");
    EXPECT_EQ(Words(u8"卢梭和伏尔泰都批评过教会。"), u8"卢梭|和|伏尔泰|都|批评|过|教会|。");
    ExpectNoNames({u8"库中的数据已经更新。"});
    // A word of chart characters (玛尼) inside a name.
    EXPECT_EQ(Words(u8"拉赫玛尼诺夫的协奏曲。"), u8"拉赫玛尼诺夫|的|协奏曲|。");
    // A rare common word of chart characters too (基普, the kip), while the
    // word alone stays a word.
    ExpectItems({{u8"名将基普乔格再次夺冠。", u8"基普乔格/nr"}});
    ExpectNoNames({u8"这件商品售价五千基普。"});
    // 和 is no middle piece and no given-name character: two names stay two.
    EXPECT_EQ(Words(u8"音乐会上演奏了门德尔松和舒伯特的作品。"), u8"音乐会|上|演奏|了|门德尔松|和|舒伯特|的|作品|。");
    EXPECT_EQ(Words(u8"王芳和李娜是同学。"), u8"王芳|和|李娜|是|同学|。");
    // Nor is a particle (的 after the Japanese surname 山口).
    ExpectNoNames({u8"山口的风很大，车辆要慢行。"});
    // Ordinary words of transliteration characters give no name.
    ExpectNoNames({u8"他偶尔克服困难，特别是维护安全。", u8"斯里兰卡和马尔代夫都是岛国。"});
}

TEST_F(Granularity, NamesThatADictionaryWordCrossesJoin)
{
    // 人孔, 健在 and 黄海 are words; the name takes its character from them.
    ExpectItems({{u8"法定代表人孔志强未到庭。", u8"孔志强/nr"},
                 {u8"歌手李健在北京开演唱会。", u8"李健/nr"},
                 {u8"记者黄海燕报道。", u8"黄海燕/nr"}});
    EXPECT_EQ(Words(u8"歌手李健在北京开演唱会。"), u8"歌手|李健|在|北京|开|演唱会|。");
    // At a clause's start, where its begin mark stands too.
    EXPECT_EQ(Words(u8"刘海波"), u8"刘海波");
    EXPECT_EQ(Words(u8"项目负责人：刘海波"), u8"项目|负责人|：|刘海波");
    ExpectItems({{u8"黄海燕报道了此事。", u8"黄海燕/nr"}});
    // A word that would only be the whole given name is no cut (保持 of
    // 各 方保持): it stays a word.
    ExpectNoNames({u8"联合国呼吁各方保持克制。"});
}

TEST_F(Granularity, RareGivenNameCharactersJoinNamesStayNamesBrandsAreNoNames)
{
    // Characters that form no word but names (翀, 喆, 昶, 赟) follow a surname
    // as its given name; names in the dictionary keep their tag.
    ExpectItems({
        {u8"主持人张翀介绍了嘉宾。", u8"张翀/nr"},
        {u8"教授李喆指出了问题。", u8"李喆/nr"},
        {u8"王昶和同事们一起出发。", u8"王昶/nr"},
        {u8"选手周赟获得第一名。", u8"周赟/nr"},
        // jieba's foreign names that CC-CEDICT knows as persons only, or
        // as persons with a life span.
        {u8"他研究马克思的经济学说。", u8"马克思/nr"},
        {u8"黑格尔的哲学影响深远。", u8"黑格尔/nr"},
        {u8"图灵提出了一种计算模型。", u8"图灵/nr"},
        {u8"记者采访了佩洛西。", u8"佩洛西/nr"},
    });
    // CC-CEDICT glosses a brand and a district by their reading, like a
    // person (Huawei (brand)): no name. A surname and a given name that make
    // a dictionary word of no name (休庭, 长文) are that word.
    EXPECT_EQ(Words(u8"法官宣布休庭后离开。"), u8"法官|宣布|休庭|后|离开|。");
    // A title in a gloss counts as a word: "overlooking" names no king.
    ExpectNoNames({u8"华为和小米都发布了新手机。", u8"王府井的商场很热闹。", u8"法官宣布休庭后离开。",
                   u8"他写了一篇长文。", u8"游客登上岳阳楼远眺洞庭湖。"});
}

TEST_F(Granularity, SurnameAloneIsANameOnlyBesideAnAddress)
{
    ExpectItems({
        {u8"王师傅修好了水管。", u8"王/nr"},
        {u8"主持人杨女士介绍了活动内容。", u8"杨/nr"},
        {u8"邻居胡师傅帮我修好了水管。", u8"胡/nr"},
        {u8"他姓秦，是一名教师。", u8"秦/nr"},
        {u8"王董事长出席了会议。", u8"王/nr"},
        // Any other character tagged a name alone is a noun.
        {u8"屈原投江自尽。", u8"江/n"},
        {u8"歌手秦怡然将举办演唱会。", u8"秦/n"},
        {u8"作家迟子建和苏童的作品。", u8"童/n"},
    });
    ExpectNoNames({u8"会长李在镕出席了仪式。"});
}

TEST_F(Granularity, FirmsBeforeTheirOfficesAreNoNames)
{
    // A name before an organisation's head or office is the firm, a name
    // CC-CEDICT glosses as a "(company name)" none either, nor one a later
    // sense of which is a company (特斯拉, 雷诺); a person may own a firm
    // (巴菲特 旗下).
    ExpectItems({{u8"巴菲特旗下的公司增持了股票。", u8"巴菲特/nrf"}});
    ExpectNoNames({u8"西门子公司发布了财报。", u8"特斯拉首席执行官宣布了计划。", u8"李宁集团推出了新鞋。",
                   u8"比亚迪的销量增长了。", u8"特斯拉第三季度的交付量再创新高。", u8"雷诺和博世都在裁员。"});
}

TEST_F(Granularity, CourtTextsPartiesAreOneNameWord)
{
    // A surname with 某 or 某某 stands for a party's full name.
    ExpectItems({
        {u8"原告李某某诉称，被告拖欠货款。", u8"李某某/nr"},
        {u8"被告人王某某对指控没有异议。", u8"王某某/nr"},
        {u8"被告人张某当庭认罪。", u8"张某/nr"},
    });
    ExpectNoNames({u8"某某公司的员工提出了申请。", u8"他在某小区内停车。"});
}

TEST_F(Granularity, TodaysVocabularyAndTransliteratedNames)
{
    EXPECT_EQ(Words(u8"网红在直播间带货。"), u8"网红|在|直播间|带货|。");
    EXPECT_EQ(Words(u8"他买了一个充电宝。"), u8"他|买|了|一|个|充电宝|。");
    EXPECT_EQ(Words(u8"秘书长古特雷斯发表讲话。"), u8"秘书长|古特雷斯|发表|讲话|。");
}
#endif

}  // namespace

#ifdef QV_HAVE_CEDICT
TEST_F(Granularity, JapaneseNamesJoinFirmsAndPlacesOfTheirSurnamesDoNot)
{
    // A Japanese surname (CC-CEDICT's people, IPAdic's surnames) before a
    // given name that is a word (由纪夫, 龙之介) or a given-name character.
    // Firms and places of the same characters stay what they are.
    ExpectItems({
        {u8"三岛由纪夫写过许多小说。", u8"三岛由纪夫/nr"},
        {u8"我读过芥川龙之介的小说。", u8"芥川龙之介/nr"},
        {u8"这部动画由新海诚执导。", u8"新海诚/nr"},
        // IPAdic's surnames that are no Chinese word enter the dictionary.
        {u8"演员长泽雅美出演了这部电影。", u8"长泽雅美/nr"},
        {u8"花样滑冰选手浅田真央宣布退役。", u8"浅田真央/nr"},
        // Given names that are no word, of IPAdic's given-name characters.
        {u8"导演山田洋次的新片上映了。", u8"山田洋次/nr"},
        {u8"首相高市早苗发表了讲话。", u8"高市早苗/nr"},
        // jieba's name cut after the given name's first character (渡边淳).
        {u8"作家渡边淳一的小说很受欢迎。", u8"渡边淳一/nr"},
    });
    // A whole name of jieba stays whole before an adverb; a place word that
    // is a Japanese surname (山上) begins no name.
    EXPECT_EQ(Words(u8"导演北野武也是一位演员。"), u8"导演|北野武|也|是|一|位|演员|。");
    EXPECT_EQ(Words(u8"那座山上有七只猴子。"), u8"那|座|山上|有|七|只|猴子|。");
    // Not those with a function character (与本, 远地).
    ExpectNoNames({u8"丰田汽车公布了销量。", u8"中山大学的学生参加了比赛。", u8"松下电器发布了新品。",
                   u8"这段定义很清楚。", u8"可以用来查看远地机器上的用户信息。", u8"整个衍生作品须以与本许可相同的条款发布。"});
}
#endif
