// What the adventure does when the character moves, dies, rises a level or
// changes its target, and when the monster it fights dies.
#include "adventure/adventurecore.h"

#include "adventure/services.h"
#include "datastore/bmdb.h"
#include "model/contentrows.h"
#include "model/globals.h"
#include "model/item.h"
#include "model/monster.h"
#include "model/random.h"
#include "model/room.h"

#include <cmath>

namespace {
constexpr Int32 White = 0xFFFFFF;

// How much of a kill's essence each race turns into spell energy.
double SpellEnergyFactor(Int16 race) {
    // Only races 1 to 4 change the amount; EventMonster_Death applies the factor only to those
    // races, so the default of 1.0 is never multiplied in there.
    switch (race) {
    case 1: return 1.3;  // Elf
    case 2: return 0.5;  // Troll
    case 3: return 0.8;  // Dwarf
    case 4: return 1.5;  // Gnome
    default: return 1.0;
    }
}
}  // namespace

// A fresh monster whose number is -1 is the "no target" state that EventPlayer_Attacking and
// EventMonster_Death test for. CurrentPlayer() must not be null here.
void AdventureCore::Clear_Target() {
    const auto player = CurrentPlayer();
    player->SetMonster(std::make_shared<clsMonster>());
    player->Monster()->SetMonsterNum(-1);
}

void AdventureCore::EventPlayer_Move() {
    const auto player = CurrentPlayer();
    const auto room = player->Room();
    // Location is 0 only in room number 1. Any other room, and also having no room at all, gives
    // 3.
    Location = room && room->RoomNum() == 1 ? 0 : 3;
    Show_Room();
    Clear_Target();
    // Show_Room and Clear_Target have already run, so the target is cleared even when there is no
    // room.
    if (!room) return;
    // The room's monsters are indexed from 1 up to MonsterCount().
    for (int i = 1; i <= room->MonsterCount(); ++i) {
        const auto monster = room->Monster_Get_Index(static_cast<Int16>(i));
        // A live monster with Aggro 1 adds the character only when Find_HateList returns its "not
        // found" entry (PlayerNum -1). Re-entering a room therefore never lists the character
        // twice.
        if (monster->MonsterNum() != -1 && monster->Aggro() == 1 &&
            monster->Find_HateList(player->PlayerNum())->PlayerNum() == -1)
            monster->Add_HateList(player);
    }
}

void AdventureCore::EventPlayer_Attacking(const std::shared_ptr<clsMonster>& objMonster) {
    const QString bar = QStringLiteral("PBMonster");
    if (!objMonster || objMonster->MonsterNum() == -1) {
        controls_.SetVisible(bar, false);
        return;
    }
    controls_.SetVisible(bar, true);
    // Keeps the bar's existing minimum and sets its maximum to the monster's full hit points
    // before setting the value, so the value falls inside the new range.
    controls_.SetRange(bar, controls_.State(bar).min, objMonster->HitPointsMax());
    controls_.SetValue(bar, objMonster->Hitpoints());
}

void AdventureCore::EventPlayer_Death() {
    const auto player = CurrentPlayer();
    // A hardcore death marks HardcoreDeath and deletes the character's row, then skips the corpse,
    // the save and the button changes. EventMonster_Death and Save_Interface_Settings check the
    // same flag so they do not write the row again.
    if (player->Hardcore() != 0) {
        HardcoreDeath = -1;
        if (GameDB) GameDB->Player_Delete(player->PlayerNum());
        return;
    }

    const auto corpse = GameDB ? GameDB->Item_Make(contentrows::ItemType(0), 1, 1) : nullptr;
    controls_.SetCaption(QStringLiteral("txtCrumb"), QString());
    // An ItemNum of -2 means item type 0 had no stored row, so no corpse is placed.
    if (corpse && corpse->ItemNum() != -2) {
        corpse->SetLongName(player->PlayerName() + QStringLiteral("'s corpse."));
        Add_Room_Item(corpse);
    }

    // The character is handed the first map room, or null when the map is empty.
    player->Killed(MapRooms.empty() ? nullptr : MapRooms[0]);

    Display(QStringLiteral("**YOU DROP ALL YOUR GOLD!**"), Color_PlayerDie);
    Display(QStringLiteral("**YOU HAVE DIED!**"), Color_PlayerDie);

    // The death count is saved together with the changes made by Killed.
    player->SetDeaths(num::Add32(player->Deaths(), 1));
    if (GameDB) GameDB->Player_Update(player);

    // Disables all four exit buttons and the four town buttons until the event sequence set below
    // re-enables them.
    for (int i = 0; i < 4; ++i) controls_.SetEnabled(Ctl(QStringLiteral("cmdExits"), i), false);
    for (const char* name : {"cmdShop", "cmdTemple", "cmdPub", "cmdTalk"})
        controls_.SetEnabled(QString::fromLatin1(name), false);

    // In the last dungeon, each monster still listed in cmbMonsters is removed from the village
    // room (map room 1) by the number stored in its list row. The list is then refilled from the
    // room that Killed gave the character.
    if (CurrentDungeon == LastDungeon) {
        EventState = 1000;
        EventStep = 0;
        const QString list = QStringLiteral("cmbMonsters");
        const auto village = MapRooms.size() > 1 ? MapRooms[1] : nullptr;
        if (village)
            for (int i = 0; i < controls_.ListCount(list); ++i) village->Monster_Remove(controls_.ItemData(list, i));
        Fill_Room_Monsters(player->Room());
    } else {
        EventState = 999;
        EventStep = 0;
    }
}

