#include "datastore/bmdb.h"
#include "items_fixture.h"
#include "model/item.h"
#include "model/mdlpublic.h"
#include "model/player.h"
#include "model/variantconv.h"
#include "support/datastore_peek.h"
#include "support/fixture_db.h"
#include "support/qt_print.h"
#include "support/scripted_boxes.h"

#include <functional>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace {

struct Row {
    Int32 num, player, type, charge;
    bool operator==(const Row&) const = default;
};
void PrintTo(const Row& r, std::ostream* os) {
    *os << "{" << r.num << ", p" << r.player << ", t" << r.type << ", c" << r.charge << "}";
}

std::shared_ptr<clsPlayer> Character(Int32 num) {
    auto p = std::make_shared<clsPlayer>();
    p->SetPlayerNum(num);
    return p;
}

// Stored rows as the file holds them.
std::vector<Row> FileRows(clsBMDB& db) {
    std::vector<Row> out;
    const QueryResult r =
        db.Conn().Query(QStringLiteral("SELECT Item_Num, Player_Num, Type_Num, Use_Charge FROM Item ORDER BY Item_Num"));
    for (const auto& v : r.rows) out.push_back({conv::CLng(v[0]), conv::CLng(v[1]), conv::CLng(v[2]), conv::CLng(v[3])});
    return out;
}

// Rows written behind the record set's back, as an earlier run left them.
void Seed(clsBMDB& db, const std::vector<Row>& rows) {
    for (const Row& r : rows)
        db.Conn().Execute(QStringLiteral("INSERT INTO Item (Item_Num, Type_Num, Prefix_Num, Suffix_Num, Player_Num, "
                                         "Equiped, Use_Charge) VALUES (?, ?, 1, 1, ?, 0, ?)"),
                          {r.num, r.type, r.player, r.charge});
    DataStorePeek(db).rsItem.Requery();
}

Int32 CurrentItemNum(clsBMDB& db) { return conv::CLng(DataStorePeek(db).rsItem.Value(QStringLiteral("Item_Num"))); }

const std::vector<Row> kSeed = {{1, 1, 10, 0}, {2, 2, 13, 0}, {3, 1, 14, 0}};

