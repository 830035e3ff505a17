// Where a transfer goes when it was handed out more than once: each
// retrieval kept until confirmed (request 40) gets a token of its own, the
// first confirm takes the transfer, and a plain retrieval (request 38) takes
// it once its peer has acknowledged its answer, unless a kept one went out
// first. Against a real server on loopback.
#include "server_fixture.h"
#include "datastore/faultpoint.h"
#include "protocol/transfer.h"
#include "server/choices.h"
#include "server/records.h"
#include "support/full_disk.h"
#include "support/qt_print.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QTcpSocket>
#include <cstring>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <gtest/gtest.h>

using namespace srvtest;

namespace {

struct Handouts : ::testing::Test {
    void SetUp() override {
        fx.CreateUser(QStringLiteral("ann"));
        fx.CreateUser(QStringLiteral("bob"));
        ann = std::make_unique<Peer>(fx.Port());
        ASSERT_EQ(ann->Login(QStringLiteral("ann"))->Text(2), QStringLiteral("#S"));
        annId = fx.store.UserByName(QStringLiteral("ann"))->id;
        ann->Send(36, record);
        ASSERT_EQ(ann->Wait(36)->Text(2), QStringLiteral("#S"));
        number = fx.store.Transfer(annId)->number;
    }
    // A fresh connection of ann's: the one before it is closed.
    Peer& AnnAgain() {
        ann = std::make_unique<Peer>(fx.Port());
        EXPECT_EQ(ann->Login(QStringLiteral("ann"))->Text(2), QStringLiteral("#S"));
        return *ann;
    }
    static QString Kept(Peer& p) {
        p.Send(40);
        const auto r = p.Wait(40);
        return r && r->Text(2) == QStringLiteral("#S") ? r->Text(3) : QString();
    }
    // The confirm's answer: its marker, and whether it carried the token.
    static QString Confirm(Peer& p, const QString& token) {
        p.Send(41, {token});
        const auto r = p.Wait(41);
        if (!r) return QStringLiteral("no answer");
        return r->Text(3) == token ? r->Text(2) : r->Text(2) + QStringLiteral(" without the token");
    }
    // The hand-out the transfer went to; 0 while it goes to none.
    qint64 ReleasedTo() { return fx.store.SettledTo(number); }
    int HandoutsOfTransfer() { return static_cast<int>(fx.store.HandOuts(number).size()); }
    // The transfer's hand-outs in each stage, in the order of the stages.
    std::vector<int> HandOutStages() {
        std::vector<int> n(5, 0);
        for (const auto& h : fx.store.HandOuts(number)) ++n.at(static_cast<std::size_t>(h.stage));
        return n;
    }
    int HandoutCount() {
        return fx.store.Conn().Query(QStringLiteral("SELECT count(*) FROM transfer_handouts")).rows[0][0].toInt();
    }
    // Pumps the event loop, the server's clock moving on one look at a
    // plain retrieval's reply at a time, until pred() holds.
    bool Until(const std::function<bool()>& pred) {
        return WaitFor([&] {
            fx.clock->Advance(choices::kPlainReplyPollMs);
            return pred();
        });
    }

    ServerFixture fx;
    std::unique_ptr<Peer> ann;
    qint64 annId = 0;
    const QStringList record = UploadRecord(0, "Mover", 7, 700, false, 2, 1);
    qint64 number = 0;
};

}  // namespace

