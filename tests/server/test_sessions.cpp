// Accounts and sessions against a real server on loopback.
#include "server_fixture.h"
#include "server/passwords.h"
#include "support/qt_print.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace srvtest;

TEST(ServerSessions, NewUserThenLoginWithTheSessionKeyBothWays) {
    ServerFixture fx;
    fx.CreateUser(QStringLiteral("ann"));
    Peer p(fx.Port());
    const auto r = p.Login(QStringLiteral("ann"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Text(2), QStringLiteral("#S"));
    // The session key is 16 alphanumeric bytes.
    const QByteArray key = p.Key();
    EXPECT_EQ(key.size(), 16);
    for (char c : key) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << key.constData();
    EXPECT_EQ(r->Text(6), QStringLiteral("1"));      // users logged in
    EXPECT_EQ(r->Text(7), QStringLiteral("#none"));  // no character online yet
    EXPECT_TRUE(p.Silent());                         // the login reply came alone
    p.Send(13);                                      // under the session key
    const auto online = p.Wait(13);
    ASSERT_TRUE(online);
    EXPECT_EQ(online->Text(2), QStringLiteral("#S"));
    EXPECT_EQ(online->Text(4), QStringLiteral("ann"));
    EXPECT_EQ(online->Text(5), QStringLiteral("Hero"));

    Peer again(fx.Port());  // a second key for a second login
    ASSERT_TRUE(again.Login(QStringLiteral("ann")));
    EXPECT_NE(again.Key(), key);
}

TEST(ServerSessions, RefusedLoginsAndNewUsers) {
    ServerFixture fx;
    fx.CreateUser(QStringLiteral("ann"));
    // The `why` field names the case in each failure message.
    struct Case { const char* why; QString name, password; };
    const Case logins[] = {
        {"wrong password", "ann", "wrong12"},
        {"unknown user", "bob", "secret1"},
        {"case of the name", "Ann", "secret1"},
        {"empty password", "ann", ""},
    };
    // One peer serves all four refused logins, because a refusal leaves the connection open.
    Peer p(fx.Port());
    for (const Case& c : logins) {
        const auto r = p.Login(c.name, c.password);
        ASSERT_TRUE(r) << c.why;
        EXPECT_EQ(r->Text(2), QStringLiteral("#F")) << c.why;
        // A refusal carries a non-empty third field.
        EXPECT_FALSE(r->Text(3).isEmpty()) << c.why;
    }
    p.Send(13);  // still not logged in: ignored
    EXPECT_TRUE(p.Silent());

    const Case users[] = {
        {"name taken", "ann", "secret1"},
        {"password too short", "bob", "1234"},
        {"empty name", "", "secret1"},
        {"name too long", QString(21, QLatin1Char('x')), "secret1"},
    };
    for (const Case& c : users) {
        // Each refused new user is tried on a fresh connection.
        Peer q(fx.Port());
        // Request 2 takes eight fields: the name and the password come first.
        q.Send(2, {c.name, c.password, "", "", "", "True", "", "1.1.5"});
        const auto r = q.Wait(2);
        ASSERT_TRUE(r) << c.why;
        EXPECT_EQ(r->Text(2), QStringLiteral("#F")) << c.why;
    }
    // "bob" appears in two cases, and neither of them may create the user.
    EXPECT_FALSE(fx.store.UserByName(QStringLiteral("bob")));
}

TEST(ServerSessions, RequestsBeforeLoginAreIgnored) {
    ServerFixture fx;
    fx.CreateUser(QStringLiteral("ann"));
    Peer p(fx.Port());
    // Request 16 takes one field, so it gets a room name. The other codes are sent without fields.
    for (int code : {3, 4, 6, 8, 13, 15, 16, 31, 37, 38}) p.Send(code, code == 16 ? QStringList{"Room"} : QStringList{});
    // None of these early requests gets a reply.
    EXPECT_TRUE(p.Silent(300));
    // Requests made before login are ignored, and the server does not close the connection for
    // them.
    EXPECT_TRUE(fx.server->ConnectionCount() >= 1);
    EXPECT_TRUE(p.Connected());
    ASSERT_TRUE(p.Login(QStringLiteral("ann")));
    p.Send(15);
    const auto rooms = p.Wait(15);
    ASSERT_TRUE(rooms);
    EXPECT_EQ(rooms->Text(2), QStringLiteral("#F"));  // the room of the early request 16 was never made
}

TEST(ServerSessions, TheStoreHoldsNoPlainPasswordAndTheLogNoSecret) {
    ServerFixture fx;
    fx.CreateUser(QStringLiteral("ann"), QStringLiteral("Sw0rdfish!"));
    Peer p(fx.Port());
    ASSERT_TRUE(p.Login(QStringLiteral("ann"), QStringLiteral("Sw0rdfish!")));
    const auto u = fx.store.UserByName(QStringLiteral("ann"));
    ASSERT_TRUE(u);
    EXPECT_TRUE(u->hash.startsWith(QStringLiteral("$argon2id$"))) << u->hash.toStdString();
    EXPECT_TRUE(server::VerifyPassword(u->hash, QStringLiteral("Sw0rdfish!")));
    fx.store.Close();
    // The store is closed first so its files can be read. The -wal file may not exist, so a file
    // that cannot be opened is skipped.
    for (const QString& file : {fx.StorePath(), fx.StorePath() + QStringLiteral("-wal")}) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) continue;
        EXPECT_FALSE(f.readAll().contains("Sw0rdfish!")) << file.toStdString();
    }
    const QString all = fx.log.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("logged in as ann")));
    EXPECT_FALSE(all.contains(QStringLiteral("Sw0rdfish!")));
    // The session key must not appear in the log.
    EXPECT_FALSE(all.contains(QString::fromLatin1(p.Key())));
}

