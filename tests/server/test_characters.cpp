// Characters online: uploads, records, rankings, searches, removal and the
// transfer slot, against a real server on loopback.
#include "server_fixture.h"
#include "protocol/transfer.h"
#include "server/choices.h"
#include "server/records.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

using namespace srvtest;

namespace {
qint64 Upload(Peer& p, const QStringList& record, int code = 3) {
    p.Send(code, record);
    const auto r = p.Wait(code);
    if (!r || r->Text(2) != QStringLiteral("#S")) return -1;
    return code == 3 ? r->Text(3).toLongLong() : 0;
}

// Names of the triples of a player list reply (count in field 3).
QStringList Names(const wire::Fields& f) {
    QStringList out;
    const int n = f.Text(3).toInt();
    for (int i = 1; i <= n; ++i) out << f.Text(3 * i + 1);
    return out;
}

struct TwoUsers : ::testing::Test {
    void SetUp() override {
        fx.CreateUser(QStringLiteral("ann"));
        fx.CreateUser(QStringLiteral("bob"), QStringLiteral("secret1"), false);
        ASSERT_EQ(ann.Login(QStringLiteral("ann"))->Text(2), QStringLiteral("#S"));
        ASSERT_EQ(bob.Login(QStringLiteral("bob"))->Text(2), QStringLiteral("#S"));
    }
    ServerFixture fx;
    Peer ann{fx.Port()};
    Peer bob{fx.Port()};
};
}  // namespace

TEST(ServerRecords, UploadRecordChecks) {
    const QStringList good = QStringList{"3"} + UploadRecord(0, "Aldric");
    ASSERT_TRUE(server::ParseUpload(good));
    EXPECT_TRUE(server::ParseUpload(QStringList{"3"} + UploadRecord(0, "Empty", 5, 0, false, 0, 0)));
    auto with = [&](int field, const QString& value) {
        QStringList f = good;
        f[field - 1] = value;
        return server::ParseUpload(f).has_value();
    };
    EXPECT_FALSE(with(5, "x"));          // a number that is none
    EXPECT_FALSE(with(5, "32768"));      // beyond 16 bits
    EXPECT_TRUE(with(16, "2147483647")); // 32 bits of gold fit
    EXPECT_FALSE(with(16, "2147483648"));
    EXPECT_FALSE(with(43, "yes"));       // hardcore flag
    EXPECT_TRUE(with(40, ""));           // iron skin holds no value
    EXPECT_FALSE(with(3, ""));           // no name
    EXPECT_FALSE(with(3, "Tab\tName"));  // a control character in the name
    EXPECT_TRUE(with(4, "Two\r\nlines"));  // a description may break lines
    EXPECT_TRUE(with(4, QString(254, QLatin1Char('d'))));
    EXPECT_FALSE(with(4, QString(255, QLatin1Char('d'))));
    EXPECT_FALSE(with(44, "3"));         // item count beyond the items present
    EXPECT_FALSE(with(2, "-1"));
    QStringList extra = good;
    extra << "1";
    EXPECT_FALSE(server::ParseUpload(extra));
    EXPECT_FALSE(server::ParseUpload(good.mid(0, 40)));
}

