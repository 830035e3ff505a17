// No member of the data store depends on the filter or the row another member
// left in a record set: with a filter that shows nothing planted on any one
// of them, every lookup, load and save gives what it gives on a clean store.
// A filter on a column that does not exist is an error for the caller.
#include "datastore/bmdb.h"
#include "datastore/settings.h"
#include "model/clock.h"
#include "model/item.h"
#include "model/mdlpublic.h"
#include "model/monster.h"
#include "model/player.h"
#include "model/random.h"
#include "model/room.h"
#include "model/spell.h"
#include "support/datastore_peek.h"
#include "support/qt_print.h"
#include "support/scripted_boxes.h"
#include "tools/contentbuild.h"

#include <QFile>
#include <functional>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A fixed clock, so that every re-seed of the random source repeats.
class FixedClock : public IClock {
public:
    QDateTime Now() const override { return QDateTime(QDate(2024, 5, 1), QTime(9, 30)); }
    uint64_t HighResolutionTicks() const override { return 77; }
};

// Joins the numbers with commas, so {10, 1, 2} becomes "10,1,2" and an empty vector becomes the
// empty text, which keeps list answers comparable as single transcript lines.
QString Join(const std::vector<Int32>& v) {
    QStringList out;
    for (Int32 n : v) out << QString::number(n);
    return out.join(QLatin1Char(','));
}

// A null item becomes "no item" instead of being dereferenced, and the line carries name, number,
// type, prefix, suffix and worth, so a difference in any of them shows as a mismatched transcript
// line.
QString Describe(const std::shared_ptr<clsItem>& i) {
    if (!i) return QStringLiteral("no item");
    return QStringLiteral("%1 #%2 t%3 p%4 s%5 w%6")
        .arg(i->LongName())
        .arg(i->ItemNum())
        .arg(i->TypeNum())
        .arg(i->PrefixNum())
        .arg(i->SuffixNum())
        .arg(i->Worth());
}

// A null monster becomes "no monster"; name, number, hit points, gold and inventory count together
// are what a planted filter would have to leave unchanged.
QString Describe(const std::shared_ptr<clsMonster>& m) {
    if (!m) return QStringLiteral("no monster");
    return QStringLiteral("%1 #%2 hp%3 gold%4 items%5")
        .arg(m->MonsterName())
        .arg(m->MonsterNum())
        .arg(m->Hitpoints())
        .arg(m->Gold())
        .arg(m->Inventory_Count());
}

