// A character no game can hold is refused by both programs with the one
// check they share: the real server refuses its upload and its transfer
// over the wire before it stores anything, and the game refuses the
// retrieved record before it writes a row. A sound character passes both,
// whole.
#include "chars_fixture.h"
#include "loopback_server.h"
#include "wire_peer.h"

#include "datastore/bmdb.h"
#include "model/bmerror.h"
#include "protocol/character.h"
#include "server/records.h"
#include "support/scripted_boxes.h"

#include <QTemporaryDir>
#include <functional>

namespace {

// A character as a game that played it honestly would send it: two items
// and two spells of the fixture's content, every value told apart.
wire::Character Sound() {
    wire::Character c;
    c.name = QStringLiteral("Aldric");
    c.description = QStringLiteral("A wanderer, from afar.");
    c.str = 14, c.intel = 11, c.wis = 9, c.con = 16, c.dex = 13;
    c.hitpoints = 20, c.mana = 5, c.hitpointsMax = 696, c.manaMax = 666;
    c.level = 12, c.exp = 4500, c.gold = 250, c.bankGold = 1000;
    c.hpRegen = 4, c.attackSpeed = 1, c.manaRegen = 8;
    c.dungeon = 3, c.drunk = 6, c.deaths = 2, c.wimpy = 10, c.donations = 300;
    c.mantra1Max = 1, c.mantra2Max = 2, c.mantra3Max = 3, c.mantra4Max = 0, c.mantra5Max = 0;
    c.guildExp = 77, c.spellEnergy = 40, c.guildExpGained = 7;
    c.kills = 31, c.race = 3, c.sex = 1;
    c.dodge = 17, c.parry = 7, c.criticalStrike = 5, c.ironSkin = 4, c.ironBreaker = 2;
    c.minutesPlayed = 1500;
    c.hardcore = true;
    // Each item is written as type, prefix, suffix and charges, in the order UploadFields sends
    // them. So the first is type 10 and the second is type 12 with 5 charges; both are checked
    // after retrieval.
    c.items = {{10, 2, 1, 0}, {12, 1, 1, 5}};
    // Each spell is written as spell number and level. The sound test later finds spell "5" at
    // level 10.
    c.spells = {{3, 6}, {5, 10}};
    return c;
}

// Fields 2 on of the upload record, as the game writes them.
QStringList UploadFields(const wire::Character& c) {
    // The record is positional: onlineId, name and description come first, then the 38 numbers in
    // exactly this order. Moving one value in the list shifts every field after it.
    auto n = [](qint64 v) { return QString::number(v); };
    QStringList f{n(c.onlineId), c.name, c.description};
    for (qint64 v : {c.str, c.intel, c.wis, c.con, c.dex, c.hitpoints, c.mana, c.hitpointsMax, c.manaMax, c.level,
                     c.exp, c.gold, c.bankGold, c.hpRegen, c.attackSpeed, c.manaRegen, c.dungeon, c.drunk, c.deaths,
                     c.wimpy, c.donations, c.mantra1Max, c.mantra2Max, c.mantra3Max, c.mantra4Max, c.mantra5Max,
                     c.guildExp, c.spellEnergy, c.guildExpGained, c.kills, c.race, c.sex, c.dodge, c.parry,
                     c.criticalStrike, c.ironSkin, c.ironBreaker, c.minutesPlayed})
        f << n(v);
    // Hardcore goes as the words True or False. A count comes before the item groups and another
    // before the spell groups, so the reader knows how many groups follow. For Sound() that is 2,
    // eight item fields, 2, then four spell fields.
    f << (c.hardcore ? QStringLiteral("True") : QStringLiteral("False")) << n(qint64(c.items.size()));
    for (const auto& i : c.items) f << n(i.type) << n(i.prefix) << n(i.suffix) << n(i.charges);
    f << n(qint64(c.spells.size()));
    for (const auto& s : c.spells) f << n(s.spell) << n(s.level);
    return f;
}

// Reply 38 as the server makes it of that upload.
QString Retrieved(const wire::Character& c, qint64 onlineId) {
    // The server's own RetrievedRecord is given the upload fields without the leading onlineId,
    // plus the id to assign. The result is prefixed with the reply code and success marker, and
    // every field, the last included, is ended by '|'. The result starts "38|#S|".
    return (QStringList{QStringLiteral("38"), QStringLiteral("#S")} +
            server::RetrievedRecord(UploadFields(c).mid(1), onlineId))
               .join(QLatin1Char('|')) +
           QLatin1Char('|');
}

// Each test gets a real server on a loopback port, with its store in a temporary directory, an
// account "ash" logged in through the peer, and a game database built from the fixture's content.
class ReceivedCharacterTest : public OnlineTest {
protected:
    QTemporaryDir dir;
    server::Store store;
    std::unique_ptr<server::OnlineServer> srv;
    FixtureDb fixture{CharacterContent()};
    WirePeer peer;
    // This stays 0 until SetUp adds the account. The store checks look up characters and transfers
    // by it.
    qint64 userId = 0;

