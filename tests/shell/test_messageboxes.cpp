// The program's message boxes as the player meets them: wide enough for
// their title and their whole text, answered by a click.
#include "model/msgbox.h"
#include "shell/qtmessageboxes.h"
#include "support/qt_print.h"
#include "support/widget_helpers.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Room a title bar gives its title at the least: the title in bold, and the
// window manager's icon and three buttons beside it.
int TitleNeeds(const QString& title) {
    QFont bold = QApplication::font("QMdiSubWindowTitleBar");
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(title) + 4 * 24;
}

TEST(MessageBoxes, ShowTheirTitleAndTextWholeAtTheirOwnSize) {
    struct Case {
        const char* text;
        const char* title;
    };
    const Case cases[] = {
        {"Player Created.", "Brindlemoor"},
        {"Error saving.", "Brindlemoor"},
        {"Please roll first before saving.", "Roll"},
        {"You cannot have a character named that.", "Rename"},
        {"You must complete a previous Dungeon.", "Select a dungeon"},
        {"Please load or create a new character. This is the character you will be using the online options with.",
         "Brindlemoor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text), title = QString::fromLatin1(c.title);
        bool seen = false;
        WhenModal([&](QWidget* m) {
            seen = true;
            EXPECT_EQ(m->windowTitle(), title);
            EXPECT_GE(m->width(), TitleNeeds(title));
            QLabel* shown = nullptr;
            for (QLabel* l : m->findChildren<QLabel*>())
                if (l->text() == text) shown = l;
            EXPECT_TRUE(shown);
            if (shown) {
                EXPECT_TRUE(m->rect().contains(QRect(shown->mapTo(m, QPoint(0, 0)), shown->size())));
                const int needs = shown->wordWrap() ? shown->heightForWidth(shown->width())
                                                    : shown->minimumSizeHint().height();
                EXPECT_GE(shown->height(), needs);
                if (!shown->wordWrap()) {
                    EXPECT_GE(shown->width(), shown->minimumSizeHint().width());
                }
            }
            auto* ok = qobject_cast<QMessageBox*>(m)->button(QMessageBox::Ok);
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        QtMessageBoxes boxes;
        EXPECT_EQ(boxes.Show(text, vb::vbOKOnly, title), vb::vbOK);
        EXPECT_TRUE(seen);
    }
}

}  // namespace
