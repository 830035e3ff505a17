// What is still done after a death: a slain monster makes no more blows,
// special attacks or thefts and is paid for once, and a dead hardcore
// character is neither moved nor stored again before the clock ends the
// adventure.
#include "adventure/frmhcdeath.h"
#include "adventure/frmstart.h"
#include "adventure_store.h"
#include "clock_env.h"
#include "datastore/bmdb.h"
#include "datastore/connection.h"
#include "shell/frmmain.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>

using namespace clocktest;

namespace {

const QString kUnderscores(42, QLatin1Char('_'));

// A left click in the middle of the widget, as the player's mouse makes it.
void MouseClick(QWidget* w) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent down(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &up);
}

// One key stroke: press and release.
void KeyStroke(QWidget* to, int qtKey, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, text);
    QApplication::sendEvent(to, &release);
}

// The thief: it steals and flees to another room after its blows.
std::shared_ptr<clsMonster> Thief(Int32 hp) {
    auto m = advtest::Monster(QStringLiteral("Skarvel"), 0);
    m->SetAC(0);
    m->SetHitPointsMax(hp);
    m->SetHitpoints(hp);
    m->SetAttack(1000);
    m->SetDamage(10);
    m->SetAttack_Speed(3);
    m->SetEffect(103);
    m->SetPercent_Effect(100);
    m->SetGold(40);
    m->SetExp(50);
    return m;
}

int Thieves_On_The_Map() {
    int n = 0;
    for (const auto& room : MapRooms) {
        if (!room) continue;
        for (Int16 i = 1; i <= room->MonsterCount(); ++i)
            if (room->Monster_Get_Index(i)->MonsterName() == QStringLiteral("Skarvel")) ++n;
    }
    return n;
}

bool Is_Thief_Blow(const QString& line) {
    for (Int16 d = 0; d <= 100; ++d)
        if (line == AdventureCore::Monster_Hit_Message(QStringLiteral("Skarvel"), d)) return true;
    return false;
}

class DeathsInARound : public ClockTest {
protected:
    // A map large enough for the thief to flee into.
    void LoadWithThief(const std::shared_ptr<clsMonster>& thief) {
        populate = [this, thief] {
            advtest::Place(Room(1), thief);
            for (int i = 5; i <= 7; ++i) {
                auto r = std::make_shared<clsRoom>();
                r->SetRoomNum(i);
                MapRooms.push_back(r);
            }
            RoomCount = 7;
        };
        Load(2);
    }
};