// Forged records, each just inside and one step past a bound of the game's
// rules, on a level 5 gnome of strength 29 (see UploadRecord).
namespace {
QStringList With(qint64 id, int field, const QString& value) {
    QStringList r = UploadRecord(id, "Forged");
    r[field - 2] = value;
    return r;
}
QStringList WithItems(qint64 id, const QString& count) {
    return UploadRecord(id, "Forged", 5, 1000, false, count.toInt());
}
QStringList WithSpellSkill(qint64 id, const QString& skill) {
    QStringList r = UploadRecord(id, "Forged");
    r.last() = skill;
    return r;
}

struct Forged {
    const char* rule;
    QStringList (*make)(qint64 id, const QString& value);
    const char* inside;
    const char* outside;
    const char* reason;
};
const Forged kForged[] = {
    {"hit points", [](qint64 id, const QString& v) { return With(id, 10, v); }, "0", "-32768",
     "its hit points are -32768, outside 0 to 32767"},
    {"experience", [](qint64 id, const QString& v) { return With(id, 15, v); }, "16000", "16001",
     "its experience is 16001, outside 0 to 16000"},
    {"experience below 0", [](qint64 id, const QString& v) { return With(id, 15, v); }, "0", "-1",
     "its experience is -1, outside 0 to 16000"},
    {"drunkenness", [](qint64 id, const QString& v) { return With(id, 22, v); }, "50", "51",
     "its drunkenness is 51, outside 0 to 50"},
    {"flee threshold", [](qint64 id, const QString& v) { return With(id, 24, v); }, "99", "100",
     "its flee threshold is 100, outside -9 to 99"},
    {"Healing mantra", [](qint64 id, const QString& v) { return With(id, 26, v); }, "10", "11",
     "its Healing mantra's maximum is 11, outside 0 to 10"},
    {"Speed mantra", [](qint64 id, const QString& v) { return With(id, 30, v); }, "101", "102",
     "its Speed mantra's maximum is 102, outside 0 to 101"},
    // Never dead, so never above the level it holds now.
    {"spell energy", [](qint64 id, const QString& v) { auto r = With(id, 32, v); r[23 - 2] = QStringLiteral("0"); return r; },
     "250", "251", "its spell energy is 251, outside 0 to 250"},
    {"a gnome's Critical Strike", [](qint64 id, const QString& v) { return With(id, 39, v); }, "50", "51",
     "its Critical Strike skill is 51, outside 0 to 50"},
    // A gnome's roll tops (15, 23, 19, 11, 11 and 4 more) and, but for
    // constitution, the temple's fifteen rewards.
    {"a gnome's strength", [](qint64 id, const QString& v) { return With(id, 5, v); }, "30", "31",
     "its strength is 31, outside 0 to 30"},
    {"a gnome's intelligence", [](qint64 id, const QString& v) { return With(id, 6, v); }, "42", "43",
     "its intelligence is 43, outside 0 to 42"},
    {"a gnome's wisdom", [](qint64 id, const QString& v) { return With(id, 7, v); }, "38", "39",
     "its wisdom is 39, outside 0 to 38"},
    {"a gnome's constitution", [](qint64 id, const QString& v) { return With(id, 8, v); }, "15", "16",
     "its constitution is 16, outside 0 to 15"},
    {"a gnome's dexterity", [](qint64 id, const QString& v) { return With(id, 9, v); }, "30", "31",
     "its dexterity is 31, outside 0 to 30"},
    {"strength at the top of its field", [](qint64 id, const QString& v) { return With(id, 5, v); }, "0", "32767",
     "its strength is 32767, outside 0 to 30"},
    {"items", WithItems, "335", "336", "its number of items is 336, outside 0 to 335"},
    {"items at a gnome's top strength",
     [](qint64 id, const QString& v) { auto r = WithItems(id, v); r[5 - 2] = QStringLiteral("30"); return r; }, "336",
     "337", "its number of items is 337, outside 0 to 336"},
    {"a thousand items", WithItems, "2", "1000", "its number of items is 1000, outside 0 to 335"},
    {"skill in a spell", WithSpellSkill, "100", "-5", "its skill in a spell is -5, outside 0 to 100"},
    {"a control character in the description", [](qint64 id, const QString& v) { return With(id, 4, v); },
     "Two\r\nlines", "A\u0001B", "its description holds a control character"},
};

QString Refusal(const char* reason) {
    return QString::fromLatin1(choices::kBadRecord).arg(QString::fromUtf8(reason));
}
}  // namespace

