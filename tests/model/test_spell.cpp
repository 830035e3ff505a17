/*
 * Tests clsSpell's blank values and the Spells collection. Add fills a spell from its arguments
 * and files it under a key, and positions count from 1 in the order spells were added. An unknown
 * key gives a new blank spell with no message box, while a bad position shows error box 9 and
 * gives null. A duplicate key throws DuplicateKey and leaves the collection as it was.
 * ScriptedBoxes catches the message boxes so the tests can count and read them.
 */
#include "model/bmerror.h"
#include "model/spell.h"
#include "support/qt_print.h"
#include "support/scripted_boxes.h"

#include <gtest/gtest.h>

namespace {

// Argument order, as the next test fixes it: effect message, amount, effect, number, description,
// delay, level, name, cost, difficulty, key. The key is passed apart from the number so tests can
// repeat or leave out keys.
std::shared_ptr<clsSpell> AddSpell(Spells& s, Int32 num, const QString& key) {
    return s.Add(QStringLiteral("msg %1").arg(num), 5, 2, num, QStringLiteral("desc %1").arg(num), 3, 1,
                 QStringLiteral("Spell %1").arg(num), 10, 4, key);
}

// A blank spell's Desc reads "0", not an empty string, while the other strings are empty.
TEST(Spell, ABlankSpellReadsZeroEverywhereAndDescZero) {
    clsSpell s;
    EXPECT_EQ(s.SpellNum(), 0);
    EXPECT_EQ(s.Desc(), QStringLiteral("0"));
    EXPECT_TRUE(s.Spell_Name().isEmpty());
    EXPECT_TRUE(s.Effect_Msg().isEmpty());
    EXPECT_EQ(s.Amount(), 0);
    EXPECT_EQ(s.Effect(), 0);
    EXPECT_EQ(s.Delay(), 0);
    EXPECT_EQ(s.Level(), 0);
    EXPECT_EQ(s.Cost(), 0);
    EXPECT_EQ(s.Difficulty(), 0);
}

TEST(Spells, AddSetsEveryFieldInArgumentOrder) {
    Spells s;
    auto sp = s.Add(QStringLiteral("Zap!"), 11, 7, 42, QStringLiteral("A bolt"), 1500, 3, QStringLiteral("Bolt"),
                    25, 6, QStringLiteral("42"));
    EXPECT_EQ(sp->Effect_Msg(), QStringLiteral("Zap!"));
    EXPECT_EQ(sp->Amount(), 11);
    EXPECT_EQ(sp->Effect(), 7);
    EXPECT_EQ(sp->SpellNum(), 42);
    EXPECT_EQ(sp->Desc(), QStringLiteral("A bolt"));
    EXPECT_EQ(sp->Delay(), 1500);
    EXPECT_EQ(sp->Level(), 3);
    EXPECT_EQ(sp->Spell_Name(), QStringLiteral("Bolt"));
    EXPECT_EQ(sp->Cost(), 25);
    EXPECT_EQ(sp->Difficulty(), 6);
    EXPECT_EQ(s.Item(QStringLiteral("42")), sp);
}

TEST(Spells, PositionsCountInOrderAddedAndKeysFindTheirSpell) {
    Spells s;
    EXPECT_EQ(s.Count(), 0);
    for (Int32 n : {7, 3, 12}) AddSpell(s, n, QString::number(n));
    EXPECT_EQ(s.Count(), 3);
    // Adding 7, 3 and 12 puts 3 at position 2, whatever its key.
    EXPECT_EQ(s.Item(2)->SpellNum(), 3);  // position, not key
    EXPECT_EQ(s.Item(QStringLiteral("12"))->SpellNum(), 12);
    EXPECT_EQ(s.Item(QStringLiteral("3"))->SpellNum(), 3);
    std::vector<Int32> walked;
    for (const auto& sp : s) walked.push_back(sp->SpellNum());
    EXPECT_EQ(walked, (std::vector<Int32>{7, 3, 12}));
}

TEST(Spells, AnUnknownKeyGivesABlankSpellAndNoBox) {
    ScriptedBoxes boxes;
    Spells s;
    AddSpell(s, 7, QStringLiteral("7"));
    // Key "8" was never added, so Item returns a new blank spell rather than null.
    auto blank = s.Item(QStringLiteral("8"));
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->SpellNum(), 0);
    EXPECT_EQ(blank->Desc(), QStringLiteral("0"));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(s.Count(), 1);  // the blank is not added
}

TEST(Spells, APositionOutsideTheCollectionShowsTheErrorAndGivesNoSpell) {
    ScriptedBoxes boxes;
    Spells s;
    AddSpell(s, 7, QStringLiteral("7"));
    // With a single spell, positions 0 and 2 both lie outside 1..Count, and each one shows its own
    // box.
    for (Int32 pos : {0, 2}) {
        EXPECT_EQ(s.Item(pos), nullptr) << pos;
    }
    ASSERT_EQ(boxes.Count(), 2u);
    // The box text joins the error number, its message and the source collection, and the title is
    // the game's name.
    EXPECT_EQ(boxes.Last().text, QStringLiteral("9 - Subscript out of range - Spells"));
    EXPECT_EQ(boxes.Last().buttons(), box::Buttons::OkOnly);
    EXPECT_EQ(boxes.Last().title, QStringLiteral("Brindlemoor"));
}

TEST(Spells, ADuplicateKeyIsRefusedWith457AndChangesNothing) {
    Spells s;
    auto first = AddSpell(s, 7, QStringLiteral("7"));
    try {
        // Key "7" is already taken, so this throws before spell 99 is stored.
        AddSpell(s, 99, QStringLiteral("7"));
        FAIL() << "duplicate key accepted";
    } catch (const BMError& e) {
        EXPECT_EQ(e.Number(), ErrNum::DuplicateKey);
    }
    EXPECT_EQ(s.Count(), 1);
    EXPECT_EQ(s.Item(QStringLiteral("7")), first);
}

TEST(Spells, ASpellWithoutAKeyIsReachedByPositionOnly) {
    Spells s;
    AddSpell(s, 5, QString());
    // Empty keys are not compared, so both keyless spells are kept.
    AddSpell(s, 6, QString());  // a second keyless spell is no duplicate
    EXPECT_EQ(s.Count(), 2);
    EXPECT_EQ(s.Item(1)->SpellNum(), 5);
    // A keyless spell cannot be reached by its number as a key, nor by the empty key; both lookups
    // give a blank spell.
    EXPECT_EQ(s.Item(QStringLiteral("5"))->SpellNum(), 0);
    EXPECT_EQ(s.Item(QString())->SpellNum(), 0);
}

TEST(Spells, RemoveByPositionOrKey) {
    Spells s;
    for (Int32 n : {7, 3, 12}) AddSpell(s, n, QString::number(n));
    // Removing key "3" leaves 7, 12, and Remove(1) then takes 7, leaving only 12. Repeating the
    // key or asking for position 2 now throws.
    s.Remove(QStringLiteral("3"));
    s.Remove(1);
    EXPECT_EQ(s.Count(), 1);
    EXPECT_EQ(s.Item(1)->SpellNum(), 12);
    EXPECT_THROW(s.Remove(QStringLiteral("3")), BMError);
    EXPECT_THROW(s.Remove(2), BMError);
}

}  // namespace
