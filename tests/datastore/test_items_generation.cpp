/*
 * Checks how items are made from the fixture's content: random items from scripted draws, items
 * built from a chosen template, and the long name from a type, prefix and suffix. Each test gets a
 * fresh fixture database. `ScriptedRandomSource` hands out the listed draws in order once
 * `SetRandomSource` installs it, so each table row lists exactly the draws the call consumes.
 * `ScriptedBoxes` collects every message box, so a test can count the errors that were reported.
 * `DataStorePeek` reads the store's record sets, to check that no filter is left behind and to
 * requery after rows are written directly to the file.
 */
#include "datastore/bmdb.h"
#include "items_fixture.h"
#include "model/item.h"
#include "model/mdlpublic.h"
#include "model/random.h"
#include "support/datastore_peek.h"
#include "support/fixture_db.h"
#include "support/qt_print.h"
#include "support/scripted_boxes.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// The non-zero modifiers of a bonus record, e.g. "Str1 Dex2".
QString BonusText(const clsBonus& b) {
    // The order of this array is the order of the text, so an item with strength and dexterity
    // always reads "Str1 Dex2", never "Dex2 Str1". The tables' expected strings depend on this
    // order.
    const std::pair<const char*, int> fields[] = {
        {"Str", b.Str()},           {"Con", b.Con()},         {"Wis", b.Wis()},
        {"Int", b.Intel()},         {"Dex", b.Dex()},         {"HP", b.HP()},
        {"Mana", b.Mana()},         {"Atk", b.AttackRating()}, {"Spd", b.AttackSpeed()},
        {"Dmg", b.Damage()},        {"HPReg", b.HPRegen()},   {"ManaReg", b.ManaRegen()},
        {"AC", b.AC()}};
    QStringList parts;
    // Zero modifiers are skipped, so a record with no modifiers gives an empty string, which the
    // tables write as "".
    for (const auto& [name, value] : fields)
        if (value != 0) parts << QString::fromLatin1(name) + QString::number(value);
    return parts.join(QLatin1Char(' '));
}

// `fx_` is declared before `db_`, and members are built in declaration order. That lets `db_` bind
// to the store `fx_.Open()` returns; swapping the two declarations would call `Open` on a fixture
// not yet built.
class ItemGeneration : public ::testing::Test {
protected:
    ItemGeneration() : fx_(itemsfx::Content()), db_(fx_.Open()) {}
    FixtureDb fx_;
    clsBMDB& db_;
    // Declared as a member, so boxes are collected from the fixture's construction to the end of
    // each test.
    ScriptedBoxes boxes_;
};

// An `itemNum` of -2 with zero type, attributes and worth and an empty name is how a case expects
// a draw that finds no template. `Create_Item` still returns an object in that case, not null.
struct DrawCase {
    const char* what;
    Int16 lower, upper, magic, cat;
    std::vector<float> draws;
    Int32 itemNum, typeNum, prefix, suffix;
    const char* name;
    Int32 worth;
    const char* bonus;
};

