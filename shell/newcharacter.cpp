#include "shell/newcharacter.h"

#include "datastore/bmdb.h"
#include "model/gamerules.h"
#include "model/item.h"
#include "model/msgbox.h"
#include "model/player.h"
#include "model/random.h"

namespace newchar {
namespace {

// The order of each race's five draws (0 Human and any other code, 1 Elf,
// 2 Troll, 3 Dwarf, 4 Gnome); each attribute's range is the creation
// roll's rule.
constexpr int kCon = rules::kConstitution, kInt = rules::kIntelligence, kStr = rules::kStrength,
              kWis = rules::kWisdom, kDex = rules::kDexterity;
constexpr int kDrawOrder[5][rules::kAttributeCount] = {
    {kCon, kInt, kStr, kWis, kDex}, {kCon, kInt, kStr, kDex, kWis}, {kCon, kInt, kStr, kWis, kDex},
    {kCon, kInt, kStr, kWis, kDex}, {kCon, kInt, kStr, kWis, kDex},
};

// The starting weapon: a level-1 weapon (category 1) without magic.
constexpr Int16 kWeaponLevel = 1;
constexpr Int16 kWeaponMagicPercent = 0;
constexpr Int16 kWeaponCategory = 1;

// The character list of the data store separates its fields with "|", and
// control characters cannot be shown or typed back: a name holding either
// would make the list act on the wrong character.
bool NameFitsList(const QString& name) {
    for (QChar c : name)
        if (c == QLatin1Char('|') || c.category() == QChar::Other_Control) return false;
    return true;
}

}  // namespace

Int16 Points_From(Int16 stat) {
    double points = stat / 100.0;
    points = points + 1.0;
    points = points * 50.0;
    return num::CInt(num::Int(points));
}

RolledStats Roll_Stats(Int16 race) {
    const int* order = kDrawOrder[rules::RaceRow(race)];
    RolledStats r;
    Int16* fields[rules::kAttributeCount] = {&r.Str, &r.Intel, &r.Wis, &r.Con, &r.Dex};
    for (int i = 0; i < rules::kAttributeCount; ++i)
        *fields[order[i]] = num::CInt(
            num::Int(static_cast<double>(Rnd()) * rules::RollRange(race, order[i]) + rules::kRollLeast));
    r.Hitpoints = Points_From(r.Con);
    r.Mana = Points_From(r.Intel);
    r.Gold = StartingGold;
    return r;
}

bool Validate_Character(const QString& name, bool rolled) {
    if (name.isEmpty()) {
        MsgBox(QStringLiteral("Please enter a valid name."));
        return false;
    }
    if (!rolled) {
        MsgBox(QStringLiteral("Please roll first before saving."), box::Buttons::OkOnly, QStringLiteral("Roll"));
        return false;
    }
    if (name == QStringLiteral("New Character")) {
        MsgBox(QStringLiteral("You cannot have a character named that."), box::Buttons::OkOnly, QStringLiteral("Rename"));
        return false;
    }
    if (!NameFitsList(name)) {
        MsgBox(QStringLiteral("A name cannot contain the character | or control characters. Please choose another "
                              "name."),
               box::Buttons::OkOnly, QStringLiteral("Rename"));
        return false;
    }
    return true;
}

bool Store_New_Character(clsBMDB& db, const std::shared_ptr<clsPlayer>& p, const Choice& choice) {
    const RolledStats& s = choice.Stats;
    // Maximums before the current values, which they limit.
    p->SetPlayerName(choice.Name);
    p->SetPlayerDesc(choice.Desc);
    p->SetCon(s.Con);
    p->SetWisdom(s.Wis);
    p->SetStren(s.Str);
    p->SetIntel(s.Intel);
    p->SetDex(s.Dex);
    p->SetAC(0);
    p->SetExp(0);
    p->SetHitPointsMax(s.Hitpoints);
    p->SetHitpoints(s.Hitpoints);
    p->SetManaMax(s.Mana);
    p->SetMana(s.Mana);
    p->SetGold(s.Gold);
    p->SetLevel(1);
    p->SetAttack_Speed(1);
    p->SetHP_Regen(1);
    p->SetMana_Regen(1);
    p->SetDUNGEON(1);
    p->SetDrunk(0);
    p->SetHardcore(num::Flag(choice.Hardcore));

    // When nothing could be made (a blank item, or no object after an
    // error) the character starts without a weapon rather than with a blank
    // item.
    std::shared_ptr<clsItem> item = db.Create_Item(kWeaponLevel, kWeaponLevel, kWeaponMagicPercent, kWeaponCategory);
    if (item && item->ItemNum() == -2) item.reset();

    // The character's row and the item it is made with reach the file
    // together: a refusal of either (a full disk, where taking the row back
    // would be refused too) leaves no character behind, and the player may
    // try again. A refusal the store told in its own words is not followed
    // by "Error saving.".
    const PlainWordsWatch told;
    Int32 number = -1;
    bool made = false;
    {
        clsBMDB::OwnedChange change(db);
        number = db.Player_Update(p);
        p->SetPlayerNum(number);
        made = number != -1 && (!item || db.Item_Update(item, p) != -1) && change.Commit();
    }
    if (!made) {
        p->SetPlayerNum(-1);
        TellOnce(told, nullptr, QStringLiteral("Error saving."));
        return false;
    }

    // Read back as stored, with its item; when that fails no character is
    // loaded.
    auto stored = db.Player_Get(number);
    CurrentPlayer() = stored ? stored : std::make_shared<clsPlayer>();
    MsgBox(QStringLiteral("Player Created."));
    return true;
}

}  // namespace newchar
