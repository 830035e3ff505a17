/*
 * Plays the talk and give scripts of named characters on the adventure core. A give takes the
 * first row of the NPC class's give script that holds for the NPC and the item. Prepare makes that
 * row's items and creatures up front, the coin value is fixed, and Runner plays the steps in
 * order. The character is saved through an OwnedAction only when the item was handed over and
 * something was paid. A talk plays the first holding talk row the same way, except that its
 * creatures are made only when a Spawn step calls them up. Prepared items and monsters wait in
 * Made's queues and are taken from the front, so steps use them in the order Prepare pushed them.
 */
#include "story/npcscripts.h"

#include "adventure/adventurecore.h"
#include "adventure/services.h"
#include "datastore/bmdb.h"
#include "model/gamerules.h"
#include "model/globals.h"
#include "model/item.h"
#include "model/monster.h"
#include "model/player.h"
#include "model/purse.h"
#include "model/random.h"
#include "model/room.h"
#include "story/storyengine.h"
#include "story/storyservices.h"
#include "town/inventory.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <optional>

namespace story {

// Said, with %N replaced by the NPC's name, when the NPC's class has no give script or no row of
// it holds for the NPC and the item.
const QString DefaultRefusal =
    QStringLiteral("%N says, 'What would I do with that? Keep it, you probably need it more then me.'");
const QString CannotMakeRefusal = QStringLiteral("%N looks at it and shakes its head: 'Not now. Keep it for a while.'");

namespace {

// Colour of pay, coin and gift lines and of both refusals.
constexpr Int32 kWhite = 0xFFFFFF;

// Copies the text and replaces every "%N" with the NPC's current name, so the shared constants
// stay untouched.
QString WithName(const QString& text, const clsMonster& npc) {
    return QString(text).replace(QStringLiteral("%N"), npc.MonsterName());
}

// What Prepare makes ahead of play. Runner pulls from the front of each queue, so each queue's
// order must match the order in which steps use it: items for Place steps and for spawns that
// carry one, monsters for Spawn and Boss steps.
struct Made {
    std::deque<std::shared_ptr<clsItem>> items;
    std::deque<std::shared_ptr<clsMonster>> monsters;  // spawns and bosses, in step order
    bool lazySpawns = false;  // creatures are made when they are called up
};

// Null when no GameDB is open or the database makes nothing for the type.
std::shared_ptr<clsItem> Make_Item(Int32 type) {
    if (!GameDB) return nullptr;
    auto item = GameDB->Item_Make(type, 1, 1);
    if (item) item->SetItemNum(-2);
    return item;
}

// Makes what the steps will hand out. False when an item cannot be made,
// or, when `strict` (a give), a creature's row is missing; talk makes its
// creatures only as it calls them up.
bool Prepare(const NpcSteps& steps, const clsItem* given, bool strict, Made& made) {
    // Every step is checked before anything is played, so either all rewards exist or the call
    // returns false before anything has been shown or taken.
    for (const NpcStep& s : steps) {
        switch (s.kind) {
        case NpcStep::Make:
        case NpcStep::MakeFromGiven: {
            // A Make takes its type from the step's number, and a MakeFromGiven adds the number to
            // the given item's type: given type 100131 and number 7 give type 100138. Without a
            // given item the type is 0, which fails the range test. Working in qint64 keeps the
            // sum from wrapping before the check.
            const qint64 type = s.kind == NpcStep::Make ? s.number : given ? qint64(given->TypeNum()) + s.number : 0;
            if (type < 1 || type > std::numeric_limits<Int32>::max()) return false;
            auto item = Make_Item(static_cast<Int32>(type));
            if (!item) return false;
            made.items.push_back(item);
            break;
        }
        case NpcStep::Spawn: {
            // Talk makes its creatures as it calls them up, each with its room.
            if (!strict) break;
            // Give mode only. A missing row fails the whole give. A carried item is made and
            // queued right after the items of earlier steps, where Runner's Spawn will find it.
            std::shared_ptr<clsMonster> m = GameDB ? GameDB->Monster_Get(s.spawn.row, s.spawn.level) : nullptr;
            if (!m) return false;
            if (strict && m->MonsterNum() == -2) return false;
            if (s.spawn.carries != 0) {
                auto item = Make_Item(s.spawn.carries);
                if (!item) return false;
                made.items.push_back(item);
            }
            made.monsters.push_back(m);
            break;
        }
        // Bosses are built here for talk and give alike. Build_Boss returns null for a number it
        // does not know, and that fails the preparation.
        case NpcStep::Boss: {
            auto boss = Build_Boss(s.number);
            if (!boss) return false;
            made.monsters.push_back(boss);
            break;
        }
        default:
            break;
        }
    }
    return true;
}

// Pops and returns the front of the queue, or null when it is empty, so a step that finds nothing
// prepared does nothing.
template <class T>
std::shared_ptr<T> Next(std::deque<std::shared_ptr<T>>& q) {
    if (q.empty()) return nullptr;
    auto v = q.front();
    q.pop_front();
    return v;
}

// Here returns the caller's room as it is. Last is the MapRooms entry at index RoomCount, and
// Random is the entry picked by Spawn_Room_Number. Any index outside MapRooms gives null, which
// callers treat as no room.
std::shared_ptr<clsRoom> Room_Of(SpawnRoom where, const std::shared_ptr<clsRoom>& here) {
    Int32 n = 0;
    switch (where) {
    case SpawnRoom::Here:
        return here;
    case SpawnRoom::Last:
        n = RoomCount;
        break;
    case SpawnRoom::Random:
        n = Spawn_Room_Number(RoomCount, Rnd());
        break;
    }
    if (n < 0 || n >= static_cast<Int32>(MapRooms.size())) return nullptr;
    return MapRooms[static_cast<std::size_t>(n)];
}

// Plays the steps; true when the given item was handed over and something
// was paid (the character is then saved at once).
class Runner {
public:
    // coin: what the given item is worth to a character who pays by it.
    Runner(AdventureCore& core, const std::shared_ptr<clsMonster>& npc, const std::shared_ptr<clsItem>& item,
           Int16 index, Made& made, Int32 coin = 0)
        : core_(core), npc_(npc), item_(item), index_(index), made_(made), coin_(coin) {}

