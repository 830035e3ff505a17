// A driver that plays Gygash's recipe in the real adventure window of
// dungeon 8: the player talks to him, hunts each ingredient, picks it up and
// gives it, until the page and the lucky coin lie on the floor. The pictures
// go into the folder BM_NPC_SHOTS names.
#include "model/item.h"
#include "model/monster.h"
#include "model/room.h"
#include "story/storyservices.h"
#include "support/adventure_show.h"
#include "town/installtown.h"

namespace {

class NpcShow : public AdventureShow {
protected:
    void SetUp() override {
        StartShow("BM_NPC_SHOTS");
        Play(ShowHero(90, 8));
        InstallTownServices();
        InstallStoryServices();
        OpenWindow(8);
        QApplication::processEvents();
    }

    // The driver keeps the hero alive.
    void Tick() {
        if (hero->Hitpoints() < hero->HitPointsMax() / 2) hero->SetHitpoints(hero->HitPointsMax());
        AdventureShow::Tick();
    }
    void GoTo(const std::shared_ptr<clsRoom>& room) {
        hero->SetRoom(room);
        core.Show_Room();
        QApplication::processEvents();
    }
    void Choose(const QString& list, Int32 data) {
        for (int i = 0; i < core.Controls().ListCount(list); ++i)
            if (core.Controls().ItemData(list, i) == data) core.Controls().SetListIndex(list, i);
    }
    void Click(const char* button) {
        core.FireControl(QString::fromUtf8(button), QStringLiteral("Click"));
        QApplication::processEvents();
    }
    // Fights until the room holds no foe; the driver shortens each fight.
    void ClearRoom() {
        for (int i = 0; i < 60; ++i) {
            std::shared_ptr<clsMonster> foe;
            for (const auto& m : hero->Room()->Monster_Get_All())
                if (m->NPC() == 0) foe = m;
            if (!foe && hero->Monster()->MonsterNum() == -1) return;
            if (!foe) {  // the last blow lands; the clock ends the fight
                Tick();
                continue;
            }
            if (hero->Monster()->MonsterNum() == -1) {
                Choose(QStringLiteral("cmbMonsters"), foe->MonsterNum());
                Click("cmdAttack");
            }
            if (foe->Hitpoints() > 1) foe->SetHitpoints(1);
            Tick();
        }
    }
    std::shared_ptr<clsMonster> Carrying(Int32 type) {
        for (const auto& r : MapRooms)
            for (const auto& m : r->Monster_Get_All())
                for (const auto& it : m->Get_All_Inventory_Item())
                    if (it->TypeNum() == type) return m;
        return nullptr;
    }
};

TEST_F(NpcShow, GygashsRecipeIsCookedByTalkingAndGiving) {
    std::shared_ptr<clsMonster> gygash;
    for (const auto& r : MapRooms)
        for (const auto& m : r->Monster_Get_All())
            if (m->MonsterClass() == 100058) gygash = m;
    if (!gygash) {  // the map left him out this time: he waits in room 2
        gygash = GameDB->Monster_Get(100058, 60);
        gygash->SetRoom(MapRooms[2]);
        MapRooms[2]->Monster_Add(gygash);
    }
    GoTo(gygash->Room());
    ClearRoom();
    Choose(QStringLiteral("cmbMonsters"), gygash->MonsterNum());
    Click("cmdTalk");
    Shot(QStringLiteral("01-gygash-asks-for-green-squigs"));
    ASSERT_EQ(gygash->MonsterVar(), 1);

    const Int32 ingredients[] = {100260, 100261, 100262, 100263, 100264};
    int n = 0;
    for (Int32 type : ingredients) {
        const auto carrier = Carrying(type);
        ASSERT_TRUE(carrier) << type;
        GoTo(carrier->Room());
        if (n == 1) Shot(QStringLiteral("02-the-blue-bucca"));
        ClearRoom();
        Click("cmdGetAll");
        ASSERT_EQ(hero->Find_Inventory_Item_Type(type)->TypeNum(), type);
        GoTo(gygash->Room());
        ClearRoom();
        core.Controls().SetValue(QStringLiteral("TabMain"), 1);
        Choose(QStringLiteral("lstInv"), hero->Find_Inventory_Item_Type(type)->ItemNum());
        Choose(QStringLiteral("cmbMonsters"), gygash->MonsterNum());
        Click("cmdGive");
        if (n == 0) Shot(QStringLiteral("03-squigs-given-bucca-wanted"));
        EXPECT_EQ(gygash->MonsterVar(), 2 + n);
        ++n;
    }
    Shot(QStringLiteral("04-recipe-done-page-and-coin-dropped"));
    Click("cmdGetAll");
    Click("cmdTalk");
    Shot(QStringLiteral("05-page-and-coin-picked-up-gygash-busy"));
    EXPECT_EQ(hero->Find_Inventory_Item_Type(100253)->TypeNum(), 100253);
    EXPECT_EQ(hero->Find_Inventory_Item_Type(100265)->TypeNum(), 100265);
}

}  // namespace
