#include "online/characters.h"

#include "datastore/bmdb.h"
#include "model/bmerror.h"
#include "model/globals.h"
#include "model/item.h"
#include "model/msgbox.h"
#include "model/onlinestate.h"
#include "model/player.h"
#include "model/ruletables.h"
#include "model/spell.h"
#include "online/uploadcore.h"
#include "online/uploadview.h"
#include "protocol/codes.h"
#include "protocol/transfer.h"
#include "shell/programfolder.h"
#include "datastore/faultpoint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

namespace codes = wire::codes;

using online::Green;
using online::Red;
using online::White;
using online::Yellow;

namespace {
const QString kPlayers = QStringLiteral("lstPlayers");
const QString kUsers = QStringLiteral("lstUsers");
const QString kProcessing = QStringLiteral("PROCESSING, PLEASE WAIT...");
const QString kSelectPlayer = QStringLiteral("Please select a player.");
const QString kNoUser = QStringLiteral("Error in databse, could not find your username.");

QString N(qint64 v) { return QString::number(v); }

// The leading decimal number of a text, nothing when it starts with none.
std::optional<double> Leading(const QString& text) {
    static const QRegularExpression lead(QStringLiteral("^\\s*([-+]?(?:\\d+\\.?\\d*|\\.\\d+))"));
    const auto m = lead.match(text);
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).toDouble();
}
double Val(const QString& text) { return Leading(text).value_or(0.0); }

// Field n of a reply; a reply without it is malformed and goes to the
// dispatcher, which reports it.
QString Need(const wire::Fields& r, int n) {
    const auto f = r.Field(n);
    if (!f)
        throw BMError(ErrNum::TypeMismatch, QStringLiteral("reply %1 is cut short").arg(r.Code()),
                      QStringLiteral("Brindlemoor online"));
    return *f;
}
Int16 Count16(const wire::Fields& r, int n) { return num::CInt(Val(Need(r, n))); }
Int32 Number32(const wire::Fields& r, int n) { return num::CLng(Val(Need(r, n))); }

// A count the reply cannot hold is refused before anything is shown.
void NeedFields(const wire::Fields& r, int last) {
    if (last > r.Count()) Need(r, last);
}
}  // namespace

CharactersCore& Characters() {
    static CharactersCore core;
    return core;
}

void ResetCharacters() { Characters().Reset(); }

void CharactersCore::Reset() {
    view_ = nullptr;
    pendingTransfer_.reset();
}

void CharactersCore::Print(const QString& text, Int32 color) {
    if (Online().View()) Online().View()->PrintStatus(text, color);
}

// --- the upload record -------------------------------------------------------

QStringList chars::UploadCharacterRecord(clsPlayer& p) {
    QStringList f;
    f << N(p.OnlineID()) << p.PlayerName() << p.PlayerDesc() << N(p.Stren()) << N(p.Intel()) << N(p.Wisdom())
      << N(p.Con()) << N(p.Dex()) << N(p.Hitpoints()) << N(p.Mana()) << N(p.HitPointsMax()) << N(p.ManaMax())
      << N(p.Level()) << N(p.Exp()) << N(p.Gold()) << N(p.BankGold()) << N(p.HP_Regen()) << N(p.Attack_Speed())
      << N(p.Mana_Regen()) << N(p.DUNGEON()) << N(p.Drunk()) << N(p.Deaths()) << N(p.Wimpy()) << N(p.Donations())
      << N(p.Mantra1Max()) << N(p.Mantra2Max()) << N(p.Mantra3Max()) << N(p.Mantra4Max()) << N(p.Mantra5Max())
      << N(p.GuildExp()) << N(p.Spell_Energy()) << N(p.GuildExpGained()) << N(p.Kills()) << N(p.Race())
      << N(p.Sex()) << N(p.Dodge()) << N(p.Parry()) << N(p.CriticalStrike()) << N(p.IronSkin())
      << N(p.IronBreaker()) << N(p.Time()) << (p.Hardcore() ? QStringLiteral("True") : QStringLiteral("False"));
    f << N(p.Inventory_Count());
    if (p.Inventory_Count() > 0)
        for (const auto& item : p.Get_All_Inventory_Item()) {
            if (!item) continue;
            f << N(item->TypeNum()) << N(item->PrefixNum()) << N(item->SuffixNum()) << N(item->Use_Charge());
        }
    const int spells = p.Spells()->Count();
    f << N(spells);
    for (int i = 1; i <= spells; ++i) {
        const auto s = p.Spells()->Item(i);
        f << N(s->SpellNum()) << N(s->Level());
    }
    return f;
}