    // Stops at the first step that reports failure, so later steps, including any pay, are
    // skipped.
    void Run(const NpcSteps& steps) {
        for (const NpcStep& s : steps)
            if (!Step(s)) return;
    }
    // A give saves only when both hold, so a failed hand-over or a row without pay stores nothing.
    bool HandedOverAndPaid() const { return handedOver_ && paid_; }
    bool Paid() const { return paid_; }

private:
    // Null when there is no current player; the Fill_Room calls then receive null.
    std::shared_ptr<clsRoom> PlayerRoom() const { return CurrentPlayer() ? CurrentPlayer()->Room() : nullptr; }
    void Dropped() { core_.Display(npc_->MonsterName() + QStringLiteral(" dropped something."), Color_MonsterDrop); }

    // Plays one step. Only HandOver can return false.
    bool Step(const NpcStep& s) {
        const auto player = CurrentPlayer();
        switch (s.kind) {
        case NpcStep::Say:
            // DropColour asks for the display setting of item drops instead of a literal colour.
            core_.Display(WithName(s.text, *npc_), s.color == DropColour ? Color_MonsterDrop : s.color);
            break;
        case NpcStep::Dropped:
            Dropped();
            break;
        case NpcStep::HandOver:
            // A failed hand-over stops the run before any reward is placed or paid.
            if (!Give_Item_Away(core_, index_, npc_, item_)) return false;
            handedOver_ = true;
            break;
        case NpcStep::Make:
        case NpcStep::MakeFromGiven:
            break;  // made beforehand
        case NpcStep::Place:
            // Takes the next prepared item. It lands in the NPC's room, not the player's, and is
            // not placed when the NPC has no room.
            if (auto it = Next(made_.items); it && npc_->Room()) npc_->Room()->Item_Add(it);
            break;
        // Moves the NPC's whole inventory onto its room's floor, then refreshes the item list of
        // the player's room. With an empty text only the drop line is shown.
        case NpcStep::Gift: {
            if (!s.text.isEmpty()) core_.Display(WithName(s.text, *npc_), kWhite);
            Dropped();
            const auto room = npc_->Room();
            for (const auto& it : npc_->Get_All_Inventory_Item()) {
                npc_->Remove_Inventory_Item(it->ItemNum());
                if (room) room->Item_Add(it);
            }
            core_.Fill_Room_Items(PlayerRoom());
            break;
        }
        case NpcStep::Gold:
            // Adds the step's number through purse::Plus, the same addition Check_Pay walks
            // through first.
            player->SetGold(purse::Plus(player->Gold(), s.number));
            Paid(s);
            break;
        case NpcStep::Exp:
            player->SetExp(num::Add32(player->Exp(), s.number));
            Paid(s);
            break;
        case NpcStep::GuildExp:
            // The sum is worked in double so it cannot wrap, and anything above
            // rules::kGuildExpCap is cut to the cap.
            player->SetGuildExp(std::min<double>(double(player->GuildExp()) + s.number, double(rules::kGuildExpCap)));
            Paid(s);
            break;
        case NpcStep::Coin:
            // Fills in %N and %G, the sum worked out by Give_Item_To_NPC, then pays that sum.
            // Unlike the other pays, the line is shown even when it is empty.
            core_.Display(WithName(s.text, *npc_).replace(QStringLiteral("%G"), QString::number(coin_)), kWhite);
            player->SetGold(purse::Plus(player->Gold(), coin_));
            paid_ = true;
            break;
        case NpcStep::Heal:
            // Restores hit points and mana to their adjusted maximums. Heal is not a pay, so it
            // does not cause a save on its own.
            player->SetHitpoints(player->AdjHPMax());
            player->SetMana(player->AdjManaMax());
            break;
        case NpcStep::Leave:
            // The NPC is taken off the core's monster list by its number before Death is called.
            core_.Remove_Monster_From_List(npc_->MonsterNum());
            npc_->Death();
            break;
        case NpcStep::Hostile:
            // Clears the NPC flag; aggro and the hate list follow the step's own flags.
            npc_->SetNPC(0);
            if (s.aggro) npc_->SetAggro(1);
            if (s.hates) npc_->Add_HateList(player);
            break;
        case NpcStep::Rename:
            npc_->SetMonsterName(s.text);
            break;
        case NpcStep::Spawn:
            Spawn(s.spawn);
            break;
        case NpcStep::Event: {
            CoreStoryHost host(core_);
            const auto room = PlayerRoom();
            // The event number is narrowed to Int16 and raised for the player's room, or for room
            // 0 when the player has none.
            Set_Story_Event(host, static_cast<Int16>(s.number), std::nullopt, room ? room->RoomNum() : 0);
            break;
        }
        case NpcStep::Stage:
            npc_->SetMonsterVar(s.number);
            break;
        case NpcStep::Boss: {
            const auto boss = Next(made_.monsters);
            // The boss at the front of the monster queue goes to the last room for the ArchMage
            // number and to the player's room for any other. The monster list is refreshed even
            // when no boss was placed.
            const auto room = Room_Of(s.number == npccodes::ArchMage ? SpawnRoom::Last : SpawnRoom::Here, PlayerRoom());
            if (boss && room) {
                boss->SetRoom(room);
                room->Monster_Add(boss);
            }
            core_.Fill_Room_Monsters(PlayerRoom());
            break;
        }
        case NpcStep::Items:
            core_.Fill_Room_Items(PlayerRoom());
            break;
        case NpcStep::Monsters:
            core_.Fill_Room_Monsters(PlayerRoom());
            break;
        }
        return true;
    }

