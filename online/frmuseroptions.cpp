/*
 * Edits the online server's address, port and connection key. The constructor fills three line
 * edits from onlinesettings. OK writes the edits back through the same functions and accepts the
 * dialog; Cancel rejects it and stores nothing. The port box only takes whole numbers from 1 to
 * 65535, and the key box hides what is typed.
 */
#include "online/frmuseroptions.h"

#include "online/onlinesettings.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmUserOptions::frmUserOptions(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmUserOptions"));
    setWindowTitle(QStringLiteral("User Options"));
    txtServerAddress = new QLineEdit(onlinesettings::ServerAddress(), this);
    txtServerAddress->setObjectName(QStringLiteral("txtServerAddress"));
    txtServerAddress->setMaxLength(255);
    txtServerPort = new QLineEdit(QString::number(onlinesettings::ServerPort()), this);
    txtServerPort->setObjectName(QStringLiteral("txtServerPort"));
    // The validator still lets an incomplete text such as an empty box stand, so cmdOK_Click
    // checks the range again.
    txtServerPort->setValidator(new QIntValidator(1, 65535, txtServerPort));
    // DefaultKey gives the shipped key when none is stored, so the box starts with that key, and
    // OK then stores it as typed.
    txtDefaultKey = new QLineEdit(onlinesettings::DefaultKey(), this);
    txtDefaultKey->setObjectName(QStringLiteral("txtDefaultKey"));
    txtDefaultKey->setEchoMode(QLineEdit::Password);
    txtDefaultKey->setToolTip(QStringLiteral("Must be the same as the server's. Leave empty for the game's own."));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Server address:"), txtServerAddress);
    form->addRow(QStringLiteral("Port:"), txtServerPort);
    form->addRow(QStringLiteral("Connection key:"), txtDefaultKey);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    // OK stores the settings before accepting; Cancel goes straight to reject.
    connect(ok, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(buttons);
}

void frmUserOptions::cmdOK_Click() {
    onlinesettings::SetServerAddress(txtServerAddress->text());
    // toUInt gives 0 for an empty or non-numeric text, and 0 falls back to DefaultPort: "" or "0"
    // stores 5500, while "8080" is kept.
    const uint port = txtServerPort->text().toUInt();
    onlinesettings::SetServerPort(port > 0 && port <= 65535 ? static_cast<uint16_t>(port) : onlinesettings::DefaultPort);
    onlinesettings::SetDefaultKey(txtDefaultKey->text());
    accept();
}