QString chars::PlayerEntry(const QString& name, const QString& level, bool withLead) {
    return (withLead ? QStringLiteral("Player Name: ") : QString()) + name + QStringLiteral("     Level: ") + level;
}

bool CharactersCore::Send_Character(int code) {
    // Send_Request refuses a record it cannot frame and a closed connection,
    // each with its own line; the pages then stay open.
    if (!Online().Send_Request(code, chars::UploadCharacterRecord(*CurrentPlayer()))) return false;
    Print(kProcessing, Green);
    if (Online().View()) Online().View()->Lock_Frame(true);
    return true;
}

// --- upload, transfer, retrieval ---------------------------------------------

bool CharactersCore::Refuse_Marked() {
    const auto& p = CurrentPlayer();
    if (!GameDB || !p || p->PlayerNum() == -1) return false;
    std::optional<clsBMDB::TransferState> state;
    try {
        state = GameDB->Transfer_State(p->PlayerNum());
    } catch (const BMError& e) {
        Print(QStringLiteral("The data file could not be read (%1): nothing was sent.").arg(e.Description()), Red);
        return true;
    }
    if (!state || !state->Marked()) return false;
    Print(QStringLiteral("%1 was sent for transfer and the online server's answer is not settled yet: it cannot be "
                         "sent again. Log in online as %2 to settle it.")
              .arg(state->PlayerName, state->MarkUser),
          Red);
    return true;
}

void CharactersCore::cmdUpload_Click() {
    if (Refuse_Marked()) return;
    Send_Character(codes::kUploadCharacter);
}

void CharactersCore::Reply_Upload_Player(const wire::Fields& r) {
    const QString marker = r.Text(2);
    if (marker == QLatin1String("#F")) {
        Print(r.Text(3), Red);
    } else if (marker == QLatin1String("#S")) {
        // Only a real online id may replace the character's: without one the
        // success line would be a lie and the next upload a new character.
        const std::optional<double> lead = Leading(r.Text(3));
        const double rounded = lead ? std::nearbyint(*lead) : 0.0;
        if (!lead || !(rounded >= 1.0 && rounded <= 2147483647.0)) {
            Print(QStringLiteral("The server's answer to the upload holds no online id: nothing was changed."), Red);
            if (Online().View()) Online().View()->Lock_Frame(false);
            return;
        }
        const Int32 id = num::CLng(rounded);
        CurrentPlayer()->SetOnlineID(id);
        if (GameDB) GameDB->Player_Update(CurrentPlayer());
        Print(QStringLiteral("New Player has been added to the Online Database"), Green);
    }
    if (Online().View()) Online().View()->Lock_Frame(false);
}

void CharactersCore::cmdTransfer_Click() {
    if (Refuse_Marked()) return;
    if (Online().UploadWarn == 0) {
        Print(QStringLiteral("The character will be uploaded and deleted from the local database. It is ") +
                  QStringLiteral("suggested that you use the Upload/Update button first to protect redundantly incase "
                                 "of any errors ") +
                  QStringLiteral("at this point. To proceed, click transfer again and the process will go through. You "
                                 "will be ") +
                  QStringLiteral("disconnected and returned to the Main Prompt afterwards. Use this at your own risk."),
              Red);
        Online().Send_Request(codes::kTransferCheck, {});
        return;
    }
    Send_Transfer();
}

// The character is marked in the data file before its record goes out, and
// the mark goes only with the server's answer: whatever ends the game or the
// connection in between, the next login asks the server whether the
// transfer was stored, so the character is never both here and there.
void CharactersCore::Send_Transfer() {
    const auto p = CurrentPlayer();
    const QStringList record = chars::UploadCharacterRecord(*p);
    if (!Online().Can_Send(codes::kTransferUpload, record)) return;
    const QString user = Online().UserName();
    if (!GameDB || p->PlayerNum() == -1 || user.isEmpty()) {
        Print(QStringLiteral("The character is not stored in the data file: nothing was sent."), Red);
        return;
    }
    const QString digest = transfer::Digest(record);
    QString why;
    if (!GameDB->Transfer_Mark(p->PlayerNum(), digest, user, &why)) {
        Print(why + QStringLiteral(" The character was not sent for transfer."), Red);
        return;
    }
    FaultPoint("Transfer.marked");
    if (!Online().Send_Request(codes::kTransferUpload, record)) {
        GameDB->Transfer_Unmark(p->PlayerNum(), digest);
        return;
    }
    FaultPoint("Transfer.sent");
    pendingTransfer_ = Pending{p->PlayerNum(), digest, user};
    Print(kProcessing, Green);
    if (Online().View()) Online().View()->Lock_Frame(true);
}

