// The stories told when certain creatures die: the dungeon bosses' closing
// stories (each opens the next dungeon), a few named characters' last
// moments, and the deaths that carry the story events forward.
#include "story/storyengine.h"

#include "model/globals.h"
#include "model/monster.h"
#include "model/player.h"
#include "model/room.h"

namespace story {

namespace {

// Two creature classes, 100044 and 100057, share this one closing line.
const QString kAmbassador = QStringLiteral(
    "The ambassador proves no match as he rolls to the floor too fat to get back up. One swing takes "
    "his head from his shoulders, and it rolls across the room and comes to rest at your feet.");

// Each entry ties a monster class to a line to show, an event to start and three flags.
// Monster_Death_Story acts only on the first entry whose class matches, so the order of entries
// matters if a class were listed twice.
std::vector<DeathStory> Build_Death_Stories() {
    // Boss stories show a line, start no event, and set only the last flag.
    auto boss = [](Int32 cls, const char* line) {
        return DeathStory{cls, QString::fromUtf8(line), 0, false, false, true};
    };
    // Flavour stories only show their line: no event and no flag set.
    auto flavour = [](Int32 cls, const QString& line) { return DeathStory{cls, line, 0, false, false, false}; };
    // Chain stories show nothing and only start their event.
    auto chain = [](Int32 cls, Int16 event) { return DeathStory{cls, QString(), event, false, false, false}; };
    return {
        boss(999991,
             "As you slay Ki'zockta, fire begins to pour from his eyes. The flames spread over his body and "
             "consume him until only a heap of smoking ashes is left. In the ashes lies an Ancient Coin, cold "
             "to the touch and wrapped in an aura of evil. You know where such coins were struck: in the Caves "
             "of the Enlightened, one of the first places the corruption took. You must go there and look for "
             "clues."),
        boss(999992,
             "Zealm shatters into many shards. The dragon's magical body breaks apart and rains to the ground "
             "in pieces, and lying in the debris is a Drow Elf, who controlled the dragon from within. So the "
             "Drow caused the trouble in the Ancient Forest. That is where you must set out next."),
        boss(999993,
             "Trezam tumbles to the ground, causing tremors all around you. As the beast dies the taint lifts "
             "and the forest begins to heal. A tree bends and takes the form of a woman, who tells you to seek "
             "the High Commander Druzen at the Forsaken Militant Compound, for he holds the cure for the "
             "living well of the Brotherhood Castle."),
        boss(999994,
             "You lay a final blow to Druzen, throwing him to the ground. 'I shall wait for you in hell!' he "
             "vows, and his body fades away. Under his cloak you find a vial of Living Water, pure enough to "
             "restore the well of the Brotherhood Fortress. Bring this to them and place it in the well and "
             "perhaps the world can be freed."),
        boss(999995,
             "Seelstak begins to writhe back and forth, knocking down walls and destroying it's surrounding. "
             "With a last shudder the serpent dies, and the living well begins to flow again. Your quest is "
             "complete, but the evil has fled before you, and it must be pursued to Hell itself, by way of the "
             "city of the dead."),
        boss(999996,
             "As you lay your final blow the lich crumbles to dust. You thrust the golden strand into the "
             "cracked mirror, which shatters and leaves a purple portal hanging in the air. Beyond it waits the "
             "evil wizard Talmok."),
        boss(999997,
             "'IMPOSSIBLE!', screams Talmok as you lay your blade into his flesh. 'I am only a pawn,' he gasps. "
             "'We shall meet again in Hell, with Baal'Zok!' The pentagram he drew in chalk upon the floor "
             "glows and a red portal rises from it: the way to the Hole that leads into Hell."),
        DeathStory{999998, QStringLiteral("'Your final blow disipates the worm into many fragments."), 91, false,
                   true, true},
        DeathStory{999999, QString(), 114, true, false, false},
        chain(100049, 102),
        chain(100066, 103),
        chain(100067, 104),
        chain(100071, 111),
        flavour(100043, QStringLiteral(
                            "Her blows are hard and fast and brutal, you appreciate the training you had before "
                            "you came here. At last she tires and falls to her knees, and you finish her and "
                            "search her body.")),
        flavour(100044, kAmbassador),
        flavour(100057, kAmbassador),
        flavour(100046, QStringLiteral("Billy Bob screams, 'Not so hard! You're really going to kill me!' as your "
                                       "blade impales him for the last time.")),
        flavour(100086, QStringLiteral(
                            "A vision of Death appears and says, 'Well done mortal, you have been a worthy foe. "
                            "Take this Unidirectional Hourglass to your king, as a token of my favour.' Then "
                            "Death fades away, leaving behind his ethereal cloak and scythe.")),
    };
}

}  // namespace

// The table is built on the first call; every later call returns the same vector.
const std::vector<DeathStory>& Death_Stories() {
    static const std::vector<DeathStory> stories = Build_Death_Stories();
    return stories;
}

// With no current character nothing is unlocked.
void Unlock_Next_Dungeon() {
    const auto& player = CurrentPlayer();
    if (!player) return;
    // The next dungeon is the current one plus one, capped at LastDungeon. The character's dungeon
    // only ever rises: in dungeon 3 with the character already at 5, it stays 5; at 3 it becomes
    // 4.
    const Int32 next = std::min<Int32>(num::Add32(CurrentDungeon, 1), LastDungeon);
    if (next > player->DUNGEON()) player->SetDUNGEON(num::CInt(next));
}

// Each step below is skipped when its part of the entry is empty or unset. The order is: show the
// line, start the event, then unlock.
void Monster_Death_Story(IStoryHost& host, clsMonster& monster) {
    for (const DeathStory& s : Death_Stories()) {
        // A monster whose class has no entry gets no story and no effect.
        if (s.monsterClass != monster.MonsterClass()) continue;
        // Entries with an empty line start their event without showing anything.
        if (!s.line.isEmpty()) host.Display(s.line, White);
        if (s.startsEvent != 0) {
            std::optional<Int32> room;
            // Only entries marked for the hero's room pass a room: the character's room number, or
            // 0 when there is no character or room. Other entries pass no room at all.
            if (s.inHeroRoom) {
                const auto& player = CurrentPlayer();
                const auto heroRoom = player ? player->Room() : nullptr;
                room = heroRoom ? heroRoom->RoomNum() : Int32(0);
            }
            // The step is given as 0 only when the entry resets it; otherwise nothing is passed
            // for it.
            Set_Story_Event(host, s.startsEvent, s.resetsStep ? std::optional<Int16>(0) : std::nullopt, room);
        }
        // The unlock comes after any event the same entry started.
        if (s.unlocks) Unlock_Next_Dungeon();
        // The first matching entry ends the search, so only one story runs per death.
        return;
    }
}

}  // namespace story
