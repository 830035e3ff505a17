#pragma once
// Characters online: the upload and its record, the transfer to the server
// and the retrieval from it (online/transfers.cpp), the lists of characters
// and users, removal, and the records of one character and one user. Rules
// only; the online window and the two record windows show what they decide
// through ICharactersView.
#include "model/numeric.h"
#include "model/programstate.h"
#include "protocol/wire.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

class clsPlayer;

// What the player record window shows: labels by control name, the
// description, the inventory (sorted by the window) and the caption.
struct PlayerRecordText {
    std::vector<std::pair<QString, QString>> labels;
    QString desc;
    QStringList inventory;
    QString caption;
};

// What the user record window shows. With fillList false the window keeps
// the characters it lists.
struct UserRecordText {
    std::vector<std::pair<QString, QString>> labels;
    QString bio;
    bool fillList = false;
    std::vector<std::pair<QString, Int32>> players;  // entry text, online id
};

class ICharactersView {
public:
    virtual ~ICharactersView() = default;
    // The online window's lists by control name ("lstPlayers", "lstUsers");
    // an entry carries a 32-bit number as its item data.
    virtual void ClearList(const QString& list) = 0;
    virtual void AddListEntry(const QString& list, const QString& text, Int32 data) = 0;
    virtual int ListCount(const QString& list) const = 0;
    virtual int ListIndex(const QString& list) const = 0;  // -1 when none is selected
    virtual void SetListIndex(const QString& list, int index) = 0;
    virtual QString ListText(const QString& list, int index) const = 0;
    virtual Int32 ListData(const QString& list, int index) const = 0;
    virtual void RemoveListEntry(const QString& list, int index) = 0;
    // The caption of the players page.
    virtual void SetPlayersCaption(const QString& caption) = 0;
    // Shows (or refills and brings forward) the record windows.
    virtual void ShowPlayerRecord(const PlayerRecordText& record) = 0;
    virtual void ShowUserRecord(const UserRecordText& record) = 0;
    // After a transfer the server has taken: the main menu with no
    // character, the online window closed.
    virtual void Return_To_Main_Menu() = 0;
};

namespace chars {
// The character record of an upload (code 3) or a transfer (code 36): the
// fields after the code, "EOF" not included.
QStringList UploadCharacterRecord(clsPlayer& player);
// The players list entry: "Player Name: " name "     Level: " level, or
// without its lead for a name search.
QString PlayerEntry(const QString& name, const QString& level, bool withLead = true);
// Writes a received character message ("38|#S|...|", as the data store
// takes it) to a new file beside the data file; its path, or empty with
// the reason in why.
QString Keep_Retrieved_Record(const QByteArray& message, QString* why);
}  // namespace chars

class CharactersCore {
public:
    void SetView(ICharactersView* view) { view_ = view; }
    ICharactersView* View() const { return view_; }
    // Registers the reply handlers of these features with the online core.
    void InstallReplies();

    // Main options page.
    void cmdUpload_Click();
    void cmdTransfer_Click();
    void cmdRetrieve_Click();
    // The Online Trade Arena's page.
    void cmdShop_Click();
    void cmdTopPlayers_Click();
    void cmdTopHC_Click();
    void cmdPlayerView_Click();
    void cmdViewUserInfo_Click();
    // Players page.
    void cmSearchPlayer_Click();
    void cmdRemovePlayer_Click();
    void cmdViewPlayer_Click();
    // Users page.
    void cmdUsersOnline_Click();
    void cmdSearchUser_Click();
    void cmdViewUser_Click();
    // The record windows' buttons: the user record's selected character (if
    // any) and the player record's owner.
    void Record_View_Player(std::optional<Int32> onlineId);
    void Record_View_User(const QString& userName);

    // Reply handlers.
    void Reply_Upload_Player(const wire::Fields& r);
    void Reply_Transfer_Check(const wire::Fields& r);
    void Reply_Transfer_Upload(const wire::Fields& r);
    void Reply_Transfer_Retrieve(const wire::Fields& r);
    // The settling of transfers whose answers were lost: the status of a
    // marked character's transfer, the retrieval kept until confirmed, and
    // the confirm.
    void ReplyTransferStatus(const wire::Fields& r);
    void ReplyRetrieveKept(const wire::Fields& r);
    void ReplyTransferConfirm(const wire::Fields& r);

    // After a login: asks the server about every character marked under
    // this user, and confirms every transfer received under it whose
    // confirm was not answered.
    void SettleTransfers();
    // The connection or the window ended with the transfer's answer still
    // missing: the character, marked in the data file, is unloaded.
    void TransferUnanswered();
    void Reply_User_Players(const wire::Fields& r);
    void Reply_Top_Players(const wire::Fields& r);
    void Reply_Search_Players(const wire::Fields& r);
    void Reply_Search_Users(const wire::Fields& r);
    void Reply_Users_Online(const wire::Fields& r);
    void Reply_Remove_Player(const wire::Fields& r);
    void Reply_Player_Record(const wire::Fields& r);
    void Reply_View_User(const wire::Fields& r);
    void Reply_Own_User_Info(const wire::Fields& r);

    // The character whose transfer waits for the server's answer (its local
    // number), if any.
    std::optional<Int32> PendingTransfer() const {
        return pendingTransfer_ ? std::optional<Int32>(pendingTransfer_->playerNum) : std::nullopt;
    }

    void Reset();

private:
    void Print(const QString& text, Int32 color);
    // True (after a red line) when the loaded character's transfer is not
    // settled in the data file (sent and not answered, or retrieved and not
    // confirmed), or the file cannot tell: it is not sent, nor (with
    // trading) traded.
    bool RefuseUnsettled(bool trading = false);
    // True when the transfer, which takes the loaded character out of the
    // data file whole, would lose rows it cannot send (item rows its load
    // left out, trades not settled): one box says which, and nothing is sent.
    bool RefuseLosingRows();
    bool Send_Character(int code);
    // "PROCESSING, PLEASE WAIT..." and the pages locked until the answer.
    void ShowProcessing();
    void SendTransfer();
    // Sends the confirm of a retrieval stored here; should its answer not
    // come, a line says the character waits for it.
    void SendConfirm(const QString& token, const QString& name, const QString& user);
    // What a settling wrote to the data file: the line that says it is
    // done, or, when the file refused it, the red one that says what then.
    void PrintWritten(bool written, const QString& done, const QString& unwritten);
    void Fill_List(const wire::Fields& r, int code);
    void Search(const QString& box, const QString& prompt, const QString& list, int code);

    ICharactersView* view_ = nullptr;
    struct Pending {
        Int32 playerNum = 0;
        QString digest;
        QString user;
    };
    std::optional<Pending> pendingTransfer_;
};

CharactersCore& Characters();

BM_PROGRAM_STATE_RESET(8, "online characters", ResetCharacters)
