#pragma once
// An adventure for the magic tests: the small test map of the adventure
// tests, a data file with a few spells and the conjured item, the town's
// services installed, the character standing in the village (room 1).
#include "adventure/adventure_env.h"
#include "datastore/bmdb.h"
#include "model/globals.h"
#include "model/spell.h"
#include "support/fixture_db.h"
#include "town/townservices.h"
#include "town/magic.h"
#include "town_env.h"

#include <QStringList>

namespace magictest {

inline QMap<QString, QString> Content() {
    QMap<QString, QString> c = townfx::Content();
    c[QStringLiteral("Item_Type")] += townfx::TypeText({100274, "Glowing Stone", 0, 999});
    struct S {
        int num;
        const char* name;
        int effect, amount, cost, delay, difficulty;
    };
    const S spells[] = {
        {1, "Mend", 1, 30, 10, 3000, 0},   {2, "Bolt", 3, 20, 10, 2000, 2},  {3, "Frost", 5, 10, 20, 2000, 4},
        {4, "Recall", 12, 0, 50, 4000, 4}, {5, "Might", 7, 20, 30, 1000, 6}, {6, "Stone", 13, 5, 15, 1000, 9},
    };
    QString text;
    for (const S& s : spells)
        text += QStringLiteral("Spell_Num: %1\nSpell_Name: %2\nEffect: %3\nAmount: %4\nCost: %5\nDelay: %6\n"
                               "Difficulty: %7\nDesc: About %2.\nEffect_Msg: %2 is cast.\n\n")
                    .arg(s.num)
                    .arg(QString::fromLatin1(s.name))
                    .arg(s.effect)
                    .arg(s.amount)
                    .arg(s.cost)
                    .arg(s.delay)
                    .arg(s.difficulty);
    c[QStringLiteral("Spells")] = text;
    return c;
}

class MagicTest : public advtest::AdventureTest {
protected:
    void SetUp() override {
        AdventureTest::SetUp();
        player->SetPlayerNum(-1);
        player->SetPlayerNum(db.Player_Update(player));
        InstallTownRules(*core);
    }
    void TearDown() override {
        AdventureTest::TearDown();
        Magic().SetCore(nullptr);
        Inventory().SetCore(nullptr);
    }
    // Loads dungeon 2 and brings the character from outside into the village.
    void Enter() {
        Load();
        player->Move(QStringLiteral("Enter"));
    }
    // A known spell with the given figures (not from the data file).
    std::shared_ptr<clsSpell> Know(Int32 num, Int16 effect, Int16 amount, Int32 cost, Int16 delay, Int32 difficulty,
                                   Int32 level = 0) {
        return player->Spells()->Add(QStringLiteral("Spell %1 works.").arg(num), amount, effect, num,
                                     QStringLiteral("About it."), delay, level, QStringLiteral("Spell%1").arg(num),
                                     cost, difficulty, QString::number(num));
    }
    // A monster in the character's room, made the current target.
    std::shared_ptr<clsMonster> Fight(Int16 level = 5, Int32 hp = 20, Int32 monsterClass = 500) {
        auto m = advtest::Monster(QStringLiteral("Rat"), level);
        m->SetHitpoints(hp);
        m->SetMonsterClass(monsterClass);
        advtest::Place(player->Room(), m);
        player->SetMonster(m);
        return m;
    }
    QStringList Since(std::size_t from) const {
        QStringList out;
        for (std::size_t i = from; i < core->LogLines().size(); ++i) out << core->LogLines()[i].text;
        return out;
    }
    ControlModel& C() { return core->Controls(); }

    FixtureDb fx{Content()};
    clsBMDB& db = fx.Open();
};

}  // namespace magictest
