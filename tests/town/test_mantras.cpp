// The mantra switches: the level limit, the mana check, main and quick
// buttons, the key map and the level buttons.
#include "magic_env.h"

namespace {

// Fixture that gives every mantra a level of 1 out of a maximum of 3 and the player 1000 mana
// before each test.
class MantraTest : public magictest::MagicTest {
protected:
    void SetUp() override {
        MagicTest::SetUp();
        player->SetManaMax(1000);
        player->SetMantra1Max(3);
        player->SetMantra2Max(3);
        player->SetMantra3Max(3);
        player->SetMantra4Max(3);
        player->SetMantra5Max(3);
        // Each of the five level setters is called through a member pointer with 1, so no mantra
        // starts at level 0. Later, level 0 disables both of a mantra's buttons.
        for (auto set : {&clsPlayer::SetMantra1, &clsPlayer::SetMantra2, &clsPlayer::SetMantra3,
                         &clsPlayer::SetMantra4, &clsPlayer::SetMantra5})
            (player.get()->*set)(1);
        Enter();
        // Mana is set again after Enter, so each test starts with the full 1000 whatever Enter did
        // to it.
        player->SetMana(1000);
    }
    // Indexes 0 to 4 are the main buttons and 5 to 9 the quick buttons of the same mantras, so
    // Click(8) reaches mantra 3. Indexes outside 0 to 9 are expected to change nothing.
    void Click(Int16 index) { core->Fire(QStringLiteral("cmdMantra"), QStringLiteral("Click"), index); }
    QString Main(int i) const { return core->Controls().Caption(Ctl(QStringLiteral("cmdMantra"), i)); }
    QString Quick(int i) const { return core->Controls().Caption(Ctl(QStringLiteral("cmdMantra"), i + 5)); }
    std::vector<bool> Flags() const {
        // SpeedOn is compared with zero to turn it into a flag like the other four.
        return {core->HealingOn, core->AttackOn, core->DefenseOn, core->BerserkOn, core->SpeedOn != 0};
    }
    // Captions, flags, indicator and count tell the same story.
    void ExpectAgree() const {
        // The order of names matches both the button indexes and the order of Flags.
        static const char* names[] = {"Healing", "Attack", "Defense", "Berserk", "Speed"};
        int on = 0;
        for (int i = 0; i < 5; ++i) {
            const bool isOn = Main(i) == QLatin1String("On");
            on += isOn;
            EXPECT_EQ(Flags()[static_cast<size_t>(i)], isOn) << i;
            // The design gives Healing's quick button a trailing blank until first switched.
            EXPECT_EQ(Quick(i).trimmed(), QString::fromLatin1(names[i]) + (isOn ? " On" : " Off")) << i;
            // The indicator label and the quick button of mantra i must both show the On colour or
            // both the Off colour, following the main caption.
            EXPECT_EQ(core->Controls().BackColor(Ctl(QStringLiteral("llblMantra"), i)), isOn ? 0xFF00 : 0xC0C0C0) << i;
            EXPECT_EQ(core->Controls().BackColor(Ctl(QStringLiteral("cmdMantra"), i + 5)), isOn ? 0xFF00 : 0xC0C0C0);
        }
        EXPECT_EQ(core->Count_Active_Mantras(), on);
    }
};

// Each row pairs a level with the number of mantras it allows, on both sides of every step: 7
// allows 1, 8 allows 2.
TEST_F(MantraTest, TheLevelLimitsAsATable) {
    const std::pair<Int16, Int16> cases[] = {{1, 1}, {7, 1}, {8, 2}, {17, 2}, {18, 3},
                                             {49, 3}, {50, 4}, {69, 4}, {70, 5}, {200, 5}};
    for (const auto& [level, allowed] : cases) {
        // Stopping everything first keeps the previous row's mantras from counting against this
        // row's limit.
        core->Stop_All_Mantras();
        player->SetLevel(level);
        // Mana is refilled so the mana check cannot be what refuses the extra click.
        player->SetMana(1000);
        for (Int16 i = 0; i < allowed; ++i) Click(i);
        EXPECT_EQ(core->Count_Active_Mantras(), allowed) << level;
        ExpectAgree();
        // At five allowed every mantra is on, so there is no extra button to refuse.
        if (allowed == 5) continue;
        const std::size_t from = core->LogLines().size();
        // One click past the limit: at level 8 this clicks index 2 and must log exactly "You can
        // only have 2 Mantra(s) going at once." while the button stays Off.
        Click(allowed);
        EXPECT_EQ(Since(from), QStringList{QStringLiteral("You can only have %1 Mantra(s) going at once.").arg(allowed)})
            << level;
        EXPECT_EQ(Main(allowed), "Off");
        EXPECT_EQ(core->LogLines().back().color, 0xFFFFFF);
    }
}

TEST_F(MantraTest, TheLimitLineComesBeforeTheManaLineAndOffNeedsNoMana) {
    // Level 5 allows a single mantra, as in the table.
    player->SetLevel(5);
    Click(1);
    // With mantra 1 on and no mana, the next click breaks both rules; only the limit line may
    // appear, so the limit is checked first.
    player->SetMana(0);
    std::size_t from = core->LogLines().size();
    Click(2);
    EXPECT_EQ(Since(from), QStringList{"You can only have 1 Mantra(s) going at once."});
    Click(1);  // off, with no mana at all
    EXPECT_EQ(Main(1), "Off");
    from = core->LogLines().size();
    // Now under the limit, the same click is refused by the mana check instead, and it takes no
    // mana.
    Click(2);
    EXPECT_EQ(Since(from), QStringList{"You do not have enough mana to start this Mantra."});
    EXPECT_EQ(player->Mana(), 0);
    ExpectAgree();
}

TEST_F(MantraTest, QuickButtonsAndFunctionKeysActAsTheMainButtons) {
    // Level 70 allows all five, so the limit never interferes.
    player->SetLevel(70);
    Click(8);
    EXPECT_EQ(Main(3), "On");
    EXPECT_TRUE(core->BerserkOn);
    ExpectAgree();
    EXPECT_EQ(core->Key_Press(115), 0);  // F4
    EXPECT_EQ(Main(3), "Off");
    ExpectAgree();
    // Starting nothing costs mana; the clock takes the upkeep later.
    EXPECT_EQ(player->Mana(), 1000);

    // At level 0, once the stats are shown again, both of Berserk's buttons are disabled and its
    // function key leaves it Off.
    player->SetMantra4(0);
    core->Show_Character_Stats();
    EXPECT_FALSE(core->Controls().Enabled(QStringLiteral("cmdMantra(3)")));
    EXPECT_FALSE(core->Controls().Enabled(QStringLiteral("cmdMantra(8)")));
    core->Key_Press(115);
    EXPECT_EQ(Main(3), "Off");

    // Two clicks on Healing's quick button switch it on and back off, and the caption is rewritten
    // on the way.
    Click(5);
    Click(5);
    EXPECT_EQ(Quick(0), "Healing Off");  // the design's trailing blank is gone
    Click(10);  // no mantra has that index
    // A negative index is ignored like an index past the last mantra.
    Click(-1);
    ExpectAgree();
}

TEST_F(MantraTest, TheLevelButtonsStayWithinZeroAndTheMaximum) {
    auto up = [&](Int16 i) { core->Fire(QStringLiteral("cmdMantraUP"), QStringLiteral("Click"), i); };
    auto down = [&](Int16 i) { core->Fire(QStringLiteral("cmdMantraDown"), QStringLiteral("Click"), i); };
    const std::size_t from = core->LogLines().size();
    // Three clicks from level 1 stop at the maximum of 3, so the third click changes nothing.
    up(1);
    up(1);
    up(1);
    EXPECT_EQ(player->Mantra2(), 3);
    EXPECT_EQ(core->Controls().Text(QStringLiteral("txtMantra2")), "3");
    player->SetLevel(70);
    // Level 70 lets Attack be switched on before its level is lowered.
    Click(1);
    down(1);
    EXPECT_EQ(player->Mantra2(), 2);
    down(1);
    EXPECT_EQ(Main(1), "On");  // 2 to 1 keeps it running
    // Going from 1 to 0 switches the mantra off and disables its main button and its quick button.
    down(1);
    EXPECT_EQ(player->Mantra2(), 0);
    EXPECT_EQ(Main(1), "Off");
    EXPECT_EQ(Quick(1), "Attack Off");
    EXPECT_FALSE(core->Controls().Enabled(QStringLiteral("cmdMantra(1)")));
    EXPECT_FALSE(core->Controls().Enabled(QStringLiteral("cmdMantra(6)")));
    down(1);
    EXPECT_EQ(player->Mantra2(), 0);
    // None of these clicks logs anything, including the one at the maximum and the one at zero.
    EXPECT_EQ(Since(from), QStringList{});
    ExpectAgree();
}

TEST_F(MantraTest, TheClockSwitchesEveryMantraOffThroughTheButtons) {
    player->SetLevel(70);
    Click(0);
    Click(4);
    // Stop_All_Mantras must leave the captions, the colours and the count in agreement, as
    // ExpectAgree checks, not just clear the flags.
    core->Stop_All_Mantras();
    EXPECT_EQ(core->Count_Active_Mantras(), 0);
    ExpectAgree();
}

}  // namespace