TEST_F(DeathsInARound, ASlainMonsterStrikesStealsAndPaysNoMore) {
    enum class Way { Blow, CriticalSecondHalf, DamageShield, ItemEffect, SpellBetweenTicks };
    struct Case {
        const char* name;
        Way way;
        Int32 hp;
        int blows;  // the thief's blows before it died
    } cases[] = {
        {"the character's blow", Way::Blow, 13, 0},
        {"a critical strike's second half", Way::CriticalSecondHalf, 20, 0},
        {"the damage shield", Way::DamageShield, 30, 1},
        {"an item effect", Way::ItemEffect, 1000, 0},
        {"a spell between ticks", Way::SpellBetweenTicks, 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        dice.steady = 0.5f;  // a blow of 13 at the thief, a roll of 501 against every skill
        auto thief = Thief(c.hp);
        LoadWithThief(thief);
        thief->Add_HateList(player);
        player->SetMonster(thief);
        player->SetGold(1000);
        std::size_t from = core->LogLines().size();
        switch (c.way) {
        case Way::Blow: break;
        case Way::CriticalSecondHalf: player->SetCriticalStrike(300); break;
        case Way::DamageShield:
            player->SetStun(5);  // no blows of its own
            player->SetDamage_Shield_Length(3);
            player->SetDamage_Shield_Amount(30);
            break;
        case Way::ItemEffect: {
            auto ring = advtest::Item(QStringLiteral("Ring"));
            ring->SetUnique(-1);
            ring->SetEffect(1);  // the monster loses the amount
            ring->SetAmount(1000);
            ring->SetPercent_Effect(100);
            ASSERT_TRUE(player->Add_Inventory_Item(ring, true));
            ring->SetEquiped(-1);
            break;
        }
        case Way::SpellBetweenTicks:
            // A first tick binds the thief as the target; its hand stays
            // empty in that tick.
            thief->SetPercent_Effect(0);
            Tick();
            thief->SetPercent_Effect(100);
            player->SetGold(1000);
            from = core->LogLines().size();
            thief->SetHitpoints(0);  // the spell's damage, through the setter
            break;
        }
        const Int16 hitpoints = player->Hitpoints();
        Tick();
        std::vector<QString> lines;
        for (std::size_t i = from; i < core->LogLines().size(); ++i) lines.push_back(core->LogLines()[i].text);

        EXPECT_EQ(Count(lines, QStringLiteral("You have slain a Skarvel")), 1);
        EXPECT_EQ(player->Kills(), 1);
        EXPECT_EQ(player->Exp(), 57);  // 50 and the bonus below level 20, once
        int blows = 0, blowsAfterDeath = 0;
        bool dead = false;
        for (const QString& l : lines) {
            if (l == QStringLiteral("You have slain a Skarvel")) dead = true;
            if (Is_Thief_Blow(l)) ++(dead ? blowsAfterDeath : blows);
        }
        EXPECT_EQ(blows, c.blows);
        EXPECT_EQ(blowsAfterDeath, 0);
        if (c.blows == 0) {
            EXPECT_GE(player->Hitpoints(), hitpoints);  // regeneration only
        }
        // Nothing stolen, no thief anywhere, its purse on the floor once.
        EXPECT_EQ(player->Gold(), 1000);
        EXPECT_EQ(Count(lines, QStringLiteral("Your purse feels lighter")), 0);
        EXPECT_EQ(Count(lines, QStringLiteral("you broke bastard")), 0);
        EXPECT_EQ(Thieves_On_The_Map(), 0);
        EXPECT_EQ(Room(1)->Gold(), 40);
    }
}

TEST_F(ClockTest, AHardcoreCharacterKilledByASpecialAttackStaysWhereItFell) {
    auto witch = Foe(QStringLiteral("Witch"));
    witch->SetAttack_Speed(0);  // no blows: the special attack alone kills
    witch->SetEffect(1);
    witch->SetAmount(1000);
    witch->SetPercent_Effect(100);
    LoadWith({witch});
    witch->Add_HateList(player);
    player->SetHardcore(-1);
    core->Controls().SetText(QStringLiteral("txtWimpy"), QStringLiteral("90"));
    dice.steady = 0.99f;  // flight would draw South, which the village has
    const auto lines = Tick();
    EXPECT_EQ(core->HardcoreDeath, -1);
    EXPECT_FALSE(Has(lines, QStringLiteral("Your legs carry you out of battle.")));
    EXPECT_EQ(player->Room(), Room(1));
    EXPECT_FALSE(Has(lines, kUnderscores));  // the tick ended with the death
}

// --- a dead hardcore character in the window, against a data file ----------------------------

class HardcoreAfterDeath : public ClockTest {
protected:
    void SetUp() override {
        ClockTest::SetUp();
        fixture = std::make_unique<FixtureDb>(advtest::AdventureContent());
        fixture->Open();
        player->SetPlayerNum(-1);
        player->SetHardcore(-1);
        ASSERT_EQ(GameDB->Player_Update(player), 1);
        player->SetPlayerNum(1);
        // Picking up stores the item as the character's, as the town's
        // inventory does.
        Services().Add_Player_Item = [](const std::shared_ptr<clsItem>& item) {
            const Int32 n = GameDB->Item_Update(item, CurrentPlayer());
            if (n > 0) CurrentPlayer()->Add_Inventory_Item(item, true);
            return n;
        };
        // A spell at the target, as the town's spells strike: through the
        // hit-point setter, which reaches the death handler of the bound one.
        Services().Handlers[QStringLiteral("cmdSpell_Click")] = [](Int16) {
            const auto target = CurrentPlayer()->Monster();
            if (target->MonsterNum() == -1) return;
            target->SetHitpoints(0);
            AdventureCore::Keep_Unhandled_Alive(target);
        };
        window = new frmStart(*core);
        window->setAttribute(Qt::WA_DeleteOnClose, false);  // deleted here
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<frmHCDeath*>(w)) delete w;
        delete window;
        if (frmMain::Exists()) frmMain::Destroy();
        ClockTest::TearDown();
        fixture.reset();
    }
    qlonglong Rows(const char* table) {
        const QueryResult r =
            GameDB->Conn().Query(QStringLiteral("SELECT COUNT(*) FROM [%1]").arg(QString::fromLatin1(table)));
        return r.rows.at(0).at(0).toLongLong();
    }
    void Click(const char* name) {
        auto* b = FindControl<QPushButton>(window, QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isEnabled()) << name;
        MouseClick(b);
    }
    // A troll in the village kills the character with its first blow; the
    // character was fighting it, so it is the monster the tick bound.
    std::shared_ptr<clsMonster> Die_Fighting_A_Troll() {
        auto troll = Foe(QStringLiteral("Troll"));
        troll->SetAttack(1000);
        troll->SetDamage(1000);
        troll->SetAttack_Speed(1);
        populate = [this, troll] {
            advtest::Place(Room(1), troll);
            Room(1)->Item_Add(advtest::Item(QStringLiteral("Helm")));
        };
        Load(2);
        window->show();
        troll->Add_HateList(player);
        player->SetMonster(troll);
        Tick();
        EXPECT_EQ(core->HardcoreDeath, -1);
        EXPECT_EQ(core->EventMonster(), troll);
        EXPECT_EQ(Rows("Player"), 0);
        return troll;
    }

    std::unique_ptr<FixtureDb> fixture;
    frmStart* window = nullptr;
};