TEST_F(TwoUsers, AnUploadOutsideTheGamesRulesIsRefusedWithItsReasonAndStoresNothing) {
    const qint64 id = Upload(ann, UploadRecord(0, "Forged"));
    ASSERT_GT(id, 0);
    int n = 0;
    for (const Forged& f : kForged) {
        SCOPED_TRACE(f.rule);
        const QString name = QStringLiteral("Forged%1").arg(++n);
        QStringList in = f.make(id, QString::fromUtf8(f.inside));
        in[3 - 2] = name;
        EXPECT_EQ(Upload(ann, in), id);
        QStringList out = f.make(id, QString::fromUtf8(f.outside));
        out[3 - 2] = name + QStringLiteral("x");
        ann.Send(3, out);
        const auto r = ann.Wait(3);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Text(2), QStringLiteral("#F"));
        EXPECT_EQ(r->Text(3), Refusal(f.reason));
        EXPECT_EQ(fx.store.Character(id)->name, name);  // the update before it stands

        // Stored for transfer: refused the same, and the slot stays empty.
        ann.Send(36, out);
        const auto t = ann.Wait(36);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->Text(2), QStringLiteral("#F"));
        EXPECT_EQ(t->Text(3), Refusal(f.reason));
        EXPECT_FALSE(fx.store.HasTransfer(fx.store.UserByName("ann")->id));
    }
    EXPECT_EQ(fx.store.CharacterCount(fx.store.UserByName("ann")->id), 1);
    // Each value inside goes for transfer too, and is handed out where ann
    // logs in next.
    for (const Forged& f : kForged) {
        SCOPED_TRACE(f.rule);
        const QStringList in = f.make(id, QString::fromUtf8(f.inside));
        Peer from(fx.Port());
        ASSERT_EQ(from.Login("ann")->Text(2), QStringLiteral("#S"));
        EXPECT_EQ(Upload(from, in, 36), 0);
        Peer to(fx.Port());
        ASSERT_EQ(to.Login("ann")->Text(2), QStringLiteral("#S"));
        to.Send(38);
        const auto r = to.Wait(38);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->Text(2), QStringLiteral("#S"));
        EXPECT_EQ(r->Text(3), in[3 - 2]);
        to.Send(37);
        EXPECT_EQ(to.Wait(37)->Text(2), QStringLiteral("#S"));  // the slot is free again
    }
}

TEST_F(TwoUsers, UploadUpdateAndThePublicRecord) {
    const qint64 id = Upload(ann, UploadRecord(0, "Aldric", 12, 5000));
    ASSERT_GT(id, 0);
    EXPECT_EQ(Upload(ann, UploadRecord(id, "Aldric", 13, 6000)), id);  // an update keeps the id
    EXPECT_EQ(fx.store.CharacterCount(fx.store.UserByName("ann")->id), 1);

    bob.Send(7, {QString::number(id)});  // any user may read a record
    const auto r = bob.Wait(7);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->Text(2), QStringLiteral("#S"));
    const QStringList up = UploadRecord(id, "Aldric", 13, 6000);
    auto U = [&](int n) { return up[n - 2]; };
    const struct { int reply, upload; } same[] = {
        {3, 3}, {4, 4}, {5, 5}, {9, 9}, {10, 10}, {13, 13}, {14, 14}, {15, 15}, {17, 17}, {18, 23}, {19, 25},
        {20, 26}, {24, 30}, {25, 31}, {26, 32}, {30, 34}, {31, 35}, {32, 36}, {33, 37}, {37, 41}, {38, 42}, {39, 43},
        {40, 44},
    };
    for (const auto& s : same) EXPECT_EQ(r->Text(s.reply), U(s.upload)) << "reply field " << s.reply;
    EXPECT_EQ(r->Text(28), QStringLiteral("ann"));
    EXPECT_EQ(r->Text(29), QStringLiteral("1"));
    EXPECT_EQ(r->Text(41), QStringLiteral("1000"));  // item 1: type, prefix, suffix
    EXPECT_EQ(r->Text(42), QStringLiteral("2000"));
    EXPECT_EQ(r->Text(43), QStringLiteral("3000"));
    EXPECT_EQ(r->Text(44), QStringLiteral("1001"));
    EXPECT_EQ(r->Count(), 46);

    bob.Send(7, {"999"});
    EXPECT_EQ(bob.Wait(7)->Text(2), QStringLiteral("#F"));
}