void CharactersCore::Reply_Transfer_Check(const wire::Fields& r) {
    const QString marker = r.Text(2);
    if (marker == QLatin1String("#F")) {
        Print(QStringLiteral("You already have a character uploaded for transfer, this can only be done 1 at a time."),
              White);
    } else if (marker == QLatin1String("#S")) {
        Print(QStringLiteral("Transfer is validated with online server, you may proceed."), White);
        Online().UploadWarn = num::True;
    }
    if (Online().View()) Online().View()->Lock_Frame(false);
}

void CharactersCore::Reply_Transfer_Upload(const wire::Fields& r) {
    const QString marker = r.Text(2);
    if (marker == QLatin1String("#F")) {
        // The server did not store it: the character is here alone.
        const std::optional<Pending> sent = std::exchange(pendingTransfer_, std::nullopt);
        Print(r.Text(3), Red);
        if (sent && GameDB && !GameDB->Transfer_Unmark(sent->playerNum, sent->digest))
            Print(QStringLiteral("The data file could not be written: the character stays marked as sent until you "
                                 "next log in online as %1.")
                      .arg(sent->user),
                  Red);
        if (Online().View()) Online().View()->Lock_Frame(false);
    } else if (marker == QLatin1String("#S")) {
        const std::optional<Pending> sent = std::exchange(pendingTransfer_, std::nullopt);
        FaultPoint("Transfer.answered");
        if (sent && GameDB) {
            // The character goes whole (its row, items and spells); when the
            // file refuses, its mark stays and the next login removes it.
            bool removed = false;
            try {
                const auto state = GameDB->Transfer_State(sent->playerNum);
                removed = !state || state->MarkDigest != sent->digest || GameDB->Player_Delete(sent->playerNum);
            } catch (const BMError&) {
            }
            if (!removed)
                Print(QStringLiteral("The data file could not be written: the character's copy here is removed when "
                                     "you next log in online as %1.")
                          .arg(sent->user),
                      Red);
        }
        if (Online().View()) Online().View()->Lock_Frame(false);
        if (view_) view_->Return_To_Main_Menu();
    }
}

void CharactersCore::Transfer_Unanswered() {
    const std::optional<Pending> sent = std::exchange(pendingTransfer_, std::nullopt);
    if (!sent) return;
    const QString name = CurrentPlayer()->PlayerName();
    if (view_) view_->Return_To_Main_Menu();
    MsgBox(QStringLiteral("The online server's answer to the transfer of %1 did not come. %1 stays in the data file, "
                          "marked as sent, and cannot be played until you log in online as %2 again: the server's "
                          "answer then settles where the character is.")
               .arg(name, sent->user));
}

// Our retrieval keeps the transfer on the server until the character is in
// the data file: a lost answer leaves it waiting for the next retrieval.
void CharactersCore::cmdRetrieve_Click() { Online().Send_Request(codes::kTransferRetrieveKept, {}); }

namespace {
// What the server sent for a record the data file refused, kept beside it;
// the red line that says so. False when it could not be kept either.
bool Keep_Refused(const QByteArray& message, const BMError& e, const QString& unkept,
                  const std::function<void(const QString&)>& print) {
    QString why;
    const QString kept = chars::Keep_Retrieved_Record(message, &why);
    if (kept.isEmpty()) {
        print(QStringLiteral("The character could not be retrieved (%1) and could not be kept either (%2): %3")
                  .arg(e.Description(), why, unkept));
        return false;
    }
    print(QStringLiteral("The character could not be retrieved (%1). What the server sent is kept in %2.")
              .arg(e.Description(), QDir::toNativeSeparators(kept)));
    return true;
}
}  // namespace

