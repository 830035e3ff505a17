#pragma once
// What the town's test worlds share: their data file, scripted boxes and
// draws, the character, an adventure core with no window that the town's
// services are installed into, and the window's lists and log read as the
// player reads them.
#include "adventure/adventurecore.h"
#include "adventure/services.h"
#include "model/player.h"
#include "model/random.h"
#include "model/room.h"
#include "support/fixture_db.h"
#include "support/scripted_boxes.h"
#include "town/inventory.h"
#include "town/townservices.h"
#include "town/village.h"

#include <QMap>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

class TownWorld {
public:
    // content: the data file's tables (see FixtureDb).
    explicit TownWorld(const QMap<QString, QString>& content) : fx(content) {}

    // The town's services into the core, its controls as the window starts.
    void InstallTown() {
        core.Reset_Controls();
        ResetServices();
        InstallTownRules(core);
    }
    // The services, the character and the map go again.
    void LeaveTown() {
        ResetServices();
        Inventory().SetCore(nullptr);
        Village().SetCore(nullptr);
        CurrentPlayer() = std::make_shared<clsPlayer>();
        MapRooms.clear();
        RoomCount = 0;
        SetRandomSource(nullptr);
    }

    QStringList Texts(const QString& list) const {
        QStringList out;
        for (int i = 0; i < controls.ListCount(list); ++i) out << controls.List(list, i);
        return out;
    }
    std::vector<Int32> Data(const QString& list) const {
        std::vector<Int32> out;
        for (int i = 0; i < controls.ListCount(list); ++i) out.push_back(controls.ItemData(list, i));
        return out;
    }
    // Selects the line showing an item, as the player's click does.
    void Select(const QString& list, Int32 data) { controls.SetListIndex(list, controls.FindItemData(list, data)); }
    QStringList Lines() const {
        QStringList out;
        for (const LogLine& l : core.LogLines()) out << l.text;
        return out;
    }
    QString LastLine() const { return core.LogLines().empty() ? QString() : core.LogLines().back().text; }
    std::pair<QString, Int32> Last() const {
        return core.LogLines().empty() ? std::make_pair(QString(), 0)
                                       : std::make_pair(core.LogLines().back().text, core.LogLines().back().color);
    }
    void ClearLog() { log0_ = core.LogLines().size(); }
    // The lines and their colours since the last ClearLog.
    QStringList NewLines() const { return Lines().mid(static_cast<int>(log0_)); }
    std::vector<Int32> NewColours() const {
        std::vector<Int32> out;
        for (std::size_t i = log0_; i < core.LogLines().size(); ++i) out.push_back(core.LogLines()[i].color);
        return out;
    }

    FixtureDb fx;
    ScriptedBoxes boxes;
    ScriptedRandomSource random;
    std::shared_ptr<clsPlayer> player;
    AdventureCore core;
    ControlModel& controls = core.Controls();

private:
    std::size_t log0_ = 0;
};
