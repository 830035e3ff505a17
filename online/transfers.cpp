// Characters online moved between installations: the transfer to the
// server (marked in the data file before it goes), the retrieval kept on the
// server until it is stored here, and the settling of both at a login when
// an answer was lost.
#include "online/characters.h"

#include "datastore/bmdb.h"
#include "datastore/faultpoint.h"
#include "model/bmerror.h"
#include "model/globals.h"
#include "model/msgbox.h"
#include "model/player.h"
#include "online/replynumbers.h"
#include "online/uploadcore.h"
#include "online/uploadview.h"
#include "protocol/codes.h"
#include "protocol/transfer.h"
#include "shell/programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <optional>
#include <utility>

namespace codes = wire::codes;

using online::Red;
using online::White;

bool CharactersCore::RefuseUnsettled(bool trading) {
    const auto& p = CurrentPlayer();
    if (!GameDB || !p || p->PlayerNum() == -1) return false;
    std::optional<clsBMDB::TransferState> state;
    try {
        state = GameDB->TransferStateOf(p->PlayerNum());
    } catch (const BMError& e) {
        Print(QStringLiteral("The data file could not be read (%1): %2")
                  .arg(e.Description(), trading ? QStringLiteral("the Online Trade Arena was not opened.")
                                                : QStringLiteral("nothing was sent.")),
              Red);
        return true;
    }
    if (!state || !state->Unsettled()) return false;
    if (trading)
        Print(QStringLiteral("%1 waits for the online server to settle its transfer: it cannot trade until then. Log "
                             "in online as %2 to settle it.")
                  .arg(state->PlayerName, state->Marked() ? state->MarkUser : state->ReceivedFrom),
              Red);
    else if (state->Marked())
        Print(QStringLiteral("%1 was sent for transfer and the online server's answer is not settled yet: it cannot be "
                             "sent again. Log in online as %2 to settle it.")
                  .arg(state->PlayerName, state->MarkUser),
              Red);
    else
        Print(QStringLiteral("%1 was retrieved here and the online server has not yet confirmed that this copy is the "
                             "one: it cannot be sent. Log in online as %2 to settle it.")
                  .arg(state->PlayerName, state->ReceivedFrom),
              Red);
    return true;
}

bool CharactersCore::RefuseLosingRows() {
    const auto& p = CurrentPlayer();
    if (!GameDB || !p || p->PlayerNum() == -1) return false;
    std::vector<clsBMDB::TransferHold> holds;
    try {
        holds = GameDB->TransferHolds(p->PlayerNum());
    } catch (const BMError& e) {
        Print(QStringLiteral("The data file could not be read (%1): nothing was sent.").arg(e.Description()), Red);
        return true;
    }
    if (holds.empty()) return false;
    const QString name = clsBMDB::Called(p->PlayerName());
    // A box holds a few lines; the rest are counted.
    constexpr std::size_t kShown = 5;
    QString text = QStringLiteral("%1 cannot be sent for transfer: a transfer sends the items %1 carries and then "
                                  "takes %1 out of the data file whole, so these would be lost:")
                       .arg(name);
    bool trade = false;
    for (std::size_t i = 0; i < holds.size(); ++i) {
        trade = trade || holds[i].Trade;
        if (i < kShown) text += QStringLiteral("\n- ") + holds[i].Why;
    }
    if (holds.size() > kShown) text += QStringLiteral("\n- and %1 more").arg(holds.size() - kShown);
    text += QStringLiteral("\nNothing was sent; %1 stays in the data file as it is.").arg(name);
    if (trade) text += QStringLiteral(" The Online Trade Arena settles what waits at the trading post.");
    MsgBox(text, box::Buttons::OkOnly | box::Icon::Exclamation);
    return true;
}

void CharactersCore::cmdTransfer_Click() {
    if (Online().RefuseWithoutCharacter(QStringLiteral("send it for transfer")) || RefuseUnsettled() ||
        RefuseLosingRows())
        return;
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
    SendTransfer();
}

