#include "datastore/bmdb.h"
#include "datastore/faultpoint.h"
#include "datastore/filelayer.h"
#include "datastore/settings.h"
#include "model/item.h"
#include "model/player.h"
#include "model/spell.h"
#include "model/variantconv.h"
#include "support/crash_child.h"
#include "support/datastore_peek.h"
#include "support/fixture_db.h"
#include "support/qt_print.h"
#include "support/scripted_boxes.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <unistd.h>

namespace {

const QString kAttribute = QStringLiteral(
    "Att_Num: 1\nAtt_Name: none\nAtt_Desc: none\nLevel: 0\nWorth: 0\n\n"
    "Att_Num: 2\nAtt_Name: Sturdy\nAtt_Desc: Adds to armour.\nLevel: 1\nWorth: 10\n");
const QString kStat = QStringLiteral("Stat_Num: 1\nStat_Name: AC\n\nStat_Num: 2\nStat_Name: NONE\n");
const QString kEffects = QStringLiteral("@columns Att_Num Stat_Num Value\n2 1 3\n");
const QString kCategory = QStringLiteral("Cat_Num: 0\nCat_Name: Misc\n\nCat_Num: 1\nCat_Name: Weapon\n\nCat_Num: 2\nCat_Name: Shield\n");
QString ItemType(int num, const char* name, int cat, int base, int charge) {
    return QStringLiteral(
               "Type_Num: %1\nType_Name: %2\nCat_Num: %3\nBase: %4\nWorth: 5\nAmount: 0\nEffect: 0\nEffect_Msg: ~\n"
               "Percent_Effect: 0\nUnique: False\nDesc: ~\nLevel: 1\nUseable: %5\nUse_Amount: 0\nUse_Charge: %6\n"
               "Use_Effect: 0\nUse_Msg: ~\nPrefix: 1\nsuffix: 1\n\n")
        .arg(num)
        .arg(QString::fromLatin1(name))
        .arg(cat)
        .arg(base)
        .arg(charge > 0 ? QStringLiteral("True") : QStringLiteral("False"))
        .arg(charge);
}
QString Spell(int num, const char* name, int difficulty) {
    return QStringLiteral(
               "Spell_Num: %1\nSpell_Name: %2\nAmount: 5\nCost: 10\nDelay: 1000\nDesc: A spell.\nDifficulty: %3\n"
               "Effect: 1\nEffect_Msg: It works.\n\n")
        .arg(num)
        .arg(QString::fromLatin1(name))
        .arg(difficulty);
}

QMap<QString, QString> Content() {
    return {{QStringLiteral("Attribute"), kAttribute},
            {QStringLiteral("Stat"), kStat},
            {QStringLiteral("Effects"), kEffects},
            {QStringLiteral("Item_Category"), kCategory},
            {QStringLiteral("Item_Type"), ItemType(10, "Club", 1, 4, 0) + ItemType(11, "Buckler", 2, 3, 0) +
                                              ItemType(12, "Wand", 0, 0, 5)},
            {QStringLiteral("Spells"), Spell(3, "Spark", 1) + Spell(5, "Frost", 4) + Spell(8, "Flame", 5)}};
}

std::shared_ptr<clsPlayer> NewHero(const QString& name = QStringLiteral("Aldric")) {
    auto p = std::make_shared<clsPlayer>();
    p->SetPlayerName(name);
    p->SetLevel(12);
    p->SetStren(14);
    p->SetIntel(11);
    p->SetWisdom(9);
    p->SetCon(16);
    p->SetDex(13);
    p->SetDUNGEON(3);
    p->Refresh_Stats();
    p->SetHitpoints(20);
    p->SetMana(5);
    return p;
}

class PlayerStoreTest : public ::testing::Test {
protected:
    PlayerStoreTest() : fixture(Content()) { fixture.Open(); }
    clsBMDB& db() { return fixture.Db(); }
    Int32 Count(const char* table, Int32 playerNum) {
        return db().Conn()
            .Query(QStringLiteral("SELECT count(*) FROM [%1] WHERE Player_Num = ?").arg(QString::fromLatin1(table)), {playerNum})
            .rows[0][0]
            .toInt();
    }
    // Stores an item for the character the way the inventory does.
    void GiveItem(const std::shared_ptr<clsPlayer>& p, Int32 type, bool equipped = false, Int16 charge = 0) {
        db().Conn().Execute(QStringLiteral("INSERT INTO Item (Item_Num, Type_Num, Prefix_Num, Suffix_Num, Player_Num, "
                                           "Equiped, Use_Charge) VALUES (?, ?, 1, 1, ?, ?, ?)"),
                            {db().Next_Item_Num(), type, p->PlayerNum(), equipped, charge});
        DataStorePeek(db()).rsItem.Requery();
    }
    // Character 1 carrying a wand of 4 charges and a worn buckler, and
    // character 2 a club, both stored; character 1 as it loads.
    std::shared_ptr<clsPlayer> LoadedWithAnother(std::shared_ptr<clsPlayer>* otherOut = nullptr) {
        auto p = NewHero();
        p->SetPlayerNum(db().Player_Update(p));
        GiveItem(p, 12, false, 4);
        GiveItem(p, 11, true);
        auto other = NewHero(QStringLiteral("Other"));
        other->SetPlayerNum(db().Player_Update(other));
        GiveItem(other, 10);
        if (otherOut) *otherOut = other;
        return db().Player_Get(p->PlayerNum());
    }
    // A character carrying items without rows of their own, numbered from
    // firstItem, and knowing spells: every kind of row a save writes.
    std::shared_ptr<clsPlayer> Carrying(const QString& name, Int32 firstItem, Int32 items = 3) {
        auto p = NewHero(name);
        for (Int32 n = firstItem; n < firstItem + items; ++n) AddItem(p, n);
        for (Int32 spell : {3, 5}) {
            auto s = db().Spell_Get(spell);
            EXPECT_TRUE(s);
            if (s)
                p->Spells()->Add(s->Effect_Msg(), s->Amount(), s->Effect(), s->SpellNum(), s->Desc(), s->Delay(), 1,
                                 s->Spell_Name(), s->Cost(), s->Difficulty(), QString::number(spell));
        }
        return p;
    }
    // An item numbered n put in the character's inventory, with no row yet.
    void AddItem(const std::shared_ptr<clsPlayer>& p, Int32 n) {
        auto item = db().Item_Make(10 + n % 3, 1, n % 3 == 1 ? 2 : 1);
        EXPECT_TRUE(item);
        if (!item) return;
        item->SetItemNum(n);
        p->Add_Inventory_Item(item, true);
    }
    ScriptedBoxes boxes;
    FixtureDb fixture;
};

TEST_F(PlayerStoreTest, EveryStoredColumnSurvivesARoundTrip) {
    auto p = NewHero();
    p->SetExp(777);
    p->SetGold(123456);
    p->SetBankGold(654321);
    p->SetDrunk(7);
    p->SetDeaths(2);
    p->SetWimpy(25);
    p->SetMantra1Max(3);
    p->SetMantra2Max(4);
    p->SetMantra3Max(5);
    p->SetMantra4Max(6);
    p->SetMantra5Max(7);
    p->SetDonations(5000);
    p->SetGuildExp(4242);
    p->SetSpell_Energy(100);
    p->SetGuildExpGained(11);
    p->SetOnlineID(31337);
    p->SetKills(99);
    p->SetRace(3);
    p->SetSex(1);
    p->SetDodge(21);
    p->SetParry(22);
    p->SetCriticalStrike(23);
    p->SetIronSkin(70000);  // past 16 bits: Iron Skin has no fixed width
    p->SetIronBreaker(24);
    p->SetTime(1501);
    p->SetHardcore(-1);
    p->SetPlayerDesc(QStringLiteral("A tall man."));
    const Int32 num = db().Player_Update(p);
    ASSERT_EQ(num, 1);
    EXPECT_EQ(p->PlayerNum(), -1);  // the caller takes the number itself

    auto q = db().Player_Get(1);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->PlayerNum(), 1);
    EXPECT_EQ(q->PlayerName(), QStringLiteral("Aldric"));
    EXPECT_EQ(q->PlayerDesc(), QStringLiteral("A tall man."));
    struct Field { const char* name; qlonglong got, want; };
    const Field fields[] = {
        {"Level", q->Level(), 12},       {"Stren", q->Stren(), 14},         {"Intel", q->Intel(), 11},
        {"Wisdom", q->Wisdom(), 9},      {"Con", q->Con(), 16},             {"Dex", q->Dex(), 13},
        {"Exp", q->Exp(), 777},          {"Gold", q->Gold(), 123456},       {"BankGold", q->BankGold(), 654321},
        {"DUNGEON", q->DUNGEON(), 3},    {"Drunk", q->Drunk(), 7},          {"Deaths", q->Deaths(), 2},
        {"Wimpy", q->Wimpy(), 25},       {"Mantra1Max", q->Mantra1Max(), 3}, {"Mantra5Max", q->Mantra5Max(), 7},
        {"Donations", q->Donations(), 5000}, {"GuildExp", q->GuildExp(), 4242}, {"Spell_Energy", q->Spell_Energy(), 100},
        {"GuildExpGained", q->GuildExpGained(), 11}, {"OnlineID", q->OnlineID(), 31337}, {"Kills", q->Kills(), 99},
        {"Race", q->Race(), 3},          {"Sex", q->Sex(), 1},              {"Dodge", q->Dodge(), 21},
        {"Parry", q->Parry(), 22},       {"CriticalStrike", q->CriticalStrike(), 23},
        {"IronSkin", q->IronSkin(), 70000}, {"IronBreaker", q->IronBreaker(), 24}, {"Time", q->Time(), 1501},
        {"Hardcore", q->Hardcore(), -1}, {"Hitpoints", q->Hitpoints(), 20}, {"Mana", q->Mana(), 5},
    };
    for (const Field& f : fields) EXPECT_EQ(f.got, f.want) << f.name;
    // Maxima come from the recomputation, not from the written columns.
    EXPECT_EQ(q->HitPointsMax(), p->HitPointsMax());
}

TEST_F(PlayerStoreTest, ANullDescriptionAndExcessManaLoadAsThePartSays) {
    auto p = NewHero();
    ASSERT_EQ(db().Player_Update(p), 1);
    db().Conn().Execute(QStringLiteral("UPDATE Player SET player_desc = NULL, Mana = 30000, HP = 30000"));
    auto q = db().Player_Get(1);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->PlayerDesc(), clsPlayer().PlayerDesc());
    EXPECT_EQ(q->Mana(), q->ManaMax() + q->Bonuses()->Mana());  // limited by the setter
    EXPECT_LE(q->Hitpoints(), q->HitPointsMax() + q->Bonuses()->HP());
    EXPECT_EQ(db().Player_Get(42), nullptr);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(PlayerStoreTest, SavingACharacterWhoseRowIsGoneStoresItOnceUnderANewNumber) {
    for (const char* n : {"A", "B", "C"}) {
        auto p = NewHero(QString::fromLatin1(n));
        p->SetPlayerNum(db().Player_Update(p));
    }
    auto ghost = NewHero(QStringLiteral("Ghost"));
    ghost->SetPlayerNum(7);
    const Int32 first = db().Player_Update(ghost);
    EXPECT_EQ(first, 4);
    EXPECT_EQ(ghost->PlayerNum(), 4);
    EXPECT_EQ(db().Player_Update(ghost), 4);  // the second save finds the row
    EXPECT_EQ(db().Get_All_Players(), QStringLiteral("1|A|12|2|B|12|3|C|12|4|Ghost|12|"));

    // The file changed behind the store: a row it holds was taken out, or a
    // row it never read was put in. Either way the save stores the character
    // once, in the row the file has or, when there is none, under a new number.
    db().Conn().Execute(QStringLiteral("DELETE FROM Player WHERE Player_Num = 2"));
    auto b = db().Player_Get(1);
    ASSERT_TRUE(b);
    b->SetPlayerNum(2);
    b->SetPlayerName(QStringLiteral("B2"));
    EXPECT_EQ(db().Player_Update(b), 5);
    EXPECT_EQ(b->PlayerNum(), 5);
    db().Conn().Execute(QStringLiteral("INSERT INTO Player (Player_Num, Player_Name, Hardcore) VALUES (9, 'Nine', 0)"));
    auto nine = NewHero(QStringLiteral("Nine again"));
    nine->SetPlayerNum(9);
    EXPECT_EQ(db().Player_Update(nine), 9);
    EXPECT_EQ(db().Get_All_Players(),
              QStringLiteral("1|A|12|3|C|12|4|Ghost|12|5|B2|12|9|Nine again|12|"));
}

