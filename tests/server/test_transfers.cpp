// Where a transfer goes when it was handed out more than once: each
// retrieval kept until confirmed (request 40) gets a token of its own, the
// first confirm takes the transfer, and a plain retrieval (request 38) takes
// it once its answer has gone out. Against a real server on loopback.
#include "server_fixture.h"
#include "protocol/transfer.h"
#include "support/qt_print.h"

#include <QTcpSocket>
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
    qint64 ReleasedTo() {
        return fx.store.Conn()
            .Query(QStringLiteral("SELECT coalesce(released_by, 0) FROM transfer_log WHERE id = ?"), {number})
            .rows[0][0]
            .toLongLong();
    }
    int HandoutCount() {
        return fx.store.Conn().Query(QStringLiteral("SELECT count(*) FROM transfer_handouts")).rows[0][0].toInt();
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
        // A game of an earlier build holds the token an earlier server gave.
        {"the transfer's token of the earlier form", false, a->Transfer(), "#F2"},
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
// is read (a login of the same user elsewhere closes it); the client there
// retrieves with the plain request, which has no confirm: the character is
// that client's, and the confirm that comes later hears it went elsewhere.
TEST_F(Handouts, APlainRetrievalCountsAsTheConfirmedHandOut) {
    const QString token = Kept(*ann);
    ASSERT_FALSE(token.isEmpty());
    Peer& plain = AnnAgain();
    plain.Send(38);
    const auto r = plain.Wait(38);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Text(2), QStringLiteral("#S"));
    EXPECT_EQ(r->Text(3), QStringLiteral("Mover"));
    ASSERT_TRUE(WaitFor([&] { return !fx.store.HasTransfer(annId); }));
    EXPECT_NE(ReleasedTo(), transfer::ParseToken(token)->handOut);
    EXPECT_EQ(Confirm(AnnAgain(), token), QStringLiteral("#F2"));
    EXPECT_EQ(Kept(*ann), QString());
}

// A plain retrieval whose answer cannot all go out at once (its client reads
// slowly) holds the transfer meanwhile: a confirm then is asked to come
// again. Once the answer is out the transfer is the plain client's, also when
// its connection is being closed by a login elsewhere as it goes out; when
// the connection goes first, the transfer waits on and a confirm takes it.
TEST_F(Handouts, APlainRetrievalOnItsWayOutHoldsTheTransferUntilItIsOutOrItsConnectionGoes) {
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
        const QString token = Kept(*ann);
        ASSERT_FALSE(token.isEmpty());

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
        const QString pad(240, QLatin1Char('.'));
        for (int i = 0; i < 200; ++i) bob.Send(20, {room, QString::number(i) + pad});
        bob.Send(15);
        ASSERT_TRUE(bob.Wait(15));  // every line before it is with the server's connections

        const int handouts = HandoutCount(), characters = fx.store.CharacterCount(annId);
        plain.Send(38);
        // The confirm of the kept hand-out, from wherever it comes, while the
        // plain answer waits behind bob's lines; then an upload, whose stored
        // character shows that both were read.
        plain.Send(41, {token});
        plain.Send(3, UploadRecord(0, "Marker"));
        ASSERT_TRUE(WaitFor([&] { return fx.store.CharacterCount(annId) == characters + 1; }));
        EXPECT_EQ(HandoutCount(), handouts + 1);
        EXPECT_TRUE(fx.store.HasTransfer(annId));
        EXPECT_EQ(ReleasedTo(), 0);

        if (w.way == Way::Goes) {
            plain.Close();
            ASSERT_TRUE(WaitFor([&] {
                return fx.log.join(QLatin1Char('\n')).contains(QStringLiteral("closed before its retrieval went out"));
            }));
            EXPECT_TRUE(fx.store.HasTransfer(annId));
            EXPECT_EQ(Confirm(AnnAgain(), token), QStringLiteral("#S"));
            EXPECT_EQ(ReleasedTo(), transfer::ParseToken(token)->handOut);
        } else {
            Peer* confirming = &plain;
            if (w.way == Way::ClosedByALoginAndReads) confirming = &AnnAgain();
            plain.ResumeReading();
            const auto got = plain.Wait(38);
            ASSERT_TRUE(got);
            EXPECT_EQ(got->Text(2), QStringLiteral("#S"));
            const auto asked = plain.Wait(41);
            ASSERT_TRUE(asked);
            EXPECT_EQ(asked->Text(2), QStringLiteral("#F1"));  // ask again
            // Either outcome ends the wait: released to it, or kept as not
            // delivered.
            ASSERT_TRUE(WaitFor([&] {
                return !fx.store.HasTransfer(annId) ||
                       fx.log.join(QLatin1Char('\n')).contains(QStringLiteral("the transfer stays"));
            }));
            EXPECT_FALSE(fx.store.HasTransfer(annId));
            EXPECT_EQ(Confirm(*confirming, token), QStringLiteral("#F2"));
        }
        EXPECT_FALSE(fx.store.HasTransfer(annId));
        fx.log.clear();
    }
}

