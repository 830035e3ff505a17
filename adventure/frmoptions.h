#pragma once
// The display options dialog: the log font, the eight message colours and
// the two miss filters. Every change takes effect when it is made; closing
// the dialog in any way stores colours and filters for the current
// character.
#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;

class frmOptions : public QDialog {
    Q_OBJECT
public:
    explicit frmOptions(QWidget* parent = nullptr);

    // Opens the dialog modally and returns when it is closed.
    static void ShowModal(QWidget* parent = nullptr);

    void Form_Load();
    void cmbFonts_Click();
    void cmdColors_Click(int Index);
    void chkPlayerMiss_Click();
    void chkMonsterMiss_Click();
    void cmdDefault_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

    void done(int result) override;

private:
    void Paint_Samples();

    QTabWidget* tabOptions = nullptr;
    QComboBox* cmbFonts = nullptr;
    QLabel* lblShowFont = nullptr;
    std::array<QPushButton*, 8> cmdColors{};
    std::array<QLabel*, 8> samples{};
    QCheckBox* chkPlayerMiss = nullptr;
    QCheckBox* chkMonsterMiss = nullptr;
    QPushButton* cmdDefault = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    bool saved_ = false;
};
