/*
 * Builds a window for editing the current character's description: a fixed-size text box filled
 * from the player, with Save and Close buttons at its bottom right. Each Open makes a new window
 * that deletes itself on close, and every close shows the main window again. Save asks for
 * confirmation, puts the typed text on the current player and writes it to the data store, then
 * reports success or failure in a message box.
 */
#include "shell/frmchange.h"

#include "datastore/bmdb.h"
#include "model/gamerules.h"
#include "model/msgbox.h"
#include "model/player.h"
#include "shell/artwork.h"
#include "shell/bgrcolor.h"
#include "shell/formkit.h"
#include "shell/frmmain.h"
#include "shell/graphicalbutton.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
constexpr Int32 kBackColor = 0xE0E0E0;
constexpr Int32 kFace = 0xC0C0C0;
}  // namespace

frmChange* frmChange::Open() {
    auto* w = new frmChange;
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

frmChange::frmChange(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmChange"));
    setWindowTitle(QStringLiteral("Description"));
    setWindowIcon(artwork::AppIcon());
    setAttribute(Qt::WA_DeleteOnClose);
    formkit::SetBackColor(this, kBackColor);
    formkit::SetForeColor(this, 0);

    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox(QStringLiteral("Change Character Description"), this);
    auto* fv = new QVBoxLayout(frame);
    txtDesc = new QPlainTextEdit(frame);
    txtDesc->setObjectName(QStringLiteral("txtDesc"));
    txtDesc->setFixedSize(380, 120);
    fv->addWidget(txtDesc);
    auto* buttons = new QHBoxLayout;
    cmdSave = new GraphicalButton(QStringLiteral("Save"), frame);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdClose = new GraphicalButton(QStringLiteral("Close"), frame);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    for (GraphicalButton* b : {cmdSave, cmdClose}) {
        b->SetFaceColor(BgrColor(kFace));
        b->setFixedSize(90, 30);
        buttons->addWidget(b);
    }
    // The stretch goes in front of both buttons, pushing them to the right edge of the frame.
    buttons->insertStretch(0, 1);
    fv->addLayout(buttons);
    layout->addWidget(frame);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });

    // The limit holds for typing: a stored description is shown whole.
    txtDesc->setPlainText(CurrentPlayer()->PlayerDesc());
    formkit::LimitLength(txtDesc, rules::kDescriptionMax);
    adjustSize();
    formkit::CenterOnScreen(this);
}

void frmChange::cmdSave_Click() {
    // Any answer but Yes leaves both the player and the data store untouched.
    if (MsgBox(QStringLiteral("Do you wish to change your character description?"), box::Buttons::YesNo) != box::Answer::Yes) return;
    const auto p = CurrentPlayer();
    p->SetPlayerDesc(formkit::TypedText(*txtDesc));
    // The data store has shown its own box when the save failed; say so
    // rather than claim it was saved, unless that box told it in plain
    // words (a full disk) already.
    const PlainWordsWatch told;
    // A missing data store is handled like an update that returned -1: both end in the error
    // message instead of the confirmation.
    if (!GameDB || GameDB->Player_Update(p) == -1) {
        TellOnce(told, nullptr, QStringLiteral("Error saving."));
        return;
    }
    MsgBox(QStringLiteral("Character Saved."));
}

void frmChange::cmdClose_Click() { close(); }

// Runs for the Close button and for the title bar's close alike, so the main window comes back
// either way.
void frmChange::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    frmMain::Instance()->Show();
}