// The character is marked in the data file before its record goes out, and
// the mark goes only with the server's answer: whatever ends the game or the
// connection in between, the next login asks the server whether the
// transfer was stored, so the character is never both here and there.
void CharactersCore::SendTransfer() {
    const auto p = CurrentPlayer();
    const QStringList record = chars::UploadCharacterRecord(*p);
    if (!Online().CanSend(codes::kTransferUpload, record)) return;
    const QString user = Online().UserName();
    if (!GameDB || p->PlayerNum() == -1 || user.isEmpty()) {
        Print(QStringLiteral("The character is not stored in the data file: nothing was sent."), Red);
        return;
    }
    const QString digest = transfer::Digest(record);
    QString why;
    if (!GameDB->MarkTransfer(p->PlayerNum(), digest, user, &why)) {
        Print(why + QStringLiteral(" The character was not sent for transfer."), Red);
        return;
    }
    FaultPoint("Transfer.marked");
    if (!Online().Send_Request(codes::kTransferUpload, record)) {
        GameDB->UnmarkTransfer(p->PlayerNum(), digest);
        return;
    }
    FaultPoint("Transfer.sent");
    pendingTransfer_ = Pending{p->PlayerNum(), digest, user};
    ShowProcessing();
    // Past the deadline the pages open again and the character stays
    // marked: an answer that still comes settles it, or the next login
    // does. When the connection ends first, TransferUnanswered tells it.
    Online().AwaitAnswer(codes::kTransferUpload, [this](UploadCore::Missing missing) {
        if (missing != UploadCore::Missing::Deadline || !pendingTransfer_) return;
        Print(QStringLiteral("The online server did not answer the transfer of %1 in time. %1 stays in the data "
                             "file, marked as sent, and cannot be played until its answer comes or your next login "
                             "as %2 settles it.")
                  .arg(CurrentPlayer()->PlayerName(), pendingTransfer_->user),
              Red);
        if (Online().View()) Online().View()->Lock_Frame(false);
    });
}