TEST_F(PlayerStoreTest, TheCharacterListAndOnlineNumbers) {
    EXPECT_EQ(db().Get_All_Players(), QString());
    auto d = NewHero(QStringLiteral("D"));
    d->SetLevel(2);
    d->SetOnlineID(55);
    d->SetPlayerNum(db().Player_Update(d));
    EXPECT_EQ(db().Get_All_Players(), QStringLiteral("1|D|2|"));
    EXPECT_TRUE(db().Find_OnlineID(55));
    EXPECT_FALSE(db().Reset_OnlineID(56));
    EXPECT_TRUE(DataStorePeek(db()).rsPlayer.Filter().isEmpty());
    EXPECT_TRUE(db().Reset_OnlineID(55));
    EXPECT_FALSE(db().Find_OnlineID(55));
}

TEST_F(PlayerStoreTest, DeletingACharacterTakesEverythingThatBelongsToIt) {
    auto a = NewHero(QStringLiteral("A"));
    a->SetPlayerNum(db().Player_Update(a));
    auto b = NewHero(QStringLiteral("B"));
    b->SetPlayerNum(db().Player_Update(b));
    GiveItem(b, 10);
    db().Add_Spell(2, 3);
    db().Player_Mantra_Settings_Save(2, 1, 1, 1, 1, 1);
    db().Conn().Execute(QStringLiteral("INSERT INTO tradeitems (OnlineItemID, Player_Num) VALUES (9, 2)"));
    clsBMDB::WaitingTrade waiting;
    waiting.Kind = 35;
    waiting.ListingID = 4;
    waiting.Gold = 5;
    ASSERT_NE(db().Trade_Wait(b, waiting, {}), 0);

    EXPECT_FALSE(db().Player_Delete(9));
    ASSERT_TRUE(db().Player_Delete(2));
    for (const char* t : {"Player", "Item", "player_spells", "player_settings", "tradeitems", "pending_trades"})
        EXPECT_EQ(Count(t, 2), 0) << t;

    // The freed number is given again; the newcomer inherits nothing.
    auto c = NewHero(QStringLiteral("C"));
    c->SetPlayerNum(db().Player_Update(c));
    ASSERT_EQ(c->PlayerNum(), 2);
    auto loaded = db().Player_Get(2);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->Inventory_Count(), 0);
    EXPECT_EQ(loaded->Spells()->Count(), 0);
    EXPECT_EQ(db().Player_Settings_Load(2)[1], -999);
    EXPECT_EQ(Count("Player", 1), 1);
}

TEST_F(PlayerStoreTest, InventorySaveInsertsMissingRowsWithChargesAndClearsAnEmptyInventory) {
    auto p = NewHero();
    p->SetPlayerNum(db().Player_Update(p));
    GiveItem(p, 12, false, 4);
    GiveItem(p, 11, true);
    auto q = db().Player_Get(1);
    ASSERT_TRUE(q);
    ASSERT_EQ(q->Inventory_Count(), 2);
    // An item that has no row of its own (it came from elsewhere) is inserted under its number.
    auto extra = std::make_shared<clsItem>(*q->Get_All_Inventory_Item()[0]);
    extra->SetItemNum(40);
    extra->SetUse_Charge(3);
    q->Add_Inventory_Item(extra, true);
    EXPECT_EQ(db().Player_Update(q), 1);
    auto r = db().Player_Get(1);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->Inventory_Count(), 3);
    EXPECT_EQ(r->Find_Inventory_Item(40)->Use_Charge(), 3);
    EXPECT_EQ(r->Find_Inventory_Item(1)->Use_Charge(), 4);  // the stored charges, not the template's
    EXPECT_NE(r->Find_Inventory_Item(2)->Equiped(), 0);

    auto empty = NewHero();
    empty->SetPlayerNum(1);
    EXPECT_EQ(db().Player_Update(empty), 1);
    EXPECT_EQ(Count("Item", 1), 0);
}

// Whatever changed a character's item rows behind the store after it was
// loaded, the next save leaves the file holding exactly the items it
// carries, each with its values, under its number; the other characters'
// rows stay as they were.
TEST_F(PlayerStoreTest, ASaveLeavesTheFileHoldingExactlyWhatTheCharacterCarries) {
    struct Case {
        const char* what;
        const char* behind;  // run on the file after the load; ?1 the character's number
    };
    const Case cases[] = {
        {"a carried item's row deleted", "DELETE FROM Item WHERE Item_Num = 2"},
        {"every carried item's row deleted", "DELETE FROM Item WHERE Player_Num = ?1"},
        {"a carried item's row changed", "UPDATE Item SET Equiped = 0, Use_Charge = 1, Type_Num = 10 WHERE Item_Num = 1"},
        {"a row the character does not carry added",
         "INSERT INTO Item (Item_Num, Type_Num, Prefix_Num, Suffix_Num, Player_Num, Equiped, Use_Charge) "
         "VALUES (9, 11, 1, 1, ?1, 0, 0)"},
        {"the character's own row deleted: it is stored anew with its items", "DELETE FROM Player WHERE Player_Num = ?1"},
    };
    // Item, type, equipped, charges: what the file holds for a number.
    const auto fileItems = [this](Int32 num) {
        QStringList rows;
        for (const auto& r : db().Conn()
                                 .Query(QStringLiteral("SELECT Item_Num, Type_Num, Equiped <> 0, Use_Charge FROM Item "
                                                       "WHERE Player_Num = ? ORDER BY Item_Num"),
                                        {num})
                                 .rows)
            rows << QStringLiteral("%1 t%2 e%3 c%4").arg(r[0].toInt()).arg(r[1].toInt()).arg(r[2].toInt()).arg(r[3].toInt());
        return rows.join(QStringLiteral(", "));
    };
    const auto carried = [](const clsPlayer& p) {
        QStringList rows;
        for (const auto& i : p.Get_All_Inventory_Item())
            rows << QStringLiteral("%1 t%2 e%3 c%4").arg(i->ItemNum()).arg(i->TypeNum()).arg(int(i->Equiped() != 0)).arg(i->Use_Charge());
        return rows.join(QStringLiteral(", "));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Transaction tx(db().Conn());  // each case starts from the same file
        DataStorePeek(db()).rsItem.Requery();
        DataStorePeek(db()).rsPlayer.Requery();
        std::shared_ptr<clsPlayer> other;
        auto q = LoadedWithAnother(&other);
        ASSERT_TRUE(q);
        const QString othersRows = fileItems(other->PlayerNum());
        ASSERT_EQ(q->Inventory_Count(), 2);
        QString behind = QString::fromLatin1(c.behind);
        behind.replace(QStringLiteral("?1"), QString::number(q->PlayerNum()));
        db().Conn().Execute(behind);
        const Int32 saved = db().Player_Update(q);
        ASSERT_GT(saved, 0);
        EXPECT_EQ(fileItems(saved), carried(*q));
        EXPECT_EQ(fileItems(other->PlayerNum()), othersRows);
        auto again = db().Player_Get(saved);
        ASSERT_TRUE(again);
        EXPECT_EQ(carried(*again), carried(*q));
        // Saved again, nothing changes.
        EXPECT_EQ(db().Player_Update(again), saved);
        EXPECT_EQ(fileItems(saved), carried(*q));
        EXPECT_EQ(boxes.Count(), 0u) << boxes.Last().text.toStdString();
        DataStorePeek(db()).rsItem.CancelUpdate();
    }
}

// After every save, whether it wrote item rows or none, the item rows the
// store holds are the file's, value for value and of the same kind, and the
// set stands unfiltered on its first row.
TEST_F(PlayerStoreTest, AfterASaveTheItemRowsHeldAreTheFilesWhetherAnyWereWrittenOrNot) {
    auto q = LoadedWithAnother();
    ASSERT_TRUE(q);
    Recordset& rs = DataStorePeek(db()).rsItem;
    const auto agree = [&](const char* step) {
        EXPECT_TRUE(rs.Filter().isEmpty()) << step;
        EXPECT_EQ(rs.AbsolutePosition(), 1) << step;
        const QueryResult file = db().Conn().Query(QStringLiteral("SELECT * FROM Item ORDER BY Item_Num"));
        ASSERT_EQ(rs.RecordCount(), static_cast<int>(file.rows.size())) << step;
        // Rows read again keep their place in the set: each is found by its number.
        for (const auto& row : file.rows) {
            rs.MoveFirst();
            ASSERT_TRUE(rs.Find(QStringLiteral("Item_Num = ") + row[0].toString())) << step;
            for (int c = 0; c < file.columns.size(); ++c) {
                const QVariant held = rs.Value(file.columns[c]);
                EXPECT_EQ(held.typeId(), row[c].typeId()) << step << " " << file.columns[c].toStdString();
                EXPECT_EQ(held, row[c]) << step << " " << file.columns[c].toStdString();
            }
        }
        rs.MoveFirst();
    };
    struct Step {
        const char* what;
        Int32 newItem;  // 0: the save writes no item row
    };
    for (const Step& step : {Step{"saved as loaded", 0}, Step{"an item added", 40}, Step{"saved again", 0}}) {
        if (step.newItem) {
            auto extra = std::make_shared<clsItem>(*q->Get_All_Inventory_Item()[0]);
            extra->SetItemNum(step.newItem);
            q->Add_Inventory_Item(extra, true);
        }
        ASSERT_EQ(db().Player_Update(q), 1) << step.what;
        agree(step.what);
    }
    EXPECT_EQ(Count("Item", 1), 3);
    EXPECT_EQ(Count("Item", 2), 1);
}

// A character's load, its saves and its item changes read its own item rows
// and no others (a file of many characters costs no more), and still see
// what the file holds: a new item whose number an unread character's row
// holds is not written over it, and the save goes through.
TEST_F(PlayerStoreTest, ACharactersLoadsAndSavesReadOnlyItsOwnItemRows) {
    for (int i = 0; i < 40; ++i)
        db().Conn().Execute(QStringLiteral("INSERT INTO Item (Item_Num, Type_Num, Prefix_Num, Suffix_Num, Player_Num, "
                                           "Equiped, Use_Charge) VALUES (?, 10, 1, 1, ?, 0, 0)"),
                            {1000 + i, 50 + i % 4});
    Recordset& rs = DataStorePeek(db()).rsItem;
    rs.Requery();  // as the store opens it
    const auto partial = [&](const char* step) {
        rs.ClearFilter();
        EXPECT_TRUE(rs.AwaitsKey()) << step;
    };
    const auto fileItems = [&](Int32 num) {
        QList<int> nums;
        for (const auto& row :
             db().Conn().Query(QStringLiteral("SELECT Item_Num FROM Item WHERE Player_Num = ? ORDER BY Item_Num"), {num}).rows)
            nums << row[0].toInt();
        return nums;
    };
    const auto held = [](const std::shared_ptr<clsPlayer>& p) {
        QList<int> nums;
        for (const auto& item : p->Get_All_Inventory_Item()) nums << item->ItemNum();
        std::sort(nums.begin(), nums.end());
        return nums;
    };
    partial("opened");
    auto p = NewHero();
    const Int32 num = db().Player_Update(p);
    ASSERT_GT(num, 0);
    partial("saved new");
    db().Add_Item_Player(num, 10, 1, 1, 0);
    db().Add_Item_Player(num, 11, 1, 1, 0);
    partial("items given");
    auto q = db().Player_Get(num);
    ASSERT_TRUE(q);
    EXPECT_EQ(held(q), fileItems(num));
    ASSERT_EQ(q->Inventory_Count(), 2);
    partial("loaded");

    // Two items come from elsewhere: one under a free number, one under a
    // number character 50's row holds.
    for (Int32 itemNum : {2000, 1000}) {
        auto extra = std::make_shared<clsItem>(*q->Get_All_Inventory_Item()[0]);
        extra->SetItemNum(itemNum);
        q->Add_Inventory_Item(extra, true);
    }
    EXPECT_EQ(db().Player_Update(q), num);
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Last().text.toStdString();
    partial("saved with new items");
    QList<int> expected = held(q);
    expected.removeAll(1000);
    EXPECT_EQ(fileItems(num), expected);
    EXPECT_EQ(fileItems(50).front(), 1000);  // still character 50's
    EXPECT_EQ(db().Player_Update(q), num);
    partial("saved again");

    auto item = db().Item_Get(2000, q);
    ASSERT_TRUE(item);
    item->SetEquiped(num::True);
    EXPECT_EQ(db().Item_Update(item, q), 2000);
    EXPECT_TRUE(db().Item_Delete(q->Get_All_Inventory_Item()[0]->ItemNum(), q));
    partial("an item changed and one deleted");
    auto r = db().Player_Get(num);
    ASSERT_TRUE(r);
    EXPECT_EQ(held(r), fileItems(num));
    partial("loaded again");
    EXPECT_EQ(boxes.Count(), 0u);
}

