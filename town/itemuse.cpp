// Using an item from the quick list: the ordinary consumables by their
// effect code, and the quest items, whose item and monster numbers are fixed
// by the dungeons' content.
#include "adventure/adventurecore.h"
#include "datastore/bmdb.h"
#include "model/aura.h"
#include "model/contentrows.h"
#include "model/exit.h"
#include "model/gamerules.h"
#include "model/globals.h"
#include "model/item.h"
#include "model/monster.h"
#include "model/monsterlevels.h"
#include "model/player.h"
#include "model/random.h"
#include "model/room.h"
#include "town/inventory.h"
#include "town/town_internal.h"

namespace {

// Quest item types (model/contentrows.h) and creatures.
using contentrows::ItemType;
// The seven ItemType constants are carried item types: pages, book, locker, horn and triangle. The
// room's creatures (CrystalCase, WhisperingMist) are looked up with Monster_Get_Class, and the
// summoned ones (MistWorm, DeathVision) go through monsterlevels::MadeAt. None of those creature
// numbers pass through ItemType.
constexpr Int32 PageOne = ItemType(100251);  // the page from the locker
constexpr Int32 PageTwo = ItemType(100252);
constexpr Int32 PageThree = ItemType(100253);
constexpr Int32 CompletedBook = ItemType(100254);
constexpr Int32 LargeLocker = ItemType(100257);
constexpr Int32 MistHorn = ItemType(100266);
constexpr Int32 Triangle = ItemType(100267);
constexpr Int32 CrystalCase = 100064;
constexpr Int32 MistWorm = 999998;
constexpr Int32 WhisperingMist = 100085;
constexpr Int32 DeathVision = 100086;
// The three items put into the DeathVision figure's inventory, in this order, when the glasses
// reveal it.
constexpr Int32 DeathVisionLoot[] = {ItemType(100293), ItemType(100294), ItemType(100292)};
// The duration given to Replace_Aura by every aura potion (effect codes 2 to 5).
constexpr Int16 AuraTicks = 150;

// Name of the quick-list control. Each row's item data holds the inventory item number that
// cmdUse_Click looks up, not the row position.
const QString kUseable = QStringLiteral("lstUseable");

using town::Db;
using town::Player;

// A player with no room raises the same error as a null object, so callers can dereference the
// result at once.
std::shared_ptr<clsRoom> RoomOf(const clsPlayer& p) {
    std::shared_ptr<clsRoom> r = p.Room();
    if (!r) throw BMError::ObjectVariableNotSet();
    return r;
}

// True only in the room numbered RoomCount. Reciting the book (103) and the horn (105) depend on
// it.
bool InLastRoom(const clsPlayer& p) { return RoomOf(p)->RoomNum() == RoomCount; }

// Builds one new item of the given type through Item_Make with the arguments 1, 1. A null result
// raises instead of being returned.
std::shared_ptr<clsItem> Make(Int32 type) {
    std::shared_ptr<clsItem> item = Db().Item_Make(type, 1, 1);
    if (!item) throw BMError::ObjectVariableNotSet();
    return item;
}

// Loads the monster row at the level that monsterlevels chose and sets its NPC value to 0 before
// it is placed.
std::shared_ptr<clsMonster> MakeMonster(monsterlevels::Made made) {
    std::shared_ptr<clsMonster> m = Db().Monster_Get(made.row, made.level);
    if (!m) throw BMError::ObjectVariableNotSet();
    m->SetNPC(0);
    return m;
}

// Puts a quest creature into the room unless the data file had none.
void Place(const std::shared_ptr<clsMonster>& m, const std::shared_ptr<clsRoom>& room) {
    // The room is set on the creature even when it is not added to the room's monster list.
    m->SetRoom(room);
    if (m->MonsterNum() != -2) room->Monster_Add(m);
}

// Needs a current monster whose MonsterNum is not -1. The net (101) and the zap (999) use it.
bool HasTarget(const clsPlayer& p) { return p.Monster() && p.Monster()->MonsterNum() != -1; }

}  // namespace

