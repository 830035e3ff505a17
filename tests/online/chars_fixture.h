/*
 * Sets up tests of the online character rules. CharacterContent gives the text tables that
 * FixtureDb loads, and FixtureCharacter builds a character through clsBMDB and stores it.
 * FakeCharactersView records what Characters() puts into its lists and record windows, and
 * CharactersTest ties these to OnlineTest's driven socket. SetUp resets the Characters()
 * singleton, gives it the fake view and its reply handlers, and only then marks the socket
 * connected. TearDown clears the fault hook and resets again, so no hook or character state leaks
 * into the next test.
 */
#pragma once
// The characters' rules over a small data file, with a driven socket, a
// fake online window and fake lists and record windows.
#include "online_fakes.h"
#include "datastore/bmdb.h"
#include "datastore/faultpoint.h"
#include "model/globals.h"
#include "model/item.h"
#include "model/player.h"
#include "model/spell.h"
#include "online/characters.h"
#include "support/fixture_db.h"

#include <map>

// Attributes, item templates and spells enough for a character with items.
inline QMap<QString, QString> CharacterContent() {
    // Builds one Item_Type record whose fields end with a blank line, which separates it from the
    // next record. Only the number, the name and Use_Charge vary, so the wand (type 12) differs
    // from the club and the buckler only by a charge of 5.
    auto type = [](int num, const char* name, int charge) {
        return QStringLiteral("Type_Num: %1\nType_Name: %2\nCat_Num: 1\nBase: 4\nWorth: 5\nAmount: 0\nEffect: 0\n"
                              "Effect_Msg: ~\nPercent_Effect: 0\nUnique: False\nDesc: ~\nLevel: 1\nUseable: False\n"
                              "Use_Amount: 0\nUse_Charge: %3\nUse_Effect: 0\nUse_Msg: ~\nPrefix: 1\nsuffix: 1\n\n")
            .arg(num)
            .arg(QString::fromLatin1(name))
            .arg(charge);
    };
    // One Spells record, again closed by a blank line. Every spell shares amount 5, cost 10, delay
    // 1000, difficulty 1 and effect 1, and only the number and the name vary.
    auto spell = [](int num, const char* name) {
        return QStringLiteral("Spell_Num: %1\nSpell_Name: %2\nAmount: 5\nCost: 10\nDelay: 1000\nDesc: A spell.\n"
                              "Difficulty: 1\nEffect: 1\nEffect_Msg: It works.\n\n")
            .arg(num)
            .arg(QString::fromLatin1(name));
    };
    // Each table name maps to its text. Effects uses a @columns header followed by rows, so its
    // one row gives attribute 2 (Sturdy) a value of 3 on stat 1 (AC).
    return {{QStringLiteral("Attribute"),
             QStringLiteral("Att_Num: 1\nAtt_Name: none\nAtt_Desc: none\nLevel: 0\nWorth: 0\n\n"
                            "Att_Num: 2\nAtt_Name: Sturdy\nAtt_Desc: Adds to armour.\nLevel: 1\nWorth: 10\n")},
            {QStringLiteral("Stat"), QStringLiteral("Stat_Num: 1\nStat_Name: AC\n\nStat_Num: 2\nStat_Name: NONE\n")},
            {QStringLiteral("Effects"), QStringLiteral("@columns Att_Num Stat_Num Value\n2 1 3\n")},
            {QStringLiteral("Item_Category"), QStringLiteral("Cat_Num: 1\nCat_Name: Weapon\n")},
            {QStringLiteral("Item_Type"), type(10, "Club", 0) + type(11, "Buckler", 0) + type(12, "Wand", 5)},
            {QStringLiteral("Spells"), spell(3, "Spark") + spell(5, "Frost")},
            {QStringLiteral("Dungeon"),
             QStringLiteral("Dungeon_Num: 1\nName: The Old Mine\nMAXROOMS: 20\nDescription: Below.\n")}};
}

