// The server's store on a full disk: every request that writes is refused
// with its reply's own failure, the connection goes on serving, the cause
// is logged, and nothing of a refused request is stored. A store that cannot
// even be read refuses every answered request as the wire's table says.
#include "server_fixture.h"
#include "protocol/codes.h"
#include "protocol/transfer.h"
#include "server/choices.h"
#include "support/full_disk.h"
#include "support/qt_print.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <utility>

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

    // A request sent from `peer` (nullptr: a connection of its own, not
    // logged in, that lasts until the next one): the peer, and the fields
    // of its answer after the code (nothing without an answer).
    std::pair<Peer*, std::optional<QStringList>> Ask(Peer* peer, int code, const QStringList& fields) {
        if (!peer) {
            own_ = std::make_unique<Peer>(fx.Port());
            peer = own_.get();
        }
        peer->Send(code, fields);
        const auto r = peer->Wait(code);
        if (!r) return {peer, std::nullopt};
        QStringList got;
        for (int i = 2; i <= r->Count(); ++i) got << r->Text(i);
        return {peer, got};
    }

    FullDisk disk;  // under the store from its opening
    ServerFixture fx;
    Peer ann{fx.Port()};
    Peer bob{fx.Port()};
    QString annChar, bobChar, listing;
    std::unique_ptr<Peer> own_;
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
        {"a new user", nullptr, 2, {"dee", "secret1", "", "", "", "True", "", "1.1.5"}, {"#F", refused}},
        {"a login", nullptr, 1, {"cid", "secret1", "1.1.5", "0", "Hero"},
         {"#F", QString::fromLatin1(choices::kLoginUnavailable)}},
        {"an upload", &ann, 3, UploadRecord(0, "Another"), {"#F", refused}},
        {"an update", &ann, 3, UploadRecord(annChar.toLongLong(), "Seller", 9), {"#F", refused}},
        {"an edit of the user", &ann, 5, {"secret1", "", "New Name", "", "", "True", ""}, {"#F", refused}},
        {"a removal", &ann, 9, {annChar}, {"#F2", refused}},
        {"a message to a user away", &ann, 14, {"cid", "hello"},
         {"#S", QString::fromLatin1(choices::kMessageNotStored).arg(QStringLiteral("cid"))}},
        {"a sale", &ann, 30, {annChar, "12", "1", "1", "0", "50", "1", ""}, {"#F", refused}},
        {"a reclaim", &ann, 34, {annChar, listing}, {"#F", refused}},
        {"a purchase", &bob, 35, {bobChar, listing}, {"#F", refused}},
        {"a transfer", &bob, 36, UploadRecord(bobChar.toLongLong(), "Buyer"), {"#F", refused}},
        {"a retrieval", &ann, 38, {}, {"#F"}},
    };
    const QString before = Held();
    disk.Fill(fx.dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fx.log.clear();
        const auto [p, got] = Ask(c.peer, c.code, c.fields);
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, c.reply);
        EXPECT_TRUE(fx.log.join(QLatin1Char('\n')).contains(QStringLiteral("database or disk is full")))
            << fx.log.join(QLatin1Char('\n')).toStdString();
        // The connection goes on: the next request is answered (refused
        // again, for one that is not logged in).
        const int next = c.peer ? 6 : c.code;
        p->Send(next, c.peer ? QStringList{} : c.fields);
        EXPECT_TRUE(p->Wait(next));
        EXPECT_TRUE(p->Connected());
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

