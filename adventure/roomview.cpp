// Moving through the four exits, the trail of moves, the room view and its
// Look text, the monster information box, picking up, attacking and talking;
// and the two room lists that show what lies and stands in the room.
#include "adventure/adventurecore.h"

#include "adventure/services.h"
#include "model/exit.h"
#include "model/gamerules.h"
#include "model/globals.h"
#include "model/item.h"
#include "model/monster.h"
#include "model/msgbox.h"
#include "model/purse.h"
#include "model/room.h"

#include <QStringList>
#include <array>

namespace {
constexpr Int32 White = 0xFFFFFF;
constexpr Int32 Yellow = 0xFFFF;
constexpr Int32 Green = 0xFF00;
constexpr Int32 Red = 0xFF;
constexpr Int32 Black = 0;

// Position is the exit button index: 0 North, 1 East, 2 South, 3 West; the arrow-key map in
// cmdExits_KeyDown relies on this order.
const std::array<QString, 4> Directions{QStringLiteral("North"), QStringLiteral("East"), QStringLiteral("South"),
                                        QStringLiteral("West")};
// The leading letter of each caption becomes the trail letter, so "North ( [ )" adds 'N'.
const std::array<QString, 4> ExitCaptions{QStringLiteral("North ( [ )"), QStringLiteral("East ( ' )"),
                                          QStringLiteral("South ( / )"), QStringLiteral("West ( ; )")};

const QString RoomItems = QStringLiteral("cmbRoomItems");
const QString Monsters = QStringLiteral("cmbMonsters");
const QString Crumb = QStringLiteral("txtCrumb");

QString ExitButton(int i) { return Ctl(QStringLiteral("cmdExits"), i); }

// True for the four reversing pairs, which lets a move back along the trail erase the last step.
bool Opposite(QChar a, QChar b) {
    return (a == u'W' && b == u'E') || (a == u'E' && b == u'W') || (a == u'N' && b == u'S') ||
           (a == u'S' && b == u'N');
}
bool IsDirectionLetter(QChar c) { return c == u'N' || c == u'E' || c == u'S' || c == u'W'; }

// A list's first entry whose data equals the number, compared as the lists
// compare it: a number beyond 16 bits is never found.
int FindData(const ControlModel& m, const QString& list, Int32 number) {
    if (number < INT16_MIN || number > INT16_MAX) return -1;
    return m.FindItemData(list, number);
}

void RemoveWithReselect(ControlModel& m, const QString& list, int index) { m.RemoveWithReselect(list, index); }
}  // namespace

// --- moving --------------------------------------------------------------------

void AdventureCore::cmdExits_Click(Int16 Index) {
    // An Index outside 0 to 3 does nothing.
    if (Index < 0 || Index > 3) return;
    // A dead hardcore character stays where it fell until the clock ends the
    // adventure: no flight, no arrow key moves it.
    if (HardcoreDeath != 0) return;
    const QString& direction = Directions[static_cast<std::size_t>(Index)];
    const auto player = CurrentPlayer();

    // Moving is blocked only when the item count is above the limit: with a limit of 20, 20 items
    // still move and 21 do not.
    if (player->Inventory_Count() > rules::CarryLimit(player->AdjStr())) {
        Display(QStringLiteral("You have too many items and are too encumbered to move."), Red);
        return;
    }
    if (player->Stun() > 0) {
        Display(QStringLiteral("You cannot move while stunned!"), White);
        return;
    }
    // Only the codes 0 (village) and 3 (dungeon) allow moving, and this refusal prints nothing,
    // unlike the two checks above.
    if (Location != 0 && Location != 3) return;

    Display(QStringLiteral("You move to the ") + direction + QStringLiteral("."), Yellow);
    // The room being left is marked visited before Move, so cmdLook_Click reports "You have been
    // in this room before." on a return.
    if (const auto room = player->Room()) room->SetVisited(-1);
    player->Move(direction);

    // In dungeon 9 without FogLifted the trail is replaced by a message. The next move finds its
    // last character '!', which is no direction letter, so the trail restarts from that move.
    if (CurrentDungeon == 9 && FogLifted == 0) {
        controls_.SetCaption(Crumb, QStringLiteral("You are lost!!"));
        return;
    }
    const QString caption = controls_.Caption(ExitButton(Index));
    // An empty button caption falls back to the first letter of the direction name.
    const QChar letter = caption.isEmpty() ? direction.front() : caption.front();
    QString trail = controls_.Caption(Crumb);
    const QChar last = trail.isEmpty() ? QChar() : trail.back();
    // With trail "N,E", a move West pops the last two characters to give "N"; "N" and South leaves
    // an empty trail; "N" and East gives "N,E".
    if (!trail.isEmpty() && Opposite(last, letter)) {
        trail = trail.size() < 2 ? QString() : trail.left(trail.size() - 2);
    } else if (!trail.isEmpty() && IsDirectionLetter(last)) {
        trail += QLatin1Char(',') + QString(letter);
    } else {
        trail = QString(letter);
    }
    controls_.SetCaption(Crumb, trail);
}