// The checks run in this order: stunned, no row chosen, row data -1, item not useable, no charges
// left. Each one stops before anything is spent or written.
void InventoryCore::cmdUse_Click() {
    if (!core_) return;
    const ControlModel& c = core_->Controls();
    const std::shared_ptr<clsPlayer> player = Player();
    if (player->Stun() != 0) {
        Print(QStringLiteral("You are too stunned to use that item!"), inv::White);
        return;
    }
    const int index = c.ListIndex(kUseable);
    if (index < 0) return;
    const Int32 data = c.ItemData(kUseable, index);
    if (data == -1) return;
    // The row data is the item number held in the inventory, so the lookup does not depend on
    // where the row sits in the list.
    const std::shared_ptr<clsItem> item = player->Find_Inventory_Item(data);
    if (item->Useable() == 0) {
        Print(QStringLiteral("You can't use that item."), inv::White);
        return;
    }
    if (item->Use_Charge() <= 0) {
        Print(QStringLiteral("The item putters as it is out of charges."), inv::White);
        return;
    }
    // What the use changes among the carried items (a spent charge, pages
    // that become the book, the locker that becomes a page, the spent item
    // itself) reaches the file together.
    OwnedAction use(player);
    // Reset for each use. Spend_Charge, UseUp and the quest effects set it when the file rejects a
    // write, and it then blocks both the removal below and the commit.
    writeRefused_ = false;
    Use_Item_Effect(item);
    // Removes a quest item that an effect only set to zero charges (the book in 102, the key in
    // 104). An item that UseUp already removed no longer matches Find_Inventory_Item, so it is not
    // removed twice. A failed removal counts as a refused write.
    if (!writeRefused_ && item->Use_Charge() == 0 && player->Find_Inventory_Item(item->ItemNum()) == item &&
        !Remove_Player_Item(item->ItemNum()))
        writeRefused_ = true;
    // A write the file refused undoes the whole use: the file keeps what it
    // held, the character what it carried (its charges too).
    if (!writeRefused_) use.Commit();
}

// Returns true once the charge is spent and stored. Example: with 3 charges it sets 2 and stores.
// If Stored fails, the charge goes back to 3, writeRefused_ is set and the effect does not happen.
// With 1 charge, after is 0 and UseUp removes the item instead.
bool InventoryCore::Spend_Charge(const std::shared_ptr<clsItem>& item) {
    if (item->Use_Charge() == rules::kUnlimitedCharges) return true;
    const Int16 before = item->Use_Charge();
    const Int16 after = num::Sub16(before, 1);
    // The last charge takes the item with it, before it takes effect.
    if (after == 0) return UseUp(item);
    item->SetUse_Charge(after);
    if (Stored(item)) return true;
    item->SetUse_Charge(before);
    writeRefused_ = true;
    return false;
}

// The removal from the file comes first. The charge is set to 0 only after it succeeds, so a
// refused removal leaves the item exactly as it was.
bool InventoryCore::UseUp(const std::shared_ptr<clsItem>& item) {
    if (!Remove_Player_Item(item->ItemNum())) {
        writeRefused_ = true;
        return false;
    }
    item->SetUse_Charge(0);
    return true;
}

// Example: a running Strength aura of 10 and a potion of 10 prints the refusal and spends nothing.
// A potion of 15 spends a charge and replaces the aura with 15 for AuraTicks. When the charge
// cannot be spent, the running aura stays untouched.
bool InventoryCore::Apply_Aura(const std::shared_ptr<clsItem>& item, AttributeAura aura, const QString& refusal) {
    // Equal or weaker than the running aura: refused.
    if (Aura_Fields(aura).amount(*Player()) >= item->Use_Amount()) {
        Print(refusal, inv::Green);
        return false;
    }
    const Int16 amount = num::CInt(item->Use_Amount());
    if (!Spend_Charge(item)) return false;
    Replace_Aura(*Player(), aura, amount, AuraTicks);
    return true;
}

// Whether the inventory, less the removed items, stays below the strength-based carry limit so one
// new item fits. Example: 10 carried and 3 pages removed means 7 must be below CarryLimit(AdjStr).
bool InventoryCore::Can_Carry_After(Int16 removed) const {
    const clsPlayer& p = *Player();
    return num::Sub16(p.Inventory_Count(), removed) < rules::CarryLimit(p.AdjStr());
}

