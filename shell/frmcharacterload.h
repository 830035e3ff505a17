#pragma once
// The character list: every stored character by name and level; loads the
// chosen one as the current character and deletes the others.
#include "shell/characterlist.h"

#include <QWidget>
#include <optional>
#include <vector>

class QLabel;
class QListWidget;
class GraphicalButton;

class frmCharacterLoad : public QWidget {
    Q_OBJECT
public:
    // Opens a fresh list window (not modally) and returns it.
    static frmCharacterLoad* Open();

    void Fill_Character_List();
    bool Load_Selected_Character();

    void cmdLoad_Click();
    void cmdDelete_Click();
    void cmdClose_Click();

protected:
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    explicit frmCharacterLoad(QWidget* parent = nullptr);
    // The entry of the row of that number after `repeat` others of it, as
    // the file holds it now; none when it is gone.
    std::optional<charlist::Entry> EntryOf(Int32 number, int repeat) const;
    // Asks the refusal's question; on Yes the list closes and the online
    // window opens at its login for the entry's user, with no character
    // loaded. True when it did.
    bool OfferLogin(const charlist::Entry& e, const QString& refusal);
    // The line under the list: the chosen row's whole reason.
    void ShowReason();
    // The list as wide as its longest row, the headings above it.
    void FitWidth();

    std::vector<charlist::Entry> entries_;
    QLabel* levelHeading_ = nullptr;
    QLabel* lblReason = nullptr;
    QListWidget* lstChar = nullptr;
    GraphicalButton* cmdLoad = nullptr;
    GraphicalButton* cmdDelete = nullptr;
    GraphicalButton* cmdClose = nullptr;
};
