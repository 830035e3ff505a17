// Each dungeon's quest chain walked end to end over the game's own content:
// the player talks and gives, picks up what is dropped and slays what is
// called up. A walk fails when the content lacks a character, an item or a
// creature a script needs.
#include "npc_env.h"

#include <functional>

using namespace npcfx;

namespace {

struct Act {
    enum Kind { Meet, Have, Talk, Give, Slay } kind;
    Int32 a = 0;  // Meet/Talk: the class; Have/Give: the item type; Slay: the type the creature carries
    Int32 b = 0;  // Give: the class
};
Act Meet(Int32 cls) { return {Act::Meet, cls}; }
Act Have(Int32 type) { return {Act::Have, type}; }
Act Talk(Int32 cls) { return {Act::Talk, cls}; }
Act Give(Int32 type, Int32 cls) { return {Act::Give, type, cls}; }
Act Slay(Int32 carried) { return {Act::Slay, carried}; }

struct Walk {
    const char* name;
    std::vector<Act> acts;
    std::vector<Int32> endsCarrying;
    std::function<void(World&)> check;
};

class Walker {
public:
    explicit Walker(World& w) : w_(w) {}

    void Run(const Act& act) {
        switch (act.kind) {
        case Act::Meet:
            npcs_[act.a] = w_.Npc(act.a);
            break;
        case Act::Have:
            w_.Carry(act.a);
            break;
        case Act::Talk:
            w_.Talk(Npc(act.a));
            PickUp();
            break;
        case Act::Give: {
            const auto item = w_.player->Find_Inventory_Item_Type(act.a);
            ASSERT_EQ(item->TypeNum(), act.a) << "not carried: " << act.a;
            const Int32 num = item->ItemNum();
            w_.Give(num, Npc(act.b));
            EXPECT_EQ(w_.player->Find_Inventory_Item(num)->ItemNum(), -1)
                << act.b << " did not take " << act.a << ": " << w_.NewLines().join(" | ").toStdString();
            PickUp();
            break;
        }
        case Act::Slay: {
            std::shared_ptr<clsMonster> found;
            for (const auto& r : MapRooms)
                for (const auto& m : r->Monster_Get_All())
                    for (const auto& it : m->Get_All_Inventory_Item())
                        if (it->TypeNum() == act.a) found = m;
            ASSERT_TRUE(found) << "no creature carries " << act.a;
            for (const auto& it : found->Get_All_Inventory_Item()) {
                found->Remove_Inventory_Item(it->ItemNum());
                Inventory().Add_Player_Item(it);
            }
            found->Death();
            w_.core.Fill_Room_Monsters(w_.Here());
            break;
        }
        }
    }

private:
    std::shared_ptr<clsMonster> Npc(Int32 cls) {
        if (!npcs_.count(cls) || !npcs_[cls]->Room()) {
            // Called up by a script somewhere on the map: the player walks there.
            for (const auto& r : MapRooms)
                for (const auto& m : r->Monster_Get_All())
                    if (m->MonsterClass() == cls) npcs_[cls] = m;
        }
        const auto npc = npcs_[cls];
        EXPECT_TRUE(npc) << "no character of class " << cls;
        if (npc && npc->Room() != w_.Here()) {
            w_.player->SetRoom(npc->Room());
            w_.core.Fill_Room_Monsters(w_.Here());
        }
        return npc;
    }
    void PickUp() {
        for (const auto& it : w_.Here()->Item_Get_All()) {
            w_.Here()->Item_Remove(it->ItemNum());
            Inventory().Add_Player_Item(it);
        }
        w_.core.Fill_Room_Items(w_.Here());
    }

    World& w_;
    std::map<Int32, std::shared_ptr<clsMonster>> npcs_;
};

bool Hostile(World& w, Int32 cls) {
    for (const auto& r : MapRooms)
        for (const auto& m : r->Monster_Get_All())
            if (m->MonsterClass() == cls) return m->NPC() == 0;
    (void)w;
    return false;
}

bool ClassPresent(Int32 cls) {
    for (const auto& r : MapRooms)
        for (const auto& m : r->Monster_Get_All())
            if (m->MonsterClass() == cls) return true;
    return false;
}

bool Present(const QString& name) {
    for (const auto& r : MapRooms)
        for (const auto& m : r->Monster_Get_All())
            if (m->MonsterName() == name) return true;
    return false;
}

}  // namespace