// The open reads no character's rows, and the members that serve one
// character read only that character's, however many the file holds; the
// character list reads them all, once. Every answer is the file's.
TEST_F(PlayerStoreTest, TheOpenReadsNoCharactersRowsAndAMemberOnlyItsOwn) {
    for (int i = 1; i <= 12; ++i) {
        const Int32 num = db().Player_Update(NewHero(QStringLiteral("Hero %1").arg(i)));
        ASSERT_EQ(num, i);
        db().Add_Item_Player(num, 10, 1, 1, 0);
        db().Add_Item_Player(num, 11, 2, 1, 0);
        db().Conn().Execute(QStringLiteral("INSERT INTO player_spells (Player_Num, Spell_Num, Level) VALUES (?, ?, ?)"),
                            {num, i % 2 ? 3 : 5, i});
        db().Player_Mantra_Settings_Save(num, i, 0, 0, 0, 0);
        db().Submit_Trade(100 + i, num);
    }
    fixture.Open();
    DataStorePeek peek(db());
    const auto unread = [&](const char* step) {
        for (const auto& [name, rs] : peek.All()) {
            if (rs != &peek.rsItem && rs != &peek.rsPlayer && rs != &peek.rsPlayerSpells &&
                rs != &peek.rsPlayerSettings && rs != &peek.rsTradeItems)
                continue;
            rs->ClearFilter();
            EXPECT_TRUE(rs->AwaitsKey()) << step << ": " << name;
        }
    };
    unread("opened");
    auto q = db().Player_Get(7);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->PlayerName(), QStringLiteral("Hero 7"));
    EXPECT_EQ(q->Inventory_Count(), 2);
    ASSERT_EQ(q->Spells()->Count(), 1);
    EXPECT_EQ(q->Spells()->Item(1)->SpellNum(), 3);
    EXPECT_EQ(q->Spells()->Item(1)->Level(), 7);
    EXPECT_EQ(db().Player_Settings_Load(7)[16], 7);
    EXPECT_EQ(db().Player_Settings_Load(13)[1], -999);
    unread("loaded");
    q->SetGold(99);
    EXPECT_EQ(db().Player_Update(q), 7);
    db().Player_Mantra_Settings_Save(7, 70, 0, 0, 0, 0);
    db().Submit_Trade(500, 7);
    EXPECT_EQ(db().Player_Update(NewHero(QStringLiteral("New"))), 13);
    unread("saved");
    EXPECT_TRUE(db().Player_Delete(3));
    EXPECT_FALSE(db().Player_Delete(3));
    EXPECT_EQ(db().Player_Get(3), nullptr);
    unread("deleted");
    auto r = db().Player_Get(7);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Gold(), 99);
    EXPECT_EQ(db().Player_Settings_Load(7)[16], 70);
    EXPECT_EQ(Count("tradeitems", 7), 2);
    EXPECT_EQ(Count("tradeitems", 3), 0);
    QString list;
    for (int i = 1; i <= 12; ++i)
        if (i != 3) list += QStringLiteral("%1|Hero %1|12|").arg(i);
    EXPECT_EQ(db().Get_All_Players(), list + QStringLiteral("13|New|12|"));
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Last().text.toStdString();
}

// An item row the load cannot read (a Null, a text or a number out of range
// where a number is due) is not carried, and no save takes it for an item
// dropped: it stays in the file as it is, while the readable rows are saved
// as usual, down to an empty inventory.
TEST_F(PlayerStoreTest, ARowTheLoadCannotReadStaysInTheFileThroughEverySave) {
    struct Case {
        const char* what;
        const char* type;    // as SQL
        const char* charge;  // as SQL
    };
    const Case cases[] = {
        {"a Null where charges are due", "10", "NULL"},
        {"a text where a template is due", "'club'", "0"},
        {"charges beyond 16 bits", "10", "70000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = NewHero();
        const Int32 num = db().Player_Update(p);
        ASSERT_GT(num, 0);
        p->SetPlayerNum(num);
        GiveItem(p, 10);
        const Int32 bad = db().Next_Item_Num();
        db().Conn().Execute(QStringLiteral("INSERT INTO Item (Item_Num, Type_Num, Prefix_Num, Suffix_Num, Player_Num, "
                                           "Equiped, Use_Charge) VALUES (?, %1, 1, 1, ?, 0, %2)")
                                .arg(QLatin1String(c.type), QLatin1String(c.charge)),
                            {bad, num});
        GiveItem(p, 11);
        const auto row = [&](Int32 item) {
            const QueryResult r = db().Conn().Query(
                QStringLiteral("SELECT quote(Type_Num), quote(Prefix_Num), quote(Suffix_Num), quote(Player_Num), "
                               "quote(Equiped), quote(Use_Charge) FROM Item WHERE Item_Num = ?"),
                {item});
            QStringList v;
            for (const auto& rowValues : r.rows)
                for (const QVariant& x : rowValues) v << x.toString();
            return v.join(QLatin1Char(','));
        };
        const QString badRow = row(bad);
        ASSERT_FALSE(badRow.isEmpty());

        boxes.Clear();
        auto q = db().Player_Get(num);
        ASSERT_TRUE(q);
        EXPECT_EQ(q->Inventory_Count(), 2);
        for (const auto& item : q->Get_All_Inventory_Item()) EXPECT_NE(item->ItemNum(), bad);
        EXPECT_EQ(boxes.Count(), 1u);  // the row's error, as before
        // One item dropped, one worn: the save writes both as usual.
        const Int32 club = q->Get_All_Inventory_Item()[0]->ItemNum();
        const Int32 cap = q->Get_All_Inventory_Item()[1]->ItemNum();
        q->Remove_Inventory_Item(club);
        q->Find_Inventory_Item(cap)->SetEquiped(num::True);
        boxes.Clear();
        EXPECT_EQ(db().Player_Update(q), num);
        EXPECT_EQ(boxes.Count(), 0u) << boxes.Last().text.toStdString();
        EXPECT_EQ(row(bad), badRow);
        EXPECT_TRUE(row(club).isEmpty());
        EXPECT_TRUE(row(cap).contains(QStringLiteral(",-1,"))) << row(cap).toStdString();

        // Loaded and saved again with nothing carried.
        auto r = db().Player_Get(num);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Inventory_Count(), 1);
        r->Remove_Inventory_Item(cap);
        EXPECT_EQ(db().Player_Update(r), num);
        EXPECT_EQ(row(bad), badRow);
        EXPECT_TRUE(row(cap).isEmpty());
        EXPECT_EQ(Count("Item", num), 1);
    }
}

// However many of a character's item rows cannot be read, the load tells
// them in one box, with their count and the first one's cause; it carries
// the readable items and leaves the others' rows in the file.
TEST_F(PlayerStoreTest, ItemsALoadCannotReadAreToldInOneBoxAndStayInTheFile) {
    auto p = NewHero();
    p->SetPlayerNum(db().Player_Update(p));
    GiveItem(p, 99);  // a template the file does not hold
    GiveItem(p, 10);
    GiveItem(p, 98);
    db().Conn().Execute(QStringLiteral("INSERT INTO Item (Item_Num, Type_Num, Prefix_Num, Suffix_Num, Player_Num, "
                                       "Equiped, Use_Charge) VALUES (9, 10, 1, 1, 1, 0, NULL)"));
    const auto rows = [&] {
        return db().Conn().Query(QStringLiteral("SELECT * FROM Item WHERE Player_Num = 1 ORDER BY Item_Num")).rows;
    };
    const auto before = rows();
    ASSERT_EQ(before.size(), 4u);

    auto q = db().Player_Get(1);
    ASSERT_TRUE(q);
    ASSERT_EQ(q->Inventory_Count(), 1);
    EXPECT_EQ(q->Get_All_Inventory_Item()[0]->TypeNum(), 10);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text,
              QStringLiteral("3 of Aldric's items could not be read (the first: item 1 is of template 99, which the "
                             "data file does not hold). Aldric goes on without them; they stay in the data file as "
                             "they are."));
    // Saved as it loads: the unread rows are no items it dropped.
    EXPECT_EQ(db().Player_Update(q), 1);
    EXPECT_EQ(rows(), before);

    // One alone is told as one.
    db().Conn().Execute(QStringLiteral("DELETE FROM Item WHERE Item_Num IN (1, 3)"));
    boxes.Clear();
    ASSERT_TRUE(db().Player_Get(1));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("One of Aldric's items could not be read (item 9 holds a value the "
                                                "game cannot read: Invalid use of Null). Aldric goes on without it; "
                                                "it stays in the data file as it is."));
}

// The character list reads every row, damaged or not: a cell the load
// cannot read or a value no game holds names the row damaged, in words.
// What only the online record limits (a long name, line breaks in the
// description) leaves a row sound.
TEST_F(PlayerStoreTest, TheStoredCharactersNameEveryDamagedRowAndListTheRest) {
    const QString longName(60, QLatin1Char('n'));
    for (const QString& name : {QStringLiteral("Sound"), longName}) {
        auto p = NewHero(name);
        p->SetPlayerDesc(QStringLiteral("Two\nlines."));
        db().Player_Update(p);
    }
    struct Case {
        const char* set;  // SQL for the row's columns
        const char* level;
        const char* damage;
    };
    const Case cases[] = {
        {"Level = NULL", "?", "its level is empty"},
        {"Level = ' '", "?", "its level is empty"},
        {"Exp = 'lots'", "12", "its experience holds \"lots\", which is no number"},
        {"Gold = 1e300", "12", "its gold holds \"1e+300\", which is too large a number"},
        {"Gold = -1e300", "12", "its gold holds \"-1e+300\", which is too small a number"},
        {"Gold = 3000000000", "12", "its gold is 3000000000, outside 0 to 2147483647"},
        {"Race = 7", "12", "its race is 7, outside 0 to 4"},
        {"Hardcore = 'perhaps'", "12", "its hardcore mark holds \"perhaps\", which is neither True nor False"},
        {"Hardcore = NULL", "12", "its hardcore mark is empty"},
        {"Level = 7.5", "8", ""},
        {"IronSkin = 'thick'", "12", "its Iron Skin skill holds \"thick\", which is no number"},
        {"HP = 'abc'", "12", "its hit points hold \"abc\", which is no number"},
        {"Donations = NULL", "12", "its donations are empty"},
        {"HP = -3", "12", "its hit points are -3, outside 0 to 32767"},
        {"Exp = 'a' || char(7)", "12", "its experience holds \"a\uFFFD\", which is no number"},
    };
    for (const Case& c : cases) {
        auto p = NewHero(QString::fromLatin1(c.set));
        const Int32 num = db().Player_Update(p);
        db().Conn().Execute(QStringLiteral("UPDATE Player SET %1 WHERE Player_Num = ?").arg(QLatin1String(c.set)), {num});
    }
    fixture.Open();
    const auto listed = db().StoredCharacters();
    ASSERT_EQ(listed.size(), 2 + std::size(cases));
    EXPECT_EQ(listed[0].PlayerName, QStringLiteral("Sound"));
    EXPECT_EQ(listed[0].Level, QStringLiteral("12"));
    EXPECT_EQ(listed[0].Damage, QString());
    EXPECT_EQ(listed[1].PlayerName, longName);
    EXPECT_EQ(listed[1].Damage, QString());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& s = listed[i + 2];
        SCOPED_TRACE(cases[i].set);
        EXPECT_EQ(s.PlayerNum, static_cast<Int32>(i + 3));
        EXPECT_EQ(s.PlayerName, QString::fromLatin1(cases[i].set));
        EXPECT_EQ(s.Level, QString::fromLatin1(cases[i].level));
        EXPECT_EQ(s.Damage, QString::fromUtf8(cases[i].damage));
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(PlayerStoreTest, ACharacterBeyondTheCarryLimitLoadsWhole) {
    auto p = NewHero();
    p->SetStren(1);
    p->SetPlayerNum(db().Player_Update(p));
    for (int i = 0; i < 25; ++i) GiveItem(p, 10);
    auto q = db().Player_Get(1);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->Inventory_Count(), 25);
    EXPECT_EQ(q->Get_All_Inventory_Item().front()->ItemNum(), 1);  // ascending item numbers
}

