// The trading post, chat rooms and private messages against a real server.
#include "server_fixture.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

using namespace srvtest;

namespace {
// Each test starts with two logged-in users, ann and bob, each with one uploaded character whose
// id is kept as text. Members are built in declaration order, so fx must stay above ann and bob,
// which take its port when constructed.
struct Market : ::testing::Test {
    void SetUp() override {
        for (const char* n : {"ann", "bob"}) fx.CreateUser(QString::fromLatin1(n));
        ASSERT_EQ(ann.Login("ann")->Text(2), QStringLiteral("#S"));
        ASSERT_EQ(bob.Login("bob")->Text(2), QStringLiteral("#S"));
        annChar = Upload(ann, "Seller");
        bobChar = Upload(bob, "Buyer");
    }
    // Record id 0 uploads a new character. The reply's third field is the id the server gave it.
    static QString Upload(Peer& p, const QString& name) {
        p.Send(3, UploadRecord(0, name));
        return p.Wait(3)->Text(3);
    }
    // The fields are the seller's character, item type, "3", "4" and "7" (prefix, suffix and
    // charges, as the page shows them), price, category and notes. Only the marker is returned, so
    // callers compare it with "#S" or a failure.
    QString Sell(const QString& type, const QString& cat, const QString& price = "100") {
        ann.Send(30, {annChar, type, "3", "4", "7", price, cat, "Fine " + type});
        return ann.Wait(30)->Text(2);
    }
    ServerFixture fx;
    Peer ann{fx.Port()};
    Peer bob{fx.Port()};
    QString annChar, bobChar;
};
}  // namespace

TEST_F(Market, ASaleGoesFromUnsoldToSoldToClaimed) {
    ASSERT_EQ(Sell("11", "1"), QStringLiteral("#S"));
    // A page request takes a page number and the browsing character. Field 3 is how many listings
    // follow.
    bob.Send(32, {"1", bobChar});
    const auto page = bob.Wait(32);
    ASSERT_EQ(page->Text(2), QStringLiteral("#S"));
    ASSERT_EQ(page->Text(3), QStringLiteral("1"));
    // type, prefix, suffix, charges, price, posted, id, sold, notes, seller id, seller name
    EXPECT_EQ(page->Text(4), QStringLiteral("11"));
    // Each listing is eleven fields from field 4 on, so one listing ends at field 14.
    EXPECT_EQ(page->Text(7), QStringLiteral("7"));
    EXPECT_EQ(page->Text(8), QStringLiteral("100"));
    EXPECT_TRUE(page->Text(9).endsWith(QStringLiteral("UTC")));
    const QString listing = page->Text(10);
    EXPECT_EQ(page->Text(11), QStringLiteral("#NS"));
    EXPECT_EQ(page->Text(12), QStringLiteral("Fine 11"));
    EXPECT_EQ(page->Text(13), annChar);
    EXPECT_EQ(page->Text(14), QStringLiteral("Seller"));
    EXPECT_EQ(page->Count(), 14);

    bob.Send(35, {bobChar, listing});
    const auto bought = bob.Wait(35);
    EXPECT_EQ(bought->Text(2), QStringLiteral("#S1"));
    EXPECT_EQ((QStringList{bought->Text(3), bought->Text(4), bought->Text(5), bought->Text(6)}),
              (QStringList{"11", "3", "4", "7"}));
    // Asked again, the buyer is told it went through, with the item, so a
    // lost answer can be taken up; anyone else hears only "#F2".
    const QStringList again = {"#F2", "#S1", "11", "3", "4", "7"};
    bob.Send(35, {bobChar, listing});
    const auto twice = bob.Wait(35);
    EXPECT_EQ((QStringList{twice->Text(2), twice->Text(3), twice->Text(4), twice->Text(5), twice->Text(6), twice->Text(7)}),
              again);
    ann.Send(35, {annChar, listing});
    const auto other = ann.Wait(35);
    EXPECT_EQ(other->Text(2), QStringLiteral("#F2"));
    EXPECT_EQ(other->Count(), 2);
    // A page with nothing on it is answered "#F", unlike the seller's own list further down.
    bob.Send(32, {"1", bobChar});  // sold listings are off the page
    EXPECT_EQ(bob.Wait(32)->Text(2), QStringLiteral("#F"));

    // The seller still sees a sold listing, now with the date sold at field 11, twelve fields in
    // all.
    ann.Send(31, {annChar});
    const auto own = ann.Wait(31);
    ASSERT_EQ(own->Text(3), QStringLiteral("1"));
    EXPECT_TRUE(own->Text(11).endsWith(QStringLiteral("UTC")));  // the date sold
    EXPECT_EQ(own->Count(), 12);
    // Reclaiming a sold listing pays out: "#S2" and the price. An unsold one comes back as "#S1"
    // and the item, as the next test shows.
    ann.Send(34, {annChar, listing});
    const auto paid = ann.Wait(34);
    EXPECT_EQ(paid->Text(2), QStringLiteral("#S2"));
    EXPECT_EQ(paid->Text(3), QStringLiteral("100"));
    ann.Send(34, {annChar, listing});
    const auto claimed = ann.Wait(34);  // paid out once, and said what was paid
    EXPECT_EQ((QStringList{claimed->Text(2), claimed->Text(3), claimed->Text(4)}), (QStringList{"#F2", "#S2", "100"}));
    ann.Send(31, {annChar});
    const auto none = ann.Wait(31);  // a list of none, which a refusal is not
    EXPECT_EQ((QStringList{none->Text(2), none->Text(3)}), (QStringList{"#S", "0"}));
    bob.Send(35, {bobChar, listing});
    EXPECT_EQ(bob.Wait(35)->Text(3), QStringLiteral("#S1"));  // still his, once paid out
    // A listing id that does not exist is refused outright, with no "#F2" history.
    bob.Send(35, {bobChar, "99999"});
    EXPECT_EQ(bob.Wait(35)->Text(2), QStringLiteral("#F"));
}