// A character with two items (the second equipped), two spells, hardcore
// and a trained skill.
inline std::shared_ptr<clsPlayer> FixtureCharacter(clsBMDB& db) {
    // Fields are set before the first Player_Update, because that save yields the player number
    // that the items are stored under.
    auto p = std::make_shared<clsPlayer>();
    p->SetPlayerName(QStringLiteral("Aldric"));
    p->SetPlayerDesc(QStringLiteral("A wanderer, from afar."));
    p->SetLevel(12);
    p->SetExp(4500);
    p->SetStren(14);
    p->SetIntel(11);
    p->SetWisdom(9);
    p->SetCon(16);
    p->SetDex(13);
    p->SetGold(250);
    p->SetBankGold(1000);
    p->SetDUNGEON(3);
    p->SetDeaths(2);
    p->SetWimpy(10);
    p->SetKills(31);
    p->SetRace(3);
    p->SetSex(1);
    p->SetParry(7);
    p->SetIronSkin(4);
    p->SetTime(1500);
    p->SetHardcore(num::True);
    p->SetMantra2Max(2);
    p->Refresh_Stats();
    p->SetHitpoints(20);
    p->SetMana(5);
    // The number that Player_Update returns is written back into the character before any item is
    // saved against it.
    p->SetPlayerNum(db.Player_Update(p));
    // Each tuple is type, prefix and Equiped. The club (10, prefix 2) stays unequipped at 0, and
    // the wand (12, prefix 1) gets -1, the second item that the comment above calls equipped.
    for (auto [type, prefix, equipped] : {std::tuple{10, 2, 0}, std::tuple{12, 1, -1}}) {
        auto item = db.Item_Make(type, 1, prefix);
        item->SetEquiped(equipped);
        // Each item is saved under the character first, and its new number is set on it before it
        // joins the inventory.
        item->SetItemNum(db.Item_Update(item, p));
        p->Add_Inventory_Item(item, true);
    }
    // Spells 3 and 5 are copied field by field from the data file. Their level comes from num * 2,
    // giving 6 and 10, and their key is the number as text.
    for (int num : {3, 5}) {
        auto s = db.Spell_Get(num);
        p->Spells()->Add(s->Effect_Msg(), s->Amount(), s->Effect(), s->SpellNum(), s->Desc(), s->Delay(), num * 2,
                         s->Spell_Name(), s->Cost(), s->Difficulty(), QString::number(num));
    }
    // The character is saved again now that its items and spells are attached.
    db.Player_Update(p);
    return p;
}

// Keeps every list in memory, keyed by control name. A selection of -1 means that nothing is
// selected.
class FakeCharactersView : public ICharactersView {
public:
    struct Entry {
        QString text;
        Int32 data;
    };
    std::map<QString, std::vector<Entry>> lists;
    std::map<QString, int> selected;
    QString caption = QStringLiteral("View Players for User");
    std::vector<PlayerRecordText> playerRecords;
    std::vector<UserRecordText> userRecords;
    int returns = 0;

    void ClearList(const QString& l) override {
        lists[l].clear();
        // Clearing a list also drops its selection, as removing the selected entry does below.
        selected[l] = -1;
    }
    void AddListEntry(const QString& l, const QString& text, Int32 data) override { lists[l].push_back({text, data}); }
    // Uses count before at, so asking about an unknown list returns 0 without creating the list.
    int ListCount(const QString& l) const override { return lists.count(l) ? static_cast<int>(lists.at(l).size()) : 0; }
    int ListIndex(const QString& l) const override { return selected.count(l) ? selected.at(l) : -1; }
    void SetListIndex(const QString& l, int i) override { selected[l] = i; }
    // Both readers use at, so an unknown list or an index past the end throws std::out_of_range.
    QString ListText(const QString& l, int i) const override { return lists.at(l).at(i).text; }
    Int32 ListData(const QString& l, int i) const override { return lists.at(l).at(i).data; }
    void RemoveListEntry(const QString& l, int i) override {
        lists[l].erase(lists[l].begin() + i);
        // Only a selection on the removed entry is cleared. A selection after it keeps its old
        // index and is not shifted down.
        if (selected[l] == i) selected[l] = -1;
    }
    void SetPlayersCaption(const QString& c) override { caption = c; }
    void ShowPlayerRecord(const PlayerRecordText& r) override { playerRecords.push_back(r); }
    void ShowUserRecord(const UserRecordText& r) override { userRecords.push_back(r); }
    void Return_To_Main_Menu() override { ++returns; }