TEST_F(PlayerStoreTest, KnownSpellsSaveByLevelAndTheLearnListIsStrict) {
    auto p = NewHero();
    p->SetPlayerNum(db().Player_Update(p));
    auto s = db().Spell_Get(3);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Spell_Name(), QStringLiteral("Spark"));
    EXPECT_EQ(db().Spell_Get(4), nullptr);
    p->Spells()->Add(s->Effect_Msg(), s->Amount(), s->Effect(), s->SpellNum(), s->Desc(), s->Delay(), 2,
                     s->Spell_Name(), s->Cost(), s->Difficulty(), QStringLiteral("3"));
    ASSERT_EQ(db().Player_Update(p), 1);
    p->Spells()->Item(QStringLiteral("3"))->SetLevel(9);
    ASSERT_EQ(db().Player_Update(p), 1);
    EXPECT_EQ(Count("player_spells", 1), 1);
    auto q = db().Player_Get(1);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->Spells()->Item(QStringLiteral("3"))->Level(), 9);
    EXPECT_EQ(q->Spells()->Item(QStringLiteral("3"))->Spell_Name(), QStringLiteral("Spark"));

    // Forgetting every spell removes the rows.
    auto blank = NewHero();
    blank->SetPlayerNum(1);
    db().Player_Update(blank);
    EXPECT_EQ(Count("player_spells", 1), 0);

    struct Case { Int32 level; QStringList want; };
    const Case cases[] = {
        {1, {QStringLiteral("0"), QString()}},
        {5, {QStringLiteral("2"), QStringLiteral("Spark(1)"), QStringLiteral("3"), QStringLiteral("Frost(4)"), QStringLiteral("5")}},
        {6, {QStringLiteral("3"), QStringLiteral("Spark(1)"), QStringLiteral("3"), QStringLiteral("Frost(4)"), QStringLiteral("5"),
             QStringLiteral("Flame(5)"), QStringLiteral("8")}},
    };
    for (const Case& c : cases) EXPECT_EQ(db().Get_All_Spells(c.level), c.want) << c.level;
    EXPECT_TRUE(DataStorePeek(db()).rsSpells.Filter().isEmpty());
}

// A spell given with Add_Spell is known as just learnt, and the character
// loads with it; a spell the file does not hold is not given.
TEST_F(PlayerStoreTest, AddSpellGivesASpellTheCharacterLoadsWith) {
    auto p = NewHero();
    p->SetPlayerNum(db().Player_Update(p));
    EXPECT_TRUE(db().Add_Spell(1, 5));
    EXPECT_FALSE(db().Add_Spell(1, 5));
    EXPECT_FALSE(db().Add_Spell(1, 4));
    EXPECT_EQ(Count("player_spells", 1), 1);
    auto q = db().Player_Get(1);
    ASSERT_TRUE(q);
    ASSERT_EQ(q->Spells()->Count(), 1);
    EXPECT_EQ(q->Spells()->Item(QStringLiteral("5"))->Level(), 0);
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Last().text.toStdString();
}

TEST_F(PlayerStoreTest, AFilterLeftShowingNoRowsNeitherLosesNorDoublesSpells) {
    auto p = NewHero();
    p->SetPlayerNum(db().Player_Update(p));
    auto s = db().Spell_Get(5);
    ASSERT_TRUE(s);
    p->Spells()->Add(s->Effect_Msg(), s->Amount(), s->Effect(), s->SpellNum(), s->Desc(), s->Delay(), 1,
                     s->Spell_Name(), s->Cost(), s->Difficulty(), QStringLiteral("5"));
    ASSERT_EQ(db().Player_Update(p), 1);
    // An earlier member (or an error) left filters that show nothing.
    DataStorePeek(db()).rsPlayerSpells.SetFilter(QStringLiteral("Player_Num = 99"));
    DataStorePeek(db()).rsPlayer.SetFilter(QStringLiteral("Player_Num = 99"));
    ASSERT_EQ(db().Player_Update(p), 1);
    EXPECT_EQ(Count("player_spells", 1), 1);
    DataStorePeek(db()).rsPlayerSpells.SetFilter(QStringLiteral("Player_Num = 99"));
    auto q = db().Player_Get(1);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->Spells()->Count(), 1);
    DataStorePeek(db()).rsSpells.SetFilter(QStringLiteral("[Spell_Num] = 99"));
    EXPECT_EQ(db().Get_All_Spells(10).front(), QStringLiteral("3"));
    q->SetOnlineID(12);
    ASSERT_EQ(db().Player_Update(q), 1);
    DataStorePeek(db()).rsPlayer.SetFilter(QStringLiteral("Player_Num = 99"));
    EXPECT_TRUE(db().Reset_OnlineID(12));
}

// A character that knows a spell the content no longer holds is not loaded:
// one box says why in words (no error number), and its rows stay.
TEST_F(PlayerStoreTest, ACharacterKnowingASpellTheContentLacksIsToldInWordsAndKept) {
    auto p = NewHero();
    p->SetPlayerNum(db().Player_Update(p));
    db().Conn().Execute(QStringLiteral("INSERT INTO player_spells (Player_Num, Spell_Num, Level) VALUES (?, 4, 2)"),
                        {p->PlayerNum()});
    DataStorePeek(db()).rsPlayerSpells.Requery();
    boxes.Clear();
    EXPECT_EQ(db().Player_Get(p->PlayerNum()), nullptr);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Aldric cannot be loaded: it knows spell 4, which the game content of "
                                                "the data file does not hold. The data file keeps it as it is."));
    EXPECT_EQ(Count("Player", p->PlayerNum()), 1);
    EXPECT_EQ(Count("player_spells", p->PlayerNum()), 1);
}

// A known-spell row the load cannot take keeps the character from loading,
// told in one box in plain words, as the Load list names it; the rows stay
// in the file as they are, and another character's spells load as always.
TEST_F(PlayerStoreTest, DamagedSpellRowsKeepTheCharacterFromLoadingInPlainWords) {
    struct Case {
        const char* what;
        const char* rows;  // VALUES of player_spells (Player_Num, Spell_Num, Level), the character 2
        const char* damage;
    };
    const Case cases[] = {
        {"a skill that is Null", "(2, 3, NULL)", "its skill in spell 3 is empty"},
        {"a skill that is a text", "(2, 3, 1), (2, 5, 'high')", "its skill in spell 5 holds \"high\", which is no number"},
        {"a spell number that is Null", "(2, NULL, 4)", "the number of one of its known spells is empty"},
        {"a spell number that is a text", "(2, 'Spark', 4)",
         "the number of one of its known spells holds \"Spark\", which is no number"},
        {"a spell the content lacks", "(2, 3, 1), (2, 4, 2)",
         "it knows spell 4, which the game content of the data file does not hold"},
        {"a spell known twice", "(2, 5, 1), (2, 5, 7)", "it knows spell 5 twice"},
        {"a skill below 0", "(2, 8, -1)", "its skill in a spell is -1, outside 0 to 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureDb file(Content());
        clsBMDB& store = file.Open();
        auto sound = NewHero(QStringLiteral("Sound"));
        sound->SetPlayerNum(store.Player_Update(sound));
        ASSERT_EQ(store.Player_Update(NewHero()), 2);
        store.Conn().Execute(QStringLiteral("INSERT INTO player_spells (Player_Num, Spell_Num, Level) VALUES (1, 3, 9), "
                                            "(1, 8, 2), %1")
                                 .arg(QLatin1String(c.rows)));
        file.Open();
        const auto rows = [&] {
            return file.Db().Conn().Query(QStringLiteral("SELECT quote(Spell_Num), quote(Level) FROM player_spells "
                                                         "ORDER BY rowid")).rows;
        };
        const auto before = rows();
        boxes.Clear();
        const auto listed = file.Db().StoredCharacters();
        ASSERT_EQ(listed.size(), 2u);
        EXPECT_EQ(listed[0].Damage, QString());
        EXPECT_EQ(listed[1].Damage, QString::fromLatin1(c.damage));
        EXPECT_EQ(file.Db().Player_Get(2), nullptr);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, clsBMDB::CannotLoadWords(QStringLiteral("Aldric"), QString::fromLatin1(c.damage)));
        EXPECT_EQ(boxes.Last().text, QStringLiteral("Aldric cannot be loaded: %1. The data file keeps it as it is.")
                                         .arg(QString::fromLatin1(c.damage)));
        auto q = file.Db().Player_Get(1);
        ASSERT_TRUE(q);
        ASSERT_EQ(q->Spells()->Count(), 2);
        EXPECT_EQ(q->Spells()->Item(1)->Level(), 9);
        EXPECT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(rows(), before);
    }
}

// Two of a character's item rows with one number (a file whose Item table
// lets a number be given twice) are told in the one box of items that
// cannot be read; the character carries the rest, and no save takes them
// for items it dropped or writes them over.
TEST_F(PlayerStoreTest, AnItemNumberGivenTwiceLeavesBothRowsAsTheyAre) {
    for (const char* sql : {"CREATE TABLE Copy AS SELECT * FROM Item", "DROP TABLE Item",
                            "ALTER TABLE Copy RENAME TO Item"})
        db().Conn().Execute(QString::fromLatin1(sql));
    auto p = NewHero();
    p->SetPlayerNum(db().Player_Update(p));
    for (const char* values : {"(7, 10, 1, 1, 1, 0, 0)", "(7, 11, 1, 1, 1, -1, 0)", "(8, 12, 1, 1, 1, 0, 3)"})
        db().Conn().Execute(QStringLiteral("INSERT INTO Item (Item_Num, Type_Num, Prefix_Num, Suffix_Num, Player_Num, "
                                           "Equiped, Use_Charge) VALUES %1")
                                .arg(QLatin1String(values)));
    fixture.Open();
    const auto rows = [&] {
        return db().Conn().Query(QStringLiteral("SELECT * FROM Item ORDER BY rowid")).rows;
    };
    const auto before = rows();
    auto q = db().Player_Get(1);
    ASSERT_TRUE(q);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text,
              QStringLiteral("2 of Aldric's items could not be read (the first: 2 of its items have the same number, 7, "
                             "so the game cannot tell them apart). Aldric goes on without them; they stay in the data "
                             "file as they are."));
    ASSERT_EQ(q->Inventory_Count(), 1);
    EXPECT_EQ(q->Get_All_Inventory_Item()[0]->ItemNum(), 8);
    boxes.Clear();
    EXPECT_EQ(db().Player_Update(q), 1);
    EXPECT_EQ(rows(), before);
    // The item it carries dropped: only that row goes.
    q->Remove_Inventory_Item(8);
    EXPECT_EQ(db().Player_Update(q), 1);
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Last().text.toStdString();
    auto after = before;
    after.pop_back();
    EXPECT_EQ(rows(), after);
}

// A table of a file made elsewhere, without its key: its number column
// then takes any value, as the damaged rows below need.
void WithoutKey(Connection& conn, const char* table) {
    for (const QString& sql : WithoutNotNull(QString::fromLatin1(table))) conn.Execute(sql);
}

