#pragma once
// Character creation: name, description, race and gender on the first page,
// rolled statistics and the hardcore option on the second. Finish stores the
// new character with its starting weapon and makes it the current character.
// The rules (the draws, the checks, the store) are shell/newcharacter.h's:
// the window shows what they give.
#include "shell/newcharacter.h"

#include <QWidget>
#include <array>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class GraphicalButton;

class frmNewChar : public QWidget {
    Q_OBJECT
public:
    // Opens a fresh creation window (not modally) and returns it.
    static frmNewChar* Open();

    void Roll_Stats();
    bool Validate_Character();

    void optRace_Click(int index);
    void optGender_Click(int index);
    void Command1_Click();  // Next
    void Command2_Click();  // Back
    void cmdReRoll_Click();
    void cmdKeep_Click();  // Finish
    void cmdClose_Click();

    // The text shown for each race code 0 to 4.
    static QString RaceText(int race);

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    explicit frmNewChar(QWidget* parent = nullptr);
    QWidget* BuildDescPage();
    QWidget* BuildStatsPage();

    QGroupBox* frDesc = nullptr;
    QGroupBox* frStats = nullptr;
    QLineEdit* txtName = nullptr;
    QPlainTextEdit* txtDesc = nullptr;
    std::array<QRadioButton*, 5> optRace{};
    std::array<QRadioButton*, 2> optGender{};
    QLabel* lblRace = nullptr;
    QLabel* txtStr = nullptr;
    QLabel* txtWis = nullptr;
    QLabel* txtDex = nullptr;
    QLabel* txtInt = nullptr;
    QLabel* txtCon = nullptr;
    QLabel* txtHitpoints = nullptr;
    QLabel* txtMana = nullptr;
    QLabel* txtGold = nullptr;
    QCheckBox* chkHardcore = nullptr;
    GraphicalButton* Command1 = nullptr;
    GraphicalButton* Command2 = nullptr;
    GraphicalButton* cmdReRoll = nullptr;
    GraphicalButton* cmdKeep = nullptr;
    GraphicalButton* cmdClose = nullptr;
    // The last roll shown; none until the first.
    std::optional<newchar::RolledStats> rolled_;
};
