/*
 * Builds the world the named characters' tests play in. World opens a fixture data file, either
 * SmallContent or the shipped content, installs EndlessRandom as the random source and the test
 * colours, makes a test character and a map of the given number of rooms, puts the character in
 * room 1, then resets the core's controls and services and installs the town rules and the
 * character scripts. Later helpers act only through the core's controls: Select picks list entries
 * by their item data, Give and Talk fire the button clicks, and NewLog reads what was logged after
 * the last ClearLog. The destructor puts back the process-wide state Start changed: services,
 * inventory hooks, current player, rooms and random source.
 */
#pragma once
// The named characters' tests: a data file (small, or the game's own
// content), a character in room 1 of a map of N rooms, an adventure core
// with the town's and the characters' scripts installed, and helpers that
// talk and give as the player's buttons do.
#include "support/test_world.h"
#include "adventure/adventurecore.h"
#include "adventure/services.h"
#include "datastore/bmdb.h"
#include "model/globals.h"
#include "model/item.h"
#include "model/monster.h"
#include "model/player.h"
#include "model/random.h"
#include "model/room.h"
#include "model/variantconv.h"
#include "story/npcscripts.h"
#include "story_fixture.h"
#include "support/content_text.h"
#include "support/fixture_db.h"
#include "support/qt_print.h"
#include "support/scripted_boxes.h"
#include "town/townservices.h"
#include "town/inventory.h"

#include <gtest/gtest.h>
#include <QMap>
#include <QStringList>
#include <optional>