void AdventureCore::EventPlayer_LevelUp() {
    const auto player = CurrentPlayer();
    if (player->GuildExpGained() < player->Level()) {
        // Guild experience is paid once per level, because GuildExpGained records the highest
        // level already paid. For example, reaching level 5 pays 5 × 3000 = 15000.
        const Int32 g = num::CLng(static_cast<double>(player->Level()) * 3000);
        player->SetGuildExp(num::Add32(player->GuildExp(), g));
        Display(QStringLiteral("You have gained ") + QString::number(g) + QStringLiteral(" guild experience"), White);
        player->SetGuildExpGained(player->Level());
    }
    Display(QStringLiteral("You have gained a level!\r\nWelcome to level ") + QString::number(player->Level()), White);
}

void AdventureCore::EventMonster_Death(clsMonster& objMonster) {
    // Taking a shared reference keeps the monster alive while it is removed from the list. The
    // monster must therefore already be owned by a shared_ptr.
    const auto monster = objMonster.shared_from_this();
    // A dead monster's death is handled once, whatever else strikes it.
    Bind_EventMonster(nullptr);
    // A dead hardcore character is paid nothing: its row is deleted, and the
    // save below would make it anew.
    if (HardcoreDeath != 0) return;
    const auto player = CurrentPlayer();

    if (Services().Monster_Death_Story) Services().Monster_Death_Story(monster);
    if (monster->Inventory_Count() > 0)
        Display(monster->MonsterName() + QStringLiteral(" dropped something."), Color_MonsterDrop);
    Remove_Monster_From_List(monster->MonsterNum());
    Display(QStringLiteral("You have slain a ") + monster->MonsterName(), Color_MonsterDeath);
    Int32 exp = monster->Death();

    // For example, at level 4 a = 14. With Intel 40, Wisdom 40 and r = 0.5, inner = floor(4 × 0.15
    // × 14 × 0.5 + 1 + 12.6) = floor(17.8) = 17. Then c = floor(8.5) = 8, and an Elf's factor of
    // 1.3 gives floor(10.4) = 10.
    const double a = num::CInt(static_cast<double>(monster->Level()) * 7 / 2);
    const double r = RandomSource().Next();
    const double inner = std::floor((player->Intel() / 20.0 + player->Wisdom() / 20.0) * 0.15 * a * r + 1 + (a - a * 0.1));
    double c = std::floor(inner * 0.5);
    if (player->Race() >= 1 && player->Race() <= 4) c = std::floor(c * SpellEnergyFactor(player->Race()));
    player->SetSpell_Energy(num::Add32(c, player->Spell_Energy()));
    Display(QStringLiteral("You absorb the essence of your enemy and convert it's evil into powerful energies."), White);

    // The whole part of 1.15 x exp, worked out exactly: in binary 1.15 is a
    // shade less, which would make 100 experience worth 114.
    if (player->Level() < 20) {
        const int64_t boosted = static_cast<int64_t>(exp) * 115;
        // This is floor division by 100 for both signs. For example, 100 experience gives 11500 /
        // 100 = 115, and -7 gives -805, which becomes -((805 + 99) / 100) = -9.
        exp = num::CLng(static_cast<double>(boosted >= 0 ? boosted / 100 : -((-boosted + 99) / 100)));
    }
    player->SetExp(num::Add32(player->Exp(), exp));
    player->SetKills(num::Add32(player->Kills(), 1));
    Display(QStringLiteral("You have gained ") + QString::number(exp) + QStringLiteral(" exp."), White);

    // The target is cleared only when it is the slain monster, matched by number.
    if (player->Monster() && player->Monster()->MonsterNum() == monster->MonsterNum()) Clear_Target();

    if (GameDB) GameDB->Player_Update(player);
    // Refreshes the room's item list after the save.
    Fill_Room_Items(player->Room());
}

void AdventureCore::Bind_EventMonster(const std::shared_ptr<clsMonster>& objMonster) {
    // The old monster's listener is detached only while it is still this core's binding, so a
    // listener set elsewhere is left alone. Holding the monster weakly means a bound monster is
    // not kept alive.
    if (const auto old = eventMonster_.lock(); old && old->Listener() == monsterBinding_.get())
        old->SetListener(nullptr);
    eventMonster_.reset();
    // A null monster or number -1 leaves nothing bound; EventMonster_Death relies on this to
    // unbind.
    if (!objMonster || objMonster->MonsterNum() == -1) return;
    objMonster->SetListener(monsterBinding_.get());
    eventMonster_ = objMonster;
}

void AdventureCore::Keep_Unhandled_Alive(const std::shared_ptr<clsMonster>& objMonster) {
    if (!objMonster || objMonster->Hitpoints() >= 1) return;
    const auto room = objMonster->Room();
    // Lifts the monster to 1 hit point only when it is the very object the room holds under its
    // number. A copy, or a monster no longer in the room, keeps its hit points.
    if (room && room->Monster_Get_Num(objMonster->MonsterNum()).get() == objMonster.get()) objMonster->SetHitpoints(1);
}
