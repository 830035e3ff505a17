/*
 * Keeps one room's floor items, its monsters and a list of players held only by weak references,
 * each in a keyed collection. Items and monsters get room-local numbers from NextLocalNumber, and
 * each add or remove updates the matching count field afterwards. Lookups find an entry by the
 * object's own number, not by its key. A lookup that misses returns a blank object instead of
 * null. The global map vector and room count are defined here.
 */
#include "model/room.h"

#include "model/bmerror.h"
#include "model/exit.h"
#include "model/item.h"
#include "model/monster.h"
#include "model/player.h"

std::vector<std::shared_ptr<clsRoom>> MapRooms;
Int16 RoomCount = 0;

namespace {

// Item_Add, Player_Add and Monster_Add all raise this for a null argument, with the class name as
// the error's source.
BMError NoObject() {
    return BMError::ObjectVariableNotSet(QStringLiteral("clsRoom"));
}

// Position (1-based) of the first holder entry whose own number matches,
// 0 when none does.
template <typename T, typename NumberOf>
int FindByNumber(const KeyedCollection<T>& c, Int32 number, NumberOf numberOf) {
    // The null check stops numberOf from reading through an empty slot. numberOf chooses which
    // field counts as the number, so this one search serves ItemNum, MonsterNum and MonsterClass.
    return c.PositionOf([&](const T& v) { return v && numberOf(*v) == number; });
}

}  // namespace

// Examples: an empty holder gives -2, and a counter of -3 with items still held gives -4. Once
// every item is removed the holder is empty again, so numbering restarts at -2 even though the
// counter sits lower.
Int32 NextLocalNumber(bool holderEmpty, Int32 counter) {
    return holderEmpty ? -2 : num::Sub32(counter, 1);
}

// The exit table is made at construction, so Exits has one to return from the start.
clsRoom::clsRoom() : exits_(std::make_shared<clsExit>()) {}
clsRoom::~clsRoom() = default;

// --- Items -------------------------------------------------------------------

std::vector<std::shared_ptr<clsItem>> clsRoom::Item_Get_All() const { return items_.Snapshot(); }

std::shared_ptr<clsItem> clsRoom::Get_Item(Int32 ItemNum) const {
    const int pos = FindByNumber(items_, ItemNum, [](const clsItem& i) { return i.ItemNum(); });
    // A miss returns clsItem::Blank() rather than null, so callers can read fields without a
    // check.
    return pos ? items_.At(pos) : clsItem::Blank();
}

// The number and count are worked out before the add and stored after it. If items_.Add throws,
// the counter, the item's number and itemCount_ stay as they were.
Int32 clsRoom::Item_Add(const std::shared_ptr<clsItem>& objItem) {
    if (!objItem) throw NoObject();
    const Int32 number = NextLocalNumber(items_.Empty(), itemCounter_);
    const Int16 count = num::CInt(items_.Count() + 1.0);
    // The key is the number as decimal text, for example "-2", so the key and ItemNum always agree
    // when the item goes in.
    items_.Add(objItem, QString::number(number));
    itemCounter_ = number;
    objItem->SetItemNum(number);
    itemCount_ = count;
    return number;
}

void clsRoom::Item_Remove(Int32 ItemNum) {
    const int pos = FindByNumber(items_, ItemNum, [](const clsItem& i) { return i.ItemNum(); });
    if (!pos) return;
    items_.RemoveAt(pos);
    // The count is read back from the collection rather than decremented, so it cannot drift from
    // the real size.
    itemCount_ = static_cast<Int16>(items_.Count());
}

// --- Players -----------------------------------------------------------------

void clsRoom::Player_Add(const std::shared_ptr<clsPlayer>& objPlayer) {
    if (!objPlayer) throw NoObject();
    // Players are keyed by their own PlayerNum as text, not by a room-local number.
    const QString key = QString::number(objPlayer->PlayerNum());
    // A listed player that has since been released gives its place up.
    const int held = players_.IndexOf(key);
    if (held >= 0) {
        // IndexOf is 0-based while At and RemoveAt are 1-based, hence the +1. A live player
        // already listed is not added again.
        if (!players_.At(held + 1).expired()) return;
        // The expired entry is dropped so the same key can be stored again for the new player.
        players_.RemoveAt(held + 1);
    }
    const Int16 count = num::CInt(players_.Count() + 1.0);
    players_.Add(objPlayer, key);
    playerCount_ = count;
}