// Two installations of ann's each retrieve the transfer, kept until
// confirmed: whichever confirms first holds it; every other confirm is told
// where it stands, and nothing is released twice.
TEST_F(Handouts, TheFirstConfirmTakesTheTransferAndEveryOtherIsToldWhereItStands) {
    const QString first = Kept(*ann);
    const QString second = Kept(AnnAgain());
    const auto a = transfer::ParseToken(first), b = transfer::ParseToken(second);
    ASSERT_TRUE(a && b) << (first + QLatin1Char(' ') + second).toStdString();
    ASSERT_NE(a->handOut, b->handOut);
    Peer bob(fx.Port());
    ASSERT_EQ(bob.Login(QStringLiteral("bob"))->Text(2), QStringLiteral("#S"));

    const QString otherDigest = transfer::Digest(UploadRecord(0, "Other"));
    const struct {
        const char* what;
        bool byBob;
        QString token;
        const char* marker;
    } cases[] = {
        {"the first hand-out", false, first, "#S"},
        {"the second hand-out", false, second, "#F2"},
        {"the first again, its answer lost", false, first, "#S"},
        {"a hand-out never issued", false, transfer::Token(a->number, a->digest, b->handOut + 100), "#F3"},
        {"a transfer never stored", false, transfer::Token(a->number + 100, a->digest, a->handOut), "#F3"},
        {"another record's digest", false, transfer::Token(a->number, otherDigest, a->handOut), "#F3"},
        {"no token at all", false, QStringLiteral("Mover"), "#F3"},
        {"another user's", true, first, "#F3"},
        {"another user's second", true, second, "#F3"},
        // The form an earlier server gave names no hand-out of this one's.
        {"the transfer's token of the earlier form", false, a->Transfer(), "#F3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Confirm(c.byBob ? bob : *ann, c.token), QString::fromLatin1(c.marker));
        EXPECT_EQ(ReleasedTo(), a->handOut);
        EXPECT_FALSE(fx.store.HasTransfer(annId));
    }
    EXPECT_EQ(Kept(*ann), QString());  // none waits
    ann->Send(38);
    EXPECT_EQ(ann->Wait(38)->Text(2), QStringLiteral("#F"));
}

// An installation that stored a kept retrieval is cut off before its confirm
// is read (a login of the same user elsewhere closes it); a client there
// asks with the plain request, which has no confirm: it hears that nothing
// waits, so the copy stored is the one, and its confirm takes the transfer.
// With no kept hand-out out, the plain request takes it.
TEST_F(Handouts, APlainRetrievalTakesATransferOnlyWhileNoKeptHandOutOfItIsOut) {
    const QString token = Kept(*ann);
    ASSERT_FALSE(token.isEmpty());
    Peer& plain = AnnAgain();
    plain.Send(38);
    const auto refused = plain.Wait(38);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->Text(2), QStringLiteral("#F"));
    EXPECT_TRUE(fx.store.HasTransfer(annId));
    EXPECT_EQ(Confirm(AnnAgain(), token), QStringLiteral("#S"));
    EXPECT_EQ(ReleasedTo(), transfer::ParseToken(token)->handOut);

    ann->Send(36, record);
    ASSERT_EQ(ann->Wait(36)->Text(2), QStringLiteral("#S"));
    number = fx.store.Transfer(annId)->number;
    Peer& again = AnnAgain();
    again.Send(38);
    const auto r = again.Wait(38);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Text(2), QStringLiteral("#S"));
    EXPECT_EQ(r->Text(3), QStringLiteral("Mover"));
    ASSERT_TRUE(Until([&] { return !fx.store.HasTransfer(annId); }));
    EXPECT_NE(ReleasedTo(), 0);
    EXPECT_EQ(Kept(*ann), QString());
}

// A confirm with a token of the form an earlier server gave,
// "<number>-<digest>", which anyone of the user's finds with request 39: it
// names no hand-out of a transfer this server stored, nor of one with a
// hand-out of this server's, whoever sends it; the transfer stays where it is.
TEST_F(Handouts, AConfirmOfTheEarlierFormTakesNoTransferOfThisServers) {
    const QString older = transfer::Token(number, fx.store.Transfer(annId)->digest);
    Peer bob(fx.Port());
    ASSERT_EQ(bob.Login(QStringLiteral("bob"))->Text(2), QStringLiteral("#S"));
    enum class Before { Nothing, AKeptHandOut, ItsConfirm };
    const struct {
        const char* what;
        Before before;
        bool byBob;
        const char* marker;
    } cases[] = {
        {"from a connection that never retrieved", Before::Nothing, false, "#F3"},
        {"by another user", Before::Nothing, true, "#F3"},
        {"while a kept hand-out waits for its confirm", Before::AKeptHandOut, false, "#F3"},
        {"by another user, a kept hand-out out", Before::AKeptHandOut, true, "#F3"},
        {"once the kept hand-out is confirmed", Before::ItsConfirm, false, "#F3"},
    };
    QString token;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.before == Before::AKeptHandOut && token.isEmpty()) token = Kept(*ann);
        if (c.before == Before::ItsConfirm) {
            ASSERT_EQ(Confirm(*ann, token), QStringLiteral("#S"));
        }
        const bool waiting = fx.store.HasTransfer(annId);
        const qint64 releasedTo = ReleasedTo();
        EXPECT_EQ(Confirm(c.byBob ? bob : AnnAgain(), older), QString::fromLatin1(c.marker));
        EXPECT_EQ(fx.store.HasTransfer(annId), waiting);
        EXPECT_EQ(ReleasedTo(), releasedTo);
    }
    EXPECT_EQ(ReleasedTo(), transfer::ParseToken(token)->handOut);
}