TEST_F(Market, AnUnsoldItemComesBackOnceAndCannotBeBoughtThen) {
    ASSERT_EQ(Sell("21", "3"), QStringLiteral("#S"));
    // The id is read from the store, so the first seller request below is checked without browsing
    // a page.
    const QString listing = QString::number(fx.store.OwnListings(annChar.toLongLong()).at(0).id);
    bob.Send(34, {bobChar, listing});  // not the seller
    EXPECT_EQ(bob.Wait(34)->Text(2), QStringLiteral("#F"));
    ann.Send(34, {annChar, listing});
    const auto back = ann.Wait(34);
    EXPECT_EQ(back->Text(2), QStringLiteral("#S1"));
    EXPECT_EQ(back->Text(3), QStringLiteral("21"));
    ann.Send(34, {annChar, listing});
    const auto claimed = ann.Wait(34);
    EXPECT_EQ((QStringList{claimed->Text(2), claimed->Text(3), claimed->Text(4)}), (QStringList{"#F2", "#S1", "21"}));
    bob.Send(35, {bobChar, listing});
    EXPECT_EQ(bob.Wait(35)->Text(2), QStringLiteral("#F"));
}

// The 30 rows break down as 27 in category 1, paged by code 32, and 3 in category 5, paged by code
// 33. At 25 per page, code 32 gives 25, then 27 - 25 = 2, then none, which is "#F" and counts as 0
// here.
TEST_F(Market, PagesOfTwentyFiveSplitByCategoryAndTheListingLimit) {
    // Listings straight into the store: the limit per character is tested below.
    for (int i = 0; i < 30; ++i) {
        server::ListingRow l;
        l.sellerId = annChar.toLongLong();
        l.typeNum = 100 + i;
        l.catNum = i < 27 ? 1 : 5;
        l.posted = "today";
        fx.store.AddListing(l);
    }
    // Returns the listing count of a page, or 0 when the page is refused.
    auto page = [&](int code, int n) {
        bob.Send(code, {QString::number(n), bobChar});
        const auto r = bob.Wait(code);
        return r->Text(2) == QStringLiteral("#S") ? r->Text(3).toInt() : 0;
    };
    EXPECT_EQ(page(32, 1), 25);
    EXPECT_EQ(page(32, 2), 2);
    EXPECT_EQ(page(32, 3), 0);
    EXPECT_EQ(page(33, 1), 3);
    // Character "0" is accepted for browsing.
    bob.Send(32, {"2", "0"});  // browsing with no character online
    const auto second = bob.Wait(32);
    // Page 2 holds the two oldest rows, type 101 then type 100. The second listing starts at field
    // 4 + 11 = 15.
    EXPECT_EQ(second->Text(4), QStringLiteral("101"));  // newest first: page 2 ends with the oldest
    EXPECT_EQ(second->Text(15), QStringLiteral("100"));
    // Page numbers start at 1.
    bob.Send(32, {"0", bobChar});
    EXPECT_EQ(bob.Wait(32)->Text(2), QStringLiteral("#F"));

    // A fresh character has none of the 30 rows above, which all belong to annChar. Its ten
    // listings reach the limit, so the eleventh is "#F1". A negative price gets the plain "#F".
    const QString c2 = Upload(ann, "Second");
    for (int i = 0; i < 10; ++i) {
        ann.Send(30, {c2, "1", "0", "0", "1", "5", "1", ""});
        ASSERT_EQ(ann.Wait(30)->Text(2), QStringLiteral("#S"));
    }
    ann.Send(30, {c2, "1", "0", "0", "1", "5", "1", ""});
    EXPECT_EQ(ann.Wait(30)->Text(2), QStringLiteral("#F1"));
    ann.Send(30, {c2, "1", "0", "0", "1", "-5", "1", ""});
    EXPECT_EQ(ann.Wait(30)->Text(2), QStringLiteral("#F"));
}

