// The scroll bar that puts down a picture it painted before.
#include "shell/formkit.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <gtest/gtest.h>

namespace {

// A kept picture is only right when it is the one the bar would paint now:
// the bar goes through states of a box that grows, is cut and scrolls, back
// to looks it had before, across a colour change and while disabled, and
// after each it looks exactly as a plain bar in the same state.
TEST(CachedScrollBar, LooksInEveryStateAsAPlainBarDoes) {
    QWidget window;
    window.resize(60, 420);
    CachedScrollBar cached(Qt::Vertical, &window);
    QScrollBar plain(Qt::Vertical, &window);
    for (QScrollBar* bar : {static_cast<QScrollBar*>(&cached), &plain}) bar->setGeometry(10, 10, 17, 396);
    plain.move(40, 10);
    // Away from the pointer, which would light the bar it is over.
    window.move(300, 300);
    window.show();

    struct State {
        int max, value, page;
        bool enabled;
        bool red;
    };
    const State states[] = {
        {0, 0, 396, true, false},       {4697, 4697, 396, true, false}, {4922, 4697, 396, true, false},
        {4922, 4922, 396, true, false}, {5252, 5252, 396, true, false}, {4697, 4697, 396, true, false},
        {4697, 0, 396, true, false},    {4697, 2000, 396, true, false}, {4697, 4697, 396, true, true},
        {4922, 4922, 396, true, true},  {4697, 4697, 396, true, false}, {4697, 4697, 396, false, false},
        {4697, 4697, 396, true, false}, {300, 300, 396, true, false},   {300, 0, 396, true, false},
        {4922, 4922, 50, true, false},  {4922, 4922, 396, true, false},
    };
    QPalette red = window.palette();
    red.setColor(QPalette::Button, Qt::red);
    for (std::size_t i = 0; i < std::size(states); ++i) {
        const State& s = states[i];
        for (QScrollBar* bar : {static_cast<QScrollBar*>(&cached), &plain}) {
            bar->setRange(0, s.max);
            bar->setPageStep(s.page);
            bar->setValue(s.value);
            bar->setEnabled(s.enabled);
            bar->setPalette(s.red ? red : window.palette());
        }
        QCoreApplication::processEvents();
        // A bar known to cover itself whole grabs without an alpha channel:
        // the pixels are what must match.
        EXPECT_EQ(cached.grab().toImage().convertToFormat(QImage::Format_RGB32),
                  plain.grab().toImage().convertToFormat(QImage::Format_RGB32))
            << "state " << i;
    }
}

}  // namespace