void CharactersCore::Reply_Transfer_Retrieve(const wire::Fields& r) {
    if (r.Text(2) != QLatin1String("#S")) {
        Print(QStringLiteral("There are no players to rerieve."), White);
        return;
    }
    try {
        if (!GameDB) throw BMError(ErrNum::ObjectRequired, QStringLiteral("no data file is open"));
        GameDB->Add_Player(wire::FromWire(r.Raw()));
    } catch (const BMError& e) {
        // The server has already let the character go: what it sent is the
        // only copy left, so it is kept as received.
        Keep_Refused(r.Raw(), e, QStringLiteral("the server has already released it, so it is lost."),
                     [this](const QString& line) { Print(line, Red); });
        return;
    }
    Print(QStringLiteral("Transfer completed, character recieved."), White);
}

void CharactersCore::Reply_Retrieve_Kept(const wire::Fields& r) {
    const QString marker = r.Text(2);
    if (marker == QLatin1String(transfer::kNotNow)) {
        Print(QStringLiteral("The online server could not hand the character out now: it stays waiting there. Please "
                             "try again later."),
              Red);
        return;
    }
    if (marker != QLatin1String(transfer::kYes)) {
        Print(QStringLiteral("There are no players to rerieve."), White);
        return;
    }
    FaultPoint("Retrieve.answered");
    const QString token = r.Text(3);
    if (!transfer::ParseToken(token)) Need(r, -1);
    // The record as reply 38 carries it: the token taken out.
    const QByteArray& raw = r.Raw();
    qsizetype at = -1;
    for (int bar = 0; bar < 3; ++bar) at = raw.indexOf('|', at + 1);
    const QByteArray message = QByteArray("38|#S|") + raw.mid(at + 1);
    const QString user = Online().UserName();
    bool added = false;
    try {
        if (!GameDB) throw BMError(ErrNum::ObjectRequired, QStringLiteral("no data file is open"));
        added = GameDB->Add_Transferred_Player(wire::FromWire(message), token, user);
    } catch (const BMError& e) {
        if (e.Number() != ErrNum::TypeMismatch) {
            // The file could not take it: the server keeps it until it can.
            Print(e.PlainWordsOr(QStringLiteral("The character could not be stored in the data file (%1).")) +
                      QStringLiteral(" The character stays waiting on the online server: retrieve it again "
                                     "once the data file can be written."),
                  Red);
            return;
        }
        // A record no data file can hold: once it is kept as text, the
        // server may let it go, or it would fill the user's transfer slot.
        if (Keep_Refused(message, e, QStringLiteral("it stays waiting on the online server."),
                         [this](const QString& line) { Print(line, Red); }))
            Online().Send_Request(codes::kTransferConfirm, {token});
        return;
    }
    FaultPoint("Retrieve.stored");
    Print(added ? QStringLiteral("Transfer completed, character recieved.")
                : QStringLiteral("This character had been received here already: the online server is told to let it "
                                 "go."),
          White);
    // Only now, with the character in the file, may the server let it go.
    Online().Send_Request(codes::kTransferConfirm, {token});
}

void CharactersCore::Reply_Transfer_Confirm(const wire::Fields& r) {
    if (r.Text(2) != QLatin1String(transfer::kYes)) return;  // asked again at the next login
    FaultPoint("Confirm.answered");
    if (GameDB) GameDB->Transfer_Confirmed(r.Text(3));
}

namespace {
// Every marked or received character of the file; nothing, and the red
// line printed, when the file cannot be read.
std::optional<std::vector<clsBMDB::TransferState>> Read_Transfer_States(
    const std::function<void(const QString&)>& print) {
    try {
        return GameDB->Transfer_States();
    } catch (const BMError& e) {
        print(QStringLiteral("The data file could not be read (%1): transfers are settled at a later login.")
                  .arg(e.Description()));
        return std::nullopt;
    }
}
}  // namespace

void CharactersCore::Settle_Transfers() {
    const QString user = Online().UserName();
    if (!GameDB || user.isEmpty()) return;
    const auto states = Read_Transfer_States([this](const QString& line) { Print(line, Red); });
    if (!states) return;
    for (const auto& s : *states) {
        if (s.Marked() && s.MarkUser == user) {
            // A copy received from a transfer of the very same record is told
            // apart from its own later transfer by the transfer's number.
            const auto from = transfer::ParseToken(s.ReceivedToken);
            const qint64 since = from && from->digest == s.MarkDigest ? from->number : 0;
            Online().Send_Request(codes::kTransferStatus, {s.MarkDigest, QString::number(since)});
        }
        if (!s.ReceivedToken.isEmpty() && !s.ReceivedConfirmed && s.ReceivedFrom == user)
            Online().Send_Request(codes::kTransferConfirm, {s.ReceivedToken});
    }
}