// A store of the previous server knows neither hand-outs nor where a
// released transfer went: confirms of the tokens that server gave keep the
// copies their games hold, and a transfer still waiting goes to the first.
TEST(ServerStore, ConfirmsOfAnEarlierServersTokensKeepTheCopiesTheyName) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("earlier.db"));
    const QStringList gone = UploadRecord(0, "Gone"), waits = UploadRecord(0, "Waits");
    qint64 user = 0, goneNumber = 0;
    {
        server::Store s;
        s.Open(path);
        user = StoreUser(s, QStringLiteral("ann"));
        ASSERT_TRUE(s.PutTransfer(user, gone, QStringLiteral("then")));
        goneNumber = s.Transfer(user)->number;
        // As the previous server kept them: no hand-outs, the released
        // transfer's row simply gone.
        auto& c = s.Conn();
        c.Execute(QStringLiteral("DELETE FROM transfers"));
        c.Execute(QStringLiteral("DROP TABLE transfer_handouts"));
        c.Execute(QStringLiteral("CREATE TABLE log_copy AS SELECT id, user_id, digest, stored, handed_out FROM transfer_log"));
        c.Execute(QStringLiteral("DROP TABLE transfer_log"));
        c.Execute(QStringLiteral("CREATE TABLE transfer_log(id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL"
                                 " REFERENCES users(id), digest TEXT NOT NULL, stored TEXT NOT NULL, handed_out TEXT)"));
        c.Execute(QStringLiteral("INSERT INTO transfer_log SELECT * FROM log_copy"));
        c.Execute(QStringLiteral("DROP TABLE log_copy"));
        s.Close();
    }
    server::Store s;
    s.Open(path);
    ASSERT_TRUE(s.PutTransfer(user, waits, QStringLiteral("now")));
    const auto w = s.Transfer(user);
    using C = server::Store::Confirm;
    const QString goneDigest = transfer::Digest(gone);
    EXPECT_EQ(s.ConfirmHandOut(user, goneNumber, goneDigest, 0, "now"), C::Released);
    EXPECT_EQ(s.ConfirmHandOut(user, goneNumber, goneDigest, 0, "now"), C::Released);
    // Still waiting: the first confirm of the earlier form takes it, and its
    // like after it is taken for the same; a hand-out of this server's then
    // went elsewhere.
    const qint64 kept = s.NoteHandOut(user, w->number, server::Store::HandOut::Kept, "now");
    EXPECT_EQ(s.ConfirmHandOut(user, w->number, w->digest, 0, "now"), C::Released);
    EXPECT_FALSE(s.HasTransfer(user));
    EXPECT_EQ(s.ConfirmHandOut(user, w->number, w->digest, 0, "now"), C::Released);
    EXPECT_EQ(s.ConfirmHandOut(user, w->number, w->digest, kept, "now"), C::Elsewhere);
    EXPECT_EQ(s.ConfirmHandOut(user + 1, w->number, w->digest, 0, "now"), C::NotIssued);
}