namespace npcfx {

// Start assigns DropCol and GetCol to the drop and pick-up colours, so tests can compare logged
// colours against these constants.
constexpr Int32 White = 0xFFFFFF;
constexpr Int32 Green = 0xFF00;
constexpr Int32 DropCol = 0x00FFFF;
constexpr Int32 GetCol = 0x00FF80;

// Builds one creature record of "key: value" lines; the name fills both the name and the
// description, NPC is True or False, and a Talk line is added only for a non-empty talk; the blank
// line at the end separates records.
inline QString Monster(int num, const QString& name, bool npc, const QString& talk = {}) {
    QString s = QStringLiteral(
                    "Monster_Num: %1\nMonster_Name: %2\nMonster_Desc: A %2.\nNPC: %3\nAggro: 0\nAC: 3\n"
                    "Attack: 5\nDamage: 4\nAttack_Speed: 1\nHP: 10\nExp: 10\nGold: 0\nEffect: 0\nAmount: 0\n"
                    "Percent_Effect: 0\nLootDrop: 0\nlootpercent: 0\n")
                    .arg(num)
                    .arg(name, npc ? QStringLiteral("True") : QStringLiteral("False"));
    if (!talk.isEmpty()) s += QStringLiteral("Talk: %1\n").arg(talk);
    return s + QLatin1Char('\n');
}

// A small content: the templates and creatures the contract tests use, and
// the game's own scripts of the characters. Template 100138 (Memmex's work
// for hide 100131) is missing on purpose.
inline QMap<QString, QString> SmallContent() {
    // Each type becomes an item record through ItemTypeText; type 101 alone gets 1, 1 and 8 in the
    // third, fourth and sixth fields where the others get 0, 999 and 0, and 100053 alone gets 35
    // in the fifth.
    const std::pair<int, const char*> types[] = {
        {100131, "Wolf Hide"},  {100132, "Bear Hide"},   {100139, "Bear Vest"},    {100053, "Rare Coin"},
        {100060, "Oak Root"},   {100295, "Gnome Map"},   {100174, "Bowl of Soup"}, {100229, "Smeared Note"},
        {100230, "Sealed Scroll"}, {100232, "Ear"},      {100233, "Knife"},        {100170, "Ball of Light"},
        {100166, "Sapphire"},   {100046, "Rune Stones"}, {100012, "Ioun Stone"},   {100062, "Root"},
        {100061, "Vial"},       {100260, "Green Squigs"}, {100261, "Blue Bucca Guts"}, {100262, "Imp Scales"},
        {100263, "Crocodile Teeth"}, {100264, "Scarab Abdomen"}, {100253, "Stained Page"}, {100265, "Lucky Coin"},
        {100255, "Red Squig"},  {100256, "Locker Key"},  {100257, "Large Locker"}, {100051, "Vial of Light"},
        {100064, "Holy Symbol"}, {100013, "Pinco's Gift"}, {100250, "Book of Eternals"}, {100259, "Papers"}, {100247, "Albino Hide"}, {100165, "Emerald"}, {100071, "Parcel"},
        {100059, "Ring"}, {100162, "Golden Sceptre"},
        {101, "Club"},
    };
    QString items;
    for (const auto& [num, name] : types)
        items += contenttext::ItemTypeText({num, QString::fromUtf8(name), num == 101 ? 1 : 0, num == 101 ? 1 : 999,
                                            num == 100053 ? 35 : 0, num == 101 ? 8 : 0, false, 1, 1, 0, 0, 0, {}}) +
                 QLatin1Char('\n');
    // Creatures flagged true are named characters and get the talk "Hello."; the others get no
    // Talk line.
    const std::tuple<int, const char*, bool> ms[] = {
        {100000, "Thorkin", true},   {100005, "Trall", true},     {100015, "Memmex", true},
        {100041, "Vargo", true},     {100044, "Gorgresh", true},  {100045, "Moresh", true},
        {100008, "Great Oak", true}, {100087, "Gnome", true},     {100033, "Black Void", true},
        {100007, "Stranger", true},  {100011, "Trak", false},     {100058, "Gygash", true},
        {100052, "Collector", true}, {100013, "Pinco", true},     {100051, "Keeper", true},
        {100048, "Hemmo", true},     {100050, "Geezeek", true},   {100001, "Plamino", true},
        {100056, "Fergetty", true},  {100006, "Well", true},      {100022, "Mirror", true},
        {100028, "Statue", true},    {100014, "Lyun", true},      {100084, "Wolfman", true}, {100026, "Floating Mask", true}, {100047, "Tessaly", true},
        {100025, "Treasure Hunter", true}, {94, "Zombie", false},
        {68, "Displacer Beast", false}, {149, "Squig", false},   {145, "Bucca", false},
        {143, "Fire Imp", false},    {136, "Crocodile", false},   {137, "Demon Scarab", false},
        {139, "Trog", false},        {500, "Rat", false},
    };
    QString monsters;
    for (const auto& [num, name, npc] : ms)
        monsters += Monster(num, QString::fromUtf8(name), npc, npc ? QStringLiteral("Hello.") : QString());
    // Every creature of the list is placed in dungeon 1, one row per creature in the columns form.
    QString md = QStringLiteral("@columns Monster_Num Dungeon_Num\n");
    for (const auto& [num, name, npc] : ms) md += QStringLiteral("%1 1\n").arg(num);
    // Each key names a table of the data file; the two script tables come from the game's own
    // sources, so the characters behave as shipped.
    return {{QStringLiteral("Item_Type"), items},
            {QStringLiteral("Item_Category"),
             QStringLiteral("Cat_Num: 0\nCat_Name: Miscellaneous\n\nCat_Num: 1\nCat_Name: Weapon\n")},
            {QStringLiteral("Attribute"), QStringLiteral("Att_Num: 1\nAtt_Name: none\nAtt_Desc: none\nLevel: 999\nWorth: 0\n")},
            {QStringLiteral("Stat"), QStringLiteral("@columns Stat_Num Stat_Name\n1 STR\n")},
            {QStringLiteral("Effects"), QStringLiteral("@columns Att_Num Stat_Num Value\n")},
            {QStringLiteral("Monsters"), monsters},
            {QStringLiteral("Monster_Dungeon"), md},
            {QStringLiteral("NPC_Script"), contenttext::ShippedSource(QStringLiteral("NPC_Script"))},
            {QStringLiteral("NPC_Step"), contenttext::ShippedSource(QStringLiteral("NPC_Step"))}};
}

// A random source that gives its values in turn and then 0.5 for ever.
class EndlessRandom : public IRandomSource {
public:
    // Every call counts as a draw, including those that fall back to 0.5; queued values are taken
    // from the front, so they come out in the order a test pushed them.
    float Next() override {
        ++draws;
        if (values.empty()) return 0.5f;
        const float v = values.front();
        values.erase(values.begin());
        return v;
    }
    // Reseeding is ignored so values a test queued are not lost.
    void Reseed(uint64_t) override {}
    std::vector<float> values;
    int draws = 0;
};

class World {
public:
    // fx is declared before db, so it is built first and db can bind to the file fx opens.
    explicit World(bool shipped = false, Int16 rooms = 6)
        : fx(shipped ? FixtureDb(FixtureDb::ShippedContent{}) : FixtureDb(SmallContent())), db(fx.Open()) {
        Start(rooms);
    }
    // A content of the test's own.
    World(const QMap<QString, QString>& content, Int16 rooms) : fx(content), db(fx.Open()) { Start(rooms); }
    void Start(Int16 rooms) {
        SetRandomSource(&random);
        Color_MonsterDrop = DropCol;
        Color_GetItem = GetCol;
        player = Make_Test_Character();
        CurrentPlayer() = player;
        Make_Test_Rooms(rooms);
        player->SetRoom(MapRooms[1]);
        core.Reset_Controls();
        ResetServices();
        InstallTownRules(core);
        story::InstallNpcScripts(core);
        Inventory().Fill_Inventory_Filter();
    }
    // Puts back the global state Start changed; two Worlds alive at once would share these
    // globals.
    ~World() {
        ResetServices();
        Inventory().SetCore(nullptr);
        Inventory().SetGive_Item_To_NPC({});
        CurrentPlayer() = std::make_shared<clsPlayer>();
        MapRooms.clear();
        RoomCount = 0;
        SetRandomSource(nullptr);
    }

