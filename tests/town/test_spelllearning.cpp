// The temple's spell page: what is offered, the price, the slots kept and
// the stored character.
#include "magic_env.h"

namespace {

const QString kTrain = QStringLiteral("lstSpellTrain");

class LearningTest : public magictest::MagicTest {
protected:
    void Learn(Int32 n) {
        C().SetListIndex(kTrain, C().FindItemData(kTrain, n));
        core->Fire(QStringLiteral("cmdLearnSpell"), QStringLiteral("Click"));
    }
};

TEST_F(LearningTest, OfferedAreTheUnknownSpellsBelowTheLevel) {
    const std::pair<Int16, std::vector<QString>> cases[] = {
        {1, {"Mend(0)"}},
        {4, {"Mend(0)", "Bolt(2)"}},
        {5, {"Mend(0)", "Bolt(2)", "Frost(4)", "Recall(4)"}},
        {7, {"Mend(0)", "Bolt(2)", "Frost(4)", "Recall(4)", "Might(6)"}},
    };
    Enter();
    for (const auto& [level, offered] : cases) {
        player->SetLevel(level);
        Magic().Fill_Learnable_Spells();
        EXPECT_EQ(ListTexts(kTrain), offered) << level;
    }
    Know(2, 3, 20, 10, 2000, 2);
    Magic().Fill_Learnable_Spells();
    EXPECT_EQ(ListTexts(kTrain), (std::vector<QString>{"Mend(0)", "Frost(4)", "Recall(4)", "Might(6)"}));
    C().SetListIndex(kTrain, 1);
    EXPECT_EQ(C().Text(QStringLiteral("txtSpellInfo")),
              "Frost\r\nAbout Frost.\r\nSpell Energy Cost: 20    Learning Cost: 40000 GEXP   Difficulty: 4");
}

TEST_F(LearningTest, WithEverySpellKnownOnlyThePlaceholderIsOffered) {
    player->SetLevel(1);
    Know(1, 1, 30, 10, 3000, 0);
    Enter();
    Magic().Fill_Learnable_Spells();
    EXPECT_EQ(ListTexts(kTrain), std::vector<QString>{"No available spells to learn"});
    C().SetListIndex(kTrain, 0);
    EXPECT_EQ(C().Text(QStringLiteral("txtSpellInfo")), "There are no spells to learn at this time.");
    const std::size_t from = core->LogLines().size();
    core->Fire(QStringLiteral("cmdLearnSpell"), QStringLiteral("Click"));  // the placeholder: silent
    C().SetListIndex(kTrain, -1);
    core->Fire(QStringLiteral("cmdLearnSpell"), QStringLiteral("Click"));
    EXPECT_EQ(Since(from), QStringList{"Please select a spell to learn."});
}

TEST_F(LearningTest, ThePriceIsTheDifficultyTimesTenThousand) {
    Enter();
    Magic().Fill_Learnable_Spells();
    player->SetGuildExp(19999);
    Learn(2);
    EXPECT_EQ(core->LogLines().back().text, "You dont have enough guild experience to learn this spell");
    EXPECT_EQ(player->Spells()->Count(), 0);
    EXPECT_EQ(player->GuildExp(), 19999);

    player->SetGuildExp(20000);
    Learn(2);
    EXPECT_EQ(player->GuildExp(), 0);
    EXPECT_EQ(player->Spells()->Item(QStringLiteral("2"))->Spell_Name(), "Bolt");
    EXPECT_EQ(player->Spells()->Item(QStringLiteral("2"))->Level(), 0);
    EXPECT_TRUE(Logged(QStringLiteral("You have learned Bolt")));
    EXPECT_EQ(C().FindItemData(kTrain, 2), -1);  // no longer offered
}

// The pane describes the selected entry of the list: rebuilt after a spell
// is learnt, or on entering the temple, the list has none and the pane
// offers nothing, least of all the spell just learnt.
TEST_F(LearningTest, ThePaneFollowsTheRebuiltList) {
    const QString info = QStringLiteral("txtSpellInfo");
    Enter();
    Magic().Fill_Learnable_Spells();
    player->SetGuildExp(20000);
    Learn(2);
    ASSERT_TRUE(Logged(QStringLiteral("You have learned Bolt")));
    EXPECT_EQ(C().ListIndex(kTrain), -1);
    EXPECT_EQ(C().Text(info), QString());

    C().SetListIndex(kTrain, 0);
    ASSERT_TRUE(C().Text(info).startsWith(QStringLiteral("Mend\r\n")));
    Magic().Fill_Learnable_Spells();  // as on the next visit
    EXPECT_EQ(C().Text(info), QString());
}

TEST_F(LearningTest, LearningKeepsTheSlotsAndTheMantraLevelsAndIsStoredAtOnce) {
    Know(1, 1, 30, 10, 3000, 0);
    Know(3, 5, 10, 20, 2000, 4);
    player->SetMantra2Max(5);
    Enter();
    const QString slot0 = QStringLiteral("cmbSpell(0)"), slot2 = QStringLiteral("cmbSpell(2)");
    C().SetListIndex(slot0, C().FindItemData(slot0, 3));
    C().SetListIndex(slot2, C().FindItemData(slot2, 1));
    player->SetMantra2(4);  // chosen during this adventure, not yet stored
    player->SetGuildExp(100000);
    Magic().Fill_Learnable_Spells();
    Learn(4);

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ListTexts(Ctl(QStringLiteral("cmbSpell"), i)),
                  (std::vector<QString>{"None", "Spell1(0)", "Spell3(4)", "Recall(4)"}))
            << i;
    EXPECT_EQ(C().SelectedData(slot0), 3);
    EXPECT_EQ(C().SelectedData(slot2), 1);
    EXPECT_EQ(C().SelectedData(QStringLiteral("cmbSpell(1)")), -1);
    EXPECT_EQ(player->Mantra2(), 4);
    // The new spell, chosen in a slot, shows its skill level 0.
    C().SetListIndex(QStringLiteral("cmbSpell(4)"), C().FindItemData(QStringLiteral("cmbSpell(4)"), 4));
    EXPECT_EQ(C().ToolTip(QStringLiteral("cmbSpell(4)")), "Recall  Spell Energy Cost: 50  Skill Level: 0  Difficulty: 4");

    // The character and its spells are in the file; the slots with its settings.
    const auto stored = db.Player_Get(player->PlayerNum());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->GuildExp(), 60000);
    EXPECT_EQ(stored->Spells()->Item(QStringLiteral("4"))->SpellNum(), 4);
    const std::vector<Int32> s = db.Player_Settings_Load(player->PlayerNum());
    ASSERT_GE(s.size(), 4u);
    EXPECT_EQ(s[1], 3);
    EXPECT_EQ(s[3], 1);
}

}  // namespace