// Request 40 over and over: on one connection it is the same hand-out, with
// no row of its own; from ever new connections of the user the transfer
// holds a few at once. One more is refused with the server's line, writing
// nothing, until the oldest is of age: then that one is withdrawn (its
// confirm hears so while the character still waits) and the new one gets
// its place. Each hand-out keeps a row of its own, its stage in it, and
// nothing else adds one. Another user is served all the while.
TEST_F(Handouts, KeptHandOutsAreBoundedAndEachKeepsItsStage) {
    // Ann's installations retrieve it ten minutes apart, the first half a
    // minute past a whole minute.
    const QDateTime start = fx.clock->Utc();
    ASSERT_EQ(start.time().second(), 0);
    fx.clock->Advance(30 * 1000);
    const QString first = Kept(*ann);
    ASSERT_FALSE(first.isEmpty());
    for (int i = 0; i < 300; ++i) ann->Send(40);
    for (int i = 0; i < 300; ++i) {
        const auto r = ann->Wait(40);
        ASSERT_TRUE(r) << i;
        ASSERT_EQ(r->Text(3), first) << i;
    }
    EXPECT_EQ(HandoutCount(), 1);
    Peer bob(fx.Port());
    ASSERT_EQ(bob.Login(QStringLiteral("bob"))->Text(2), QStringLiteral("#S"));
    bob.Send(6);
    EXPECT_TRUE(bob.Wait(6));

    constexpr qint64 kMinute = 60 * 1000;
    QStringList tokens{first};
    for (int i = 1; i < choices::kKeptHandOutsMax; ++i) {
        fx.clock->Advance(10 * kMinute);
        tokens << Kept(AnnAgain());
        ASSERT_FALSE(tokens.last().isEmpty());
    }
    EXPECT_EQ(HandoutCount(), choices::kKeptHandOutsMax);

    // The line names the moment the oldest is of age, to the minute after it.
    const auto told = [&](int minutesAfterStart) {
        return QString::fromLatin1(choices::kTransferHandedOut)
            .arg(QStringLiteral("Mover"), QString::number(choices::kKeptHandOutsMax),
                 start.addSecs(minutesAfterStart * 60).toString(QString::fromLatin1(choices::kDateFormat)));
    };
    const qint64 age = choices::kKeptHandOutAgeMinutes * kMinute;
    const struct {
        const char* what;
        qint64 advance;  // the clock moves on first
        QString refused;  // the line, or empty: a hand-out of its own
    } steps[] = {
        {"every place taken, none of age", 0, told(choices::kKeptHandOutAgeMinutes + 1)},
        {"a second before the oldest is of age", age - 30 * kMinute - 1000, told(choices::kKeptHandOutAgeMinutes + 1)},
        {"the oldest of age", 1000, QString()},
        {"at once again: the next is not of age", 0, told(choices::kKeptHandOutAgeMinutes + 11)},
        {"the next of age", 10 * kMinute, QString()},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        fx.clock->Advance(step.advance);
        const int rows = HandoutCount();
        Peer& p = AnnAgain();
        p.Send(40);
        const auto r = p.Wait(40);
        ASSERT_TRUE(r);
        if (step.refused.isEmpty()) {
            ASSERT_EQ(r->Text(2), QStringLiteral("#S"));
            tokens << r->Text(3);
        } else {
            EXPECT_EQ(r->Text(2), QStringLiteral("#F"));
            EXPECT_EQ(r->Text(3), step.refused);
            EXPECT_EQ(r->Count(), 3);
        }
        EXPECT_EQ(HandoutCount(), rows + (step.refused.isEmpty() ? 1 : 0));
        EXPECT_EQ(HandOutStages()[0], choices::kKeptHandOutsMax);
        EXPECT_TRUE(fx.store.HasTransfer(annId));
    }
    EXPECT_EQ(tokens.size(), QSet<QString>(tokens.begin(), tokens.end()).size());
    const qsizetype withdrawn = tokens.size() - choices::kKeptHandOutsMax;
    ASSERT_EQ(withdrawn, 2);
    for (qsizetype i = 0; i < withdrawn; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Confirm(*ann, tokens[i]), QStringLiteral("#F4"));
        EXPECT_TRUE(fx.store.HasTransfer(annId));
    }
    EXPECT_EQ(Confirm(*ann, tokens[withdrawn]), QStringLiteral("#S"));
    // Open, on its way, holds, lost, withdrawn.
    EXPECT_EQ(HandOutStages(), (std::vector<int>{0, 0, 1, choices::kKeptHandOutsMax - 1, static_cast<int>(withdrawn)}));
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Confirm(*ann, tokens[i]),
                  QString::fromLatin1(i < withdrawn ? "#F4" : i == withdrawn ? "#S" : "#F2"));
    }
    EXPECT_EQ(Confirm(*ann, transfer::Token(number, transfer::ParseToken(first)->digest,
                                            transfer::ParseToken(tokens.last())->handOut + 1)),
              QStringLiteral("#F3"));
}

