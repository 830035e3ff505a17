/*
 * Builds and runs the game's About box, a single non-modal window held in a guarded pointer. Open
 * builds the box when none exists and brings it to the front. Closing deletes it, which clears the
 * pointer, so the next Open builds a fresh one. The constructor stacks the logo, a bordered
 * version line, a wrapped description, a two-line rule and a button row, then fixes the window to
 * its layout's size and centres it. Help goes to the main window's handler, System Info only shows
 * a message, and OK closes the box.
 */
#include "shell/frmabout.h"

#include "model/msgbox.h"
#include "shell/appversion.h"
#include "shell/artwork.h"
#include "shell/formkit.h"
#include "shell/frmmain.h"
#include "shell/mdlmain.h"
#include "shell/modalrun.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Guarded pointer: it turns null by itself when the box is deleted on close, so Current then
// returns null and Open knows to build a new one.
QPointer<frmAbout> g_about;
constexpr Int32 kBackColor = 0xE0E0E0;
constexpr Int32 kLabelBack = 0xC0C0C0;

// A one-pixel strip filled with `colour`; the constructor stacks a grey one over a white one with
// no spacing to draw a sunken rule above the buttons.
QFrame* Line(QWidget* parent, const QColor& colour) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, colour);
    line->setPalette(pal);
    return line;
}
}  // namespace

frmAbout* frmAbout::Current() { return g_about; }

void frmAbout::Release() { formkit::ReleaseWindow(g_about); }

frmAbout* frmAbout::Open() {
    if (!g_about) g_about = new frmAbout;
    // Showing, raising and activating also bring an already open box in front of other windows
    // rather than leaving it hidden behind them.
    g_about->show();
    g_about->raise();
    g_about->activateWindow();
    return g_about;
}

frmAbout::frmAbout(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About ") + AppTitle());
    setWindowIcon(artwork::AppIcon());
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    // An open About box keeps the game running after the main menu closed.
    setAttribute(Qt::WA_QuitOnClose, true);
    formkit::SetBackColor(this, kBackColor);
    formkit::SetForeColor(this, 0);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(artwork::Logo(QSize(400, 80)));
    Image1->setAlignment(Qt::AlignCenter);

    lblVersion = formkit::PlainLabel(QStringLiteral("lblVersion"), QStringLiteral("Version ") + appversion::Text(),
                                     this, true);
    formkit::SetBackColor(lblVersion, kLabelBack);
    lblDescription = formkit::PlainLabel(
        QStringLiteral("lblDescription"),
        QStringLiteral("Welcome to Brindlemoor, traveller. Make a hero, walk the ten dungeons of the land and bring "
                       "peace back to its villages.\n\nThank you for playing, and for every tale of the deep "
                       "that you bring home."),
        this, true);
    formkit::SetBackColor(lblDescription, kLabelBack);
    lblDescription->setWordWrap(true);
    lblDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblDescription->setMinimumHeight(90);
    lblDescription->setMargin(4);

    cmdHelp = new QPushButton(QStringLiteral("View Help"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdSysInfo = new QPushButton(QStringLiteral("&System Info..."), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // Only OK is the default, so Enter closes the box; autoDefault off keeps Help and System Info
    // from taking Enter when they hold the focus.
    cmdHelp->setAutoDefault(false);
    cmdSysInfo->setAutoDefault(false);
    cmdOK->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Image1);
    layout->addWidget(lblVersion);
    layout->addWidget(lblDescription);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(0);
    lines->addWidget(Line(this, QColor(0x80, 0x80, 0x80)));
    lines->addWidget(Line(this, Qt::white));
    layout->addLayout(lines);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdHelp);
    buttons->addStretch(1);
    buttons->addWidget(cmdSysInfo);
    buttons->addWidget(cmdOK);
    layout->addLayout(buttons);
    // The window is held to exactly its layout's size hint, so it cannot be resized and still
    // grows to fit a longer version line.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
    connect(cmdSysInfo, &QPushButton::clicked, this, [this] { cmdSysInfo_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    // The size is settled first because centring uses the window's size; centring before
    // adjustSize would place it by a stale one.
    adjustSize();
    formkit::CenterOnScreen(this);
}

// Reuses the main window's help handler rather than opening help itself.
void frmAbout::cmdHelp_Click() { frmMain::Instance()->cmdHelp_Click(); }

void frmAbout::cmdSysInfo_Click() { StartSysInfo(); }

void frmAbout::cmdOK_Click() { close(); }

void frmAbout::StartSysInfo() {
    // This platform has no System Information tool to start.
    MsgBox(QStringLiteral("System Information Is Unavailable At This Time"));
}