    void SetUp() override {
        OnlineTest::SetUp();
        // A fatal failure in SetUp skips the test body, so no case runs against a half-started
        // server.
        ASSERT_TRUE(server::InitPasswords());
        srv = StartLoopbackServer(store, dir);
        ASSERT_TRUE(srv);
        userId = AddAccount(store, QStringLiteral("ash"));
        ASSERT_TRUE(peer.Connect(srv->Port()));
        ASSERT_TRUE(peer.LogIn(QStringLiteral("ash"), QStringLiteral("secret1")));
        fixture.Open();
    }
    void TearDown() override {
        // The server is stopped before its store is closed, so no request is served over a closed
        // store.
        srv.reset();
        store.Close();
        OnlineTest::TearDown();
    }
    // The server's answer to the character sent with a request: its marker
    // and text.
    QStringList Send(int code, const wire::Character& c) {
        // The reply is awaited under the request's own code. Without one, the single "no answer"
        // entry fails both the "#S" and the "#F" checks.
        peer.Send(code, UploadFields(c));
        const wire::Fields* r = peer.Await(code);
        if (!r) return {QStringLiteral("no answer")};
        // Field 2 is the marker ("#S" or "#F"). Field 3 is the refusal text, or the new online id
        // for an accepted upload.
        return {r->Text(2), r->Text(3)};
    }
    // This sums the row counts of the three tables a character fills. An unchanged total shows a
    // refused Add_Player wrote no partial row in any of them.
    int GameRows() {
        int n = 0;
        for (const char* t : {"Player", "Item", "player_spells"})
            n += fixture.Db().Conn().Query(QStringLiteral("SELECT count(*) FROM [%1]").arg(QString::fromLatin1(t))).rows[0][0].toInt();
        return n;
    }
};

TEST_F(ReceivedCharacterTest, ACharacterNoGameCanHoldIsRefusedByTheServerAndByTheGame) {
    using Change = std::function<void(wire::Character&)>;
    // serverRefuses defaults to true. Only the last three cases, which name content the game
    // lacks, pass the server.
    struct Case {
        const char* why;
        Change change;
        // The server has no game content: the numbers of items and spells
        // are the game's to check.
        bool serverRefuses = true;
    };
    const Case cases[] = {
        {"gold and bank gold at the largest 32-bit number", [](auto& c) { c.gold = c.bankGold = 2147483647; }},
        {"more in the bank than it keeps", [](auto& c) { c.bankGold = 1000001; }},
        {"negative gold", [](auto& c) { c.gold = -1; }},
        {"level 9999", [](auto& c) { c.level = 9999; }},
        {"level 151", [](auto& c) { c.level = 151; }},
        {"level 0", [](auto& c) { c.level = 0; }},
        {"1001 items", [](auto& c) { c.items.assign(1001, {10, 1, 1, 0}); }},
        {"negative deaths", [](auto& c) { c.deaths = -3; }},
        {"negative kills", [](auto& c) { c.kills = -1; }},
        {"negative time played", [](auto& c) { c.minutesPlayed = -60; }},
        {"race 5", [](auto& c) { c.race = 5; }},
        {"race -1", [](auto& c) { c.race = -1; }},
        {"sex 2", [](auto& c) { c.sex = 2; }},
        {"dungeon 0", [](auto& c) { c.dungeon = 0; }},
        {"dungeon 11", [](auto& c) { c.dungeon = 11; }},
        {"a negative attribute", [](auto& c) { c.con = -18; }},
        {"strength beyond 16 bits", [](auto& c) { c.str = 40000; }},
        {"an item's charges beyond 16 bits", [](auto& c) { c.items[1].charges = 40000; }},
        {"a dexterity whose attack rating overflows at the last level", [](auto& c) {
             c.level = 150;
             c.dex = 300;
         }},
        {"a spell known twice", [](auto& c) { c.spells.push_back(c.spells.front()); }},
        {"no name", [](auto& c) { c.name = QStringLiteral("  "); }},
        {"a control character in the name", [](auto& c) { c.name = QStringLiteral("Ald\aric"); }},
        {"a name of 51 characters", [](auto& c) { c.name = QString(51, QLatin1Char('n')); }},
        {"a description of 255 characters", [](auto& c) { c.description = QString(255, QLatin1Char('d')); }},
        {"an item template the game lacks", [](auto& c) { c.items[0].type = 999; }, false},
        {"an attribute the game lacks", [](auto& c) { c.items[1].suffix = 77; }, false},
        {"a spell the game lacks", [](auto& c) { c.spells[1].spell = 4; }, false},
    };
    // Refusals are matched by this prefix only, since the reason that follows differs by case.
    const QString refused = QStringLiteral("The character record was not accepted: ");
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.why);
        // Each case starts from a fresh sound character, so only the one changed value can cause
        // the refusal.
        wire::Character c = Sound();
        cs.change(c);