TEST_F(TwoUsers, RankingsSearchesAndOwnList) {
    Upload(ann, UploadRecord(0, "Low", 3, 10));
    Upload(ann, UploadRecord(0, "HighA", 9, 100));
    Upload(bob, UploadRecord(0, "HighB", 9, 200));
    Upload(bob, UploadRecord(0, "Grim", 20, 0, true));
    ann.Send(8);
    EXPECT_EQ(Names(*ann.Wait(8)), (QStringList{"HighB", "HighA", "Low"}));
    ann.Send(8, {"#HC"});
    EXPECT_EQ(Names(*ann.Wait(8)), (QStringList{"Grim"}));
    ann.Send(12, {"high"});
    EXPECT_EQ(Names(*ann.Wait(12)), (QStringList{"HighB", "HighA"}));
    ann.Send(12, {"%"});  // taken literally
    EXPECT_EQ(ann.Wait(12)->Text(2), QStringLiteral("#F"));
    ann.Send(6);
    EXPECT_EQ(Names(*ann.Wait(6)), (QStringList{"Low", "HighA"}));
    ann.Send(10, {"O"});
    const auto users = ann.Wait(10);
    EXPECT_EQ(users->Text(3), QStringLiteral("1"));
    EXPECT_EQ(users->Text(4), QStringLiteral("bob"));

    Peer carl(fx.Port());
    fx.CreateUser("carl");
    ASSERT_EQ(carl.Login("carl")->Text(7), QStringLiteral("HighB"));  // the top player at login
    carl.Send(6);
    EXPECT_EQ(carl.Wait(6)->Text(2), QStringLiteral("#F"));

    // A hidden user shows only their characters; one's own record is whole.
    ann.Send(11, {"bob"});
    const auto hidden = ann.Wait(11);
    EXPECT_EQ(hidden->Text(2), QStringLiteral("#S2"));
    EXPECT_EQ(hidden->Text(4), QStringLiteral("2"));
    bob.Send(11, {"bob"});
    EXPECT_EQ(bob.Wait(11)->Text(2), QStringLiteral("#S1"));
    bob.Send(11, {"ann"});
    const auto open = bob.Wait(11);
    EXPECT_EQ(open->Text(2), QStringLiteral("#S1"));
    EXPECT_EQ(open->Text(4), QStringLiteral("ann@example.org"));
    EXPECT_EQ(open->Text(10), QStringLiteral("2"));
    EXPECT_EQ(open->Text(11), QStringLiteral("Low"));
    bob.Send(11, {"nobody"});
    EXPECT_EQ(bob.Wait(11)->Text(2), QStringLiteral("#F"));
}

TEST_F(TwoUsers, RemovalAndTheCharacterLimit) {
    const qint64 id = Upload(ann, UploadRecord(0, "Aldric"));
    bob.Send(9, {QString::number(id)});
    EXPECT_EQ(bob.Wait(9)->Text(2), QStringLiteral("#F1"));
    ann.Send(9, {QString::number(id)});
    const auto r = ann.Wait(9);
    EXPECT_EQ(r->Text(2), QStringLiteral("#S"));
    EXPECT_EQ(r->Text(3), QString::number(id));
    ann.Send(9, {QString::number(id)});
    EXPECT_EQ(ann.Wait(9)->Text(2), QStringLiteral("#F2"));
    // The removed id is not given out again, not even to its owner.
    const qint64 again = Upload(ann, UploadRecord(id, "Aldric"));
    EXPECT_GT(again, id);
    for (int i = 1; i < 10; ++i) ASSERT_GT(Upload(ann, UploadRecord(0, QStringLiteral("C%1").arg(i))), 0);
    ann.Send(3, UploadRecord(0, "Eleventh"));
    EXPECT_EQ(ann.Wait(3)->Text(2), QStringLiteral("#F"));
    EXPECT_GT(Upload(ann, UploadRecord(again, "Aldric", 30)), 0);  // an update is no new character
}

