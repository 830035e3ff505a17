/*
 * Builds a small item data file and a test base for the trading post's core. Content turns five
 * item kinds into the item-type table text and merges it into the small item tables. FakeTradeView
 * records the lists, selections, texts, enabled flags and printed status lines passed to its
 * overrides in plain maps and vectors, so tests can read them back. TradeTest opens the data file,
 * stores a character, marks the fake socket connected, and resets the trade core before installing
 * its handlers and view. Carry stores an item and adds it to the carried inventory, while Arrive
 * and LastSent scramble and unscramble with the fixture's key.
 */
#pragma once
// The trading post's rules over a small data file: a few item kinds, a
// saved character carrying some of them, a fake socket and a window fake
// that keeps lists, texts and the log as plain state.
#include "online_fakes.h"
#include "datastore/bmdb.h"
#include "model/item.h"
#include "model/player.h"
#include "online/tradecore.h"
#include "support/content_text.h"
#include "support/fixture_db.h"

#include <map>

namespace tradefx {

// Item type numbers, used as the type field of the kinds in Content and as Carry's argument.
enum : Int32 { Sword = 10, Cap = 12, Crown = 13, Rock = 14, Flask = 30 };

inline QMap<QString, QString> Content() {
    using contenttext::ItemType;
    auto kind = [](Int32 type, const char* name, int cat, int level, int worth, int base) {
        ItemType t{};
        t.type = type;
        t.name = QString::fromLatin1(name);
        t.cat = cat;
        t.level = level;
        t.worth = worth;
        t.base = base;
        return t;
    };
    ItemType crown = kind(Crown, "Crown", 2, 60, 500, 9);
    crown.unique = true;
    crown.prefix = 2;
    crown.suffix = 3;
    ItemType flask = kind(Flask, "Flask", 0, 999, 8, 0);
    flask.useEffect = 1;
    flask.useAmount = 10;
    flask.useCharge = 3;
    flask.useMsg = QStringLiteral("Drunk.");
    // The crown and flask are built first so that their extra fields are set before they are
    // copied into the array; each kind becomes one line of the Item_Type table, in this order.
    const ItemType types[] = {kind(Sword, "Sword", 1, 999, 25, 100), kind(Cap, "Cap", 2, 1, 1, 4), crown,
                              kind(Rock, "Rock", 0, 999, 0, 0), flask};
    QString items;
    for (const ItemType& t : types) items += contenttext::ItemTypeText(t) + QLatin1Char('\n');
    QMap<QString, QString> tables = contenttext::SmallItemTables();
    // insert replaces any Item_Type table that SmallItemTables already holds.
    tables.insert(QStringLiteral("Item_Type"), items);
    return tables;
}

struct Line {
    QString text;
    Int32 data;
};

class FakeTradeView : public ITradeView {
public:
    std::map<TradeList, std::vector<Line>> lists;
    std::map<TradeList, int> selected;  // -1: none
    QMap<QString, QString> texts;
    QMap<QString, bool> enabled;
    std::vector<PrintedLine> lines;

    void PrintStatus(const QString& t, Int32 c) override { lines.push_back({t, c}); }
    void ClearList(TradeList l) override {
        lists[l].clear();
        selected[l] = -1;
    }
    void AddLine(TradeList l, const QString& t, Int32 d) override { lists[l].push_back({t, d}); }
    std::optional<Int32> SelectedData(TradeList l) const override {
        const auto it = selected.find(l);
        // A list with no entry, or a negative row (as ClearList leaves it), yields no selection.
        if (it == selected.end() || it->second < 0) return std::nullopt;
        return lists.at(l).at(static_cast<std::size_t>(it->second)).data;
    }
    bool RemoveLineWithData(TradeList l, Int32 d) override {
        auto& v = lists[l];
        for (std::size_t i = 0; i < v.size(); ++i)
            if (v[i].data == d) {
                v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
                // Only the first matching line is removed, and the selection moves to the line
                // that took its place, or to the new last line. Removing row 2 of 3 leaves 2 lines
                // and selects min(2, 1) = 1.
                selected[l] = v.empty() ? -1 : static_cast<int>(std::min(i, v.size() - 1));
                return true;
            }
        return false;
    }
    int LineCount(TradeList l) const override {
        const auto it = lists.find(l);
        return it == lists.end() ? 0 : static_cast<int>(it->second.size());
    }
    void SelectLine(TradeList l, int row) override { selected[l] = row; }
    QString Text(const QString& c) const override { return texts.value(c); }
    void SetText(const QString& c, const QString& t) override { texts[c] = t; }
    void SetEnabled(const QString& c, bool e) override { enabled[c] = e; }

    QStringList Texts(TradeList l) const {
        QStringList out;
        if (lists.count(l))
            for (const Line& x : lists.at(l)) out << x.text;
        return out;
    }
    // Selects the line with that item data (as a click would).
    void Choose(TradeList l, Int32 data) {
        // Indexing the map creates an empty list for an unseen TradeList. If several lines share
        // the data, the last one is selected, since the loop does not stop.
        const auto& v = lists[l];
        for (std::size_t i = 0; i < v.size(); ++i)
            if (v[i].data == data) selected[l] = static_cast<int>(i);
    }
    // A printed line matches only when both its text and its color are equal.
    bool Has(const QString& text, Int32 color) const {
        for (const auto& x : lines)
            if (x.text == text && x.color == color) return true;
        return false;
    }
};

class TradeTest : public OnlineTest {
protected:
    FixtureDb fixture{Content()};
    FakeTradeView tv;
    std::shared_ptr<clsPlayer> player;

    void SetUp() override {
        OnlineTest::SetUp();
        fixture.Open();
        player = std::make_shared<clsPlayer>();
        player->SetPlayerName(QStringLiteral("Aldric"));
        player->SetLevel(10);
        player->SetStren(10);
        player->SetOnlineID(57);
        player->SetGold(100);
        // The number Player_Update returns becomes the player's number, which Stored later uses to
        // read the character back.
        player->SetPlayerNum(fixture.Db().Player_Update(player));
        CurrentPlayer() = player;
        socket.state = ISocketControl::kConnected;
        // Reset comes before the handlers and the view are set; TearDown calls Reset again after
        // each test.
        Trade().Reset();
        Trade().InstallHandlers();
        Trade().SetView(&tv);
    }
    void TearDown() override {
        Trade().Reset();
        OnlineTest::TearDown();
    }
    // A carried item of a kind, stored; its item number.
    Int32 Carry(Int32 type, Int32 prefix = 1, Int32 suffix = 1) {
        // Item_Make takes the suffix before the prefix, the reverse of Carry's parameter order.
        // The stored copy is read back and carried, and the player is saved so that the data file
        // holds the new inventory.
        auto item = fixture.Db().Item_Make(type, suffix, prefix);
        const Int32 n = fixture.Db().Item_Update(item, player);
        auto stored = fixture.Db().Item_Get(n, player);
        player->Add_Inventory_Item(stored, true);
        fixture.Db().Player_Update(player);
        return n;
    }
    void Arrive(const QByteArray& plain) { socket.Arrive(Scrambled(key, plain)); }
    QString LastSent() const { return socket.Sent(socket.sent.size() - 1, key); }
    // The character as the data file holds it.
    std::shared_ptr<clsPlayer> Stored() { return fixture.Db().Player_Get(player->PlayerNum()); }
    // Item numbers of the character as reread from the data file, not of the in-memory player.
    QList<Int32> StoredItems() {
        QList<Int32> out;
        for (const auto& i : Stored()->Get_All_Inventory_Item()) out << i->ItemNum();
        return out;
    }
};

}  // namespace tradefx
