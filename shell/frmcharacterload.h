#pragma once
// The character list: every stored character by name and level; loads the
// chosen one as the current character and deletes the others.
#include <QWidget>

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

    QListWidget* lstChar = nullptr;
    GraphicalButton* cmdLoad = nullptr;
    GraphicalButton* cmdDelete = nullptr;
    GraphicalButton* cmdClose = nullptr;
};
