// The rooms of a generated map: exits, descriptions, random monsters, the
// guardian of the last room, and the way in.
#include "datastore/contentcheck.h"
#include "mapgen/mapstore.h"
#include "mapgen/mdlmap.h"
#include "mapgen/mdlmap_internal.h"
#include "model/exit.h"
#include "model/item.h"
#include "model/monster.h"
#include "model/monsterlevels.h"
#include "model/msgbox.h"
#include "model/player.h"
#include "model/random.h"
#include "model/room.h"

namespace mdlMap {

namespace {

// A generator that made nothing (numbered -2, or no object after its own
// error box) leaves no trace in the map.
bool Made(const std::shared_ptr<clsMonster>& m) { return m && m->MonsterNum() != -2; }
bool Made(const std::shared_ptr<clsItem>& i) { return i && i->ItemNum() != -2; }

void Place(const std::shared_ptr<clsMonster>& monster, const std::shared_ptr<clsRoom>& room) {
    if (!Made(monster)) return;
    monster->SetRoom(room);
    room->Monster_Add(monster);
}

void Give(const std::shared_ptr<clsMonster>& monster, const std::shared_ptr<clsItem>& item) {
    if (Made(item)) monster->Add_Inventory_Item(item);
}

struct Guardian {
    monsterlevels::Made made;      // the row, at its level
    bool fights;                   // made to fight, with loot (dungeons 1 to 4)
    std::vector<Int32> templates;  // items made by template, in this order
};

// The guardians made by number: those of dungeons 1 to 4 fight and carry
// loot, those of dungeons 5 and 6 come as their rows make them. Dungeon 7's
// is a random monster of its own.
const Guardian* GuardianOf(Int32 dungeon) {
    using monsterlevels::MadeAt;
    static const Guardian guardians[] = {
        {MadeAt(999991), true, {100000, 100050}},
        {MadeAt(999992), true, {}},
        {MadeAt(999993), true, {}},
        {MadeAt(999994), true, {100051}},
        {MadeAt(100006), false, {}},
        {MadeAt(100022), false, {}},
    };
    if (dungeon < 1 || dungeon > 6) return nullptr;
    return &guardians[dungeon - 1];
}

}  // namespace

Int16 Random_Monster_Count(Int16 exitCount) {
    const double r = Rnd();
    return exitCount == 1 ? num::CInt(r * 10 + 1) : num::CInt(r * 3);
}

Int16 Random_Monster_Level(Int16 room, Int16 roomCount, Int32 dungeon) {
    const double base = 10.0 * dungeon - 9;
    const double r1 = Rnd();
    const double r2 = Rnd();
    const double b = num::Int(num::Div(10.0 * room, roomCount) + base);
    return num::CInt(b + 2 * r1 - 2 * r2);
}

void Create_Rooms(Int32 dungeon) {
    IMapStore& store = MapStore();
    const Int16 n = RoomCount;
    const auto& layout = Room_Layout();

    // Every room exists before the first exit is drawn, so each exit can
    // lead to its room. The rooms are counted in a wider type than their
    // 16-bit numbers: a count to the type's top would never end.
    for (int i = 1; i <= n; ++i) MapRooms[static_cast<std::size_t>(i)] = std::make_shared<clsRoom>();

    for (int at = 1; at <= n; ++at) {
        const Int16 i = static_cast<Int16>(at);
        const std::shared_ptr<clsRoom>& room = MapRooms[static_cast<std::size_t>(i)];
        const RoomLayoutRecord& rec = layout[static_cast<std::size_t>(i)];
        for (int j = 0; j < rec.ExitCount; ++j)
            room->Exits()->Add(rec.ExitNames[static_cast<std::size_t>(j)],
                               MapRooms[static_cast<std::size_t>(rec.Targets[static_cast<std::size_t>(j)])]);

        const Int16 exits = room->Exits()->Count();
        const Int16 count = Random_Monster_Count(exits);
        room->SetRoomNum(i);
        room->SetDescription(store.Room_Generate_Desc(dungeon, exits));

        if (i != 1 && i != n) {
            for (Int16 c = 0; c < count; ++c) {
                const Int16 level = Random_Monster_Level(i, n, dungeon);
                Place(store.Create_Monster(level, dungeon), room);
            }
        }
        if (i == n && n != 1 && dungeon >= 1 && dungeon <= 7) Place(Create_Dungeon_Boss(dungeon), room);

        detail::Progress_Step();
    }

    if (n >= 1) MapRooms[1]->SetDescription(store.Room_Generate_Desc(dungeon, 5));

    Place_Special_Monsters(dungeon);

    auto outside = std::make_shared<clsRoom>();
    outside->SetRoomNum(0);
    if (n >= 1) outside->Exits()->Add(QStringLiteral("Enter"), MapRooms[1]);
    MapRooms[0] = outside;

    CurrentPlayer()->SetRoom(outside);

    detail::Progress_Done();
    if (const auto& show = detail::Show_Adventure_Window()) show();
}

std::shared_ptr<clsMonster> Create_Dungeon_Boss(Int32 dungeon) {
    try {
        IMapStore& store = MapStore();
        const Guardian* g = GuardianOf(dungeon);
        if (g && !g->fights) return store.Monster_Get(g->made.row, g->made.level);
        if (g) {
            auto guardian = store.Monster_Get(g->made.row, g->made.level);
            if (!Made(guardian)) return guardian;
            guardian->SetNPC(0);
            const int x = Roll(100);
            const int loot = x < 50 ? 1 : 2;
            for (int i = 0; i < loot; ++i) Give(guardian, store.Create_Item(1, guardian->Level(), 90, -1));
            for (Int32 type : g->templates) Give(guardian, store.Item_Make(type, 1, 1));
            return guardian;
        }
        return store.Create_Monster(1, num::CLng(dungeon));
    } catch (const BMError& e) {
        ErrorBox(e, ErrorText::NumberDescription, QStringLiteral("Error creating Monster, "));
        return nullptr;
    }
}

namespace detail {
void AddGuardianNeeds(std::vector<contentcheck::NeededRow>& out) {
    for (Int32 d = 1; d <= 6; ++d) {
        const Guardian* g = GuardianOf(d);
        const QString whose = QStringLiteral("the guardian of dungeon %1").arg(d);
        out.push_back(NeededMonster(g->made.row, whose));
        for (Int32 type : g->templates) out.push_back(NeededItem(type, QStringLiteral("an item of ") + whose));
    }
}
}  // namespace detail

}  // namespace mdlMap
