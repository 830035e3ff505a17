// Monsters: random monsters of a dungeon with their loot, monsters made by
// number, and the experience factor of a monster's level.
#include "datastore/bmdb.h"
#include "datastore/bmdb_internal.h"
#include "model/item.h"
#include "model/mdlpublic.h"
#include "model/monster.h"
#include "model/random.h"
#include "model/ruletables.h"
#include "model/variantconv.h"

using bmdb::Num;

std::shared_ptr<clsMonster> clsBMDB::Create_Monster(Int16 Level, Int32 DungeonNum) {
    try {
        const Int16 level = Level < 1 ? Int16(1) : Level;
        RandomSeed = mdlPublic::Random_Seed();
        auto m = std::make_shared<clsMonster>();
        m->SetMonsterNum(-2);

        rsMonsters.SetFilter(QStringLiteral("[Dungeon_Num] = ") + Num(DungeonNum) + QStringLiteral(" AND [NPC] = 0"));
        const int n = rsMonsters.RecordCount();
        if (n <= 0) {
            rsMonsters.ClearFilter();
            return m;
        }
        bmdb::Move_To_Random_Row(rsMonsters);
        Set_Monster_Fields(*m, level, false);

        // The loot columns are read only when they are used: a monster that
        // carries nothing never looks at its magic chance.
        const Int32 p = Roll(100);
        if (conv::ToDouble(rsMonsters.Value("LootDrop")) + 10 > p) {
            const Int32 q = Roll(100);
            const int items = q <= 74 ? 1 : (q <= 94 ? 2 : 3);
            const Int16 lootPercent = conv::CInt(rsMonsters.Value("lootpercent"));
            for (int i = 0; i < items; ++i) {
                auto item = Create_Item(1, level, lootPercent, -1);
                // A failed draw still leaves a blank in the monster's hands.
                if (!item) item = std::make_shared<clsItem>();
                m->Add_Inventory_Item(item);
            }
        }
        m->SetMonsterNum(-1);
        rsMonsters.ClearFilter();
        return m;
    } catch (const BMError& e) {
        // Monster_Get searches within the filter: never leave it behind.
        try {
            rsMonsters.ClearFilter();
        } catch (const BMError&) {
        }
        ReportError(e, QStringLiteral("Error creating Monster, "));
        return nullptr;
    }
}

std::shared_ptr<clsMonster> clsBMDB::Monster_Get(Int32 MonsterNum, Int16 Level) {
    try {
        auto m = std::make_shared<clsMonster>();
        m->SetMonsterNum(-2);
        if (!Lookup(rsMonsters, "[Monster_Num]", MonsterNum)) return m;
        Set_Monster_Fields(*m, Level, true);
        return m;
    } catch (const BMError& e) {
        ReportError(e);
        return nullptr;
    }
}

// The fields in the order the rows are read, so that the draws of gold and
// hit points come in that order.
void clsBMDB::Set_Monster_Fields(clsMonster& m, Int16 level, bool byNumber) {
    auto v = [this](const char* c) { return rsMonsters.Value(c); };
    auto scaled = [&](const char* c) { return num::CInt(conv::ToDouble(v(c)) * level); };
    const double L = level;

    m.SetAggro(conv::CInt(v("Aggro")));
    m.SetAC(scaled("AC"));
    m.SetAttack(scaled("Attack"));
    m.SetAttack_Speed(conv::CInt(v("Attack_Speed")));
    m.SetDamage(scaled("Damage"));
    const Int32 exp = num::CLng(conv::ToDouble(v("Exp")) * Exp_Modifier(level));
    m.SetExp(byNumber ? num::CLng(num::Int(exp * 1.25)) : exp);
    m.SetLevel(level);
    const double gold = conv::ToDouble(v("Gold"));
    const double r1 = Rnd();
    m.SetGold(num::CLng(num::Int(byNumber ? r1 * gold * L : r1 * 1.75 * gold * L)));
    const double hp = conv::ToDouble(v("HP"));
    const double r2 = Rnd();
    const Int32 hitpoints = num::CLng(hp * L - num::Int(r2 * 0.1 * hp * L));
    m.SetHitpoints(hitpoints);
    m.SetHitPointsMax(hitpoints);
    m.SetMana(num::CInt(10.0 * L));
    m.SetManaMax(num::CInt(10.0 * L));
    m.SetMonsterDesc(conv::CStr(v("Monster_Desc")));
    m.SetMonsterName(conv::CStr(v("Monster_Name")));
    m.SetMonsterNum(conv::CLng(v("Monster_Num")));
    if (byNumber) m.SetMonsterClass(conv::CLng(v("Monster_Num")));
    m.SetAmount(scaled("Amount"));
    m.SetEffect(conv::CInt(v("Effect")));
    if (!conv::IsNull(v("Effect_Msg"))) m.SetEffect_Msg(conv::CStr(v("Effect_Msg")));
    m.SetPercent_Effect(conv::CInt(v("Percent_Effect")));
    if (byNumber) m.SetNPC(num::Flag(conv::CBool(v("NPC"))));
    if (!conv::IsNull(v("Talk"))) m.SetTalk(conv::CStr(v("Talk")));
}

// The store keeps the same experience table as the rule tables.
Int32 clsBMDB::Exp_Needed(Int16 Level) { return mdlPublic::Exp_Table(Level); }

double clsBMDB::Exp_Modifier(Int16 Level) {
    const Int16 d = Level <= 90 ? num::Mul16(10, Level) : num::Add16(Level - 90, 900);
    return num::Div(num::Div(Exp_Needed(Level), d), 100.0);
}

QString clsBMDB::Monster_Variant_Name(Int32 n) {
    if (n >= 1 && n <= 3) return QStringLiteral("Scared ");
    if (n >= 4 && n <= 6) return QStringLiteral("Timid ");
    if (n >= 7 && n <= 9) return QStringLiteral("Weak ");
    if (n >= 10 && n <= 12) return QString();
    if (n >= 13 && n <= 15) return QStringLiteral("Brave ");
    if (n >= 16 && n <= 18) return QStringLiteral("Confident ");
    if (n >= 19 && n <= 21) return QStringLiteral("Vicious ");
    if (n == 22 || n == 23) return QStringLiteral("Deadly ");
    return QStringLiteral("Ancient ");
}