TEST_F(TwoUsers, AForeignOnlineIdIsRefusedWhereverARequestNamesOne) {
    const qint64 bobs = Upload(bob, UploadRecord(0, "Bobchar"));
    ASSERT_GT(bobs, 0);
    const QString id = QString::number(bobs);
    bob.Send(30, {id, "1", "0", "0", "1", "50", "1", "notes"});
    ASSERT_EQ(bob.Wait(30)->Text(2), QStringLiteral("#S"));
    const QString listing = QString::number(fx.store.OwnListings(bobs).at(0).id);

    const struct { int code; QStringList fields; const char* refusal; } cases[] = {
        {3, UploadRecord(bobs, "Stolen"), "#F"},
        {9, {id}, "#F1"},
        {30, {id, "1", "0", "0", "1", "50", "1", ""}, "#F2"},
        {31, {id}, "#F"},
        {32, {"1", id}, "#F"},
        {33, {"1", id}, "#F"},
        {34, {id, listing}, "#F"},
        {35, {id, listing}, "#F3"},
        {36, UploadRecord(bobs, "Stolen"), "#F"},
    };
    for (const auto& c : cases) {
        ann.Send(c.code, c.fields);
        const auto r = ann.Wait(c.code);
        ASSERT_TRUE(r) << c.code;
        EXPECT_EQ(r->Text(2), QString::fromLatin1(c.refusal)) << c.code;
    }
    EXPECT_EQ(fx.store.Character(bobs)->name, QStringLiteral("Bobchar"));
    EXPECT_EQ(fx.store.OpenListingCount(bobs), 1);
    EXPECT_FALSE(fx.store.HasTransfer(fx.store.UserByName("ann")->id));

    Peer p(fx.Port());  // the login names bob's character for ann
    EXPECT_EQ(p.Login("ann", "secret1", bobs)->Text(2), QStringLiteral("#F1"));
}

TEST_F(TwoUsers, ATransferWaitsOnceAndIsHandedOutOnce) {
    const qint64 id = Upload(ann, UploadRecord(0, "Mover"));
    ann.Send(37);
    EXPECT_EQ(ann.Wait(37)->Text(2), QStringLiteral("#S"));
    const QStringList record = UploadRecord(id, "Mover", 7, 700, true, 1, 2);
    ASSERT_EQ(Upload(ann, record, 36), 0);
    ann.Send(37);
    EXPECT_EQ(ann.Wait(37)->Text(2), QStringLiteral("#F"));
    ann.Send(36, record);
    EXPECT_EQ(ann.Wait(36)->Text(2), QStringLiteral("#F"));
    bob.Send(38);  // another user's slot is empty
    EXPECT_EQ(bob.Wait(38)->Text(2), QStringLiteral("#F"));

    Peer elsewhere(fx.Port());
    ASSERT_EQ(elsewhere.Login("ann")->Text(2), QStringLiteral("#S"));
    elsewhere.Send(38);
    const auto r = elsewhere.Wait(38);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->Text(2), QStringLiteral("#S"));
    auto U = [&](int n) { return record[n - 2]; };
    // Up to the bank gold in place, then three lower, the online id, then two lower.
    for (int n = 3; n <= 17; ++n) EXPECT_EQ(r->Text(n), U(n)) << n;
    for (int n = 18; n <= 30; ++n) EXPECT_EQ(r->Text(n), U(n + 3)) << n;
    EXPECT_EQ(r->Text(31), QString::number(id));
    for (int n = 32; n <= 41 + 4 + 1 + 4; ++n) EXPECT_EQ(r->Text(n), U(n + 2)) << n;
    EXPECT_EQ(r->Text(41), QStringLiteral("True"));
    EXPECT_EQ(r->Count(), 41 + 1 + 4 + 1 + 4);
    elsewhere.Send(38);
    EXPECT_EQ(elsewhere.Wait(38)->Text(2), QStringLiteral("#F"));
    elsewhere.Send(37);
    EXPECT_EQ(elsewhere.Wait(37)->Text(2), QStringLiteral("#S"));
}