// Virtual key codes 37 to 40 (left, up, right, down) map to West, North, East, South; other keys
// are ignored and Index and Shift go unused.
void AdventureCore::cmdExits_KeyDown(Int16 Index, Int16 KeyCode, Int16 Shift) {
    (void)Index;
    (void)Shift;
    int button = -1;
    switch (KeyCode) {
    case 37: button = 3; break;
    case 38: button = 0; break;
    case 39: button = 1; break;
    case 40: button = 2; break;
    default: return;
    }
    const QString name = ExitButton(button);
    if (controls_.Enabled(name)) cmdExits_Click(static_cast<Int16>(button));
    // Enabled is read again after the click, so focus moves only to a button that is still enabled
    // once the move has run.
    if (controls_.Enabled(name) && view_) view_->SetFocusTo(name);
}

void AdventureCore::cmdExits_KeyUp(Int16 Index, Int16 KeyCode, Int16 Shift) {
    (void)Index;
    (void)Shift;
    // The mapped code that Key_Press returns is discarded.
    Key_Press(KeyCode);
}

// --- the room view ---------------------------------------------------------------

void AdventureCore::Show_Room() {
    const auto player = CurrentPlayer();
    const auto room = player->Room();
    // The steps run in order: location mode, Look text, monster list, exit buttons, then item
    // list.
    Set_Location_Mode(Location);
    cmdLook_Click();
    Fill_Room_Monsters(room);
    // Every exit is disabled first so that exits of the previous room do not linger; a missing
    // room leaves all four disabled.
    for (int i = 0; i < 4; ++i) controls_.SetEnabled(ExitButton(i), false);
    if (room) {
        const auto& exits = room->Exits();
        // Exits are numbered from 1; an exit whose name matches none of the four directions
        // enables no button.
        for (Int16 e = 1; e <= exits->Count(); ++e) {
            const QString name = exits->ExitName(e);
            for (int i = 0; i < 4; ++i) {
                if (name == Directions[static_cast<std::size_t>(i)]) {
                    controls_.SetCaption(ExitButton(i), ExitCaptions[static_cast<std::size_t>(i)]);
                    controls_.SetEnabled(ExitButton(i), true);
                }
            }
        }
    }
    Fill_Room_Items(room);
}

