#pragma once
// The bank's small dialog: asks for an amount and hands it to the village's
// rules (VillageCore::cmdOK_Click). Modeless: the adventure window stays
// usable and the clock runs while it is open. It is a child window of the
// adventure window, so it never outlives it.
#include "town/village.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class frmBank : public QDialog {
    Q_OBJECT
public:
    explicit frmBank(QWidget* parent = nullptr);
    ~frmBank() override;

    void Show(const QString& question, const QString& amount);
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void cmdOK_Click();
    void Take_Text();

    QLabel* imgBag_ = nullptr;
    QLabel* lblQuestion_ = nullptr;
    QLineEdit* txtBank_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
};

// Makes the village's bank open its dialog over the adventure window, and
// adds the village's pieces to that window (tab stops, headings, the
// donation box's key filter). Called once at install time.
void Install_Village_Window();
