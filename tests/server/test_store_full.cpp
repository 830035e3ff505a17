// The server's store on a full disk: every request that writes is refused
// with its reply's own failure, the connection goes on serving, the cause
// is logged, and nothing of a refused request is stored.
#include "server_fixture.h"
#include "server/choices.h"
#include "support/full_disk.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

using namespace srvtest;

namespace {

struct FullStore : ::testing::Test {
    void SetUp() override {
        for (const char* n : {"ann", "bob", "cid"}) fx.CreateUser(QString::fromLatin1(n));
        ASSERT_EQ(ann.Login("ann")->Text(2), QStringLiteral("#S"));
        ASSERT_EQ(bob.Login("bob")->Text(2), QStringLiteral("#S"));
        ann.Send(3, UploadRecord(0, "Seller"));
        annChar = ann.Wait(3)->Text(3);
        bob.Send(3, UploadRecord(0, "Buyer"));
        bobChar = bob.Wait(3)->Text(3);
        ann.Send(30, {annChar, "11", "3", "4", "7", "100", "1", "Fine"});
        ASSERT_EQ(ann.Wait(30)->Text(2), QStringLiteral("#S"));
        ann.Send(31, {annChar});
        listing = ann.Wait(31)->Text(10);
        ann.Send(36, UploadRecord(0, "Mover"));
        ASSERT_EQ(ann.Wait(36)->Text(2), QStringLiteral("#S"));
        for (Peer* p : {&ann, &bob}) p->Send(6);  // the first request under the session key
        for (Peer* p : {&ann, &bob}) ASSERT_TRUE(p->Wait(6));
    }
    // What the store holds, as one text: a refused request leaves it as it was.
    QString Held() {
        auto& s = fx.store;
        QStringList t;
        for (const char* n : {"ann", "bob", "cid", "dee"}) {
            const auto u = s.UserByName(QString::fromLatin1(n));
            t << QStringLiteral("%1:%2:%3:%4:%5:%6")
                     .arg(QString::fromLatin1(n))
                     .arg(u ? u->realName : QStringLiteral("-"))
                     .arg(u ? u->lastLogin.isEmpty() : false)
                     .arg(u ? s.CharacterCount(u->id) : -1)
                     .arg(u ? s.HasTransfer(u->id) : false)
                     .arg(u ? s.StoredMessageCount(u->id) : -1);
        }
        const auto l = s.Listing(listing.toLongLong());
        t << QStringLiteral("listing %1 %2").arg(l ? int(l->state) : -1).arg(s.OpenListingCount(annChar.toLongLong()));
        return t.join(QLatin1Char(' '));
    }

    FullDisk disk;  // under the store from its opening
    ServerFixture fx;
    Peer ann{fx.Port()};
    Peer bob{fx.Port()};
    QString annChar, bobChar, listing;
};

TEST_F(FullStore, EachWritingRequestIsRefusedWithItsReplyAndTheConnectionGoesOn) {
    const QString refused = QString::fromLatin1(choices::kStoreRefused);
    struct Case {
        const char* what;
        Peer* peer;  // nullptr: a connection of its own, not logged in
        int code;
        QStringList fields;
        QStringList reply;  // its fields from the marker on
    };
    const Case cases[] = {
        {"a new user", nullptr, 2, {"dee", "secret1", "", "", "", "True", "", "1.1.5"}, {"#F"}},
        {"a login", nullptr, 1, {"cid", "secret1", "1.1.5", "0", "Hero"},
         {"#F", QString::fromLatin1(choices::kLoginUnavailable)}},
        {"an upload", &ann, 3, UploadRecord(0, "Another"), {"#F", refused}},
        {"an update", &ann, 3, UploadRecord(annChar.toLongLong(), "Seller", 9), {"#F", refused}},
        {"an edit of the user", &ann, 5, {"secret1", "", "New Name", "", "", "True", ""}, {"#F"}},
        {"a removal", &ann, 9, {annChar}, {"#F2"}},
        {"a message to a user away", &ann, 14, {"cid", "hello"},
         {"#S", QString::fromLatin1(choices::kMessageNotStored).arg(QStringLiteral("cid"))}},
        {"a sale", &ann, 30, {annChar, "12", "1", "1", "0", "50", "1", ""}, {"#F"}},
        {"a reclaim", &ann, 34, {annChar, listing}, {"#F"}},
        {"a purchase", &bob, 35, {bobChar, listing}, {"#F"}},
        {"a transfer", &bob, 36, UploadRecord(bobChar.toLongLong(), "Buyer"), {"#F", refused}},
        {"a retrieval", &ann, 38, {}, {"#F"}},
    };
    const QString before = Held();
    disk.Fill(fx.dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fx.log.clear();
        std::unique_ptr<Peer> own;
        Peer& p = c.peer ? *c.peer : *(own = std::make_unique<Peer>(fx.Port()));
        p.Send(c.code, c.fields);
        const auto r = p.Wait(c.code);
        ASSERT_TRUE(r);
        QStringList got;
        for (int i = 2; i <= r->Count(); ++i) got << r->Text(i);
        EXPECT_EQ(got, c.reply);
        EXPECT_TRUE(fx.log.join(QLatin1Char('\n')).contains(QStringLiteral("database or disk is full")))
            << fx.log.join(QLatin1Char('\n')).toStdString();
        // The connection goes on: the next request is answered (refused
        // again, for one that is not logged in).
        const int next = c.peer ? 6 : c.code;
        p.Send(next, c.peer ? QStringList{} : c.fields);
        EXPECT_TRUE(p.Wait(next));
        EXPECT_TRUE(p.Connected());
        EXPECT_EQ(Held(), before);
    }
    EXPECT_GT(disk.Refused(), 0);

    // With room again the same requests go through.
    disk.Free();
    ann.Send(14, {"cid", "hello"});
    EXPECT_EQ(ann.Wait(14)->Text(3), QString::fromLatin1(choices::kMessageStored).arg(QStringLiteral("cid")));
    bob.Send(35, {bobChar, listing});
    EXPECT_EQ(bob.Wait(35)->Text(2), QStringLiteral("#S1"));
    EXPECT_NE(Held(), before);
}

}  // namespace
