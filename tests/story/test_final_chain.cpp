// The final dungeon's chain played from its start to the ending window, and
// the scripted fights' lines for given draws.
#include "story_fixture.h"

#include "model/globals.h"
#include "model/item.h"
#include "model/monster.h"
#include "model/player.h"
#include "model/room.h"

#include <algorithm>
#include <set>

namespace {

// Plays the final dungeon's story chain through the StoryTest host. Each Play_Tick runs one story
// event, records state changes and the classes that come to or leave room 1, then kills every foe
// that is ready through Monster_Death_Story, so the chain moves on as if the hero had fought. The
// long test checks the whole run: the order of states, arrivals and deaths, log lines and colours,
// loot, and a single ending window. Two shorter tests cover killing the last foe early and the
// hero dying mid-chain. The Fight tests feed exact draws to one tick of each scripted fight. kFoes
// lists the classes the hero kills as soon as they stand hostile.
const std::set<Int32> kFoes{100049, 100066, 100067, 100071};

class FinalChain : public StoryTest {
protected:
    // Every test starts in dungeon 10 at event 101.
    void SetUp() override {
        StoryTest::SetUp();
        CurrentDungeon = 10;
        host.state = 101;  // as the window's load sets it
    }

    // One clock tick, then the hero kills whatever foe stands ready (the last
    // foe only once his help has ended, or at once when asked).
    void Play_Tick(bool killBaalZokAtOnce = false) {
        // Snapshots room 1's monster classes before and after the event so arrivals and removals
        // can be named.
        const auto before = Classes_In(1);
        story::Run_Story_Event(host);
        Note_State();
        const auto after = Classes_In(1);
        // A class counts as arrived when it appears more often than before, so a second copy of a
        // class already present is still noted.
        for (Int32 c : after)
            if (std::count(after.begin(), after.end(), c) > std::count(before.begin(), before.end(), c))
                changes.push_back("+" + std::to_string(c));
        // A class counts as gone only when no copy is left, so one copy leaving while another
        // stays goes unnoted.
        for (Int32 c : before)
            if (std::find(after.begin(), after.end(), c) == after.end()) changes.push_back("-" + std::to_string(c));
        for (const auto& m : Room(1)->Monster_Get_All()) {
            const bool foe = kFoes.count(m->MonsterClass()) && m->NPC() == 0;
            // Class 999999 is killed only when no event is running (state 0) or when the caller
            // asks.
            const bool last = m->MonsterClass() == 999999 && m->NPC() == 0 && (killBaalZokAtOnce || host.state == 0);
            if (!foe && !last) continue;
            // Every foe killed must have player 7 on its hate list.
            EXPECT_EQ(m->Find_HateList(7)->PlayerNum(), 7) << m->MonsterClass() << " attacks the hero";
            // The story's death handler runs before the monster dies. State is noted after each
            // kill, because a death can start the next event.
            story::Monster_Death_Story(host, *m);
            m->Death();
            changes.push_back("-" + std::to_string(m->MonsterClass()) + " slain");
            Note_State();
        }
    }

    void Note_State() {
        // Records only changes, so a run of ticks in one state leaves one entry.
        if (states.empty() || states.back() != host.state) states.push_back(host.state);
    }

    // step holds the next step to play. For example, At(111, 22) is true at state 111 with step
    // 23.
    bool At(Int16 state, Int16 stepDone) const { return host.state == state && host.step == stepDone + 1; }