// An item row whose number cannot be read (empty, a text, a fraction, beyond
// 32 bits) is one of the items the load could not read, told in plain words
// in its one box; no save names it, a new item takes a number past the
// sound ones, and the character's other rows go on as always.
TEST_F(PlayerStoreTest, AnItemRowWhoseNumberCannotBeReadIsCountedUnreadAndLeftAsItIs) {
    struct Case {
        const char* number;  // as SQL
        const char* why;
    };
    const Case cases[] = {
        {"NULL", "the number of one of its items is empty"},
        {"''", "the number of one of its items is empty"},
        {"'club'", "the number of one of its items holds \"club\", which is no number"},
        {"7.5", "the number of one of its items holds \"7.5\", which is no whole number"},
        {"5000000000", "the number of one of its items holds \"5000000000\", which is too large a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        FixtureDb file(Content());
        clsBMDB& store = file.Open();
        WithoutKey(store.Conn(), "Item");
        auto p = NewHero();
        ASSERT_EQ(store.Player_Update(p), 1);
        for (const QString& values : {QStringLiteral("(4, 10, 1, 1, 1, 0, 0)"),
                                      QStringLiteral("(%1, 11, 1, 1, 1, -1, 0)").arg(QLatin1String(c.number)),
                                      QStringLiteral("(6, 12, 1, 1, 1, 0, 3)")})
            store.Conn().Execute(QStringLiteral("INSERT INTO Item (Item_Num, Type_Num, Prefix_Num, Suffix_Num, "
                                                "Player_Num, Equiped, Use_Charge) VALUES %1")
                                     .arg(values));
        file.Open();
        const auto rows = [&] {
            return file.Db().Conn().Query(QStringLiteral("SELECT quote(Item_Num), Type_Num, Equiped FROM Item ORDER BY rowid")).rows;
        };
        const auto before = rows();
        boxes.Clear();
        auto q = file.Db().Player_Get(1);
        ASSERT_TRUE(q);
        ASSERT_EQ(q->Inventory_Count(), 2);
        EXPECT_EQ(q->Get_All_Inventory_Item()[0]->ItemNum(), 4);
        EXPECT_EQ(q->Get_All_Inventory_Item()[1]->ItemNum(), 6);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, QStringLiteral("One of Aldric's items could not be read (%1). Aldric goes on "
                                                    "without it; it stays in the data file as it is.")
                                         .arg(QString::fromUtf8(c.why)));
        boxes.Clear();
        EXPECT_EQ(file.Db().Player_Update(q), 1);
        EXPECT_EQ(rows(), before);
        // A new item is numbered after the sound rows; the one dropped goes alone.
        auto wand = file.Db().Item_Make(12, 1, 1);
        ASSERT_TRUE(wand);
        const Int32 next = file.Db().Item_Update(wand, q);
        EXPECT_EQ(next, std::string(c.number) == "7.5" ? 8 : 7);
        ASSERT_TRUE(file.Db().Item_Delete(next, q));
        q->Remove_Inventory_Item(4);
        EXPECT_EQ(file.Db().Player_Update(q), 1);
        EXPECT_EQ(boxes.Count(), 0u) << boxes.Last().text.toStdString();
        auto after = before;
        after.erase(after.begin());
        EXPECT_EQ(rows(), after);
    }
}

// A Player row whose number cannot be read is listed as damaged, in words,
// under a number no character has; the characters around it list, load and
// save as always, and a new character takes a number past theirs and past
// the one the damaged row's items still hold, which its saves never touch.
TEST_F(PlayerStoreTest, APlayerRowWhoseNumberCannotBeReadIsListedAsDamaged) {
    WithoutKey(db().Conn(), "Player");
    ASSERT_EQ(db().Player_Update(NewHero(QStringLiteral("Sound"))), 1);
    for (const char* number : {"NULL", "'Basil'", "''"}) {
        auto p = NewHero(QString::fromLatin1(number));
        p->SetPlayerNum(db().Player_Update(p));
        if (p->PlayerNum() == 2) GiveItem(p, 10);
        db().Conn().Execute(QStringLiteral("UPDATE Player SET Player_Num = %1 WHERE Player_Num = ?").arg(QLatin1String(number)),
                            {p->PlayerNum()});
    }
    ASSERT_EQ(Count("Item", 2), 1);
    fixture.Open();
    const auto listed = db().StoredCharacters();
    ASSERT_EQ(listed.size(), 4u);
    struct Want {
        const char* name;
        Int32 number;
        int repeat;
        const char* damage;
    };
    // In the file's order of numbers: Null first, the texts last.
    const Want want[] = {
        {"NULL", clsBMDB::kNoNumber, 0, "its number is empty"},
        {"Sound", 1, 0, ""},
        {"''", clsBMDB::kNoNumber, 1, "its number is empty"},
        {"'Basil'", clsBMDB::kNoNumber, 2, "its number holds \"Basil\", which is no number"},
    };
    for (std::size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(listed[i].PlayerName, QString::fromLatin1(want[i].name));
        EXPECT_EQ(listed[i].PlayerNum, want[i].number);
        EXPECT_EQ(listed[i].Numberless, want[i].number == clsBMDB::kNoNumber);
        EXPECT_EQ(listed[i].Repeat, want[i].repeat);
        EXPECT_EQ(listed[i].Damage, QString::fromLatin1(want[i].damage));
        EXPECT_EQ(listed[i].Level, QStringLiteral("12"));
    }
    auto sound = db().Player_Get(1);
    ASSERT_TRUE(sound);
    EXPECT_EQ(db().Player_Update(sound), 1);
    auto newcomer = NewHero(QStringLiteral("Newcomer"));
    newcomer->SetPlayerNum(db().Player_Update(newcomer));
    EXPECT_EQ(newcomer->PlayerNum(), 3);
    EXPECT_EQ(db().Player_Update(newcomer), 3);
    EXPECT_EQ(Count("Item", 2), 1);
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Last().text.toStdString();
}

// A settings cell the game cannot read counts as one without a value; the
// first such is named, the readable cells are read, and nothing is written.
TEST_F(PlayerStoreTest, SettingsCellsThatCannotBeReadCountAsEmptyAndAreNamed) {
    db().Player_Settings_Save(1, 3, 5, 8, -1, 3, 10, 11, 12, 13, 14, 15, 16, 17, true, true);
    db().Player_Mantra_Settings_Save(1, 1, 2, 3, 4, 5);
    struct Case {
        const char* set;  // SQL for the row's columns
        std::vector<std::pair<int, Int32>> read;  // the elements that differ from what was stored
        const char* why;  // the first cell that cannot be read
    };
    const Case cases[] = {
        {"Color_2 = 'abc'", {{8, -1}}, "message colour 3 holds \"abc\", which is no number"},
        {"Spell_Setting_2 = ''", {{2, -1}}, "spell slot 2 is empty"},
        {"Spell_Setting_4 = 5000000000", {{4, -1}}, "spell slot 4 holds \"5000000000\", which is too large a number"},
        {"Mantra5 = -5000000000", {{20, -1}},
         "the Speed mantra's chosen level holds \"-5000000000\", which is too small a number"},
        {"Filter_2 = 'perhaps'", {{15, 0}},
         "the filter of the monsters' misses holds \"perhaps\", which is neither True nor False"},
        {"Mantra3 = 'x', Color_0 = 'y'", {{6, -1}, {18, -1}}, "message colour 1 holds \"y\", which is no number"},
        {"Mantra1 = 2.5", {{16, 2}}, ""},
    };
    const Int32 stored[] = {0, 3, 5, 8, -1, 3, 10, 11, 12, 13, 14, 15, 16, 17, -1, -1, 1, 2, 3, 4, 5};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        db().Conn().Execute(QStringLiteral("UPDATE player_settings SET %1").arg(QLatin1String(c.set)));
        fixture.Open();
        const auto row = [&] { return db().Conn().Query(QStringLiteral("SELECT * FROM player_settings")).rows; };
        const auto before = row();
        QString why;
        const std::vector<Int32> s = db().Player_Settings_Load(1, &why);
        EXPECT_EQ(why, QString::fromLatin1(c.why));
        std::vector<Int32> want(std::begin(stored), std::end(stored));
        for (const auto& [element, value] : c.read) want[static_cast<std::size_t>(element)] = value;
        for (int i = 1; i <= 20; ++i) EXPECT_EQ(s[i], want[i]) << i;
        EXPECT_EQ(row(), before);
        EXPECT_EQ(boxes.Count(), 0u);
        db().Player_Settings_Save(1, 3, 5, 8, -1, 3, 10, 11, 12, 13, 14, 15, 16, 17, true, true);
        db().Player_Mantra_Settings_Save(1, 1, 2, 3, 4, 5);
    }
}

// A description held as bytes that are no UTF-8 text (the Windows code page
// of an older file, a binary cell) loads as the text they stand for, with
// its control characters shown safely and its line breaks kept.
TEST_F(PlayerStoreTest, ADescriptionLoadsAsTextWhateverItsBytes) {
    struct Case {
        const char* what;
        const char* cell;  // as SQL
        QString shown;
    };
    const Case cases[] = {
        {"UTF-8 text", "'Café'", QStringLiteral("Caf\u00E9")},
        {"UTF-8 bytes in a binary cell", "X'436166C3A90A6F6B'", QStringLiteral("Caf\u00E9\nok")},
        {"code-page bytes in a binary cell", "X'43616692E90D0A'", QStringLiteral("Caf\u2019\u00E9\r\n")},
        {"code-page bytes in a text cell", "CAST(X'43616692E9' AS TEXT)", QStringLiteral("Caf\u2019\u00E9")},
        {"control bytes", "X'4100420709'", QStringLiteral("A\uFFFDB\uFFFD\t")},
        {"a replacement character written as text", "'A\uFFFD'", QStringLiteral("A\uFFFD")},
    };
    auto p = NewHero();
    p->SetPlayerNum(db().Player_Update(p));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db().Conn().Execute(QStringLiteral("UPDATE Player SET player_desc = %1").arg(QString::fromUtf8(c.cell)));
        fixture.Open();
        auto q = db().Player_Get(1);
        ASSERT_TRUE(q);
        EXPECT_EQ(q->PlayerDesc(), c.shown);
        EXPECT_EQ(boxes.Count(), 0u);
    }
}

// A name and a description load as the text their bytes stand for, control
// characters shown harmlessly, and a save the player changed neither in
// leaves their bytes in the file as they were; an edit writes the new text.
TEST_F(PlayerStoreTest, ANameAndADescriptionKeepTheirStoredBytesThroughLoadAndSave) {
    struct Case {
        const char* what;
        const char* name;  // cells as SQL
        const char* desc;
        QString shownName, shownDesc;
    };
    const Case cases[] = {
        {"a Latin-1 name", "CAST(X'42E973696C' AS TEXT)", "'Plain.'", QStringLiteral("B\u00E9sil"), QStringLiteral("Plain.")},
        {"a code-page name", "CAST(X'4F92427269656E' AS TEXT)", "'Plain.'", QStringLiteral("O\u2019Brien"), QStringLiteral("Plain.")},
        {"a name in a binary cell", "X'42C3A973696C'", "'Plain.'", QStringLiteral("B\u00E9sil"), QStringLiteral("Plain.")},
        {"a replacement character in a name", "'B\uFFFDsil'", "'Plain.'", QStringLiteral("B\uFFFDsil"), QStringLiteral("Plain.")},
        {"a Latin-1 description", "'Basil'", "CAST(X'436166E90D0A' AS TEXT)", QStringLiteral("Basil"), QStringLiteral("Caf\u00E9\r\n")},
        {"ESC in a description", "'Basil'", "'A' || char(27) || 'B'", QStringLiteral("Basil"), QStringLiteral("A\uFFFDB")},
        {"DEL in a description", "'Basil'", "'A' || char(127) || 'B'", QStringLiteral("Basil"), QStringLiteral("A\uFFFDB")},
        {"U+0085 in a description", "'Basil'", "'A' || char(133) || 'B'", QStringLiteral("Basil"), QStringLiteral("A\uFFFDB")},
        {"control bytes in a binary cell", "'Basil'", "X'41001B0942'", QStringLiteral("Basil"), QStringLiteral("A\uFFFD\uFFFD\tB")},
        {"both at once", "CAST(X'42E973696C' AS TEXT)", "CAST(X'411B42E9' AS TEXT)", QStringLiteral("B\u00E9sil"),
         QStringLiteral("A\uFFFDB\u00E9")},
    };
    auto p = NewHero();
    ASSERT_EQ(db().Player_Update(p), 1);
    const auto cells = [&] {
        return db().Conn().Query(QStringLiteral("SELECT typeof(Player_Name), hex(Player_Name), typeof(player_desc), "
                                                "hex(player_desc) FROM Player")).rows;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db().Conn().Execute(QStringLiteral("UPDATE Player SET Player_Name = %1, player_desc = %2")
                                .arg(QString::fromUtf8(c.name), QString::fromUtf8(c.desc)));
        fixture.Open();
        const auto stored = cells();
        const auto listed = db().StoredCharacters();
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].PlayerName, c.shownName);
        EXPECT_EQ(listed[0].Damage, QString());
        for (int round = 0; round < 2; ++round) {
            auto q = db().Player_Get(1);
            ASSERT_TRUE(q);
            EXPECT_EQ(q->PlayerName(), c.shownName);
            EXPECT_EQ(q->PlayerDesc(), c.shownDesc);
            q->SetGold(q->Gold() + 1);
            ASSERT_EQ(db().Player_Update(q), 1);
            EXPECT_EQ(cells(), stored);
        }
        EXPECT_EQ(boxes.Count(), 0u) << boxes.Last().text.toStdString();
    }
    // Edited, the text is written as the player typed it; the other stays.
    auto q = db().Player_Get(1);
    ASSERT_TRUE(q);
    q->SetPlayerDesc(QStringLiteral("Caf\u00E9 again."));
    ASSERT_EQ(db().Player_Update(q), 1);
    const auto edited = cells();
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_EQ(edited[0][1].toString(), QStringLiteral("42E973696C"));
    EXPECT_EQ(edited[0][3].toString(), QStringLiteral("Caf\u00E9 again.").toUtf8().toHex().toUpper());
    EXPECT_EQ(db().Player_Get(1)->PlayerDesc(), QStringLiteral("Caf\u00E9 again."));
    // The online window's lines name it so too.
    ASSERT_TRUE(db().MarkTransfer(1, QStringLiteral("digest"), QStringLiteral("wren")));
    EXPECT_EQ(db().TransferStateOf(1)->PlayerName, QStringLiteral("B\u00E9sil"));

    // A control character in a name keeps the character from loading; the
    // list shows the name harmlessly.
    db().Conn().Execute(QStringLiteral("UPDATE Player SET Player_Name = 'Bo' || char(27)"));
    fixture.Open();
    const auto listed = db().StoredCharacters();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].PlayerName, QStringLiteral("Bo\uFFFD"));
    EXPECT_EQ(listed[0].Damage, QStringLiteral("its name holds a control character"));
}

