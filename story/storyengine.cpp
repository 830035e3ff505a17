/*
 * Plays scripted story events, one tick at a time, against an IStoryHost that holds the running
 * state, step counter and event room. Run_Story_Event looks up the event for the host's state and
 * plays all of its fight swings. It then plays the step whose number matches the counter; a
 * StepPlayer visits each action of that step in turn, acting on the hero's room or the event room.
 * A step may move the host to another state, and otherwise the counter advances. Set_Story_Event
 * switches events from outside and returns buttons that states 999 and 1000 had taken.
 */
#include "story/storyengine.h"

#include "adventure/controlmodel.h"
#include "mapgen/mapstore.h"
#include "model/exit.h"
#include "model/globals.h"
#include "model/item.h"
#include "model/monster.h"
#include "model/player.h"
#include "model/random.h"
#include "model/room.h"

#include <array>

namespace story {

// Any Ink value not matched by a case falls back to White.
Int32 Color_Of(Ink ink) {
    switch (ink) {
    case Ink::Green: return Green;
    case Ink::White: return White;
    case Ink::Yellow: return Yellow;
    case Ink::MonsterDrop: return Color_MonsterDrop;
    case Ink::MonsterDeath: return Color_MonsterDeath;
    case Ink::PlayerHit: return Color_PlayerHit;
    case Ink::MonsterHit: return Color_MonsterHit;
    case Ink::Mantra: return Color_Mantra;
    }
    return White;
}

// Bands are checked in ascending order, so the first bound above the roll wins. A roll of 45 fails
// 20 and 40 and gives "X MASSACRES the Y!!". Any roll of 80 or more, including the fixed 100,
// gives the OBLITERATES line.
QString Hit_Phrase(const QString& attacker, const QString& target, Int16 roll) {
    struct Band {
        Int16 below;
        const char* verb;
        const char* ending;
    };
    static constexpr std::array<Band, 4> bands{{
        {20, " SQUASHES the ", " like a pancake!!"},
        {40, " BREAKS the ", "!!"},
        {60, " MASSACRES the ", "!!"},
        {80, " hits the ", " so hard, you thought it died!!!!"},
    }};
    for (const Band& b : bands)
        if (roll < b.below)
            return attacker + QLatin1String(b.verb) + target + QLatin1String(b.ending);
    return attacker + QStringLiteral(" OBLITERATES the ") + target + QStringLiteral(" into pieces!!");
}

const Event* Find_Event(Int16 state) {
    // State 0 means no event is running, even if an event were tagged 0. Otherwise the first event
    // with a matching state is returned.
    if (state == 0) return nullptr;
    for (const Event& e : Events())
        if (e.state == state) return &e;
    return nullptr;
}

namespace {

std::shared_ptr<clsRoom> Hero_Room() {
    const auto& player = CurrentPlayer();
    // Without a player there is no room, and every room-bound action below then does nothing.
    return player ? player->Room() : nullptr;
}

bool Hero_In_Event_Room(IStoryHost& host) {
    const auto room = Hero_Room();
    return room && room->RoomNum() == host.EventRoom();
}

std::shared_ptr<clsRoom> Event_Room(IStoryHost& host) {
    const Int32 n = host.EventRoom();
    // An event room number outside MapRooms yields null rather than an out-of-range read.
    if (n < 0 || static_cast<std::size_t>(n) >= MapRooms.size()) return nullptr;
    return MapRooms[static_cast<std::size_t>(n)];
}

bool Lucky_Draw() { return Roll(100) < 40; }

// The buttons a death sequence disabled: the compass exits of the hero's
// room (with their bare names as captions) and the four town and talk buttons.
void Give_Back_Buttons(IStoryHost& host, bool exits) {
    if (exits) {
        static const std::array<QString, 4> names{QStringLiteral("North"), QStringLiteral("East"),
                                                  QStringLiteral("South"), QStringLiteral("West")};
        if (const auto room = Hero_Room()) {
            const auto& roomExits = room->Exits();
            // Exits are 1-based. Only exits named exactly North, East, South or West re-enable a
            // button; the button index is the name's position in that list, so "South" maps to
            // cmdExits index 2.
            for (Int16 i = 1; i <= roomExits->Count(); ++i) {
                const QString name = roomExits->ExitName(i);
                for (std::size_t b = 0; b < names.size(); ++b) {
                    if (name != names[b]) continue;
                    const QString button = Ctl(QStringLiteral("cmdExits"), static_cast<int>(b));
                    host.Set_Enabled(button, true);
                    host.Set_Caption(button, name);
                }
            }
        }
    }
    for (const char* button : {"cmdShop", "cmdTemple", "cmdPub", "cmdTalk"})
        host.Set_Enabled(QLatin1String(button), true);
}

void Fight(IStoryHost& host, const Swing& swing) {
    const Int32 color = Color_Of(swing.side == Side::Hero ? Ink::PlayerHit : Ink::MonsterHit);
    int count = swing.count;
    // An Extra swing that wins the draw shows its line once and always strikes three times,
    // replacing swing.count. If the draw fails, it strikes swing.count times.
    if (swing.kind == SwingKind::Extra && Lucky_Draw()) {
        host.Display(swing.line, Color_Mantra);
        count = 3;
    }
    for (int i = 0; i < count; ++i) {
        // A Flavour swing draws separately before every strike, so its line can appear several
        // times or not at all.
        if (swing.kind == SwingKind::Flavour && Lucky_Draw()) host.Display(swing.line, Color_Mantra);
        const Int16 roll = swing.kind == SwingKind::Fixed ? Int16(100) : static_cast<Int16>(Roll(100));
        host.Display(Hit_Phrase(swing.attacker, swing.target, roll), color);
    }
}

// Plays one step's actions; remembers the last creature placed for its loot.
class StepPlayer {
public:
    StepPlayer(IStoryHost& host, const Step& step) : host_(host), step_(step) {}