    std::shared_ptr<clsRoom> Here() const { return player->Room(); }

    // A named character of the data file placed in a room (default: the
    // character's), listed when it is there.
    std::shared_ptr<clsMonster> Npc(Int32 cls, Int32 room = 1) {
        // A returned creature numbered -2 is treated as not found and fails the test with its
        // number.
        auto m = db.Monster_Get(cls, 10);
        EXPECT_TRUE(m && m->MonsterNum() != -2) << cls;
        // The creature is placed in the given room, but the list is refilled for the player's
        // room, so one placed elsewhere is stored without being listed.
        m->SetRoom(MapRooms[room]);
        MapRooms[room]->Monster_Add(m);
        core.Fill_Room_Monsters(Here());
        return m;
    }
    // Carries an item of the type through the store operation; its number.
    Int32 Carry(Int32 type) {
        // A type that cannot be made fails the test and yields -1 without touching the inventory.
        auto item = db.Item_Make(type, 1, 1);
        EXPECT_TRUE(item) << type;
        const Int32 n = item ? Inventory().Add_Player_Item(item) : -1;
        EXPECT_GT(n, 0) << type;
        return n;
    }
    // Chooses the item and the character in the window's lists and clicks Give.
    void Give(Int32 itemNum, const std::shared_ptr<clsMonster>& npc) {
        Select(QStringLiteral("lstInv"), itemNum);
        Select(QStringLiteral("cmbMonsters"), npc->MonsterNum());
        // Marking the log start before the click makes NewLog hold only what the click wrote.
        ClearLog();
        core.FireControl(QStringLiteral("cmdGive"), QStringLiteral("Click"));
    }
    void Talk(const std::shared_ptr<clsMonster>& npc) {
        Select(QStringLiteral("cmbMonsters"), npc->MonsterNum());
        ClearLog();
        core.FireControl(QStringLiteral("cmdTalk"), QStringLiteral("Click"));
    }
    void Select(const QString& list, Int32 data) {
        // The entry is chosen by its item data, not by its text, so names shared by two entries do
        // not matter.
        core.Controls().SetListIndex(list, core.Controls().FindItemData(list, data));
    }

    // True when the item the player finds for the type has that type.
    bool Carries(Int32 type) const { return player->Find_Inventory_Item_Type(type)->TypeNum() == type; }
    // Types on a room's floor, in order.
    static std::vector<Int32> Floor(const std::shared_ptr<clsRoom>& room) {
        std::vector<Int32> out;
        for (const auto& it : room->Item_Get_All()) out.push_back(it->TypeNum());
        return out;
    }
    // Creatures of a room by name.
    static QStringList Names(const std::shared_ptr<clsRoom>& room) {
        QStringList out;
        for (const auto& m : room->Monster_Get_All()) out << m->MonsterName();
        return out;
    }
    std::shared_ptr<clsMonster> Find(const QString& name, Int32* roomOut = nullptr) const {
        // Scans rooms in index order and returns the first creature of that name, reporting its
        // room index when asked.
        for (std::size_t r = 0; r < MapRooms.size(); ++r)
            for (const auto& m : MapRooms[r]->Monster_Get_All())
                if (m->MonsterName() == name) {
                    if (roomOut) *roomOut = static_cast<Int32>(r);
                    return m;
                }
        return nullptr;
    }
    QStringList Listed() const {
        QStringList out;
        // Controls is reached through a const_cast because Listed is const.
        const ControlModel& c = const_cast<AdventureCore&>(core).Controls();
        for (int i = 0; i < c.ListCount(QStringLiteral("cmbMonsters")); ++i) out << c.List(QStringLiteral("cmbMonsters"), i);
        return out;
    }
    Int32 StoredRows() {
        // Counts the stored item rows of player number 1.
        const QueryResult r = db.Conn().Query(QStringLiteral("SELECT COUNT(*) FROM Item WHERE Player_Num = 1"));
        return conv::CLng(r.rows[0][0]);
    }
    std::vector<Logged> NewLog() const {
        std::vector<Logged> out;
        // Copies text and colour of each log line from the mark set by ClearLog to the end.
        for (std::size_t i = log0_; i < core.LogLines().size(); ++i)
            out.push_back({core.LogLines()[i].text, core.LogLines()[i].color});
        return out;
    }
    QStringList NewLines() const {
        QStringList out;
        for (const Logged& l : NewLog()) out << l.text;
        return out;
    }
    void ClearLog() { log0_ = core.LogLines().size(); }

    FixtureDb fx;
    clsBMDB& db;
    ScriptedBoxes boxes;
    EndlessRandom random;
    std::shared_ptr<clsPlayer> player;
    AdventureCore core;

private:
    // Index of the first log line NewLog reports; it starts at 0, so before any ClearLog the whole
    // log is new.
    std::size_t log0_ = 0;
};

}  // namespace npcfx