// The shipped content is built once for the whole suite, and each test works on its own copy of
// that file, so no test sees rows another test wrote.
class LeftoverState : public ::testing::Test {
protected:
    // Runs once before any test of the suite; OpenCopy depends on the shipped.tlm it writes into
    // the temporary directory.
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        contentbuild::BuildDataFile(QStringLiteral(BM_SOURCE_DIR "/data"), dir_->filePath(QStringLiteral("shipped.tlm")),
                                    dbsettings::DatabasePassword());
    }
    // Deleting the QTemporaryDir removes the directory along with shipped.tlm and every copy
    // OpenCopy made in it.
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    // A fresh copy of the shipped content, opened.
    std::unique_ptr<clsBMDB> OpenCopy(const QString& name) {
        const QString path = dir_->filePath(name);
        // An earlier copy under the same name is removed first because QFile::copy does not
        // overwrite; EXPECT is used rather than ASSERT since gtest's ASSERT only works in
        // functions returning void.
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(dir_->filePath(QStringLiteral("shipped.tlm")), path));
        auto db = std::make_unique<clsBMDB>();
        db->SetDBPath(path);
        db->DBOpen();
        return db;
    }

    // Every lookup, load and save, with what each answered, in one text.
    // plant runs before every call.
    static QStringList Transcript(clsBMDB& store, const std::function<void()>& plant = [] {}) {
        // Every member call goes through here, so the planted filter is back
        // before each one.
        struct Planting {
            clsBMDB& db;
            const std::function<void()>& plant;
            // Each db->Member(...) in Transcript goes through this operator, so the plant runs
            // immediately before that member and restores whatever an earlier member changed on
            // the record set.
            clsBMDB* operator->() const {
                plant();
                return &db;
            }
        } db{store, plant};
        // The clock and the random source are locals installed as globals, so both are cleared at
        // the end before they go out of scope; a new DefaultRandomSource per run lets the clean
        // and planted runs start alike.
        FixedClock clock;
        SetClock(&clock);
        DefaultRandomSource source;
        SetRandomSource(&source);
        QStringList t;
        auto room = db->Room_Get(101);
        t << QStringLiteral("room ") + (room ? room->Description().left(20) : QStringLiteral("none"));
        t << QStringLiteral("desc ") + db->Room_Generate_Desc(1, 2).left(20);
        t << QStringLiteral("dungeons ") + Join(db->Get_All_Dungeon_Num());
        // Dungeons 1, 2 and 10 each give their name, the first 20 characters of their description
        // and their room count on one line.
        for (Int16 d : std::initializer_list<Int16>{1, 2, 10})
            t << QStringLiteral("dungeon %1 %2 / %3 / %4")
                     .arg(d)
                     .arg(db->Dungeon_Get_Name(d), db->Dungeon_Get_Desc(d).left(20))
                     .arg(db->Dungeon_Get_Rooms(d));
        t << QStringLiteral("made ") + Describe(db->Create_Item(1, 10, 60, -1));
        t << QStringLiteral("made ") + Describe(db->Create_Item(1, 30, 100, 1));
        t << QStringLiteral("template ") + Describe(db->Item_Make(101, 2, 3));
        t << QStringLiteral("name ") + db->Item_Get_Name(101, 2, 3);
        t << QStringLiteral("categories ") + db->Get_All_Categories();
        t << QStringLiteral("category ") + db->Get_Category(1);
        t << QStringLiteral("monster ") + Describe(db->Create_Monster(4, 1));
        t << QStringLiteral("monster ") + Describe(db->Monster_Get(11, 5));
        t << QStringLiteral("exp %1 %2").arg(db->Exp_Needed(5)).arg(db->Exp_Modifier(5));
        // Spell_Get is called twice here, so the plant also runs twice.
        t << QStringLiteral("spell ") + (db->Spell_Get(2) ? db->Spell_Get(2)->Spell_Name() : QStringLiteral("none"));
        t << QStringLiteral("spells ") + db->Get_All_Spells(10).join(QLatin1Char(','));

        // A character with items and spells, saved, loaded and changed.
        auto p = std::make_shared<clsPlayer>();
        p->SetPlayerName(QStringLiteral("Leftover"));
        p->SetLevel(3);
        p->SetOnlineID(4242);
        // Item numbers are the next free item number plus the type, so with a next number of 50
        // the three items get 151, 152 and 153; a type without a template is simply skipped.
        for (Int32 type : {101, 102, 103}) {
            auto item = db->Item_Make(type, 1, 1);
            if (item) {
                item->SetItemNum(db->Next_Item_Num() + type);
                p->Add_Inventory_Item(item, true);
            }
        }
        for (Int32 n : {1, 2}) {
            auto s = db->Spell_Get(n);
            if (s)
                p->Spells()->Add(s->Effect_Msg(), s->Amount(), s->Effect(), s->SpellNum(), s->Desc(), s->Delay(), 1,
                                 s->Spell_Name(), s->Cost(), s->Difficulty(), QString::number(s->SpellNum()));
        }
        // The first save's answer is taken as the player's number and set on the player, so the
        // second Player_Update acts on the same stored character.
        const Int32 num = db->Player_Update(p);
        t << QStringLiteral("saved %1 next %2 %3").arg(num).arg(db->Next_Player_Num()).arg(db->Next_Item_Num());
        p->SetPlayerNum(num);
        t << QStringLiteral("saved again %1").arg(db->Player_Update(p));
        auto loaded = db->Player_Get(num);
        t << QStringLiteral("loaded ") +
                 (loaded ? QStringLiteral("%1 items %2 spells %3")
                               .arg(loaded->PlayerName())
                               .arg(loaded->Inventory_Count())
                               .arg(loaded->Spells()->Count())
                         : QStringLiteral("none"));
        t << QStringLiteral("players ") + db->Get_All_Players();
        // The item is stored for the player, read back by the number it was stored under, then
        // deleted twice so the answer for deleting a row already gone is recorded as well.
        auto extra = db->Item_Make(104, 1, 1);
        const Int32 stored = db->Item_Update(extra, p);
        t << QStringLiteral("item stored %1 ").arg(stored) + Describe(db->Item_Get(stored, p));
        t << QStringLiteral("item deleted %1 %2").arg(db->Item_Delete(stored, p)).arg(db->Item_Delete(stored, p));
        // The answers of these two calls are not recorded; their effects show only through the
        // later settings load and the second Player_Get.
        db->Add_Item_Player(num, 105, 1, 1, 0);
        db->Submit_Trade(9, num);
        // A spell given to the character, and twice to a number no
        // character holds.
        t << QStringLiteral("spell added %1 %2 %3").arg(db->Add_Spell(num, 1)).arg(db->Add_Spell(999, 3)).arg(db->Add_Spell(999, 3));
        db->Save_All_Spells(p);
        db->Save_All_Items(p);
        db->Player_Settings_Save(num, 1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15, 16, 17, true, false);
        db->Player_Mantra_Settings_Save(num, 6, 7, 8, 9, 10);
        t << QStringLiteral("settings ") + Join(db->Player_Settings_Load(num));
        t << QStringLiteral("online %1 %2 %3")
                 .arg(db->Find_OnlineID(4242))
                 .arg(db->Reset_OnlineID(4242))
                 .arg(db->Find_OnlineID(4242));
        auto again = db->Player_Get(num);
        t << QStringLiteral("loaded again %1").arg(again ? again->Inventory_Count() : -1);
        // The second Player_Delete acts on a number that was just deleted, and the final player
        // list shows whether the character is really gone.
        t << QStringLiteral("deleted %1 %2").arg(db->Player_Delete(num)).arg(db->Player_Delete(num));
        t << QStringLiteral("players ") + db->Get_All_Players();
        SetRandomSource(nullptr);
        SetClock(nullptr);
        return t;
    }

    // Shared by every test in the suite: set in SetUpTestSuite and deleted in TearDownTestSuite.
    static QTemporaryDir* dir_;
};
QTemporaryDir* LeftoverState::dir_ = nullptr;

