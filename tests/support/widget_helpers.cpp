/*
 * Helpers for offscreen widget tests: finding windows, acting as a player by sending events
 * straight to controls, answering modal windows, and checking that captions, tool tips and windows
 * fit. Input goes through QApplication::sendEvent, so each event is handled before the call
 * returns and a test can check its effect at once. The layout checks measure text with the
 * controls' own font metrics and read the labels' "shownText" and "shownToolTip" properties.
 * ExpectCaptionsWhole and ExpectNameCut both compare tool tips through WholeToolTip.
 */
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QScreen>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

QWidget* FindWindow(const QString& name) {
    // Returns the first match in the order Qt lists top-level widgets, or nullptr when none has
    // the name.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name) return w;
    return nullptr;
}

void WhenModal(std::function<void(QWidget*)> action, int timeoutMs) {
    // The timer has no parent and deletes itself with deleteLater. It fires from whichever event
    // loop is running, so the exec() of the modal window drives it while the caller is blocked.
    auto* timer = new QTimer;
    // Held through a shared_ptr so that the lambda's copies all read one clock.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, action, timeoutMs] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            // Stopped before the action, so the action runs once even if it opens another event
            // loop.
            timer->stop();
            timer->deleteLater();
            action(m);
            return;
        }
        // Past the limit the timer removes itself without calling the action and without failing
        // the test; the blocked exec() is left as it is.
        if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