// The description always prints. The exits, monsters, gold and visited lines print only at
// location 0 or 3, and a blank line always closes the output.
void AdventureCore::cmdLook_Click() {
    const auto room = CurrentPlayer()->Room();
    if (!room) return;
    Display(room->Description(), White);
    if (Location == 0 || Location == 3) {
        QString exitsLine = QStringLiteral("The obvious exits are: ");
        // When CurrentDungeon equals LastDungeon, the exit names are replaced by the line pointing
        // back.
        if (CurrentDungeon == LastDungeon) {
            exitsLine += QStringLiteral("Back from whence you came!");
        } else {
            const auto& exits = room->Exits();
            QStringList names;
            for (Int16 e = 1; e <= exits->Count(); ++e) names << exits->ExitName(e);
            exitsLine += names.join(QStringLiteral(", "));
        }
        Display(exitsLine, White);
        const QString names = Get_Room_Monster_Names(room);
        // The "You see before you:" heading prints only when the room has monsters.
        if (!names.isEmpty()) {
            Display(QStringLiteral("You see before you:"), White);
            Display(names, Red);
        }
        Display(QStringLiteral("You see ") + QString::number(room->Gold()) +
                    QStringLiteral(" piece(s) of gold in the room."),
                Yellow);
        if (room->Visited() != 0) Display(QStringLiteral("You have been in this room before."), Green);
    }
    Display(QString(), White);
}

// With no selection nothing happens, and the "No monsters" entry (data -1) clears the info box. A
// missing room yields a new clsMonster, which then faces the same -1 check.
void AdventureCore::cmbMonsters_Click() {
    const int index = controls_.ListIndex(Monsters);
    if (index < 0) return;
    const QString info = QStringLiteral("txtMonsterInfo");
    const Int32 number = controls_.ItemData(Monsters, index);
    if (number == -1) {
        controls_.SetText(info, QString());
        return;
    }
    const auto room = CurrentPlayer()->Room();
    const auto monster = room ? room->Monster_Get_Num(number) : std::make_shared<clsMonster>();
    if (monster->MonsterNum() == -1) {
        controls_.SetText(info, QStringLiteral("Error retrieving monster information."));
        return;
    }
    std::vector<TextRun> runs{{QStringLiteral("You see before you: \r\n") + monster->MonsterDesc(), Black}};
    // Only a non-NPC gets the red difficulty line after its black description.
    if (monster->NPC() == 0) runs.push_back({QStringLiteral("\r\n") + Monster_Difficulty_Text(monster->Level()), Red});
    controls_.SetRichText(info, runs);
}

// --- picking up -------------------------------------------------------------------

void AdventureCore::cmdGetGold_Click() {
    const auto player = CurrentPlayer();
    const auto room = player->Room();
    // A missing room or gold of zero or less leaves everything as it is.
    if (!room || room->Gold() <= 0) return;
    const Int32 gold = room->Gold();
    const Int32 total = purse::Plus(player->Gold(), gold);  // a full purse leaves the gold where it lies
    Display(QStringLiteral("You pick up ") + QString::number(gold) + QStringLiteral(" gold from the room."), Yellow);
    player->SetGold(total);
    room->SetGold(0);
}

// The "Nothing" entry (data -1), an item already gone, or an uninstalled Add_Player_Item hook all
// return without a message.
void AdventureCore::cmdGetItem_Click() {
    const int index = controls_.ListIndex(RoomItems);
    if (index < 0) {
        Display(QStringLiteral("Please select an item to pick up."), White);
        return;
    }
    const Int32 number = controls_.ItemData(RoomItems, index);
    if (number == -1) return;
    const auto room = CurrentPlayer()->Room();
    if (!room) return;
    const auto item = room->Get_Item(number);
    if (item->ItemNum() == -1) return;  // no longer on the floor
    if (!Services().Add_Player_Item) return;
    // The long name is read before the item is handed to the hook, so the messages below use that
    // name.
    const QString name = item->LongName();
    const PlainWordsWatch told;
    const Int32 result = Services().Add_Player_Item(item);
    // Per the hook's contract, -2 means a full inventory and other values of 0 or less mean a
    // refusal; only a number above 0 counts as taken.
    if (result == -2) {
        Display(QStringLiteral("Your inventory full."), White);
        return;
    }
    if (result <= 0) {
        // A refusal of the file told in its own words is not told again.
        if (!told.Told()) Display(QStringLiteral("The ") + name + QStringLiteral(" could not be taken."), White);
        return;
    }
    // The item leaves the room and the list only after the hook accepts it, so a refused item
    // stays on the floor.
    Remove_Room_Item(number);
    Display(QStringLiteral("You pick up a ") + name + QStringLiteral("."), Color_GetItem);
}

