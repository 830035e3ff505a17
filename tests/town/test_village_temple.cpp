/*
 * Checks the temple's price rules as plain functions, then its skill training, mantra and donation
 * buttons through the loaded village. The TempleRules tests call village::Skill_Cost, Mantra_Cost
 * and Donation_Tier, and the donation box's key filter, with table cases at their edges. The
 * Temple fixture loads the village, opens the temple and clears the log, so each test reads only
 * its own lines.
 */
#include "village_env.h"

namespace {

using namespace villagefx;

TEST(TempleRules, SkillCostsByRaceAtTheirCaps) {
    struct Case {
        Int16 race, skill;
        double points, cost;  // -1: maxed
    };
    // Each finite cost is the points times a rate for that race and skill. Race 0 Dodge at 10
    // points is 10 × 1500 = 15000, and race 2 Critical Strike at 149 is 149 × 750 = 111750. A
    // maxed skill gives -1, and the maxima differ by race: race 2 Critical Strike is maxed at 150,
    // while race 4 already is at 50.
    const Case cases[] = {
        {0, village::Dodge, 10, 15000},           {3, village::Parry, 3, 4950},
        {2, village::CriticalStrike, 150, -1},    {2, village::CriticalStrike, 149, 111750},
        {4, village::CriticalStrike, 50, -1},     {1, village::IronSkin, 70, -1},
        {1, village::IronBreaker, 69, 124200},    {1, village::Dodge, 119, 160650},
        {7, village::Dodge, 100, -1},             {4, village::Parry, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.race << "/" << c.skill << "/" << c.points);
        EXPECT_EQ(village::Skill_Cost(c.race, c.skill, c.points), c.cost);
    }
}

TEST(TempleRules, MantraCostsAndTheirLimits) {
    struct Case {
        Int16 index, maximum;
        bool maxed;
        double guild, gold;
    };
    // Index 0 doubles at each step: 2000 guild and 1000 gold at 1, then 2000 × 2^8 = 512000 and
    // 256000 at 9, and maxed at 10. Index 4 grows by 8000 guild and 2000 gold per step, is free at
    // 0 and is maxed past 100.
    const Case cases[] = {
        {0, 1, false, 2000, 1000},   {0, 9, false, 512000, 256000}, {0, 10, true, 0, 0},
        {1, 14, false, 16384000, 4096000}, {2, 15, true, 0, 0},     {3, 2, false, 4000, 6000},
        {4, 0, false, 0, 0},         {4, 100, false, 800000, 200000}, {4, 101, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << "/" << c.maximum);
        const village::MantraCost m = village::Mantra_Cost(c.index, c.maximum);
        EXPECT_EQ(m.maxed, c.maxed);
        // Costs are compared only while the mantra is not maxed.
        if (!c.maxed) {
            EXPECT_EQ(m.guild, c.guild);
            EXPECT_EQ(m.gold, c.gold);
        }
    }
}

TEST(TempleRules, DonationTiersAtTheirEdges) {
    // Each pair is a total and the tier it reaches. 4999 is still tier 0 while 5000 is already
    // tier 2, and the tier stays at 15 from 3700000 up to the largest 32-bit total.
    const std::pair<Int32, Int16> cases[] = {{0, 0},         {4999, 0},       {5000, 2},       {24999, 2},
                                             {25000, 3},     {149999, 4},     {150000, 5},     {1199999, 9},
                                             {1200000, 10},  {3699999, 14},   {3700000, 15},   {2147483647, 15}};
    for (const auto& [total, tier] : cases) EXPECT_EQ(village::Donation_Tier(total), tier) << total;
}

TEST(TempleRules, TheDonationBoxTakesDigitsAndBackspace) {
    // A nonzero return lets the key through. Digits and backspace pass, while a minus sign,
    // letters and a point are swallowed, so only whole positive amounts can be typed.
    for (const auto& [key, passes] : {std::pair{'0', true}, {'9', true}, {'\b', true}, {'-', false}, {'a', false},
                                      {'.', false}})
        EXPECT_EQ(VillageCore::txtDonate_KeyPress(key) != 0, passes) << int(key);
}

class Temple : public VillageTest {
protected:
    void SetUp() override {
        VillageTest::SetUp();
        Load();
        Click("cmdTemple");
        ClearLog();
    }
};

TEST_F(Temple, SkillTrainingChargesTheLabelsPrice) {
    Click("cmdSkillTrain");
    EXPECT_EQ(LastLine(), QStringLiteral("Please make a selection."));
    // From 0 points the training is free.
    player->SetGuildExp(0);
    Choose("optSkills", village::Dodge);
    Click("cmdSkillTrain");
    EXPECT_EQ(LastLine(), QStringLiteral("After a grueling training session with a master monk, you feel more apt at dodging."));
    EXPECT_EQ(player->Dodge(), 1);
    // The option's caption shows the next point's cost, 1500.
    EXPECT_EQ(controls.Caption(QStringLiteral("txtSkillCost(0)")), QStringLiteral("1500"));
    Click("cmdSkillTrain");
    EXPECT_EQ(LastLine(), QStringLiteral("You do not have sufficent Guild Experience to train this yet."));
    player->SetGuildExp(2000);
    // 2000 guild experience pays the 1500, leaving 500.
    Click("cmdSkillTrain");
    EXPECT_EQ(player->GuildExp(), 500);
    EXPECT_EQ(player->Dodge(), 2);
    EXPECT_EQ(controls.Caption(QStringLiteral("txtGuildExp")), QStringLiteral("500"));

    // At 100 points Iron Skin is maxed; Show_Skill_Costs refreshes the captions before the choice
    // is made.
    player->SetIronSkin(100);
    Village().Show_Skill_Costs();
    Choose("optSkills", village::IronSkin);
    Click("cmdSkillTrain");
    EXPECT_EQ(LastLine(), QStringLiteral("You have reached the maximum skill level for this skill."));
    EXPECT_EQ(player->IronSkin(), 100);
}

TEST_F(Temple, MantraTrainingPaysGoldAndGuildExperienceInItsOrder) {
    player->SetMantra1Max(1);
    player->SetMantra1(1);
    Village().Show_Mantra_Costs();
    Choose("optMantraTrain", 0);
    SetPurse(100, 0);
    player->SetGuildExp(0);
    // Gold is checked first, and 100 is short of the 1000 needed.
    Click("cmdMantraTrain");
    EXPECT_EQ(NewLines(), QStringList{QStringLiteral("You do not have enough gold to begin training.")});
    // With the bank added, 5100 covers the gold, so the guild experience check is reached and
    // fails.
    SetPurse(100, 5000);
    ClearLog();
    Click("cmdMantraTrain");
    EXPECT_EQ(NewLines(), QStringList{QStringLiteral("You do not have sufficent Guild Experience to train this yet.")});
    player->SetGuildExp(2500);
    // The 1000 gold takes all 100 from the purse and 900 from the bank, leaving 4100. The 2000
    // guild leaves 500. Only the maximum rises; the mantra itself stays at 1.
    Click("cmdMantraTrain");
    EXPECT_EQ(player->Gold(), 0);
    EXPECT_EQ(player->BankGold(), 4100);
    EXPECT_EQ(player->GuildExp(), 500);
    EXPECT_EQ(player->Mantra1Max(), 2);
    EXPECT_EQ(player->Mantra1(), 1);
    EXPECT_EQ(LastLine(), QStringLiteral("You are taken to the meditation training chamber in the back of the temple. "
                                         "Here the priests teach you ancient ways giving you long lost knowledge."));
    // The captions now show step 2's cost: 4000 guild and 2000 gold.
    EXPECT_EQ(controls.Caption(QStringLiteral("txtMantraCost(0)")), QStringLiteral("4000"));
    EXPECT_EQ(controls.Caption(QStringLiteral("txtMantraGold(0)")), QStringLiteral("2000"));

    player->SetMantra1Max(9);
    Village().Show_Mantra_Costs();
    SetPurse(256000, 0);
    player->SetGuildExp(512000);
    Click("cmdMantraTrain");
    EXPECT_EQ(player->Mantra1Max(), 10);
    // At 10 the gold caption reads MAXED, and another click is refused.
    EXPECT_EQ(controls.Caption(QStringLiteral("txtMantraGold(0)")), QStringLiteral("MAXED"));
    Click("cmdMantraTrain");
    EXPECT_EQ(LastLine(), QStringLiteral("You have reached the maximum skill level for that mantra."));
    EXPECT_EQ(player->Mantra1Max(), 10);
}

TEST_F(Temple, DonationsClimbTheTiersAndAreSaved) {
    struct Case {
        const char* text;
        Int32 before, gold, bank;
        Int32 goldAfter, bankAfter;
        int rewards;
    };
    // Rewards are the tiers climbed. Donating 5000 from 0 goes from tier 0 to 2 for two rewards.
    // 3650000 plus 1350000 makes 5000000, going from tier 14 to 15 for one reward. A total already
    // past 3700000 earns nothing more, and 4999 reaches no tier. An empty box donates 0, and 500
    // from a purse of 300 takes the other 200 from the bank.
    const Case cases[] = {
        {"5000", 0, 5000, 0, 0, 0, 2},
        {"4999", 0, 5000, 0, 1, 0, 0},
        {"", 0, 10, 0, 10, 0, 0},
        {"500", 0, 300, 1000, 0, 800, 0},
        {"1350000", 3650000, 1350000, 0, 0, 0, 1},
        {"10", 5000000, 10, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        player->SetDonations(c.before);
        SetPurse(c.gold, c.bank);
        const Int16 str = player->Stren(), dex = player->Dex();
        for (int k = 0; k < c.rewards; ++k) random.Push(k == 0 ? 0.0f : 0.99f);  // strength, then dexterity
        controls.SetText(QStringLiteral("txtDonate"), QString::fromLatin1(c.text));
        ClearLog();
        Click("cmdDonate");
        // An empty box is reported as a donation of 0.
        const QString amount = QString::fromLatin1(c.text).isEmpty() ? QStringLiteral("0") : QString::fromLatin1(c.text);
        const Int32 total = c.before + amount.toInt();
        const QStringList lines = NewLines();
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines[0], QStringLiteral("You donate ") + amount + QStringLiteral(" gold to the Temple."));
        // Each reward adds three lines after the first two.
        EXPECT_EQ(lines.size(), 2 + 3 * c.rewards);
        EXPECT_EQ(lines[1].startsWith(QStringLiteral("The local priest is amazed at your generous donation.")),
                  c.rewards > 0);
        if (c.rewards == 0) {
            EXPECT_EQ(lines[1], QStringLiteral("The temple thanks you for your donation."));
        }
        if (c.rewards > 0) {
            EXPECT_EQ(lines[2], QString(55, QLatin1Char('*')));
            EXPECT_EQ(lines[3], QStringLiteral("You feel your body strengthen from the long meditation."));
            // The meditation line is drawn in green.
            EXPECT_EQ(NewColours()[3], village::Green);
        }
        EXPECT_EQ(player->Stren(), str + (c.rewards > 0 ? 1 : 0));
        EXPECT_EQ(player->Dex(), dex + (c.rewards > 1 ? 1 : 0));
        EXPECT_EQ(player->Gold(), c.goldAfter);
        EXPECT_EQ(player->BankGold(), c.bankAfter);
        EXPECT_EQ(player->Donations(), total);
        // The total is saved, not just held in memory.
        EXPECT_EQ(db->Player_Get(1)->Donations(), total);
        // The box is emptied and the running total shown after every donation, even one of 0.
        EXPECT_EQ(controls.Text(QStringLiteral("txtDonate")), QString());
        EXPECT_EQ(controls.Text(QStringLiteral("txtDonations2")), QString::number(total));
    }
}

TEST_F(Temple, DonationRefusals) {
    struct Case {
        const char* text;
        const char* line;
    };
    SetPurse(10, 5);
    // 16 is more than the 15 held in purse and bank together.
    for (const Case c : {Case{"-5", "I know you didn't cut and paste a negative there did you? Please donate a positive amount."},
                         Case{"16", "You do not have enough gold to make a donation of this size."}}) {
        controls.SetText(QStringLiteral("txtDonate"), QString::fromLatin1(c.text));
        ClearLog();
        Click("cmdDonate");
        EXPECT_EQ(NewLines(), QStringList{QString::fromLatin1(c.line)});
        EXPECT_EQ(player->Gold(), 10);
        EXPECT_EQ(player->Donations(), 0);
    }
    // A total beyond 32 bits is an overflow that changes nothing.
    player->SetDonations(2147483000);
    SetPurse(1000, 0);
    controls.SetText(QStringLiteral("txtDonate"), QStringLiteral("1000"));
    Click("cmdDonate");
    // 2147483000 + 1000 passes 2147483647, so an error line starting Error 6 is printed, and the
    // gold and the total stay as they were.
    EXPECT_TRUE(LastLine().startsWith(QStringLiteral("Error 6"))) << qPrintable(LastLine());
    EXPECT_EQ(player->Gold(), 1000);
    EXPECT_EQ(player->Donations(), 2147483000);
}

}  // namespace