TEST(ServerSessions, EditRules) {
    ServerFixture fx;
    fx.CreateUser(QStringLiteral("ann"));
    Peer p(fx.Port());
    ASSERT_TRUE(p.Login(QStringLiteral("ann")));
    // A missing reply returns "no reply", so the comparison fails instead of the test crashing on
    // an empty result.
    auto edit = [&](const QStringList& f) {
        p.Send(5, f);
        const auto r = p.Wait(5);
        return r ? r->Text(2) : QStringLiteral("no reply");
    };
    // Wrong old password: nothing changes.
    EXPECT_EQ(edit({"wrong12", "newpass1", "X", "x@y", "9", "False", "bio"}), QStringLiteral("#F"));
    auto u = fx.store.UserByName(QStringLiteral("ann"));
    // The values stay those made by CreateUser.
    EXPECT_EQ(u->realName, QStringLiteral("Real ann"));
    EXPECT_TRUE(u->isPublic);
    // Empty fields leave their values; a short new password is not taken.
    EXPECT_EQ(edit({"secret1", "abc", "", "", "", "False", ""}), QStringLiteral("#S"));
    u = fx.store.UserByName(QStringLiteral("ann"));
    EXPECT_EQ(u->realName, QStringLiteral("Real ann"));
    EXPECT_EQ(u->email, QStringLiteral("ann@example.org"));
    EXPECT_EQ(u->bio, QStringLiteral("Bio of ann"));
    EXPECT_FALSE(u->isPublic);
    // "abc" was refused as too short, so the old password still verifies.
    EXPECT_TRUE(server::VerifyPassword(u->hash, QStringLiteral("secret1")));
    // A full change, seen by request 4.
    EXPECT_EQ(edit({"secret1", "newpass1", "Ann Smith", "ann@smith", "31", "True", "A new bio"}), QStringLiteral("#S"));
    p.Send(4);
    const auto own = p.Wait(4);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->Text(2), QStringLiteral("#S"));
    EXPECT_EQ(own->Text(3), QStringLiteral("ann"));
    EXPECT_EQ(own->Text(4), QStringLiteral("ann@smith"));
    EXPECT_EQ(own->Text(5), QStringLiteral("Ann Smith"));
    EXPECT_EQ(own->Text(6), QStringLiteral("31"));
    EXPECT_EQ(own->Text(8), QStringLiteral("A new bio"));
    EXPECT_TRUE(own->Text(10).endsWith(QStringLiteral("UTC")));
    Peer q(fx.Port());
    // The changed password works for a new login.
    EXPECT_EQ(q.Login(QStringLiteral("ann"), QStringLiteral("newpass1"))->Text(2), QStringLiteral("#S"));
}

TEST(ServerSessions, ALoginElsewhereEndsTheOlderSession) {
    ServerFixture fx;
    fx.CreateUser(QStringLiteral("ann"));
    Peer first(fx.Port());
    ASSERT_TRUE(first.Login(QStringLiteral("ann")));
    first.Send(13);
    ASSERT_TRUE(first.Wait(13));
    Peer second(fx.Port());
    ASSERT_EQ(second.Login(QStringLiteral("ann"))->Text(2), QStringLiteral("#S"));
    // The older session is told with a request-0 message that has non-empty text, and then it is
    // closed.
    const auto notice = first.Wait(0);
    ASSERT_TRUE(notice);
    EXPECT_FALSE(notice->Text(2).isEmpty());
    EXPECT_TRUE(first.WaitClosed());
    second.Send(13);
    const auto online = second.Wait(13);
    ASSERT_TRUE(online);
    // Only the second session remains online.
    EXPECT_EQ(online->Text(3), QStringLiteral("1"));
}