// A game whose transfer answer was lost asks by the digest of what it sent;
// a retrieval kept until confirmed is handed out until a confirm settles it
// (asked again on the same connection, the same hand-out), and the
// transfer's digest stays known after it.
TEST_F(TwoUsers, ATransferIsKnownByItsDigestAndWaitsUntilItsRetrievalIsConfirmed) {
    const qint64 annId = fx.store.UserByName("ann")->id;
    const QStringList record = UploadRecord(0, "Mover", 7, 700, true, 1, 2);
    const QString digest = transfer::Digest(record);
    auto ask = [](Peer& p, int code, const QStringList& fields) {
        p.Send(code, fields);
        const auto r = p.Wait(code);
        return r ? r->Text(2) + QLatin1Char(' ') + r->Text(3) : QStringLiteral("no answer");
    };
    auto status = [&](Peer& p, qint64 after) { return ask(p, 39, {digest, QString::number(after)}); };
    EXPECT_EQ(status(ann, 0), QStringLiteral("#F ") + digest);  // never stored
    ASSERT_EQ(Upload(ann, record, 36), 0);
    EXPECT_EQ(status(ann, 0), QStringLiteral("#S ") + digest);
    EXPECT_EQ(status(bob, 0), QStringLiteral("#F ") + digest);  // another user's is none of bob's

    QStringList tokens;
    for (int i = 0; i < 2; ++i) {
        ann.Send(40);
        const auto r = ann.Wait(40);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->Text(2), QStringLiteral("#S"));
        tokens << r->Text(3);
        EXPECT_EQ(r->Text(4), QStringLiteral("Mover"));
        EXPECT_EQ(r->Count(), 42 + 1 + 4 + 1 + 4);  // reply 38's fields behind the token
    }
    // The token names the transfer and its hand-out.
    const auto parts = transfer::ParseToken(tokens[0]);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->digest, digest);
    EXPECT_GT(parts->handOut, 0);
    EXPECT_EQ(tokens[1], tokens[0]);
    EXPECT_TRUE(fx.store.HasTransfer(annId));
    EXPECT_EQ(ask(ann, 41, {tokens[0]}), QStringLiteral("#S ") + tokens[0]);
    EXPECT_FALSE(fx.store.HasTransfer(annId));
    EXPECT_EQ(ask(ann, 40, {}), QStringLiteral("#F "));

    // Retrieved elsewhere: the sender still learns that it was stored, so it
    // removes its own copy.
    EXPECT_EQ(status(ann, 0), QStringLiteral("#S ") + digest);
    // The copy received from it, sent again unchanged, is told apart from
    // that transfer by its number.
    EXPECT_EQ(status(ann, parts->number), QStringLiteral("#F ") + digest);
    ASSERT_EQ(Upload(ann, record, 36), 0);
    EXPECT_EQ(status(ann, parts->number), QStringLiteral("#S ") + digest);
}

// A game that retrieves with request 38 has no confirm: each transfer comes
// to it once, and never to a connection gone before its answer.
TEST_F(TwoUsers, ARetrievalWithoutConfirmIsHandedOnlyToAConnectionStillOpen) {
    const qint64 annId = fx.store.UserByName("ann")->id;
    ASSERT_EQ(Upload(ann, UploadRecord(0, "Mover"), 36), 0);
    Peer gone(fx.Port());
    ASSERT_EQ(gone.Login("ann")->Text(2), QStringLiteral("#S"));
    gone.Send(38);
    ASSERT_TRUE(gone.Delivered());
    gone.Close();  // the game killed before the server reads its request
    // The server reads the request and the close; it answers nothing.
    ASSERT_TRUE(WaitFor([&] {
        return fx.log.join(QLatin1Char('\n')).contains(QStringLiteral("transfer stays")) || !fx.store.HasTransfer(annId);
    }));
    EXPECT_TRUE(fx.store.HasTransfer(annId));

    Peer again(fx.Port());
    ASSERT_EQ(again.Login("ann")->Text(2), QStringLiteral("#S"));
    again.Send(38);
    const auto r = again.Wait(38);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Text(2), QStringLiteral("#S"));
    EXPECT_EQ(r->Text(3), QStringLiteral("Mover"));
    // Its peer's kernel has acknowledged the answer by the time the server
    // next looks.
    EXPECT_TRUE(WaitFor([&] {
        fx.clock->Advance(choices::kPlainReplyPollMs);
        return !fx.store.HasTransfer(annId);
    }));
    again.Send(38);
    EXPECT_EQ(again.Wait(38)->Text(2), QStringLiteral("#F"));
}
