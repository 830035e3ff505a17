#pragma once
// The main menu: the hub between adventures. It shows the current character
// and the dungeons, and opens the character windows, the online window, the
// adventure, the help file and the About box. Every window it hides itself
// for shows it again when that window closes.
#include <QWidget>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class ClickLabel;
class GraphicalButton;

class frmMain : public QWidget {
    Q_OBJECT
public:
    // The one main menu, created (and loaded) on first use.
    static frmMain* Instance();
    static bool Exists();
    static void Destroy();

    // Shows the menu (not modally) and refreshes it as on every activation.
    void Show();

    // Public handlers other windows call.
    void cmdUnload_Click();
    void cmdHelp_Click();
    void cmdUpload_Click();

    void Show_Character_Stats();
    void Load_Dungeon_List();
    void Enable_Character_Buttons(bool enable);

    // Handlers of the window's controls.
    void Form_Activate();
    void cmbDungeon_Click();
    void cmdCreate_Click();
    void cmdLoad_Click();
    void cmdChange_Click();
    void cmdBegin_Click();
    void cmdClose_Click();
    void Image1_Click();

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    explicit frmMain(QWidget* parent = nullptr);
    void Form_Load();
    QWidget* BuildPanel();
    QWidget* BuildButtons();

    ClickLabel* Image1 = nullptr;
    QLabel* txtName = nullptr;
    QPlainTextEdit* txtDesc = nullptr;
    QLabel* txtstr = nullptr;
    QLabel* txtWis = nullptr;
    QLabel* txtInt = nullptr;
    QLabel* txtCon = nullptr;
    QLabel* txtDex = nullptr;
    QLabel* txtGold = nullptr;
    QLabel* txtArmor = nullptr;
    QLabel* txtLevel = nullptr;
    QLabel* txtExp = nullptr;
    QLabel* txtHitPoints = nullptr;
    QLabel* txtHitpointsMax = nullptr;
    QLabel* txtMana = nullptr;
    QLabel* txtManaMax = nullptr;
    QLabel* txtDeaths = nullptr;
    QComboBox* cmbDungeon = nullptr;
    QPlainTextEdit* txtDungeonDesc = nullptr;
    QLabel* lblHardcore = nullptr;
    GraphicalButton* cmdCreate = nullptr;
    GraphicalButton* cmdLoad = nullptr;
    GraphicalButton* cmdUnload = nullptr;
    GraphicalButton* cmdChange = nullptr;
    GraphicalButton* cmdUpload = nullptr;
    GraphicalButton* cmdBegin = nullptr;
    GraphicalButton* cmdHelp = nullptr;
    GraphicalButton* cmdClose = nullptr;
    bool activating_ = false;
};