// An installation that never confirms its kept retrieval keeps the
// character from a plain client for a while only: the plain request is
// refused while a kept hand-out of the transfer is younger than the age, on
// the server's clock, and once every one is of age it takes the character.
// The kept ones are withdrawn for it: their confirms hear so.
TEST_F(Handouts, APlainRetrievalWaitsUntilEveryKeptHandOutIsOfAge) {
    const qint64 age = choices::kKeptHandOutAgeMinutes * 60 * 1000;
    const struct {
        const char* what;
        qint64 advance;  // the clock moves on first
        int code;        // 40 kept until confirmed, 38 plain
        const char* marker;
    } steps[] = {
        {"a kept retrieval", 0, 40, "#S"},
        {"a plain one at once", 0, 38, "#F"},
        {"a second kept retrieval half the age on", age / 2, 40, "#S"},
        {"a plain one as the first is of age", age / 2, 38, "#F"},
        {"a second before the second is", age / 2 - 1000, 38, "#F"},
        {"every one of age", 1000, 38, "#S"},
    };
    QStringList tokens;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        fx.clock->Advance(step.advance);
        Peer& p = AnnAgain();
        p.Send(step.code);
        const auto r = p.Wait(step.code);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->Text(2), QString::fromLatin1(step.marker));
        if (step.code == 40) tokens << r->Text(3);
        if (step.code == 38 && r->Text(2) == QStringLiteral("#S")) {
            EXPECT_EQ(r->Text(3), QStringLiteral("Mover"));
            ASSERT_TRUE(Until([&] { return !fx.store.HasTransfer(annId); }));
        } else {
            EXPECT_TRUE(fx.store.HasTransfer(annId));
        }
    }
    const qint64 plain = ReleasedTo();
    EXPECT_NE(plain, 0);
    ASSERT_EQ(tokens.size(), 2);
    for (const QString& token : tokens) {
        SCOPED_TRACE(token.toStdString());
        EXPECT_NE(transfer::ParseToken(token)->handOut, plain);
        EXPECT_EQ(Confirm(AnnAgain(), token), QStringLiteral("#F4"));
    }
    EXPECT_EQ(ReleasedTo(), plain);
    EXPECT_EQ(HandOutStages(), (std::vector<int>{0, 0, 1, 0, 2}));
}

// A plain retrieval takes the transfer only once its peer has acknowledged
// every byte of the answer: a peer that resets its connection before that,
// or sits on it past the deadline (which ends the connection), leaves the
// transfer waiting; one that reads takes it. The answer is larger than the
// window of a peer that does not read, so part of it waits unacknowledged
// in the server's kernel.
TEST_F(Handouts, APlainRetrievalTakesTheTransferOnceItsPeerAcknowledgedAllOfIt) {
    enum class Way { Reads, ResetsFirst, SitsPastTheDeadline };
    const struct {
        const char* what;
        Way way;
    } ways[] = {{"the peer resets before acknowledging", Way::ResetsFirst},
                {"the peer sits on it past the deadline", Way::SitsPastTheDeadline},
                {"the peer reads it", Way::Reads}};
    const QStringList big = UploadRecord(0, "Heavy", 7, 700, false, 300, 90);
    ASSERT_EQ(Confirm(*ann, Kept(*ann)), QStringLiteral("#S"));
    for (const auto& w : ways) {
        SCOPED_TRACE(w.what);
        Peer& owner = AnnAgain();
        owner.Send(36, big);
        ASSERT_EQ(owner.Wait(36)->Text(2), QStringLiteral("#S"));
        number = fx.store.Transfer(annId)->number;

        Peer plain(fx.Port());
        ASSERT_EQ(plain.Login(QStringLiteral("ann"))->Text(2), QStringLiteral("#S"));
        plain.ShrinkReceiveWindow(2048);
        for (QTcpSocket* s : fx.server->findChildren<QTcpSocket*>())
            if (s->state() == QAbstractSocket::ConnectedState) ShrinkKernelBuffer(s->socketDescriptor(), SO_SNDBUF, 1 << 20);
        plain.StopReading();
        plain.Send(38);
        // The answer is with the server's kernel, not all of it acknowledged.
        ASSERT_TRUE(WaitFor([&] { return HandoutsOfTransfer() == 1; }));
        ASSERT_TRUE(WaitFor([&] {
            for (QTcpSocket* s : fx.server->findChildren<QTcpSocket*>())
                if (s->bytesToWrite() > 0) return false;
            return true;
        }));
        fx.clock->Advance(choices::kPlainReplyPollMs);
        EXPECT_TRUE(fx.store.HasTransfer(annId));

        switch (w.way) {
        case Way::ResetsFirst:
            plain.Close();
            ASSERT_TRUE(Until([&] { return HandoutsOfTransfer() == 0; }));
            EXPECT_TRUE(fx.store.HasTransfer(annId));
            break;
        case Way::SitsPastTheDeadline:
            fx.clock->Advance(choices::PlainReplyDeadlineMs(wire::kMaxMessageBytes));
            EXPECT_TRUE(WaitFor([&] {
                return fx.log.join(QLatin1Char('\n')).contains(QStringLiteral("not acknowledged in time"));
            }));
            EXPECT_EQ(HandoutsOfTransfer(), 0);
            EXPECT_TRUE(fx.store.HasTransfer(annId));
            break;
        case Way::Reads: {
            plain.ResumeReading();
            const auto r = plain.Wait(38);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->Text(3), QStringLiteral("Heavy"));
            ASSERT_TRUE(Until([&] { return !fx.store.HasTransfer(annId); }));
            EXPECT_NE(ReleasedTo(), 0);
            break;
        }
        }
        if (fx.store.HasTransfer(annId)) {
            Peer& p = AnnAgain();
            EXPECT_EQ(Confirm(p, Kept(p)), QStringLiteral("#S"));
        }
        EXPECT_EQ(HandoutsOfTransfer(), 1);
        fx.log.clear();
    }
}