    // Shared by Gold, Exp and GuildExp. An empty text pays without a line.
    void Paid(const NpcStep& s) {
        if (!s.text.isEmpty()) core_.Display(WithName(s.text, *npc_), kWhite);
        paid_ = true;
    }

    // In talk mode the creature and its carried item are made here. In give mode both were
    // prepared and are taken from the queues in step order. Names and descriptions are applied
    // before the room is looked up.
    void Spawn(const NpcSpawn& sp) {
        std::shared_ptr<clsMonster> m;
        std::shared_ptr<clsItem> carried;
        if (made_.lazySpawns) {
            m = GameDB ? GameDB->Monster_Get(sp.row, sp.level) : nullptr;
            if (sp.carries != 0) carried = Make_Item(sp.carries);
        } else {
            m = Next(made_.monsters);
            if (sp.carries != 0) carried = Next(made_.items);
        }
        if (!m) return;
        if (!sp.name.isEmpty()) m->SetMonsterName(sp.name);
        if (!sp.desc.isEmpty()) m->SetMonsterDesc(sp.desc);
        // descTail is appended after any replacing desc, so a step with both ends up with desc
        // followed by descTail.
        if (!sp.descTail.isEmpty()) m->SetMonsterDesc(m->MonsterDesc() + sp.descTail);
        if (sp.hostile) m->SetNPC(0);
        const auto room = Room_Of(sp.room, PlayerRoom());
        if (!room) return;
        m->SetRoom(room);
        // Such a creature has had its room set, but the item made for it is left unused.
        if (m->MonsterNum() == -2) return;  // no such row: not placed
        room->Monster_Add(m);
        if (sp.hates) m->Add_HateList(CurrentPlayer());
        if (carried) m->Add_Inventory_Item(carried);
        if (sp.refreshMonsters) core_.Fill_Room_Monsters(PlayerRoom());
    }

