// The map's frame: Build_Map, the room tree and the naming of its exits.
#include "mapgen/mdlmap.h"

#include "datastore/contentcheck.h"
#include "mapgen/mapstore.h"
#include "mapgen/mdlmap_internal.h"
#include "model/exit.h"
#include "model/globals.h"
#include "model/msgbox.h"
#include "model/player.h"
#include "model/random.h"
#include "model/room.h"

#include <array>
#include <deque>

namespace mdlMap {

namespace {

const QString kNone = QStringLiteral("None");

// Generation state, valid while a map is built.
Int16 g_roomCount = 0;
std::vector<RoomLayoutRecord> g_layout;  // element 0 unused
std::deque<Int16> g_queue;
Int32 g_nextRoom = 2;

std::function<void()> g_showAdventure;
// The progress of the build under way; empty outside Build_Map.
MapProgress g_progress;

// A room has at most four slots and four names exist, so the redraw ends
// almost at once with any fair source; the bound only keeps a broken source
// from hanging the build.
constexpr int MaxDirectionDraws = 256;

QString Free_Direction(const RoomLayoutRecord& record) {
    for (int i = 0; i < MaxDirectionDraws; ++i) {
        const QString name = Random_Direction();
        if (!Exit_Name_Used(name, record)) return name;
    }
    static const std::array<QString, 4> compass = {QStringLiteral("North"), QStringLiteral("South"),
                                                   QStringLiteral("East"), QStringLiteral("West")};
    for (const QString& name : compass)
        if (!Exit_Name_Used(name, record)) return name;
    return compass[0];  // unreachable: a slot to name is itself still free
}

// The last dungeon (10): the island above the lake of magma, and the way in.
void Build_Fixed_Map() {
    RoomCount = 1;
    MapRooms.assign(2, nullptr);

    auto village = std::make_shared<clsRoom>();
    village->SetRoomNum(1);
    village->SetDescription(
        QStringLiteral("You have entered the depths of Hell. You stand on a rock island, suspended in air above ") +
        QStringLiteral("a firey lake of magma. Though the heat sears your skin, the light eminating is faint. You "
                       "cannot see beyond the ") +
        QStringLiteral("island. You can feel an evil presense if the darkness."));
    MapRooms[1] = village;

    auto outside = std::make_shared<clsRoom>();
    outside->SetRoomNum(0);
    outside->Exits()->Add(QStringLiteral("Enter"), village);
    MapRooms[0] = outside;

    CurrentPlayer()->SetRoom(outside);
}

}  // namespace

namespace detail {

void Progress_Start(int steps) {
    if (g_progress.Start) g_progress.Start(steps);
}

void Progress_Step() {
    if (g_progress.Step) g_progress.Step();
}

void Progress_Done() {
    if (g_progress.Done) g_progress.Done();
}

const std::function<void()>& Show_Adventure_Window() { return g_showAdventure; }

contentcheck::NeededRow NeededMonster(Int32 number, const QString& role) {
    return {QStringLiteral("Monsters"), QStringLiteral("Monster_Num"), number, role};
}
contentcheck::NeededRow NeededItem(Int32 type, const QString& role) {
    return {QStringLiteral("Item_Type"), QStringLiteral("Type_Num"), type, role};
}

}  // namespace detail

std::vector<contentcheck::NeededRow> NeededContent() {
    std::vector<contentcheck::NeededRow> out;
    detail::AddGuardianNeeds(out);
    detail::AddPlacementNeeds(out);
    return out;
}

void SetShowAdventureWindow(std::function<void()> show) { g_showAdventure = std::move(show); }

void Build_Map(Int32 dungeon, const MapProgress& progress) {
    if (dungeon == LastDungeon) {
        Build_Fixed_Map();
        return;
    }

    IMapStore& store = MapStore();
    // The store tells each failed monster or item in a box of its own: an
    // error that every monster of the map meets is told once, and the map
    // is built with what could be made.
    BoxWatch oneBox(1);
    store.Begin_Build();
    g_progress = progress;
    struct EndBuild {
        IMapStore& store;
        ~EndBuild() {
            g_progress = {};
            store.End_Build();
        }
    } endBuild{store};

    Int16 n = store.Dungeon_Get_Rooms(num::CInt(dungeon));
    // A dungeon without a row, or with no rooms stored, still needs its
    // village for the character to enter: it becomes the village alone.
    if (n < 1) n = 1;
    RoomCount = n;
    MapRooms.assign(static_cast<std::size_t>(n) + 1, nullptr);

    detail::Progress_Start(2 * n);

    Start_Layout(n);
    Generate_Room_Tree();
    Assign_Exit_Directions();
    Create_Rooms(dungeon);
}

void Start_Layout(Int16 roomCount) {
    g_roomCount = roomCount < 0 ? Int16(0) : roomCount;
    g_layout.assign(static_cast<std::size_t>(g_roomCount) + 1, RoomLayoutRecord{});
    g_queue.clear();
    g_nextRoom = 2;
}

const std::vector<RoomLayoutRecord>& Room_Layout() { return g_layout; }
Int32 NextRoom() { return g_nextRoom; }

void Generate_Room_Tree() {
    g_queue.clear();
    if (g_roomCount < 1) return;
    g_queue.push_back(1);
    while (!g_queue.empty()) {
        const Int16 room = g_queue.front();
        g_queue.pop_front();
        Generate_Room_Links(room);
        detail::Progress_Step();
    }
}

void Generate_Room_Links(Int16 room) {
    RoomLayoutRecord& rec = g_layout.at(static_cast<std::size_t>(room));
    const bool root = rec.Parent == -1;
    const int lo = root ? 1 : 2;
    int k = static_cast<int>(num::Int(static_cast<double>(Rnd()) * (5 - lo) + lo));

    const Int32 left = g_roomCount - g_nextRoom + 1;
    if (g_nextRoom > g_roomCount) {
        // No room left: a dead end back to its parent. The village of a map
        // of one room has nowhere to lead at all.
        k = root ? 0 : 1;
    } else if (!root && k > left) {
        k = left + 1;
    } else if (root && k > left) {
        k = left;
    }

    rec.ExitCount = static_cast<Int16>(k);
    rec.Targets.assign(static_cast<std::size_t>(k), 0);
    rec.ExitNames.assign(static_cast<std::size_t>(k), kNone);

    const int children = root ? k : k - 1;
    for (int j = 0; j < children; ++j) {
        const Int16 child = static_cast<Int16>(g_nextRoom + j);
        rec.Targets[static_cast<std::size_t>(j)] = child;
        g_layout[static_cast<std::size_t>(child)].Parent = room;
        g_queue.push_back(child);
    }
    if (!root) rec.Targets[static_cast<std::size_t>(k - 1)] = rec.Parent;
    g_nextRoom += children;
}

void Assign_Exit_Directions() {
    g_queue.clear();
    if (g_roomCount < 1) return;
    g_queue.push_back(1);
    while (!g_queue.empty()) {
        const Int16 r = g_queue.front();
        g_queue.pop_front();
        RoomLayoutRecord& rec = g_layout[static_cast<std::size_t>(r)];
        if (rec.Done) continue;
        for (int j = 0; j < rec.ExitCount; ++j) {
            if (rec.ExitNames[static_cast<std::size_t>(j)] != kNone) continue;
            const QString name = Free_Direction(rec);
            rec.ExitNames[static_cast<std::size_t>(j)] = name;
            const Int16 t = rec.Targets[static_cast<std::size_t>(j)];
            RoomLayoutRecord& target = g_layout[static_cast<std::size_t>(t)];
            target.ExitNames[static_cast<std::size_t>(target.ExitCount - 1)] = Opposite_Direction(name);
            g_queue.push_back(t);
        }
        rec.Done = -1;
    }
}

QString Random_Direction() {
    const int x = Roll(16);
    if (x <= 4) return QStringLiteral("North");
    if (x <= 8) return QStringLiteral("South");
    if (x <= 12) return QStringLiteral("East");
    return QStringLiteral("West");
}

QString Opposite_Direction(const QString& name) {
    static const std::array<std::pair<const char*, const char*>, 8> opposites = {{
        {"North", "South"},
        {"South", "North"},
        {"East", "West"},
        {"West", "East"},
        {"Up", "Down"},
        {"Down", "Up"},
        {"Climb Up", "Climb Down"},
        {"Climb Down", "Climb Up"},
    }};
    for (const auto& [from, to] : opposites)
        if (name == QLatin1String(from)) return QString::fromLatin1(to);
    return QString();
}

Int16 Exit_Name_Used(const QString& name, const RoomLayoutRecord& record) {
    for (int j = 0; j < record.ExitCount && j < static_cast<int>(record.ExitNames.size()); ++j)
        if (record.ExitNames[static_cast<std::size_t>(j)] == name) return num::True;
    return num::False;
}

}  // namespace mdlMap

void ResetMapgenState() {
    mdlMap::Start_Layout(0);
    mdlMap::SetShowAdventureWindow({});
    SetMapStore(nullptr);
}