// Gold is always picked up first. Items follow only when inventory plus floor items stay under the
// limit: with a limit of 20, 15 and 4 are taken, but 15 and 5 are refused.
void AdventureCore::cmdGetAll_Click() {
    cmdGetGold_Click();
    const auto player = CurrentPlayer();
    const auto room = player->Room();
    if (!room) return;
    if (static_cast<int>(player->Inventory_Count()) + room->ItemCount() < rules::CarryLimit(player->AdjStr())) {
        // Each pass selects the first entry and takes it. The loop ends on an empty list, on the
        // "Nothing" placeholder, or when the first entry is unchanged.
        for (;;) {
            if (controls_.ListCount(RoomItems) == 0) break;
            controls_.SetListIndex(RoomItems, 0);
            const Int32 first = controls_.ItemData(RoomItems, 0);
            if (first == -1) break;
            cmdGetItem_Click();
            // An item that was not taken stays first: stop rather than ask again.
            if (controls_.ListCount(RoomItems) > 0 && controls_.ItemData(RoomItems, 0) == first) break;
        }
    } else {
        Display(QStringLiteral("You have too many items to pick all that up."), White);
    }
}

// --- attacking and talking ----------------------------------------------------------

// The monster chosen in the list for Attack or Talk, tested in their order:
// the character busy fighting, nothing chosen, the "No monsters" line. Each
// refusal prints its line; a chosen monster that has left the room gives no
// object and no line.
std::shared_ptr<clsMonster> AdventureCore::Chosen_Room_Monster(const QString& busy, const QString& noChoice,
                                                              const QString& noneHere) {
    const auto player = CurrentPlayer();
    // The character counts as busy when it holds a monster whose number is not -1.
    if (player->Monster() && player->Monster()->MonsterNum() != -1) {
        Display(busy, White);
        return nullptr;
    }
    const int index = controls_.ListIndex(Monsters);
    if (index < 0) {
        Display(noChoice, Green);
        return nullptr;
    }
    const Int32 number = controls_.ItemData(Monsters, index);
    if (number == -1) {
        Display(noneHere, White);
        return nullptr;
    }
    const auto room = player->Room();
    if (!room) return nullptr;
    auto monster = room->Monster_Get_Num(number);
    if (monster->MonsterNum() == -1) return nullptr;
    return monster;
}

// An NPC cannot be attacked. Otherwise the player is only added to the monster's hate list and the
// target is announced.
void AdventureCore::cmdAttack_Click() {
    const auto monster = Chosen_Room_Monster(QStringLiteral("You are already attacking a monster!"),
                                             QStringLiteral("Please select a monster to attack"),
                                             QStringLiteral("There are no monsters in the room to attack."));
    if (!monster) return;
    if (monster->NPC() != 0) {
        Display(QStringLiteral("You cannot attack this monster."), White);
        return;
    }
    monster->Add_HateList(CurrentPlayer());
    Display(QStringLiteral("Attacking monster: ") + monster->MonsterName(), White);
}

void AdventureCore::cmdTalk_Click() {
    const auto monster = Chosen_Room_Monster(QStringLiteral("You cannot carry on conversations while in combat."),
                                             QStringLiteral("Who do you wish to talk to?"),
                                             QStringLiteral("There is no one here to speak to."));
    if (!monster) return;
    // An empty Talk text gives the "ignores you" line. With text, NPCs go on to the Talk_To_NPC
    // hook when it is installed.
    if (!monster->Talk().isEmpty()) {
        Display(monster->Talk(), White);
        if (monster->NPC() != 0 && Services().Talk_To_NPC) Services().Talk_To_NPC(monster);
    } else {
        Display(monster->MonsterName() + QStringLiteral(" ignores you."), White);
    }
}

