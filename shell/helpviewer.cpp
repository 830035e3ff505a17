#include "shell/helpviewer.h"

#include "shell/artwork.h"
#include "shell/formkit.h"
#include "shell/mdlmain.h"
#include "shell/modalrun.h"

#include <QFile>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>

namespace {
QPointer<HelpViewer> g_help;
// Anything larger than this is not our help file.
constexpr qint64 kMaxHelpBytes = 4 * 1024 * 1024;

// The size the help window opens at, and the least that still reads well.
constexpr QSize kWanted(720, 560);
constexpr QSize kLeast(320, 240);
constexpr int kGap = 8;

// Puts a new help window beside `beside`, or on the middle of the screen
// when there is no such window to go beside.
void Place(HelpViewer* help, const QWidget* beside, const QWidget* keepClear) {
    QScreen* screen = beside ? beside->screen() : nullptr;
    if (!beside || !beside->isVisible() || !screen) {
        formkit::CenterOnScreen(help);
        return;
    }
    // The help window's frame is taken to be as thick as the menu's.
    const QRect menuFrame = beside->frameGeometry();
    const QRect menuInner = beside->geometry();
    const QMargins frame(menuInner.left() - menuFrame.left(), menuInner.top() - menuFrame.top(),
                         menuFrame.right() - menuInner.right(), menuFrame.bottom() - menuInner.bottom());
    const QSize border(frame.left() + frame.right(), frame.top() + frame.bottom());
    const int clearTop = keepClear && keepClear->isVisible() ? keepClear->mapToGlobal(QPoint(0, 0)).y()
                                                             : menuFrame.bottom() + 1;
    const QRect at = HelpViewer::Placement(screen->availableGeometry(), menuFrame, clearTop, kWanted + border,
                                           kLeast + border);
    help->setGeometry(at - frame);
}
}  // namespace

QRect HelpViewer::Placement(const QRect& screen, const QRect& menu, int keepClearTop, const QSize& wanted,
                            const QSize& least) {
    const auto clamp = [](int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); };
    const int height = std::min(wanted.height(), screen.height());
    const int top = clamp(menu.center().y() - height / 2, screen.top(), screen.bottom() + 1 - height);

    // The right side unless the left one gives clearly more of the width.
    const int right = std::min(wanted.width(), screen.right() - menu.right() - kGap);
    const int left = std::min(wanted.width(), menu.left() - screen.left() - kGap);
    if (right >= least.width() && right + kGap >= left) return QRect(menu.right() + 1 + kGap, top, right, height);
    if (left >= least.width()) return QRect(menu.left() - kGap - left, top, left, height);

    // No room beside: over the menu's middle, clear of its bottom row.
    const int width = std::min(wanted.width(), screen.width());
    const int x = clamp(menu.center().x() - width / 2, screen.left(), screen.right() + 1 - width);
    const int roomTop = std::max(screen.top(), menu.top());
    const int room = keepClearTop - kGap - roomTop;
    if (room >= least.height()) {
        const int h = std::min(wanted.height(), room);
        return QRect(x, roomTop + (room - h) / 2, width, h);
    }
    // A screen too small for both: the help goes over the middle all the same.
    return QRect(x, top, width, height);
}

HelpViewer* HelpViewer::Current() { return g_help; }

void HelpViewer::Release() { formkit::ReleaseWindow(g_help); }

bool HelpViewer::Open(const QString& path, const QWidget* beside, const QWidget* keepClear) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxHelpBytes) return false;
    const QString html = QString::fromUtf8(file.readAll());
    if (!g_help) {
        g_help = new HelpViewer;
        Place(g_help, beside, keepClear);
    }
    g_help->browser_->setHtml(html);
    g_help->show();
    g_help->raise();
    g_help->activateWindow();
    return true;
}

HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Brindlemoor Help"));
    setWindowIcon(artwork::AppIcon());
    setAttribute(Qt::WA_DeleteOnClose);
    // Like a separate help program, it does not keep the game running once
    // the main menu has closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("txtHelp"));
    // Links move within the document only; nothing is fetched from outside.
    browser_->setOpenLinks(true);
    browser_->setOpenExternalLinks(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    resize(kWanted);
}
