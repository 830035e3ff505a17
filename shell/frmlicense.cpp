/*
 * A modal licence dialog: a read-only text box holds the agreement and two buttons decide the
 * outcome. I Accept records the answer, closes the dialog and brings up the main menu, catching
 * and reporting anything that fails while the menu is built. I Disagree closes the dialog and ends
 * the program with exit code 0. Accepted() lets the code that ran the dialog tell the two outcomes
 * apart.
 */
#include "shell/frmlicense.h"

#include "model/program.h"
#include "shell/bmapplication.h"
#include "shell/formkit.h"
#include "shell/frmmain.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The whole agreement as one literal; being static, it can be read without building a dialog, and
// the constructor puts it into the text box.
QString frmLicense::LicenseText() {
    return QStringLiteral(
        "BRINDLEMOOR - LICENSE AGREEMENT\n"
        "\n"
        "Please read this agreement before you play. By choosing \"I Accept\" you agree to its terms; "
        "if you do not agree, choose \"I Disagree\" and the game will close.\n"
        "\n"
        "1. Permission. You may install this game on your own computers and play it for your own enjoyment. "
        "You may give unchanged copies of it to others free of charge.\n"
        "\n"
        "2. Your characters. The characters, items and settings you create are stored in the game's data file "
        "on your computer. Keep a copy of that file if you value them: we cannot restore it for you.\n"
        "\n"
        "3. Playing online. The online options connect to a game server of your choosing. Be civil in the chat "
        "rooms and the trading post, do not share your password, and do not pass off other players' work or "
        "characters as your own. A server operator may remove accounts that abuse the service.\n"
        "\n"
        "4. No warranty. The game is provided as it is, without any warranty of any kind. We do not promise that "
        "it is free of errors or that it suits any purpose.\n"
        "\n"
        "5. Limitation. To the extent the law allows, the makers of the game are not liable for any loss that "
        "results from using it, including lost characters, lost data or lost time.\n"
        "\n"
        "6. The whole agreement. This is the whole agreement between you and the makers of Brindlemoor about the "
        "game. If a part of it cannot be enforced, the rest still applies.\n");
}

// Only a title and a close button are asked for, and the fixed-size hint matches the fixed size
// set below.
frmLicense::frmLicense(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmLicense"));
    setWindowTitle(QStringLiteral("License Agreement"));
    setModal(true);

    txtLicense = new QPlainTextEdit(this);
    txtLicense->setObjectName(QStringLiteral("txtLicense"));
    txtLicense->setReadOnly(true);
    txtLicense->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtLicense->setPlainText(LicenseText());

    cmdAccept = new QPushButton(QStringLiteral("I Accept"), this);
    cmdAccept->setObjectName(QStringLiteral("cmdAccept"));
    Command1 = new QPushButton(QStringLiteral("I Disagree"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    // Neither button answers Enter or Escape on its own.
    for (QPushButton* b : {cmdAccept, Command1}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdAccept);
    buttons->addWidget(Command1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtLicense);
    layout->addLayout(buttons);
    // The size is fixed before centring, so the centring works from the final size rather than the
    // layout's first guess.
    setFixedSize(520, 380);
    formkit::CenterOnScreen(this);

    connect(cmdAccept, &QPushButton::clicked, this, [this] { cmdAccept_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

void frmLicense::cmdAccept_Click() {
    // The flag is set before accept(), so anything reacting to the dialog's accepted or finished
    // signals already sees Accepted() as true.
    accepted_ = true;
    accept();
    // The main menu reads the game content as it comes up. An error there
    // is told here, in the click, and the start then ends the program
    // rather than leave it running without a window (mdlMain::Main).
    try {
        // The first call builds the menu, and its constructor fills the dungeon list from the game
        // data, which is what may throw here.
        frmMain::Instance()->show();
    } catch (const std::exception& e) {
        Report_Handler_Error(e);
    }
}

void frmLicense::Command1_Click() {
    // Rejecting first closes the dialog; then the program ends with exit code 0.
    reject();
    End_Program(0);
}