TEST(ServerSessions, InputSplitAtEveryByteAndCoalesced) {
    ServerFixture fx;
    fx.CreateUser(QStringLiteral("ann"));
    Peer p(fx.Port());
    const QByteArray login = p.Scrambled(1, {"ann", "secret1", "1.1.5", "0", "Hero"});
    // Each byte goes out alone with a pause after it, so the server must piece the login together
    // across many reads.
    for (char c : login) {
        p.SendRaw(QByteArray(1, c));
        WaitFor([] { return false; }, 1);
    }
    const auto r = p.Wait(1);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->Text(2), QStringLiteral("#S"));
    // The login was sent raw rather than through Login, so the key in the reply's third field is
    // set by hand for the requests that follow.
    p.UseKey(r->Text(3).toLatin1());
    // Two requests in one write, then one cut inside its "EOF".
    const QByteArray third = p.Scrambled(37, {});
    p.SendRaw(p.Scrambled(13, {}) + p.Scrambled(15, {}) + third.first(5));
    // The pause lets the first part arrive and be read on its own before the rest is sent.
    WaitFor([] { return false; }, 20);
    p.SendRaw(third.sliced(5));
    EXPECT_TRUE(p.Wait(13));
    EXPECT_TRUE(p.Wait(15));
    EXPECT_TRUE(p.Wait(37));
}

TEST(ServerSessions, MalformedRequestsEndTheConnectionAndStoreNothing) {
    ServerFixture fx;
    fx.CreateUser(QStringLiteral("ann"));
    {
        Peer p(fx.Port());  // one field too many
        // Request 2 takes eight fields, and this one has nine.
        p.Send(2, {"bob", "secret1", "", "", "", "True", "", "1.1.5", "extra"});
        EXPECT_TRUE(p.WaitClosed());
        EXPECT_FALSE(fx.store.UserByName(QStringLiteral("bob")));
    }
    {
        Peer p(fx.Port());  // over 64 KiB
        // 70000 bytes exceeds 64 KiB (65536).
        p.SendRaw(wire::Scramble("Rk7qZ", "2|" + QByteArray(70000, 'x')));
        EXPECT_TRUE(p.WaitClosed());
    }
    Peer p(fx.Port());
    ASSERT_TRUE(p.Login(QStringLiteral("ann")));
    // Each case gives a request the wrong number of fields: 14 and 20 take two, 30 takes eight,
    // and 8 takes one.
    const struct { int code; QStringList fields; } cases[] = {
        {14, {"ann"}},
        {20, {"1", "a", "b"}},
        {30, {"1", "2"}},
        {8, {"#HC", "x"}},
    };
    for (const auto& c : cases) {
        // Each malformed request ends its connection, so each case logs in on a new peer.
        Peer q(fx.Port());
        ASSERT_TRUE(q.Login(QStringLiteral("ann")));
        q.Send(c.code, c.fields);
        EXPECT_TRUE(q.WaitClosed()) << c.code;
    }
    // None of these requests left a stored message for ann.
    EXPECT_EQ(fx.store.StoredMessageCount(fx.store.UserByName(QStringLiteral("ann"))->id), 0);
}

TEST(ServerSessions, AStoreThatCannotWriteAnswersNoSuccess) {
    ServerFixture fx;
    fx.CreateUser(QStringLiteral("ann"));
    Peer p(fx.Port());
    ASSERT_TRUE(p.Login(QStringLiteral("ann")));
    // query_only makes the store refuse every write while reads still work.
    fx.store.Conn().Execute(QStringLiteral("PRAGMA query_only=ON"));
    p.Send(3, UploadRecord(0, "Unsaved"));
    const auto upload = p.Wait(3);  // no "#S" for a change that was not stored
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->Text(2), QStringLiteral("#F"));
    // A failed write answers "#F" and keeps the connection open.
    EXPECT_TRUE(p.Connected());
    Peer q(fx.Port());  // a login records its date: refused the same way
    q.Send(1, {"ann", "secret1", "1.1.5", "0", "Hero"});
    const auto login = q.Wait(1);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->Text(2), QStringLiteral("#F"));
    EXPECT_TRUE(q.Connected());
    // Writes are allowed again, so the next login succeeds.
    fx.store.Conn().Execute(QStringLiteral("PRAGMA query_only=OFF"));
    Peer r(fx.Port());
    ASSERT_EQ(r.Login(QStringLiteral("ann"))->Text(2), QStringLiteral("#S"));
    r.Send(6);
    EXPECT_EQ(r.Wait(6)->Text(2), QStringLiteral("#F"));  // nothing was stored
    // The refused writes are logged as store errors.
    EXPECT_TRUE(fx.log.join(QLatin1Char('\n')).contains(QStringLiteral("store error")));
}