TEST_F(PlayerStoreTest, AFailedSaveWritesNothingAndSaysSo) {
    auto p = NewHero();
    p->SetPlayerNum(db().Player_Update(p));
    GiveItem(p, 10);
    auto q = db().Player_Get(1);
    ASSERT_TRUE(q);
    // An item row that the file refuses (a full disk, say) makes the whole save fail.
    db().Conn().Execute(QStringLiteral("CREATE TRIGGER no_items BEFORE INSERT ON Item BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    auto extra = std::make_shared<clsItem>(*q->Get_All_Inventory_Item()[0]);
    extra->SetItemNum(50);
    q->Add_Inventory_Item(extra, true);
    q->SetGold(4242);
    boxes.Clear();
    EXPECT_EQ(db().Player_Update(q), -1);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.Last().text.contains(QStringLiteral("disk full")));
    auto r = db().Player_Get(1);
    ASSERT_TRUE(r);
    EXPECT_NE(r->Gold(), 4242);  // the row was rolled back with the items
    EXPECT_EQ(r->Inventory_Count(), 1);
}

TEST_F(PlayerStoreTest, SettingsSavesWriteOnlyTheirOwnColumns) {
    std::vector<Int32> none = db().Player_Settings_Load(1);
    EXPECT_EQ(none[1], -999);
    for (int i = 2; i <= 20; ++i) EXPECT_EQ(none[i], 0) << i;

    db().Player_Mantra_Settings_Save(1, 1, 2, 3, 4, 5);
    std::vector<Int32> m = db().Player_Settings_Load(1);
    for (int i = 1; i <= 13; ++i) EXPECT_EQ(m[i], -1) << i;
    EXPECT_EQ(m[14], 0);
    EXPECT_EQ(m[15], 0);
    for (int i = 16; i <= 20; ++i) EXPECT_EQ(m[i], i - 15) << i;

    db().Player_Interface_Settings_Save(1, 10, 11, 12, 13, 14, 15, 16, 17, true, false);
    db().Player_Spell_Settings_Save(1, 3, -1, 5, -1, 8);
    std::vector<Int32> all = db().Player_Settings_Load(1);
    const Int32 want[] = {0, 3, -1, 5, -1, 8, 10, 11, 12, 13, 14, 15, 16, 17, -1, 0, 1, 2, 3, 4, 5};
    for (int i = 1; i <= 20; ++i) EXPECT_EQ(all[i], want[i]) << i;

    db().Player_Settings_Save(1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, false, true);
    std::vector<Int32> again = db().Player_Settings_Load(1);
    EXPECT_EQ(again[14], 0);
    EXPECT_EQ(again[15], -1);
    EXPECT_EQ(again[16], 1);  // mantra levels untouched
    EXPECT_EQ(db().Conn().Query(QStringLiteral("SELECT count(*) FROM player_settings")).rows[0][0].toInt(), 1);
}

// A received record: fields 3 to 41, then items and spells.
QString Received(const QString& tail, const QString& hardcore = QStringLiteral("True")) {
    QStringList f = {QStringLiteral("38"), QStringLiteral("#S"), QStringLiteral("Wanderer"), QStringLiteral("From afar.")};
    // Str Intel Wis Con Dex HP Mana HPMax ManaMax Level Exp Gold BankGold DUNGEON Drunk Deaths Wimpy Donations
    f << QStringLiteral("15") << QStringLiteral("12") << QStringLiteral("10") << QStringLiteral("14") << QStringLiteral("13")
      << QStringLiteral("30") << QStringLiteral("8") << QStringLiteral("40") << QStringLiteral("20") << QStringLiteral("7.5")
      << QStringLiteral("250") << QStringLiteral("1000") << QStringLiteral("50") << QStringLiteral("2") << QStringLiteral("0")
      << QStringLiteral("1") << QStringLiteral("10") << QStringLiteral("300");
    // Mantra1..5 GuildExp Spell_Energy GuildExpGained OnlineID Kills Race Sex Dodge Parry Crit IronSkin IronBreaker Time
    f << QStringLiteral("1") << QStringLiteral("2") << QStringLiteral("0") << QStringLiteral("0") << QStringLiteral("0")
      << QStringLiteral("77") << QStringLiteral("40") << QStringLiteral("7") << QStringLiteral("900") << QStringLiteral("31")
      << QStringLiteral("2") << QStringLiteral("1") << QStringLiteral("4") << QStringLiteral("5") << QStringLiteral("6")
      << QStringLiteral("7") << QStringLiteral("8") << QStringLiteral("120");
    f << hardcore;
    return f.join(QLatin1Char('|')) + QLatin1Char('|') + tail;
}

TEST_F(PlayerStoreTest, AReceivedCharacterIsStoredWithItsItemsAndSpells) {
    auto local = NewHero(QStringLiteral("Local"));
    local->SetPlayerNum(db().Player_Update(local));
    GiveItem(local, 10);

    // Two items (fields 43-50), M in field 51, three spells.
    db().Add_Player(Received(QStringLiteral("2|10|1|2|0|12|2|1|5|3|3|4|5|6|8|1|")));
    auto p = db().Player_Get(2);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->PlayerName(), QStringLiteral("Wanderer"));
    EXPECT_EQ(p->Level(), 8);  // 7.5 rounds to the even 8
    EXPECT_EQ(p->OnlineID(), 900);
    EXPECT_EQ(p->IronSkin(), 7);
    EXPECT_EQ(p->Time(), 120);
    EXPECT_EQ(p->Hardcore(), -1);
    ASSERT_EQ(p->Inventory_Count(), 2);
    const auto items = p->Get_All_Inventory_Item();
    EXPECT_EQ(items[0]->ItemNum(), 2);  // numbered after the highest stored item
    EXPECT_EQ(items[1]->ItemNum(), 3);
    EXPECT_EQ(items[1]->Use_Charge(), 5);
    for (const auto& i : items) EXPECT_EQ(i->Equiped(), 0);
    ASSERT_EQ(p->Spells()->Count(), 3);
    EXPECT_EQ(p->Spells()->Item(QStringLiteral("5"))->Level(), 6);
    EXPECT_EQ(db().Player_Settings_Load(2)[1], -999);
}

TEST_F(PlayerStoreTest, ItemsOnOfferGoWithTheirCharacterAndTheirNumberIsNeverGivenAgain) {
    auto a = NewHero(QStringLiteral("A"));
    a->SetPlayerNum(db().Player_Update(a));
    auto offerOne = [this](const std::shared_ptr<clsPlayer>& p) {
        GiveItem(p, 10);
        const Int32 n = db().Next_Item_Num() - 1;
        ASSERT_TRUE(db().Item_Offer(n, p, {4, 9}));
        ASSERT_EQ(Count("Item", -p->PlayerNum()), 1);
        ASSERT_EQ(Count("pending_offers", p->PlayerNum()), 1);
        const auto offers = db().Offered_Items(p);
        ASSERT_EQ(offers.size(), 1u);
        EXPECT_TRUE(offers[0].Known);
        EXPECT_EQ(offers[0].KnownListings, (std::vector<Int32>{4, 9}));
    };
    auto b = NewHero(QStringLiteral("B"));
    b->SetPlayerNum(db().Player_Update(b));
    offerOne(b);
    ASSERT_TRUE(db().Player_Delete(2));
    EXPECT_EQ(Count("Item", -2), 0);
    EXPECT_EQ(Count("pending_offers", 2), 0);

    // A file from an earlier version kept the offers of a deleted character:
    // their number is not given to a newcomer, stored or received.
    auto c = NewHero(QStringLiteral("C"));
    c->SetPlayerNum(db().Player_Update(c));
    ASSERT_EQ(c->PlayerNum(), 2);
    offerOne(c);
    db().Conn().Execute(QStringLiteral("DELETE FROM Player WHERE Player_Num = 2"));
    DataStorePeek(db()).rsPlayer.Requery();
    auto d = NewHero(QStringLiteral("D"));
    d->SetPlayerNum(db().Player_Update(d));
    EXPECT_EQ(d->PlayerNum(), 3);
    EXPECT_TRUE(db().Offered_Items(d).empty());
    ASSERT_TRUE(db().Player_Delete(3));
    db().Add_Player(Received(QStringLiteral("0|0|")));
    EXPECT_FALSE(db().Player_Get(2));
    const auto received = db().Player_Get(3);
    ASSERT_TRUE(received);
    EXPECT_TRUE(db().Offered_Items(received).empty());
    EXPECT_EQ(Count("Item", -2), 1);
}

TEST_F(PlayerStoreTest, ReceivedCountsAndTheHardcoreWordFollowTheirRules) {
    struct Case { QString tail; QString hardcore; int items; int spells; Int16 wantHardcore; };
    const Case cases[] = {
        {QStringLiteral("0|0|"), QStringLiteral("True"), 0, 0, -1},
        {QStringLiteral("0|0|"), QStringLiteral("true"), 0, 0, 0},
        {QStringLiteral("0|0|"), QStringLiteral("False"), 0, 0, 0},
        // 2.5 items is read as 2, 3.5 as 4 (halves to even).
        {QStringLiteral("2.5|10|1|1|0|10|1|1|0|0|"), QStringLiteral("x"), 2, 0, 0},
        {QStringLiteral("3.5 pieces|10|1|1|0|10|1|1|0|10|1|1|0|12|1|1|3|1|3|2|"), QStringLiteral("True"), 4, 1, -1},
    };
    Int32 next = 1;
    for (const Case& c : cases) {
        db().Add_Player(Received(c.tail, c.hardcore));
        auto p = db().Player_Get(next);
        ASSERT_TRUE(p) << c.tail.toStdString();
        EXPECT_EQ(p->Inventory_Count(), c.items) << c.tail.toStdString();
        EXPECT_EQ(p->Spells()->Count(), c.spells) << c.tail.toStdString();
        EXPECT_EQ(p->Hardcore(), c.wantHardcore) << c.hardcore.toStdString();
        ++next;
    }
}

