// What a tick writes into the adventure window: a control is written again
// only when its state changed, and the monster's health bar is painted with
// the rest of the window once the event loop runs, not inside the tick.
#include "adventure/controlmodel.h"
#include "adventure/frmstart.h"
#include "clock_env.h"
#include "support/widget_helpers.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include <functional>

namespace {

// Each case tells whether a write reached any listener, so a listener is told only when a
// control's stored state changes, with two exceptions the cases name: a value and a list selection
// tell every time.
TEST(ControlModelChanges, AWriteOfWhatAControlAlreadyHoldsTellsNoListener) {
    ControlModel m;
    int told = 0;
    // The listener ignores the control's name and the kind of change, so it counts every
    // notification the model sends.
    m.AddListener([&](const QString&, ControlModel::Change) { ++told; });
    const QString a = QStringLiteral("lblA");
    struct Case {
        const char* what;
        std::function<void()> write;
        bool told;
    };
    // The cases run in order, and each depends on what the earlier ones left. For example,
    // "enabled again" is silent only because the first write already stored true, so reordering
    // the cases changes which writes are repeats.
    const Case cases[] = {
        {"a name's first write, of the default value", [&] { m.SetEnabled(a, true); }, true},
        {"enabled again", [&] { m.SetEnabled(a, true); }, false},
        {"disabled", [&] { m.SetEnabled(a, false); }, true},
        {"hidden", [&] { m.SetVisible(a, false); }, true},
        {"hidden again", [&] { m.SetVisible(a, false); }, false},
        {"a caption", [&] { m.SetCaption(a, QStringLiteral("12")); }, true},
        {"the same caption", [&] { m.SetText(a, QStringLiteral("12")); }, false},
        {"another caption", [&] { m.SetText(a, QStringLiteral("13")); }, true},
        {"a tool tip", [&] { m.SetToolTip(a, QStringLiteral("tip")); }, true},
        {"the same tool tip", [&] { m.SetToolTip(a, QStringLiteral("tip")); }, false},
        {"a back colour", [&] { m.SetBackColor(a, 0xFF00); }, true},
        {"the same back colour", [&] { m.SetBackColor(a, 0xFF00); }, false},
        {"a fore colour", [&] { m.SetForeColor(a, 0xFF); }, true},
        {"the same fore colour", [&] { m.SetForeColor(a, 0xFF); }, false},
        {"a range", [&] { m.SetRange(a, 0, 40); }, true},
        {"the same range", [&] { m.SetRange(a, 0, 40); }, false},
        {"a new maximum", [&] { m.SetRange(a, 0, 41); }, true},
        // A timer's interval written again starts its count anew.
        {"a value", [&] { m.SetValue(a, 7); }, true},
        {"the same value", [&] { m.SetValue(a, 7); }, true},
        {"coloured pieces", [&] { m.SetRichText(a, {{QStringLiteral("x"), 1}, {QStringLiteral("y"), 2}}); }, true},
        {"the same pieces", [&] { m.SetRichText(a, {{QStringLiteral("x"), 1}, {QStringLiteral("y"), 2}}); }, false},
        {"a piece in another colour",
         [&] { m.SetRichText(a, {{QStringLiteral("x"), 1}, {QStringLiteral("y"), 3}}); },
         true},
        // The pieces' text as one caption: the pieces go.
        {"their text as a caption", [&] { m.SetCaption(a, QStringLiteral("xy")); }, true},
        {"no pieces over a caption", [&] { m.SetRichText(a, {}); }, true},
        {"no pieces again", [&] { m.SetRichText(a, {}); }, false},
        // A selection raises the list's click even when it stays.
        {"the same selection", [&] { m.SetListIndex(a, -1); }, true},
    };
    // The count is reset before each write, so each expectation sees only that write. Expecting
    // exactly 1 also catches a write that tells its listeners twice.
    for (const Case& c : cases) {
        told = 0;
        c.write();
        EXPECT_EQ(told, c.told ? 1 : 0) << c.what;
    }
    // The caption is empty because the empty piece list was written last, over the caption "xy".
    // The maximum is 41 from the last range written, and the value is 7.
    const ControlState& s = m.State(a);
    EXPECT_FALSE(s.enabled);
    EXPECT_FALSE(s.visible);
    EXPECT_EQ(s.caption, QString());
    EXPECT_EQ(s.toolTip, QStringLiteral("tip"));
    EXPECT_EQ(s.backColor, 0xFF00);
    EXPECT_EQ(s.foreColor, 0xFF);
    EXPECT_EQ(s.max, 41);
    EXPECT_EQ(s.value, 7);
}

// Counts a widget's paints.
class Paints : public QObject {
public:
    // Only paints of this one widget reach the filter, because it is installed on that widget
    // alone.
    explicit Paints(QWidget* w) { w->installEventFilter(this); }
    int n = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++n;
        // Returning false lets each paint go on to the widget, so counting paints does not change
        // what is drawn.
        return false;
    }
};