// Every code the wire's table answers, with a store that cannot be read at
// all: each request is refused as its row says (its failure marker, then
// the cause line or the field asked about), or served where it needs no
// store; the connection goes on.
TEST_F(FullStore, EveryAnsweredRequestIsRefusedAsTheTableSaysWhenTheStoreFails) {
    namespace codes = wire::codes;
    const QString digest = QString(64, QLatin1Char('a'));
    struct Case {
        int code;
        Peer* peer;  // nullptr: a connection of its own, not logged in
        QStringList fields;
        bool fromMemory;  // served without the store: chat rooms, who is online
    };
    const Case cases[] = {
        {codes::kLogin, nullptr, {"cid", "secret1", "1.1.5", "0", "Hero"}, false},
        {codes::kNewUser, nullptr, {"dee", "secret1", "", "", "", "True", "", "1.1.5"}, false},
        {codes::kUploadCharacter, &ann, UploadRecord(0, "Another"), false},
        {codes::kOwnUserInfo, &ann, {}, false},
        {codes::kEditUser, &ann, {"secret1", "", "New Name", "", "", "True", ""}, false},
        {codes::kUserCharacters, &ann, {}, false},
        {codes::kPlayerRecord, &ann, {annChar}, false},
        {codes::kTopPlayers, &ann, {}, false},
        {codes::kRemovePlayer, &ann, {annChar}, false},
        {codes::kSearchUsers, &ann, {"a"}, false},
        {codes::kViewUser, &ann, {"bob"}, false},
        {codes::kSearchPlayers, &ann, {"S"}, false},
        {codes::kUsersOnline, &ann, {}, true},
        {codes::kPrivateMessage, &ann, {"cid", "hello"}, false},
        {codes::kListRooms, &ann, {}, true},
        {codes::kCreateRoom, &ann, {"Den"}, true},
        {codes::kJoinRoom, &bob, {"1"}, true},
        {codes::kRoomUsers, &ann, {"1"}, true},
        {codes::kTradeSubmit, &ann, {annChar, "12", "1", "1", "0", "50", "1", ""}, false},
        {codes::kTradeOwnListings, &ann, {annChar}, false},
        {codes::kTradeWeapons, &ann, {"1", "0"}, false},
        {codes::kTradeArmor, &ann, {"1", "0"}, false},
        {codes::kTradeReclaim, &ann, {annChar, listing}, false},
        {codes::kTradeBuy, &bob, {bobChar, listing}, false},
        {codes::kTransferUpload, &bob, UploadRecord(bobChar.toLongLong(), "Buyer"), false},
        {codes::kTransferCheck, &bob, {}, false},
        {codes::kTransferRetrieve, &ann, {}, false},
        {codes::kTransferStatus, &ann, {digest, "0"}, false},
        {codes::kTransferRetrieveKept, &ann, {}, false},
        {codes::kTransferConfirm, &ann, {transfer::Token(1, digest)}, false},
    };
    // The cause a refusal gives: the login's and the message's own, the
    // store's line for every other.
    const auto cause = [](const Case& c) {
        if (c.code == codes::kLogin) return QString::fromLatin1(choices::kLoginUnavailable);
        if (c.code == codes::kPrivateMessage) return QString::fromLatin1(choices::kMessageNotStored).arg(c.fields[0]);
        return QString::fromLatin1(choices::kStoreRefused);
    };
    // Each request the game sends and the server answers has its case.
    for (const codes::CodeInfo& row : codes::kCodes) {
        if (!row.request || !codes::IsAnswered(row.code) || row.code == codes::kChatLine) continue;
        EXPECT_TRUE(std::any_of(std::begin(cases), std::end(cases), [&](const Case& c) { return c.code == row.code; }))
            << "no case for request " << row.code;
    }

    fx.store.Close();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const codes::CodeInfo* row = codes::Find(c.code);
        ASSERT_TRUE(row);
        fx.log.clear();
        const auto [p, got] = Ask(c.peer, c.code, c.fields);
        ASSERT_TRUE(got);
        if (c.fromMemory) {
            EXPECT_FALSE(fx.log.join(QLatin1Char('\n')).contains(QStringLiteral("refused")));
        } else {
            ASSERT_TRUE(row->refusal);
            QStringList expected{QString::fromLatin1(row->refusal)};
            if (row->follows == codes::Follows::Cause) expected << cause(c);
            if (row->follows == codes::Follows::Asked) expected << c.fields[0];
            EXPECT_EQ(*got, expected);
            EXPECT_TRUE(fx.log.join(QLatin1Char('\n')).contains(QStringLiteral("refused: The data file is not open")))
                << fx.log.join(QLatin1Char('\n')).toStdString();
        }
        // The connection goes on (one not logged in is refused again).
        const int next = c.peer ? codes::kListRooms : c.code;
        p->Send(next, c.peer ? QStringList{} : c.fields);
        EXPECT_TRUE(p->Wait(next));
        EXPECT_TRUE(p->Connected());
    }

    // Readable again, it serves as before.
    fx.store.Open(fx.StorePath());
    ann.Send(codes::kUserCharacters);
    const auto mine = ann.Wait(codes::kUserCharacters);
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->Text(2), QStringLiteral("#S"));
}

}  // namespace