TEST_F(LeftoverState, AFilterLeftOnAnyRecordSetChangesNoMembersResult) {
    ScriptedBoxes boxes;
    auto clean = OpenCopy(QStringLiteral("clean.tlm"));
    const QStringList expected = Transcript(*clean);
    // On failure the text of the last box is printed, so an error box raised by the clean run is
    // reported directly.
    ASSERT_EQ(boxes.Count(), 0u) << boxes.Last().text.toStdString();
    clean.reset();

    // One fresh copy per record set, where k indexes the list DataStorePeek's All() returns, so
    // each filter is planted on an otherwise unused store.
    for (int k = 0; k < 13; ++k) {
        auto db = OpenCopy(QStringLiteral("left%1.tlm").arg(k));
        auto [table, rs] = DataStorePeek(*db).All()[static_cast<std::size_t>(k)];
        SCOPED_TRACE(table);
        // A filter that admits no row, on the set's first column.
        const QString nothing = QStringLiteral("[%1] = -987654").arg(rs->Fields().at(0));
        const QStringList got = Transcript(*db, [&] {
            rs->SetFilter(nothing);
            // The assertion runs inside the plant, so a filter that still admits rows fails at the
            // first call it precedes; ASSERT leaves only the lambda, and Transcript goes on.
            ASSERT_EQ(rs->RecordCount(), 0);
        });
        // QStringList::value gives the empty text past the end, so a shorter transcript fails on
        // comparison rather than reading out of range.
        for (int i = 0; i < expected.size(); ++i) EXPECT_EQ(got.value(i), expected[i]);
        EXPECT_EQ(boxes.Count(), 0u);
    }
}

TEST_F(LeftoverState, AFilterOnAMissingColumnReachesTheCaller) {
    ScriptedBoxes boxes;
    auto db = OpenCopy(QStringLiteral("missing.tlm"));
    Recordset& rs = DataStorePeek(*db).rsSpells;
    // Three kinds of bad column: an unknown name, a bad name after a valid condition, and a
    // misspelt name without brackets.
    for (const char* filter : {"[NoSuchColumn] = 1", "[Spell_Num] = 1 AND [Difficulty_] > 2", "Spel_Num = 3"}) {
        SCOPED_TRACE(filter);
        EXPECT_THROW(rs.SetFilter(QString::fromLatin1(filter)), BMError);
        EXPECT_THROW(mdlPublic::Filter_Recordset(rs, QString::fromLatin1(filter)), BMError);
        // After each throw the set holds no filter at all, not the rejected one.
        EXPECT_TRUE(rs.Filter().isEmpty());
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

}  // namespace