    // A room-bound line reaches only a hero standing in the event room; anyone else sees the
    // elsewhere text, or nothing if it is empty.
    void operator()(const Say& a) {
        if (!a.roomBound || Hero_In_Event_Room(host_))
            host_.Display(a.text, Color_Of(a.ink));
        else if (!a.elsewhere.isEmpty())
            host_.Display(a.elsewhere, Color_Of(a.ink));
    }

    void operator()(const Spawn& a) {
        const auto room = a.place == Place::EventRoom ? Event_Room(host_) : Hero_Room();
        if (!room) return;
        const auto monster = MapStore().Monster_Get(a.monsterClass, a.level);
        // A monster numbered -2 is rejected. lastSpawned_ is set only after a successful
        // placement, so a failed Spawn leaves Loot aimed at the previous creature.
        if (!monster || monster->MonsterNum() == -2) return;
        // Clearing the NPC flag and adding the player to the hate list together make the creature
        // attack.
        if (a.hostile) monster->SetNPC(0);
        monster->SetRoom(room);
        room->Monster_Add(monster);
        if (a.hostile && CurrentPlayer()) monster->Add_HateList(CurrentPlayer());
        if (a.carries != 0) {
            if (const auto item = Make_Item(a.carries)) monster->Add_Inventory_Item(item);
        }
        lastSpawned_ = monster;
    }

    void operator()(const Drop& a) {
        const auto room = Event_Room(host_);
        const auto item = Make_Item(a.itemType);
        if (!room || !item) return;
        room->Item_Add(item);
        // The room's item list is redrawn only when the hero can see it.
        if (Hero_In_Event_Room(host_)) host_.Fill_Room_Items(room);
    }

    void operator()(const Loot& a) {
        if (!lastSpawned_) return;
        // Two or three items are made, levelled between lowestLevel and the spawned creature's
        // level. Items numbered -2 are not given.
        const int count = Roll(100) < 50 ? 2 : 3;
        for (int i = 0; i < count; ++i) {
            const auto item = MapStore().Create_Item(a.lowestLevel, lastSpawned_->Level(), a.magicChance, -1);
            if (item && item->ItemNum() != -2) lastSpawned_->Add_Inventory_Item(item);
        }
    }

    void operator()(const Refill& a) {
        if (a.onlyInEventRoom && !Hero_In_Event_Room(host_)) return;
        host_.Fill_Room_Monsters(Hero_Room());
    }

    void operator()(const Remove& a) {
        const auto room = Hero_Room();
        if (!room) return;
        // Monster_Get_Class returns a monster numbered -1 once no monster of the class is left.
        // The loop removes one per pass, printing and redrawing each time, until that happens.
        for (;;) {
            const auto monster = room->Monster_Get_Class(a.monsterClass);
            if (monster->MonsterNum() == -1) break;
            room->Monster_Remove(monster->MonsterNum());
            if (!a.eachLine.isEmpty()) host_.Display(a.eachLine, Color_MonsterDeath);
            host_.Fill_Room_Monsters(room);
        }
    }