// Worked example for "k=2: prefix": lower and upper are both 3 and the magic chance is 100. The
// draws are a = Int(50)+1 = 51, b = 51, template row Int(0*n)+1 = 1, c = 1 (within the chance),
// and k = Int(0.3*5)+1 = 2, which takes a prefix; the attribute row is drawn from 0.25. With a at
// 1, a b of 10 (r 0.09) takes the unique branch and a b of 11 (r 0.1) does not.
TEST_F(ItemGeneration, CreateItemDecisionTable) {
    // Percent roll = Int(r * 100) + 1; row draw over n rows = Int(r * n) + 1;
    // k = Int(r * 5) + 1. Draw order: a, b, template row, then for ordinary
    // items c, k and the attribute rows.
    const std::vector<DrawCase> cases = {
        {"magic 0: a plain weapon", 1, 1, 0, 1, {0.0f, 0.0f, 0.0f, 0.0f}, -1, 10, 1, 1, "Club", 12, ""},
        {"lower level 0 is taken as 1", 0, 1, 0, 1, {0.0f, 0.0f, 0.99f, 0.0f}, -1, 10, 1, 1, "Club", 12, ""},
        {"negative lower level", -5, 1, 0, 1, {0.0f, 0.0f, 0.99f, 0.0f}, -1, 10, 1, 1, "Club", 12, ""},
        {"magic roll above the chance", 1, 1, 50, -1, {0.99f, 0.0f, 0.0f, 0.5f}, -1, 10, 1, 1, "Club", 12, ""},
        {"magic roll at the chance, k=1: prefix", 1, 1, 50, -1, {0.99f, 0.0f, 0.5f, 0.49f, 0.0f, 0.0f},
         -1, 11, 2, 1, "Sparrow Cap", 26, "Str1 Dex2"},
        {"k=2: prefix", 3, 3, 100, -1, {0.5f, 0.5f, 0.0f, 0.0f, 0.3f, 0.25f},
         -1, 13, 4, 1, "Pebble Long Sword", 71, "AC8"},
        {"k=3: suffix", 3, 3, 100, -1, {0.5f, 0.5f, 0.0f, 0.0f, 0.45f, 0.0f},
         -1, 13, 1, 3, "Long Sword of the Badger", 61, "HP40"},
        {"k=4: suffix", 3, 3, 100, -1, {0.5f, 0.5f, 0.5f, 0.0f, 0.7f, 0.0f},
         -1, 14, 1, 3, "Helm of the Badger", 51, "HP40"},
        {"k=5: both, the suffix drawn again while it equals the prefix", 3, 3, 100, 1,
         {0.5f, 0.5f, 0.0f, 0.0f, 0.9f, 0.3f, 0.3f, 0.6f},
         -1, 13, 4, 101, "Pebble Long Sword of the Keen", 120, "Dmg5 AC8"},
        {"weapon-only prefix and suffix on armour become 1", 3, 3, 100, 2,
         {0.5f, 0.5f, 0.0f, 0.0f, 0.9f, 0.5f, 0.8f}, -1, 14, 1, 1, "Helm", 22, ""},
        {"weapon-only prefix on armour, the suffix stays", 3, 3, 100, 2,
         {0.5f, 0.5f, 0.0f, 0.0f, 0.9f, 0.5f, 0.0f}, -1, 14, 1, 3, "Helm of the Badger", 51, "HP40"},
        {"weapon-only suffix drawn for armour by k=4", 3, 3, 100, 2, {0.5f, 0.5f, 0.0f, 0.0f, 0.7f, 0.75f},
         -1, 14, 1, 1, "Helm", 22, ""},
        {"k=5 with one attribute in the window: a prefix alone", 1, 1, 100, 1,
         {0.5f, 0.5f, 0.0f, 0.0f, 0.9f, 0.0f, 0.7f}, -1, 10, 2, 1, "Sparrow Club", 31, "Str1 Dex2"},
        {"no attribute in the window", 4, 4, 100, -1, {0.5f, 0.5f, 0.0f, 0.0f}, -1, 15, 1, 1, "Buckler", 27, ""},
        {"unique draw: the template's own attributes", 3, 3, 100, -1, {0.0f, 0.09f, 0.0f},
         -1, 100300, 4, 2, "Crown of Kings", 560, "Str1 Dex2 AC8"},
        {"unique draw ignores the template number", 2, 2, 100, -1, {0.0f, 0.0f, 0.0f},
         -1, 12, 2, 3, "Relic Blade", 150, "Str1 Dex2 HP40"},
        {"b of 11 is an ordinary draw", 3, 3, 100, -1, {0.0f, 0.1f, 0.0f, 0.99f, 0.0f, 0.0f},
         -1, 13, 3, 1, "Badger Long Sword", 61, "HP40"},
        {"unique draw in a window without uniques", 1, 1, 100, -1, {0.0f, 0.0f}, -2, 0, 0, 0, "", 0, ""},
        {"ordinary draw lands on a unique template", 2, 2, 100, -1, {0.5f, 0.5f, 0.0f}, -2, 0, 0, 0, "", 0, ""},
        {"upper level below the lower", 3, 2, 100, -1, {0.5f, 0.5f}, -2, 0, 0, 0, "", 0, ""},
        {"no template of the category", 1, 1, 100, 5, {0.5f, 0.5f}, -2, 0, 0, 0, "", 0, ""},
    };
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedRandomSource src;
        for (float r : c.draws) src.Push(r);
        SetRandomSource(&src);
        // A negative seed before each call, checked together with `Reseeds() == 1` below, shows
        // that every `Create_Item` reseeds exactly once and leaves a non-negative seed.
        RandomSeed = -1.0;
        auto item = db_.Create_Item(c.lower, c.upper, c.magic, c.cat);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->ItemNum(), c.itemNum);
        EXPECT_EQ(item->TypeNum(), c.typeNum);
        EXPECT_EQ(item->PrefixNum(), c.prefix);
        EXPECT_EQ(item->SuffixNum(), c.suffix);
        EXPECT_EQ(item->LongName(), QString::fromUtf8(c.name));
        EXPECT_EQ(item->Worth(), c.worth);
        EXPECT_EQ(BonusText(*item->Bonuses()), QString::fromUtf8(c.bonus));
        EXPECT_EQ(item->Equiped(), 0);
        // A leftover draw means the table lists more draws than the call used. The outcome would
        // then rest on a different draw order than the case describes.
        EXPECT_EQ(src.Remaining(), 0u) << "draws left over";
        EXPECT_EQ(src.Reseeds(), 1);
        EXPECT_GE(RandomSeed, 0.0);
        // The window filters `Create_Item` sets on the template and attribute sets must be cleared
        // on every path, including the -2 outcomes.
        EXPECT_TRUE(DataStorePeek(db_).rsItemType.Filter().isEmpty());
        EXPECT_TRUE(DataStorePeek(db_).rsAttribute.Filter().isEmpty());
        // `src` is local to the loop body, so the global source is cleared before `src` is
        // destroyed; otherwise the next call would reach a destroyed object.
        SetRandomSource(nullptr);
    }
    // No case reports a box, so finding no template is silent and is told only by the -2 number.
    EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(ItemGeneration, CreateItemCopiesTheTemplateAndTheAttributeTexts) {
    // These are the same draws as the unique crown row in the table: a = 1, b = 10, template row
    // 1.
    ScriptedRandomSource src{0.0f, 0.09f, 0.0f};
    SetRandomSource(&src);
    auto crown = db_.Create_Item(3, 3, 100, -1);
    ASSERT_TRUE(crown);
    EXPECT_EQ(crown->Unique(), -1);
    EXPECT_EQ(crown->CatNum(), 2);
    EXPECT_EQ(crown->BaseM(), 6);
    EXPECT_EQ(crown->Level(), 3);
    EXPECT_EQ(crown->PrefixDesc(), QStringLiteral("Turns a blow."));
    EXPECT_EQ(crown->SuffixDesc(), QStringLiteral("Light as a sparrow."));
    // A Null text in the template comes back as a null `QString`, not as the word "Null" or a
    // default text.
    EXPECT_EQ(crown->Effect_Msg(), QString());  // Null in the template
    EXPECT_EQ(crown->Desc(), QString());
}