TEST(StoredItems, UpdateChangesTheOwnRowInPlaceAndStoresEverythingElseAnew) {
    struct Case {
        const char* what;
        Int32 player, itemNum, returned;
        std::vector<Row> rows;
        const char* behind = nullptr;  // run on the file behind the store first
    };
    const std::vector<Case> cases = {
        {"a random item (-1)", 1, -1, 4, {{1, 1, 10, 0}, {2, 2, 13, 0}, {3, 1, 14, 0}, {4, 1, 11, 5}}},
        {"an item made from a template (-3)", 1, -3, 4, {{1, 1, 10, 0}, {2, 2, 13, 0}, {3, 1, 14, 0}, {4, 1, 11, 5}}},
        {"a room's local number", 1, -2, 4, {{1, 1, 10, 0}, {2, 2, 13, 0}, {3, 1, 14, 0}, {4, 1, 11, 5}}},
        {"another character's number", 1, 2, 4, {{1, 1, 10, 0}, {2, 2, 13, 0}, {3, 1, 14, 0}, {4, 1, 11, 5}}},
        {"a character without rows", 7, 1, 4, {{1, 1, 10, 0}, {2, 2, 13, 0}, {3, 1, 14, 0}, {4, 7, 11, 5}}},
        {"the character's own number", 1, 3, 3, {{1, 1, 10, 0}, {2, 2, 13, 0}, {3, 1, 11, 5}}},
        // The set still holds the row; the write changes nothing, so the
        // item is stored like any other the character has no row for.
        {"its own number, the row gone from the file", 1, 1, 4, {{2, 2, 13, 0}, {3, 1, 14, 0}, {4, 1, 11, 5}},
         "DELETE FROM Item WHERE Item_Num = 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureDb fx(itemsfx::Content());
        clsBMDB& db = fx.Open();
        ScriptedBoxes boxes;
        Seed(db, kSeed);
        if (c.behind) {
            ASSERT_TRUE(db.Item_Get(3, Character(c.player)));  // the store holds the character's rows
            db.Conn().Execute(QString::fromLatin1(c.behind));
        }
        auto item = db.Item_Make(11, 1, 2);
        ASSERT_TRUE(item);
        item->SetItemNum(c.itemNum);
        item->SetUse_Charge(5);
        EXPECT_EQ(db.Item_Update(item, Character(c.player)), c.returned);
        EXPECT_EQ(item->ItemNum(), c.itemNum);  // the object is not renumbered
        EXPECT_EQ(FileRows(db), c.rows);
        // In place: filtered to the character's rows; a new row: unfiltered.
        // Either way the written row is current.
        const bool inPlace = c.returned == c.itemNum;
        EXPECT_EQ(DataStorePeek(db).rsItem.Filter(), inPlace ? QStringLiteral("Player_Num = 1") : QString());
        EXPECT_EQ(CurrentItemNum(db), c.returned);
        EXPECT_EQ(boxes.Count(), 0u);
    }
}

TEST(StoredItems, TheFirstRowOfAnEmptyTableIsOneAndAFreedHighestNumberIsGivenAgain) {
    FixtureDb fx(itemsfx::Content());
    clsBMDB& db = fx.Open();
    auto p = Character(1);
    auto item = db.Item_Make(10, 1, 1);
    EXPECT_EQ(db.Item_Update(item, p), 1);
    EXPECT_EQ(db.Item_Update(item, p), 2);  // still numbered -3: a second row
    EXPECT_EQ(db.Item_Update(item, p), 3);
    EXPECT_TRUE(db.Item_Delete(3, p));
    EXPECT_EQ(db.Item_Update(item, p), 3);
    EXPECT_TRUE(db.Item_Delete(2, p));
    EXPECT_EQ(db.Item_Update(item, p), 4);
}

TEST(StoredItems, ALoadedItemIsRebuiltFromItsTemplateAndKeepsItsStoredCharges) {
    FixtureDb fx(itemsfx::Content());
    clsBMDB& db = fx.Open();
    ScriptedBoxes boxes;
    auto p = Character(4);
    auto draught = db.Item_Make(100001, 1, 1);
    draught->SetUse_Charge(2);  // the template gives 3
    const Int32 d = db.Item_Update(draught, p);
    auto sword = db.Item_Make(10, 3, 2);
    sword->SetEquiped(num::True);
    const Int32 s = db.Item_Update(sword, p);

    for (int reopen = 0; reopen < 2; ++reopen) {
        SCOPED_TRACE(reopen ? "after reopening the file" : "same session");
        clsBMDB& store = reopen ? fx.Open() : db;
        auto back = store.Item_Get(d, p);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->ItemNum(), d);
        EXPECT_EQ(back->Use_Charge(), 2);
        EXPECT_EQ(back->Useable(), -1);
        EXPECT_EQ(back->Level(), 999);
        EXPECT_EQ(back->LongName(), QStringLiteral("Healing Draught"));
        EXPECT_EQ(back->Equiped(), 0);

        auto club = store.Item_Get(s, p);
        ASSERT_TRUE(club);
        EXPECT_EQ(club->LongName(), QStringLiteral("Sparrow Club of the Badger"));
        EXPECT_EQ(club->Equiped(), -1);
        EXPECT_EQ(club->PrefixNum(), 2);
        EXPECT_EQ(club->SuffixNum(), 3);
        EXPECT_EQ(club->PrefixDesc(), QStringLiteral("Light as a sparrow."));
        EXPECT_EQ(club->SuffixDesc(), QStringLiteral("Hard to put down."));
        EXPECT_EQ(club->Worth(), sword->Worth());  // template + both attributes
        EXPECT_EQ(club->Worth(), 60);
        EXPECT_EQ(club->Bonuses()->HP(), 40);
        EXPECT_EQ(club->Bonuses()->Dex(), 2);
        EXPECT_EQ(club->BaseM(), 8);
        EXPECT_EQ(club->CatNum(), 1);
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

// Items alike (one template, one prefix, one suffix) are built once: each
// loads with its own stored number, flag and charges, as an object of its
// own, and a change of the content read again is followed.
TEST(StoredItems, AlikeItemsLoadEachWithItsOwnRowAndFollowTheContentReadAgain) {
    FixtureDb fx(itemsfx::Content());
    clsBMDB& db = fx.Open();
    ScriptedBoxes boxes;
    auto p = Character(4);
    for (const auto& [num, equiped, charge] : {std::tuple{1, 0, 5}, std::tuple{2, -1, 7}})
        db.Conn().Execute(QStringLiteral("INSERT INTO Item (Item_Num, Type_Num, Prefix_Num, Suffix_Num, Player_Num, "
                                         "Equiped, Use_Charge) VALUES (?, 10, 2, 3, 4, ?, ?)"),
                          {num, equiped, charge});
    DataStorePeek peek(db);
    peek.rsItem.Requery();
    const auto club = [&](Int32 num) {
        auto item = db.Item_Get(num, p);
        EXPECT_TRUE(item) << num;
        return item ? item : std::make_shared<clsItem>();
    };
    auto first = club(1);
    auto second = club(2);
    for (const auto& [item, num, equiped, charge] :
         {std::tuple{first, 1, 0, 5}, std::tuple{second, 2, -1, 7}, std::tuple{club(1), 1, 0, 5}}) {
        SCOPED_TRACE(num);
        EXPECT_EQ(item->ItemNum(), num);
        EXPECT_EQ(item->Equiped(), equiped);
        EXPECT_EQ(item->Use_Charge(), charge);
        EXPECT_EQ(item->LongName(), QStringLiteral("Sparrow Club of the Badger"));
        EXPECT_EQ(item->Worth(), 60);
        EXPECT_EQ(item->Bonuses()->HP(), 40);
        EXPECT_EQ(item->BaseM(), 8);
    }
    // What one loaded item becomes is its own.
    first->Bonuses()->SetHP(999);
    first->SetWorth(1);
    EXPECT_EQ(club(1)->Bonuses()->HP(), 40);
    EXPECT_EQ(club(1)->Worth(), 60);

    // The content changed in the file and read again: the next load follows it.
    struct Change {
        const char* sql;
        Recordset* rs;
        std::function<void(const clsItem&)> check;
    };
    const std::vector<Change> changes{
        {"UPDATE Item_Type SET Base = 9 WHERE Type_Num = 10", &peek.rsItemType,
         [](const clsItem& i) { EXPECT_EQ(i.BaseM(), 9); }},
        {"UPDATE Attribute SET Att_Name = 'Swift' WHERE Att_Num = 2", &peek.rsAttribute,
         [](const clsItem& i) { EXPECT_EQ(i.LongName(), QStringLiteral("Swift Club of the Badger")); }},
        {"UPDATE Effects SET Value = 41 WHERE Att_Num = 3", &peek.rsEffects,
         [](const clsItem& i) { EXPECT_EQ(i.Bonuses()->HP(), 41); }},
        {"UPDATE Stat SET Stat_Name = 'MANA' WHERE Stat_Num = 5", &peek.rsStat,
         [](const clsItem& i) {
             EXPECT_EQ(i.Bonuses()->HP(), 0);
             EXPECT_EQ(i.Bonuses()->Mana(), 41);
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.sql);
        db.Conn().Execute(QString::fromLatin1(c.sql));
        c.rs->Requery();
        c.check(*club(2));
        EXPECT_EQ(club(2)->Use_Charge(), 7);
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(StoredItems, ItemGetFindsOnlyTheCharactersRowsAndLeavesTheLoadedRowCurrent) {
    FixtureDb fx(itemsfx::Content());
    clsBMDB& db = fx.Open();
    ScriptedBoxes boxes;
    Seed(db, {{1, 1, 10, 0}, {2, 2, 13, 0}, {3, 1, 14, 0}, {4, 1, 11, 0}});
    auto p1 = Character(1);
    EXPECT_EQ(db.Item_Get(2, p1), nullptr);  // owned by character 2
    EXPECT_EQ(db.Item_Get(9, p1), nullptr);
    ASSERT_TRUE(db.Item_Get(2, Character(2)));

    // The character load's walk: each call leaves its row current, so the
    // next row of the walk is the next row of the character.
    std::vector<Int32> walked;
    ASSERT_TRUE(mdlPublic::Filter_Recordset(DataStorePeek(db).rsItem, QStringLiteral("Player_Num = 1")));
    DataStorePeek(db).rsItem.MoveFirst();
    while (!DataStorePeek(db).rsItem.IsEOF()) {
        auto item = db.Item_Get(CurrentItemNum(db), p1);
        ASSERT_TRUE(item);
        walked.push_back(item->ItemNum());
        EXPECT_EQ(DataStorePeek(db).rsItem.Filter(), QStringLiteral("Player_Num = 1"));
        EXPECT_EQ(CurrentItemNum(db), item->ItemNum());
        DataStorePeek(db).rsItem.MoveNext();
    }
    EXPECT_EQ(walked, (std::vector<Int32>{1, 3, 4}));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(StoredItems, ACharacterWithoutRowsDoesNotHideTheNextCharactersRows) {
    FixtureDb fx(itemsfx::Content());
    clsBMDB& db = fx.Open();
    Seed(db, {{1, 1, 10, 0}, {2, 2, 13, 0}});
    auto p1 = Character(1);
    auto p2 = Character(2);
    // Looking at a character without rows leaves a filter that shows nothing.
    EXPECT_EQ(db.Item_Get(1, Character(5)), nullptr);
    EXPECT_EQ(DataStorePeek(db).rsItem.RecordCount(), 0);
    ASSERT_TRUE(db.Item_Get(1, p1));

    // Character 2 gives away its only item; its filter now shows nothing. Then
    // character 1 saves its equipped club: its own row, not a second one.
    auto club = db.Item_Get(1, p1);
    ASSERT_TRUE(club);
    ASSERT_TRUE(db.Item_Delete(2, p2));
    EXPECT_EQ(DataStorePeek(db).rsItem.RecordCount(), 0);
    club->SetEquiped(num::True);
    EXPECT_EQ(db.Item_Update(club, p1), 1);
    EXPECT_EQ(FileRows(db), (std::vector<Row>{{1, 1, 10, 0}}));
}

TEST(StoredItems, BrokenRows) {
    FixtureDb fx(itemsfx::Content());
    clsBMDB& db = fx.Open();
    ScriptedBoxes boxes;
    auto p = Character(1);
    Seed(db, {{1, 1, 555, 0}});
    db.Conn().Execute(QStringLiteral("INSERT INTO Item (Item_Num, Type_Num, Prefix_Num, Suffix_Num, Player_Num, "
                                     "Equiped, Use_Charge) VALUES (2, 10, 1, 1, 1, 0, NULL)"));
    DataStorePeek(db).rsItem.Requery();

    // A template that has gone: the stored fields only, and the name lookup's box.
    auto orphan = db.Item_Get(1, p);
    ASSERT_TRUE(orphan);
    EXPECT_EQ(orphan->TypeNum(), 555);
    EXPECT_EQ(orphan->LongName(), QString());
    EXPECT_EQ(orphan->Worth(), 2);  // the two rows of attribute 1
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.Last().text.startsWith(QStringLiteral("3021"))) << boxes.Last().text.toStdString();
    // Loaded again, it is built again, box and all.
    auto again = db.Item_Get(1, p);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->LongName(), QString());
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_TRUE(boxes.Last().text.startsWith(QStringLiteral("3021"))) << boxes.Last().text.toStdString();
    boxes.Clear();

    // A Null in a stored column: the number-and-description box, no object.
    EXPECT_EQ(db.Item_Get(2, p), nullptr);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("94 - Invalid use of Null"));
}

TEST(StoredItems, AnUpdateThatFailsWritesNothingAndReportsMinusOne) {
    FixtureDb fx(itemsfx::Content());
    clsBMDB& db = fx.Open();
    ScriptedBoxes boxes;
    Seed(db, {{2147483647, 2, 10, 0}});
    auto item = db.Item_Make(11, 1, 1);
    EXPECT_EQ(db.Item_Update(item, Character(1)), -1);  // no number left
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("6 - Overflow"));
    EXPECT_EQ(DataStorePeek(db).rsItem.Mode(), Recordset::EditNone);
    EXPECT_EQ(FileRows(db), (std::vector<Row>{{2147483647, 2, 10, 0}}));
    // The owner can still save its row in place.
    item->SetItemNum(2147483647);
    item->SetUse_Charge(9);
    EXPECT_EQ(db.Item_Update(item, Character(2)), 2147483647);
    EXPECT_EQ(FileRows(db), (std::vector<Row>{{2147483647, 2, 11, 9}}));
    EXPECT_EQ(db.Item_Update(nullptr, Character(2)), -1);
    EXPECT_EQ(boxes.Count(), 2u);
}

TEST(StoredItems, DeleteRespectsOwnership) {
    FixtureDb fx(itemsfx::Content());
    clsBMDB& db = fx.Open();
    ScriptedBoxes boxes;
    Seed(db, {{1, 1, 10, 0}, {2, 2, 13, 0}, {3, 1, 14, 0}});
    auto p1 = Character(1);
    struct Case { const char* what; Int32 num; bool deleted; std::vector<Row> left; const char* behind = nullptr; };
    const Case cases[] = {
        {"another character's row", 2, false, {{1, 1, 10, 0}, {2, 2, 13, 0}, {3, 1, 14, 0}}},
        {"no such row", 7, false, {{1, 1, 10, 0}, {2, 2, 13, 0}, {3, 1, 14, 0}}},
        {"its own row", 1, true, {{2, 2, 13, 0}, {3, 1, 14, 0}}},
        {"a row it no longer has", 1, false, {{2, 2, 13, 0}, {3, 1, 14, 0}}},
        // The set still holds the row the file lost: nothing was deleted.
        {"its own row, gone from the file", 3, false, {{2, 2, 13, 0}}, "DELETE FROM Item WHERE Item_Num = 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.behind) db.Conn().Execute(QString::fromLatin1(c.behind));
        EXPECT_EQ(db.Item_Delete(c.num, p1), c.deleted);
        EXPECT_EQ(FileRows(db), c.left);
        EXPECT_EQ(DataStorePeek(db).rsItem.Filter(), QStringLiteral("Player_Num = 1"));
    }
    EXPECT_FALSE(db.Item_Delete(1, Character(9)));
    EXPECT_FALSE(db.Item_Delete(1, nullptr));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(StoredItems, CategoriesListAndLookup) {
    FixtureDb fx(itemsfx::Content());
    clsBMDB& db = fx.Open();
    DataStorePeek(db).rsItemCategory.SetFilter(QStringLiteral("[Cat_Num] = 1"));  // someone else's filter
    const QString list = db.Get_All_Categories();
    EXPECT_EQ(list, QStringLiteral("1|Weapon|2|Helm|"));
    EXPECT_EQ(mdlPublic::Get_Field(list, 3, QStringLiteral("|")), QStringLiteral("2"));
    EXPECT_EQ(mdlPublic::Get_Field(list, 5, QStringLiteral("|")), QStringLiteral("empty string"));
    DataStorePeek(db).rsItemCategory.SetFilter(QStringLiteral("[Cat_Num] = 1"));
    EXPECT_EQ(db.Get_Category(2), QStringLiteral("Helm"));
    EXPECT_EQ(db.Get_Category(1), QStringLiteral("Weapon"));
    EXPECT_EQ(db.Get_Category(9), QString());

    FixtureDb empty;
    clsBMDB& none = empty.Open();
    EXPECT_EQ(none.Get_All_Categories(), QString());
    EXPECT_EQ(none.Get_Category(1), QString());
}

// The list counts its rows in 16 bits: as many categories as that holds are
// all listed, the last one too.
TEST(StoredItems, CategoriesListAsManyAsTheirCountHolds) {
    FixtureDb content(itemsfx::Content());
    FixtureDb fx(content.Path(), {QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 3 UNION ALL SELECT x + 1 FROM n "
                                                 "WHERE x < 32767) INSERT INTO Item_Category SELECT x, 'C' || x FROM n")});
    clsBMDB& db = fx.Open();
    ScriptedBoxes boxes;
    const QStringList fields = db.Get_All_Categories().split(QLatin1Char('|'));
    ASSERT_EQ(fields.size(), 2 * 32767 + 1);
    EXPECT_EQ(fields[2 * 32766], QStringLiteral("32767"));
    EXPECT_EQ(fields[2 * 32766 + 1], QStringLiteral("C32767"));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(StoredItems, AddItemPlayerAndSubmitTradeWriteTheirRows) {
    FixtureDb fx(itemsfx::Content());
    clsBMDB& db = fx.Open();
    ScriptedBoxes boxes;
    Seed(db, {{1, 1, 10, 0}});
    // A row written behind the record set's back: the table is read anew first.
    db.Conn().Execute(QStringLiteral("INSERT INTO Item (Item_Num, Type_Num, Prefix_Num, Suffix_Num, Player_Num, "
                                     "Equiped, Use_Charge) VALUES (5, 10, 1, 1, 1, 0, 0)"));
    db.Add_Item_Player(2, 10, 2, 3, 4);
    EXPECT_EQ(FileRows(db), (std::vector<Row>{{1, 1, 10, 0}, {5, 1, 10, 0}, {6, 2, 10, 4}}));
    auto item = db.Item_Get(6, Character(2));
    ASSERT_TRUE(item);  // its flag is false, not Null
    EXPECT_EQ(item->Equiped(), 0);
    EXPECT_EQ(item->Use_Charge(), 4);
    EXPECT_EQ(item->LongName(), QStringLiteral("Sparrow Club of the Badger"));

    db.Submit_Trade(77, 2);
    const QueryResult t = db.Conn().Query(QStringLiteral("SELECT OnlineItemID, Player_Num FROM tradeitems"));
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(conv::CLng(t.rows[0][0]), 77);
    EXPECT_EQ(conv::CLng(t.rows[0][1]), 2);
    EXPECT_EQ(boxes.Count(), 0u);
}

}  // namespace
