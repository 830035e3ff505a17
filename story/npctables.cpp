// What each named character says and does: the talk and give scripts of
// dungeons 1 to 8, keyed by the character's monster class.
#include "story/npcscripts.h"

namespace story {

namespace {

// Default colour of Say lines; Green is the only other literal colour used below.
constexpr Int32 White = 0xFFFFFF;
constexpr Int32 Green = 0xFF00;
// Bit flags for Hostile's argument, combined with |, so TurnAggro | TurnHates is 3.
constexpr Int32 TurnAggro = 1;
constexpr Int32 TurnHates = 2;

// Fixed pay lines. Exp always carries kExp, Gold carries kGold only where it is passed, and kGuild
// goes with the guild pay.
const QString kExp = QStringLiteral("You have gained Experience.");
const QString kGold = QStringLiteral("You have gained Gold.");
const QString kGuild = QStringLiteral("You have gained Guild Experience.");
// Said first in each maze give, before the hand-over.
const QString kShift = QStringLiteral("You sense a shift somewhere in the maze.");
// Refusal shared by the maze rows 100026 to 100029.
constexpr const char* kNothingText = "The item does nothing.";

// Base builder for every step. number, text and amount land in the matching fields, and the other
// fields keep NpcStep's defaults, so the colour stays white unless Say sets it.
NpcStep Step(NpcStep::Kind k, Int32 number = 0, QString text = {}, Int32 amount = 0) {
    NpcStep s;
    s.kind = k;
    s.number = number;
    s.text = std::move(text);
    s.amount = amount;
    return s;
}
// Text is read as UTF-8, which the curly apostrophe in one of Tessaly's lines needs.
NpcStep Say(const char* t, Int32 color = White) {
    NpcStep s = Step(NpcStep::Say, 0, QString::fromUtf8(t));
    s.color = color;
    return s;
}
// The short builders below each fix one kind. Sums for Gold, Exp and Hostile go in amount; numbers
// for Make, Stage, Event and Boss go in number.
NpcStep Hand() { return Step(NpcStep::HandOver); }
NpcStep Make(Int32 type) { return Step(NpcStep::Make, type); }
// Carries the offset from the given item's type in amount, with number left at 0.
NpcStep MakeGiven(Int32 offset) { return Step(NpcStep::Make, 0, {}, offset); }
NpcStep Place() { return Step(NpcStep::Place); }
NpcStep Dropped() { return Step(NpcStep::Dropped); }
// The line is empty by default, so the pay is silent unless a line is passed. Exp always says
// kExp.
NpcStep Gold(Int32 n, const QString& line = {}) { return Step(NpcStep::Gold, 0, line, n); }
NpcStep Exp(Int32 n) { return Step(NpcStep::Exp, 0, kExp, n); }
NpcStep Leave() { return Step(NpcStep::Leave); }
// how holds the TurnAggro and TurnHates bits in amount.
NpcStep Hostile(Int32 how) { return Step(NpcStep::Hostile, 0, {}, how); }
NpcStep Stage(Int32 n) { return Step(NpcStep::Stage, n); }
NpcStep Event(Int32 n) { return Step(NpcStep::Event, n); }
NpcStep Boss(Int32 n) { return Step(NpcStep::Boss, n); }
// Items and Monsters only refresh the room's lists; they change nothing in the room.
NpcStep Items() { return Step(NpcStep::Items); }
NpcStep Monsters() { return Step(NpcStep::Monsters); }
// An empty line gives an empty text, so only the drop line is shown.
NpcStep Gift(const char* line = "") { return Step(NpcStep::Gift, 0, QString::fromUtf8(line)); }
NpcStep Spawn(NpcSpawn sp) {
    NpcStep s = Step(NpcStep::Spawn);
    s.spawn = std::move(sp);
    return s;
}
// A creature from monster row `row` at `level`, placed by `room`, carrying item type `carries` (0:
// nothing). Its name, description and flags stay empty or false until set.
NpcSpawn Creature(Int32 row, Int16 level, SpawnRoom room, Int32 carries = 0) {
    NpcSpawn sp;
    sp.row = row;
    sp.level = level;
    sp.room = room;
    sp.carries = carries;
    return sp;
}
// Takes the spawn by value and returns the renamed copy, so one base can be named differently in
// several steps.
NpcSpawn Named(NpcSpawn sp, const char* name) {
    sp.name = QString::fromUtf8(name);
    return sp;
}

// Hand-over, the reward made, the line, the drop line, the reward on the floor.
NpcSteps Reward(Int32 type, const char* line, NpcSteps after = {Items()}) {
    // Example: Reward(100012, line) gives Hand, Make(100012), Say(line), Dropped, Place, Items.
    // Passing {} as after drops the Items refresh, so a caller can append steps first and refresh
    // at the end.
    NpcSteps s{Hand(), Make(type), Say(line), Dropped(), Place()};
    s.insert(s.end(), after.begin(), after.end());
    return s;
}

// A row taking exactly one item type: a single range from type to type, with -1 in the stage slot
// where AtStage puts its stage.
GiveRow Takes(Int32 type, NpcSteps steps) { return {{{type, type}}, -1, std::move(steps)}; }
// Several closed type ranges for one row, such as the madman's four ranges of skins.
GiveRow TakesRange(std::vector<std::pair<Int32, Int32>> types, NpcSteps steps) {
    return {std::move(types), -1, std::move(steps)};
}
// Like Takes, but tied to the NPC's stage value; used for Gygash's recipe.
GiveRow AtStage(Int32 stage, Int32 type, NpcSteps steps) { return {{{type, type}}, stage, std::move(steps)}; }

// Builds the give scripts in the order listed, dungeon by dungeon. Each add records a class, its
// rows and an optional refusal line.
std::vector<GiveScript> Build_Give_Scripts() {
    std::vector<GiveScript> g;
    // The refusal is read as UTF-8 and left empty when omitted.
    auto add = [&g](Int32 cls, std::vector<GiveRow> rows, const char* refusal = "") {
        g.push_back({cls, std::move(rows), QString::fromUtf8(refusal)});
    };

    // ---- dungeon 1
    add(100000, {Takes(100046, Reward(100012, "Thorkin says, 'The rune stones are ioun stones yet to be finished. I "
                                               "have completed it for you now.'"))});
    // Memmex has three rows. The rat hide 100130 gives 100137. Hides 100131 to 100136 share one
    // row whose reward comes from MakeGiven(7). The albino hide 100247, carried by Hemmo's beast,
    // gives 100248.
    add(100015,
        {Takes(100130, Reward(100137, "Memmex looks at the patheic hides and says, 'Not much to go on but I can "
                                      "work something out.' He takes the hides into his back room and comes back an "
                                      "hour later with something stitched together from the rat hides.")),
         TakesRange({{100131, 100136}},
                    {Hand(), MakeGiven(7),
                     Say("Memmex looks at the hides and says, 'These skins aren't too bad.' He sets to work with his "
                         "needle and knife, and after a while he hands you what he has made of them."),
                     Dropped(), Place(), Items()}),
         Takes(100247, Reward(100248, "Memmex looks at the hide in awe and says, 'An albino displacer beast! I "
                                      "have never worked such a hide.' He works through the night and makes a flail "
                                      "from the hide and its tentacles."))});
    // The ghost leaves before the pay, and Monsters refreshes the list after the Leave.
    add(100016, {Takes(100144, {Hand(),
                                Say("The young ghost looks at you and immediately sees the teddy bear. He takes it "
                                    "in his small, cold hands and hugs it close, the way he did long ago. With that "
                                    "he smiles and fades away."),
                                Leave(), Exp(100000), Monsters()})});
    // Weasel takes the keys 100175 and gives 100176, one of the skins the madman in the maze
    // takes.
    add(100039,
        {Takes(100175, Reward(100176, "She nods vigorously and snatches the keys from your hand, unlocks her chains "
                                      "and comes back a moment later in travelling clothes. She hands you a cloak "
                                      "that bears the castle banner and slips away."))},
        "Weasel looks at you strangely and says, 'Err, I'm sorry but I don't need that'");
    // Hotcakes turns 100173 into 100174, the one item Vargo's row takes.
    add(100040,
        {Takes(100173, Reward(100174, "'Oh, damn that Weasel, she's going to get us all in trouble!' Hotcakes "
                                      "grumbles, disappears into the kitchen and brings back a steaming bowl of "
                                      "soup."))},
        "Hotcakes looks at you strangely and says, 'Err, I'm sorry but I don't need that'");
    // Both flags are passed, so Vargo turns aggressive and puts the player on his hate list.
    add(100041,
        {Takes(100174, {Hand(),
                        Say("'Thith betther be goodth or I'll thkin and cook ye tho addth thome flavor tho ith.' He "
                            "looks about to drink it, then looks up and bellows, 'You're noth one of my guardths!'"),
                        Hostile(TurnAggro | TurnHates)})},
        "Vargo looks at you as if you were an odd person.");
    // Gold(1000) has no line of its own, so only Gazquee's Say tells of the sum.
    add(100042,
        {Takes(100235, {Hand(),
                        Say("Gazquee grins maniacally, 'Thanks, thanks, payment for good work.' and gives you a "
                            "thousand gold pieces."),
                        Gold(1000)})},
        "Gazquee cocks his head to the side a little and looks at you confused.");
    // Ti'Ket has three rows. 100228 yields 100229, the item Gorgresh takes. 100231 yields the
    // shield 100234. 100233, the knife dropped at Moresh's death, turns her hostile.
    add(100043,
        {Takes(100228,
               Reward(100229, "A gutteral growl echoes from deep down her throat as she throws you to the ground. "
                              "'Gorgresh dares to send me words?' She dips a claw in the blood of her kill and smears "
                              "a symbol on your chest. 'That is my answer to him.' She laughs, stuffs a leather pouch "
                              "into your mouth and pushes you away. 'Carry it well, messenger.'")),
         Takes(100231, Reward(100234, "'I see you have taken my vengeance for me! The kobold that wore this ear will "
                                      "trouble my clan no more.' She takes a battered shield from the wall. 'I took "
                                      "it from a kobold chief. It is yours now.'")),
         Takes(100233, {Hand(),
                        Say("The proud orc warrior takes back the knife, she inspects it grimly. She knows the "
                            "markings on its blade: Moresh's. Her eyes narrow as she looks from the knife to you. "
                            "'What? More scheming?'"),
                        Hostile(TurnAggro | TurnHates)})},
        "Ti'Ket shoos you away like a pest.");
    {
        // Reward is called with an empty tail so the Hostile step, the rename and both refreshes
        // can be appended. Hostile here sets only aggro, and the refreshes come after the rename.
        NpcSteps s = Reward(100230, "He reads the note on your chest and then pulls out the bloodied ear of his last "
                                    "messenger. 'So she answers me with mud and insults.' He throws a sealed scroll at "
                                    "your feet. 'Take this to Moresh.' Flames dance over his arms as he rises from his "
                                    "throne, and he looks at you aggressively.",
                            {});
        s.push_back(Hostile(TurnAggro));
        s.push_back(Step(NpcStep::Rename, 0, QStringLiteral("Gorgresh, the fire chosen")));
        s.push_back(Items());
        s.push_back(Monsters());
        add(100044, {Takes(100229, s)}, "Gorgresh says, 'Go away peasent!'");
    }
    // Moresh leaves first. Then 100232 and 100233 are each made and placed, so the second Place
    // takes the second item, and one drop line covers both.
    add(100045,
        {Takes(100230, {Hand(),
                        Say("He grins pleased and macabre. He breaks the seal and reads, and with every line his grin "
                            "grows wider, until the scroll bursts into flames in his hands. The fire runs up his arms "
                            "and he screams and thrashes about the room. Interminably later he finally dies."),
                        Leave(), Make(100232), Place(), Make(100233), Place(), Dropped(), Items(), Monsters()})},
        "Moresh scowls at you and says, 'Stop wasting me time!'");

    // ---- dungeon 2
    add(100002, {Takes(100049, Reward(100037, "Thyreal takes the crystal can begins chanting. The crystal glows and "
                                              "a blade takes shape in the light: the Dirge, the sword of an elven "
                                              "bard, awakened from its long sleep.")),
                 Takes(100062, {Hand(),
                                Say("With tears in her eyes, Thyreal takes the root in her hands. 'The last root of "
                                    "the Great Oak. I will replant it, and one day it will shelter my people again.'"),
                                Exp(100000)})});
    // Part of a three-step trade. Freaking takes 100048 for 100047, Threakin takes 100047 for
    // 100049, and Thyreal takes 100049 for the Dirge 100037.
    add(100003, {Takes(100047, Reward(100049, "Threakin begins feasting on the eyes immediately and tosses aside the "
                                              "crystal."))});
    // First link of that trade.
    add(100004, {Takes(100048, Reward(100047, "Freaking says, 'Ah, you fool. These tentacle are worth far more then "
                                              "measly magma beast eyes. Take the eyes and be off!'"))});
    // Trall swaps 100050 for 100059, which the treasure hunter of dungeon 6 takes. Coins 100052 to
    // 100058 are paid by worth through a CoinWorth step. Gygash's lucky coin 100265 yields the
    // helmet 100249.
    add(100005, {Takes(100050, Reward(100059, "Trall's eyes widen, 'Ooooo, indeed a nice find. Such an artifact is not "
                                              "seen every day. Here, this is a fair trade, I think.'")),
                 TakesRange({{100052, 100058}}, {Hand(), Step(NpcStep::CoinWorth)}),
                 Takes(100265, Reward(100249, "'Rare indeed! I see you are far in your journey to come across such a "
                                              "precious coin. I have here this helmet that is bound to help you "
                                              "out.'"))});
    // 100270 is the love potion that class 100079 drops on talk.
    add(100078, {Takes(100270, {Hand(),
                                Say("'Oh thank you kind sir, because of you I just may find happiness after all!'"),
                                Exp(20000)})});

    // ---- dungeon 3
    {
        // Trak appears in the player's room, hostile and hating the player. He carries 100062, the
        // root Thyreal takes for experience.
        NpcSpawn trak = Creature(100011, 25, SpawnRoom::Here, 100062);
        trak.hostile = true;
        trak.hates = true;
        // The stranger leaves before Trak is spawned, and the monster list is refreshed once
        // afterwards.
        add(100007,
            {Takes(100061, {Hand(),
                            Say("The hooded stranger pulls back his hood revealing a hideously deformed human. 'I am "
                                "Trak. Long ago I joined the Forsaken, and this root was all that stood between me "
                                "and the forest. And now you shall die!'"),
                            Leave(), Spawn(trak), Monsters()})},
            "The stranger says, 'What is that boy? That is not what I'm looking for!'");
    }
    // The tree leaves and raises story event 31 without a line of its own.
    add(100008, {Takes(100060, {Hand(), Leave(), Event(31)})},
        "The tree just sways in the wind as you try to give it an item.");
    // The gnome leaves before his line; gold with kGold and experience follow.
    add(100087,
        {Takes(100295, {Hand(), Leave(),
                        Say("The gnomes eyes widen as he says ,'Oh thank you very much sir! With this map I can find "
                            "my way home at last.' He empties his pockets into your hands, all the money he has, and "
                            "scurries off into the forest."),
                        Gold(2500, kGold), Exp(50000)})},
        "'I need a map, young hero, not this!', the gnome says.");

    // ---- dungeon 4
    add(100014,
        {Takes(100064, {Hand(),
                        Say("Lyun says, 'Ah, you found one! This will look great to the elder.' He passes his hand "
                            "over you and you feel much better."),
                        Step(NpcStep::Heal)}),
         Takes(100162, Reward(100163, "Lyun says, 'By Thurn you've found the holy sceptre! The church owes you more "
                                      "than it can pay. Take this: it calls forth evil spirits from the netherworld, "
                                      "use it wisely.'"))},
        "Lyun looks at you strangely and says, 'That sure doesn't look like a symbol to me...'");
    // Part of a trade chain: Skraa turns 100145 into 100146, the trader turns that into 100147,
    // class 100018 turns that into 100148, and Tessaly of dungeon 8 takes 100148.
    add(100020, {Takes(100145, Reward(100146, "Skraa says, 'Ah, here it is.' He gulps the contents of the flask down "
                                              "and rests on a chair. 'Hmmm, I feel sleepy.' The hobgoblin begins to "
                                              "snore loudly."))});
    // The middle link of that chain.
    add(100021, {Takes(100146, Reward(100147, "Hmmm, something tells me this cup is worth more than I think its worth. "
                                              "The trader hands over a filthy stained gold cup."))});

    // ---- dungeon 5
    add(100006,
        {Takes(100051, {Hand(),
                        Say("You place the vial into the well and it begins to bubble. The evil in the water gathers "
                            "and rises, and from the well coils Sleestak, the serpent. The well will not be clear "
                            "until he is defeated."),
                        Boss(999995)})},
        "You don't know what putting strange objects in the well will do.");
    // Source of the Great Shield 100148.
    add(100018, {Takes(100147, Reward(100148, "'I knew you can do it, good sir. On behalf of my liege, King Paul the "
                                              "Merciful, I am eternally grateful. Take the Great Shield, forged with "
                                              "magical alloy.'"))});
    // The pay is told in a green Say and paid without a line by Gold(10000). Then a creature of
    // row 100048 at level 65 appears in a random room.
    add(100047,
        {Takes(100071, {Hand(),
                        Say("Tessaly says, 'Thank you kindly sir, my client thanks you even more.' She wraps the item "
                            "in cloth for her client."),
                        Say("Tessaly gives you 10000 gold coins.", Green), Gold(10000),
                        Spawn(Creature(100048, 65, SpawnRoom::Random))})},
        "Tessaly says, 'That's not exactly what im looking for.'");

    // ---- dungeon 6
    add(100022,
        {Takes(100164, {Hand(),
                        Say("As you approach the mirror with the golden strand, it begins to crack. A cold light "
                            "pours from the cracks and a figure steps out of the glass. Before you now stands the "
                            "Lich King!"),
                        Boss(999996)})},
        "You cannot give that to the mirror.");
    {
        // The Death Knight appears in the player's room, hostile and hating the player. He carries
        // 100164, the strand the mirror takes to call boss 999996.
        NpcSpawn knight = Creature(100023, 65, SpawnRoom::Here, 100164);
        knight.hostile = true;
        knight.hates = true;
        add(100024,
            {Takes(100163, {Hand(),
                            Say("The altar begins the glow and tremble. The sceptre sinks into the stone and the "
                                "ground shakes."),
                            Say("Where the altar once stood now stand the looming figure of a large Death Knight."),
                            Leave(), Spawn(knight), Monsters()})},
            "Placing the item on the altar does nothing.");
    }
    {
        // Row 94 at level 65 in a random room, carrying the sceptre 100162 that Lyun takes.
        // descTail begins with a line break so it sits under the row's own description. The zombie
        // is not marked hostile.
        NpcSpawn zombie = Creature(94, 65, SpawnRoom::Random, 100162);
        zombie.descTail = QStringLiteral("\r\nThis zombie is extremely large and carries with him a golden sceptre.");
        // The hunter takes Trall's 100059 and stays; only the item list is refreshed.
        add(100025, {Takes(100059, {Hand(),
                                    Say("'Nice!', exclaims the treasure hunter who quickly pockes the item. 'A word for "
                                        "you: the mirror is pure evil, and only pure goodness near it will break it. "
                                        "The priests may help. And I saw a huge zombie carrying a sceptre that looks "
                                        "like a holy relic.'"),
                                    Spawn(zombie), Items()})});
    }

    // ---- dungeon 7, the maze
    add(100026,
        {Takes(100165, {Step(NpcStep::Say, 0, kShift), Hand(), Make(100170),
                        Say("A ball of white light drops from the mouth of the floating mask.", DropColour), Place(),
                        Items()})},
        kNothingText);
    // Maze chain: the madman's diamond 100168 calls a guard carrying 100167, and this mask turns
    // 100167 into twine 100169. The cat turns the twine into emerald 100165, mask 100026 turns
    // that into light 100170, the void gives sapphire 100166, and mask 100028 takes the sapphire
    // to call Boss(999997).
    add(100027,
        {Takes(100167, {Step(NpcStep::Say, 0, kShift), Hand(), Make(100169),
                        Say("A ball of twine drops from the mouth of the mask.", DropColour), Place(), Items()})},
        kNothingText);
    // No line follows the hand-over here; the boss step ends the row.
    add(100028, {Takes(100166, {Step(NpcStep::Say, 0, kShift), Hand(), Boss(999997)})},
        kNothingText);
    {
        // The guard is hostile but not on the hate list; it appears in a random room carrying
        // 100167.
        NpcSpawn guard = Creature(100031, 65, SpawnRoom::Random, 100167);
        guard.hostile = true;
        add(100029, {Takes(100168, {Step(NpcStep::Say, 0, kShift), Hand(), Spawn(guard), Items(),
                                    Monsters()})},
            kNothingText);
    }
    // Any skin in the four ranges buys the diamond 100168: 100132 to 100135, 100139 to 100142,
    // Weasel's cloak 100176 and the albino hide 100247.
    add(100030,
        {TakesRange({{100132, 100135}, {100139, 100142}, {100176, 100176}, {100247, 100247}},
                    Reward(100168, "He quickly grabs the animal skin and huddles in the corner, dropping the diamond "
                                   "and ignoring it."))},
        "The madman says, 'Im freezing! I need somthing else!!! Help me! Wrap me in the warmth of an animal skin, like "
        "me ole mama!'");
    // Make comes before the lines, but the emerald reaches the floor only at Place, after the
    // DropColour line.
    add(100032,
        {Takes(100169, {Hand(), Make(100165),
                        Say("The cat begins to play with the ball of twine, batting it back and forth until it rolls "
                            "into a crack in the wall. The cat dives after it, and in the dark you see a green "
                            "sparkle."),
                        Say("You see an emerald in the corner.", DropColour), Place(), Items()})},
        "The cat looks at you as if you did something weird.");
    // The light row is listed first. The second row, built with an empty range list, only takes
    // the item with a line and pays nothing.
    add(100033,
        {Takes(100170, {Hand(), Make(100166), Leave(),
                        Say("You place the ball of light into the black void. The is a quick rumbling and the black "
                            "void snuffs out!"),
                        Say("In its place is a beautiful sapphire.", DropColour), Place(), Items(), Monsters()}),
         TakesRange({}, {Hand(), Say("You place the item into the void and it sucks it up into nothingness!")})});

    // ---- dungeon 8
    {
        // The Trog carries 100257. Its descTail has no leading line break, unlike the zombie's.
        NpcSpawn trog = Creature(139, 80, SpawnRoom::Random, 100257);
        trog.descTail = QStringLiteral("This Trog carries with it a larger locker.");
        // Makes the key 100256 and sets stage 2, so her talk gives the thanks line. Prepared items
        // are queued as key then 100257, so Place takes the key and the Trog's Spawn takes 100257.
        add(100052, {Takes(100255, {Hand(), Make(100256),
                                    Say("Her eyes light up as you hand her the Squig. 'Oh, it is a beauty!' She gives "
                                        "you a key. 'A Trog stole my locker; this key opens it. Inside is a rare "
                                        "piece of literature. Keep it, if you can find that Trog.'"),
                                    Dropped(), Stage(2), Place(), Spawn(trog), Monsters(), Items()})});
    }
    // Class 100054 leaves and calls a level 10 creature of row 100056, the class whose talk drops
    // the papers 100259.
    add(100054, {Takes(100258, {Hand(),
                                Say("'Great, you found it.' He snatches up the pendant. 'Fergetty can forge you the "
                                    "documents for an audience with the king. Go and find him.'"),
                                Leave(), Spawn(Creature(100056, 10, SpawnRoom::Random)), Monsters(), Items()})});
    // Class 100055 takes those papers, leaves and raises story event 82.
    add(100055, {Takes(100259, {Hand(), Say("'Ill take this to the king, Ill be back.' and he walks off."), Leave(),
                                Event(82), Monsters()})});
    // Gygash's recipe: one ingredient per stage, each calling the creature
    // that carries the next. The stage moves on once the ingredient is his.
    add(100058,
        {AtStage(1, 100260,
                 {Hand(), Stage(2),
                  Say("Gygash snatches up the squigs and says, 'Okie, now I need some Bucca guts. Not regular ones, "
                      "but some from the Blue kinda.'"),
                  Spawn(Named(Creature(145, 80, SpawnRoom::Random, 100261), "Blue Bucca")), Monsters()}),
         AtStage(2, 100261,
                 {Hand(), Stage(3),
                  Say("Gygash snatches up the guts and says, 'Now to add some spice, I need some Fire Imp Scales.'"),
                  Spawn(Creature(143, 80, SpawnRoom::Random, 100262)), Monsters()}),
         AtStage(3, 100262,
                 {Hand(), Stage(4),
                  Say("'Im getting quite impressed with your hunting abilities. Okie, the next thing I need is "
                      "Crocodile teeth. Think you can handle it?'"),
                  Spawn(Creature(136, 80, SpawnRoom::Random, 100263)), Monsters()}),
         AtStage(4, 100263,
                 {Hand(), Stage(5),
                  Say("'Ah, nice. Okie the last bit of Umph I need comes from a Demon Scarab. The soft abdomen makes "
                      "for a nice juicy surprise.'"),
                  Spawn(Creature(137, 80, SpawnRoom::Random, 100264)), Monsters()}),
         AtStage(5, 100264,
                 {Hand(), Stage(6),
                  Say("'Thank you kind sir! I shall now be able to create my master piece! As promised, here is your "
                      "page, and take my lucky coin as well; it has served me long enough.'"),
                  Make(100253), Place(), Make(100265), Place(), Dropped(), Items()})});
    // Tessaly takes the Great Shield 100148 for 100285 and 100290 for 100291. The Hourglass 100292
    // earns guild experience, with kGuild as the line and 100000 in amount.
    add(100080,
        {Takes(100148,
               Reward(100285, "'It’s you! Lord Skye has told me of your generous assistance in the quest for the "
                              "shield. But grave news: Wolfman ambushed Lord Skye and holds the Genesis Cup, the only "
                              "thing that can save the king. Let me awaken the shield's true power for you.' She "
                              "passes her hands over the Great Shield and gives it back to you.")),
         Takes(100290,
               Reward(100291, "'Once again you have proven your valor, but I believe time is running out for the "
                              "king. He needs more time, and only Death Incarnate can grant it. Challenge him to a fair "
                              "duel. Use this and it will lead you to him in the ethereal mists.'")),
         Takes(100292, {Hand(),
                        Say("A flush of relief breaks through Tessaly's face when she sees you approach with the "
                            "Hourglass. 'The king will live! The guild will hear of this.'"),
                        Step(NpcStep::GuildExp, 0, kGuild, 100000)})});
    // Takes the beans 100286 and gives the pouch 100287, which class 100083 takes.
    add(100082, {Takes(100286, Reward(100287, "Her keen nose follows the smell of the beans to your hand and munches "
                                              "them happily. 'Mmm, coffee! Here, this belongs to Maia, take it back "
                                              "to her for me.'"))});
    // Makes 100288 and 100289, placing each right after it is made; 100289 is what Wolfman's row
    // takes.
    add(100083,
        {Takes(100287, {Hand(),
                        Say("Her eyes light up like a kid receiving the bestest gift, 'My Pouch!!!! Vornhask will be "
                            "so jealous.' She pulls out three juggling balls. 'Juggle these in front of Wolfman, he "
                            "cannot help but watch. It will distract him.'"),
                        Make(100288), Place(), Make(100289), Place(), Dropped(), Items()})});
    // Only TurnHates is passed, so Wolfman hates the player but aggro is not set. His refusal
    // keeps %N for the name.
    add(100084,
        {Takes(100289, {Hand(),
                        Say("'YOU!' the beast roars in sudden fury. 'You and that jester!!!' He snarls ferociously, "
                            "revealing terrifying sharp fangs. 'I will teach you to make a fool out of me!'"),
                        Hostile(TurnHates)})},
        "%N says, 'Get outta my face!'");
    return g;
}

// A talk row with a condition, its steps and a stage that defaults to 0.
TalkRow When(TalkWhen w, NpcSteps steps, Int32 stage = 0) { return {w, stage, std::move(steps)}; }
// A row that holds only at the given stage value.
TalkRow AtTalkStage(Int32 stage, NpcSteps steps) { return {TalkWhen::Stage, stage, std::move(steps)}; }

// A talk drop: make the item, say the line, show the drop line, place the item and refresh the
// items. It has no hand-over, unlike Reward.
NpcSteps Drop(Int32 type, const char* line) { return {Make(type), Say(line), Dropped(), Place(), Items()}; }

// Builds the talk scripts. Each class lists its narrow stage or inventory rows before any Always
// row, which then acts as the fallback.
std::vector<TalkScript> Build_Talk_Scripts() {
    std::vector<TalkScript> t;
    // While the NPC carries anything, the Gift row hands all of it over; once it carries nothing,
    // the empty line is said instead.
    auto gift = [&t](Int32 cls, const char* line, const char* empty) {
        t.push_back({cls, {When(TalkWhen::Carries, {Gift(line)}), When(TalkWhen::CarriesNothing, {Say(empty)})}});
    };
    gift(100001,
         "Plamino snickers and says, 'When I was young, it was hard startin' out! Here a little something I had when "
         "I was a youngin.",
         "Plamino says, 'I hope you're not looking for more because im out sonny.'");
    gift(100007, "The stranger throws a vial at your feet.",
         "The Stranger says, 'I have given you the potion, do the task as i've asked!'");
    gift(100013, "Pinco says, 'Here ya go.'", "Pinco says, 'Um, I don't have anymore.'");
    gift(100019, "Nelda says, 'Here, give this to the jailer so that he falls asleep and then free the man with the cup'",
         "Nelda says, 'I have given you what you need, do your duty.'");
    // Weasel and Gazquee hand over what they carry without a line of their own.
    gift(100039, "", "Weasel says, 'Please help me!'");
    gift(100042, "", "Gazquee says, 'Please deliver! You go now!'");

    // Hemmo's beast: row 68 at level 50 in a random room, carrying the hide 100247. desc replaces
    // the row's description.
    NpcSpawn beast = Creature(68, 50, SpawnRoom::Random, 100247);
    beast.desc = QStringLiteral(
        "This is an Albino Displacer Beast. This white panther has two dangerous tentacles. It also project images of "
        "itself, making them difficult to hit.");
    // Hemmo's single Always row makes him leave and then calls the beast.
    t.push_back({100048,
                 {When(TalkWhen::Always, {Say("Hemmo then walks off, presumably looking to bash something while "
                                              "losing wooden teeth in the process."),
                                          Leave(), Spawn(beast)})}});
    // Class 100050 only raises story event 81.
    t.push_back({100050, {When(TalkWhen::Always, {Event(81)})}});
    // The book is given while the player lacks it; the Always row covers the case where the book
    // is already carried.
    t.push_back({100051,
                 {When(TalkWhen::BookMissing,
                       {Gift("'Here is the book, take it and find the pages. When you have all three, place them into "
                             "the book and recite the passages within.'")}),
                  When(TalkWhen::Always, {Say("'I have given you the book already, retrieve the pages and combine "
                                              "them into the book!")})}});
    // The stage rows come first, so the Always row runs only at other stages, such as stage 0 on
    // the first talk. It sets stage 1 and calls the Red Squigs carrying 100255.
    t.push_back({100052,
                 {AtTalkStage(1, {Say("'Please slay the red squig and bring it to me!'")}),
                  AtTalkStage(2, {Say("'Err, thanks for the squig, I still got it', she beams a smile at you.")}),
                  When(TalkWhen::Always,
                       {Stage(1), Spawn(Named(Creature(149, 80, SpawnRoom::Random, 100255), "Red Squigs"))})}});
    {
        // Stage 1 is set first, then the Drop steps for 100259 follow; at stage 1 Fergetty only
        // repeats his reminder.
        NpcSteps papers{Stage(1)};
        for (const NpcStep& s :
             Drop(100259, "Here, I talked to Mercanty already. These are the paper you want. Now give them Calliestah "
                          "and it should fool him into letting you see the king.'"))
            papers.push_back(s);
        t.push_back({100056,
                     {AtTalkStage(1, {Say("Fergetty says, 'I gave you the papers, now get going.'")}),
                      When(TalkWhen::Always, papers)}});
    }
    {
        // The Green Squigs carry 100260 and refresh the monster list once placed. Together with
        // Gygash's give rows, his stage runs from 0 to 6.
        NpcSpawn squigs = Named(Creature(149, 80, SpawnRoom::Random, 100260), "Green Squigs");
        squigs.refreshMonsters = true;
        // Each talk stage from 1 to 5 names the ingredient that the give row of that stage takes;
        // stage 0 starts the recipe and stage 6 ends it.
        t.push_back(
            {100058,
             {AtTalkStage(0, {Stage(1),
                              Say("You inquire about the Book of Eternals. Gygash says, 'Ah yes, I have one of the "
                                  "pages youre looking for. I'll trade it, but I need the makings of my stew first, "
                                  "and in the right order mind you. Start with some dried green squigs.'"),
                              Spawn(squigs)}),
              AtTalkStage(1, {Say("'I can't continue without the green squigs, get me some, will you?'")}),
              AtTalkStage(2, {Say("'The Bucca guts will really add flavor, get them for me please.'")}),
              AtTalkStage(3, {Say("'Those Imp Scales really add spice, please get them for me.'")}),
              AtTalkStage(4, {Say("'Crocodile teeth will make the soup base tastier. I need some please.'")}),
              AtTalkStage(5, {Say("'If you want that page, you need to get that abdomen for me.'")}),
              AtTalkStage(6, {Say("Gygash ignores you, he is too busy working on his stew.")})}});
    }
    {
        // Two creatures of row 159 at level 95 carry 100268 and 100267. Only the second refreshes,
        // so the list is refilled once after both are placed.
        NpcSpawn first = Creature(159, 95, SpawnRoom::Random, 100268);
        NpcSpawn second = Creature(159, 95, SpawnRoom::Random, 100267);
        second.refreshMonsters = true;
        t.push_back({100065,
                     {AtTalkStage(0, {Stage(1),
                                      Say("You tell him about you adventures and he perks up, 'Such deeds! I will "
                                          "write songs about you, friend.' Then his face falls. 'A Nefarion attacked "
                                          "me, and I lost one of my magical instruments in the struggle.'"),
                                      Spawn(first), Spawn(second)}),
                      AtTalkStage(1, {Say("'Im not sure what else I can do to help, im just a projection.'")})}});
    }
    {
        // A creature of row 100079, the class whose talk drops the love potion; the list is
        // refreshed once it is placed.
        NpcSpawn maker = Creature(100079, 95, SpawnRoom::Random);
        maker.refreshMonsters = true;
        t.push_back({100078,
                     {AtTalkStage(0, {Stage(1), Spawn(maker)}), AtTalkStage(1, {Say("'Please get me the potion!'")})}});
    }
    {
        // Sets stage 1, then drops the potion 100270, which the give row of class 100078 takes for
        // 20000 experience.
        NpcSteps potion{Stage(1)};
        for (const NpcStep& s : Drop(100270, "'Never mind that, give her this love potion and she will be fine.'"))
            potion.push_back(s);
        t.push_back({100079, {AtTalkStage(0, potion), AtTalkStage(1, {Say("'I gave you the potion, give it to Nyna.'")})}});
    }
    return t;
}

}  // namespace

// Built on the first call and kept for the program's life; a function-local static is initialised
// once, even with several threads.
const std::vector<TalkScript>& Talk_Scripts() {
    static const std::vector<TalkScript> scripts = Build_Talk_Scripts();
    return scripts;
}

// Built once on the first call, like the talk scripts.
const std::vector<GiveScript>& Give_Scripts() {
    static const std::vector<GiveScript> scripts = Build_Give_Scripts();
    return scripts;
}

}  // namespace story