TEST(ServerChat, RoomsRelayLinesToTheOtherMembersOnly) {
    ServerFixture fx;
    Peer* peers[3];
    Peer ann(fx.Port()), bob(fx.Port()), carl(fx.Port());
    peers[0] = &ann, peers[1] = &bob, peers[2] = &carl;
    const char* names[] = {"ann", "bob", "carl"};
    for (int i = 0; i < 3; ++i) {
        fx.CreateUser(QString::fromLatin1(names[i]));
        ASSERT_EQ(peers[i]->Login(QString::fromLatin1(names[i]))->Text(2), QStringLiteral("#S"));
    }
    // An empty room name comes back as "No Name". Field 2 of the reply is the room id that later
    // requests use.
    ann.Send(16, {""});
    const auto made = ann.Wait(16);
    const QString room = made->Text(2);
    EXPECT_EQ(made->Text(3), QStringLiteral("No Name"));
    bob.Send(15);
    const auto list = bob.Wait(15);
    EXPECT_EQ(list->Text(3), QStringLiteral("1"));
    EXPECT_EQ(list->Text(4), room);
    // Joining answers the joiner with "#S" and the room, and tells each existing member with a
    // code 21 naming the joiner.
    bob.Send(17, {room});
    const auto joined = bob.Wait(17);
    EXPECT_EQ(joined->Text(2), QStringLiteral("#S"));
    EXPECT_EQ(joined->Text(3), room);
    const auto entered = ann.Wait(21);
    ASSERT_TRUE(entered);
    EXPECT_EQ(entered->Text(2), QStringLiteral("bob"));
    bob.Send(19, {room});
    // The user list is a count followed by the members' names.
    const auto users = bob.Wait(19);
    EXPECT_EQ((QStringList{users->Text(3), users->Text(4), users->Text(5)}), (QStringList{"2", "ann", "bob"}));

    // A line goes to the others, named by the server, not echoed.
    ann.Send(20, {room, "empty string"});
    const auto line = bob.Wait(20);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->Text(2), QStringLiteral("ann says: "));
    EXPECT_EQ(line->Text(3), QStringLiteral("empty string"));
    EXPECT_TRUE(ann.Silent());
    // Not a member: no line, no user list.
    carl.Send(20, {room, "intrusion"});
    // If carl's line had been relayed, bob would not be silent below. Ann is given a short wait
    // only because bob's check has already waited.
    carl.Send(19, {room});
    EXPECT_EQ(carl.Wait(19)->Text(2), QStringLiteral("#F"));
    EXPECT_TRUE(bob.Silent());
    EXPECT_TRUE(ann.Silent(50));

    // Leaving sends code 22 to the members who stay.
    bob.Send(18, {room});
    const auto left = ann.Wait(22);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->Text(2), QStringLiteral("bob"));
    // A room id that does not exist is "#F1". So is the room once its last member has left.
    carl.Send(17, {"777"});
    EXPECT_EQ(carl.Wait(17)->Text(2), QStringLiteral("#F1"));
    ann.Send(18, {room});  // the last one out: the room goes
    carl.Send(17, {room});
    EXPECT_EQ(carl.Wait(17)->Text(2), QStringLiteral("#F1"));
}

TEST(ServerChat, AFullRoomRefusesAndADisconnectLeaves) {
    ServerFixture fx;
    std::vector<std::unique_ptr<Peer>> peers;
    QString room;
    // u0 creates the room, and u1 to u24 bring it to 25 members. The 26th user, u25, is refused
    // with "#F2".
    for (int i = 0; i < 26; ++i) {
        const QString name = QStringLiteral("u%1").arg(i);
        fx.CreateUser(name);
        peers.push_back(std::make_unique<Peer>(fx.Port()));
        ASSERT_EQ(peers.back()->Login(name)->Text(2), QStringLiteral("#S"));
        if (i == 0) {
            peers[0]->Send(16, {"Hall"});
            room = peers[0]->Wait(16)->Text(2);
            continue;
        }
        peers.back()->Send(17, {room});
        EXPECT_EQ(peers.back()->Wait(17)->Text(2), QString::fromLatin1(i < 25 ? "#S" : "#F2")) << i;
    }
    // Dropping the connection counts as leaving. It frees the place u25 then takes.
    peers[1].reset();  // u1 goes away without leaving
    const auto left = peers[0]->Wait(22);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->Text(2), QStringLiteral("u1"));
    peers[25]->Send(17, {room});
    EXPECT_EQ(peers[25]->Wait(17)->Text(2), QStringLiteral("#S"));
}