void CharactersCore::Reply_Transfer_Check(const wire::Fields& r) {
    const QString marker = r.Text(2);
    if (const auto cause = wire::RefusalCause(r)) {
        // The server could not look (its store failed): its line says so.
        Print(*cause, Red);
    } else if (marker == QLatin1String("#F")) {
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
        if (sent && GameDB && !GameDB->UnmarkTransfer(sent->playerNum, sent->digest))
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
                const auto state = GameDB->TransferStateOf(sent->playerNum);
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

void CharactersCore::TransferUnanswered() {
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
void CharactersCore::cmdRetrieve_Click() {
    if (!Online().Send_Request(codes::kTransferRetrieveKept, {})) return;
    Online().AwaitAnswer(codes::kTransferRetrieveKept, [this](UploadCore::Missing) {
        Print(QStringLiteral("The online server did not answer the retrieval: nothing was received, and the character "
                             "stays waiting on the server. Retrieve it again later."),
              Red);
    });
}

namespace {
// What the server sent for a record the data file refused, kept beside it;
// the red line that says so. False when it could not be kept either.
bool KeepRefused(const QByteArray& message, const BMError& e, const QString& unkept,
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
        KeepRefused(r.Raw(), e, QStringLiteral("the server has already released it, so it is lost."),
                     [this](const QString& line) { Print(line, Red); });
        return;
    }
    Print(QStringLiteral("Transfer completed, character recieved."), White);
}

void CharactersCore::ReplyRetrieveKept(const wire::Fields& r) {
    const QString marker = r.Text(2);
    if (marker == QLatin1String(transfer::kNotNow)) {
        Print(QStringLiteral("The online server could not hand the character out now: it stays waiting there. Please "
                             "try again later."),
              Red);
        return;
    }
    if (marker != QLatin1String(transfer::kYes)) {
        // A line of the server's says why it would not hand the character out.
        const QString why = marker == QLatin1String(transfer::kNo) ? r.Text(3) : QString();
        if (why.isEmpty())
            Print(QStringLiteral("There are no players to rerieve."), White);
        else
            Print(why, Red);
        return;
    }
    FaultPoint("Retrieve.answered");
    const QString token = r.Text(3);
    if (!transfer::ParseToken(token))
        throw replynumbers::BadField(r, 3, QStringLiteral("\"%1\" is no transfer token").arg(token));
    // The record as reply 38 carries it: the token taken out.
    const QByteArray& raw = r.Raw();
    qsizetype at = -1;
    for (int bar = 0; bar < 3; ++bar) at = raw.indexOf('|', at + 1);
    const QByteArray message = QByteArray("38|#S|") + raw.mid(at + 1);
    const QString user = Online().UserName();
    bool added = false;
    // The same transfer stored here from an earlier hand-out (its confirm
    // lost): that copy's token is confirmed, never a second copy stored.
    QString confirm = token;
    try {
        if (!GameDB) throw BMError(ErrNum::ObjectRequired, QStringLiteral("no data file is open"));
        added = GameDB->AddTransferredPlayer(wire::FromWire(message), token, user, &confirm);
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
        if (KeepRefused(message, e, QStringLiteral("it stays waiting on the online server."),
                         [this](const QString& line) { Print(line, Red); }))
            Online().Send_Request(codes::kTransferConfirm, {token});
        return;
    }
    FaultPoint("Retrieve.stored");
    if (!added)
        Print(QStringLiteral("This character had been received here already: the online server is told to let it go."),
              White);
    else if (Online().AnswerCameLate())
        // The deadline's line said nothing had come.
        Print(QStringLiteral("The online server's answer to the retrieval came after all: the character was received "
                             "and stored here."),
              White);
    else
        Print(QStringLiteral("Transfer completed, character recieved."), White);
    // Only now, with the character in the file, may the server let it go;
    // until it says this copy is the one, the character is not played.
    SendConfirm(confirm, r.Text(4), user);
}

void CharactersCore::SendConfirm(const QString& token, const QString& name, const QString& user) {
    if (!Online().Send_Request(codes::kTransferConfirm, {token})) return;
    Online().AwaitAnswer(codes::kTransferConfirm, [this, name, user](UploadCore::Missing) {
        Print(QStringLiteral("%1 waits for the online server's confirmation that this copy is the one, and cannot be "
                             "played until then. Log in online as %2 again to settle it.")
                  .arg(name, user),
              Red);
    });
}

void CharactersCore::PrintWritten(bool written, const QString& done, const QString& unwritten) {
    if (written)
        Print(done, White);
    else
        Print(unwritten, Red);
}

namespace {
// Every marked or received character of the file; nothing, and the red
// line printed, when the file cannot be read.
std::optional<std::vector<clsBMDB::TransferState>> ReadTransferStates(
    const std::function<void(const QString&)>& print) {
    try {
        return GameDB->TransferStates();
    } catch (const BMError& e) {
        print(QStringLiteral("The data file could not be read (%1): transfers are settled at a later login.")
                  .arg(e.Description()));
        return std::nullopt;
    }
}
}  // namespace

// The server's word on a retrieval stored here: this copy is the one (it
// plays), another installation's is or the server withdrew this one (this
// one goes, whole), or it cannot tell now or does not know it (it stays as
// it is, asked about at the next login).
void CharactersCore::ReplyTransferConfirm(const wire::Fields& r) {
    const QString marker = r.Text(2);
    const QString token = r.Text(3);
    if (!GameDB || token.isEmpty()) return;
    if (marker == QLatin1String(transfer::kYes)) FaultPoint("Confirm.answered");
    const auto states = ReadTransferStates([this](const QString& line) { Print(line, Red); });
    if (!states) return;
    for (const auto& s : *states) {
        if (s.ReceivedToken != token || !s.AwaitingConfirm()) continue;
        if (marker == QLatin1String(transfer::kYes)) {
            PrintWritten(GameDB->TransferConfirmed(token),
                         QStringLiteral("%1 is yours to play here: the online server confirmed that it came to this "
                                        "installation.")
                             .arg(s.PlayerName),
                         QStringLiteral("The online server confirmed %1, but the data file could not be written: it "
                                        "is confirmed at your next login.")
                             .arg(s.PlayerName));
        } else if (marker == QLatin1String(transfer::kElsewhere)) {
            FaultPoint("Elsewhere.answered");
            PrintWritten(GameDB->Player_Delete(s.PlayerNum),
                         QStringLiteral("%1 went to another installation: its unconfirmed copy here was removed.")
                             .arg(s.PlayerName),
                         QStringLiteral("%1 went to another installation, but the data file could not be written: "
                                        "its unconfirmed copy here is removed at your next login.")
                             .arg(s.PlayerName));
        } else if (marker == QLatin1String(transfer::kWithdrawn)) {
            // The server no longer holds the character for this copy: it may
            // wait there still, or have gone to a copy confirmed since or to a
            // retrieval of a client without confirms.
            PrintWritten(GameDB->Player_Delete(s.PlayerNum),
                         QStringLiteral("%1's unconfirmed copy here was withdrawn by the online server and removed: %1 "
                                        "waits there still, unless it has been retrieved elsewhere since. "
                                        "Retrieve it again to play it here.")
                             .arg(s.PlayerName),
                         QStringLiteral("%1's unconfirmed copy here was withdrawn by the online server, but the data "
                                        "file could not be written: the copy is removed at your next login.")
                             .arg(s.PlayerName));
        } else if (marker == QLatin1String(transfer::kNotIssued)) {
            Print(QStringLiteral("The online server does not know the retrieval of %1 as one it handed to %2, so it "
                                 "cannot confirm it. Nothing was removed: %1 stays in the data file, not yet "
                                 "playable, and is asked about again at your next login.")
                      .arg(s.PlayerName, s.ReceivedFrom),
                  Red);
        } else {
            Print(QStringLiteral("The online server could not confirm the retrieval of %1 now: it is asked again at "
                                 "your next login.")
                      .arg(s.PlayerName),
                  Red);
        }
    }
}

void CharactersCore::SettleTransfers() {
    const QString user = Online().UserName();
    if (!GameDB || user.isEmpty()) return;
    const auto states = ReadTransferStates([this](const QString& line) { Print(line, Red); });
    if (!states) return;
    for (const auto& s : *states) {
        if (s.Marked() && s.MarkUser == user) {
            // A copy received from a transfer of the very same record is told
            // apart from its own later transfer by the transfer's number.
            const auto from = transfer::ParseToken(s.ReceivedToken);
            const qint64 since = from && from->digest == s.MarkDigest ? from->number : 0;
            Online().Send_Request(codes::kTransferStatus, {s.MarkDigest, QString::number(since)});
        }
        if (s.AwaitingConfirm() && s.ReceivedFrom == user) SendConfirm(s.ReceivedToken, s.PlayerName, user);
    }
}

void CharactersCore::ReplyTransferStatus(const wire::Fields& r) {
    const QString marker = r.Text(2);
    const QString digest = r.Text(3);
    const QString user = Online().UserName();
    if (!GameDB || digest.isEmpty()) return;
    const auto states = ReadTransferStates([this](const QString& line) { Print(line, Red); });
    if (!states) return;
    for (const auto& s : *states) {
        if (s.MarkDigest != digest || s.MarkUser != user) continue;
        if (marker == QLatin1String(transfer::kYes)) {
            FaultPoint("Status.answered");
            PrintWritten(GameDB->Player_Delete(s.PlayerNum),
                         QStringLiteral("%1 is on the online server (waiting for transfer, or retrieved elsewhere): "
                                        "its copy here was removed.")
                             .arg(s.PlayerName),
                         QStringLiteral("%1 is on the online server, but the data file could not be written: its "
                                        "copy here is removed at your next login.")
                             .arg(s.PlayerName));
        } else if (marker == QLatin1String(transfer::kNo)) {
            PrintWritten(GameDB->UnmarkTransfer(s.PlayerNum, digest),
                         QStringLiteral("%1 never reached the online server's transfer: it is yours to play again.")
                             .arg(s.PlayerName),
                         QStringLiteral("%1 never reached the online server, but the data file could not be "
                                        "written: it stays marked until your next login.")
                             .arg(s.PlayerName));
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