// A plain retrieval whose answer cannot all go out at once (its client reads
// slowly) holds the transfer meanwhile: a kept retrieval then is asked to
// come again, and another plain one hears nothing waits. Once the answer has
// arrived the transfer is the plain client's, also when its connection is
// being closed by a login elsewhere as it goes out; when the connection goes
// first, the transfer waits on and a kept retrieval takes it. Had the server
// ended as the hand-out was noted, behind output already waiting, the store
// would open with the transfer waiting: none of the answer had gone.
TEST_F(Handouts, APlainRetrievalOnItsWayOutHoldsTheTransferUntilItArrivesOrItsConnectionGoes) {
    enum class Way { Reads, ClosedByALoginAndReads, Goes };
    const struct {
        const char* what;
        Way way;
    } ways[] = {{"the plain client reads its answer", Way::Reads},
                {"a login elsewhere closes the plain client as it reads", Way::ClosedByALoginAndReads},
                {"the plain client goes first", Way::Goes}};
    for (const auto& w : ways) {
        SCOPED_TRACE(w.what);
        if (!fx.store.HasTransfer(annId)) {
            Peer& p = AnnAgain();
            p.Send(36, record);
            ASSERT_EQ(p.Wait(36)->Text(2), QStringLiteral("#S"));
            number = fx.store.Transfer(annId)->number;
        }

        // The plain client sits in a room where bob talks; it stops reading,
        // so bob's lines fill its way out and wait at the server.
        Peer plain(fx.Port());
        ASSERT_EQ(plain.Login(QStringLiteral("ann"))->Text(2), QStringLiteral("#S"));
        plain.Send(16, {QStringLiteral("Hall")});
        const QString room = plain.Wait(16)->Text(2);
        Peer bob(fx.Port());
        ASSERT_EQ(bob.Login(QStringLiteral("bob"))->Text(2), QStringLiteral("#S"));
        bob.Send(17, {room});
        ASSERT_EQ(bob.Wait(17)->Text(2), QStringLiteral("#S"));
        ASSERT_TRUE(plain.Wait(21));
        plain.ShrinkReceiveWindow(4096);
        for (QTcpSocket* s : fx.server->findChildren<QTcpSocket*>())
            if (s->state() == QAbstractSocket::ConnectedState) ShrinkKernelBuffer(s->socketDescriptor(), SO_SNDBUF, 4096);
        plain.StopReading();
        // Two bursts: the kernel takes the first whole, the second waits at
        // the server.
        const QString pad(240, QLatin1Char('.'));
        for (const int lines : {200, 10}) {
            for (int i = 0; i < lines; ++i) bob.Send(20, {room, QString::number(i) + pad});
            bob.Send(15);
            ASSERT_TRUE(bob.Wait(15));  // every line before it is with the server's connections
        }
        ASSERT_TRUE(WaitFor([&] {
            for (QTcpSocket* s : fx.server->findChildren<QTcpSocket*>())
                if (s->bytesToWrite() > 0) return true;
            return false;
        }));

        const int handouts = HandoutCount(), characters = fx.store.CharacterCount(annId);
        // What the store file holds as the hand-out is noted is what a crash
        // then would leave.
        QTemporaryDir crashed;
        const QString crashedStore = crashed.filePath(QStringLiteral("server.db"));
        SetFaultHook([&](const char* at) {
            if (std::strcmp(at, "TransferRetrieve.noted") != 0) return;
            for (const QString& part : {QString(), QStringLiteral("-wal")})
                QFile::copy(fx.StorePath() + part, crashedStore + part);
        });
        plain.Send(38);
        // A kept retrieval and another plain one while the answer waits
        // behind bob's lines; then an upload, whose stored character shows
        // that all were read.
        plain.Send(40);
        plain.Send(38);
        plain.Send(3, UploadRecord(0, "Marker"));
        ASSERT_TRUE(WaitFor([&] { return fx.store.CharacterCount(annId) == characters + 1; }));
        SetFaultHook({});
        fx.clock->Advance(choices::kPlainReplyPollMs);
        EXPECT_EQ(HandoutCount(), handouts + 1);
        EXPECT_TRUE(fx.store.HasTransfer(annId));
        EXPECT_EQ(ReleasedTo(), 0);
        {
            ASSERT_TRUE(QFile::exists(crashedStore));
            server::Store afterCrash;
            afterCrash.Open(crashedStore);
            EXPECT_TRUE(afterCrash.HasTransfer(annId));
            EXPECT_EQ(afterCrash.StageOf(number), server::transfers::Stage::Waiting);
        }

        if (w.way == Way::Goes) {
            plain.Close();
            ASSERT_TRUE(WaitFor([&] {
                return fx.log.join(QLatin1Char('\n')).contains(QStringLiteral("closed before its retrieval went out"));
            }));
            EXPECT_TRUE(fx.store.HasTransfer(annId));
            Peer& again = AnnAgain();
            const QString token = Kept(again);
            EXPECT_EQ(Confirm(again, token), QStringLiteral("#S"));
            EXPECT_EQ(ReleasedTo(), transfer::ParseToken(token)->handOut);
        } else {
            if (w.way == Way::ClosedByALoginAndReads) AnnAgain();
            plain.ResumeReading();
            const auto got = plain.Wait(38);
            ASSERT_TRUE(got);
            EXPECT_EQ(got->Text(2), QStringLiteral("#S"));
            const auto kept = plain.Wait(40);
            ASSERT_TRUE(kept);
            EXPECT_EQ(kept->Text(2), QStringLiteral("#F1"));  // ask again
            const auto second = plain.Wait(38);
            ASSERT_TRUE(second);
            EXPECT_EQ(second->Text(2), QStringLiteral("#F"));
            // Everything the client was sent has arrived: the transfer is its.
            ASSERT_TRUE(Until([&] { return !fx.store.HasTransfer(annId); }));
            EXPECT_NE(ReleasedTo(), 0);
            EXPECT_EQ(Kept(AnnAgain()), QString());
        }
        EXPECT_FALSE(fx.store.HasTransfer(annId));
        fx.log.clear();
    }
}

