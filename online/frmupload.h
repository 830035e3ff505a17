#pragma once
// The online window: the status log on the left and eight pages on the
// right, one shown at a time. Every online feature starts here. The rules
// live in UploadCore; this window mirrors them and owns the socket.
#include "online/characters.h"
#include "online/uploadview.h"

#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QtSocketControl;
struct AccountBox;

class frmUpload : public QWidget, public IUploadView, public ICharactersView {
    Q_OBJECT
public:
    // The one online window, created (and loaded) on first use; it deletes
    // itself when closed.
    static frmUpload* Instance();
    static bool Exists();

    // Buttons of features that plug in later (by control name); a button
    // with none does nothing.
    static void SetClickHandler(const QString& button, std::function<void()> handler);
    // The trading post window (page 5); without it page 5 says so.
    static void SetTradeOpener(std::function<QWidget*()> open);

    // The login page with the user's name filled in, the password next: how
    // the Load list has a waiting character settled, with none loaded.
    void LogInAs(const QString& user);

    // IUploadView
    void PrintStatus(const QString& text, Int32 color) override;
    void Set_Buttons(Int16 page) override;
    Int16 VisiblePage() const override;
    QString Text(const QString& control) const override;
    bool Checked(const QString& control) const override;
    void Lock_Frame(bool locked) override;
    void Unload_Online_Forms() override;

    // ICharactersView
    void ClearList(const QString& list) override;
    void AddListEntry(const QString& list, const QString& text, Int32 data) override;
    int ListCount(const QString& list) const override;
    int ListIndex(const QString& list) const override;
    void SetListIndex(const QString& list, int index) override;
    QString ListText(const QString& list, int index) const override;
    Int32 ListData(const QString& list, int index) const override;
    void RemoveListEntry(const QString& list, int index) override;
    void SetPlayersCaption(const QString& caption) override;
    void ShowPlayerRecord(const PlayerRecordText& record) override;
    void ShowUserRecord(const UserRecordText& record) override;
    void Return_To_Main_Menu() override;

    // Navigation buttons of the window itself.
    void cmdLogin_Click() { Set_Buttons(2); }
    void cmdNew_Click() { Set_Buttons(1); }
    void cmdExit_Click() { close(); }
    void cmdCloseNew_Click() { Set_Buttons(0); }
    void cmdEditUser_Click() { Set_Buttons(4); }
    void cmdCloseEdit_Click() { Set_Buttons(3); }
    void cmdCloseView_Click() { Set_Buttons(3); }
    void Command5_Click() { Set_Buttons(3); }
    void cmdViewUsers_Click() { Set_Buttons(7); }
    void cmdUserOptions_Click();

    // The buttons and operations whose rules live in the online core.
    void cmdSubmitLogin_Click();
    void cmdSubmitNew_Click();
    void cmdCloseLogin_Click();
    void cmdLogOff_Click();
    void cmdSubmitEdit_Click();
    void Disconnect();
    void Winsock1_Close();

    ~frmUpload() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    frmUpload();
    QGroupBox* BuildIntro();
    QGroupBox* BuildNewUser();
    QGroupBox* BuildLogin();
    QGroupBox* BuildMainOptions();
    QGroupBox* BuildEditUser();
    struct AccountForm {
        int page;
        QString caption, intro, footnote;
        const std::vector<AccountBox>& boxes;
        QCheckBox** check;
        QString checkName;
        QPlainTextEdit** bio;
        QString bioName;
        QPushButton* submit;
        QPushButton* back;
    };
    QGroupBox* BuildAccountForm(const AccountForm& form);
    QGroupBox* BuildPlayers();
    QGroupBox* BuildUsers();
    QGroupBox* Frame(int page, const QString& caption);
    QPushButton* Button(const QString& name, const QString& caption, std::function<void()> click,
                        const QString& tip = QString());
    QLineEdit* Box(int index, int maxLength, bool secret);
    QPlainTextEdit* Bio(const QString& name);
    QLineEdit* SearchBox(const QString& name);
    void GuardBox(QLineEdit* box, bool ageBox);
    void RefuseBar();
    void SetDefault(QPushButton* b);
    QListWidget* List(const QString& name) const;

    std::unique_ptr<QtSocketControl> Winsock1;
    QTextEdit* lblStatus = nullptr;
    std::array<QGroupBox*, 8> frIntro{};
    std::map<int, QLineEdit*> txtInfo;
    QPlainTextEdit* txtBio = nullptr;
    QPlainTextEdit* txtBio2 = nullptr;
    QCheckBox* chkView = nullptr;
    QCheckBox* chkView2 = nullptr;
    QLabel* txtCharacterName = nullptr;
    QListWidget* lstPlayers = nullptr;
    QListWidget* lstUsers = nullptr;
    QLineEdit* txtSearchPlayer = nullptr;
    QLineEdit* txtSearchUser = nullptr;
    std::array<QPushButton*, 8> defaultButton_{};
    QPushButton* default_ = nullptr;
    bool unloading_ = false;
};

// No online window, no plugged-in buttons. Rank 9: the windows go before
// the online rules are put back.
BM_PROGRAM_STATE_RESET(9, "online windows", ResetOnlineWindows)
