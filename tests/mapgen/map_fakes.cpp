/*
 * RecordingStore stands in for the map's data store: while it lives it is registered through
 * SetMapStore, and each store method appends a StoreCall with its name and integer arguments
 * before it answers, so tests can read the calls in order or filter them with CallsOf.
 * Create_Monster and Create_Item take scripted results from the front of their deques. Monster_Get
 * and Item_Make look up the sets of numbers that should fail. Make_Empty_Rooms resets the shared
 * MapRooms and RoomCount for placement tests. After a build, Check_Map reads those same globals
 * and the current player's room and returns one text per broken rule.
 */
#include "map_fakes.h"

#include "mapgen/mdlmap.h"
#include "model/exit.h"
#include "model/item.h"
#include "model/monster.h"
#include "model/player.h"
#include "model/room.h"

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <sstream>

// Prints a call as its name and arguments, for example Create_Item(1, 5, 0, 2), which is the form
// googletest uses when a StoreCall comparison fails.
void PrintTo(const StoreCall& c, std::ostream* os) {
    *os << c.what << "(";
    for (std::size_t i = 0; i < c.args.size(); ++i) *os << (i ? ", " : "") << c.args[i];
    *os << ")";
}

// The destructor resets the registration to nullptr, so the store must outlive any map code that
// calls it.
RecordingStore::RecordingStore() { SetMapStore(this); }
RecordingStore::~RecordingStore() { SetMapStore(nullptr); }

// Answers with the adjustable rooms field, 20 by default, whatever dungeon is asked for.
Int16 RecordingStore::Dungeon_Get_Rooms(Int16 DungeonNum) {
    calls.push_back({"Dungeon_Get_Rooms", {DungeonNum}});
    return rooms;
}

// The text carries both arguments so a test can tell which room asked for it; type 3 in dungeon 2
// gives "Room of type 3 in dungeon 2".
QString RecordingStore::Room_Generate_Desc(Int32 DungeonNum, Int16 RoomType) {
    calls.push_back({"Room_Generate_Desc", {DungeonNum, RoomType}});
    return QStringLiteral("Room of type %1 in dungeon %2").arg(RoomType).arg(DungeonNum);
}

namespace {
// An empty queue yields -1, which both Create_ methods treat as "make a normal object", so tests
// need only script the unusual results.
Int32 Next(std::deque<Int32>& results) {
    if (results.empty()) return -1;
    const Int32 r = results.front();
    results.pop_front();
    return r;
}
}  // namespace

// A scripted result of 0 gives no monster. A result of -2 gives a blank monster that carries only
// that number, with no name, level or hit points. Any other value becomes the MonsterNum of a
// monster at the requested level, named "Random", with 50 of 50 hit points.
std::shared_ptr<clsMonster> RecordingStore::Create_Monster(Int16 Level, Int32 DungeonNum) {
    calls.push_back({"Create_Monster", {Level, DungeonNum}});
    const Int32 result = Next(createMonsterResults);
    if (result == 0) return nullptr;
    auto m = std::make_shared<clsMonster>();
    m->SetMonsterNum(result);
    if (result == -2) return m;
    m->SetLevel(Level);
    m->SetMonsterName(QStringLiteral("Random"));
    m->SetHitPointsMax(50);
    m->SetHitpoints(50);
    return m;
}

// The failing set is checked first, so a number in both sets yields no object. A missing number
// yields an object numbered -2 that is not added to madeByNumber. Only fully made monsters are
// recorded, as weak pointers, so Placements sees just those the map still holds.
std::shared_ptr<clsMonster> RecordingStore::Monster_Get(Int32 MonsterNum, Int16 Level) {
    calls.push_back({"Monster_Get", {MonsterNum, Level}});
    if (failingMonsters.count(MonsterNum)) return nullptr;
    auto m = std::make_shared<clsMonster>();
    if (missingMonsters.count(MonsterNum)) {
        m->SetMonsterNum(-2);
        return m;
    }
    m->SetMonsterNum(MonsterNum);
    m->SetMonsterClass(MonsterNum);
    m->SetLevel(Level);
    m->SetNPC(-1);
    m->SetMonsterName(QStringLiteral("Monster %1").arg(MonsterNum));
    m->SetMonsterDesc(QStringLiteral("Desc %1.").arg(MonsterNum));
    m->SetHitPointsMax(100);
    m->SetHitpoints(100);
    madeByNumber.push_back(m);
    return m;
}