// The store cannot write the release as a plain client's answer arrives (its
// disk full): the release is tried again, on the server's clock or at the
// user's next request, and until it is written nothing of the transfer goes
// out; then the transfer is the plain client's.
TEST(FullHandouts, AReleaseTheStoreCouldNotWriteIsTriedAgain) {
    enum class Again { OnTheClock, AtTheNextRequest };
    for (const Again again : {Again::OnTheClock, Again::AtTheNextRequest}) {
        SCOPED_TRACE(again == Again::OnTheClock ? "on the clock" : "at the next request");
        FullDisk disk;
        ServerFixture fx;
        fx.CreateUser(QStringLiteral("ann"));
        const qint64 ann = fx.store.UserByName(QStringLiteral("ann"))->id;
        {
            Peer owner(fx.Port());
            ASSERT_EQ(owner.Login(QStringLiteral("ann"))->Text(2), QStringLiteral("#S"));
            owner.Send(36, UploadRecord(0, "Heavy", 7, 700, false, 300, 90));
            ASSERT_EQ(owner.Wait(36)->Text(2), QStringLiteral("#S"));
        }
        Peer plain(fx.Port());
        ASSERT_EQ(plain.Login(QStringLiteral("ann"))->Text(2), QStringLiteral("#S"));
        plain.ShrinkReceiveWindow(2048);
        plain.StopReading();
        plain.Send(38);
        ASSERT_TRUE(WaitFor([&] { return fx.store.Transfer(ann)->stage == server::transfers::Stage::OnItsWay; }));

        disk.Fill(fx.dir.path());
        plain.ResumeReading();
        const auto r = plain.Wait(38);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Text(2), QStringLiteral("#S"));
        ASSERT_TRUE(WaitFor([&] {
            fx.clock->Advance(choices::kPlainReplyPollMs);
            return fx.log.join(QLatin1Char('\n')).contains(QStringLiteral("tried again"));
        }));
        EXPECT_TRUE(fx.store.HasTransfer(ann));
        plain.Send(40);
        EXPECT_EQ(plain.Wait(40)->Text(2), QStringLiteral("#F1"));
        plain.Send(38);
        EXPECT_EQ(plain.Wait(38)->Text(2), QStringLiteral("#F"));
        EXPECT_TRUE(fx.store.HasTransfer(ann));

        disk.Free();
        if (again == Again::OnTheClock) {
            EXPECT_TRUE(WaitFor([&] {
                fx.clock->Advance(choices::kPlainReplyRetryMs);
                return !fx.store.HasTransfer(ann);
            })) << fx.log.join(QLatin1Char('\n')).toStdString();
        } else {
            plain.Send(6);
            ASSERT_TRUE(plain.Wait(6));
            EXPECT_FALSE(fx.store.HasTransfer(ann));
        }
        plain.Send(40);
        EXPECT_EQ(plain.Wait(40)->Text(2), QStringLiteral("#F"));
    }
}