    std::vector<Int16> states;
    std::vector<std::string> changes;
};

TEST_F(FinalChain, TheWholeChainPlaysToTheEndingWindowShownOnce) {
    // With these fixed draws the run is exact enough to pin the tick count and every line.
    CyclingRandom random({0.05f, 0.35f, 0.55f, 0.75f, 0.95f, 0.15f, 0.45f, 0.62f});
    // Runs while the ending window is open. Five more story events there must not open a second
    // ending.
    host.whileEnding = [&] {
        EXPECT_EQ(host.state, 114);
        for (int i = 0; i < 5; ++i) story::Run_Story_Event(host);  // the clock ticks on
        EXPECT_EQ(host.endings, 1);
    };
    bool drained = false, refreshed = false, shielded = false;
    int ticks = 0;
    // The 600-tick cap makes a stuck chain fail instead of looping forever.
    while (host.endings == 0 && ticks < 600) {
        Play_Tick();
        ++ticks;
        // After step 22 of event 111 the hero is left at 1 hitpoint, no mana or spell energy, and
        // stun 100.
        if (At(111, 22)) {
            drained = true;
            EXPECT_EQ(hero->Hitpoints(), 1);
            EXPECT_EQ(hero->Mana(), 0);
            EXPECT_EQ(hero->Spell_Energy(), 0);
            EXPECT_EQ(hero->Stun(), 100);
        }
        // Step 4 of event 112 clears the stun and sets the hero to 900 hitpoints, 400 mana and
        // 3000 spell energy.
        if (At(112, 4)) {
            refreshed = true;
            EXPECT_EQ(hero->Stun(), 0);
            EXPECT_EQ(hero->Hitpoints(), 900);
            EXPECT_EQ(hero->Mana(), 400);
            EXPECT_EQ(hero->Spell_Energy(), 3000);
        }
        if (At(113, 3)) {
            // By step 3 of event 113 the last foe has turned hostile.
            EXPECT_EQ(Room(1)->Monster_Get_Class(999999)->NPC(), 0);
        }
        if (At(113, 15)) {
            shielded = true;
            EXPECT_EQ(hero->Damage_Absorb(), 2000);
        }
    }
    ASSERT_EQ(host.endings, 1) << "after " << ticks << " ticks";
    EXPECT_TRUE(drained && refreshed && shielded);
    // An event a death starts plays from step 0, one handed over from step 1.
    EXPECT_EQ(ticks, 19 + 16 + 16 + 22 + 21 + 12 + 9 + 9 + 9 + 18 + 62 + 5 + 28 + 4);

    // A 0 is the pause after an event ends until a kill starts the next one. Events follow each
    // other directly from 104 to 110 and from 111 to 113.
    EXPECT_EQ(states, (std::vector<Int16>{101, 0, 102, 0, 103, 0, 104, 105, 106, 107, 108, 109, 110, 0, 111, 112,
                                          113, 0, 114}));
    // Entries marked "slain" come from Play_Tick. A bare "-" is a monster the script itself
    // removed.
    EXPECT_EQ(changes, (std::vector<std::string>{
                           "+100049", "-100049 slain", "+100066", "-100066 slain", "+100067", "-100067 slain",
                           "+100068", "+100074", "+100069", "+100070", "+100072", "+100073", "-100068", "-100074",
                           "-100069", "-100072", "-100070", "-100073", "+100071", "-100071 slain", "+999999",
                           "+100075", "+100076", "+100077", "-100077", "-100075", "-100076", "-999999 slain"}));

    std::vector<QString> deaths;
    // Monster-death lines include the scripted fights between other figures, not only the hero's
    // kills.
    for (const Logged& l : host.log)
        if (l.color == kMonsterDeath) deaths.push_back(l.text);
    EXPECT_EQ(deaths, (std::vector<QString>{
                          "Warrior Hemmo has slain a High Commander Druzen",
                          "High Commander Druzen has slain a Warrior Hemmo",
                          "Plamino the Village Elder has slain a Sleestak the Guardian of the Spring",
                          "Lich King Hilman has slain a Elven Ranger Thyreal",
                          "Lich King Hilman has slain a Plamino the Village Elder",
                          "Plamino the Village Elder has slain a Lich King Hilman",
                          "Baal'Zok has slain a Knight of Veloria Lord Skye",
                          "Baal'Zok has slain a The one eyed Seer Nelda",
                          "Baal'Zok has slain a Priest of Thurn named Lyun"}));
    // Narration is green; fights use the hero's and the foes' hit colours.
    std::set<Int32> colors;
    for (const Logged& l : host.log) colors.insert(l.color);
    // Exactly these five colours appear in the log, none other.
    EXPECT_EQ(colors, (std::set<Int32>{story::Green, kPlayerHit, kMonsterHit, kMonsterDeath, kMantra}));
    EXPECT_EQ(host.log.front(), (Logged{"You feel eyes watching you.", story::Green}));
    // The lines that bring each figure, and the help, come in the chain's order.
    const QStringList texts = host.Texts();
    // at is the index of the last line found. Each search starts after it, so every line must come
    // later than the one before.
    qsizetype at = -1;
    for (const char* begins : {"There is a flash and before you stands", "Red lightning strikes the ground",
                               "A flash of green and red flames", "Crawling from the ground is High Commander",
                               "Charging through is Hemmo", "A flash a flame and the smell of decay",
                               "'Your minions shall fall!,'", "Palmino sinks his dagger", "The Lich King phases his claw",
                               "Palmino backstabs the Lich King", "'I told you we'd meet again fool!",
                               "You see before you Baal'Zok", "Baal'Zok swings his sceptre",
                               "The portal flashes again behind you", "Lyun throws some powder on you",
                               "Baal'Zok lays a final blow", "'You will die slowly!'",
                               "Nelda chants and a yellow barrier", "Baal'Zok screams, 'No more help"}) {
        qsizetype found = -1;
        for (qsizetype i = at + 1; i < texts.size() && found < 0; ++i)
            if (texts[i].startsWith(QString::fromUtf8(begins))) found = i;
        EXPECT_GT(found, at) << begins;
        // max keeps at from falling back to -1 after a miss, so the next search still starts past
        // the last match.
        at = std::max(at, found);
    }

    // The last foe's loot, dropped where he fell.
    const auto loot = store.CallsOf("Create_Item");
    // The last foe drops two or three items, each made with the same arguments, and the room holds
    // exactly that many.
    ASSERT_TRUE(loot.size() == 2 || loot.size() == 3) << loot.size();
    for (const StoreCall& c : loot) EXPECT_EQ(c.args, (std::vector<Int32>{50, 150, 90, -1}));
    EXPECT_EQ(Room(1)->ItemCount(), static_cast<Int16>(loot.size()));

    // Ticks keep coming after the window closes: nothing more happens.
    const auto lines = host.log.size();
    // Fifty more ticks leave the chain parked at state 114, step 4, with no new log lines.
    Tick(50);
    EXPECT_EQ(host.endings, 1);
    EXPECT_EQ(host.state, 114);
    EXPECT_EQ(host.step, 4);
    EXPECT_EQ(host.log.size(), lines);
}

TEST_F(FinalChain, BaalZokKilledBeforeTheEndOfHisHelpLeavesLyunAndNeldaInTheRoom) {
    CyclingRandom random({0.5f});
    // Plays the chain until event 113 reaches step 10, while the last foe's help is still running.
    while (!(host.state == 113 && host.step == 10)) {
        Play_Tick();
        // Fails on a runaway log instead of looping forever.
        ASSERT_LT(host.log.size(), 2000u);
    }
    // Killing the last foe now goes straight to event 114 at step 0 and leaves the two helper
    // classes in the room.
    Play_Tick(true);
    EXPECT_EQ(host.state, 114);
    EXPECT_EQ(host.step, 0);
    EXPECT_EQ(Classes_In(1), (std::vector<Int32>{100075, 100076}));
    // Four ticks carry event 114 to step 4 and the ending window.
    Tick(4);
    EXPECT_EQ(host.endings, 1);
    EXPECT_EQ(host.step, 4);
}

TEST_F(FinalChain, DyingMidChainEmptiesTheRoomAndTheChainStartsAgainWithKiZokta) {
    CyclingRandom random({0.3f});
    while (host.state != 108) Play_Tick();
    ASSERT_FALSE(Classes_In(1).empty());
    // What the hero's death handler does in this dungeon.
    host.state = 1000;
    host.step = 0;
    for (const auto& m : Room(1)->Monster_Get_All()) Room(1)->Monster_Remove(m->MonsterNum());
    // Twenty ticks bring the chain back to event 101. Eighteen more call up class 100049 again and
    // leave the chain waiting at state 0.
    Tick(20);
    EXPECT_EQ(host.state, 101);
    Tick(18);
    EXPECT_EQ(Classes_In(1), std::vector<Int32>{100049});
    EXPECT_EQ(host.state, 0);
}

// --- One tick of each fight for given draws ------------------------------------

struct FightCase {
    // Case name, also used as the test's parameter name.
    const char* name;
    // The event number the tick starts in.
    Int16 event;
    // Draws handed out in order. The tick must use all of them.
    std::vector<float> draws;
    // The exact log expected from the one tick.
    std::vector<Logged> lines;
};
// Lets gtest print a case by its name in failure messages.
void PrintTo(const FightCase& c, std::ostream* os) { *os << c.name; }

class Fight : public StoryTest, public ::testing::WithParamInterface<FightCase> {};

TEST_P(Fight, OneTickPrintsTheseLinesAndUsesEveryDraw) {
    const FightCase& c = GetParam();
    ScriptedRandomSource random;
    for (float d : c.draws) random.Push(d);
    // Installs the scripted source for this tick only. It is cleared right after, so later code
    // does not draw from a destroyed source.
    SetRandomSource(&random);
    host.state = c.event;
    host.step = 2;  // a step of no action in every fight
    Tick(1);
    SetRandomSource(nullptr);
    EXPECT_EQ(host.log, c.lines);
    // No draws left over means the fight drew exactly as many values as the case lists.
    EXPECT_EQ(random.Remaining(), 0u);
}

const char* const kHemmo = "Warrior Hemmo";
const char* const kDruzen = "High Commander Druzen";

// Builds the expected hit line through the story's own Hit_Phrase, so the cases pin rolls rather
// than wording.
QString Phrase(const char* a, const char* b, Int16 roll) {
    return story::Hit_Phrase(QString::fromUtf8(a), QString::fromUtf8(b), roll);
}

// In these cases each roll is the draw times 100, rounded down, plus 1 (0.505 gives 51). For Hemmo
// the first draw decides the mantra: 0.385 brings it and three hits, 0.395 one hit. Lord Skye's
// fight uses one draw and takes three 100 blows without drawing.
INSTANTIATE_TEST_SUITE_P(
    Events, Fight,
    ::testing::Values(
        FightCase{"HemmoWithTheMantraOfSpeed",
                  105,
                  {0.385f, 0.005f, 0.505f, 0.995f, 0.305f},
                  {{"Hemmo attacks with the Mantra of Speed!", kMantra},
                   {Phrase(kHemmo, kDruzen, 1), kPlayerHit},
                   {Phrase(kHemmo, kDruzen, 51), kPlayerHit},
                   {Phrase(kHemmo, kDruzen, 100), kPlayerHit},
                   {Phrase(kDruzen, kHemmo, 31), kMonsterHit}}},
        FightCase{"HemmoWithoutIt",
                  105,
                  {0.395f, 0.705f, 0.205f},
                  {{Phrase(kHemmo, kDruzen, 71), kPlayerHit}, {Phrase(kDruzen, kHemmo, 21), kMonsterHit}}},
        FightCase{"ThyrealAndPalminoAgainstTwo",
                  107,
                  {0.105f, 0.205f, 0.605f, 0.805f, 0.005f},
                  {{Phrase("Elven Ranger Thyreal", "Lich King Hilman", 11), kPlayerHit},
                   {"Palmino backstabs viciously!", kMantra},
                   {Phrase("Plamino the Village Elder", "Sleestak the Guardian of the Spring", 61), kPlayerHit},
                   {Phrase("Lich King Hilman", "Elven Ranger Thyreal", 81), kMonsterHit},
                   {Phrase("Sleestak the Guardian of the Spring", "Plamino the Village Elder", 1), kMonsterHit}}},
        FightCase{"TheLichChants",
                  108,
                  {0.905f, 0.505f, 0.405f, 0.105f, 0.305f},
                  {{Phrase("Elven Ranger Thyreal", "Lich King Hilman", 91), kPlayerHit},
                   {Phrase("Plamino the Village Elder", "Lich King Hilman", 41), kPlayerHit},
                   {"The Lich chants some evil incantations!", kMantra},
                   {Phrase("Lich King Hilman", "Elven Ranger Thyreal", 31), kMonsterHit}}},
        FightCase{"PalminoAloneWithTheLich",
                  109,
                  {0.005f, 0.455f, 0.505f, 0.655f},
                  {{"Palmino backstabs viciously!", kMantra},
                   {Phrase("Plamino the Village Elder", "Lich King Hilman", 46), kPlayerHit},
                   {Phrase("Lich King Hilman", "Plamino the Village Elder", 66), kMonsterHit}}},
        FightCase{"LordSkyeAndThreeObliteratingBlows",
                  112,
                  {0.255f},
                  {{Phrase("Knight of Veloria Lord Skye", "Baal'Zok", 26), kPlayerHit},
                   {Phrase("Baal'Zok", "Knight of Veloria Lord Skye", 100), kMonsterHit},
                   {Phrase("Baal'Zok", "Knight of Veloria Lord Skye", 100), kMonsterHit},
                   {Phrase("Baal'Zok", "Knight of Veloria Lord Skye", 100), kMonsterHit}}}),
    [](const ::testing::TestParamInfo<FightCase>& i) { return std::string(i.param.name); });

}  // namespace