TEST(QuestWalks, EveryDungeonsChainRunsOverTheShippedContent) {
    const Walk walks[] = {
        {"dungeon 1: the castle kitchen and the orc feud",
         {Meet(100039), Meet(100040), Meet(100041), Meet(100043), Meet(100044), Meet(100045), Meet(100042),
          Meet(100000), Meet(100015), Have(100175), Give(100175, 100039), Have(100173), Give(100173, 100040),
          Give(100174, 100041), Have(100228), Give(100228, 100043), Give(100229, 100044), Give(100230, 100045),
          Give(100233, 100043), Have(100235), Give(100235, 100042), Have(100046), Give(100046, 100000),
          Have(100131), Give(100131, 100015), Have(100130), Give(100130, 100015)},
         {100176, 100232, 100012, 100138, 100137},
         [](World& w) {
             EXPECT_TRUE(Hostile(w, 100041));
             EXPECT_TRUE(Hostile(w, 100043));
             EXPECT_TRUE(Present(QStringLiteral("Gorgresh, the fire chosen")));
             EXPECT_GE(w.player->Gold(), 1000);
         }},
        {"dungeon 2: the crystal and the Dirge, Trall's trades",
         {Meet(100004), Meet(100003), Meet(100002), Meet(100005), Have(100048), Give(100048, 100004),
          Give(100047, 100003), Give(100049, 100002), Have(100050), Give(100050, 100005), Have(100054),
          Give(100054, 100005), Meet(100078), Talk(100078), Talk(100079), Give(100270, 100078)},
         {100037, 100059}, nullptr},
        {"dungeon 3: Trak, the root and the Great Oak",
         {Meet(100007), Meet(100002), Meet(100008), Meet(100087), Have(100061), Give(100061, 100007), Slay(100062),
          Give(100062, 100002), Have(100060), Give(100060, 100008), Have(100295), Give(100295, 100087)},
         {},
         [](World& w) {
             EXPECT_EQ(w.core.EventState, 31);
             EXPECT_FALSE(ClassPresent(100008));
         }},
        {"dungeon 4 and 5: the sleeping jailer, the cup, the shield and the well",
         {Meet(100020), Meet(100021), Meet(100018), Meet(100006), Meet(100047), Have(100145), Give(100145, 100020),
          Give(100146, 100021), Give(100147, 100018), Have(100051), Give(100051, 100006), Have(100071),
          Give(100071, 100047)},
         {100148},
         [](World& w) {
             EXPECT_TRUE(Present(QStringLiteral("Sleestak, Guardian of the Spring")));
             EXPECT_GE(w.player->Gold(), 10000);
         }},
        {"dungeon 6: the treasure hunter, the sceptre, the altar and the mirror",
         {Meet(100025), Meet(100014), Meet(100024), Meet(100022), Have(100059), Give(100059, 100025), Slay(100162),
          Give(100162, 100014), Give(100163, 100024), Slay(100164), Give(100164, 100022)},
         {},
         [](World&) { EXPECT_TRUE(Present(QStringLiteral("The Lich King Hilman"))); }},
        {"dungeon 7: the maze",
         {Meet(100030), Meet(100029), Meet(100027), Meet(100032), Meet(100026), Meet(100033), Meet(100028),
          Have(100132), Give(100132, 100030), Give(100168, 100029), Slay(100167), Give(100167, 100027),
          Give(100169, 100032), Give(100165, 100026), Give(100170, 100033), Give(100166, 100028)},
         {},
         [](World&) { EXPECT_TRUE(Present(QStringLiteral("Arch Mage Talmok"))); }},
        {"dungeon 8: the squigs, the recipe, the papers and the cup",
         {Meet(100052), Meet(100058), Meet(100054), Meet(100055), Meet(100080), Meet(100082), Meet(100083),
          Meet(100084), Talk(100052), Slay(100255), Give(100255, 100052), Slay(100257), Talk(100058),
          Slay(100260), Give(100260, 100058), Slay(100261), Give(100261, 100058), Slay(100262),
          Give(100262, 100058), Slay(100263), Give(100263, 100058), Slay(100264), Give(100264, 100058),
          Have(100258), Give(100258, 100054), Talk(100056), Give(100259, 100055), Have(100148),
          Give(100148, 100080), Have(100286), Give(100286, 100082), Give(100287, 100083), Give(100289, 100084),
          Have(100290), Give(100290, 100080), Have(100292), Give(100292, 100080), Meet(100065), Talk(100065),
          Slay(100268), Slay(100267)},
         {100256, 100257, 100253, 100265, 100285, 100288, 100291, 100267, 100268},
         [](World& w) {
             EXPECT_EQ(w.core.EventState, 82);
             EXPECT_TRUE(Hostile(w, 100084));
             EXPECT_EQ(w.player->GuildExp(), 100000);
         }},
    };
    for (const Walk& walk : walks) {
        SCOPED_TRACE(walk.name);
        World w(true, 12);
        Walker walker(w);
        for (const Act& act : walk.acts) {
            walker.Run(act);
            if (testing::Test::HasFatalFailure()) return;
        }
        for (Int32 type : walk.endsCarrying) EXPECT_TRUE(w.Carries(type)) << type;
        if (walk.check) walk.check(w);
    }
}

TEST(QuestWalks, TheShippedContentHasEveryCharacterItemAndCreatureTheScriptsName) {
    World w(true);
    EXPECT_EQ(story::Give_Scripts().size(), 42u);
    EXPECT_EQ(story::Talk_Scripts().size(), 15u);
    std::vector<Int32> classes, rows, types;
    auto collect = [&](const story::NpcSteps& steps) {
        for (const story::NpcStep& s : steps) {
            if (s.kind == story::NpcStep::Make && s.number != 0) types.push_back(s.number);
            if (s.kind == story::NpcStep::Spawn) {
                rows.push_back(s.spawn.row);
                if (s.spawn.carries) types.push_back(s.spawn.carries);
            }
        }
    };
    for (const auto& g : story::Give_Scripts()) {
        classes.push_back(g.monsterClass);
        for (const auto& r : g.rows) {
            collect(r.steps);
            for (Int32 t = r.firstType; t != 0 && t <= r.lastType; ++t) types.push_back(t);
        }
    }
    for (const auto& t : story::Talk_Scripts()) {
        classes.push_back(t.monsterClass);
        for (const auto& r : t.rows) collect(r.steps);
    }
    for (Int32 c : classes) EXPECT_NE(w.db.Monster_Get(c, 10)->MonsterNum(), -2) << "character " << c;
    for (Int32 r : rows) EXPECT_NE(w.db.Monster_Get(r, 95)->MonsterNum(), -2) << "creature " << r;
    for (Int32 t : types) EXPECT_TRUE(w.db.Item_Make(t, 1, 1)) << "item " << t;
}