// A confirm whose token carries the user's own transfer number and digest
// but the number of a hand-out that is not one of that transfer's (another
// user's, another transfer's of the same user, one never given) names
// nothing this server issued for it, whatever the numbers' order: "#F3",
// and the transfer stays where it is.
TEST_F(Handouts, AConfirmNamingAHandOutOfAnotherTransferHearsItWasNeverIssued) {
    Peer bob(fx.Port());
    ASSERT_EQ(bob.Login(QStringLiteral("bob"))->Text(2), QStringLiteral("#S"));
    bob.Send(36, UploadRecord(0, "Bobs"));
    ASSERT_EQ(bob.Wait(36)->Text(2), QStringLiteral("#S"));
    const qint64 bobNumber = fx.store.Transfer(fx.store.UserByName(QStringLiteral("bob"))->id)->number;
    // Hand-outs of three transfers interleaved: each one's numbers lie
    // below the next one's newest.
    const auto parts = [](const QString& token) { return *transfer::ParseToken(token); };
    const auto bobFirst = parts(Kept(bob));
    const auto annFirst = parts(Kept(*ann));
    const auto annLost = parts(Kept(AnnAgain()));
    ASSERT_EQ(Confirm(*ann, transfer::Token(annFirst.number, annFirst.digest, annFirst.handOut)), QStringLiteral("#S"));
    Peer& owner = AnnAgain();
    owner.Send(36, UploadRecord(0, "Later"));
    ASSERT_EQ(owner.Wait(36)->Text(2), QStringLiteral("#S"));
    const auto later = parts(Kept(owner));
    const auto laterNewest = parts(Kept(AnnAgain()));
    ASSERT_GT(laterNewest.handOut, bobFirst.handOut);
    ASSERT_EQ(bobNumber, bobFirst.number);

    const struct {
        const char* what;
        qint64 number;
        QString digest;
        qint64 handOut;
    } cases[] = {
        {"another user's hand-out", later.number, later.digest, bobFirst.handOut},
        {"the hand-out that holds the user's earlier transfer", later.number, later.digest, annFirst.handOut},
        {"one that lost the user's earlier transfer", later.number, later.digest, annLost.handOut},
        {"this transfer's hand-out under the earlier one's number", annFirst.number, annFirst.digest, later.handOut},
        {"one never given", later.number, later.digest, laterNewest.handOut + 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Confirm(*ann, transfer::Token(c.number, c.digest, c.handOut)), QStringLiteral("#F3"));
        EXPECT_EQ(fx.store.StageOf(later.number), server::transfers::Stage::Kept);
        EXPECT_EQ(fx.store.StageOf(bobNumber), server::transfers::Stage::Kept);
        EXPECT_EQ(fx.store.SettledTo(annFirst.number), annFirst.handOut);
    }
    // Nor is ann's hand-out bob's to confirm.
    EXPECT_EQ(Confirm(bob, transfer::Token(later.number, later.digest, later.handOut)), QStringLiteral("#F3"));
    EXPECT_EQ(Confirm(*ann, transfer::Token(later.number, later.digest, later.handOut)), QStringLiteral("#S"));
}

// A plain client that reads a kilobyte a second through a small window
// gets the largest record the check takes: its reply has the time it
// needs, on the server's clock, where a fixed ten seconds cut every such
// reader off.
TEST_F(Handouts, APlainClientReadingAKilobyteASecondRetrievesTheLargestRecord) {
    const QStringList largest = LargestRecord();
    {
        QString why;
        ASSERT_TRUE(server::ParseUpload(QStringList{QStringLiteral("36")} + largest, &why)) << why.toStdString();
        QStringList more = largest;
        more[43 - 1] = QString::number(more[43 - 1].toInt() + 1);  // one item more than it may carry
        for (const char* field : {"0", "1", "1", "1"}) more.insert(43, QString::fromLatin1(field));
        ASSERT_FALSE(server::ParseUpload(QStringList{QStringLiteral("36")} + more));
    }
    Peer& owner = AnnAgain();
    ASSERT_EQ(Confirm(owner, Kept(owner)), QStringLiteral("#S"));  // Mover goes first
    owner.Send(36, largest);
    ASSERT_EQ(owner.Wait(36)->Text(2), QStringLiteral("#S"));
    number = fx.store.Transfer(annId)->number;

    Peer plain(fx.Port(), 1024);
    ASSERT_EQ(plain.Login(QStringLiteral("ann"))->Text(2), QStringLiteral("#S"));
    plain.StopReading();
    plain.Send(38);
    const qint64 total = RetrievalBytes(largest);
    ASSERT_GT(total, 30000);
    constexpr qint64 kKilobyte = 1024;
    for (qint64 got = 0; got < total; got += kKilobyte) {
        ASSERT_TRUE(plain.ReadSome(qMin(kKilobyte, total - got))) << got;
        fx.clock->Advance(1000);
        ASSERT_TRUE(plain.Connected()) << "cut off after " << got << " bytes";
    }
    const auto r = plain.Wait(38);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Text(3), largest[1]);
    ASSERT_TRUE(Until([&] { return !fx.store.HasTransfer(annId); }));
    EXPECT_NE(ReleasedTo(), 0);
    // Still bounded: the slowest pace served, for the largest message.
    EXPECT_LE(choices::PlainReplyDeadlineMs(total), choices::PlainReplyDeadlineMs(wire::kMaxMessageBytes));
    EXPECT_LT(choices::PlainReplyDeadlineMs(wire::kMaxMessageBytes), 2 * 60 * 1000);
}

