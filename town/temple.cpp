// The temple: skill and mantra training, and donations.
#include "adventure/adventurecore.h"
#include "datastore/bmdb.h"
#include "model/gamerules.h"
#include "model/leadingnumber.h"
#include "model/player.h"
#include "model/random.h"
#include "town/inventory.h"
#include "town/town_internal.h"
#include "town/village.h"

#include <array>
#include <vector>

namespace {

using Getter = double (*)(const clsPlayer&);
using Setter = void (*)(clsPlayer&, double);

// The row index is the optSkills option and the txtSkillCost label index, and it is also the skill
// index passed to village::Skill_Cost.
struct SkillField {
    Getter get;
    Setter set;
    const char* line;
};

// Values pass through as double. The IronSkin setter truncates to an integer.
const std::array<SkillField, 5> kSkills{{
    {[](const clsPlayer& p) { return double(p.Dodge()); }, [](clsPlayer& p, double v) { p.SetDodge(v); },
     "After a grueling training session with a master monk, you feel more apt at dodging."},
    {[](const clsPlayer& p) { return double(p.Parry()); }, [](clsPlayer& p, double v) { p.SetParry(v); },
     "After a grueling training session with a master monk, you learn to defend with your weapon better."},
    {[](const clsPlayer& p) { return double(p.CriticalStrike()); },
     [](clsPlayer& p, double v) { p.SetCriticalStrike(v); },
     "After a grueling training session with a master monk, you learn you to strike your enemies weaknesses."},
    {[](const clsPlayer& p) { return double(p.IronSkin()); },
     [](clsPlayer& p, double v) { p.SetIronSkin(static_cast<int64_t>(v)); },
     "After a grueling training session with a master monk, you feel toughend against pain."},
    {[](const clsPlayer& p) { return double(p.IronBreaker()); }, [](clsPlayer& p, double v) { p.SetIronBreaker(v); },
     "After a grueling training session with a master monk, you learn how to break through enemies defenses."},
}};

// The getter is a member pointer, called as (*p).*get. Rows follow mantra option order.
struct MantraField {
    Int16 (clsPlayer::*get)() const;
    void (*set)(clsPlayer&, Int16);
};
const std::array<MantraField, rules::kMantraCount> kMantras{{
    {&clsPlayer::Mantra1Max, [](clsPlayer& p, Int16 v) { p.SetMantra1Max(v); }},
    {&clsPlayer::Mantra2Max, [](clsPlayer& p, Int16 v) { p.SetMantra2Max(v); }},
    {&clsPlayer::Mantra3Max, [](clsPlayer& p, Int16 v) { p.SetMantra3Max(v); }},
    {&clsPlayer::Mantra4Max, [](clsPlayer& p, Int16 v) { p.SetMantra4Max(v); }},
    {&clsPlayer::Mantra5Max, [](clsPlayer& p, Int16 v) { p.SetMantra5Max(v); }},
}};

// A label showing this text marks a maxed skill or mantra. The train handlers compare against it
// rather than recomputing the cost.
const QString kMaxed = QStringLiteral("MAXED");
const QString kNoGuild = QStringLiteral("You do not have sufficent Guild Experience to train this yet.");

// A cost as its label shows it: the number without a fraction.
QString CostText(double v) { return QString::number(v, 'f', 0); }

// stars is the number of asterisks printed above and below the reward line.
struct Reward {
    int stars;
    const char* line;
    void (*raise)(clsPlayer&);
};
const std::array<Reward, 4> kRewards{{
    {55, "You feel your body strengthen from the long meditation.",
     [](clsPlayer& p) { p.SetStren(num::Add16(p.Stren(), 1)); }},
    {74, "Your thoughts begin to sharpen and things long thought hard become clear.",
     [](clsPlayer& p) { p.SetIntel(num::Add16(p.Intel(), 1)); }},
    {33, "You feel spiritually enlightened.", [](clsPlayer& p) { p.SetWisdom(num::Add16(p.Wisdom(), 1)); }},
    {35, "Your reflexes feel quick and sharp.", [](clsPlayer& p) { p.SetDex(num::Add16(p.Dex(), 1)); }},
}};

}  // namespace