void InventoryCore::Use_Item_Effect(const std::shared_ptr<clsItem>& item) {
    if (!item) throw BMError::ObjectVariableNotSet();
    const std::shared_ptr<clsPlayer> player = Player();
    clsPlayer& p = *player;
    const Int32 amount = item->Use_Amount();
    bool refused = false;
    switch (item->Use_Effect()) {
    // Each effect that spends a charge reckons its values first, then
    // spends (a refused write leaves it unused), then takes effect.
    case 1: {
        // The sum is taken in double and then narrowed to Int16 by num::CInt. The new value is
        // ready before the charge is spent and is applied only if the spend succeeds.
        const Int16 hp = num::CInt(static_cast<double>(p.Hitpoints()) + amount);
        refused = !Spend_Charge(item);
        if (!refused) p.SetHitpoints(hp);
        break;
    }
    case 2: refused = !Apply_Aura(item, AttributeAura::Strength, QStringLiteral("You already feel strong.")); break;
    case 3: refused = !Apply_Aura(item, AttributeAura::Intelligence, QStringLiteral("Your Mind is clear already.")); break;
    case 4: refused = !Apply_Aura(item, AttributeAura::Dexterity, QStringLiteral("You already feel fast.")); break;
    case 5: refused = !Apply_Aura(item, AttributeAura::Wisdom, QStringLiteral("You already feel Wise.")); break;
    case 6: {
        const Int16 mana = num::CInt(static_cast<double>(p.Mana()) + amount);
        refused = !Spend_Charge(item);
        if (!refused) p.SetMana(mana);
        break;
    }
    case 7: {
        const Int32 energy = num::Add32(p.Spell_Energy(), amount);
        refused = !Spend_Charge(item);
        if (!refused) p.SetSpell_Energy(energy);
        break;
    }
    case 8: {
        // The bonus is Rnd() times amount, truncated by num::Int, plus one. Example: Rnd 0.42 with
        // amount 10 gives Int(4.2 + 1) = 5.
        const Int32 energy = num::Add32(p.Spell_Energy(), num::Int(static_cast<double>(Rnd()) * amount + 1));
        refused = !Spend_Charge(item);
        if (!refused) p.SetSpell_Energy(energy);
        break;
    }
    case 9:
        // Refused only when the new drunkenness would go above the level's DrunkLimit. Reaching
        // the limit exactly is allowed. Nothing is spent.
        if (static_cast<double>(p.Drunk()) + amount > rules::DrunkLimit(p.Level())) {
            Print(QStringLiteral("Drinking that much would kill you!"), inv::White);
            refused = true;
            break;
        }
        {
            const Int32 drunk = num::Add32(p.Drunk(), amount);
            // A drink item restores twice its amount to both hit points and mana. Amount 5 adds 10
            // to each.
            const Int16 hp = num::CInt(p.Hitpoints() + 2.0 * amount);
            const Int16 mana = num::CInt(p.Mana() + 2.0 * amount);
            refused = !Spend_Charge(item);
            if (refused) break;
            p.SetDrunk(drunk);
            p.SetHitpoints(hp);
            p.SetMana(mana);
        }
        // Printed only after the spend succeeded. The item's general use message follows it at the
        // end of the method.
        Print(QStringLiteral("You wolf down your ") + item->LongName() + QStringLiteral("."), inv::White);
        break;
    case 10:
        refused = !Spend_Charge(item);
        if (!refused) p.SetSlow(0);
        break;
    case 101:
        if (!HasTarget(p)) {
            Print(QStringLiteral("You're not fighitng anything to throw the net at."), inv::Green);
            refused = true;
            break;
        }
        {
            // Adds 5 to the target's current stun. It is reckoned before the charge and applied
            // only if the charge was stored.
            const Int16 stun = num::Add16(p.Monster()->Stun(), 5);
            refused = !Spend_Charge(item);
            if (!refused) p.Monster()->SetStun(stun);
        }
        break;
    case 999:
        if (HasTarget(p))
            p.Monster()->SetHitpoints(1);
        else {
            Print(QStringLiteral("You're not fighitng anything to Zap."), inv::Green);
            refused = true;
        }
        // The zap heals whether or not it found a target.
        p.SetHitpoints(p.HitPointsMax());
        p.SetMana(p.ManaMax());
        break;
    default:
        // Codes 100 to 107 go to Use_Quest_Item, which sets refused itself. Code 101 has its own
        // case above and never reaches this branch.
        if (item->Use_Effect() >= 100 && item->Use_Effect() <= 107)
            Use_Quest_Item(item, refused);
        else
            Print(QStringLiteral("Effect Bombed!"), inv::Green);
        break;
    }
    // Any refusal skips both the item's use message and the stats refresh.
    if (refused) return;
    Print(item->Use_Msg(), inv::Green);
    p.Refresh_Stats();
}