TEST(ServerChat, AMemberThatReadsNothingIsClosedAndTheRoomGoesOn) {
    ServerFixture fx;
    for (const char* n : {"ann", "bob", "carl"}) fx.CreateUser(QString::fromLatin1(n));
    Peer ann(fx.Port()), bob(fx.Port()), carl(fx.Port());
    ASSERT_TRUE(ann.Login("ann") && bob.Login("bob") && carl.Login("carl"));
    ann.Send(16, {"Busy"});
    const QString room = ann.Wait(16)->Text(2);
    for (Peer* p : {&bob, &carl}) {
        p->Send(17, {room});
        ASSERT_EQ(p->Wait(17)->Text(2), QStringLiteral("#S"));
    }
    ASSERT_TRUE(ann.Wait(21) && ann.Wait(21) && bob.Wait(21));
    // The count must be settled at 3 first, or the later "fewer than 3" check could be met early.
    ASSERT_TRUE(WaitFor([&] { return fx.server->ConnectionCount() == 3; }));
    carl.StopReading();
    const QString line(250, QLatin1Char('x'));
    bool carlGone = false;
    int sent = 0;
    // Ann sends 250-character lines in batches of 200, up to 40000 in all, until the server has
    // closed a connection. Bob drains what he gets after each batch, so only carl, who reads
    // nothing, falls behind.
    while (!carlGone && sent < 40000) {
        for (int i = 0; i < 200; ++i, ++sent) ann.Send(20, {room, line});
        WaitFor([&] { return fx.server->ConnectionCount() < 3; }, 5);
        carlGone = fx.server->ConnectionCount() < 3;
        while (bob.Wait(20, 1)) {}
    }
    // The server may still be working through what was sent.
    if (!carlGone) carlGone = WaitFor([&] { return fx.server->ConnectionCount() < 3; });
    EXPECT_TRUE(carlGone) << sent;
    const auto left = ann.Wait(22);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->Text(2), QStringLiteral("carl"));
    EXPECT_TRUE(ann.Connected() && bob.Connected());
}

TEST(ServerMessages, DeliveredAtOnceOrAfterTheNextLoginExactlyOnce) {
    ServerFixture fx;
    for (const char* n : {"ann", "bob"}) fx.CreateUser(QString::fromLatin1(n));
    Peer ann(fx.Port());
    ASSERT_TRUE(ann.Login("ann"));
    // A message to a user who is offline is stored and answered "#S". Field 3 of the answer to a
    // message for an unknown user names that user.
    ann.Send(14, {"bob", "are you there"});  // bob is away
    EXPECT_EQ(ann.Wait(14)->Text(2), QStringLiteral("#S"));
    ann.Send(14, {"nobody", "hello"});
    EXPECT_TRUE(ann.Wait(14)->Text(3).contains(QStringLiteral("nobody")));

    Peer bob(fx.Port());
    ASSERT_EQ(bob.Login("bob")->Text(2), QStringLiteral("#S"));
    // Nothing unasked before bob's first request under the session key.
    ann.Send(14, {"bob", "now"});
    EXPECT_EQ(ann.Wait(14)->Text(2), QStringLiteral("#S"));
    // Stored messages, and even a live one, are held back until bob's first request under the
    // session key, the code 37 that follows.
    EXPECT_TRUE(bob.Silent(200));
    bob.Send(37);
    EXPECT_TRUE(bob.Wait(37));
    const auto first = bob.Wait(14);
    const auto second = bob.Wait(14);
    ASSERT_TRUE(first && second);
    const QStringList got = {first->Text(2), second->Text(2)};
    EXPECT_TRUE(got.contains(QStringLiteral("Message from ann: are you there")));
    EXPECT_TRUE(got.contains(QStringLiteral("Message from ann: now")));
    EXPECT_TRUE(bob.Silent());
    // Delivery removes the stored rows, which is why the second login below gets nothing.
    EXPECT_EQ(fx.store.StoredMessageCount(fx.store.UserByName("bob")->id), 0);

    Peer bobAgain(fx.Port());
    ASSERT_TRUE(bobAgain.Login("bob"));
    bobAgain.Send(37);
    EXPECT_TRUE(bobAgain.Wait(37));
    EXPECT_TRUE(bobAgain.Silent());  // delivered once only
}