// --- room lists -----------------------------------------------------------------------

void AdventureCore::Fill_Room_Items(const std::shared_ptr<clsRoom>& objRoom) {
    // Each item's data is its ItemNum, and an empty or missing room gets the single "Nothing"
    // entry with data -1 that the click handlers test for; the first entry always ends selected.
    controls_.Clear(RoomItems);
    if (!objRoom || objRoom->ItemCount() <= 0) {
        controls_.AddItem(RoomItems, QStringLiteral("Nothing"), -1);
    } else {
        for (const auto& item : objRoom->Item_Get_All()) controls_.AddItem(RoomItems, item->LongName(), item->ItemNum());
    }
    controls_.SetListIndex(RoomItems, 0);
}

// This builds the list the same way as the item list: data is MonsterNum, and "No monsters"
// carries -1.
void AdventureCore::Fill_Room_Monsters(const std::shared_ptr<clsRoom>& objRoom) {
    controls_.Clear(Monsters);
    if (!objRoom || objRoom->MonsterCount() <= 0) {
        controls_.AddItem(Monsters, QStringLiteral("No monsters"), -1);
    } else {
        for (const auto& m : objRoom->Monster_Get_All()) controls_.AddItem(Monsters, m->MonsterName(), m->MonsterNum());
    }
    controls_.SetListIndex(Monsters, 0);
}

// The entry's data is the number Item_Add returns. A leading placeholder is removed before the new
// entry is added and selected.
void AdventureCore::Add_Room_Item(const std::shared_ptr<clsItem>& objItem) {
    const auto room = CurrentPlayer()->Room();
    if (!room || !objItem) return;
    const Int32 number = room->Item_Add(objItem);
    if (controls_.ListCount(RoomItems) > 0 && controls_.ItemData(RoomItems, 0) == -1) controls_.RemoveItem(RoomItems, 0);
    const int index = controls_.AddItem(RoomItems, objItem->LongName(), number);
    controls_.SetListIndex(RoomItems, index);
}

// The item leaves the room first, then its list entry. Emptying the list puts back the selected
// "Nothing" placeholder.
void AdventureCore::Remove_Room_Item(Int32 ItemNum) {
    if (const auto room = CurrentPlayer()->Room()) room->Item_Remove(ItemNum);
    const int index = FindData(controls_, RoomItems, ItemNum);
    if (index >= 0) RemoveWithReselect(controls_, RoomItems, index);
    if (controls_.ListCount(RoomItems) == 0) {
        controls_.AddItem(RoomItems, QStringLiteral("Nothing"), -1);
        controls_.SetListIndex(RoomItems, 0);
    }
}

// Returns an empty string for a missing or empty room, otherwise the names taken by 1-based index
// and joined with ", ".
QString AdventureCore::Get_Room_Monster_Names(const std::shared_ptr<clsRoom>& objRoom) {
    if (!objRoom || objRoom->MonsterCount() <= 0) return {};
    QStringList names;
    for (int i = 1; i <= objRoom->MonsterCount(); ++i)
        names << objRoom->Monster_Get_Index(static_cast<Int16>(i))->MonsterName();
    return names.join(QStringLiteral(", "));
}

// The list is disabled while it is edited and always left enabled afterwards, whatever its state
// before the call.
void AdventureCore::Remove_Monster_From_List(Int32 MonsterNum) {
    controls_.SetEnabled(Monsters, false);
    const int index = FindData(controls_, Monsters, MonsterNum);
    if (index >= 0) RemoveWithReselect(controls_, Monsters, index);
    if (controls_.ListCount(Monsters) == 0) {
        controls_.AddItem(Monsters, QStringLiteral("No monsters"), -1);
        controls_.SetListIndex(Monsters, 0);
    }
    controls_.SetEnabled(Monsters, true);
}