// The search goes by position, not by key. Expired entries are skipped but still counted in pos.
// Returning right after RemoveAt means the loop never steps on through a collection that has
// changed.
void clsRoom::Player_Remove(Int32 PlayerNum) {
    int pos = 0;
    for (const auto& w : players_) {
        ++pos;
        const auto p = w.lock();
        if (p && p->PlayerNum() == PlayerNum) {
            players_.RemoveAt(pos);
            playerCount_ = static_cast<Int16>(players_.Count());
            return;
        }
    }
}

std::shared_ptr<clsPlayer> clsRoom::Player_Get(Int32 PlayerNum) const {
    for (const auto& w : players_) {
        auto p = w.lock();
        if (p && p->PlayerNum() == PlayerNum) return p;
    }
    // A miss returns a newly made default player, never null.
    return std::make_shared<clsPlayer>();
}

// Expired references are left out, so the result can be shorter than PlayerCount.
std::vector<std::shared_ptr<clsPlayer>> clsRoom::Player_Get_All() const {
    std::vector<std::shared_ptr<clsPlayer>> out;
    for (const auto& w : players_)
        if (auto p = w.lock()) out.push_back(std::move(p));
    return out;
}

// --- Monsters ----------------------------------------------------------------

Int32 clsRoom::Monster_Add(const std::shared_ptr<clsMonster>& objMonster) {
    if (!objMonster) throw NoObject();
    const Int32 number = NextLocalNumber(monsters_.Empty(), monsterCounter_);
    const Int16 count = num::CInt(monsters_.Count() + 1.0);
    monsters_.Add(objMonster, QString::number(number));
    monsterCounter_ = number;
    objMonster->SetMonsterNum(number);
    monsterCount_ = count;
    return number;
}

void clsRoom::Monster_Remove(Int32 MonsterNum) {
    const int pos = FindByNumber(monsters_, MonsterNum, [](const clsMonster& m) { return m.MonsterNum(); });
    if (!pos) return;
    // The monster may be the one whose event is running; whoever raised the
    // event holds it, so dropping the room's reference is safe here.
    monsters_.RemoveAt(pos);
    // The count is read back from the collection after removal.
    monsterCount_ = static_cast<Int16>(monsters_.Count());
}

std::shared_ptr<clsMonster> clsRoom::Monster_Get_Num(Int32 MonsterNum) const {
    const int pos = FindByNumber(monsters_, MonsterNum, [](const clsMonster& m) { return m.MonsterNum(); });
    return pos ? monsters_.At(pos) : std::make_shared<clsMonster>();
}

std::shared_ptr<clsMonster> clsRoom::Monster_Get_Class(Int32 MonsterClass) const {
    // This returns the first monster of that class in the order added. Later monsters of the same
    // class are reached only through Monster_Get_Index or Monster_Get_All.
    const int pos = FindByNumber(monsters_, MonsterClass, [](const clsMonster& m) { return m.MonsterClass(); });
    return pos ? monsters_.At(pos) : std::make_shared<clsMonster>();
}

std::shared_ptr<clsMonster> clsRoom::Monster_Get_Index(Int16 Index) const {
    // Index 0, a negative index or one past the count gives a blank monster instead of going to
    // At.
    if (Index < 1 || Index > monsters_.Count()) return std::make_shared<clsMonster>();
    return monsters_.At(Index);
}

std::vector<std::shared_ptr<clsMonster>> clsRoom::Monster_Get_All() const { return monsters_.Snapshot(); }

// --- Exits -------------------------------------------------------------------

const std::shared_ptr<clsExit>& clsRoom::Exits() {
    // This rebuilds the table after SetExits has been given a null pointer.
    if (!exits_) exits_ = std::make_shared<clsExit>();
    return exits_;
}