void CharactersCore::Reply_Transfer_Status(const wire::Fields& r) {
    const QString marker = r.Text(2);
    const QString digest = r.Text(3);
    const QString user = Online().UserName();
    if (!GameDB || digest.isEmpty()) return;
    const auto states = Read_Transfer_States([this](const QString& line) { Print(line, Red); });
    if (!states) return;
    for (const auto& s : *states) {
        if (s.MarkDigest != digest || s.MarkUser != user) continue;
        if (marker == QLatin1String(transfer::kYes)) {
            FaultPoint("Status.answered");
            if (GameDB->Player_Delete(s.PlayerNum))
                Print(QStringLiteral("%1 is on the online server (waiting for transfer, or retrieved elsewhere): its "
                                     "copy here was removed.")
                          .arg(s.PlayerName),
                      White);
            else
                Print(QStringLiteral("%1 is on the online server, but the data file could not be written: its copy "
                                     "here is removed at your next login.")
                          .arg(s.PlayerName),
                      Red);
        } else if (marker == QLatin1String(transfer::kNo)) {
            if (GameDB->Transfer_Unmark(s.PlayerNum, digest))
                Print(QStringLiteral("%1 never reached the online server's transfer: it is yours to play again.")
                          .arg(s.PlayerName),
                      White);
            else
                Print(QStringLiteral("%1 never reached the online server, but the data file could not be written: it "
                                     "stays marked until your next login.")
                          .arg(s.PlayerName),
                      Red);
        } else {
            Print(QStringLiteral("The online server could not tell now whether %1 reached it: it is asked again at "
                                 "your next login.")
                      .arg(s.PlayerName),
                  Red);
        }
    }
}

QString chars::Keep_Retrieved_Record(const QByteArray& message, QString* why) {
    const QString folder = GameDB && !GameDB->DBPath().isEmpty() ? QFileInfo(GameDB->DBPath()).absolutePath()
                                                                 : mdlMain::ProgramFolder();
    const QDir dir(folder);
    // The first free name: an earlier kept record is never overwritten.
    for (int n = 1; n <= 1000; ++n) {
        const QString path = dir.filePath(QStringLiteral("retrieved-character-%1.txt").arg(n));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (f.exists()) continue;
            if (why) *why = f.errorString();
            return QString();
        }
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const bool written = f.write(message) == message.size() && f.flush();
        f.close();
        if (written) return path;
        if (why) *why = f.errorString();
        f.remove();
        return QString();
    }
    if (why) *why = QStringLiteral("too many kept records in %1").arg(folder);
    return QString();
}

// --- lists ---------------------------------------------------------------------

void CharactersCore::cmdTopPlayers_Click() { Online().Send_Request(codes::kTopPlayers, {}); }
void CharactersCore::cmdTopHC_Click() { Online().Send_Request(codes::kTopPlayers, {QStringLiteral("#HC")}); }
void CharactersCore::cmdPlayerView_Click() { Online().Send_Request(codes::kUserCharacters, {}); }
void CharactersCore::cmdUsersOnline_Click() {
    if (view_) view_->ClearList(kUsers);
    Online().Send_Request(codes::kUsersOnline, {});
}

// A search by the text of its box; an empty box sends nothing.
void CharactersCore::Search(const QString& box, const QString& prompt, const QString& list, int code) {
    const QString text = Online().View() ? Online().View()->Text(box) : QString();
    if (text.isEmpty()) {
        Print(prompt, White);
        return;
    }
    if (view_) view_->ClearList(list);
    Online().Send_Request(code, {text});
}

void CharactersCore::cmdSearchUser_Click() {
    Search(QStringLiteral("txtSearchUser"),
           QStringLiteral("You must have type in the name of the user or a partial spelling."), kUsers, codes::kSearchUsers);
}

void CharactersCore::cmSearchPlayer_Click() {
    Search(QStringLiteral("txtSearchPlayer"),
           QStringLiteral("You must type in the name of the Player or a partial spelling."), kPlayers, codes::kSearchPlayers);
}

