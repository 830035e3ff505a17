/*
 * A modal licence dialog; Accepted() tells whether I Accept was clicked, and LicenseText() gives
 * the agreement without building the dialog.
 */
#pragma once
// The licence agreement shown at every start.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class frmLicense : public QDialog {
    Q_OBJECT
public:
    explicit frmLicense(QWidget* parent = nullptr);
    bool Accepted() const { return accepted_; }

    static QString LicenseText();

private:
    void cmdAccept_Click();
    void Command1_Click();

    QPlainTextEdit* txtLicense;
    QPushButton* cmdAccept;
    QPushButton* Command1;
    bool accepted_ = false;
};
