// The table of a transfer's stages (server/transferstates.h) walked row by
// row against a real server on loopback: each row's stage and condition are
// brought about, its request or event happens, and the answer and the stage
// after are the row's. server/README.md shows the same table.
#include "server_fixture.h"
#include "protocol/transfer.h"
#include "server/choices.h"
#include "server/transferstates.h"
#include "support/full_disk.h"
#include "support/qt_print.h"

#include <QCoreApplication>
#include <QFile>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <map>
#include <sys/ioctl.h>
#include <tuple>

using namespace srvtest;
using server::transfers::Does;
using server::transfers::Event;
using server::transfers::Reply;
using server::transfers::Stage;
using server::transfers::When;

namespace {

// The record Upload sends unless a walk passes another; the None/Confirm row also digests it to
// build a token for a transfer that was never stored.
const QStringList kMover = UploadRecord(0, "Mover", 7, 700, false, 2, 1);
// Far larger than the window of a peer that does not read: part of its
// reply stays unacknowledged.
const QStringList kHeavy = LargestRecord();

// One walk: a server of its own, its users ann and bob.
struct Walk {
    // Each walk gets a ServerFixture of its own, so no row sees another's transfers, hand-outs or
    // log. full is not owned, and Full() dereferences it, so only rows marked fullDisk may call
    // Full().
    explicit Walk(FullDisk* full = nullptr) : disk(full) {
        fx.CreateUser(QStringLiteral("ann"));
        fx.CreateUser(QStringLiteral("bob"));
        // The store's id for ann, needed by Transfer, CharacterCount and the other per-user
        // lookups below.
        annId = fx.store.UserByName(QStringLiteral("ann"))->id;
    }
    // A new connection of ann's; the server closes her one before.
    std::unique_ptr<Peer> Ann(int receiveBuffer = 0) {
        // A receiveBuffer of 0 takes Peer's default socket; a nonzero one, such as HeldPlain's
        // 2048, shrinks the window so that a large reply backs up at the server.
        auto p = receiveBuffer ? std::make_unique<Peer>(fx.Port(), receiveBuffer) : std::make_unique<Peer>(fx.Port());
        // EXPECT rather than ASSERT, since a gtest ASSERT cannot return a value from this
        // function; a failed login is recorded and the walk goes on.
        EXPECT_EQ(p->Login(QStringLiteral("ann"))->Text(2), QStringLiteral("#S"));
        return p;
    }
    // Uploads on a connection of its own, then takes number and digest from the store. Now(), the
    // tokens and the direct SQL updates all go by this number, which stays 0 until an upload.
    void Upload(const QStringList& record = kMover) {
        auto p = Ann();
        p->Send(36, record);
        EXPECT_EQ(p->Wait(36)->Text(2), QStringLiteral("#S"));
        number = fx.store.Transfer(annId)->number;
        digest = fx.store.Transfer(annId)->digest;
    }
    // An empty string stands for no answer at all, which is the one marker MarkersOf allows for
    // Reply::Nothing.
    static QString Answer(Peer& p, int code) {
        const auto r = p.Wait(code);
        return r ? r->Text(2) : QString();
    }
    // A kept hand-out's token, on a connection of its own.
    QString Kept() {
        auto p = Ann();
        p->Send(40);
        const auto r = p->Wait(40);
        return r && r->Text(2) == QStringLiteral("#S") ? r->Text(3) : QString();
    }
    // Sends request 41 on a new connection, so a confirm never shares a connection with the
    // retrieval that issued the token.
    QString Confirm(const QString& token) {
        auto p = Ann();
        p->Send(41, {token});
        return Answer(*p, 41);
    }
    Stage Now() { return fx.store.StageOf(number); }
    // qint64 keeps minutes * 60 * 1000 from overflowing int before it reaches the clock.
    void OfAge() { fx.clock->Advance(qint64{choices::kKeptHandOutAgeMinutes} * 60 * 1000); }
    // A plain retrieval of the heavy record whose reply is held on its way:
    // its peer reads nothing through a small window.
    std::unique_ptr<Peer> HeldPlain() {
        // The heavy record is larger than a 2048-byte window, and the peer stops reading before it
        // sends request 38. The server then cannot push the whole reply out, and the transfer
        // stays OnItsWay. The returned peer decides when the reply arrives, by ResumeReading, or
        // when the connection is cut, by Close.
        Upload(kHeavy);
        auto p = Ann(2048);
        p->StopReading();
        p->Send(38);
        EXPECT_TRUE(WaitFor([&] { return Now() == Stage::OnItsWay; }));
        return p;
    }
    // Requests sent to the held connection have been handled: a character
    // it uploads behind them is in the store.
    void Handled(Peer& p) {
        // Request 3 uploads a character behind whatever was sent before on p. Once the count grows
        // by one, every earlier request on that connection has been handled, and the stage read
        // after this reflects them.
        const int before = fx.store.CharacterCount(annId);
        p.Send(3, UploadRecord(0, "Marker"));
        EXPECT_TRUE(WaitFor([&] { return fx.store.CharacterCount(annId) == before + 1; }));
    }
    // A plain retrieval whose peer has read all of it and whose kernel has
    // acknowledged it to the server's.
    std::unique_ptr<Peer> ReadPlain() {
        // Unlike HeldPlain, the default window lets the whole reply arrive, so the answer can be
        // waited for directly.
        Upload();
        auto p = Ann();
        p->Send(38);
        EXPECT_EQ(Answer(*p, 38), QStringLiteral("#S"));
        // SIOCOUTQ gives the bytes still in a Linux socket's send queue, sent or not yet
        // acknowledged by the peer. The wait ends when no connected server socket has any left. A
        // socket whose ioctl fails does not hold the wait up.
        EXPECT_TRUE(WaitFor([&] {
            for (QTcpSocket* s : fx.server->findChildren<QTcpSocket*>()) {
                int unacknowledged = 0;
                if (s->state() == QAbstractSocket::ConnectedState &&
                    ioctl(static_cast<int>(s->socketDescriptor()), SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0)
                    return false;
            }
            return true;
        }));
        return p;
    }
    // One poll interval on the server's clock. The Acknowledged rows call it after ReadPlain so
    // that the server looks at the acknowledged reply.
    void Poll() { fx.clock->Advance(choices::kPlainReplyPollMs); }
    // Fills the disk under the fixture's directory, so the store's next write fails.
    void Full() { disk->Fill(fx.dir.path()); }
    bool Logged(const char* text) {
        // Polls until the whole log so far, joined into one text, contains the phrase.
        return WaitFor([&] { return fx.log.join(QLatin1Char('\n')).contains(QString::fromLatin1(text)); });
    }
    // The store's files as a crash at this moment leaves them.
    QString CrashCopy() {
        // Copies the main file and, if present, its "-wal" write-ahead log while the store is
        // still open. Committed writes can sit in the log before they reach the main file, so both
        // are needed to see what a crash would leave.
        const QString copy = crashDir.filePath(QStringLiteral("crashed.db"));
        for (const QString& part : {QString(), QStringLiteral("-wal")})
            if (QFile::exists(fx.StorePath() + part)) {
                EXPECT_TRUE(QFile::copy(fx.StorePath() + part, copy + part));
            }
        return copy;
    }
    // The stop, its time run out on the server's clock.
    bool Stopped() {
        bool stopped = false;
        // Stop only calls back once it is done. The loop moves the server's clock one poll step at
        // a time and pumps events, for the stop's whole allowance and one step more, since it uses
        // <=. It ends early once the callback has run.
        fx.server->Stop([&] { stopped = true; });
        for (int ms = 0; ms <= choices::kStopOutcomeSeconds * 1000 && !stopped; ms += choices::kPlainReplyPollMs) {
            Poll();
            QCoreApplication::processEvents();
        }
        // WaitFor covers a callback that comes only after events still queued when the clock loop
        // ended.
        return WaitFor([&] { return stopped; });
    }

    FullDisk* disk;
    ServerFixture fx;
    QTemporaryDir crashDir;
    // number stays 0 until an upload. Rows that never upload, such as None/Check, read the stage
    // of transfer 0.
    qint64 annId = 0, number = 0;
    QString digest;
};

// What a walk saw: the answer's marker (empty: none) and the stage after.
struct Seen {
    // Empty when no answer is expected or none arrived; MarkersOf(Reply::Nothing) accepts exactly
    // that.
    QString marker;
    Stage after;
};

using Scenario = std::function<Seen(Walk&)>;
// A walk is matched to a table step by stage, event and when together, so no two rows may share
// that triple.
struct Row {
    Stage stage;
    Event event;
    When when;
    // Only these rows get a FullDisk created in the test; Walk::Full on any other row would
    // dereference null.
    bool fullDisk;  // the walk's store can be filled
    Scenario run;
    // Only read when stage is Any. StartOf uses it as the expected stage after a step whose next
    // is Any, meaning the stage is left as it was.
    Stage anyFrom = Stage::None;  // for a row of any stage: the one the walk brings about
};

const Row kWalks[] = {
    {Stage::None, Event::Upload, When::Always, false, [](Walk& w) {
         auto p = w.Ann();
         p->Send(36, kMover);
         const QString m = Walk::Answer(*p, 36);
         w.number = w.fx.store.Transfer(w.annId)->number;
         return Seen{m, w.Now()};
     }},
    {Stage::Any, Event::Upload, When::Always, false, [](Walk& w) {
         // A second upload arrives while the first transfer still waits; the stage checked is the
         // first one's.
         w.Upload();
         auto p = w.Ann();
         p->Send(36, UploadRecord(0, "Second"));
         return Seen{Walk::Answer(*p, 36), w.Now()};
     }, Stage::Waiting},
    {Stage::None, Event::Check, When::Always, false, [](Walk& w) {
         auto p = w.Ann();
         p->Send(37);
         return Seen{Walk::Answer(*p, 37), w.Now()};
     }},
    {Stage::Any, Event::Check, When::Always, false, [](Walk& w) {
         w.Upload();
         auto p = w.Ann();
         p->Send(37);
         return Seen{Walk::Answer(*p, 37), w.Now()};
     }, Stage::Waiting},
    {Stage::None, Event::Plain, When::Always, false, [](Walk& w) {
         auto p = w.Ann();
         p->Send(38);
         return Seen{Walk::Answer(*p, 38), w.Now()};
     }},
    {Stage::Waiting, Event::Plain, When::PeerGone, false, [](Walk& w) {
         // Delivered holds until request 38 has gone out; Close then ends the connection before
         // the answer. The log line shows the server saw the close, and the marker is empty
         // because nothing was answered.
         w.Upload();
         auto p = w.Ann();
         p->Send(38);
         EXPECT_TRUE(p->Delivered());
         p->Close();  // gone before the server reads its request
         EXPECT_TRUE(w.Logged("closed before its retrieval was answered"));
         return Seen{QString(), w.Now()};
     }},
    {Stage::Waiting, Event::Plain, When::Always, false, [](Walk& w) {
         auto p = w.HeldPlain();
         // The stage is read while the reply is still held, before ResumeReading lets it arrive.
         const Stage after = w.Now();
         p->ResumeReading();
         return Seen{Walk::Answer(*p, 38), after};
     }},
    {Stage::Kept, Event::Plain, When::YoungKeptOut, false, [](Walk& w) {
         // The kept hand-out is younger than the age, so the plain request meets it.
         w.Upload();
         EXPECT_FALSE(w.Kept().isEmpty());
         auto p = w.Ann();
         p->Send(38);
         return Seen{Walk::Answer(*p, 38), w.Now()};
     }},
    {Stage::Kept, Event::Plain, When::PeerGone, false, [](Walk& w) {
         w.Upload();
         EXPECT_FALSE(w.Kept().isEmpty());
         // Aged past the kept age first, so the plain request is handled rather than refused, and
         // the peer then leaves.
         w.OfAge();
         auto p = w.Ann();
         p->Send(38);
         EXPECT_TRUE(p->Delivered());
         p->Close();
         EXPECT_TRUE(w.Logged("closed before its retrieval was answered"));
         return Seen{QString(), w.Now()};
     }},
    {Stage::Kept, Event::Plain, When::Always, false, [](Walk& w) {
         // HeldPlain inlined, since it uploads by itself and the kept hand-out must come between
         // the upload and the held plain request.
         w.Upload(kHeavy);
         EXPECT_FALSE(w.Kept().isEmpty());
         w.OfAge();
         auto p = w.Ann(2048);
         p->StopReading();
         p->Send(38);
         EXPECT_TRUE(WaitFor([&] { return w.Now() == Stage::OnItsWay; }));
         const Stage after = w.Now();
         p->ResumeReading();
         return Seen{Walk::Answer(*p, 38), after};
     }},
    {Stage::OnItsWay, Event::Plain, When::Always, false, [](Walk& w) {
         auto p = w.HeldPlain();
         // A second request 38 on the held connection. Handled proves it was processed before the
         // stage is read. The first Wait(38) gets the held reply, and the second gets the later
         // request's answer.
         p->Send(38);
         w.Handled(*p);
         const Stage after = w.Now();
         p->ResumeReading();
         EXPECT_EQ(Walk::Answer(*p, 38), QStringLiteral("#S"));
         return Seen{Walk::Answer(*p, 38), after};
     }},
    {Stage::Any, Event::Status, When::Always, false, [](Walk& w) {
         w.Upload();
         auto p = w.Ann();
         // Request 39 with the stored digest and "0" as its second field.
         p->Send(39, {w.digest, QStringLiteral("0")});
         return Seen{Walk::Answer(*p, 39), w.Now()};
     }, Stage::Waiting},
    {Stage::None, Event::Keep, When::Always, false, [](Walk& w) {
         auto p = w.Ann();
         p->Send(40);
         return Seen{Walk::Answer(*p, 40), w.Now()};
     }},
    {Stage::Waiting, Event::Keep, When::Always, false, [](Walk& w) {
         w.Upload();
         auto p = w.Ann();
         p->Send(40);
         return Seen{Walk::Answer(*p, 40), w.Now()};
     }},
    {Stage::Kept, Event::Keep, When::Repeat, false, [](Walk& w) {
         w.Upload();
         auto p = w.Ann();
         p->Send(40);
         // Both requests share one connection: the token must repeat, and the transfer keeps
         // exactly one hand-out row.
         const QString first = p->Wait(40)->Text(3);
         p->Send(40);
         const auto again = p->Wait(40);
         EXPECT_EQ(again->Text(3), first);
         EXPECT_EQ(w.fx.store.HandOuts(w.number).size(), 1u);
         return Seen{again->Text(2), w.Now()};
     }},
    {Stage::Kept, Event::Keep, When::Room, false, [](Walk& w) {
         w.Upload();
         // Two connections, two hand-outs, so the tokens must differ. Kept drops the marker, so
         // one is rebuilt from whether a token came back.
         const QString first = w.Kept();
         const QString second = w.Kept();
         EXPECT_NE(second, first);
         return Seen{second.isEmpty() ? QStringLiteral("#F") : QStringLiteral("#S"), w.Now()};
     }},
    {Stage::Kept, Event::Keep, When::OldestOfAge, false, [](Walk& w) {
         w.Upload();
         // Fills every place. OfAge then ages them all, so the next request may withdraw the
         // oldest.
         for (int i = 0; i < choices::kKeptHandOutsMax; ++i) w.Kept();
         w.OfAge();
         const QString newest = w.Kept();
         return Seen{newest.isEmpty() ? QStringLiteral("#F") : QStringLiteral("#S"), w.Now()};
     }},
    {Stage::Kept, Event::Keep, When::Always, false, [](Walk& w) {
         w.Upload();
         // Every place is taken and none is of age; the refusal's marker is what the row checks.
         for (int i = 0; i < choices::kKeptHandOutsMax; ++i) w.Kept();
         auto p = w.Ann();
         p->Send(40);
         return Seen{Walk::Answer(*p, 40), w.Now()};
     }},
    {Stage::OnItsWay, Event::Keep, When::Always, false, [](Walk& w) {
         auto p = w.HeldPlain();
         // The keep request waits behind the held plain reply. The plain reply is checked first,
         // then the keep's answer.
         p->Send(40);
         w.Handled(*p);
         const Stage after = w.Now();
         p->ResumeReading();
         EXPECT_EQ(Walk::Answer(*p, 38), QStringLiteral("#S"));
         return Seen{Walk::Answer(*p, 40), after};
     }},
    {Stage::None, Event::Confirm, When::Always, false, [](Walk& w) {
         // Nothing was uploaded, so transfer 999 with hand-out 1 names nothing stored.
         return Seen{w.Confirm(transfer::Token(999, transfer::Digest(kMover), 1)), w.Now()};
     }},
    {Stage::Waiting, Event::Confirm, When::EarlierToken, false, [](Walk& w) {
         w.Upload();
         // As a server before hand-outs were noted stored it.
         w.fx.store.Conn().Execute(QStringLiteral("UPDATE transfers SET earlier = 1 WHERE id = ?"), {w.number});
         return Seen{w.Confirm(transfer::Token(w.number, w.digest)), w.Now()};
     }},
    {Stage::Kept, Event::Confirm, When::TokenOpen, false, [](Walk& w) {
         w.Upload();
         return Seen{w.Confirm(w.Kept()), w.Now()};
     }},
    {Stage::Settled, Event::Confirm, When::TokenHolds, false, [](Walk& w) {
         w.Upload();
         const QString token = w.Kept();
         // The first confirm must take the transfer; the row checks what the same token hears a
         // second time.
         EXPECT_EQ(w.Confirm(token), QStringLiteral("#S"));
         return Seen{w.Confirm(token), w.Now()};
     }},
    {Stage::Settled, Event::Confirm, When::EarlierToken, false, [](Walk& w) {
         w.Upload();
         w.fx.store.Conn().Execute(QStringLiteral("UPDATE transfers SET earlier = 1 WHERE id = ?"), {w.number});
         // The same earlier-form token is confirmed twice; the second answer is the Settled one.
         EXPECT_EQ(w.Confirm(transfer::Token(w.number, w.digest)), QStringLiteral("#S"));
         return Seen{w.Confirm(transfer::Token(w.number, w.digest)), w.Now()};
     }},
    {Stage::Settled, Event::Confirm, When::TokenLost, false, [](Walk& w) {
         w.Upload();
         // Two hand-outs are issued and the newer one is confirmed, so the older one has lost the
         // transfer.
         const QString lost = w.Kept();
         EXPECT_EQ(w.Confirm(w.Kept()), QStringLiteral("#S"));
         return Seen{w.Confirm(lost), w.Now()};
     }},
    {Stage::Any, Event::Confirm, When::TokenWithdrawn, false, [](Walk& w) {
         w.Upload();
         const QString oldest = w.Kept();
         // Makes up the remaining places after the oldest, then ages them. The next hand-out can
         // then only be granted by withdrawing the oldest, whose confirm follows.
         for (int i = 1; i < choices::kKeptHandOutsMax; ++i) w.Kept();
         w.OfAge();
         EXPECT_FALSE(w.Kept().isEmpty());
         return Seen{w.Confirm(oldest), w.Now()};
     }, Stage::Kept},
    {Stage::Any, Event::Confirm, When::Always, false, [](Walk& w) {
         // A hand-out of bob's, its number below ann's newest.
         Peer bob(w.fx.Port());
         EXPECT_EQ(bob.Login(QStringLiteral("bob"))->Text(2), QStringLiteral("#S"));
         bob.Send(36, UploadRecord(0, "Bobs"));
         EXPECT_EQ(Walk::Answer(bob, 36), QStringLiteral("#S"));
         bob.Send(40);
         const auto bobs = transfer::ParseToken(bob.Wait(40)->Text(3));
         w.Upload();
         EXPECT_FALSE(w.Kept().isEmpty());
         // Ann's own number and digest, paired with bob's hand-out number.
         return Seen{w.Confirm(transfer::Token(w.number, w.digest, bobs->handOut)), w.Now()};
     }, Stage::Kept},
    {Stage::OnItsWay, Event::Acknowledged, When::StoreFails, true, [](Walk& w) {
         // The reply is fully acknowledged before the disk fills. The Poll that follows makes the
         // server try to write the release and fail, and it logs the retry.
         auto p = w.ReadPlain();
         w.Full();
         w.Poll();
         EXPECT_TRUE(w.Logged("tried again"));
         return Seen{QString(), w.Now()};
     }},
    {Stage::OnItsWay, Event::Acknowledged, When::Always, false, [](Walk& w) {
         auto p = w.ReadPlain();
         w.Poll();
         return Seen{QString(), w.Now()};
     }},
    {Stage::OnItsWay, Event::Cut, When::StoreFails, true, [](Walk& w) {
         // The disk fills while the reply is held, and the cut then makes the server write to a
         // full store.
         auto p = w.HeldPlain();
         w.Full();
         p->Close();
         EXPECT_TRUE(w.Logged("tried again"));
         return Seen{QString(), w.Now()};
     }},
    {Stage::OnItsWay, Event::Cut, When::Always, false, [](Walk& w) {
         auto p = w.HeldPlain();
         p->Close();
         EXPECT_TRUE(w.Logged("its connection ended first"));
         return Seen{QString(), w.Now()};
     }},
    {Stage::OnItsWay, Event::Deadline, When::StoreFails, true, [](Walk& w) {
         auto p = w.HeldPlain();
         w.Full();
         // Moves the clock past the deadline for a message of the largest size, so any held reply
         // has run out of time. WaitClosed shows the server ended the connection.
         w.fx.clock->Advance(choices::PlainReplyDeadlineMs(wire::kMaxMessageBytes));
         EXPECT_TRUE(w.Logged("tried again"));
         p->ResumeReading();
         EXPECT_TRUE(p->WaitClosed());
         return Seen{QString(), w.Now()};
     }},
    {Stage::OnItsWay, Event::Deadline, When::Always, false, [](Walk& w) {
         auto p = w.HeldPlain();
         w.fx.clock->Advance(choices::PlainReplyDeadlineMs(wire::kMaxMessageBytes));
         EXPECT_TRUE(w.Logged("not acknowledged in time"));
         p->ResumeReading();
         EXPECT_TRUE(p->WaitClosed());
         return Seen{QString(), w.Now()};
     }},
    {Stage::OnItsWay, Event::Stop, When::StoreFails, true, [](Walk& w) {
         auto p = w.HeldPlain();
         w.Full();
         // The stop runs out its time with the disk full; the log must name the transfer left
         // waiting.
         EXPECT_TRUE(w.Stopped());
         EXPECT_TRUE(w.Logged("is left waiting at the stop"));
         return Seen{QString(), w.Now()};
     }},
    {Stage::OnItsWay, Event::Stop, When::Always, false, [](Walk& w) {
         auto p = w.HeldPlain();
         EXPECT_TRUE(w.Stopped());
         return Seen{QString(), w.Now()};
     }},
    {Stage::Any, Event::Stop, When::Always, false, [](Walk& w) {
         // A stop while only a kept hand-out is out.
         w.Upload();
         EXPECT_FALSE(w.Kept().isEmpty());
         EXPECT_TRUE(w.Stopped());
         return Seen{QString(), w.Now()};
     }, Stage::Kept},
    {Stage::Any, Event::Crash, When::Always, false, [](Walk& w) {
         auto p = w.HeldPlain();
         // The copy is read through a raw connection, not a Store, so the stage read is the one
         // written on disk before any reopening logic.
         Connection crashed;
         crashed.OpenUnkeyed(w.CrashCopy());
         const auto q = crashed.Query(QStringLiteral("SELECT stage FROM transfers WHERE id = ?"), {w.number});
         // The stage column is an int cast straight to Stage.
         return Seen{QString(), static_cast<Stage>(q.rows.at(0).at(0).toInt())};
     }, Stage::OnItsWay},
    {Stage::OnItsWay, Event::Restart, When::Always, false, [](Walk& w) {
         auto p = w.HeldPlain();
         server::Store restarted;
         // Open returns notes. Reopening a store left OnItsWay must produce at least one.
         EXPECT_FALSE(restarted.Open(w.CrashCopy()).isEmpty());
         return Seen{QString(), restarted.StageOf(w.number)};
     }},
    {Stage::Any, Event::Restart, When::Always, false, [](Walk& w) {
         w.Upload();
         EXPECT_FALSE(w.Kept().isEmpty());
         server::Store restarted;
         // A store left with a kept hand-out reopens without any note.
         EXPECT_TRUE(restarted.Open(w.CrashCopy()).isEmpty());
         return Seen{QString(), restarted.StageOf(w.number)};
     }, Stage::Kept},
};

// The markers a row's answer may carry.
QStringList MarkersOf(Reply r) {
    // A StoredOrNot reply may be either "#S" or "#F", so both are accepted.
    switch (r) {
    case Reply::Nothing: return {QString()};
    case Reply::Yes:
    case Reply::Record:
    case Reply::Token: return {QStringLiteral("#S")};
    case Reply::No:
    case Reply::NoWithLine: return {QStringLiteral("#F")};
    case Reply::NotNow: return {QStringLiteral("#F1")};
    case Reply::Elsewhere: return {QStringLiteral("#F2")};
    case Reply::NotIssued: return {QStringLiteral("#F3")};
    case Reply::Withdrawn: return {QStringLiteral("#F4")};
    case Reply::StoredOrNot: return {QStringLiteral("#S"), QStringLiteral("#F")};
    }
    // Reached only for a value outside the enum; the empty list then matches no marker and the
    // test fails.
    return {};
}

// The stage a walk starts from.
Stage StartOf(const Row& w) { return w.stage == Stage::Any ? w.anyFrom : w.stage; }

}  // namespace

TEST(TransferStates, EveryRowOfTheTableHoldsAgainstTheServer) {
    int count = 0;
    const server::transfers::Step* steps = server::transfers::Steps(&count);
    // Keyed by the triple. If two walks share a key, the later one overwrites the earlier, and the
    // size check below catches it.
    std::map<std::tuple<Stage, Event, When>, const Row*> walks;
    for (const Row& w : kWalks) walks[{w.stage, w.event, w.when}] = &w;
    ASSERT_EQ(walks.size(), std::size(kWalks));
    for (int i = 0; i < count; ++i) {
        const auto& step = steps[i];
        // A step in the table that appears twice finds its walk already erased, and so fails as "a
        // row no walk tries".
        const auto found = walks.find({step.stage, step.event, step.when});
        // Lines i + 2 of the table text are taken as step i, passing over the two lines above the
        // first step. value() gives an empty line if the text is shorter.
        SCOPED_TRACE(server::transfers::Table().split(QLatin1Char('\n')).value(i + 2).toStdString());
        ASSERT_NE(found, walks.end()) << "a row no walk tries";
        const Row& row = *found->second;
        // Created only for rows that fill the disk, so other rows never touch a FullDisk.
        std::unique_ptr<FullDisk> disk = row.fullDisk ? std::make_unique<FullDisk>() : nullptr;
        Seen seen;
        QString log;
        {
            Walk w(disk.get());
            seen = row.run(w);
            if (disk) disk->Free();
            log = w.fx.log.join(QLatin1Char('\n'));
        }
        EXPECT_TRUE(MarkersOf(step.reply).contains(seen.marker)) << "answered \"" << seen.marker.toStdString() << "\"";
        EXPECT_EQ(seen.after, step.next == Stage::Any ? StartOf(row) : step.next) << log.toStdString();
        // Erased once checked, so whatever is left at the end are walks with no row in the table.
        walks.erase(found);
    }
    EXPECT_TRUE(walks.empty()) << "walks of rows the table does not have";
}

// Every stage an event can meet has a row that always holds, so the
// handlers always find one; a stage it cannot meet has none.
TEST(TransferStates, EveryStageAnEventMeetsHasARow) {
    using server::transfers::Meets;
    // Any is left out: Decide is asked about real stages only.
    const Stage stages[] = {Stage::None, Stage::Waiting, Stage::Kept, Stage::OnItsWay, Stage::Settled};
    // Steps through every event from Upload to Restart by integer value, which assumes the enum's
    // values in between are contiguous.
    for (int e = static_cast<int>(Event::Upload); e <= static_cast<int>(Event::Restart); ++e) {
        const auto event = static_cast<Event>(e);
        for (const Stage stage : stages) {
            SCOPED_TRACE(QStringLiteral("event %1, stage %2").arg(e).arg(static_cast<int>(stage)).toStdString());
            if (Meets(event, stage)) {
                // With no conditions given, Decide must find a row wherever the event can meet the
                // stage, and must throw std::logic_error wherever it cannot.
                EXPECT_NO_THROW(server::transfers::Decide(stage, event, {}));
            } else {
                EXPECT_THROW(server::transfers::Decide(stage, event, {}), std::logic_error);
            }
        }
    }
}

// server/README.md shows the table as the code holds it.
TEST(TransferStates, TheServersReadmeShowsTheTable) {
    // BM_SOURCE_DIR is a compile-time path to the source tree, so the README is read from the
    // sources, not from the build directory.
    QFile readme(QStringLiteral(BM_SOURCE_DIR "/server/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    // The whole generated table must appear verbatim; on failure the expected text is printed for
    // pasting into the README.
    EXPECT_TRUE(text.contains(server::transfers::Table())) << "the table as it should stand:\n"
                                                          << server::transfers::Table().toStdString();
}
