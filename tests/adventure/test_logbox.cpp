// The message log's box in the adventure window: what it holds after the
// length rule's cut, and that a fight writes each line into it once.
#include "adventure/frmstart.h"
#include "adventure/logboxlayout.h"
#include "clock_env.h"
#include "support/widget_helpers.h"

#include <QScrollBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTextBlock>
#include <QTextEdit>

using namespace advtest;

namespace {

QString AsBoxText(QString core) { return core.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

class LogBoxTest : public AdventureTest {
protected:
    void SetUp() override {
        AdventureTest::SetUp();
        window = new frmStart(*core);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        log = FindControl<QTextEdit>(window, QStringLiteral("txtDisplay"));
    }
    void TearDown() override {
        delete window;
        AdventureTest::TearDown();
    }
    // Appends lines of 7 to 19 characters in four colours and two fonts;
    // `check` runs after every append that made the core cut its log.
    void Fill(int lines, const std::function<void()>& check) {
        static const Int32 colours[] = {0xFF, 0xFF00, 0xFF0000, 0xFFFF};
        for (int i = 0; i < lines; ++i) {
            DisplayFont = i % 5 == 0 ? QStringLiteral("Courier New") : QStringLiteral("Arial");
            const auto before = core->LogText().size();
            core->Display(QString(7 + i % 13, QLatin1Char(static_cast<char>('a' + i % 26))), colours[i % 4]);
            if (core->LogText().size() < before) check();
        }
        DisplayFont = QStringLiteral("Arial");
    }
    // The box holds the core's text, every kept character in the colour and
    // font of the line it belongs to, and shows the log's last line.
    void ExpectBoxMatchesCore() {
        // Laid out by the log's own layout, also after the box was drawn anew.
        ASSERT_NE(dynamic_cast<LogBoxLayout*>(log->document()->documentLayout()), nullptr);
        ASSERT_EQ(log->toPlainText(), AsBoxText(core->LogText()));
        const auto& lines = core->LogLines();
        // One block a line (the first may be a tail, or empty when the cut
        // split its line break), and the empty block after the last break.
        ASSERT_EQ(log->document()->blockCount(), static_cast<int>(lines.size()) + 1);
        QTextBlock b = log->document()->begin();
        for (std::size_t i = 0; i < lines.size(); ++i, b = b.next()) {
            for (auto f = b.begin(); !f.atEnd(); ++f) {
                const QTextCharFormat fmt = f.fragment().charFormat();
                ASSERT_EQ(fmt.foreground().color(), BgrColorOf(lines[i].color)) << "line " << i;
                ASSERT_EQ(fmt.fontFamilies().toStringList(), QStringList{lines[i].font}) << "line " << i;
            }
        }
        // What the player sees: once the event loop has run.
        QCoreApplication::processEvents();
        const QScrollBar* bar = log->verticalScrollBar();
        EXPECT_GT(bar->maximum(), 0);
        EXPECT_EQ(bar->value(), bar->maximum());
    }
    static QColor BgrColorOf(Int32 bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

    frmStart* window = nullptr;
    QTextEdit* log = nullptr;
};

TEST_F(LogBoxTest, AfterEveryCutTheBoxHoldsTheKeptLinesInTheirColoursAndShowsTheEnd) {
    // A first line of 999 + 2 characters and nine of 998 + 2: the cut ends
    // between the first line's CR and LF, and an empty line stays.
    core->Display(QString(999, QLatin1Char('x')), 0xFF);
    for (int i = 0; i < 8; ++i) core->Display(QString(998, QLatin1Char('y')), 0xFF00);
    ASSERT_EQ(core->LogText().size(), 9001);
    core->Display(QString(998, QLatin1Char('z')), 0xFF0000);
    ASSERT_TRUE(core->LogText().startsWith(QStringLiteral("\nyyy")));
    ExpectBoxMatchesCore();
    int cuts = 0;
    Fill(3000, [&] {
        ++cuts;
        ExpectBoxMatchesCore();
    });
    EXPECT_GT(cuts, 30);
    // The box's edit history does not grow with the fight (it would hold
    // every line a long fight wrote).
    EXPECT_LT(log->document()->availableUndoSteps(), 3 * static_cast<int>(core->LogLines().size()));
}

// Paint events of a widget, and the region they painted.
class PaintWatch : public QObject {
public:
    QRegion painted;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
};

TEST_F(LogBoxTest, AfterACutTheWholeBoxIsPaintedAgainAtItsEnd) {
    Fill(700, [] {});
    QCoreApplication::processEvents();
    PaintWatch watch;
    log->viewport()->installEventFilter(&watch);
    // The lines of one tick, the cut among them.
    int cuts = 0;
    Fill(80, [&] { ++cuts; });
    ASSERT_GT(cuts, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(log->viewport()->updatesEnabled());
    EXPECT_TRUE(watch.painted.contains(log->viewport()->rect())) << watch.painted.boundingRect().height();
    EXPECT_EQ(log->verticalScrollBar()->value(), log->verticalScrollBar()->maximum());
    // What the box shows at its foot is the log's last line.
    const QTextBlock last = log->document()->lastBlock().previous();
    ASSERT_EQ(last.text(), core->LogLines().back().text);
    const QRect shown = log->cursorRect(QTextCursor(last));
    EXPECT_TRUE(log->viewport()->rect().contains(shown));
}

// What the player sees at the box's foot after a look at a room whose text
// wraps over several lines, again and again past the cuts: the log's last
// line, and below it only the empty line its line break leaves.
TEST_F(LogBoxTest, TheBoxsFootShowsTheLastLineWithoutAGapBelowIt) {
    const QString room = QStringLiteral(
        "The village of Palmino huddles around a muddy square. Smoke curls from the chimney of the pub, the "
        "temple bell hangs silent, and the shopkeeper leans in his doorway watching the road.");
    for (int look = 0; look < 60; ++look) {
        core->Display(QString(), 0xFFFFFF);
        core->Display(room, 0xFFFFFF);
        core->Display(QStringLiteral("The obvious exits are: North"), 0xFFFFFF);
        core->Display(QStringLiteral("Plamino"), 0xFF);
        core->Display(QStringLiteral("You see 0 piece(s) of gold in the room."), 0xFFFF);
        QCoreApplication::processEvents();
        if (look % 10 != 9) continue;
        const QTextBlock lastLine = log->document()->lastBlock().previous();
        ASSERT_EQ(lastLine.text(), QStringLiteral("You see 0 piece(s) of gold in the room."));
        const QRect line = log->cursorRect(QTextCursor(lastLine));
        const int foot = log->viewport()->height();
        EXPECT_TRUE(log->viewport()->rect().contains(line)) << "look " << look;
        // The empty line after the last break and the box's margin: a box
        // that scrolls by whole lines leaves up to a line more.
        const int margin = static_cast<int>(log->document()->documentMargin());
        EXPECT_LE(foot - line.bottom(), line.height() + margin + 2) << "look " << look;
    }
}

TEST_F(LogBoxTest, AWordThePlayerMarkedInTheLogStaysMarkedAcrossTheCut) {
    Fill(700, [] {});
    core->Display(QStringLiteral("Remember the password swordfish"), 0xFFFFFF);
    // A double click on the last word of that line, as the player sees it,
    // marks it.
    QCoreApplication::processEvents();
    const QTextBlock line = log->document()->lastBlock().previous();
    ASSERT_EQ(line.text(), QStringLiteral("Remember the password swordfish"));
    QTextCursor at(line);
    at.movePosition(QTextCursor::EndOfBlock);
    at.movePosition(QTextCursor::Left, QTextCursor::MoveAnchor, 3);
    const QPointF p = log->cursorRect(at).center();
    QWidget* viewport = log->viewport();
    const auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
        QMouseEvent e(type, p, viewport->mapToGlobal(p), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(viewport, &e);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    ASSERT_EQ(log->textCursor().selectedText(), QStringLiteral("swordfish"));

    int cuts = 0;
    Fill(200, [&] { ++cuts; });
    ASSERT_GT(cuts, 0);
    EXPECT_EQ(log->textCursor().selectedText(), QStringLiteral("swordfish"));
}

// Each line runs in the direction of its first strong letter, whatever came
// before it: a line that starts in a right-to-left script runs right to left,
// also when the cut leaves only such a tail of a line; the lines around it
// run left to right.
TEST_F(LogBoxTest, ALineInARightToLeftScriptRunsRightToLeftTheOthersLeftToRight) {
    const QString hebrew = QStringLiteral("\u05E9\u05DC\u05D5\u05DD");
    const auto expectDirections = [](QTextEdit* box, const std::vector<std::pair<QString, Qt::LayoutDirection>>& want) {
        QCoreApplication::processEvents();
        for (const auto& [text, direction] : want) {
            QTextBlock b = box->document()->begin();
            while (b.isValid() && b.text() != text) b = b.next();
            ASSERT_TRUE(b.isValid()) << text.toStdString();
            EXPECT_EQ(b.textDirection(), direction) << text.toStdString();
            ASSERT_GT(b.layout()->lineCount(), 0);
            const QTextLine line = b.layout()->lineAt(0);
            // Where the player sees the line's first letter: at its right end,
            // or at the left.
            if (direction == Qt::RightToLeft) EXPECT_GT(line.cursorToX(0), line.naturalTextWidth() / 2) << text.toStdString();
            else EXPECT_LT(line.cursorToX(0), 2) << text.toStdString();
        }
    };
    core->Display(QStringLiteral("You enter the pub."), 0xFFFFFF);
    expectDirections(log, {{QStringLiteral("You enter the pub."), Qt::LeftToRight}});

    // 20 characters, then a line of 980 + 4 + 2, and lines up to 9035: the
    // cut of 1000 that the next line makes leaves that line's right-to-left
    // tail.
    core->Display(QString(980, QLatin1Char('x')) + hebrew, 0xFF);
    for (int i = 0; i < 7; ++i) core->Display(QString(998, QLatin1Char('y')), 0xFF00);
    core->Display(hebrew + QStringLiteral(" is written on the wall"), 0xFF00);
    core->Display(QString(998, QLatin1Char('w')), 0xFF00);
    ASSERT_FALSE(core->LogText().startsWith(hebrew));
    core->Display(QString(998, QLatin1Char('z')), 0xFF0000);
    ASSERT_TRUE(core->LogText().startsWith(hebrew + QStringLiteral("\r\n"))) << core->LogText().left(12).toStdString();
    const std::vector<std::pair<QString, Qt::LayoutDirection>> want{
        {hebrew, Qt::RightToLeft},
        {hebrew + QStringLiteral(" is written on the wall"), Qt::RightToLeft},
        {QString(998, QLatin1Char('y')), Qt::LeftToRight},
        {QString(998, QLatin1Char('z')), Qt::LeftToRight}};
    expectDirections(log, want);
}

class FightInTheWindow : public clocktest::ClockTest {
protected:
    // Ten ticks of a fight with three foes in the village, with or without the
    // window; the lines the core wrote.
    std::vector<QString> Fight(bool withWindow) {
        Restart();
        dice.steady = 0.4f;
        std::unique_ptr<frmStart> window;
        if (withWindow) {
            window = std::make_unique<frmStart>(*core);
            window->setAttribute(Qt::WA_DeleteOnClose, false);
            window->show();
        }
        std::vector<QString> written;
        const AdventureCore::LogListener shown = core->Log_Listener();
        core->SetLogListener({[&](const LogLine& l) {
                                  written.push_back(l.text);
                                  if (shown.appended) shown.appended(l);
                              },
                              shown.cut});
        std::vector<std::shared_ptr<clsMonster>> foes{Foe(QStringLiteral("Rat")), Foe(QStringLiteral("Bat")),
                                                      Foe(QStringLiteral("Newt"))};
        LoadWith(foes);
        for (const auto& m : foes) {
            m->SetAttack_Speed(1);
            m->Add_HateList(player);
        }
        player->SetMonster(foes[0]);
        for (int i = 0; i < 10; ++i) {
            player->SetHitpoints(player->AdjHPMax());
            core->Timer_Timer();
            QCoreApplication::processEvents();
        }
        if (window) {
            const auto* box = FindControl<QTextEdit>(window.get(), QStringLiteral("txtDisplay"));
            EXPECT_EQ(box->toPlainText(), AsBoxText(core->LogText()));
        }
        core->SetLogListener(shown);
        core->Form_Unload();
        return written;
    }
};

TEST_F(FightInTheWindow, WritesEachLineOnceAsTheCoreDoesWithoutIt) {
    const std::vector<QString> alone = Fight(false);
    const std::vector<QString> shown = Fight(true);
    ASSERT_GT(alone.size(), 40u);
    EXPECT_EQ(Count(alone, QStringLiteral(" hits you")), 30);
    EXPECT_EQ(shown, alone);
}

}  // namespace