void VillageCore::Show_Skill_Costs() {
    ControlModel& c = C().Controls();
    const auto p = town::Player();
    for (Int16 i = 0; i < 5; ++i) {
        // A negative cost from Skill_Cost shows as MAXED.
        const double cost = village::Skill_Cost(p->Race(), i, kSkills[static_cast<std::size_t>(i)].get(*p));
        c.SetCaption(Ctl(QStringLiteral("txtSkillCost"), i), cost < 0 ? kMaxed : CostText(cost));
    }
}

void VillageCore::Show_Mantra_Costs() {
    ControlModel& c = C().Controls();
    const auto p = town::Player();
    for (Int16 i = 0; i < rules::kMantraCount; ++i) {
        const village::MantraCost m = village::Mantra_Cost(i, ((*p).*kMantras[static_cast<std::size_t>(i)].get)());
        c.SetCaption(Ctl(QStringLiteral("txtMantraCost"), i), m.maxed ? kMaxed : CostText(m.guild));
        c.SetCaption(Ctl(QStringLiteral("txtMantraGold"), i), m.maxed ? kMaxed : CostText(m.gold));
    }
}

void VillageCore::cmdSkillTrain_Click() {
    AdventureCore& core = C();
    const int skill = Chosen_Option(QStringLiteral("optSkills"), 5);
    if (skill < 0) {
        Print(QStringLiteral("Please make a selection."));
        return;
    }
    // The label is the price: what it shows is what is charged.
    const QString label = core.Controls().Caption(Ctl(QStringLiteral("txtSkillCost"), skill));
    if (label == kMaxed) {
        Print(QStringLiteral("You have reached the maximum skill level for this skill."));
        return;
    }
    const auto p = town::Player();
    // Takes the label's leading number and rounds it half to even. For example, a label of 1500
    // charges 1500.
    const double cost = num::RoundHalfEven(mdlPublic::LeadingValue(label));
    if (p->GuildExp() < cost) {
        Print(kNoGuild);
        return;
    }
    const SkillField& f = kSkills[static_cast<std::size_t>(skill)];
    // Sub32 is range-checked before any setter runs, so an overflow changes nothing.
    const Int32 guild = num::Sub32(p->GuildExp(), cost);
    const double points = f.get(*p) + 1;
    f.set(*p, points);
    p->SetGuildExp(guild);
    Print(QString::fromLatin1(f.line));
    core.Show_Character_Stats();
    Show_Skill_Costs();
}

void VillageCore::cmdMantraTrain_Click() {
    AdventureCore& core = C();
    const int m = Chosen_Option(QStringLiteral("optMantraTrain"), rules::kMantraCount);
    if (m < 0) {
        Print(QStringLiteral("Please make a selection."));
        return;
    }
    const ControlModel& c = core.Controls();
    if (c.Caption(Ctl(QStringLiteral("txtMantraCost"), m)) == kMaxed) {
        Print(QStringLiteral("You have reached the maximum skill level for that mantra."));
        return;
    }
    // The gold is taken as shown; only the guild figure is rounded.
    const double gold = mdlPublic::LeadingValue(c.Caption(Ctl(QStringLiteral("txtMantraGold"), m)));
    const double guild = num::RoundHalfEven(mdlPublic::LeadingValue(c.Caption(Ctl(QStringLiteral("txtMantraCost"), m))));
    const auto p = town::Player();
    if (!village::Can_Pay(*p, gold)) {
        Print(QStringLiteral("You do not have enough gold to begin training."));
        return;
    }
    if (p->GuildExp() < guild) {
        Print(kNoGuild);
        return;
    }
    const MantraField& f = kMantras[static_cast<std::size_t>(m)];
    // Add16 and Sub32 run before Pay, so an overflow throws while the character is untouched.
    const Int16 maximum = num::Add16(((*p).*f.get)(), 1);
    const Int32 guildLeft = num::Sub32(p->GuildExp(), guild);
    village::Pay(*p, gold);
    p->SetGuildExp(guildLeft);
    f.set(*p, maximum);
    core.Show_Character_Stats();
    Show_Mantra_Costs();
    Print(QStringLiteral("You are taken to the meditation training chamber in the back of the temple. Here the "
                         "priests teach you ancient ways ") +
          QStringLiteral("giving you long lost knowledge."));
}

