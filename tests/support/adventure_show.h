#pragma once
// What the drivers that play the game's own content in the real adventure
// window share. The pictures go into the folder a variable names, else into
// a temporary one (run them under a virtual display with QT_QPA_PLATFORM=xcb
// to see real windows). The test is the clock: the window's own never ticks,
// so the play is the same on any machine.
#include "adventure/adventurecore.h"
#include "adventure/openadventure.h"
#include "adventure/services.h"
#include "datastore/bmdb.h"
#include "model/globals.h"
#include "model/player.h"
#include "model/random.h"
#include "shell/mdlmain.h"
#include "support/fixture_db.h"
#include "support/scripted_boxes.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

// The game's own generator from its fixed start, never re-seeded from the
// clock: a driver over the shipped content builds the same maps and fights
// the same fights on every run.
class RepeatableRandom : public DefaultRandomSource {
public:
    RepeatableRandom() { SetRandomSource(this); }
    ~RepeatableRandom() override { SetRandomSource(nullptr); }
    void Reseed(uint64_t) override {}
};

class AdventureShow : public ::testing::Test {
protected:
    // The pictures' folder (shotsVariable names it), the game's content and
    // the default display settings.
    void StartShow(const char* shotsVariable) {
        shots = qEnvironmentVariable(shotsVariable);
        if (shots.isEmpty()) shots = scratch.path();
        QDir().mkpath(shots);
        shipped.Open();
        mdlMain::Set_Default_Display();
    }
    // A strong hero of the dungeon, not yet stored.
    static std::shared_ptr<clsPlayer> ShowHero(Int16 level, Int16 dungeon) {
        auto h = std::make_shared<clsPlayer>();
        h->SetPlayerName(QStringLiteral("Aldric"));
        h->SetRace(1);
        h->SetSex(1);
        h->SetLevel(level);
        h->SetStren(90);
        h->SetCon(90);
        h->SetIntel(80);
        h->SetWisdom(80);
        h->SetDex(85);
        h->SetHitPointsMax(30000);
        h->SetHitpoints(30000);
        h->SetDUNGEON(dungeon);
        return h;
    }
    // The hero stored in the data file and made the character played.
    void Play(std::shared_ptr<clsPlayer> h) {
        hero = std::move(h);
        hero->SetPlayerNum(shipped.Db().Player_Update(hero));
        CurrentPlayer() = hero;
    }
    // The adventure window of the dungeon, at the screen's corner, its own
    // clock stopped; a title given replaces its own.
    void OpenWindow(Int32 dungeon, const QString& title = QString()) {
        window = OpenAdventureWindow(dungeon);
        ASSERT_TRUE(window);
        if (!title.isEmpty()) window->setWindowTitle(title);
        window->move(0, 0);
        core.Controls().SetEnabled(QStringLiteral("Timer"), false);
    }
    void TearDown() override {
        if (window) window->close();
        QApplication::processEvents();
        shipped.Close();
    }

    void Shot(const QString& name) {
        QApplication::processEvents();
        QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_TRUE(screen);
        screen->grabWindow(0).save(QDir(shots).filePath(name + QStringLiteral(".png")));
    }
    // One tick of the adventure window's game clock, which plays the story
    // as its 16th step.
    void Tick() {
        core.Timer_Timer();
        QApplication::processEvents();
    }

    QTemporaryDir scratch;
    RepeatableRandom dice;
    QString shots;
    FixtureDb shipped{FixtureDb::ShippedContent{}};
    ScriptedBoxes boxes;
    std::shared_ptr<clsPlayer> hero;
    QWidget* window = nullptr;
    AdventureCore& core = Adventure();
};
