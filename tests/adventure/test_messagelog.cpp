// The message log's length rule and the sentences of combat.
#include "adventure_env.h"

using namespace advtest;

namespace {

TEST(MessageLog, KeepsEachLineInItsColourAndFont) {
    AdventureCore core;
    DisplayFont = QStringLiteral("Arial");
    core.Display(QStringLiteral("one"), 0xFF);
    DisplayFont = QStringLiteral("Courier New");
    // An empty text with its own colour still becomes a line of its own, so the log holds two
    // entries.
    core.Display(QString(), 0xFFFF);
    DisplayFont = QStringLiteral("Arial");
    ASSERT_EQ(core.LogLines().size(), 2u);
    EXPECT_EQ(core.LogLines()[0].color, 0xFF);
    EXPECT_EQ(core.LogLines()[0].font, QStringLiteral("Arial"));
    EXPECT_EQ(core.LogLines()[1].font, QStringLiteral("Courier New"));
    // An empty text still adds its line break.
    EXPECT_EQ(core.LogText(), QStringLiteral("one\r\n\r\n"));
}

// The second callback of the listener receives the number of characters cut. A cut happens only
// when the text grows past 10000, never when it reaches exactly 10000.
TEST(MessageLog, CutsItsFirstThousandCharactersOnceItHoldsMoreThanTenThousand) {
    AdventureCore core;
    std::vector<int> cuts;
    // The first member of the listener is the per-line callback; this test needs none, so it
    // passes nullptr and only the cuts are recorded.
    core.SetLogListener({nullptr, [&](int n) { cuts.push_back(n); }});
    // 99 lines of 98 characters + CR LF = 9900; one of 98 more makes 10000.
    const QString line(98, QLatin1Char('x'));
    // After this loop the log holds 99 × (98 + 2) = 9900 characters.
    for (int i = 0; i < 99; ++i) core.Display(line, 0);
    // The hundredth line brings the log to exactly 10000, which is the limit itself and so causes
    // no cut.
    core.Display(line, 0);
    EXPECT_EQ(core.LogText().size(), 10000);
    EXPECT_TRUE(cuts.empty());
    // One character more and the first 1000 go, whatever lines they belong to.
    core.Display(QString(), 0);
    ASSERT_EQ(cuts, std::vector<int>{1000});
    EXPECT_EQ(core.LogText().size(), 9002);
    EXPECT_TRUE(core.LogText().endsWith(QStringLiteral("x\r\n\r\n")));
    // 1000 = 10 whole lines; the oldest kept line is whole again.
    EXPECT_EQ(core.LogLines().size(), 91u);
}

TEST(MessageLog, TheCutIgnoresLineBoundaries) {
    AdventureCore core;
    // Lines of 7 + 2 characters: the 1112th makes 10008, and 1000 characters
    // are 111 lines and the head of the next.
    for (int i = 0; i < 1112; ++i) core.Display(QStringLiteral("abcdefg"), 0);
    EXPECT_EQ(core.LogText().size(), 9008);
    EXPECT_TRUE(core.LogText().startsWith(QStringLiteral("bcdefg\r\nabcdefg")));
    EXPECT_EQ(core.LogLines().size(), 1001u);
}

// The box's length of the log, each CR LF as one break, after every line
// and wherever the cut lands: inside a text, on the CR or the LF of its
// break, beside CR LF pairs, lone CRs and LFs the texts hold themselves.
TEST(MessageLog, CountsEachCrLfOnceWhereverTheCutLands) {
    // The texts plus their breaks take 8 + 4 + 4 + 6 + 2 + 12 = 36 characters. Some of them hold
    // CR or LF alone, so a cut can leave a CR without its LF, or the reverse.
    const QString texts[] = {QStringLiteral("ab\r\ncd"), QStringLiteral("x\r"), QStringLiteral("\ny"),
                             QStringLiteral("\r\n\r\n"), QString(), QStringLiteral("plain text")};
    // The texts and their breaks make 36 characters: a pad of each length
    // puts the first cut on each of them, and each later cut moves it on.
    for (int pad = 0; pad < 36; ++pad) {
        // Tags any failure with the pad in use, because each pad moves every cut to a different
        // place within the cycle of texts.
        SCOPED_TRACE(pad);
        AdventureCore core;
        int cuts = 0;
        const auto expectLength = [&core] {
            // Replacing each remaining CR LF pair with one LF gives the expected count. A lone CR
            // or LF left at the edge of a cut is still counted as one character.
            const QString shown = QString(core.LogText()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            EXPECT_EQ(core.LogLengthOneBreak(), shown.size());
        };
        // After lines as well as after every cut: the count is kept as lines
        // come and go (every seventh line, which meets each text in turn).
        int lines = 0;
        // Checking every seventh line works because 7 and the six texts share no factor, so the
        // checks fall on each text in turn.
        core.SetLogListener({[&](const LogLine&) {
                                 if (++lines % 7 == 0) expectLength();
                             },
                             [&](int) {
                                 ++cuts;
                                 expectLength();
                             }});
        // The pad line takes pad + 2 characters, which shifts the place where every later cut
        // lands.
        core.Display(QString(pad, QLatin1Char('p')), 0);
        // The 3000 texts make 500 cycles of 36, about 18000 characters. The log therefore passes
        // 10000 and is cut again roughly every 1000 characters after that.
        for (int i = 0; i < 3000; ++i) core.Display(texts[i % std::size(texts)], 0);
        EXPECT_GE(cuts, 5);
    }
}

// Holds one damage value and the sentence expected from each side of the fight.
struct HitCase {
    Int16 damage;
    const char* player;
    const char* monster;
};
// Lets gtest name a failing case by its damage instead of dumping raw bytes.
void PrintTo(const HitCase& k, std::ostream* os) { *os << "damage " << k.damage; }

class HitMessages : public ::testing::TestWithParam<HitCase> {};

// Both builders take the monster's name and the damage and pick a sentence by the band the damage
// falls in. The player and monster wordings are checked side by side.
TEST_P(HitMessages, PickTheBandOfTheDamage) {
    const HitCase& k = GetParam();
    EXPECT_EQ(AdventureCore::Player_Hit_Message(QStringLiteral("Rat"), k.damage), QString::fromLatin1(k.player));
    EXPECT_EQ(AdventureCore::Monster_Hit_Message(QStringLiteral("Rat"), k.damage), QString::fromLatin1(k.monster));
}

// The values sit on both sides of band edges, such as 14/15, 29/30 and 479/480. 32767 shows that
// the last band has no upper end.
INSTANTIATE_TEST_SUITE_P(
    Bands, HitMessages,
    ::testing::Values(HitCase{0, "You hit the Rat but do no damage.", "Rat hits you but does no damage."},
                      HitCase{1, "You nicked the Rat.", "Rat nicks you."}, HitCase{2, "You nicked the Rat.", "Rat nicks you."},
                      HitCase{3, "You scrape the Rat.", "Rat scrapes you."},
                      HitCase{14, "You hit lightly the Rat.", "Rat hits lightly you."},
                      HitCase{15, "You hit the Rat.", "Rat hits you."}, HitCase{24, "You hit the Rat hard.", "Rat hits you hard."},
                      HitCase{29, "You hit the Rat very hard.", "Rat hits you very hard."},
                      HitCase{30, "You smash the Rat hard.", "Rat smashes you."},
                      HitCase{59, "You smash the Rat real hard.", "Rat smashes you hard."},
                      HitCase{79, "You smash the Rat very hard.", "Rat smashes you very hard."},
                      HitCase{80, "You pulverize the Rat.", "Rat pulverizes you."},
                      HitCase{119, "You pulverize the Rat hard.", "Rat pulverizes you hard."},
                      HitCase{139, "You pummel the Rat into peices.", "Rat pummels you into peices."},
                      HitCase{140, "You DESTROY the Rat!", "Rat DESTROYS you!"},
                      HitCase{199, "You DEVASTATE the Rat!", "Rat DEVASTATES you!"},
                      HitCase{200, "You ANNHILATE the Rat!", "Rat ANNHILATES you!"},
                      HitCase{279, "You MAUL the Rat to shreds!", "Rat MAULS you to shred!"},
                      HitCase{280, "You FLATTEN the Rat!!", "Rat FLATTENS you!!"},
                      HitCase{359, "You SQUASH the Rat like a pancake!!", "Rat SQUASHES you like a pancake!!"},
                      HitCase{360, "You BREAK the Rat!!", "Rat BREAKS you!!"},
                      HitCase{439, "You MASSACRE the Rat!!", "Rat MASSACRES you!!"},
                      HitCase{479, "You hit the Rat so hard, you thought it died!!!!", "Rat hit you so hard, you thought you died!!!!"},
                      HitCase{480, "You OBLITERATE the Rat into pieces!!", "Rat OBLITERATES you into pieces!!"},
                      HitCase{32767, "You OBLITERATE the Rat into pieces!!", "Rat OBLITERATES you into pieces!!"}));

struct DifficultyCase {
    Int16 playerLevel, monsterLevel;
    const char* text;
};
void PrintTo(const DifficultyCase& k, std::ostream* os) { *os << k.playerLevel << " vs " << k.monsterLevel; }

class DifficultyText : public ::testing::TestWithParam<DifficultyCase> {};

// Monster_Difficulty_Text compares against the level of CurrentPlayer(), so the test installs a
// player of the wanted level. Afterwards it puts a fresh player back so that later tests do not
// inherit that level.
TEST_P(DifficultyText, JudgesTheMonsterAgainstTheCharactersLevel) {
    const DifficultyCase& k = GetParam();
    auto p = std::make_shared<clsPlayer>();
    p->SetLevel(k.playerLevel);
    CurrentPlayer() = p;
    EXPECT_EQ(AdventureCore::Monster_Difficulty_Text(k.monsterLevel), QString::fromLatin1(k.text));
    CurrentPlayer() = std::make_shared<clsPlayer>();
}

// With a player at level 20, each monster level from 14 to 24 gets a case. Case 1 vs 200 shows
// that any gap beyond +4 keeps the harshest text.
INSTANTIATE_TEST_SUITE_P(
    Levels, DifficultyText,
    ::testing::Values(DifficultyCase{20, 14, "This Monster is a gnat compared to you."},
                      DifficultyCase{20, 15, "This Monster Looks easy."}, DifficultyCase{20, 16, "This Monster Looks easy."},
                      DifficultyCase{20, 17, "This Monster Looks relatively easy."},
                      DifficultyCase{20, 18, "This Monster shouldn't be a problem."},
                      DifficultyCase{20, 19, "This Monster could pose a problem on an off day."},
                      DifficultyCase{20, 20, "This Monster looks as tough as you."},
                      DifficultyCase{20, 21, "This Monster could pose a big problem."},
                      DifficultyCase{20, 22, "This Monster looks really tough."},
                      DifficultyCase{20, 23, "This Monster could rip your head off."},
                      DifficultyCase{20, 24, "This Monster will Kill you."},
                      DifficultyCase{1, 200, "This Monster will Kill you."}));

// Fire catches the error thrown by the handler and logs it as a single line in colour 0xFF. The
// game stays loaded and the same handler runs again on the next click.
TEST_F(AdventureTest, AnErrorInAHandlerIsOneRedLineAndTheGameGoesOn) {
    Load();
    int calls = 0;
    // Handlers are keyed by control name and event joined with an underscore.
    Services().Handlers[QStringLiteral("cmdEquip_Click")] = [&](Int16) {
        ++calls;
        throw BMError::Overflow();
    };
    core->Fire(QStringLiteral("cmdEquip"), QStringLiteral("Click"));
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(core->LogLines().back().text, QStringLiteral("Error 6: Overflow"));
    EXPECT_EQ(core->LogLines().back().color, 0xFF);
    core->Fire(QStringLiteral("cmdEquip"), QStringLiteral("Click"));
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(core->Loaded());
}

// FireControl takes the index either from a "(n)" suffix on the name or from its third argument. A
// control with no handler is ignored without error.
TEST_F(AdventureTest, ControlEventsReachTheirHandlersWithTheirIndex) {
    std::vector<Int16> seen;
    Services().Handlers[QStringLiteral("cmdMantra_Click")] = [&](Int16 i) { seen.push_back(i); };
    core->FireControl(QStringLiteral("cmdMantra(7)"), QStringLiteral("Click"));
    core->FireControl(QStringLiteral("cmdMantra"), QStringLiteral("Click"), 2);
    core->FireControl(QStringLiteral("cmdNobody"), QStringLiteral("Click"));
    EXPECT_EQ(seen, (std::vector<Int16>{7, 2}));
}

}  // namespace
