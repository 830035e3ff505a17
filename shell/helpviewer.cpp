#include "shell/helpviewer.h"

#include "shell/artwork.h"
#include "shell/formkit.h"
#include "shell/mdlmain.h"

#include <QFile>
#include <QPointer>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {
QPointer<HelpViewer> g_help;
// Anything larger than this is not our help file.
constexpr qint64 kMaxHelpBytes = 4 * 1024 * 1024;
}  // namespace

HelpViewer* HelpViewer::Current() { return g_help; }

bool HelpViewer::Open(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxHelpBytes) return false;
    const QString html = QString::fromUtf8(file.readAll());
    if (!g_help) {
        g_help = new HelpViewer;
        formkit::CenterOnScreen(g_help);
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
    resize(720, 560);
}