TEST_F(PlayerStoreTest, AMalformedReceivedRecordStoresNothing) {
    const QString good = Received(QStringLiteral("1|10|1|2|0|1|3|4|"));
    struct Case { const char* why; QString record; };
    QString badNumber = good;
    badNumber.replace(QStringLiteral("|15|12|"), QStringLiteral("|strong|12|"));
    QString tooBig = good;
    tooBig.replace(QStringLiteral("|15|12|"), QStringLiteral("|40000|12|"));
    const Case cases[] = {
        {"too few fields", QStringLiteral("38|#S|Wanderer|")},
        {"a word where a number is due", badNumber},
        {"a 16-bit column out of range", tooBig},
        {"an item template that does not exist", Received(QStringLiteral("1|999|1|1|0|0|"))},
        {"an attribute that does not exist", Received(QStringLiteral("1|10|77|1|0|0|"))},
        {"a spell that does not exist", Received(QStringLiteral("0|1|4|1|"))},
        {"an item group cut short", Received(QStringLiteral("2|10|1|1|0|"))},
        {"a negative item count", Received(QStringLiteral("-1|0|"))},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(db().Add_Player(c.record), BMError) << c.why;
        for (const char* t : {"Player", "Item", "player_spells"})
            EXPECT_EQ(db().Conn().Query(QStringLiteral("SELECT count(*) FROM [%1]").arg(QString::fromLatin1(t))).rows[0][0].toInt(), 0)
                << c.why << " left rows in " << t;
        EXPECT_EQ(DataStorePeek(db()).rsPlayer.RecordCount(), 0) << c.why;
    }
    db().Add_Player(good);
    EXPECT_TRUE(db().Player_Get(1));
}

// The rows of the three tables a received record writes.
int ReceivedRows(clsBMDB& db) {
    int n = 0;
    for (const char* t : {"Player", "Item", "player_spells"})
        n += db.Conn().Query(QStringLiteral("SELECT count(*) FROM [%1]").arg(QString::fromLatin1(t))).rows[0][0].toInt();
    return n;
}

// Field n (from 1) of a record replaced.
QString WithField(const QString& record, int n, const QString& value) {
    QStringList f = record.split(QLatin1Char('|'));
    f[n - 1] = value;
    return f.join(QLatin1Char('|'));
}

TEST_F(PlayerStoreTest, AReceivedRecordIsCheckedWhole) {
    // One item (fields 43-46), M in field 47, one spell.
    const QString good = Received(QStringLiteral("1|10|1|2|0|1|3|4|"));
    struct Case { const char* why; QString record; bool stored; };
    const Case cases[] = {
        {"three spell pairs where the count says two", Received(QStringLiteral("0|2|3|1|5|1|8|1|")), false},
        {"a field after the last spell", good + QStringLiteral("9|"), false},
        {"a \"|\" inside the description", WithField(good, 4, QStringLiteral("Came|17")), false},
        {"no closing separator", good.chopped(1), false},
        {"a tab in the name", WithField(good, 3, QStringLiteral("Wan\tderer")), false},
        {"a line break in the name", WithField(good, 3, QStringLiteral("Wan\nderer")), false},
        {"a bell in the name", WithField(good, 3, QStringLiteral("Wan\aderer")), false},
        {"a name of 51 characters", WithField(good, 3, QString(51, QLatin1Char('n'))), false},
        {"a description of a megabyte", WithField(good, 4, QString(1 << 20, QLatin1Char('d'))), false},
        {"a constitution the loader cannot take", WithField(good, 8, QStringLiteral("-18550")), false},
        {"a level the loader cannot take", WithField(good, 14, QStringLiteral("17345")), false},
        {"level and experience swapped", WithField(WithField(good, 14, QStringLiteral("250")), 15, QStringLiteral("8")), false},
        {"the same spell twice", Received(QStringLiteral("0|2|3|1|3|2|")), false},
        {"the name \"empty string\"", WithField(good, 3, QStringLiteral("empty string")), true},
        {"a description of 255 characters", WithField(good, 4, QString(255, QLatin1Char('d'))), false},
        {"a name of 50 characters and a description of 254", WithField(WithField(good, 3, QString(50, QLatin1Char('n'))), 4, QString(254, QLatin1Char('d'))), true},
    };
    Int32 next = 1;
    for (const Case& c : cases) {
        ScriptedBoxes caseBoxes;
        const int before = ReceivedRows(db());
        if (!c.stored) {
            EXPECT_THROW(db().Add_Player(c.record), BMError) << c.why;
            EXPECT_EQ(ReceivedRows(db()), before) << c.why;
            EXPECT_EQ(DataStorePeek(db()).rsPlayer.RecordCount(), next - 1) << c.why;
        } else {
            EXPECT_NO_THROW(db().Add_Player(c.record)) << c.why;
            auto p = db().Player_Get(next);
            ASSERT_TRUE(p) << c.why;
            EXPECT_EQ(p->PlayerName(), c.record.split(QLatin1Char('|'))[2]) << c.why;
            ++next;
        }
        EXPECT_EQ(caseBoxes.Count(), 0u) << c.why << ": " << (caseBoxes.Count() ? caseBoxes.Last().text.toStdString() : "");
    }
}

// The received character (a level 8 troll of strength 15) one step past a
// bound of the game's rules is refused with that bound's reason, and just
// inside it is stored.
TEST_F(PlayerStoreTest, AReceivedCharacterOutsideTheGamesRulesIsRefusedWithItsReason) {
    const auto items = [](int n) {
        QString t = QString::number(n) + QLatin1Char('|');
        for (int i = 0; i < n; ++i) t += QStringLiteral("10|1|2|0|");
        return t + QStringLiteral("1|3|4|");
    };
    const QString good = Received(QStringLiteral("1|10|1|2|0|1|3|4|"));
    struct Case {
        const char* why;
        QString inside, outside;
        const char* reason;
    };
    const Case cases[] = {
        {"hit points", WithField(good, 10, QStringLiteral("0")), WithField(good, 10, QStringLiteral("-32768")),
         "its hit points are -32768, outside 0 to 32767"},
        {"experience", WithField(good, 15, QStringLiteral("128000")), WithField(good, 15, QStringLiteral("-1")),
         "its experience is -1, outside 0 to 128000"},
        {"drunkenness", WithField(good, 19, QStringLiteral("80")), WithField(good, 19, QStringLiteral("81")),
         "its drunkenness is 81, outside 0 to 80"},
        {"flee threshold", WithField(good, 21, QStringLiteral("-9")), WithField(good, 21, QStringLiteral("32767")),
         "its flee threshold is 32767, outside -9 to 99"},
        {"Healing mantra", WithField(good, 23, QStringLiteral("10")), WithField(good, 23, QStringLiteral("11")),
         "its Healing mantra's maximum is 11, outside 0 to 10"},
        // Level 8 after one death: what level 9 allowed.
        {"spell energy", WithField(good, 29, QStringLiteral("450")), WithField(good, 29, QStringLiteral("451")),
         "its spell energy is 451, outside 0 to 450"},
        {"a troll's Dodge", WithField(good, 35, QStringLiteral("80")), WithField(good, 35, QStringLiteral("81")),
         "its Dodge skill is 81, outside 0 to 80"},
        {"a troll's Iron Skin", WithField(good, 38, QStringLiteral("150")), WithField(good, 38, QStringLiteral("151")),
         "its Iron Skin skill is 151, outside 0 to 150"},
        // A troll's roll tops (23, 7, 7, 23, 11 and 4 more) and, but for
        // constitution, the temple's fifteen rewards.
        {"a troll's strength", WithField(good, 5, QStringLiteral("42")), WithField(good, 5, QStringLiteral("43")),
         "its strength is 43, outside 0 to 42"},
        {"a troll's intelligence", WithField(good, 6, QStringLiteral("26")), WithField(good, 6, QStringLiteral("27")),
         "its intelligence is 27, outside 0 to 26"},
        {"a troll's wisdom", WithField(good, 7, QStringLiteral("26")), WithField(good, 7, QStringLiteral("27")),
         "its wisdom is 27, outside 0 to 26"},
        {"a troll's constitution", WithField(good, 8, QStringLiteral("27")), WithField(good, 8, QStringLiteral("28")),
         "its constitution is 28, outside 0 to 27"},
        {"a troll's dexterity", WithField(good, 9, QStringLiteral("30")), WithField(good, 9, QStringLiteral("31")),
         "its dexterity is 31, outside 0 to 30"},
        {"strength at the top of its field", WithField(good, 5, QStringLiteral("0")),
         WithField(good, 5, QStringLiteral("32767")), "its strength is 32767, outside 0 to 42"},
        {"items", Received(items(321)), Received(items(322)), "its number of items is 322, outside 0 to 321"},
        {"items at a troll's top strength", WithField(Received(items(348)), 5, QStringLiteral("42")),
         WithField(Received(items(349)), 5, QStringLiteral("42")), "its number of items is 349, outside 0 to 348"},
        {"a thousand items", Received(items(0)), Received(items(1000)), "its number of items is 1000, outside 0 to 321"},
        {"skill in a spell", Received(QStringLiteral("0|1|3|100|")), Received(QStringLiteral("0|1|3|-5|")),
         "its skill in a spell is -5, outside 0 to 100"},
        {"a control character in the description", WithField(good, 4, QStringLiteral("Far\r\naway")),
         WithField(good, 4, QStringLiteral("Far\u0007away")), "its description holds a control character"},
    };
    Int32 next = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScriptedBoxes caseBoxes;
        const int before = ReceivedRows(db());
        try {
            db().Add_Player(c.outside);
            ADD_FAILURE() << "stored";
        } catch (const BMError& e) {
            EXPECT_EQ(e.Description(),
                      QStringLiteral("The received character record is not valid: ") + QString::fromUtf8(c.reason));
        }
        EXPECT_EQ(ReceivedRows(db()), before);
        EXPECT_NO_THROW(db().Add_Player(c.inside));
        EXPECT_TRUE(db().Player_Get(next++));
        EXPECT_EQ(caseBoxes.Count(), 0u);
    }
}

// Random damage to a valid record: whatever is stored loads, and whatever
// is refused leaves the file as it was.
TEST_F(PlayerStoreTest, RandomlyDamagedRecordsAreStoredOnlyWhenTheyLoad) {
    const QString good = Received(QStringLiteral("2|10|1|2|0|12|2|1|5|2|3|4|5|6|"));
    const QStringList junk = {QString(), QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("40000"),
                              QStringLiteral("-18550"), QStringLiteral("17345"), QStringLiteral("2147483648"),
                              QStringLiteral("abc"), QStringLiteral("1e9"), QStringLiteral("3"), QStringLiteral("|"),
                              QStringLiteral("x|y"), QStringLiteral("\t"), QStringLiteral("True"),
                              QStringLiteral("empty string"), QStringLiteral("EOF"), QStringLiteral("2.5")};
    std::mt19937 rng(20261215);
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    int stored = 0, refused = 0;
    for (int round = 0; round < 300; ++round) {
        QStringList f = good.split(QLatin1Char('|'));
        f.removeLast();
        const int damages = 1 + pick(3);
        for (int d = 0; d < damages; ++d) {
            const int at = 2 + pick(static_cast<int>(f.size()) - 2);  // never the code or the marker
            switch (pick(5)) {
            case 0: f[at] = junk[pick(static_cast<int>(junk.size()))]; break;
            case 1: f.removeAt(at); break;
            case 2: f.insert(at, junk[pick(static_cast<int>(junk.size()))]); break;
            case 3: f.swapItemsAt(at, 2 + pick(static_cast<int>(f.size()) - 2)); break;
            default: f[at] = QString::number(f[at].toInt() * (pick(2) ? 100 : -3)); break;
            }
        }
        const QString record = f.join(QLatin1Char('|')) + QLatin1Char('|');
        ScriptedBoxes recordBoxes;
        const int before = ReceivedRows(db());
        const Int32 number = db().Next_Player_Num();
        try {
            db().Add_Player(record);
            ++stored;
            auto p = db().Player_Get(number);
            ASSERT_TRUE(p) << record.left(300).toStdString();
            EXPECT_GT(ReceivedRows(db()), before);
            EXPECT_FALSE(p->PlayerName().trimmed().isEmpty());
            db().Player_Delete(number);
        } catch (const BMError&) {
            ++refused;
            EXPECT_EQ(ReceivedRows(db()), before) << record.left(300).toStdString();
        }
        EXPECT_EQ(recordBoxes.Count(), 0u) << record.left(300).toStdString();
    }
    // Both outcomes were reached, so the damage is neither always fatal nor always harmless.
    EXPECT_GT(stored, 0);
    EXPECT_GT(refused, 0);
}

