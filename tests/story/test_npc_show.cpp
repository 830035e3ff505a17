// A driver that plays Gygash's recipe in the real adventure window of
// dungeon 8: the player talks to him, hunts each ingredient, picks it up and
// gives it, until the page and the lucky coin lie on the floor. The pictures
// go into the folder BM_NPC_SHOTS names, else into a temporary one (run it
// under a virtual display with QT_QPA_PLATFORM=xcb to see real windows).
// The test is the clock: the window's own never ticks.
#include "adventure/adventurecore.h"
#include "adventure/openadventure.h"
#include "adventure/services.h"
#include "datastore/bmdb.h"
#include "model/globals.h"
#include "model/item.h"
#include "model/monster.h"
#include "model/player.h"
#include "model/room.h"
#include "shell/mdlmain.h"
#include "story/storyservices.h"
#include "story_fixture.h"
#include "support/scripted_boxes.h"
#include "town/installtown.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class NpcShow : public ::testing::Test {
protected:
    void SetUp() override {
        shots = qEnvironmentVariable("BM_NPC_SHOTS");
        if (shots.isEmpty()) shots = scratch.path();
        QDir().mkpath(shots);
        shipped = std::make_unique<ShippedGameDB>();
        mdlMain::Set_Default_Display();
        hero = std::make_shared<clsPlayer>();
        hero->SetPlayerName(QStringLiteral("Aldric"));
        hero->SetRace(1);
        hero->SetSex(1);
        hero->SetLevel(90);
        hero->SetStren(90);
        hero->SetCon(90);
        hero->SetIntel(80);
        hero->SetWisdom(80);
        hero->SetDex(85);
        hero->SetHitPointsMax(30000);
        hero->SetHitpoints(30000);
        hero->SetDUNGEON(8);
        hero->SetPlayerNum(shipped->Db().Player_Update(hero));
        CurrentPlayer() = hero;
        InstallTownServices();
        InstallStoryServices();
        window = OpenAdventureWindow(8);
        ASSERT_TRUE(window);
        window->move(0, 0);
        core.Controls().SetEnabled(QStringLiteral("Timer"), false);
        QApplication::processEvents();
    }
    void TearDown() override {
        if (window) window->close();
        QApplication::processEvents();
        shipped.reset();
    }

    void Shot(const QString& name) {
        QApplication::processEvents();
        QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(shots).filePath(name + QStringLiteral(".png")));
    }
    void Tick() {
        if (hero->Hitpoints() < hero->HitPointsMax() / 2) hero->SetHitpoints(hero->HitPointsMax());
        core.Timer_Timer();
        QApplication::processEvents();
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

    QTemporaryDir scratch;
    RepeatableRandom dice;
    QString shots;
    std::unique_ptr<ShippedGameDB> shipped;
    ScriptedBoxes boxes;
    std::shared_ptr<clsPlayer> hero;
    QWidget* window = nullptr;
    AdventureCore& core = Adventure();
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