namespace {
// The shape of a list reply: its code, the list it fills, its lines, and
// how many fields each entry takes and how they are shown.
struct ListReply {
    int code;
    const char* list;
    const char* failure;
    const char* status;
    const char* title;  // nullptr: the page stays as it is
    bool players;       // name, id, level triples; else one name per entry
    int stride;         // fields per entry
    bool lead;          // "Player Name: " before the name
};
const ListReply kListReplies[] = {
    {codes::kUserCharacters, "lstPlayers", "There are no Players in the online database for the currently logged user.",
     " Player(s) Found. 10 Maximum.", "Players for Current User", true, 3, true},
    {codes::kTopPlayers, "lstPlayers", "There are no Players in the online database.", " Player(s) Found. 50 Maximum",
     "Top 50 Player Listing", true, 3, true},
    {codes::kSearchPlayers, "lstPlayers", "Search did not find any Players with that name.", " Player(s) Found. 50 Maximum.", nullptr,
     true, 3, false},
    {codes::kSearchUsers, "lstUsers", "No Users were found.", " User(s) Found. 50 Maximum.", nullptr, false, 1, false},
    {codes::kUsersOnline, "lstUsers", "No Users were found.", " User(s) Found. 50 Maximum.", nullptr, false, 2, false},
};
}  // namespace

void CharactersCore::Fill_List(const wire::Fields& r, int code) {
    const ListReply* shape = nullptr;
    for (const ListReply& l : kListReplies)
        if (l.code == code) shape = &l;
    if (!shape) return;
    IUploadView* page = Online().View();
    if (r.Text(2) != QLatin1String("#S")) {
        Print(QString::fromLatin1(shape->failure), Red);
        if (code == codes::kUserCharacters && page) page->Set_Buttons(6);
        return;
    }
    const Int16 n = Count16(r, 3);
    if (n < 0) Need(r, -1);
    NeedFields(r, 3 + shape->stride * n);
    Print(N(n) + QString::fromLatin1(shape->status), Yellow);
    if (shape->title) {
        if (view_) view_->SetPlayersCaption(QString::fromLatin1(shape->title));
        if (page) page->Set_Buttons(6);
    }
    if (!view_) return;
    const QString list = QString::fromLatin1(shape->list);
    for (int i = 1; i <= n; ++i) {
        const int at = 4 + shape->stride * (i - 1);
        if (shape->players)
            view_->AddListEntry(list, chars::PlayerEntry(r.Text(at), r.Text(at + 2), shape->lead), Number32(r, at + 1));
        else
            view_->AddListEntry(list, r.Text(at), 0);
    }
    if (view_->ListCount(list) > 0) view_->SetListIndex(list, 0);
}

void CharactersCore::Reply_User_Players(const wire::Fields& r) { Fill_List(r, codes::kUserCharacters); }
void CharactersCore::Reply_Top_Players(const wire::Fields& r) { Fill_List(r, codes::kTopPlayers); }
void CharactersCore::Reply_Search_Players(const wire::Fields& r) { Fill_List(r, codes::kSearchPlayers); }
void CharactersCore::Reply_Search_Users(const wire::Fields& r) { Fill_List(r, codes::kSearchUsers); }
void CharactersCore::Reply_Users_Online(const wire::Fields& r) { Fill_List(r, codes::kUsersOnline); }

// --- removal -------------------------------------------------------------------

void CharactersCore::cmdRemovePlayer_Click() {
    if (!view_ || view_->ListIndex(kPlayers) < 0) {
        Print(kSelectPlayer, White);
        return;
    }
    if (MsgBox(QStringLiteral("Do you wish to remove this character from the Online Database?"), box::Buttons::YesNo) !=
        box::Answer::Yes)
        return;
    // Read when the box closes: replies handled meanwhile may have changed the list.
    const int index = view_ ? view_->ListIndex(kPlayers) : -1;
    if (index < 0) return;
    Online().Send_Request(codes::kRemovePlayer, {N(view_->ListData(kPlayers, index))});
}