    AdventureCore& core_;
    std::shared_ptr<clsMonster> npc_;
    std::shared_ptr<clsItem> item_;
    // The inventory line of the given item, read by Give_Item_Away; talk passes -1.
    Int16 index_;
    // Belongs to the caller's Made, which outlives the run; Next empties it as steps use it.
    Made& made_;
    // Gold paid by a Coin step, already multiplied out by the caller.
    Int32 coin_;
    // Set only by a successful HandOver, while paid_ is set by any pay step.
    bool handedOver_ = false;
    bool paid_ = false;
};

// Every sum the steps pay, worked out on the character's present purse and
// experience: the overflow error when one does not fit (the full purse's,
// for gold).
void Check_Pay(const NpcSteps& steps, const clsPlayer& player, Int32 coin) {
    // Starts from the character's present gold and experience and adds each Gold, Coin and Exp sum
    // in step order, as Runner will. GuildExp is not included.
    Int32 gold = player.Gold();
    Int32 exp = player.Exp();
    for (const NpcStep& s : steps) {
        switch (s.kind) {
        case NpcStep::Gold: gold = purse::Plus(gold, s.number); break;
        case NpcStep::Coin: gold = purse::Plus(gold, coin); break;
        case NpcStep::Exp: exp = num::Add32(exp, s.number); break;
        default: break;
        }
    }
}

// True when a step pays the character gold or experience.
bool Pays(const NpcSteps& steps) {
    // Heal does not count. Only steps that change gold, experience or guild experience open an
    // OwnedAction.
    return std::any_of(steps.begin(), steps.end(), [](const NpcStep& s) {
        return s.kind == NpcStep::Gold || s.kind == NpcStep::Exp || s.kind == NpcStep::GuildExp ||
               s.kind == NpcStep::Coin;
    });
}

// True when every condition the row names holds for the NPC (and, for a
// give, the given item).
bool Holds(const NpcRow& row, const clsMonster& npc, const clsItem* given) {
    // All named conditions must hold. A row that names none holds for any NPC and any item.
    // Example: stage 3 with firstType and lastType both 100262 holds only while MonsterVar is 3
    // and the given item is of type 100262.
    if (row.stage && npc.MonsterVar() != *row.stage) return false;
    if (row.carrying == Carrying::Something && npc.Inventory_Count() == 0) return false;
    if (row.carrying == Carrying::Nothing && npc.Inventory_Count() != 0) return false;
    if (row.lacksType != 0 && CurrentPlayer() &&
        CurrentPlayer()->Find_Inventory_Item_Type(row.lacksType)->TypeNum() == row.lacksType)
        return false;
    // firstType 0 means the row takes any item. Otherwise the given type must fall in the closed
    // range, and a talk, which has no given item, never matches such a row.
    if (row.firstType == 0) return true;
    return given && given->TypeNum() >= row.firstType && given->TypeNum() <= row.lastType;
}

}  // namespace

// Example: N = 20 and r = 0.5 give floor((20 - 11) * 0.5 + 2) = floor(6.5) = 6. For N = 1 the
// clamp keeps room 1, and for N = 0 both bounds are 0.
Int32 Spawn_Room_Number(Int16 N, float r) {
    const double n = N;
    const Int32 room = static_cast<Int32>(std::floor((n - (n / 2 + 1)) * double(r) + 2));
    // Maps too small for the draw keep the creature on the map.
    return std::clamp<Int32>(room, std::min<Int32>(1, N), std::max<Int32>(N, 0));
}

bool Give_Item_Away(AdventureCore& core, Int16 Index, const std::shared_ptr<clsMonster>& NPC,
                    const std::shared_ptr<clsItem>& Item) {
    // The inventory line's item data, not the item pointer, names what is removed. A missing hook
    // or a failed removal returns false before anything is displayed.
    const Int32 data = core.Controls().ItemData(QStringLiteral("lstInv"), Index);
    if (!Services().Remove_Player_Item || !Services().Remove_Player_Item(data)) return false;
    core.Display(QStringLiteral("You give the ") + Item->LongName() + QStringLiteral(" to ") + NPC->MonsterName(),
                 Color_GetItem);
    // Refreshes the stats display once the item has left the inventory.
    core.Show_Character_Stats();
    return true;
}

void Give_Item_To_NPC(AdventureCore& core, const std::shared_ptr<clsMonster>& NPC, const std::shared_ptr<clsItem>& Item,
                      Int16 Index) {
    // A null NPC or item does nothing, not even a refusal.
    if (!NPC || !Item) return;
    const std::optional<NpcScript> script = Find_Give_Script(NPC->MonsterClass());
    const NpcRow* row = nullptr;
    if (script)
        for (const NpcRow& r : script->rows)
            if (Holds(r, *NPC, Item.get())) {
                // The first row that holds wins, so narrow rows must come before broad ones.
                row = &r;
                break;
            }
    if (!row) {
        core.Display(WithName(DefaultRefusal, *NPC), kWhite);
        return;
    }
    Made made;
    // Everything the row hands out is made before anything is shown or taken, so a failure here
    // leaves the item carried.
    if (!Prepare(row->steps, Item.get(), true, made)) {
        core.Display(WithName(CannotMakeRefusal, *NPC), kWhite);
        return;
    }
    // The coin's value is read (and checked) while the coin is still carried.
    const auto coinStep = std::find_if(row->steps.begin(), row->steps.end(),
                                       [](const NpcStep& s) { return s.kind == NpcStep::Coin; });
    // Only the first Coin step sets the value: the item's worth times that step's number, passed
    // through purse::Amount.
    const Int32 coin =
        coinStep != row->steps.end() ? purse::Amount(double(Item->Worth()) * coinStep->number) : 0;
    const auto player = CurrentPlayer();
    // Nothing is taken or said before every sum is known to fit: a pay that
    // cannot be added refuses the give and the item stays carried.
    if (player) Check_Pay(row->steps, *player, coin);
    // The hand-over and the pay reach the file together, so a crash never
    // takes the item without the reward.
    std::optional<OwnedAction> give;
    // Opened only when the row pays at all. Its Save runs only if the item really left and a pay
    // step ran.
    if (player && Pays(row->steps)) give.emplace(player);
    Runner run(core, NPC, Item, Index, made, coin);
    run.Run(row->steps);
    if (give && run.HandedOverAndPaid()) give->Save();
}

void Talk_To_NPC(AdventureCore& core, const std::shared_ptr<clsMonster>& monster) {
    if (!monster) return;
    const std::optional<NpcScript> script = Find_Talk_Script(monster->MonsterClass());
    if (!script) return;
    for (const NpcRow& row : script->rows) {
        if (!Holds(row, *monster, nullptr)) continue;
        Made made;
        // Tells Runner to build each creature when its Spawn step runs.
        made.lazySpawns = true;
        // A talk row whose item or boss cannot be made ends the talk without a word.
        if (!Prepare(row.steps, nullptr, false, made)) return;
        // A pay the purse cannot hold refuses the talk before a word of it;
        // one it holds is stored at once.
        const auto player = CurrentPlayer();
        if (player) Check_Pay(row.steps, *player, 0);
        std::optional<OwnedAction> talk;
        if (player && Pays(row.steps)) talk.emplace(player);
        Runner run(core, monster, nullptr, -1, made);
        run.Run(row.steps);
        // Talk has no hand-over, so any pay is enough to save.
        if (talk && run.Paid()) talk->Save();
        // Only the first holding row plays. The rows after it are fallbacks, such as the "already
        // done" lines.
        return;
    }
}

void InstallNpcScripts(AdventureCore& core) {
    // The hooks keep a raw pointer, so the core must outlive them or be replaced by a later
    // install.
    AdventureCore* c = &core;
    Services().Talk_To_NPC = [c](const std::shared_ptr<clsMonster>& m) { Talk_To_NPC(*c, m); };
    Inventory().SetGive_Item_To_NPC([c](const std::shared_ptr<clsMonster>& npc, const std::shared_ptr<clsItem>& item,
                                        Int16 index) { Give_Item_To_NPC(*c, npc, item, index); });
}

void InstallNpcScripts() {
    Services().Talk_To_NPC = [](const std::shared_ptr<clsMonster>& m) { Talk_To_NPC(Adventure(), m); };
    Inventory().SetGive_Item_To_NPC(
        [](const std::shared_ptr<clsMonster>& npc, const std::shared_ptr<clsItem>& item, Int16 index) {
            // Looked up on each call: the inventory's own core when it has one, otherwise the
            // program's Adventure().
            AdventureCore& core = Inventory().Core() ? *Inventory().Core() : Adventure();
            Give_Item_To_NPC(core, npc, item, index);
        });
}

}  // namespace story