TEST_F(ItemGeneration, CreateItemErrorsAreReportedAndLeaveNoFilterBehind) {
    // A unique template whose fixed prefix adds 30000 strength twice.
    ScriptedRandomSource src{0.0f, 0.0f, 0.0f};
    SetRandomSource(&src);
    // 30000 strength added twice gives 60000, past the 16-bit limit of 32767. The error is caught
    // inside `Create_Item`, shown as number 6, and the call returns null.
    EXPECT_EQ(db_.Create_Item(7, 7, 100, -1), nullptr);
    ASSERT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(boxes_.Last().text, QStringLiteral("Error creating item, 6 - Overflow"));

    // A template whose base is out of the 16-bit range, met while the window
    // filter is on: later lookups must still see every template.
    db_.Conn().Execute(QStringLiteral(
        "INSERT INTO Item_Type (Type_Num, Type_Name, Cat_Num, Base, Worth, Amount, Effect, Percent_Effect, [Unique], "
        "Level, Useable, Use_Amount, Use_Charge, Use_Effect, Prefix, suffix) "
        "VALUES (30, 'Bad Axe', 1, 40000, 1, 0, 0, 0, 0, 8, 0, 0, 0, 0, 1, 1)"));
    // The row was written through the connection, so the template set must be requeried before
    // `Create_Item` can meet it.
    DataStorePeek(db_).rsItemType.Requery();
    // The draws give a = 51 and b = 51, then template row 1 in the level-8 window, which is the
    // new template. Its base of 40000 cannot be held in 16 bits.
    src.Push({0.5f, 0.5f, 0.0f});
    EXPECT_EQ(db_.Create_Item(8, 8, 0, -1), nullptr);
    ASSERT_EQ(boxes_.Count(), 2u);
    EXPECT_EQ(boxes_.Last().text, QStringLiteral("Error creating item, 6 - Overflow"));
    EXPECT_TRUE(DataStorePeek(db_).rsItemType.Filter().isEmpty());
    // Template 10 lies outside the level-8 window, so this succeeds only if the window filter was
    // removed after the error.
    EXPECT_TRUE(db_.Item_Make(10, 1, 1));
}