void CharactersCore::Reply_Remove_Player(const wire::Fields& r) {
    const QString marker = r.Text(2);
    if (marker == QLatin1String("#S")) {
        const Int32 id = Number32(r, 3);
        Print(QStringLiteral("Player has been removed."), Green);
        // The entry of the removed id, whatever is selected now.
        if (view_)
            for (int i = view_->ListCount(kPlayers) - 1; i >= 0; --i)
                if (view_->ListData(kPlayers, i) == id) {
                    view_->RemoveListEntry(kPlayers, i);
                    break;
                }
        const bool cleared = GameDB && GameDB->Reset_OnlineID(id);
        // The loaded character forgets it too, or its next save writes it back.
        if (CurrentPlayer() && id != 0 && CurrentPlayer()->OnlineID() == id) CurrentPlayer()->SetOnlineID(0);
        Print(cleared ? QStringLiteral("Local Player Updated.") : QStringLiteral("Local Player cannot be found."),
              Green);
    } else if (marker == QLatin1String("#F1")) {
        Print(QStringLiteral("You cannot remove this player, it is owned by a different user."), Red);
    } else if (marker == QLatin1String("#F2")) {
        Print(wire::RefusalCause(r).value_or(QStringLiteral("Error in Database, player cannot be found.")), Red);
    }
}

// --- records -------------------------------------------------------------------

void CharactersCore::cmdViewUserInfo_Click() { Online().Send_Request(codes::kOwnUserInfo, {}); }

void CharactersCore::cmdViewPlayer_Click() {
    const int index = view_ ? view_->ListIndex(kPlayers) : -1;
    Record_View_Player(index < 0 ? std::nullopt : std::optional<Int32>(view_->ListData(kPlayers, index)));
}

void CharactersCore::Record_View_Player(std::optional<Int32> onlineId) {
    if (!onlineId) {
        Print(kSelectPlayer, White);
        return;
    }
    Online().Send_Request(codes::kPlayerRecord, {N(*onlineId)});
}

void CharactersCore::cmdViewUser_Click() {
    const int index = view_ ? view_->ListIndex(kUsers) : -1;
    if (index < 0) {
        Print(QStringLiteral("Please select a User."), White);
        return;
    }
    Record_View_User(view_->ListText(kUsers, index));
}

void CharactersCore::Record_View_User(const QString& userName) { Online().Send_Request(codes::kViewUser, {userName}); }

void CharactersCore::Reply_Player_Record(const wire::Fields& r) {
    if (r.Text(2) != QLatin1String("#S")) {
        Print(r.Text(3), Red);
        return;
    }
    NeedFields(r, 40);
    const Int16 items = Count16(r, 40);
    if (items < 0) Need(r, -1);
    NeedFields(r, 40 + 3 * items);
    PlayerRecordText t;
    auto label = [&](const char* name, const QString& text) { t.labels.emplace_back(QString::fromLatin1(name), text); };
    label("lblName", r.Text(3));
    t.desc = r.Text(4);
    const char* const stats[] = {"lblStr", "lblInt", "lblWis", "lblCon", "lblDex", "lblHP", "lblMana",
                                 "lblHPMax", "lblManaMax", "lblLevel", "lblExp", "lblGold", "lblBankGold",
                                 "lblDeaths", "lblDonations", "lblMantra1", "lblMantra2", "lblMantra3",
                                 "lblMantra4", "lblMantra5", "lblGuildExp", "lblSpellEnergy", "lblUpdated",
                                 "lblUser", "lblRanking", "lblKills"};
    int at = 5;
    for (const char* s : stats) label(s, r.Text(at++));
    label("lblRace", mdlPublic::Race_Name(Count16(r, 31)));
    label("lblGender", r.Text(32) == QLatin1String("0") ? QStringLiteral("Male") : QStringLiteral("Female"));
    const char* const skills[] = {"lblDodge", "lblParry", "lblCriticalStrike", "lblIronSkin", "lblIronBreaker"};
    at = 33;
    for (const char* s : skills) label(s, mdlPublic::Skill_Rank_Title(Count16(r, at++)));
    label("lblTimePlayed", mdlPublic::Format_Play_Time(Number32(r, 38)));
    label("lblHardcore", r.Text(39) == QLatin1String("True") ? QStringLiteral("HARDCORE") : QString());
    if (items == 0) t.inventory << QStringLiteral("No Items");
    for (int i = 1; i <= items; ++i) {
        const int f = 41 + 3 * (i - 1);
        const Int32 type = Number32(r, f), prefix = Number32(r, f + 1), suffix = Number32(r, f + 2);
        t.inventory << (GameDB ? GameDB->Item_Get_Name(type, prefix, suffix) : QString());
    }
    t.caption = QStringLiteral("Viewing Player ") + r.Text(3) + QStringLiteral(" Rank #") + r.Text(29);
    if (view_) view_->ShowPlayerRecord(t);
}

