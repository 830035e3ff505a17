// The three bosses a give calls up: no monster row, every value set here.
#include "story/npcscripts.h"

#include "datastore/bmdb.h"
#include "model/item.h"
#include "model/monster.h"
#include "model/random.h"
#include "model/ruletables.h"

#include <cmath>

namespace story {

namespace {

// One boss's fixed values. The number both picks the design in Build_Boss and becomes the
// monster's number and class.
struct BossDesign {
    Int32 number;
    const char* name;
    const char* desc;
    Int16 ac, attack, attackSpeed, damage, level;
    Int32 hitPoints;
    Int16 amount, effect;
    const char* effectMsg;
    Int16 percentEffect;
    Int16 lowItemLevel;
};

// Build_Boss finds a boss only by these numbers; any other number yields no boss.
constexpr BossDesign kBosses[] = {
    {npccodes::Sleestak, "Sleestak, Guardian of the Spring",
     "This giant serpent, striped red and black, is coiled into striking position. Its massive 40 ft. frame sways "
     "slowly, but powerfully.",
     6500, 6500, 2, 900, 55, 9000, 900, 6, "Sleestak sinks his fangs into you, draining you of life!", 15, 1},
    {npccodes::LichKing, "The Lich King Hilman",
     "One the proud king of Maldaeven, this powerful ruler has turned into the ruler of the dead. This frail and "
     "brittle looking corpse is coursing with magical energies.",
     8000, 10000, 2, 650, 65, 10000, 1200, 101, "The Lich chants some evil incantations!", 75, 10},
    {npccodes::ArchMage, "Arch Mage Talmok",
     "You have awakened the evil wizard from his suspened animation, he doesnt seem too pleased.", 15000, 15000, 1,
     800, 75, 12000, 1800, 102, "He draws a glowing pentagram with his finger in the air!", 50, 10},
};

}  // namespace

std::shared_ptr<clsMonster> Build_Boss(Int32 number) {
    const BossDesign* d = nullptr;
    // The loop never stops early, so if two designs shared a number, the last one listed would
    // win.
    for (const BossDesign& b : kBosses)
        if (b.number == number) d = &b;
    if (!d) return nullptr;

    auto m = std::make_shared<clsMonster>();
    m->SetNPC(0);
    m->SetAggro(1);
    m->SetAC(d->ac);
    m->SetAttack(d->attack);
    m->SetAttack_Speed(d->attackSpeed);
    m->SetDamage(d->damage);
    m->SetLevel(d->level);
    // Experience is the level's base value times 150. Gold is the level times 25 times one draw,
    // floored: level 55 with a draw of 0.5 gives 1375 * 0.5 = 687.5, so 687.
    m->SetExp(num::CLng(mdlPublic::Monster_Exp_Base(d->level) * 150));
    m->SetGold(static_cast<Int32>(std::floor(double(d->level) * 25 * double(Rnd()))));
    m->SetHitpoints(d->hitPoints);
    m->SetHitPointsMax(d->hitPoints);
    m->SetMana(2500);
    m->SetManaMax(2500);
    m->SetMonsterDesc(QString::fromUtf8(d->desc));
    m->SetMonsterName(QString::fromUtf8(d->name));
    m->SetAmount(d->amount);
    m->SetEffect(d->effect);
    m->SetEffect_Msg(QString::fromUtf8(d->effectMsg));
    m->SetPercent_Effect(d->percentEffect);
    m->SetMonsterNum(d->number);
    m->SetMonsterClass(d->number);

    // The draw times 100, plus 1, floored, decides the count: below 50 gives one item, otherwise
    // two. A draw of 0.3 gives 31, so one item; 0.6 gives 61, so two.
    const int count = std::floor(double(Rnd()) * 100 + 1) < 50 ? 1 : 2;
    // With no data store (GameDB null) the boss carries nothing. Each draw runs from the design's
    // lowest item level up to the boss's level, with 90 and category -1 as the last two arguments.
    for (int i = 0; i < count && GameDB; ++i) {
        // A draw that finds nothing (a blank item) or fails is not carried.
        const auto item = GameDB->Create_Item(d->lowItemLevel, d->level, 90, -1);
        if (item && item->ItemNum() != -2) m->Add_Inventory_Item(item);
    }
    return m;
}

}  // namespace story
