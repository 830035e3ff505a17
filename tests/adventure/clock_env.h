#pragma once
// A fight on the clock: the small test map with foes in the village, a
// character that hits whatever it swings at, and dice that roll scripted
// values first and then one steady value.
#include "adventure_env.h"

#include "adventure/services.h"
#include "model/globals.h"

#include <deque>
#include <functional>

namespace clocktest {

class SteadyDice : public IRandomSource {
public:
    float Next() override {
        ++draws;
        if (queue.empty()) return steady;
        const float v = queue.front();
        queue.pop_front();
        return v;
    }
    void Reseed(uint64_t) override {}
    std::deque<float> queue;
    float steady = 0.99f;  // rolls 100 of 100: no sobering, no critical, no dodge
    int draws = 0;
};

class ClockTest : public advtest::AdventureTest {
protected:
    void SetUp() override {
        AdventureTest::SetUp();
        ::Set_Default_Display();
        SetRandomSource(&dice);
        player->SetDex(14);
        player->SetIntel(12);
        player->SetWeaponDamage(20);
        player->Refresh_Stats();
        player->SetHitpoints(player->AdjHPMax());
        player->SetMana(player->AdjManaMax());
        // The mantra buttons as the town's switch leaves them.
        Services().Handlers[QStringLiteral("cmdMantra_Click")] = [this](Int16 i) {
            core->Controls().SetCaption(Ctl(QStringLiteral("cmdMantra"), i), QStringLiteral("Off"));
            ++mantraClicks;
        };
    }
    void TearDown() override {
        ::Set_Default_Display();
        SetRandomSource(nullptr);
        AdventureTest::TearDown();
    }

    // A foe without armour or level: every blow at it lands and deals the
    // whole part of r times the damage.
    static std::shared_ptr<clsMonster> Foe(const QString& name, Int32 hp = 1000) {
        auto m = advtest::Monster(name, 0);
        m->SetAC(0);
        m->SetHitPointsMax(hp);
        m->SetHitpoints(hp);
        return m;
    }
    // Starts again from a fresh adventure: one row of a table of cases.
    void Restart() {
        TearDown();
        SetUp();
    }
    // A fresh adventure whose character fights a rat in the village.
    std::shared_ptr<clsMonster> Fight_A_Rat(float steady, Int32 hp = 1000) {
        Restart();
        dice.steady = steady;
        auto rat = Foe(QStringLiteral("Rat"), hp);
        LoadWith({rat});
        player->SetMonster(rat);
        return rat;
    }
    // Loads the adventure with the foes standing in the village.
    void LoadWith(std::vector<std::shared_ptr<clsMonster>> foes) {
        populate = [this, foes] {
            for (const auto& m : foes) advtest::Place(Room(1), m);
        };
        Load(2);
    }
    void Switch_On(int mantra) {
        core->Controls().SetCaption(Ctl(QStringLiteral("cmdMantra"), mantra), QStringLiteral("On"));
        switch (mantra) {
            case 0: core->HealingOn = true; break;
            case 1: core->AttackOn = true; break;
            case 2: core->DefenseOn = true; break;
            case 3: core->BerserkOn = true; break;
            default: core->SpeedOn = -1; break;
        }
    }
    // One tick; the lines it printed.
    std::vector<QString> Tick() {
        const std::size_t from = core->LogLines().size();
        core->Timer_Timer();
        std::vector<QString> out;
        for (std::size_t i = from; i < core->LogLines().size(); ++i) out.push_back(core->LogLines()[i].text);
        return out;
    }
    static int Count(const std::vector<QString>& lines, const QString& part) {
        int n = 0;
        for (const QString& l : lines)
            if (l.contains(part)) ++n;
        return n;
    }
    static bool Has(const std::vector<QString>& lines, const QString& line) {
        for (const QString& l : lines)
            if (l == line) return true;
        return false;
    }

    SteadyDice dice;
    int mantraClicks = 0;
};

}  // namespace clocktest