    // Gives an empty list for a list that was never filled.
    QStringList Texts(const QString& l) const {
        QStringList out;
        if (lists.count(l))
            for (const Entry& e : lists.at(l)) out << e.text;
        return out;
    }
};

class CharactersTest : public OnlineTest {
public:
    FixtureDb fixture{CharacterContent()};
    FakeCharactersView lists;

    void SetUp() override {
        OnlineTest::SetUp();
        // Starts the view empty and puts the caption back to its default before the singleton is
        // reset and given the view again.
        lists = FakeCharactersView{};
        fixture.Open();
        Characters().Reset();
        Characters().SetView(&lists);
        Characters().InstallReplies();
        // The socket is marked connected only after the reply handlers are installed.
        socket.state = ISocketControl::kConnected;
    }
    void TearDown() override {
        SetFaultHook({});
        Characters().Reset();
        OnlineTest::TearDown();
    }
    clsBMDB& db() { return fixture.Db(); }
    // The server's answer to an outstanding request.
    void Reply(const QString& plain) { socket.Arrive(Scrambled(key, wire::ToWire(plain))); }
    // The reply to a request the test sends first.
    void Answer(int code, const QString& plain) {
        // The request goes out first, so the reply arrives against an outstanding request of that
        // code.
        ASSERT_TRUE(Online().Send_Request(code, {}));
        Reply(plain);
    }
    // socket.sent must not be empty here, since size() - 1 would wrap around.
    QString LastSent() const { return socket.Sent(socket.sent.size() - 1, key); }
    // Every message sent from the n-th on (from 0), as plain text.
    QStringList SentFrom(std::size_t n) const {
        QStringList out;
        for (std::size_t i = n; i < socket.sent.size(); ++i) out << socket.Sent(i, key);
        return out;
    }
    // Logs in as the user over the driven socket. The session key the
    // server gives is the default key, so what the test scrambles stays
    // readable.
    void LogIn(const QString& user = QStringLiteral("wren")) {
        // Login reads page 2 with txtInfo(6) as the user and txtInfo(7) as the password.
        // socket.Connected() then starts the exchange, and the scripted reply completes it.
        view.page = 2;
        view.texts[QStringLiteral("txtInfo(6)")] = user;
        view.texts[QStringLiteral("txtInfo(7)")] = QStringLiteral("secret1");
        socket.Connected();
        Reply(QStringLiteral("1|#S|") + key + QStringLiteral("|x|hi|1|#none|EOF|"));
        ASSERT_EQ(Online().UserName(), user);
    }
    // A fixture character, loaded, sent for transfer by the user logged in
    // (the check already passed); its number.
    Int32 SentForTransfer() {
        // Builds the fixture character as the current player before logging in, so it is the one
        // sent.
        CurrentPlayer() = FixtureCharacter(db());
        socket.state = ISocketControl::kConnected;
        LogIn();
        // Setting UploadWarn stands in for a check that has already been answered, so the single
        // click goes straight to sending the transfer.
        Online().UploadWarn = num::True;
        Characters().cmdTransfer_Click();
        return CurrentPlayer()->PlayerNum();
    }
    // True only when exactly one Player row carries the number; a missing character yields false.
    bool Stored(Int32 playerNum) {
        return db().Conn().Query(QStringLiteral("SELECT count(*) FROM Player WHERE Player_Num = ?"), {playerNum})
                   .rows[0][0]
                   .toInt() == 1;
    }
};