// The call is recorded before the throw, so a test can still see the arguments of the call that
// raised.
std::shared_ptr<clsItem> RecordingStore::Create_Item(Int16 LowerLevel, Int16 UpperLevel, Int16 MagicPercent,
                                                     Int16 CatNum) {
    calls.push_back({"Create_Item", {LowerLevel, UpperLevel, MagicPercent, CatNum}});
    if (throwOnCreateItem) throw BMError::Overflow();
    const Int32 result = Next(createItemResults);
    if (result == 0) return nullptr;
    auto item = std::make_shared<clsItem>();
    item->SetItemNum(result);
    // Only -1 results get a type, counted from 5001 upward, so the first such item has type 5001
    // and the second 5002. A different scripted value keeps that number as ItemNum and gets no
    // type.
    if (result == -1) item->SetTypeNum(5000 + ++itemsMade_);
    return item;
}

// Suffix and prefix are only recorded; the item gets ItemNum -3 and the requested type, or is not
// made at all when its type is in missingTemplates.
std::shared_ptr<clsItem> RecordingStore::Item_Make(Int32 TypeNum, Int32 SuffixNum, Int32 PrefixNum) {
    calls.push_back({"Item_Make", {TypeNum, SuffixNum, PrefixNum}});
    if (missingTemplates.count(TypeNum)) return nullptr;
    auto item = std::make_shared<clsItem>();
    item->SetItemNum(-3);
    item->SetTypeNum(TypeNum);
    return item;
}

// Keeps the matching calls in the order they were made.
std::vector<StoreCall> RecordingStore::CallsOf(const std::string& what) const {
    std::vector<StoreCall> out;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(out),
                 [&](const StoreCall& c) { return c.what == what; });
    return out;
}

// Slot 0 stays null, so a map built only this way fails Check_Map at room 0. Each room's number
// equals its index, and none has exits.
void Make_Empty_Rooms(Int16 n) {
    RoomCount = n;
    MapRooms.assign(static_cast<std::size_t>(n) + 1, nullptr);
    for (int i = 1; i <= n; ++i) {
        MapRooms[static_cast<std::size_t>(i)] = std::make_shared<clsRoom>();
        MapRooms[static_cast<std::size_t>(i)]->SetRoomNum(static_cast<Int16>(i));
    }
}

Int32 Guardian_Number(Int32 dungeon) {
    switch (dungeon) {
        case 1: return 999991;
        case 2: return 999992;
        case 3: return 999993;
        case 4: return 999994;
        case 5: return 100006;
        case 6: return 100022;
        case 7: return 0;
        default: return -1;
    }
}

