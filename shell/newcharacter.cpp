#include "shell/newcharacter.h"

#include "datastore/bmdb.h"
#include "model/item.h"
#include "model/msgbox.h"
#include "model/player.h"
#include "model/random.h"

namespace newchar {
namespace {

// The five draws of each race, in the order they are made: which statistic
// and its range.
enum Stat { Con, Int, Str, Wis, Dex };
struct Draw {
    Stat stat;
    int range;
};
const Draw kHumanDraws[5] = {{Con, 15}, {Int, 15}, {Str, 15}, {Wis, 15}, {Dex, 15}};
const Draw kRaceDraws[5][5] = {
    {{Con, 15}, {Int, 15}, {Str, 15}, {Wis, 15}, {Dex, 15}},
    {{Con, 11}, {Int, 19}, {Str, 11}, {Dex, 19}, {Wis, 15}},
    {{Con, 23}, {Int, 7}, {Str, 23}, {Wis, 7}, {Dex, 11}},
    {{Con, 19}, {Int, 11}, {Str, 19}, {Wis, 11}, {Dex, 15}},
    {{Con, 11}, {Int, 23}, {Str, 11}, {Wis, 19}, {Dex, 11}},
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
    const Draw* draws = (race >= 1 && race <= 4) ? kRaceDraws[race] : kHumanDraws;
    RolledStats r;
    Int16* fields[5] = {&r.Con, &r.Intel, &r.Str, &r.Wis, &r.Dex};
    for (int i = 0; i < 5; ++i)
        *fields[draws[i].stat] = num::CInt(num::Int(static_cast<double>(Rnd()) * draws[i].range + 5));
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