Int16 VillageCore::txtDonate_KeyPress(Int16 KeyAscii) {
    // Only digits and backspace (8) pass. Any other key is returned as 0.
    return (KeyAscii >= '0' && KeyAscii <= '9') || KeyAscii == 8 ? KeyAscii : Int16(0);
}

void VillageCore::cmdDonate_Click() {
    AdventureCore& core = C();
    const double a = mdlPublic::LeadingValue(core.Controls().Text(QStringLiteral("txtDonate")));
    // The key filter never passes a minus sign, so a negative amount can only come from pasted
    // text.
    if (a < 0) {
        Print(QStringLiteral(
            "I know you didn't cut and paste a negative there did you? Please donate a positive amount."));
        return;
    }
    const auto p = town::Player();
    if (!village::Can_Pay(*p, a)) {
        Print(QStringLiteral("You do not have enough gold to make a donation of this size."));
        return;
    }
    // Everything that can overflow is reckoned before anything changes.
    const Int32 total = num::CLng(p->Donations() + a);
    // One reward per donation tier crossed. For example, if the old total is in tier 1 and the new
    // one in tier 3, two rewards are drawn.
    const Int16 tiers = static_cast<Int16>(village::Donation_Tier(total) - village::Donation_Tier(p->Donations()));
    std::vector<const Reward*> rewards;
    // Roll(4)-1 indexes the four reward rows. Rewards are drawn now, before anything is written.
    for (Int16 k = 0; k < tiers; ++k) rewards.push_back(&kRewards[static_cast<std::size_t>(Roll(4) - 1)]);
    // The gift, the donations and the rewards are stored together or not
    // at all: refused by the file (its box says why), nothing was given.
    const Int16 str = p->Stren(), intel = p->Intel(), wis = p->Wisdom(), dex = p->Dex();
    const Int32 donations = p->Donations();
    const auto undo = [&] {
        p->SetStren(str);
        p->SetIntel(intel);
        p->SetWisdom(wis);
        p->SetDex(dex);
        p->SetDonations(donations);
        core.Show_Character_Stats();
    };
    {
        OwnedAction gift(p);
        try {
            village::Pay(*p, a);
            p->SetDonations(total);
            for (const Reward* r : rewards) r->raise(*p);
        } catch (...) {
            // Any exception restores the snapshot, then rethrows.
            undo();
            throw;
        }
        // When the save is refused, the file's own box has already explained why, so nothing is
        // printed here.
        if (!gift.Save()) {
            undo();
            return;
        }
    }
    // 'g' with precision 15 prints the amount without trailing zeros.
    Print(QStringLiteral("You donate ") + QString::number(a, 'g', 15) + QStringLiteral(" gold to the Temple."));
    if (tiers == 0) {
        Print(QStringLiteral("The temple thanks you for your donation."));
    } else {
        Print(QStringLiteral(
            "The local priest is amazed at your generous donation. He leads you before the altar, where you "
            "meditate with the priests for hours. Strange visions pass before your eyes, and when your spirit "
            "returns to your body you feel refreshed."));
        for (const Reward* r : rewards) {
            // Builds a row of stars, one per unit of r->stars.
            const QString stars(r->stars, QLatin1Char('*'));
            Print(stars, village::Green);
            Print(QString::fromLatin1(r->line), village::Green);
            Print(stars, village::Green);
        }
    }
    core.Show_Character_Stats();
    // Clears the amount so the same gift is not made again by accident.
    core.Controls().SetText(QStringLiteral("txtDonate"), QString());
}