    void operator()(const Hostile& a) {
        const auto room = Hero_Room();
        if (!room) return;
        const auto monster = room->Monster_Get_Class(a.monsterClass);
        // Only the first matching monster turns hostile.
        if (monster->MonsterNum() == -1) return;
        monster->SetNPC(0);
        if (CurrentPlayer()) monster->Add_HateList(CurrentPlayer());
    }

    void operator()(const Hero& a) {
        const auto& p = CurrentPlayer();
        if (!p) return;
        switch (a.change) {
        case HeroChange::Drain:
            p->SetHitpoints(1);
            p->SetMana(0);
            p->SetSpell_Energy(0);
            p->SetStun(100);
            break;
        case HeroChange::Powder:
            p->SetStun(0);
            p->SetHitpoints(p->HitPointsMax());
            p->SetMana(p->ManaMax());
            // Spell energy is 50 per hero level, so a level 12 hero gets 600.
            p->SetSpell_Energy(num::Mul32(50, p->Level()));
            break;
        case HeroChange::Dust:
            p->SetHitpoints(p->HitPointsMax());
            p->SetMana(p->ManaMax());
            break;
        case HeroChange::Barrier:
            p->SetDamage_Absorb(2000);
            break;
        }
    }

    void operator()(const GiveBack& a) { Give_Back_Buttons(host_, a.exits); }

    void operator()(const Ending&) {
        // The step moves past the last one before the window opens: ticks
        // that arrive while it is open find nothing left to play.
        host_.EventStep() = num::Add16(step_.step, 1);
        host_.Show_Ending();
    }

private:
    static std::shared_ptr<clsItem> Make_Item(Int32 type) {
        auto item = MapStore().Item_Make(type, 1, 1);
        // Items stamped -2 here are the same kind Spawn and Loot reject when they come back from
        // the store.
        if (item) item->SetItemNum(-2);
        return item;
    }

    IStoryHost& host_;
    // Refers to the host's step; the player lives only for one Play_Step call.
    const Step& step_;
    std::shared_ptr<clsMonster> lastSpawned_;
};

bool Creature_Present(Int32 monsterClass) {
    const auto room = Hero_Room();
    return room && room->Monster_Get_Class(monsterClass)->MonsterNum() != -1;
}

void Play_Step(IStoryHost& host, const Step& step) {
    // A whileClass of 0 plays the step unconditionally. Otherwise the actions are skipped when no
    // such creature is in the hero's room, but the state change below still happens.
    if (step.whileClass == 0 || Creature_Present(step.whileClass)) {
        StepPlayer player(host, step);
        for (const Action& action : step.actions) std::visit(player, action);
    }
    if (step.next == Continue) return;
    // Reset to 0 here. Run_Story_Event then counts it up to 1, so the next tick plays step 1 of
    // the new event.
    host.EventState() = step.next;
    host.EventStep() = 0;
}

// Counts the nested calls a modal window lets through (the clock ticks on).
int g_calls = 0;

}  // namespace

void Run_Story_Event(IStoryHost& host) {
    // This tick's number is captured before anything can open a modal window and let nested ticks
    // raise g_calls.
    const int call = ++g_calls;
    const Event* event = Find_Event(host.EventState());
    if (!event) return;
    // Fight swings play on every tick for as long as the event runs, not just once per step.
    for (const Swing& swing : event->fight) Fight(host, swing);
    const Int16 stepNow = host.EventStep();
    for (const Step& step : event->steps) {
        // Only the first step with the current number plays; a counter that matches no step plays
        // nothing and simply advances.
        if (step.step == stepNow) {
            Play_Step(host, step);
            break;
        }
    }
    // A tick that ran inside this one (while a modal window was open) has
    // already counted; counting again would skip a step.
    if (call != g_calls) return;
    // An event with no step to come stops counting: it waits, unchanged,
    // until it is replaced or cleared, and the counter cannot overflow.
    const Event* now = Find_Event(host.EventState());
    if (now && host.EventStep() <= now->Last_Step()) host.EventStep() = num::Add16(host.EventStep(), 1);
}

void Set_Story_Event(IStoryHost& host, Int16 state, std::optional<Int16> step, std::optional<Int32> room) {
    const Int16 running = host.EventState();
    // Leaving state 999 or 1000 for another state returns the town and talk buttons, plus the exit
    // buttons only when leaving 999. Re-setting the same state returns nothing.
    if ((running == 999 || running == 1000) && state != running) Give_Back_Buttons(host, running == 999);
    host.EventState() = state;
    // An absent step or room keeps the host's current value.
    if (step) host.EventStep() = *step;
    if (room) host.EventRoom() = *room;
}

}  // namespace story
