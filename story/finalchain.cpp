// The chain of the final dungeon: narration, the foes the hero must kill
// (each death starts the next event), the allies' scripted fights, the last
// foe's drain and the help the hero gets, and the ending window.
#include "story/storyevents_internal.h"

namespace story {

namespace {

// Narration lines default to green ink. The third and fourth fields are always false and empty in
// this chain.
Say Line(const char* text, Ink ink = Ink::Green) { return Say{QString::fromUtf8(text), ink, false, {}}; }
// Death lines use the monster-death ink and are added by hand beside each Remove of a fallen
// fighter. This is needed because the Remove steps here pass no message of their own.
Say Death_Line(const char* text) { return Line(text, Ink::MonsterDeath); }
// Foe and Figure differ only in the flag passed to Creature, and both place the creature in the
// player's room. Foe is used only for the creatures whose event ends with EndEvent.
consteval Spawn Foe(Int32 cls) { return Creature(cls, true, Place::PlayerRoom); }
consteval Spawn Figure(Int32 cls) { return Creature(cls, false, Place::PlayerRoom); }

// The fixed names of the fights; the creatures' own names play no part.
const char* const Hemmo = "Warrior Hemmo";
// These names must match the spelling used in the Death_Line texts, including "Plamino", so that
// swings and death lines name the same fighter.
const char* const Druzen = "High Commander Druzen";
const char* const Thyreal = "Elven Ranger Thyreal";
const char* const Palmino = "Plamino the Village Elder";
const char* const Sleestak = "Sleestak the Guardian of the Spring";
const char* const Lich = "Lich King Hilman";
const char* const Skye = "Knight of Veloria Lord Skye";
const char* const BaalZok = "Baal'Zok";
// Backstab is the flavour line of every Palmino swing, and Chant is used for both of the Lich's
// swings against a single opponent.
const char* const Backstab = "Palmino backstabs viciously!";
const char* const Chant = "The Lich chants some evil incantations!";

// A plain swing by default, with no line of its own and a count of 1. Only Baal'Zok's swing in
// event 112 overrides the count.
Swing Hit(const char* attacker, const char* target, Side side, SwingKind kind = SwingKind::Plain,
          const char* line = "", int count = 1) {
    return Swing{QString::fromUtf8(attacker), QString::fromUtf8(target), side, kind, QString::fromUtf8(line), count};
}

// These class numbers tie the spawns to the later removals and to Hostile. Figure(Lyun) in event
// 111 and Remove{Lyun,...} in event 113 must name the same number, or the removal finds nothing to
// take out.
constexpr Int32 Lyun = 100075;
constexpr Int32 Nelda = 100076;
constexpr Int32 LordSkye = 100077;
constexpr Int32 Baal = 999999;

}  // namespace

// Builds events 101 to 114 in ascending order. Within each event, the number at the head of each
// step rises. A step's optional third field either names the next event, or is EndEvent or
// Continue. No step in this chain names 111 or 114 as the next event.
std::vector<Event> Final_Chain() {
    std::vector<Event> chain;
    // Like 102, 103 and 110, this event spawns one Foe with a Refill at its last step and closes
    // with EndEvent, rather than naming a next event.
    chain.push_back({StoryEvent(101), QStringLiteral("start of the final chain"), {}, {
        {1, {Line("You feel eyes watching you.")}},
        {3, {Line("The stench of brimstone is about.")}},
        {7, {Line("You hear a growl from the depths of darkness.")}},
        {11, {Line("Words begin to take shape in your mind.")}},
        {14, {Line("'So foolish one, you wish to challenge me? I and the Might of Evil. You have no chance to "
                   "survive!'")}},
        {16, {Line("'You have slain many of my followers, begin again, with my servant Ki'Zokta'")}},
        {18, {Line("There is a flash and before you stands the foe you vanquished long ago. Ki'Zokta, reborn in the "
                   "fury of hells flames."),
              Foe(100049), Refill{}},
         EndEvent},
    }});
    // The dragon step comes at 15 rather than 18, so this event's spawn falls sooner than in event
    // 101.
    chain.push_back({StoryEvent(102), QStringLiteral("the Crystal Dragon"), {}, {
        {1, {Line("'I am quite impressed mortal'")}},
        {3, {Line("'He shall be the weakest of my commrades to come. Can you continue towards me?'")}},
        {7, {Line("'Have you the strength to fight me?'")}},
        {11, {Line("'Behold! The rebirth of the Crystal Dragon! You shall fall to its might.'")}},
        {15, {Line("Red lightning strikes the ground before you and in a blinding flash you see the Crystal "
                   "Dragon."),
              Foe(100066), Refill{}},
         EndEvent},
    }});
    // The cyclops comes between the dragon and Talmok.
    chain.push_back({StoryEvent(103), QStringLiteral("the cyclops"), {}, {
        {1, {Line("'Perhaps I am underestimating you.'")}},
        {3, {Line("'But how much more can you resist?'")}},
        {7, {Line("There is a another voice in your head, it is Nelda. 'Young hero, Baal'Zok remains immortal as "
                  "his soul is protected inside the sceptre he wields. It must be destroyed!'")}},
        {11, {Line("'Cyclops! Obey your master one more time,' bellows the great voice.")}},
        {15, {Line("A flash of green and red flames tickle the center of the floating island and you see before the "
                   "rebirth of a monstrosity!"),
              Foe(100067), Refill{}},
         EndEvent},
    }});
    // Druzen (100068) and Hemmo (100074) are spawned as figures here, and no swings run yet. Step
    // 21 has no actions and only hands over to event 105, where the two start fighting.
    chain.push_back({StoryEvent(104), QStringLiteral("Druzen rises, Hemmo arrives"), {}, {
        {1, {Line("'Fool! You cannot defeat me!'")}},
        {3, {Line("'I have been leinent. Behold, High Commander Druzen, You shall have little rest my hated foe!'")}},
        {6, {Line("There is a rumbling and you see a figure tears throught he earth in the middle of the island!")}},
        {10, {Line("Crawling from the ground is High Commander Druzen!"), Figure(100068), Refill{}}},
        {14, {Line("High Commander begin to step forward when there is another brilliant flash. A red portal, similar "
                   "to the one you stepped out of, opens between you and Druzen.")}},
        {19, {Line("Charging through is Hemmo, the Warrior. 'You aren't stealing all the glory lad! Ill take this "
                   "fella, you get some rest!"),
              Figure(100074), Refill{}}},
        {21, {}, 105},
    }});
    // The first swing is the hero side's Extra kind with its own line, the second a plain reply.
    // At step 21 both fighters are removed together, each with a death line, because the narration
    // has them kill each other.
    chain.push_back({StoryEvent(105), QStringLiteral("Hemmo fights Druzen"),
        {Hit(Hemmo, Druzen, Side::Hero, SwingKind::Extra, "Hemmo attacks with the Mantra of Speed!"),
         Hit(Druzen, Hemmo, Side::Foes)},
        {
        {1, {Line("Baal'Zok scream out in anger from the darkness")}},
        {3, {Line("'He will not be your savior this day!")}},
        {7, {Line("'Behold! The serpent Sleestak Reborn and the Lich King Hilman!'")}},
        {11, {Line("A flash a flame and the smell of decay you see before you the Lich King and the Serpent!"),
              Figure(100069), Figure(100070), Refill{}}},
        {15, {Line("The serpent moves toward you as the lich king flanks you! There is a rush as the red portal "
                   "shimmers.")}},
        {18, {Line("'Your minions shall fall!,' scream a familiar voice. You see Thyreal and Palmino enter through "
                   "the portal."),
              Figure(100072), Figure(100073), Refill{}}},
        {20, {Line("'We'll handle these two, ' wink Palmino.")}},
        {21, {Line("You hear a thud and see Hemmo fall, victim to Druzen's blade. But Druzen himself has taken fatal "
                   "wounds!"),
              Death_Line("Warrior Hemmo has slain a High Commander Druzen"),
              Death_Line("High Commander Druzen has slain a Warrior Hemmo"),
              Remove{100074, {}}, Remove{100068, {}}},
         106},
    }});
    // No swings are listed here, so the four fighters spawned in event 105 stand idle for the 12
    // steps before event 107 starts their duels.
    chain.push_back({StoryEvent(106), QStringLiteral("the allies close in"), {}, {
        {4, {Line("Thyreal draws a powerful longsword from her side scabbard and Palmino circles around the "
                  "Serpent.")}},
        {9, {Line("There is a hum and a flash as Thyreal attack the Lich King! Plamino is lightning quick as he jumps "
                  "onto the back of the serpent in an attempt to backstab it!")}},
        {12, {}, 107},
    }});
    // Each ally is paired with one foe. When Sleestak (100069) is removed at step 9, event 108
    // drops both of Sleestak's swings and turns Palmino on the Lich.
    chain.push_back({StoryEvent(107), QStringLiteral("Thyreal and Palmino fight the Lich King and Sleestak"),
        {Hit(Thyreal, Lich, Side::Hero), Hit(Palmino, Sleestak, Side::Hero, SwingKind::Flavour, Backstab),
         Hit(Lich, Thyreal, Side::Foes), Hit(Sleestak, Palmino, Side::Foes)},
        {
        {5, {Line("'Your allies cannot protect you forever, face youre own foe weakling!'")}},
        {9, {Line("Palmino sinks his dagger into the back of the serpent and slays it!"),
             Death_Line("Plamino the Village Elder has slain a Sleestak the Guardian of the Spring"),
             Remove{100069, {}}},
         108},
    }});
    // Only the Lich swings back, at Thyreal alone. Her removal (100072) at step 9 leaves event 109
    // with just Palmino against the Lich.
    chain.push_back({StoryEvent(108), QStringLiteral("Thyreal and Palmino fight the Lich King"),
        {Hit(Thyreal, Lich, Side::Hero), Hit(Palmino, Lich, Side::Hero, SwingKind::Flavour, Backstab),
         Hit(Lich, Thyreal, Side::Foes, SwingKind::Flavour, Chant)},
        {
        {9, {Line("The Lich King phases his claw into the chest of Thyreal killing her!"),
             Death_Line("Lich King Hilman has slain a Elven Ranger Thyreal"), Remove{100072, {}}},
         109},
    }});
    // The last two fighters, 100073 and 100070, are removed in the same step with two death lines,
    // so no figure from these fights remains once event 110 begins.
    chain.push_back({StoryEvent(109), QStringLiteral("Palmino fights the Lich King"),
        {Hit(Palmino, Lich, Side::Hero, SwingKind::Flavour, Backstab),
         Hit(Lich, Palmino, Side::Foes, SwingKind::Flavour, Chant)},
        {
        {9, {Line("Palmino backstabs the Lich King who explodes in violent flames consuming them both!"),
             Death_Line("Lich King Hilman has slain a Plamino the Village Elder"),
             Death_Line("Plamino the Village Elder has slain a Lich King Hilman"),
             Remove{100073, {}}, Remove{100070, {}}},
         110},
    }});
    // A Foe again, so the chain stops here with EndEvent, as in events 101 to 103.
    chain.push_back({StoryEvent(110), QStringLiteral("Talmok"), {}, {
        {3, {Line("'Ah, the aftermath of sacrifice.'")}},
        {7, {Line("'How do you like the sight of all your fallen comrades?'")}},
        {11, {Line("'They will have died in vain. I have much more to come.'")}},
        {16, {Line("'Talmok! Destroy him!' There is a flash and you see the Archmage Talmok.")}},
        {18, {Line("'I told you we'd meet again fool! You will lose this time!', sneers Talmok."),
              Foe(100071), Refill{}},
         EndEvent},
    }});
    // Baal'Zok is spawned as a Figure with Loot and Refill and stays non-hostile until event 113.
    // Step 22 applies the Drain change to the hero. The three allies spawned at step 34 are the
    // ones Lyun, Nelda and LordSkye name in events 112 and 113.
    chain.push_back({StoryEvent(111), QStringLiteral("Baal'Zok comes"), {}, {
        {2, {Line("'DO YOU NOT DIE PATHETIC WORM!?!?' Baal'Zok screams in anguish.")}},
        {6, {Line("'I shall defeat you myself!'")}},
        {10, {Line("There is a loud whooshing sound as the air seems to suckinto the darkness. There is a moment of "
                   "pause...")}},
        {14, {Line("A sudden burst of force comes rushing around. Jets of lava shoot from the lake below and flames "
                   "surround the island!")}},
        {18, {Line("You see before you Baal'Zok, the arch demon."), Figure(Baal), Loot{}, Refill{}}},
        {22, {Line("Baal'Zok swings his sceptre and points it at you. You your health drain away and you cannot "
                   "move.'"),
              Hero{HeroChange::Drain}}},
        {26, {Line("Baal'Zok moves toward you. He places an enormous claw around your head and lifts you into the "
                   "air.")}},
        {30, {Line("'Fool, you cannot destory Evil! I am forever!'")}},
        {34, {Line("The portal flashes again behind you and you see more familiar figures enter the room!"),
              Figure(Lyun), Figure(Nelda), Figure(LordSkye), Refill{}}},
        {38, {Line("Baal'Zok turns around in time to see Lord Skye charging with sword drawn!")}},
        {42, {Line("Baal'Zok spins around and yelow lightning shoots from the sceptre holding Lord Skye in mid air. "
                   "He screams in agony!")}},
        {46, {Line("Lyun throws some glittering holy power into the air and whispers into the shimmering cloud. A "
                   "brilliant wave of blue energy washes forth and bathes Lord Sky.")}},
        {50, {Line("The lightning from the sceptre fizzles momentarily and Lord Skye breaks free. His continuing "
                   "momentum tackles Baal'Zok. His sceptre flies into the air.")}},
        {54, {Line("The sceptre lands infront of Nelda who takes it up and smashes it to the ground! Baal'Zok Screams "
                   "in pain!")}},
        {58, {Line("Baal'Zok tosses Lord Skye aside and screams, 'You shall pay mortal! You have no hope to defeating "
                   "me, with or without my Soul Sceptre!'")}},
        {61, {}, 112},
    }});
    // Baal'Zok's swing is the Fixed kind with a count of 3, against Lord Skye's plain swing. Lord
    // Skye is removed at step 5, one step after Lyun's Powder change to the hero.
    chain.push_back({StoryEvent(112), QStringLiteral("Lord Skye fights Baal'Zok"),
        {Hit(Skye, BaalZok, Side::Hero), Hit(BaalZok, Skye, Side::Foes, SwingKind::Fixed, "", 3)},
        {
        {4, {Line("Lyun throws some powder on you and you feel refreshed. Help Lord Skye!"), Hero{HeroChange::Powder}}},
        {5, {Line("Baal'Zok lays a final blow to Lord Skye."),
             Death_Line("Baal'Zok has slain a Knight of Veloria Lord Skye"), Remove{LordSkye, {}}},
         113},
    }});
    // The same Say value is reused for all three Dust steps of event 113.
    const Say dust = Line("From the side Lyun tosses some dust upon you.");
    // Hostile{Baal} at step 3 turns the Figure from event 111 against the hero. Each later step
    // carries Baal as its fourth field. The Remove steps for Nelda and Lyun carry their death text
    // inside the Remove instead of using a separate Death_Line.
    chain.push_back({StoryEvent(113), QStringLiteral("Baal'Zok turns on the hero"), {}, {
        {1, {Line("'Now its your turn fool!' Baal'Zok turns to you.")}},
        {3, {Line("'You will die slowly!'"), Hostile{Baal}}},
        {11, {dust, Hero{HeroChange::Dust}}, Continue, Baal},
        {15, {Line("Nelda chants and a yellow barrier surrounds you!"), Hero{HeroChange::Barrier}}, Continue, Baal},
        {25, {dust, Hero{HeroChange::Dust}}, Continue, Baal},
        {27, {dust, Hero{HeroChange::Dust}}, Continue, Baal},
        {28, {Line("Baal'Zok screams, 'No more help from you friends!!!' His eye flash flame and Nelda and Lyun burn "
                   "to a smolder!"),
              Remove{Nelda, QStringLiteral("Baal'Zok has slain a The one eyed Seer Nelda")},
              Remove{Lyun, QStringLiteral("Baal'Zok has slain a Priest of Thurn named Lyun")}},
         EndEvent, Baal},
    }});
    // This is the only Ending action in the chain, a single step with no narration.
    chain.push_back({StoryEvent(114), QStringLiteral("the ending"), {}, {
        {3, {Ending{}}},
    }});
    return chain;
}

}  // namespace story