// A clean stop waits a bounded time for the plain retrievals on their way:
// one whose peer acknowledges it meanwhile takes the transfer; one whose
// peer does not is cut off and its transfer waits; one acknowledged whose
// release the store cannot write (its disk full) is logged at the stop,
// naming it, and the store opening next lets the transfer wait (the client
// holds a copy: two copies, never none).
TEST(ServerStop, AStopSettlesOrNamesEveryPlainRetrievalOnItsWay) {
    enum class Way { Acknowledged, Unacknowledged, StoreFull };
    const struct {
        const char* what;
        Way way;
        server::transfers::Stage after;
        const char* logged;
    } cases[] = {
        {"acknowledged before the stop's time is out", Way::Acknowledged, server::transfers::Stage::Settled, nullptr},
        {"not acknowledged", Way::Unacknowledged, server::transfers::Stage::Waiting, "not acknowledged before the stop"},
        {"acknowledged, the store full", Way::StoreFull, server::transfers::Stage::OnItsWay,
         "(user ann) is left waiting at the stop: its plain retrieval arrived"},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.what);
        FullDisk disk;
        auto fx = std::make_unique<ServerFixture>();
        fx->CreateUser(QStringLiteral("ann"));
        const qint64 ann = fx->store.UserByName(QStringLiteral("ann"))->id;
        const QStringList big = LargestRecord();
        {
            Peer owner(fx->Port());
            ASSERT_EQ(owner.Login(QStringLiteral("ann"))->Text(2), QStringLiteral("#S"));
            owner.Send(36, big);
            ASSERT_EQ(owner.Wait(36)->Text(2), QStringLiteral("#S"));
        }
        const qint64 number = fx->store.Transfer(ann)->number;
        Peer plain(fx->Port(), 2048);
        ASSERT_EQ(plain.Login(QStringLiteral("ann"))->Text(2), QStringLiteral("#S"));
        plain.StopReading();
        plain.Send(38);
        ASSERT_TRUE(WaitFor([&] { return fx->store.StageOf(number) == server::transfers::Stage::OnItsWay; }));

        bool stopped = false;
        fx->server->Stop([&] { stopped = true; });
        EXPECT_FALSE(stopped);
        if (cs.way != Way::Unacknowledged) {
            if (cs.way == Way::StoreFull) disk.Fill(fx->dir.path());
            plain.ResumeReading();
            ASSERT_TRUE(plain.Wait(38));
            // The peer's acknowledgement has reached the server's kernel
            // before the server's clock moves on.
            ASSERT_TRUE(WaitFor([&] {
                for (QTcpSocket* s : fx->server->findChildren<QTcpSocket*>()) {
                    int unacknowledged = 0;
                    if (s->state() == QAbstractSocket::ConnectedState &&
                        (s->bytesToWrite() > 0 ||
                         (ioctl(static_cast<int>(s->socketDescriptor()), SIOCOUTQ, &unacknowledged) == 0 &&
                          unacknowledged > 0)))
                        return false;
                }
                return true;
            }));
        }
        // Its time runs on the server's clock.
        for (int ms = 0; ms < choices::kStopOutcomeSeconds * 1000 && !stopped; ms += choices::kPlainReplyPollMs) {
            fx->clock->Advance(choices::kPlainReplyPollMs);
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(WaitFor([&] { return stopped; }));
        const QString log = fx->log.join(QLatin1Char('\n'));
        if (cs.logged) {
            EXPECT_TRUE(log.contains(QString::fromLatin1(cs.logged))) << log.toStdString();
        }
        EXPECT_EQ(fx->store.StageOf(number), cs.after) << log.toStdString();
        disk.Free();

        // As the server starts again on its store.
        const QString path = fx->StorePath();
        fx->server.reset();
        fx->store.Close();
        server::Store again;
        const QStringList notes = again.Open(path);
        const auto expected =
            cs.way == Way::Acknowledged ? server::transfers::Stage::Settled : server::transfers::Stage::Waiting;
        EXPECT_EQ(again.StageOf(number), expected);
        EXPECT_EQ(notes.join(QLatin1Char('\n')).contains(QStringLiteral("transfer %1 (%2 of user ann)").arg(number).arg(big[1])),
                  cs.way == Way::StoreFull)
            << notes.join(QLatin1Char('\n')).toStdString();
        again.Close();
    }
}