void TypeKeys(QWidget* w, const QString& text) {
    for (QChar ch : text) {
        // A line break is the Return key.
        const bool ret = ch == QLatin1Char('\n');
        // For a letter A to Z in either case, the offset from 'A' gives the Qt key ('b' gives
        // Key_A + 1, Key_B). Any other character uses its own code, which matches Qt's keys for
        // ASCII digits and punctuation.
        const int key = ret ? Qt::Key_Return : ch.isLetter() ? Qt::Key_A + (ch.toUpper().unicode() - 'A') : ch.unicode();
        // Return carries "\r" as its text, the text the Return key types.
        const QString typed = ret ? QStringLiteral("\r") : QString(ch);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, typed);
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

void LeftClick(QWidget* w) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The press carries LeftButton among the held buttons and the release carries none, as a
        // real click does.
        QMouseEvent e(t, at, w->mapToGlobal(at), Qt::LeftButton,
                      t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
}

void ClickRow(QListWidget* list, int row) {
    QListWidgetItem* item = list->item(row);
    // A missing row is a non-fatal failure, and nothing is clicked.
    if (!item) {
        ADD_FAILURE() << list->objectName().toStdString() << " has no row " << row;
        return;
    }
    // The events go to the viewport, because visualItemRect is in viewport coordinates and the
    // list takes its mouse input there.
    QWidget* v = list->viewport();
    const QPointF at = list->visualItemRect(item).center();
    QMouseEvent down(QEvent::MouseButtonPress, at, v->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, v->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(v, &up);
}

int TitleNeeds(const QString& title) {
    QFont bold = QApplication::font("QMdiSubWindowTitleBar");
    bold.setBold(true);
    // Four slots of 24 pixels, for the icon and the three buttons, are added to the bold title's
    // width: a title 100 pixels wide needs 196.
    return QFontMetrics(bold).horizontalAdvance(title) + 4 * 24;
}

void ExpectCaptionsWhole(QWidget* window) {
    SCOPED_TRACE(window->objectName().toStdString());
    // This compares the widget's own width, not its frame.
    EXPECT_GE(window->width(), TitleNeeds(window->windowTitle())) << window->windowTitle().toStdString();
    const auto fits = [](const QWidget* w, const QRect& room, int flags, const QString& text) {
        // With TextShowMnemonic, an '&' is measured as the control draws it, as a shortcut marker.
        // Measuring inside the room with the given flags lets word wrap count.
        const QRect needs = w->fontMetrics().boundingRect(room, flags | Qt::TextShowMnemonic, text);
        EXPECT_TRUE(needs.width() <= room.width() && needs.height() <= room.height())
            << w->objectName().toStdString() << " \"" << text.toStdString() << "\" needs " << needs.width() << "x"
            << needs.height() << ", has " << room.width() << "x" << room.height();
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Controls hidden relative to the window are skipped.
        if (!w->isVisibleTo(window)) continue;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            // Rich text is skipped, because the font metrics would measure its markup as text.
            const bool rich = l->textFormat() == Qt::RichText ||
                              (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
            if (l->text().isEmpty() || rich) continue;
            // A label of a name shows it cut where it has no room for it,
            // and whole on the pointer.
            const QVariant cut = l->property("shownText");
            // A label without the property shows its text as it is. When the shown text differs,
            // the joined tool tip must equal the full text.
            const QString shown = cut.isValid() ? cut.toString() : l->text();
            if (shown != l->text()) {
                EXPECT_EQ(WholeToolTip(l->property("shownToolTip").toString()), l->text()) << l->objectName().toStdString();
            }
            const int m = l->margin();
            // The margin comes off every side of the contents rectangle, and word wrap is applied
            // only when the label wraps.
            fits(l, l->contentsRect().adjusted(m, m, -m, -m), (l->wordWrap() ? Qt::TextWordWrap : 0), shown);
        } else if (auto* b = qobject_cast<QPushButton*>(w); b && b->inherits("GraphicalButton")) {
            // The game's flat buttons wrap their caption inside a thin edge.
            fits(b, b->rect().adjusted(3, 3, -3, -3), Qt::AlignCenter | Qt::TextWordWrap, b->text());
        } else if (b) {
            QStyleOptionButton option;
            option.initFrom(b);
            option.text = b->text();
            option.icon = b->icon();
            option.iconSize = b->iconSize();
            // Other push buttons get the room the style gives their contents. The icon's width
            // plus 4 comes off the left when there is an icon.
            const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b);
            const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
            fits(b, room.adjusted(icon, 0, 0, 0), Qt::AlignCenter, b->text());
        } else if (auto* option = qobject_cast<QAbstractButton*>(w)) {
            // A box whose long caption a label beside it carries shows its square only.
            bool carried = false;
            // Only direct children of the box's parent count as beside it. When one of them shows
            // the same text, the box's width is not held to its size hint.
            for (QLabel* beside : option->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
                carried = carried || beside->text() == option->text();
            if (!carried) {
                EXPECT_GE(option->width(), option->sizeHint().width()) << option->objectName().toStdString();
            }
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            // A frame's title needs its text width plus 8 pixels.
            EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(box->title()) + 8) << box->title().toStdString();
        }
    }
}

// Each line break is dropped with nothing put in its place, so "ab\ncd" gives "abcd".
QString WholeToolTip(const QString& tip) { return QString(tip).remove(QLatin1Char('\n')); }

void ExpectToolTipOnScreen(const QString& tip, const QWidget* over) {
    const QFontMetrics fm(QToolTip::font());
    // Each line is measured in the tool tip font against the available width of the screen the
    // control is on.
    for (const QString& line : tip.split(QLatin1Char('\n')))
        EXPECT_LE(fm.horizontalAdvance(line), over->screen()->availableGeometry().width()) << line.toStdString();
}

QString LongName() {
    QString name;
    while (name.size() < 201) name += QStringLiteral("Aldric of the Long Road beyond the Grey Hills ");
    return name.left(201);
}

QString WideName() { return QString(201, QLatin1Char('W')); }

void ExpectWithinScreenWidth(QWidget* window) {
    SCOPED_TRACE(window->objectName().toStdString());
    const QRect screen = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    // The frame may be as wide as the wider of its screen and kPlayersScreenWidth. On the
    // 800-pixel offscreen screen a window 1000 wide passes here and skips the edge checks below.
    EXPECT_LE(frame.width(), std::max(screen.width(), kPlayersScreenWidth));
    if (frame.width() > screen.width()) return;
    EXPECT_GE(frame.left(), screen.left());
    EXPECT_LE(frame.right(), screen.right()) << frame.width() << " wide on a screen of " << screen.width();
}

void ExpectNameCut(QLabel* label, const QString& name) {
    // A null label ends the function here, before any of it is used.
    ASSERT_TRUE(label);
    SCOPED_TRACE(label->objectName().toStdString());
    EXPECT_EQ(label->text(), name);
    const QString shown = label->property("shownText").toString();
    // The shown text must end in U+2026, and with that taken off it must be the start of the name.
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(name.startsWith(shown.chopped(1))) << shown.toStdString();
    const int m = label->margin();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().adjusted(m, m, -m, -m).width());
    // As the pointer resting on it asks.
    const QPoint at = label->rect().center();
    // Sent directly, the event has set the tool tip by the time QToolTip::text() is read. hideText
    // then clears it so that the next check starts with no tip.
    QHelpEvent hover(QEvent::ToolTip, at, label->mapToGlobal(at));
    QApplication::sendEvent(label, &hover);
    EXPECT_EQ(WholeToolTip(QToolTip::text()), name);
    ExpectToolTipOnScreen(QToolTip::text(), label);
    QToolTip::hideText();
}