// Runs real ticks of the core against a shown window. The core, dice, player and Foe come from
// ClockTest.
class TickInTheWindow : public clocktest::ClockTest {
protected:
    void SetUp() override {
        ClockTest::SetUp();
        window = new frmStart(*core);
        // With this off, a close does not delete the window, so the delete in TearDown stays its
        // only deletion.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        // The window must be exposed before paint events can happen, and the second test counts
        // them.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override {
        // The adventure is unloaded while its window still exists, and ClockTest tears down last
        // because the core belongs to it.
        core->Form_Unload();
        delete window;
        ClockTest::TearDown();
    }
    // The character fights a rat that hates it, in the shown window.
    std::shared_ptr<clsMonster> Fight(Int32 hp) {
        // Sets the fixture's dice to a steady value so each tick's outcome repeats from run to
        // run.
        dice.steady = 0.4f;
        auto rat = Foe(QStringLiteral("Rat"), hp);
        LoadWith({rat});
        rat->SetAttack_Speed(1);
        rat->SetAttack(1000);
        rat->SetDamage(60);
        rat->Add_HateList(player);
        player->SetMonster(rat);
        // Lets the window take up the control changes that loading and the fight set up before any
        // test reads it.
        QCoreApplication::processEvents();
        return rat;
    }
    frmStart* window = nullptr;
};

TEST_F(TickInTheWindow, AFigureThatChangedIsShownAndOneThatStayedIsNotWrittenAgain) {
    const auto rat = Fight(1000);
    // The first tick and event pass bring every figure in the window up to date, so the second
    // tick has only real changes to write.
    core->Timer_Timer();
    QCoreApplication::processEvents();
    // Marks where the tick keeps the figures: a write would wipe them.
    auto* level = FindControl<QLabel>(window, QStringLiteral("txtLevel"));
    auto* gold = FindControl<QLabel>(window, QStringLiteral("txtGold"));
    auto* hitpoints = FindControl<QLabel>(window, QStringLiteral("txtHitpoints(0)"));
    ASSERT_TRUE(level && gold && hitpoints);
    // These writes go straight to the widgets and bypass the model. The model still holds the old
    // level and gold, so a tick that writes the same figures tells no listener and the marks
    // survive.
    level->setText(QStringLiteral("marked"));
    gold->setText(QStringLiteral("marked"));
    const QString before = hitpoints->text();

    core->Timer_Timer();
    QCoreApplication::processEvents();
    EXPECT_EQ(level->text(), QStringLiteral("marked"));
    EXPECT_EQ(gold->text(), QStringLiteral("marked"));
    // Guards the test: if the hit points had not changed, the equalities below would prove nothing
    // about a changed figure being written.
    ASSERT_NE(player->Hitpoints(), before.toInt()) << "the rat hits every tick";
    EXPECT_EQ(hitpoints->text(), QString::number(player->Hitpoints()));
    // Both hit point labels follow the same figure.
    EXPECT_EQ(FindControl<QLabel>(window, QStringLiteral("txtHitpoints(1)"))->text(),
              QString::number(player->Hitpoints()));
    EXPECT_EQ(FindControl<QProgressBar>(window, QStringLiteral("PBMonster"))->value(), rat->Hitpoints());
}

TEST_F(TickInTheWindow, TheHealthBarIsPaintedOnceTheEventLoopRunsNotInsideTheTick) {
    // Few enough hit points that every blow moves the bar visibly.
    const auto rat = Fight(40);
    auto* bar = FindControl<QProgressBar>(window, QStringLiteral("PBMonster"));
    ASSERT_TRUE(bar && bar->isVisible());
    // The counter starts after Fight, so paints caused by setting up the fight are not counted.
    Paints paints(bar);
    core->Timer_Timer();
    // Confirms that a blow landed, so the bar's value really changed during this tick.
    ASSERT_LT(rat->Hitpoints(), 40);
    // The bar already holds the new value when the tick returns, yet nothing has been painted: the
    // paint waits for the event loop.
    EXPECT_EQ(bar->value(), rat->Hitpoints());
    EXPECT_EQ(paints.n, 0);
    QCoreApplication::processEvents();
    // One event pass gives exactly one paint, however many times the tick touched the bar.
    EXPECT_EQ(paints.n, 1);
    EXPECT_EQ(bar->value(), rat->Hitpoints());
}

}  // namespace
