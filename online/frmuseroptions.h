#pragma once
// The user options of the online service: the server's address and port and
// the scrambling key that must match the server's.
#include <QDialog>

class QLineEdit;

class frmUserOptions : public QDialog {
    Q_OBJECT
public:
    explicit frmUserOptions(QWidget* parent = nullptr);
    void cmdOK_Click();

private:
    QLineEdit* txtServerAddress;
    QLineEdit* txtServerPort;
    QLineEdit* txtDefaultKey;
};
