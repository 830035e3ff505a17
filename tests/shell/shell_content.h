#pragma once
// The shell tests' data: dungeons, the starting weapon's template and stored
// characters, for the rules and the windows alike.
#include "datastore/bmdb.h"
#include "model/item.h"
#include "model/player.h"
#include "shell/newcharacter.h"
#include "support/fixture_db.h"
#include "support/scripted_boxes.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

struct DungeonRow {
    int number;
    const char* name;
    int rooms;
    const char* description;
};

inline QString DungeonSource(const std::vector<DungeonRow>& rows) {
    QStringList records;
    for (const DungeonRow& r : rows)
        records << QStringLiteral("Dungeon_Num: %1\nName: %2\nMAXROOMS: %3\nDescription: %4\n")
                       .arg(r.number)
                       .arg(QString::fromUtf8(r.name))
                       .arg(r.rooms)
                       .arg(QString::fromUtf8(r.description));
    return records.join(QStringLiteral("\n"));
}

// One level-1 weapon template and the "no attribute" row, enough for the
// starting weapon of a new character and for loading it back.
inline QMap<QString, QString> WeaponContent() {
    return {
        {QStringLiteral("Item_Type"),
         QStringLiteral("Type_Num: 1\nType_Name: Short Sword\nCat_Num: 1\nBase: 3\nWorth: 10\nAmount: 0\nEffect: 0\n"
                        "Effect_Msg: ~\nPercent_Effect: 0\nUnique: False\nDesc: A plain blade.\nLevel: 1\n"
                        "Useable: False\nUse_Amount: 0\nUse_Charge: 0\nUse_Effect: 0\nUse_Msg: ~\nPrefix: 1\n"
                        "suffix: 1\n")},
        {QStringLiteral("Item_Category"), QStringLiteral("Cat_Num: 1\nCat_Name: Weapon\n")},
        {QStringLiteral("Attribute"),
         QStringLiteral("Att_Num: 1\nAtt_Name: None\nAtt_Desc: plain\nLevel: 0\nWorth: 0\n")},
    };
}

// Stores a character with the given name and level; returns its number.
// The weapons plus one dungeon: enough for the character windows.
inline QMap<QString, QString> CharacterWindowContent() {
    auto c = WeaponContent();
    c.insert(QStringLiteral("Dungeon"), DungeonSource({{1, "The Old Mine", 20, "Below the village."}}));
    return c;
}

inline Int32 StoreCharacter(clsBMDB& db, const QString& name, Int16 level, Int16 dungeon = 1) {
    auto p = std::make_shared<clsPlayer>();
    p->SetPlayerName(name);
    p->SetLevel(level);
    p->SetDUNGEON(dungeon);
    return db.Player_Update(p);
}


// What a stored new character holds besides its name, description, race and
// gender: the rolled values, level 1 without experience, dungeon 1, sober,
// hardcore as chosen, and one level-1 weapon without attributes.
inline void ExpectStartingCharacter(const clsPlayer& c, const newchar::RolledStats& s, bool hardcore) {
    EXPECT_EQ(c.Stren(), s.Str);
    EXPECT_EQ(c.Wisdom(), s.Wis);
    EXPECT_EQ(c.Dex(), s.Dex);
    EXPECT_EQ(c.Intel(), s.Intel);
    EXPECT_EQ(c.Con(), s.Con);
    EXPECT_EQ(c.Hitpoints(), s.Hitpoints);
    EXPECT_EQ(c.Mana(), s.Mana);
    EXPECT_EQ(c.Gold(), s.Gold);
    EXPECT_EQ(c.Level(), 1);
    EXPECT_EQ(c.Exp(), 0);
    EXPECT_EQ(c.DUNGEON(), 1);
    EXPECT_EQ(c.Drunk(), 0);
    EXPECT_EQ(c.Hardcore() != 0, hardcore);
    ASSERT_EQ(c.Inventory_Count(), 1);
    const auto item = c.Get_All_Inventory_Item().front();
    EXPECT_GT(item->ItemNum(), 0);
    EXPECT_EQ(item->TypeNum(), 1);
    EXPECT_EQ(item->CatNum(), 1);
    EXPECT_EQ(item->Level(), 1);
    EXPECT_EQ(item->PrefixNum(), 1);
    EXPECT_EQ(item->SuffixNum(), 1);
}

// The five statistics each race rolls from the draws 0.1, 0.3, 0.5, 0.7 and
// 0.999, with the hit points and mana they give.
struct RaceRoll {
    Int16 race;
    newchar::RolledStats stats;  // Str, Wis, Dex, Int, Con, hit points, mana, gold
};
inline const std::vector<RaceRoll>& RaceRolls() {
    static const std::vector<RaceRoll> rolls = {
        {0, {12, 15, 19, 9, 6, 53, 54, 1000}},   // Con Int Str Wis Dex, all 15
        {1, {10, 19, 18, 10, 6, 53, 55, 1000}},  // Con 11, Int 19, Str 11, Dex 19, Wis 15
        {2, {16, 9, 15, 7, 7, 53, 53, 1000}},    // Con 23, Int 7, Str 23, Wis 7, Dex 11
        {3, {14, 12, 19, 8, 6, 53, 54, 1000}},   // Con 19, Int 11, Str 19, Wis 11, Dex 15
        {4, {10, 18, 15, 11, 6, 53, 55, 1000}},  // Con 11, Int 23, Str 11, Wis 19, Dex 11
        {5, {12, 15, 19, 9, 6, 53, 54, 1000}},   // any other code rolls as Human
        {-1, {12, 15, 19, 9, 6, 53, 54, 1000}},
    };
    return rolls;
}

// The checks on a new character's name, in their order: the box each
// refusal shows, or none.
struct NameCheck {
    const char* name;
    bool rolled;
    const char* text;  // nullptr: accepted
    const char* title;
};
inline const std::vector<NameCheck>& NameChecks() {
    static const char* const noBar =
        "A name cannot contain the character | or control characters. Please choose another name.";
    static const std::vector<NameCheck> checks = {
        {"", false, "Please enter a valid name.", "Brindlemoor"},
        {"", true, "Please enter a valid name.", "Brindlemoor"},
        {"New Character", false, "Please roll first before saving.", "Roll"},
        {"Bo", false, "Please roll first before saving.", "Roll"},
        {"A|B", false, "Please roll first before saving.", "Roll"},
        {"New Character", true, "You cannot have a character named that.", "Rename"},
        {"A|B", true, noBar, "Rename"},
        {"Tab\tName", true, noBar, "Rename"},
        {"new character", true, nullptr, nullptr},
        {"   ", true, nullptr, nullptr},
        {"Bo", true, nullptr, nullptr},
    };
    return checks;
}

// The one box a refused name shows, or none for an accepted one.
inline void ExpectTheNameCheckBox(const NameCheck& c, const ScriptedBoxes& boxes) {
    if (c.text) {
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, QString::fromLatin1(c.text));
        EXPECT_EQ(boxes.Last().title, QString::fromLatin1(c.title));
    } else {
        EXPECT_EQ(boxes.Count(), 0u);
    }
}
