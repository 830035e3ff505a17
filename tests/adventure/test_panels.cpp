// The character panels, the mantra indicators, the saved settings put into
// effect, and the clock's guard against a tick inside a tick.
#include "clock_env.h"

#include "adventure/frmstart.h"
#include "datastore/bmdb.h"
#include "model/bonus.h"
#include "model/ruletables.h"
#include "model/msgbox.h"
#include "support/fixture_db.h"
#include "support/hang_limit.h"

#include <QEventLoop>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

using clocktest::ClockTest;

namespace {

class PanelTest : public ClockTest {
protected:
    const ControlModel& C() const { return core->Controls(); }
};

TEST_F(PanelTest, AttributesShowTheirBonusOnlyWhenItRaisesThem) {
    LoadWith({});
    player->Bonuses()->SetStr(-3);
    player->Bonuses()->SetCon(2);
    player->Bonuses()->SetAC(1);
    core->Show_Character_Stats();
    EXPECT_EQ(C().Text(QStringLiteral("txtStr")), QStringLiteral("10"));
    EXPECT_EQ(C().BackColor(QStringLiteral("txtStr")), 0xFFFFFF);
    EXPECT_EQ(C().Text(QStringLiteral("txtCon")), QStringLiteral("12"));
    EXPECT_EQ(C().BackColor(QStringLiteral("txtCon")), 0xFF00);
    EXPECT_EQ(C().Text(QStringLiteral("txtArmor")), QStringLiteral("2"));
    EXPECT_EQ(C().Text(QStringLiteral("txtAttack")), QString::number(player->Attack()));
    EXPECT_EQ(C().Text(QStringLiteral("txtDamage")), QString::number(player->Damage()));
}

TEST_F(PanelTest, HitPointAndManaColoursAndTheirMaximaInBothPlaces) {
    LoadWith({});
    player->Bonuses()->SetMana(100);  // the mana thresholds ignore it
    struct Case {
        Int16 hp, mana;
        Int32 hpColour, manaColour;
    } cases[] = {
        {67, 69, 0xFF, 0xFF0000},            // below a quarter of 275 and of 280
        {68, 80, 0xFFFF, 0xC00000},          // a quarter (68), below half (137); mana below 140
        {137, 140, 0xFF00, 0x800000},
    };
    for (const Case& c : cases) {
        player->SetHitpoints(c.hp);
        player->SetMana(c.mana);
        core->Show_Character_Stats();
        for (int i = 0; i <= 1; ++i) {
            SCOPED_TRACE(testing::Message() << c.hp << " member " << i);
            EXPECT_EQ(C().Text(Ctl(QStringLiteral("txtHitpoints"), i)), QString::number(c.hp));
            EXPECT_EQ(C().BackColor(Ctl(QStringLiteral("txtHitpoints"), i)), c.hpColour);
            EXPECT_EQ(C().Text(Ctl(QStringLiteral("txtMana"), i)), QString::number(c.mana));
            EXPECT_EQ(C().BackColor(Ctl(QStringLiteral("txtMana"), i)), c.manaColour);
            EXPECT_EQ(C().Text(Ctl(QStringLiteral("txtManaMax"), i)), QStringLiteral("380"));
            EXPECT_EQ(C().ForeColor(Ctl(QStringLiteral("txtManaMax"), i)), 0xFF00);
            EXPECT_EQ(C().Text(Ctl(QStringLiteral("txtHitpointsMax"), i)), QStringLiteral("275"));
            EXPECT_EQ(C().ForeColor(Ctl(QStringLiteral("txtHitpointsMax"), i)), 0);
        }
    }
}

TEST_F(PanelTest, MantraButtonsNeedAChosenLevelAndTheIndicatorsShowWhatRuns) {
    LoadWith({});
    player->SetMantra1Max(4);
    player->SetMantra1(0);
    player->SetMantra3(2);
    player->SetMantra3Max(5);
    core->Show_Character_Stats();
    EXPECT_FALSE(C().Enabled(QStringLiteral("cmdMantra(0)")));
    EXPECT_FALSE(C().Enabled(QStringLiteral("cmdMantra(5)")));
    EXPECT_TRUE(C().Enabled(QStringLiteral("cmdMantra(2)")));
    EXPECT_TRUE(C().Enabled(QStringLiteral("cmdMantra(7)")));
    EXPECT_EQ(C().Text(QStringLiteral("txtMantra3")), QStringLiteral("2"));
    EXPECT_EQ(C().Text(QStringLiteral("txtMantra1Max")), QStringLiteral("4"));

    core->Set_Mantra_Indicator(2, 0);
    EXPECT_EQ(C().BackColor(QStringLiteral("llblMantra(2)")), 0xFF00);
    EXPECT_EQ(C().BackColor(QStringLiteral("cmdMantra(7)")), 0xFF00);
    core->Set_Mantra_Indicator(2, 1);
    EXPECT_EQ(C().BackColor(QStringLiteral("cmdMantra(7)")), 0xC0C0C0);

    core->Controls().SetCaption(QStringLiteral("cmdMantra(1)"), QStringLiteral("On"));
    core->Controls().SetCaption(QStringLiteral("cmdMantra(4)"), QStringLiteral("On "));
    core->Controls().SetCaption(QStringLiteral("cmdMantra(6)"), QStringLiteral("On"));  // a quick button
    EXPECT_EQ(core->Count_Active_Mantras(), 1);
}

TEST_F(PanelTest, SkillsExperienceAndTheRestOfTheSheet) {
    LoadWith({});
    player->SetDodge(120);
    player->SetExp(1500);
    player->SetGold(33);
    player->SetDonations(7);
    core->Show_Character_Stats();
    EXPECT_EQ(C().Text(QStringLiteral("txtDodge")), mdlPublic::Skill_Rank_Title(120));
    EXPECT_EQ(C().Text(QStringLiteral("txtExp")), QString::number(player->Exp()));
    EXPECT_EQ(C().State(QStringLiteral("PBExp")).max, mdlPublic::Exp_Table(player->Level()));
    EXPECT_EQ(C().Value(QStringLiteral("PBExp")), player->Exp());
    EXPECT_EQ(C().Text(QStringLiteral("txtGold")), QStringLiteral("33"));
    EXPECT_EQ(C().Text(QStringLiteral("txtDonations2")), QStringLiteral("7"));
    EXPECT_EQ(C().Text(QStringLiteral("txtLevel")), QStringLiteral("5"));

    // Iron Skin trained past 16 bits shows the title of a large figure and
    // keeps the clock's refresh from failing on every tick.
    player->SetIronSkin(40000);
    core->Show_Character_Stats();
    EXPECT_EQ(C().Text(QStringLiteral("txtIronSkin")), mdlPublic::Skill_Rank_Title(32767));
    EXPECT_EQ(C().Text(QStringLiteral("txtTimePlayed")), mdlPublic::Format_Play_Time(player->Time()));
}

// --- saved settings ------------------------------------------------------------------

class SettingsTest : public ClockTest {
protected:
    void SetUp() override {
        ClockTest::SetUp();
        fixture.Open();
        // The spell lists as the town fills them: "None" and one known spell.
        Services().Fill_Spell_Combos = [this] {
            for (int i = 0; i < 5; ++i) {
                const QString list = Ctl(QStringLiteral("cmbSpell"), i);
                core->Controls().Clear(list);
                core->Controls().AddItem(list, QStringLiteral("None"), -1);
                core->Controls().AddItem(list, QStringLiteral("Spark(1)"), 12);
                core->Controls().SetListIndex(list, 0);
            }
        };
        Services().Handlers[QStringLiteral("cmbSpell_Click")] = [this](Int16) { ++spellClicks; };
    }
    void TearDown() override {
        if (core->Loaded()) core->Form_Unload();
        fixture.Close();
        ClockTest::TearDown();
    }
    int Selected(int slot) const { return core->Controls().ListIndex(Ctl(QStringLiteral("cmbSpell"), slot)); }