// A refusal is reported through refused. A rejected write also sets writeRefused_, so cmdUse_Click
// undoes the whole use.
void InventoryCore::Use_Quest_Item(const std::shared_ptr<clsItem>& item, bool& refused) {
    const std::shared_ptr<clsPlayer> player = Player();
    clsPlayer& p = *player;
    auto refuse = [&](const QString& line, Int32 color) {
        Print(line, color);
        refused = true;
    };
    switch (item->Use_Effect()) {
    case 100: {  // peek through a random exit
        const std::shared_ptr<clsRoom> room = RoomOf(p);
        const Int16 n = room->Exits()->Count();
        if (n == 0) {
            refuse(QStringLiteral("There is nowhere to peek from here."), inv::White);
            return;
        }
        // Picks an exit numbered 1 to n. Example: n = 4 and Rnd 0.6 give Int(2.4 + 1) = 3.
        const Int16 i = num::CInt(num::Int(static_cast<double>(n) * Rnd() + 1));
        const QString exitName = room->Exits()->ExitName(i);
        const std::shared_ptr<clsRoom> beyond = room->Exits()->Get_Room(exitName);
        if (!beyond) throw BMError::ObjectVariableNotSet();
        Print(QStringLiteral("You peek ") + exitName + QStringLiteral(" and you see:\n") + beyond->Description(),
              inv::White);
        // Only the number of monsters beyond the exit is shown, never which ones.
        if (beyond->MonsterCount() > 0)
            Print(QStringLiteral("You see ") + QString::number(beyond->MonsterCount()) +
                      QStringLiteral(" hazy figure(s) in the room"),
                  inv::White);
        return;
    }
    case 102: {  // the book takes its three pages
        std::shared_ptr<clsItem> pages[3];
        const Int32 types[3] = {PageOne, PageTwo, PageThree};
        // All three pages must be found before any of them is removed. An ItemNum of -1 marks a
        // page that is not carried.
        for (int k = 0; k < 3; ++k) {
            pages[k] = p.Find_Inventory_Item_Type(types[k]);
            if (pages[k]->ItemNum() == -1) {
                refuse(QStringLiteral("You're missing a page."), inv::Green);
                return;
            }
        }
        // Nothing is used up unless the completed book can be carried.
        if (!Can_Carry_After(3)) {
            refuse(QStringLiteral("Your inventory full."), inv::White);
            return;
        }
        // The book is made before any page is removed, so if Make throws, nothing has changed yet.
        const std::shared_ptr<clsItem> book = Make(CompletedBook);
        // A page or the book the file refused: the use fails whole.
        for (int k = 2; k >= 0; --k)
            if (!Remove_Player_Item(pages[k]->ItemNum())) {
                // Both flags are set: refused stops the use message, and writeRefused_ stops the
                // commit so the pages already removed come back.
                writeRefused_ = refused = true;
                return;
            }
        if (Add_Player_Item(book) <= 0) {
            writeRefused_ = refused = true;
            return;
        }
        // The book being used is left at zero charges, and cmdUse_Click removes it after this
        // returns.
        item->SetUse_Charge(0);
        Print(QStringLiteral("You add the pages to the Book."), inv::Green);
        return;
    }
    case 103:  // recite the book before the portal
        if (InLastRoom(p)) {
            // The book is used up before anything it does.
            if (!UseUp(item)) {
                refused = true;
                return;
            }
            Print(QStringLiteral("You begin to recite passages from the book. As you read the ancient script and "
                                 "shimmering blue portal begins to form. You have opened the passage to Ethreality."),
                  inv::Green);
            // Raises DUNGEON to 9 only. A value already above 9 is kept.
            if (p.DUNGEON() < 9) p.SetDUNGEON(9);
        } else {
            // Not a refusal: the use message follows, nothing is spent.
            Print(QStringLiteral("You must recite the book infront of the Monolith of Portals."), inv::Green);
        }
        return;
    case 104: {  // the key opens the locker
        // An ItemNum of -1 means no LargeLocker is carried.
        const std::shared_ptr<clsItem> locker = p.Find_Inventory_Item_Type(LargeLocker);
        if (locker->ItemNum() == -1) {
            refuse(QStringLiteral("You have nothing the key will open."), inv::Green);
            return;
        }
        // One item goes (the locker) and one comes (the page), so Can_Carry_After(1) checks that
        // the page fits.
        if (!Can_Carry_After(1)) {
            refuse(QStringLiteral("Your inventory full."), inv::White);
            return;
        }
        const std::shared_ptr<clsItem> page = Make(PageOne);
        // Short-circuit: the page is added only after the locker was removed. Either failure rolls
        // back the whole use through writeRefused_.
        if (!Remove_Player_Item(locker->ItemNum()) || Add_Player_Item(page) <= 0) {
            writeRefused_ = refused = true;
            return;
        }
        item->SetUse_Charge(0);
        Print(QStringLiteral("You open the locker and take out an old worn page."), inv::Green);
        return;
    }
    case 105: {  // the horn calls the mist worm
        // The worm's death would start its story over the final chain.
        if (CurrentDungeon == LastDungeon) {
            refuse(QStringLiteral("The horn's call dies away in the hot air of Hell; no mist answers it here."),
                   inv::Green);
            return;
        }
        if (!InLastRoom(p)) {
            refuse(QStringLiteral("There is not enough mist here for the horn"), inv::Green);
            return;
        }
        // The room is taken before the horn is used up, and the worm is placed in it.
        const std::shared_ptr<clsRoom> room = RoomOf(p);
        // The horn shatters before the worm comes: refused, nothing comes.
        if (!UseUp(item)) {
            refused = true;
            return;
        }
        Print(QStringLiteral("You begin to inhale from the horn. You suck up an enormous ") +
                  QStringLiteral("cloud of the thick grey mist until your chest burns. ") +
                  QStringLiteral("With a sharp crack the horn shatters in your hands. ") +
                  QStringLiteral("You cough, and the mist pours back out of your mouth, ") +
                  QStringLiteral("twisting into a gigantic worm made of mist!"),
              inv::Green);
        const std::shared_ptr<clsMonster> worm = MakeMonster(monsterlevels::MadeAt(MistWorm));
        // The worm starts with the user on its hate list.
        worm->Add_HateList(player);
        Place(worm, room);
        // The room's monster display is refilled only when a core is attached.
        if (core_) core_->Fill_Room_Monsters(room);
        return;
    }
    case 106: {  // the triangle cracks the horn's case
        // The item being used also needs a Triangle carried. Without one, only the swing message
        // prints and the use is refused.
        if (p.Find_Inventory_Item_Type(Triangle)->ItemNum() == -1) {
            refuse(QStringLiteral("You swing the thin little metal bar in the air."), inv::Green);
            return;
        }
        Print(QStringLiteral("You strike the triangle and there is a shrill pitch."), inv::Green);
        const std::shared_ptr<clsRoom> room = RoomOf(p);
        // The horn appears only when a CrystalCase creature is in the room. No branch of this
        // effect spends a charge.
        if (room->Monster_Get_Class(CrystalCase)->MonsterNum() != -1) {
            room->Item_Add(Make(MistHorn));
            Print(QStringLiteral("The shrill noise begins to crack the case! In a moment it shatters leaving behind "
                                 "the horn."),
                  inv::Green);
            if (core_) core_->Fill_Room_Items(room);
        }
        return;
    }
    case 107: {  // the glasses show what hides in the mist
        const std::shared_ptr<clsRoom> room = RoomOf(p);
        // Without a WhisperingMist in the room, it returns without refusing, so the item's use
        // message still prints and nothing is spent.
        if (room->Monster_Get_Class(WhisperingMist)->MonsterNum() == -1) return;
        if (!UseUp(item)) {
            refused = true;
            return;
        }
        Print(QStringLiteral("As you wear Nelda's Glasses, you feel momentarily disoriented ") +
                  QStringLiteral("as the world around you blurs and sharpens again. ") +
                  QStringLiteral("Through the lenses the drifting mist gathers into a shape: ") +
                  QStringLiteral("a hooded figure whose blood-red eyes fix upon you. ") +
                  QStringLiteral("It is no longer hidden from you. ") +
                  QStringLiteral("With a faint hiss the glasses crumble to dust on your face."),
              inv::Green);
        const std::shared_ptr<clsMonster> figure = MakeMonster(monsterlevels::MadeAt(DeathVision));
        // The loot is put into the figure before it is placed in the room.
        for (Int32 type : DeathVisionLoot) figure->Add_Inventory_Item(Make(type));
        Place(figure, room);
        if (core_) core_->Fill_Room_Monsters(room);
        return;
    }
    default: Print(QStringLiteral("Effect Bombed!"), inv::Green); return;
    }
}
