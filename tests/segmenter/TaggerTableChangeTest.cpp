#include <gtest/gtest.h>

#include <vector>

#include "MORVALE/Tagger/HMMTagger.h"
#include "SegmenterFixture.h"
#include "Utility/ContextStat.h"
#include "Utility/Global.h"
#include "Utility/POS.h"

namespace {

// Tags 0 boundary, 1 noun, 2 verb; word 1 is a noun or a verb, equally often.
std::vector<int> TagsOfOneWord(CHMMTagger& tagger)
{
    std::vector<word_t> words(3);
    words[0].handle = words[2].handle = 0;
    words[0].type = 'x';
    words[2].type = 'y';
    words[1].handle = 1;
    words[1].type = 0;
    tagger.Tagging(words.data(), static_cast<int>(words.size()));
    return {words[0].POS_id, words[1].POS_id, words[2].POS_id};
}

TEST(TaggerTableChange, ATaggerFollowsItsTransitionTableWhenItChanges)
{
    CContextStat ctx;
    ctx.SetSymbol(static_cast<unsigned char>(3));
    ctx.Add(0, 1, 10);
    ctx.Add(1, 0, 10);
    ctx.Add(0, 2, 1);
    ctx.Add(2, 0, 1);
    CPOS pos;
    pos.Import({segtest::PosEntry(0, 0, 100), segtest::PosEntry(1, 1, 5), segtest::PosEntry(1, 2, 5)}, 2);
    gUnknown_nr_ID = 99;
    CHMMTagger tagger(&pos, &ctx, 10.0, 21);
    // The rare verb tag gives the better emission.
    EXPECT_EQ(TagsOfOneWord(tagger), (std::vector<int>{0, 2, 0}));

    // Now the verb tag is common: its emission falls below the noun's.
    ctx.Add(0, 2, 1000);
    ctx.Add(2, 0, 1000);
    EXPECT_EQ(TagsOfOneWord(tagger), (std::vector<int>{0, 1, 0}));
    gUnknown_nr_ID = -1;
}

}  // namespace