    FixtureDb fixture;
    int spellClicks = 0;
};

TEST_F(SettingsTest, ACharacterWithoutSettingsKeepsWhatIsInForce) {
    Color_MonsterHit = 0x112233;
    Filter_PlayerMiss = num::True;
    LoadWith({});
    EXPECT_EQ(Color_MonsterHit, 0x112233);
    EXPECT_EQ(Filter_PlayerMiss, num::True);
    EXPECT_EQ(Selected(0), 0);
}

TEST_F(SettingsTest, StoredSettingsSelectSpellsAndSetColoursFiltersAndMantraLevels) {
    fixture.Db().Player_Settings_Save(1, 12, -1, 99, 12, 12, 0x010101, -1, -1, -1, -1, -1, -1, 0x080808, true, true);
    fixture.Db().Player_Mantra_Settings_Save(1, 3, -1, 2, -1, -1);
    player->SetMantra2(4);
    LoadWith({});
    EXPECT_EQ(Selected(0), 1);
    EXPECT_EQ(Selected(1), 0);  // a saved "None"
    EXPECT_EQ(Selected(2), 0);  // a spell the character no longer knows
    EXPECT_GE(spellClicks, 10);  // each selection ran the list's click
    EXPECT_EQ(Color_PlayerHit, 0x010101);
    EXPECT_EQ(Color_MonsterHit, 0xFF);  // nothing stored: kept
    EXPECT_EQ(Color_Mantra, 0x080808);
    EXPECT_EQ(Filter_PlayerMiss, num::True);
    EXPECT_EQ(Filter_MonsterMiss, num::True);
    EXPECT_EQ(player->Mantra1(), 3);
    EXPECT_EQ(player->Mantra2(), 4);
    EXPECT_EQ(player->Mantra3(), 2);
}

TEST_F(SettingsTest, ALaterCallReselectsTheSpellSlotsOnly) {
    fixture.Db().Player_Settings_Save(1, 12, 12, 12, 12, 12, 0x010101, -1, -1, -1, -1, -1, -1, -1, false, false);
    fixture.Db().Player_Mantra_Settings_Save(1, 3, -1, -1, -1, -1);
    LoadWith({});
    player->SetMantra1(5);
    Color_PlayerHit = 0x0F0F0F;
    Filter_MonsterMiss = num::True;
    core->Controls().SetListIndex(QStringLiteral("cmbSpell(3)"), 0);
    core->Apply_Player_Settings();  // as after a spell is learnt
    EXPECT_EQ(Selected(3), 1);
    EXPECT_EQ(player->Mantra1(), 5);
    EXPECT_EQ(Color_PlayerHit, 0x0F0F0F);
    EXPECT_EQ(Filter_MonsterMiss, num::True);
}

// Settings the game cannot read whole are told once, as the adventure
// begins: the readable ones apply, the others keep what is in force (a
// filter reads as off), and the file keeps the row as it is until the
// adventure's end stores the settings in use then.
TEST_F(SettingsTest, UnreadableSettingsAreToldOnceAndTheFileKeepsThemUntilTheEnd) {
    fixture.Db().Player_Settings_Save(1, 12, 12, -1, -1, -1, 0x010101, 0x020202, -1, -1, -1, -1, -1, -1, true, true);
    fixture.Db().Player_Mantra_Settings_Save(1, 3, -1, -1, -1, -1);
    fixture.Db().Conn().Execute(
        QStringLiteral("UPDATE player_settings SET Color_1 = 'red', Spell_Setting_2 = 70000, Filter_2 = 'yes'"));
    fixture.Open();  // as the game opens the file
    const auto row = [&] { return fixture.Db().Conn().Query(QStringLiteral("SELECT * FROM player_settings")).rows; };
    const auto before = row();
    Color_MonsterHit = 0x112233;
    LoadWith({});
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text,
              QStringLiteral("Talvi's window settings could not all be read (message colour 2 holds \"red\", which is "
                             "no number): the defaults are used in their place. The data file keeps them as they are "
                             "until the adventure ends, which stores the settings in use then."));
    EXPECT_EQ(boxes.Last().icon(), box::Icon::Exclamation);
    EXPECT_EQ(Selected(0), 1);
    EXPECT_EQ(Selected(1), 0);  // a number beyond 16 bits names none of its spells
    EXPECT_EQ(Color_PlayerHit, 0x010101);
    EXPECT_EQ(Color_MonsterHit, 0x112233);
    EXPECT_EQ(Filter_PlayerMiss, num::True);
    EXPECT_EQ(Filter_MonsterMiss, num::False);
    EXPECT_EQ(player->Mantra1(), 3);
    EXPECT_EQ(row(), before);