void CharactersCore::Reply_View_User(const wire::Fields& r) {
    const QString marker = r.Text(2);
    UserRecordText t;
    auto label = [&](const char* name, const QString& text) { t.labels.emplace_back(QString::fromLatin1(name), text); };
    int first = 0;
    Int16 n = 0;
    if (marker == QLatin1String("#S1")) {
        NeedFields(r, 10);
        label("lblUser", r.Text(3));
        label("lblName", r.Text(5));
        label("lblEmail", r.Text(4));
        label("lblAge", r.Text(6));
        label("lblLogin", r.Text(9));
        t.bio = r.Text(7);
        n = Count16(r, 10);
        first = 11;
    } else if (marker == QLatin1String("#S2")) {
        NeedFields(r, 4);
        label("lblUser", r.Text(3));
        for (const char* l : {"lblName", "lblEmail", "lblAge", "lblLogin"}) label(l, QStringLiteral("Hidden"));
        t.bio = QStringLiteral("Hidden");
        n = Count16(r, 4);
        first = 5;
    } else {
        Print(kNoUser, Red);
        return;
    }
    if (n < 0) Need(r, -1);
    NeedFields(r, first - 1 + 3 * n);
    t.fillList = true;
    for (int i = 0; i < n; ++i) {
        const int at = first + 3 * i;
        t.players.emplace_back(chars::PlayerEntry(r.Text(at), r.Text(at + 2)), Number32(r, at + 1));
    }
    if (view_) view_->ShowUserRecord(t);
    if (n == 0) Print(QStringLiteral("This user has no Players uploaded."), Red);
}

void CharactersCore::Reply_Own_User_Info(const wire::Fields& r) {
    if (r.Text(2) != QLatin1String("#S")) {
        Print(QStringLiteral("Error in databse, could not find you username."), Red);
        return;
    }
    UserRecordText t;
    t.labels = {{QStringLiteral("lblUser"), r.Text(3)},
                {QStringLiteral("lblName"), r.Text(5)},
                {QStringLiteral("lblEmail"), r.Text(4)},
                {QStringLiteral("lblAge"), r.Text(6)},
                {QStringLiteral("lblLogin"), r.Text(10)}};
    t.bio = r.Text(8);
    if (view_) view_->ShowUserRecord(t);
}

void CharactersCore::InstallReplies() {
    UploadCore& o = Online();
    auto bind = [&o, this](int code, void (CharactersCore::*fn)(const wire::Fields&)) {
        o.SetReplyHandler(code, [this, fn](const wire::Fields& r) { (this->*fn)(r); });
    };
    bind(codes::kUploadCharacter, &CharactersCore::Reply_Upload_Player);
    bind(codes::kOwnUserInfo, &CharactersCore::Reply_Own_User_Info);
    bind(codes::kUserCharacters, &CharactersCore::Reply_User_Players);
    bind(codes::kPlayerRecord, &CharactersCore::Reply_Player_Record);
    bind(codes::kTopPlayers, &CharactersCore::Reply_Top_Players);
    bind(codes::kRemovePlayer, &CharactersCore::Reply_Remove_Player);
    bind(codes::kSearchUsers, &CharactersCore::Reply_Search_Users);
    bind(codes::kViewUser, &CharactersCore::Reply_View_User);
    bind(codes::kSearchPlayers, &CharactersCore::Reply_Search_Players);
    bind(codes::kUsersOnline, &CharactersCore::Reply_Users_Online);
    bind(codes::kTransferUpload, &CharactersCore::Reply_Transfer_Upload);
    bind(codes::kTransferCheck, &CharactersCore::Reply_Transfer_Check);
    bind(codes::kTransferRetrieve, &CharactersCore::Reply_Transfer_Retrieve);
    bind(codes::kTransferStatus, &CharactersCore::Reply_Transfer_Status);
    bind(codes::kTransferRetrieveKept, &CharactersCore::Reply_Retrieve_Kept);
    bind(codes::kTransferConfirm, &CharactersCore::Reply_Transfer_Confirm);
    o.SetSessionHooks([this] { Settle_Transfers(); }, [this] { Transfer_Unanswered(); });
}
