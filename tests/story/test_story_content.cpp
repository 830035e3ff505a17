// The story tables against the shipped content: every creature and item
// they make exists and can be made at its level, and the tables keep the
// shape the engine relies on.
#include "story_fixture.h"
#include "datastore/bmdb.h"
#include "datastore/contentcheck.h"
#include "mapgen/mapstore.h"
#include "model/item.h"
#include "model/monster.h"
#include "model/npccodes.h"
#include "story/npcscripts.h"
#include "story/storyengine.h"
#include "support/qt_print.h"
#include "support/scripted_boxes.h"
#include "support/shipped_suite.h"

#include <QTemporaryDir>
#include <iterator>
#include <set>
#include <gtest/gtest.h>

namespace {

template <class... F>
struct Visitor : F... {
    using F::operator()...;
};
template <class... F>
Visitor(F...) -> Visitor<F...>;

TEST(StoryContent, EveryCreatureAndItemOfTheEventsCanBeMadeFromTheShippedData) {
    ShippedGameDB db;
    ScriptedBoxes boxes;
    int made = 0;
    for (const story::Event& e : story::Events()) {
        for (const story::Step& s : e.steps) {
            for (const story::Action& a : s.actions) {
                std::visit(Visitor{
                               [&](const story::Spawn& sp) {
                                   const auto m = MapStore().Monster_Get(sp.monsterClass, sp.level);
                                   ASSERT_TRUE(m) << sp.monsterClass;
                                   EXPECT_NE(m->MonsterNum(), -2) << "event " << e.state << ": " << sp.monsterClass;
                                   EXPECT_EQ(m->Level(), sp.level);
                                   if (sp.carries) {
                                       EXPECT_TRUE(MapStore().Item_Make(sp.carries, 1, 1)) << sp.carries;
                                   }
                                   ++made;
                               },
                               [&](const story::Drop& d) {
                                   EXPECT_TRUE(MapStore().Item_Make(d.itemType, 1, 1)) << d.itemType;
                                   ++made;
                               },
                               [](const auto&) {}},
                           a);
            }
        }
    }
    EXPECT_EQ(made, 23);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(StoryContent, TheEnginePlaysEveryRowOfTheCharactersScripts) {
    ShippedGameDB db;
    EXPECT_EQ(story::UnplayableScriptRows(), QStringList());
    EXPECT_EQ(story::Talk_Scripts().size(), 15u);
    EXPECT_EQ(story::Give_Scripts().size(), 42u);
}

// The story reads the scripts by the codes the content check holds the
// file to: a coded column at either end of its codes is played and passes
// the check; a value beyond them is refused by both (the row left out).
TEST(StoryContent, TheScriptsReaderAndTheContentCheckKnowTheSameCodes) {
    ScriptedBoxes boxes;
    for (const npccodes::Coded* c : npccodes::kCoded) {
        const QString table = QString::fromLatin1(c->table);
        const QString column = QString::fromLatin1(c->column);
        const QString where = c->onlyFor ? QStringLiteral(" WHERE [%1] = %2")
                                               .arg(QLatin1String(npccodes::kActionColumn))
                                               .arg(c->onlyFor)
                                         : QString();
        for (const qint64 value : {qint64(c->lo) - 1, qint64(c->lo), qint64(c->hi), qint64(c->hi) + 1}) {
            SCOPED_TRACE(testing::Message() << table.toStdString() << "." << column.toStdString() << " = " << value);
            FixtureDb file(ShippedDataFile(),
                           {QStringLiteral("UPDATE [%1] SET [%2] = %3 WHERE rowid = (SELECT min(rowid) FROM [%1]%4)")
                                .arg(table, column)
                                .arg(value)
                                .arg(where)});
            clsBMDB& db = file.Open();
            const bool known = c->Holds(value);
            EXPECT_EQ(story::UnplayableScriptRows().isEmpty(), known) << story::UnplayableScriptRows().join(
                QLatin1Char('\n')).toStdString();
            const auto fault = contentcheck::FirstFault(db.Conn());
            EXPECT_EQ(!fault, known);
            if (fault) {
                EXPECT_EQ(fault->table, table) << contentcheck::Describe(*fault).toStdString();
                EXPECT_EQ(fault->column, column) << contentcheck::Describe(*fault).toStdString();
            }
        }
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

// What a step pays is held by the check to what the game adds without
// overflow or taking from a purse: just outside its bounds the file is
// refused at that cell; nothing, the least, passes.
TEST(StoryContent, TheCheckHoldsWhatAStepPaysToItsBounds) {
    ScriptedBoxes boxes;
    for (const npccodes::Coded& c : npccodes::kPays) {
        for (const qint64 value : {qint64(c.lo) - 1, qint64(c.lo), qint64(c.hi) + 1}) {
            SCOPED_TRACE(testing::Message() << c.as << " = " << value);
            FixtureDb file(ShippedDataFile(),
                           {QStringLiteral("UPDATE [NPC_Step] SET [Number] = %1 WHERE rowid = (SELECT min(rowid) FROM "
                                           "[NPC_Step] WHERE [Action] = %2)")
                                .arg(value)
                                .arg(c.onlyFor)});
            clsBMDB& db = file.Open();
            const auto fault = contentcheck::FirstFault(db.Conn());
            EXPECT_EQ(!fault, c.Holds(value));
            if (fault) {
                EXPECT_EQ(fault->table, QStringLiteral("NPC_Step"));
                EXPECT_EQ(fault->column, QStringLiteral("Number"));
                EXPECT_TRUE(fault->what.endsWith(QString::fromLatin1(c.as))) << contentcheck::Describe(*fault).toStdString();
            }
        }
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(StoryContent, EventsAreUniqueWithRisingStepsAndEveryLineHasText) {
    std::set<Int16> seen;
    for (const story::Event& e : story::Events()) {
        EXPECT_TRUE(seen.insert(e.state).second) << e.state;
        Int16 last = 0;
        for (const story::Step& s : e.steps) {
            EXPECT_GT(s.step, last) << "event " << e.state;
            last = s.step;
            EXPECT_TRUE(s.next == story::Continue || s.next == 0 || story::Find_Event(s.next))
                << "event " << e.state << " hands over to " << s.next;
            for (const story::Action& a : s.actions)
                if (const auto* say = std::get_if<story::Say>(&a)) {
                    EXPECT_FALSE(say->text.isEmpty()) << e.state;
                }
        }
    }
    EXPECT_EQ(seen, (std::set<Int16>{11, 31, 81, 82, 91, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112,
                                     113, 114, 999, 1000}));
    // The events a character's step may start, as the content check knows
    // them, are those the story plays.
    EXPECT_EQ(seen, (std::set<Int16>(std::begin(npccodes::kStoryEvents), std::end(npccodes::kStoryEvents))));
    for (const story::DeathStory& d : story::Death_Stories())
        EXPECT_TRUE(d.startsEvent == 0 || story::Find_Event(d.startsEvent)) << d.monsterClass;
}

}  // namespace