// A crash in the middle of a save leaves the character as before or after it.
TEST_F(PlayerStoreTest, ACrashInsideASaveLeavesTheFileWhole) {
    auto p = NewHero();
    p->SetPlayerNum(db().Player_Update(p));
    GiveItem(p, 10);
    GiveItem(p, 11);
    auto loaded = db().Player_Get(1);
    ASSERT_TRUE(loaded);
    const QString path = fixture.Path();
    for (const char* point : {"Player_Update.row", "Player_Update.items", "Player_Delete.row", "Trade_Wait.row"}) {
        fixture.Close();
        const std::string want = point;
        EXPECT_EQ(crashfx::Crash_At(point,
                                    [&path, want] {
                                        clsBMDB db2;
                                        db2.SetDBPath(path);
                                        db2.DBOpen();
                                        auto q = db2.Player_Get(1);
                                        if (!q) _exit(2);
                                        q->SetGold(999999);
                                        q->Remove_Inventory_Item(1);
                                        if (want == "Player_Delete.row") {
                                            db2.Player_Delete(1);
                                        } else if (want == "Trade_Wait.row") {
                                            // A purchase: the gold taken and the trade waiting for its answer.
                                            clsBMDB::WaitingTrade paid;
                                            paid.Kind = 35;
                                            paid.ListingID = 3;
                                            paid.Gold = 10;
                                            db2.Trade_Wait(q, paid, [&db2, &q] { return db2.Player_Update(q) != -1; });
                                        } else {
                                            db2.Player_Update(q);
                                        }
                                    }),
                  crashfx::Crashed)
            << point;

        clsBMDB& again = fixture.Open();
        EXPECT_EQ(again.Conn().Query(QStringLiteral("PRAGMA integrity_check")).rows[0][0].toString(), QStringLiteral("ok"));
        auto after = again.Player_Get(1);
        ASSERT_TRUE(after) << point;
        EXPECT_EQ(after->Gold(), loaded->Gold()) << point;  // as before the save
        EXPECT_EQ(after->Inventory_Count(), 2) << point;
        EXPECT_EQ(Count("pending_trades", 1), 0) << point;
    }
}

// Each save reaches the file in one commit, the first of a store just opened
// too, where every statement is new to the connection: one round of the
// journal's syncs, as one transaction of the same rows waits for. A change
// made of a save and more (a new character with its weapon) is one commit
// as a whole.
TEST_F(PlayerStoreTest, EverySaveIsOneCommitTheFirstOfAStoreJustOpenedToo) {
    // The count follows the file: a read commits nothing, a statement run
    // on its own commits once, a transaction of two statements once.
    {
        Connection& c = db().Conn();
        const qint64 at = c.Commits();
        c.Query(QStringLiteral("SELECT count(*) FROM Player"));
        EXPECT_EQ(c.Commits(), at);
        c.Execute(QStringLiteral("INSERT INTO tradeitems (OnlineItemID, Player_Num) VALUES (1, 50)"));
        EXPECT_EQ(c.Commits(), at + 1);
        Transaction tx(c);
        c.Execute(QStringLiteral("INSERT INTO tradeitems (OnlineItemID, Player_Num) VALUES (2, 50)"));
        c.Execute(QStringLiteral("DELETE FROM tradeitems WHERE Player_Num = 50"));
        tx.Commit();
        EXPECT_EQ(c.Commits(), at + 2);
    }
    const auto carrying = [this](const QString& name, Int32 firstItem) { return Carrying(name, firstItem); };
    using Hero = std::shared_ptr<clsPlayer>;
    // A plain save, expected to store the character under the number.
    const auto saved = [](Int32 number) {
        return [number](clsBMDB& db, const Hero& p) { return db.Player_Update(p) == number; };
    };
    const auto loaded = [](clsBMDB& db) { return db.Player_Get(1); };
    struct Case {
        const char* what;
        // The character, got ready on a store just opened (unmeasured).
        std::function<Hero(clsBMDB&)> ready;
        // The change measured; false when it failed.
        std::function<bool(clsBMDB&, const Hero&)> save;
        // The rows of the character the file then holds.
        Int32 number;
        int items, spells;
    };
    const Case cases[] = {
        {"a new character's first save", [&](clsBMDB&) { return carrying(QStringLiteral("Aldric"), 100); }, saved(1), 1,
         3, 2},
        {"the same character changed and saved again",
         [&](clsBMDB& db) {
             auto p = loaded(db);
             if (p) {
                 p->SetGold(5000);
                 p->Remove_Inventory_Item(100);
                 if (const auto spark = p->Spells()->Item(QStringLiteral("3"))) spark->SetLevel(4);
             }
             return p;
         },
         saved(1), 1, 2, 2},
        {"a character whose row went behind the store, stored anew under the free number",
         [&](clsBMDB& db) {
             auto p = loaded(db);
             db.Conn().Execute(QStringLiteral("DELETE FROM Player WHERE Player_Num = 1"));
             return p;
         },
         saved(1), 1, 2, 2},
        {"a new character made with its weapon", [&](clsBMDB&) { return carrying(QStringLiteral("Brana"), 200); },
         [](clsBMDB& db, const Hero& p) {
             clsBMDB::OwnedChange change(db);
             const qint64 at = db.Conn().Commits();
             p->SetPlayerNum(db.Player_Update(p));
             auto weapon = db.Item_Make(10, 1, 1);
             const bool stored = p->PlayerNum() == 2 && weapon && db.Item_Update(weapon, p) != -1;
             // Nothing reached the file before the whole change did.
             return stored && db.Conn().Commits() == at && change.Commit();
         },
         2, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clsBMDB& fresh = fixture.Open();
        const Hero p = c.ready(fresh);
        ASSERT_TRUE(p);
        const qint64 before = fresh.Conn().Commits();
        ASSERT_TRUE(c.save(fresh, p));
        EXPECT_EQ(fresh.Conn().Commits() - before, 1);
        EXPECT_EQ(Count("Player", c.number), 1);
        EXPECT_EQ(Count("Item", c.number), c.items);
        EXPECT_EQ(Count("player_spells", c.number), c.spells);
    }
}

// The engine takes this only before it starts: set with this file's values,
// before main, while no connection of this program has opened. A connection
// that keeps its temporary files on disk then writes a statement's copies
// there at once, where the count below sees them; every other connection
// keeps them in memory as in the game.
const bool kStatementJournalsShown = filelayer::ShowStatementJournals();

// Counts the pages the engine copies aside for a statement, so that the
// statement alone could be undone, on the connections opened after it that
// keep their temporary files on disk.
class StatementCopies : public filelayer::Watcher {
public:
    StatementCopies() {
        filelayer::Install();
        filelayer::AddWatcher(this);
    }
    ~StatementCopies() override { filelayer::RemoveWatcher(this); }
    StatementCopies(const StatementCopies&) = delete;
    StatementCopies& operator=(const StatementCopies&) = delete;
    int Write(const char*, filelayer::FileKind kind, int bytes) override {
        // Each copy is the page's number, then the page.
        if (kind == filelayer::FileKind::StatementJournal && bytes >= 512) ++pages;
        return 0;
    }
    int pages = 0;
};

// A save writes each page it changes to the journal that keeps the file
// whole, and no statement of it copies pages aside to be undone on its own:
// such copies are encrypted and written again for every row, and made a new
// character's first save cost half as much again as its rows. A statement
// that may abort after writing some of its rows is the kind that makes them.
TEST_F(PlayerStoreTest, NoSaveCopiesPagesAsideForOneOfItsStatements) {
    ASSERT_TRUE(kStatementJournalsShown);
    StatementCopies copies;
    using Hero = std::shared_ptr<clsPlayer>;
    struct Case {
        const char* what;
        std::function<bool(clsBMDB&)> write;
        bool copied;
    };
    const auto item = [](Connection& c, const QString& tail) {
        c.Execute(QStringLiteral("INSERT INTO Item (Item_Num, Type_Num, Prefix_Num, Suffix_Num, Player_Num, Equiped, "
                                 "Use_Charge) ") + tail);
    };
    const Case cases[] = {
        {"the kind that does, seen by the count: a second item row of a transaction by a statement that may abort",
         [&](clsBMDB& db) {
             Transaction tx(db.Conn());
             item(db.Conn(), QStringLiteral("VALUES (900, 10, 1, 1, 50, 0, 0)"));
             item(db.Conn(), QStringLiteral("SELECT 901, 10, 1, 1, 50, 0, 0 WHERE NOT EXISTS "
                                            "(SELECT 1 FROM Item WHERE Item_Num = 901)"));
             tx.Commit();
             // Rows of a number no character has would keep it from the next.
             db.Conn().Execute(QStringLiteral("DELETE FROM Item WHERE Player_Num = 50"));
             return true;
         },
         true},
        {"a new character's first save of a store just opened",
         [&](clsBMDB& db) { return db.Player_Update(Carrying(QStringLiteral("Aldric"), 100, 5)) == 1; }, false},
        {"the same character saved again with two items new to the file, one gone and a spell's skill raised",
         [&](clsBMDB& db) {
             const Hero p = db.Player_Get(1);
             if (!p || !p->Remove_Inventory_Item(100)) return false;
             AddItem(p, 110);
             AddItem(p, 111);
             if (const auto spark = p->Spells()->Item(QStringLiteral("3"))) spark->SetLevel(4);
             return db.Player_Update(p) == 1 && Count("Item", 1) == 6;
         },
         false},
        {"a received character stored with its items and spells",
         [&](clsBMDB& db) {
             db.Add_Player(Received(QStringLiteral("2|10|1|2|0|12|2|1|5|3|3|4|5|6|8|1|")));
             return Count("Item", 2) == 2 && Count("player_spells", 2) == 3;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clsBMDB& fresh = fixture.Open();
        fresh.Conn().Execute(QStringLiteral("PRAGMA temp_store = FILE"));
        const int before = copies.pages;
        ASSERT_TRUE(c.write(fresh));
        if (c.copied)
            EXPECT_GT(copies.pages, before);
        else
            EXPECT_EQ(copies.pages, before);
    }
}

// Purchases and reclaims awaiting the trading post's answer: each character
// sees and settles only its own; a file made before they were kept gets
// their table when it is opened.
TEST_F(PlayerStoreTest, WaitingTradesAreEachCharactersOwnAndAnOlderFileGetsTheirTable) {
    auto a = NewHero(QStringLiteral("A"));
    a->SetPlayerNum(db().Player_Update(a));
    auto b = NewHero(QStringLiteral("B"));
    b->SetPlayerNum(db().Player_Update(b));
    db().Conn().Execute(QStringLiteral("DROP TABLE pending_trades"));
    fixture.Close();
    fixture.Open();

    clsBMDB::WaitingTrade buy;
    buy.Kind = 35;
    buy.ListingID = 21;
    buy.Gold = 30;
    buy.BankGold = 20;
    clsBMDB::WaitingTrade reclaim;
    reclaim.Kind = 34;
    reclaim.ListingID = 7;
    a->SetGold(500);
    const Int32 first = db().Trade_Wait(a, buy, [&] { return db().Player_Update(a) != -1; });
    const Int32 second = db().Trade_Wait(a, reclaim, {});
    const Int32 others = db().Trade_Wait(b, reclaim, {});
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    ASSERT_NE(others, 0);
    EXPECT_EQ(db().Player_Get(a->PlayerNum())->Gold(), 500);
    EXPECT_EQ(db().Trade_Wait(NewHero(), reclaim, {}), 0);  // never saved: no number

    const auto waiting = db().Trades_Waiting(a);
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_EQ(waiting[0].TradeNum, first);
    EXPECT_EQ(waiting[0].Kind, 35);
    EXPECT_EQ(waiting[0].ListingID, 21);
    EXPECT_EQ(waiting[0].Gold, 30);
    EXPECT_EQ(waiting[0].BankGold, 20);
    EXPECT_EQ(waiting[1].TradeNum, second);
    EXPECT_EQ(waiting[1].Kind, 34);

    // Another character's trade is not settled; a change that fails leaves the trade waiting.
    EXPECT_FALSE(db().Trade_Settle(a, others, {}));
    EXPECT_FALSE(db().Trade_Settle(a, first, [] { return false; }));
    EXPECT_EQ(db().Trades_Waiting(a).size(), 2u);
    a->SetGold(550);
    EXPECT_TRUE(db().Trade_Settle(a, first, [&] { return db().Player_Update(a) != -1; }));
    EXPECT_EQ(db().Player_Get(a->PlayerNum())->Gold(), 550);
    ASSERT_EQ(db().Trades_Waiting(a).size(), 1u);
    EXPECT_EQ(db().Trades_Waiting(a)[0].TradeNum, second);
    EXPECT_EQ(db().Trades_Waiting(b).size(), 1u);
    EXPECT_EQ(boxes.Count(), 0u);
}

}  // namespace
