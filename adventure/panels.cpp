// The character panels: the "Stats", "Mantra", "Skills" and "Options/Info"
// tabs and the status bar under the log.
#include "adventure/adventurecore.h"
#include "adventure/clockrules.h"
#include "model/bonus.h"
#include "model/gamerules.h"
#include "model/player.h"
#include "model/ruletables.h"

#include <algorithm>
#include <iterator>

namespace {
// Colour values handed to SetBackColor and SetForeColor on the panels.
constexpr Int32 kWhite = 0xFFFFFF, kBlack = 0, kGreen = 0xFF00, kGrey = 0xC0C0C0;

// Drops the fraction toward zero before formatting, so 12.9 shows "12" and -3.7 shows "-3".
QString N(double v) { return QString::number(static_cast<qint64>(v)); }
}  // namespace

namespace {
// The panels' control names, made once: the clock writes every one of them
// each tick.
struct PanelNames {
    // The order Con, Wis, Str, Int, Dex, Armor must match the attributes array in
    // Show_Character_Stats, because both are walked by the same index.
    QString attributes[6] = {QStringLiteral("txtCon"), QStringLiteral("txtWis"), QStringLiteral("txtStr"),
                             QStringLiteral("txtInt"), QStringLiteral("txtDex"), QStringLiteral("txtArmor")};
    QString exp = QStringLiteral("txtExp"), expBar = QStringLiteral("PBExp");
    // Both members of a figure shown on the "Stats" tab and in the status bar.
    QString hitpointsMax[2] = {Ctl(QStringLiteral("txtHitpointsMax"), 0), Ctl(QStringLiteral("txtHitpointsMax"), 1)};
    QString manaMax[2] = {Ctl(QStringLiteral("txtManaMax"), 0), Ctl(QStringLiteral("txtManaMax"), 1)};
    QString hitpoints[2] = {Ctl(QStringLiteral("txtHitpoints"), 0), Ctl(QStringLiteral("txtHitpoints"), 1)};
    QString mana[2] = {Ctl(QStringLiteral("txtMana"), 0), Ctl(QStringLiteral("txtMana"), 1)};
    QString attack = QStringLiteral("txtAttack"), damage = QStringLiteral("txtDamage");
    QString spellEnergy = QStringLiteral("txtSpellEnergy");
    QString donations = QStringLiteral("txtDonations"), donations2 = QStringLiteral("txtDonations2");
    QString guildExp = QStringLiteral("txtGuildExp"), kills = QStringLiteral("txtKills");
    // mantraButton holds two buttons per mantra: indices 0 to kMantraCount-1 carry the "On"
    // captions that Stop_All_Mantras and Count_Active_Mantras read, and the second half is enabled
    // alongside the first and coloured by Set_Mantra_Indicator.
    QString mantra[rules::kMantraCount], mantraMax[rules::kMantraCount], mantraButton[2 * rules::kMantraCount];
    QString level = QStringLiteral("txtLevel"), gold = QStringLiteral("txtGold");
    QString bankGold = QStringLiteral("txtBankGold");
    QString dodge = QStringLiteral("txtDodge"), parry = QStringLiteral("txtParry");
    QString criticalStrike = QStringLiteral("txtCriticalStrike"), ironSkin = QStringLiteral("txtIronSkin");
    QString ironBreaker = QStringLiteral("txtIronBreaker"), timePlayed = QStringLiteral("txtTimePlayed");

    // The names are 1-based, so index 0 becomes "txtMantra1" and "txtMantra1Max".
    PanelNames() {
        for (int i = 0; i < rules::kMantraCount; ++i) {
            mantra[i] = QStringLiteral("txtMantra%1").arg(i + 1);
            mantraMax[i] = QStringLiteral("txtMantra%1Max").arg(i + 1);
        }
        for (int i = 0; i < 2 * rules::kMantraCount; ++i) mantraButton[i] = Ctl(QStringLiteral("cmdMantra"), i);
    }
};
// The static is built on the first call and reused after that, so each tick looks the names up
// instead of building new strings.
const PanelNames& Names() {
    static const PanelNames names;
    return names;
}
}  // namespace

