#pragma once
// One room of a dungeon's map: its number and text, the gold on its floor,
// whether the character has been there, its exits, and the items and
// monsters in it. The room owns what lies and stands in it; the objects it
// takes in get numbers local to the room (-2, -3, ...), which are also their
// keys.
#include "model/keyedcollection.h"
#include "model/numeric.h"

#include <QString>
#include <memory>
#include <vector>

class clsExit;
class clsItem;
class clsMonster;
class clsPlayer;

class clsRoom {
public:
    clsRoom();
    ~clsRoom();
    clsRoom(const clsRoom&) = delete;
    clsRoom& operator=(const clsRoom&) = delete;

    Int16 Visited() const { return visited_; }
    void SetVisited(num::In16 v) { visited_ = v; }
    Int16 MonsterCount() const { return monsterCount_; }
    // Completes the interface: nothing in the game calls it.
    Int16 PlayerCount() const { return playerCount_; }
    Int16 ItemCount() const { return itemCount_; }

    // --- Items on the floor --------------------------------------------------
    // The floor items in the order they were added (ItemCount of them).
    std::vector<std::shared_ptr<clsItem>> Item_Get_All() const;
    // The floor item with that number, or a new blank item numbered -1.
    std::shared_ptr<clsItem> Get_Item(Int32 ItemNum) const;
    // Renumbers the item with the room's next local number and returns it.
    Int32 Item_Add(const std::shared_ptr<clsItem>& objItem);
    // A number the room does not hold changes nothing.
    void Item_Remove(Int32 ItemNum);

    // --- Players: a collection the game itself never fills -------------------
    // Keyed by PlayerNum like a monster's hate list: a player already listed
    // is not added twice. The room does not own its players. Player_Add,
    // Player_Remove and Player_Get_All complete the interface: nothing in the
    // game calls them.
    void Player_Add(const std::shared_ptr<clsPlayer>& objPlayer);
    void Player_Remove(Int32 PlayerNum);
    // The listed player with that number, or a new blank player numbered -1.
    std::shared_ptr<clsPlayer> Player_Get(Int32 PlayerNum) const;
    std::vector<std::shared_ptr<clsPlayer>> Player_Get_All() const;

    // --- Monsters ------------------------------------------------------------
    // Renumbers the monster with the room's next local number and returns
    // it; the caller sets the monster's own Room.
    Int32 Monster_Add(const std::shared_ptr<clsMonster>& objMonster);
    // A number the room does not hold changes nothing.
    void Monster_Remove(Int32 MonsterNum);
    // Lookups answer a miss with a new blank monster numbered -1.
    std::shared_ptr<clsMonster> Monster_Get_Num(Int32 MonsterNum) const;
    std::shared_ptr<clsMonster> Monster_Get_Class(Int32 MonsterClass) const;
    // By 1-based position in the order added.
    std::shared_ptr<clsMonster> Monster_Get_Index(Int16 Index) const;
    std::vector<std::shared_ptr<clsMonster>> Monster_Get_All() const;

    // --- Exits ---------------------------------------------------------------
    // Never none: an empty exit table is made when the room has lost its own.
    const std::shared_ptr<clsExit>& Exits();
    void SetExits(std::shared_ptr<clsExit> v) { exits_ = std::move(v); }

    Int32 RoomNum() const { return roomNum_; }
    void SetRoomNum(num::In32 v) { roomNum_ = v; }
    Int32 Gold() const { return gold_; }
    void SetGold(num::In32 v) { gold_ = v; }
    const QString& Description() const { return description_; }
    void SetDescription(const QString& v) { description_ = v; }

private:
    QString description_;
    Int32 gold_ = 0;
    Int32 roomNum_ = -1;
    KeyedCollection<std::shared_ptr<clsItem>> items_;
    KeyedCollection<std::weak_ptr<clsPlayer>> players_;
    KeyedCollection<std::shared_ptr<clsMonster>> monsters_;
    std::shared_ptr<clsExit> exits_;
    Int16 itemCount_ = 0;
    Int16 playerCount_ = 0;
    Int16 monsterCount_ = 0;
    Int32 itemCounter_ = 0;
    Int16 visited_ = 0;
    Int32 monsterCounter_ = 0;
};

// The next local number of a holder: -2 when its collection is empty, else
// one below the last number it gave (removals never raise it).
Int32 NextLocalNumber(bool holderEmpty, Int32 counter);

// The map of the dungeon being played: rooms 0 (outside) to RoomCount (the
// last room), room 1 the village. Emptying an element frees its room.
extern std::vector<std::shared_ptr<clsRoom>> MapRooms;
extern Int16 RoomCount;