        const QStringList upload = Send(3, c);
        // The same record is sent as an upload (3) and as a transfer (36). The one shared check
        // must refuse both.
        const QStringList transfer = Send(36, c);
        if (cs.serverRefuses) {
            EXPECT_EQ(upload.value(0), QStringLiteral("#F"));
            EXPECT_TRUE(upload.value(1).startsWith(refused)) << upload.value(1).toStdString();
            EXPECT_EQ(transfer.value(0), QStringLiteral("#F"));
            EXPECT_TRUE(transfer.value(1).startsWith(refused)) << transfer.value(1).toStdString();
            // Nothing may be stored for the account: no character and no transfer waiting.
            EXPECT_EQ(store.CharacterCount(userId), 0);
            EXPECT_FALSE(store.HasTransfer(userId));
        } else {
            EXPECT_EQ(upload.value(0), QStringLiteral("#S"));
            EXPECT_EQ(transfer.value(0), QStringLiteral("#S"));
            // An accepted case leaves a character and a transfer behind. They are removed so the
            // next case starts from count 0 and no transfer, which its own checks expect.
            for (const auto& row : store.UserCharacters(userId)) store.DeleteCharacter(row.id);
            if (const auto w = store.Transfer(userId))
                store.Release(w->number, store.NoteKeptHandOut(userId, w->number, QDateTime::currentDateTimeUtc()));
        }

        // The game must refuse by throwing BMError, with no box shown to the player.
        ScriptedBoxes boxes;
        const int before = GameRows();
        // The retrieval reply is built locally with online id 17. This tests the game's check even
        // for records the server would never have stored.
        EXPECT_THROW(fixture.Db().Add_Player(Retrieved(c, 17)), BMError);
        EXPECT_EQ(GameRows(), before);
        EXPECT_EQ(boxes.Count(), 0u);
    }
}

TEST_F(ReceivedCharacterTest, ASoundCharacterIsTransferredWhole) {
    wire::Character c = Sound();
    const QStringList uploaded = Send(3, c);
    ASSERT_EQ(uploaded.value(0), QStringLiteral("#S"));
    // The accepted upload answers with the new online id. It is set on the character before the
    // transfer, so the transferred record carries it and the id check below holds.
    c.onlineId = uploaded.value(1).toLongLong();
    ASSERT_EQ(Send(36, c).value(0), QStringLiteral("#S"));
    // Request 38 with no fields fetches the account's waiting transfer.
    peer.Send(38, {});
    const wire::Fields* r = peer.Await(38);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->Text(2), QStringLiteral("#S"));
    ASSERT_NO_THROW(fixture.Db().Add_Player(wire::FromWire(r->Raw())));

    const auto p = fixture.Db().Player_Get(1);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->PlayerName(), c.name);
    EXPECT_EQ(p->PlayerDesc(), c.description);
    // Each pair holds what the game read back and what was sent. On a failure, the index printed
    // below names the pair.
    const std::pair<qint64, qint64> same[] = {
        {p->Stren(), c.str},          {p->Intel(), c.intel},     {p->Wisdom(), c.wis},
        {p->Con(), c.con},            {p->Dex(), c.dex},         {p->Hitpoints(), c.hitpoints},
        {p->Mana(), c.mana},          {p->Level(), c.level},     {p->Exp(), c.exp},
        {p->Gold(), c.gold},          {p->BankGold(), c.bankGold}, {p->DUNGEON(), c.dungeon},
        {p->Drunk(), c.drunk},        {p->Deaths(), c.deaths},   {p->Wimpy(), c.wimpy},
        {p->Donations(), c.donations}, {p->Mantra1Max(), c.mantra1Max}, {p->Mantra3Max(), c.mantra3Max},
        {p->GuildExp(), c.guildExp},  {p->Spell_Energy(), c.spellEnergy}, {p->GuildExpGained(), c.guildExpGained},
        {p->Kills(), c.kills},        {p->Race(), c.race},       {p->Sex(), c.sex},
        {p->Dodge(), c.dodge},        {p->Parry(), c.parry},     {p->CriticalStrike(), c.criticalStrike},
        {p->IronSkin(), c.ironSkin},  {p->IronBreaker(), c.ironBreaker}, {p->Time(), c.minutesPlayed},
    };
    for (std::size_t i = 0; i < std::size(same); ++i) EXPECT_EQ(same[i].first, same[i].second) << "value " << i;
    // The hardcore flag sent as True reads back as -1.
    EXPECT_EQ(p->Hardcore(), -1);
    EXPECT_EQ(p->OnlineID(), c.onlineId);
    EXPECT_GT(c.onlineId, 0);
    ASSERT_EQ(p->Inventory_Count(), 2);
    const auto items = p->Get_All_Inventory_Item();
    EXPECT_EQ(items[0]->TypeNum(), 10);
    EXPECT_EQ(items[1]->Use_Charge(), 5);
    ASSERT_EQ(p->Spells()->Count(), 2);
    // Spells are looked up by their number as text. Spell 5 must keep level 10, not the other
    // spell's 6.
    EXPECT_EQ(p->Spells()->Item(QStringLiteral("5"))->Level(), 10);
}

}  // namespace