TEST_F(HardcoreAfterDeath, NoHandlerBeforeTheNextTickStoresTheCharacterAgain) {
    const auto troll = Die_Fighting_A_Troll();
    const Int32 gold = player->Gold();

    struct Step {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"the spell button", [&] { Click("cmdSpell(0)"); }},
        {"Attack", [&] { Click("cmdAttack"); }},
        {"Get Item", [&] { Click("cmdGetItem"); }},
        {"Get All", [&] { Click("cmdGetAll"); }},
        {"Loot Gold", [&] { Click("cmdGetGold"); }},
        {"the key of the first spell", [&] { KeyStroke(window, Qt::Key_1, QStringLiteral("1")); }},
        {"the key of Get All", [&] { KeyStroke(window, Qt::Key_G, QStringLiteral("g")); }},
        {"an arrow key on an exit", [&] {
             auto* north = FindControl<QPushButton>(window, QStringLiteral("cmdExits(0)"));
             KeyStroke(north, Qt::Key_Up, QString());
         }},
        // A kill that reaches the death handler all the same pays nothing.
        {"a kill of the bound monster", [&] { troll->SetHitpoints(0); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(Rows("Player"), 0);
        EXPECT_EQ(Rows("Item"), 0);
        EXPECT_EQ(player->Kills(), 0);
        EXPECT_EQ(player->Inventory_Count(), 0);
        EXPECT_EQ(player->Gold(), gold);
        EXPECT_EQ(player->Room(), Room(1));
    }

    // The next tick ends the adventure, and stores nothing either.
    Tick();
    EXPECT_FALSE(core->Loaded());
    EXPECT_EQ(Rows("Player"), 0);
    EXPECT_EQ(Rows("Item"), 0);
}

// The adventure ends the same way whether the next tick ends it or the
// player closes the window (its close box) before that tick: the menu with
// the death screen in front of it and the focus, nothing stored, and the
// program still running.
struct HardcoreEndWay {
    const char* what;
    bool closeBox;
};
void PrintTo(const HardcoreEndWay& w, std::ostream* os) { *os << w.what; }

class HardcoreEnd : public HardcoreAfterDeath, public ::testing::WithParamInterface<HardcoreEndWay> {};

TEST_P(HardcoreEnd, TheDeathScreenOpensInFrontOfTheMenuWithTheFocus) {
    core->ShowMainMenu = [] { frmMain::Instance()->Show(); };
    core->UnloadMenuCharacter = [] { frmMain::Instance()->cmdUnload_Click(); };
    Die_Fighting_A_Troll();
    if (GetParam().closeBox)
        window->close();
    else
        Tick();
    QApplication::processEvents();
    EXPECT_FALSE(core->Loaded());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(Rows("Player"), 0);
    EXPECT_EQ(Rows("Item"), 0);
    // The menu stays open, so the program goes on.
    QWidget* menu = frmMain::Instance();
    auto* death = qobject_cast<frmHCDeath*>(FindWindow(QStringLiteral("frmHCDeath")));
    ASSERT_NE(death, nullptr);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(death->isVisible());
    // It belongs to the menu, so a window manager keeps it above the menu.
    EXPECT_EQ(death->parentWidget(), menu);
    EXPECT_TRUE(death->isWindow());
    EXPECT_EQ(QApplication::activeWindow(), death);
    EXPECT_EQ(CurrentPlayer()->PlayerNum(), -1);  // the menu holds no character

    // A tick still due finds the adventure over and opens nothing more.
    Tick();
    QApplication::processEvents();
    int deathScreens = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<frmHCDeath*>(w) && w->isVisible()) ++deathScreens;
    EXPECT_EQ(deathScreens, 1);
    EXPECT_EQ(Rows("Player"), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, HardcoreEnd,
                         ::testing::Values(HardcoreEndWay{"the next tick", false}, HardcoreEndWay{"the close box", true}));

}  // namespace