TEST_F(ItemGeneration, ItemGetNameTable) {
    struct Case { const char* what; Int32 type, prefix, suffix; const char* name; };
    const Case cases[] = {
        {"prefix and suffix", 10, 2, 3, "Sparrow Club of the Badger"},
        {"prefix", 10, 2, 1, "Sparrow Club"},
        {"suffix", 10, 1, 3, "Club of the Badger"},
        {"attribute 1 on both sides", 10, 1, 1, "Club"},
        {"attributes not recorded", 10, 0, 0, "Club"},
        {"a prefix that is no attribute", 10, 999, 4, "Club of the Pebble"},
        {"a unique template: its type name alone", 12, 4, 3, "Relic Blade"},
    };
    // Filters left by someone else do not hide the rows.
    DataStorePeek(db_).rsItemType.SetFilter(QStringLiteral("[Type_Num] = 13"));
    // Together with the filter on the line above, this hides most of the rows. `Item_Get_Name`
    // must find types and attributes whatever filter another caller left.
    DataStorePeek(db_).rsAttribute.SetFilter(QStringLiteral("[Att_Num] = 1"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(db_.Item_Get_Name(c.type, c.prefix, c.suffix), QString::fromUtf8(c.name));
    }
    EXPECT_EQ(boxes_.Count(), 0u);

    // An unknown type is an error: the number-and-description box and "".
    EXPECT_EQ(db_.Item_Get_Name(99999, 2, 3), QString());
    ASSERT_EQ(boxes_.Count(), 1u);
    // Only the start is compared, because the box text goes on past the number and the
    // description.
    EXPECT_TRUE(boxes_.Last().text.startsWith(QStringLiteral("3021 - Either BOF or EOF is True"))) << boxes_.Last().text.toStdString();
    EXPECT_EQ(boxes_.Last().title, QStringLiteral("Brindlemoor"));  // no title of its own
}

TEST_F(ItemGeneration, ItemMakeTable) {
    struct Case {
        const char* what;
        Int32 type, suffixArg, prefixArg;
        Int32 prefix, suffix;
        const char* name;
        Int32 worth;
        const char* bonus;
    };
    const Case cases[] = {
        {"the suffix argument comes first", 10, 3, 2, 2, 3, "Sparrow Club of the Badger", 60, "Str1 Dex2 HP40"},
        {"attributes 1 and 1: the type name, attribute 1's worth", 10, 1, 1, 1, 1, "Club", 12, ""},
        {"a unique template takes its own attributes", 100300, 3, 3, 4, 2, "Crown of Kings", 560, "Str1 Dex2 AC8"},
        {"an unknown prefix records neither, both still apply", 10, 3, 999, 0, 0, "Club", 40, "HP40"},
        {"an unknown suffix", 10, 999, 2, 2, 0, "Sparrow Club", 30, "Str1 Dex2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto item = db_.Item_Make(c.type, c.suffixArg, c.prefixArg);
        ASSERT_TRUE(item);
        // -3 marks an item built from a template and not yet stored; the stored-item tests treat
        // it as a number that always gets a new row.
        EXPECT_EQ(item->ItemNum(), -3);
        EXPECT_EQ(item->TypeNum(), c.type);
        EXPECT_EQ(item->PrefixNum(), c.prefix);
        EXPECT_EQ(item->SuffixNum(), c.suffix);
        EXPECT_EQ(item->LongName(), QString::fromUtf8(c.name));
        EXPECT_EQ(item->Worth(), c.worth);
        EXPECT_EQ(BonusText(*item->Bonuses()), QString::fromUtf8(c.bonus));
        EXPECT_EQ(item->Equiped(), 0);
    }
    // An unknown type gives null without a box, unlike `Item_Get_Name`, which reports an unknown
    // type.
    EXPECT_EQ(db_.Item_Make(99999, 1, 1), nullptr);
    EXPECT_EQ(boxes_.Count(), 0u);
    // Item_Make handles nothing itself: the error reaches the caller.
    EXPECT_THROW(db_.Item_Make(10, 1, 300), BMError);
}

TEST_F(ItemGeneration, ItemMakeCopiesEveryTemplateField) {
    auto blade = db_.Item_Make(20, 1, 1);
    ASSERT_TRUE(blade);
    EXPECT_EQ(blade->CatNum(), 1);
    EXPECT_EQ(blade->BaseM(), 11);
    EXPECT_EQ(blade->Level(), 900);
    EXPECT_EQ(blade->Effect(), 4);
    EXPECT_EQ(blade->Amount(), 6);
    EXPECT_EQ(blade->Percent_Effect(), 12);
    EXPECT_EQ(blade->Effect_Msg(), QStringLiteral("The blade sings."));
    EXPECT_EQ(blade->Desc(), QStringLiteral("A blade that hums."));
    EXPECT_EQ(blade->Use_Msg(), QStringLiteral("You hum along."));
    EXPECT_EQ(blade->PrefixDesc(), QStringLiteral("none"));
    EXPECT_EQ(blade->SuffixDesc(), QStringLiteral("none"));

    // Useable comes back as -1, so true flags keep the -1 form the stored columns use.
    auto draught = db_.Item_Make(100001, 1, 1);
    ASSERT_TRUE(draught);
    EXPECT_EQ(draught->Useable(), -1);
    EXPECT_EQ(draught->Use_Charge(), 3);
    EXPECT_EQ(draught->Use_Effect(), 1);
    EXPECT_EQ(draught->Use_Amount(), 25);
    EXPECT_EQ(draught->Level(), 999);
    EXPECT_EQ(draught->Unique(), 0);
}

TEST_F(ItemGeneration, EachStatNameFeedsItsBonusField) {
    // Attribute 199 + k adds 7 to stat k; 216 points at a stat that is missing.
    struct Case { int stat; const char* bonus; };
    const Case cases[] = {
        {1, "Str7"},  {2, "Int7"},      {3, "Wis7"},       {4, "Con7"},  {5, "HP7"}, {6, "Mana7"},
        {7, "Dmg7"},  {8, "Atk7"},      {9, "AC7"},        {10, "HPReg7"}, {11, "ManaReg7"}, {12, "Spd7"},
        {13, "Dex7"}, {14, ""} /* NONE */, {15, ""} /* LUCK */, {16, ""} /* str */, {17, ""} /* no stat row */,
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stat);
        // Attribute numbers 200 to 216 each point at one stat row of the fixture, so the case's
        // stat number picks which bonus field should get the 7.
        auto item = db_.Item_Make(10, 1, 199 + c.stat);
        ASSERT_TRUE(item);
        EXPECT_EQ(BonusText(*item->Bonuses()), QString::fromUtf8(c.bonus));
        EXPECT_EQ(item->Worth(), 10 + 3 + 1);  // the attribute's worth counts either way
    }
    EXPECT_EQ(boxes_.Count(), 0u);
}

}  // namespace
