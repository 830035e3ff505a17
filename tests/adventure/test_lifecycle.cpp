// Starting and ending an adventure.
#include "adventure_env.h"

using namespace advtest;

namespace {

TEST_F(AdventureTest, LoadPutsTheCharacterInTheVillageAndGreetsIt) {
    Load(2);
    ASSERT_TRUE(core->Loaded());
    EXPECT_EQ(player->Room(), Room(1));
    EXPECT_EQ(Location, 0);
    EXPECT_EQ(core->Controls().Caption(QStringLiteral("lblLocation")), QStringLiteral("Outside"));
    EXPECT_TRUE(Logged(QStringLiteral("You start your adventure!\r\n")));
    EXPECT_EQ(ColourOf(QStringLiteral("You start your adventure!\r\n")), 0xFFFFFF);
    EXPECT_EQ(core->Controls().Caption(QStringLiteral("lblBankMax")), QStringLiteral("1000000 MAX"));
    EXPECT_EQ(core->Controls().Caption(QStringLiteral("txtCharName")), QStringLiteral("Arwen"));
    EXPECT_EQ(core->Controls().Caption(QStringLiteral("txtGender")), QStringLiteral("Male"));
    EXPECT_EQ(core->StockPending, -1);
}

}  // namespace