    core->Apply_Player_Settings();  // as after a spell is learnt
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(row(), before);

    core->Form_Unload();
    QString unreadable;
    const std::vector<Int32> stored = fixture.Db().Player_Settings_Load(1, &unreadable);
    EXPECT_EQ(unreadable, QString());
    EXPECT_EQ(stored[7], 0x112233);
    EXPECT_EQ(stored[2], -1);
}

// --- no tick inside a tick --------------------------------------------------------------

bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A box that, while it waits, lets whatever the test says happen (as the
// timer keeps firing under a real modal box).
class BoxThatWaits : public IMessageBoxes {
public:
    BoxThatWaits() { SetMessageBoxes(this); }
    ~BoxThatWaits() override { SetMessageBoxes(nullptr); }
    int Show(const QString&, int, const QString&) override {
        ++shown;
        if (whileOpen) whileOpen();
        return box::Answer::Ok;
    }
    std::function<void()> whileOpen;
    int shown = 0;
};

TEST_F(ClockTest, ATickArrivingWhileATicksBoxIsOpenIsDropped) {
    BoxThatWaits box;
    int steps = 0;
    Services().Run_Story_Event = [&](const std::shared_ptr<clsMonster>&, const std::shared_ptr<clsItem>&, Int32) {
        ++steps;
        if (steps == 1) MsgBox(QStringLiteral("A voice calls from the dark."));
    };
    box.whileOpen = [this] {
        core->Timer_Timer();
        core->Timer_Timer();
    };
    LoadWith({});
    Tick();
    EXPECT_EQ(box.shown, 1);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(core->TickCount, 1);
    EXPECT_EQ(core->ClockGuard.Refused(), 2);
    Tick();  // the guard is open again
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(core->TickCount, 2);
}

TEST_F(ClockTest, TheWindowsTimerDropsTicksUnderAModalBoxAndGoesOnAfterIt) {
    frmStart window(*core);
    BoxThatWaits box;
    int steps = 0, stepsDuringBox = -1;
    Services().Run_Story_Event = [&](const std::shared_ptr<clsMonster>&, const std::shared_ptr<clsItem>&, Int32) {
        if (++steps == 1) MsgBox(QStringLiteral("A voice calls from the dark."));
    };
    // The box runs its own event loop for 200 ms, as a modal box does.
    box.whileOpen = [&] {
        QEventLoop loop;
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
        loop.exec();
        stepsDuringBox = steps;
    };
    window.Form_Load();
    core->Controls().SetValue(QStringLiteral("Timer"), 20);
    ASSERT_TRUE(WaitFor([&] { return steps >= 3; }, kHangLimitMs));
    // No tick ran while the box waited (Qt also holds back a timer whose own
    // handler is still running; the guard covers every other way in).
    EXPECT_EQ(stepsDuringBox, 1);
    core->Controls().SetEnabled(QStringLiteral("Timer"), false);
}

}  // namespace