// The fail lambda prefixes "room N: " to each text and uses -1 for faults of the whole map. The
// check returns early only where continuing would index past the end or compare against the wrong
// rooms.
std::vector<std::string> Check_Map(Int16 n, Int32 dungeon, bool strictGuardian) {
    std::vector<std::string> fails;
    auto fail = [&](const std::string& what, int room) {
        std::ostringstream os;
        os << "room " << room << ": " << what;
        fails.push_back(os.str());
    };
    static const QStringList compass = {QStringLiteral("North"), QStringLiteral("South"), QStringLiteral("East"),
                                        QStringLiteral("West")};

    if (RoomCount != n) fail("RoomCount is " + std::to_string(RoomCount), -1);
    // A wrong size stops the check here, because the loops below index MapRooms up to n.
    if (MapRooms.size() != static_cast<std::size_t>(n) + 1) {
        fail("MapRooms holds " + std::to_string(MapRooms.size()) + " rooms", -1);
        return fails;
    }
    // Room 0, the outside, is included; a null slot ends the check, since later steps dereference
    // every room.
    for (int i = 0; i <= n; ++i) {
        const auto& room = MapRooms[static_cast<std::size_t>(i)];
        if (!room) {
            fail("missing", i);
            return fails;
        }
        if (room->RoomNum() != i) fail("numbered " + std::to_string(room->RoomNum()), i);
    }

    const auto& outside = MapRooms[0];
    if (!outside->Description().isEmpty()) fail("outside has a description", 0);
    // The outside must have exactly one exit, named Enter, leading to room 1.
    if (outside->Exits()->Count() != 1 || outside->Exits()->ExitName(1) != QLatin1String("Enter") ||
        outside->Exits()->Get_Room(QStringLiteral("Enter")) != MapRooms[1])
        fail("outside lacks its one exit Enter to room 1", 0);
    if (outside->MonsterCount() != 0) fail("outside holds monsters", 0);
    // After a build the character is expected to stand outside, in room 0.
    if (CurrentPlayer()->Room() != outside) fail("the character is not outside", 0);

    // Rooms are numbered breadth-first when each room's children, taken in
    // room order, are exactly the next numbers in exit order.
    std::vector<Int16> parent(static_cast<std::size_t>(n) + 1, 0);
    // The number the next child must have; room 1's children start at 2.
    Int32 next = 2;
    for (int i = 1; i <= n; ++i) {
        const auto& room = MapRooms[static_cast<std::size_t>(i)];
        const auto& ex = room->Exits();
        const int count = ex->Count();
        // Room 1 has no exit back to a parent, so a one-room map needs no exits at all. Larger
        // maps allow 1 to 4 exits in every room, one of which leads back in rooms after the first.
        if (i == 1) {
            if (n >= 2 ? (count < 1 || count > 4) : count != 0) fail(std::to_string(count) + " exits", i);
        } else if (count < 1 || count > 4) {
            fail(std::to_string(count) + " exits", i);
        }
        QStringList names;
        for (int j = 1; j <= count; ++j) names << ex->ExitName(static_cast<Int16>(j));
        for (const QString& name : names)
            if (!compass.contains(name)) fail("exit named " + name.toStdString(), i);
        // Repeated names shrink the set, so a set smaller than the list means a repeat.
        if (QSet<QString>(names.begin(), names.end()).size() != names.size()) fail("exit names repeat", i);

        // Every room but room 1 keeps its last exit for the way back, so only the first count - 1
        // exits lead to children; a room with 3 exits has 2 children.
        const int children = i == 1 ? count : count - 1;
        for (int j = 1; j <= children; ++j) {
            const QString name = ex->ExitName(static_cast<Int16>(j));
            const auto child = ex->Get_Room(name);
            if (!child) {
                fail("exit " + name.toStdString() + " leads nowhere", i);
                continue;
            }
            // A child out of sequence would make every later comparison fail as well, so the check
            // stops at the first one.
            if (next > n || child != MapRooms[static_cast<std::size_t>(next)]) {
                fail("exit " + name.toStdString() + " leads to room " + std::to_string(child->RoomNum()) +
                         " instead of " + std::to_string(next),
                     i);
                return fails;
            }
            parent[static_cast<std::size_t>(next)] = static_cast<Int16>(i);
            const auto& back = child->Exits();
            // The child's last exit must lead back to this room and carry the opposite of the name
            // used to reach it, as mdlMap::Opposite_Direction gives.
            const QString backName = back->ExitName(back->Count());
            if (back->Get_Room(backName) != room) fail("last exit does not lead back", next);
            if (backName != mdlMap::Opposite_Direction(name))
                fail("exit back named " + backName.toStdString() + " after " + name.toStdString(), next);
            ++next;
        }
    }
    // When all n rooms are reached in order, next ends at n + 1; with n = 5 it ends at 6.
    if (next != n + 1) fail("only " + std::to_string(next - 1) + " rooms reached", -1);

    // Contents: random monsters (class 0) only between the village and the
    // last room, the guardian in the last room.
    const Int32 guardian = Guardian_Number(dungeon);
    for (int i = 1; i <= n; ++i) {
        const auto& room = MapRooms[static_cast<std::size_t>(i)];
        int random = 0, guardians = 0;
        for (const auto& m : room->Monster_Get_All()) {
            if (m->Room() != room) fail("a monster does not know its room", i);
            if (m->MonsterName().isEmpty()) fail("a blank monster stands here", i);
            if (m->MonsterClass() == 0) ++random;
            // Guardians are counted only in the last room of maps larger than one room. In dungeon
            // 7 the guardian number is 0, so any class-0 monster there counts as both random and
            // guardian.
            if (i == n && n != 1 && guardian >= 0 && m->MonsterClass() == guardian) {
                ++guardians;
                // In dungeons 1 to 4 the guardian must have NPC 0.
                if (dungeon <= 4 && m->NPC() != 0) fail("the guardian cannot be fought", i);
            }
        }
        if (i == 1 && random) fail("random monsters in the village", i);
        if (i == n && n != 1) {
            if (guardian == 0) {
                // Dungeon 7's guardian is itself a class-0 monster, so one class-0 monster is
                // allowed in its last room.
                if (random > 1) fail("more than the guardian of dungeon 7", i);
            } else if (random) {
                fail("random monsters in the last room", i);
            }
            // A strict check needs exactly one guardian; otherwise only more than one fails.
            if (guardian >= 0 && guardians != 1 && (strictGuardian || guardians > 1))
                fail(std::to_string(guardians) + " guardians", i);
        }
        if (i != 1 && i != n) {
            // A dead end, with only its exit back, may hold up to 11 random monsters; any other
            // middle room may hold up to 3.
            const int limit = room->Exits()->Count() == 1 ? 11 : 3;
            if (random > limit) fail(std::to_string(random) + " random monsters", i);
        }
    }
    return fails;
}