// Returns without touching any control when there is no current player; otherwise it rewrites
// every panel figure and colour from the player and its equipment bonuses.
void AdventureCore::Show_Character_Stats() {
    const std::shared_ptr<clsPlayer> p = CurrentPlayer();
    if (!p) return;
    const clsBonus& b = *p->Bonuses();
    ControlModel& c = controls_;
    const PanelNames& n = Names();

    // An attribute raised by equipment shows its sum on green; a lowered one
    // shows its plain value.
    struct Attribute {
        double base, bonus;
    };
    // The entries run in the same order as PanelNames::attributes, Con first and armour last.
    const Attribute attributes[] = {
        {static_cast<double>(p->Con()), static_cast<double>(b.Con())},
        {static_cast<double>(p->Wisdom()), static_cast<double>(b.Wis())},
        {static_cast<double>(p->Stren()), static_cast<double>(b.Str())},
        {static_cast<double>(p->Intel()), static_cast<double>(b.Intel())},
        {static_cast<double>(p->Dex()), static_cast<double>(b.Dex())},
        {static_cast<double>(p->AC()), static_cast<double>(b.AC())},
    };
    for (std::size_t i = 0; i < std::size(attributes); ++i) {
        const Attribute& a = attributes[i];
        // Only a bonus of at least 1 counts: base 12 with bonus 3 shows "15" on green, while bonus
        // 0 or -2 shows "12" on white.
        const bool boosted = a.bonus >= 1;
        c.SetText(n.attributes[i], N(boosted ? a.base + a.bonus : a.base));
        c.SetBackColor(n.attributes[i], boosted ? kGreen : kWhite);
    }

    c.SetText(n.exp, N(p->Exp()));
    // The bar spans 0 to the Exp_Table figure for the current level, and its value is the raw
    // experience.
    c.SetRange(n.expBar, 0, mdlPublic::Exp_Table(p->Level()));
    c.SetValue(n.expBar, p->Exp());

    // The same maximum goes to both controls of the pair, with white text when boosted and black
    // otherwise.
    for (const QString& name : n.hitpointsMax) {
        c.SetText(name, N(b.HP() >= 1 ? p->HitPointsMax() + b.HP() : p->HitPointsMax()));
        c.SetForeColor(name, b.HP() >= 1 ? kWhite : kBlack);
    }
    // Unlike hit points, a mana bonus turns the text green, and it is white otherwise.
    for (const QString& name : n.manaMax) {
        c.SetText(name, N(b.Mana() >= 1 ? p->ManaMax() + b.Mana() : p->ManaMax()));
        c.SetForeColor(name, b.Mana() >= 1 ? kGreen : kWhite);
    }
    // With a bonus, the adjusted figures AdjAttackRating and AdjDamage replace the base Attack and
    // Damage.
    const bool ratingUp = b.AttackRating() >= 1, damageUp = b.Damage() >= 1;
    c.SetText(n.attack, N(ratingUp ? p->AdjAttackRating() : p->Attack()));
    c.SetBackColor(n.attack, ratingUp ? kGreen : kWhite);
    c.SetText(n.damage, N(damageUp ? p->AdjDamage() : p->Damage()));
    c.SetBackColor(n.damage, damageUp ? kGreen : kWhite);

    for (const QString& name : n.hitpoints) c.SetText(name, N(p->Hitpoints()));
    c.SetText(n.spellEnergy, N(p->Spell_Energy()));
    // Hit-point colour compares against the adjusted maximum, while the mana colour below uses the
    // plain ManaMax.
    const Int32 hpColour = clockrules::Hitpoint_Color(p->Hitpoints(), p->AdjHPMax());
    for (const QString& name : n.hitpoints) c.SetBackColor(name, hpColour);
    const Int32 manaColour = clockrules::Mana_Color(p->Mana(), p->ManaMax());
    for (const QString& name : n.mana) c.SetBackColor(name, manaColour);

    c.SetText(n.donations, N(p->Donations()));
    c.SetText(n.donations2, N(p->Donations()));
    c.SetText(n.guildExp, N(p->GuildExp()));
    c.SetText(n.kills, N(p->Kills()));

    // These five-entry arrays are indexed up to kMantraCount, so the loop relies on kMantraCount
    // being no more than five.
    const Int32 chosen[] = {p->Mantra1(), p->Mantra2(), p->Mantra3(), p->Mantra4(), p->Mantra5()};
    const Int16 trained[] = {p->Mantra1Max(), p->Mantra2Max(), p->Mantra3Max(), p->Mantra4Max(), p->Mantra5Max()};
    for (int i = 0; i < rules::kMantraCount; ++i) {
        c.SetText(n.mantra[i], N(chosen[i]));
        c.SetText(n.mantraMax[i], N(trained[i]));
        // Both buttons of a mantra are enabled only when its chosen level is non-zero.
        c.SetEnabled(n.mantraButton[i], chosen[i] != 0);
        c.SetEnabled(n.mantraButton[i + rules::kMantraCount], chosen[i] != 0);
    }

    for (const QString& name : n.mana) c.SetText(name, N(p->Mana()));
    c.SetText(n.level, N(p->Level()));
    c.SetText(n.gold, N(p->Gold()));
    c.SetText(n.bankGold, N(p->BankGold()));

    // Each skill shows as a rank title from Skill_Rank_Title, not as a number.
    c.SetText(n.dodge, mdlPublic::Skill_Rank_Title(p->Dodge()));
    c.SetText(n.parry, mdlPublic::Skill_Rank_Title(p->Parry()));
    c.SetText(n.criticalStrike, mdlPublic::Skill_Rank_Title(p->CriticalStrike()));
    // Iron Skin grows past 16 bits with training; every rank title ends long
    // before that, so the figure is held to the range the title reads.
    c.SetText(n.ironSkin,
              mdlPublic::Skill_Rank_Title(static_cast<Int16>(std::clamp<int64_t>(p->IronSkin(), -32768, 32767))));
    c.SetText(n.ironBreaker, mdlPublic::Skill_Rank_Title(p->IronBreaker()));

    c.SetText(n.timePlayed, mdlPublic::Format_Play_Time(p->Time()));
}

// An Index outside 0 to kMantraCount-1 is ignored. Off set to non-zero paints grey and 0 paints
// green, on the label and on the second-half button: with five mantras, Index 2 colours cmdMantra
// 7.
void AdventureCore::Set_Mantra_Indicator(Int16 Index, Int16 Off) {
    if (Index < 0 || Index >= rules::kMantraCount) return;
    const Int32 colour = Off != 0 ? kGrey : kGreen;
    controls_.SetBackColor(Ctl(QStringLiteral("llblMantra"), Index), colour);
    controls_.SetBackColor(Ctl(QStringLiteral("cmdMantra"), Index + rules::kMantraCount), colour);
}
