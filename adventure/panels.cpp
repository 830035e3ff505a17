// The character panels: the "Stats", "Mantra", "Skills" and "Options/Info"
// tabs and the status bar under the log.
#include "adventure/adventurecore.h"
#include "adventure/clockrules.h"
#include "model/bonus.h"
#include "model/player.h"
#include "model/ruletables.h"

#include <algorithm>

namespace {
constexpr Int32 kWhite = 0xFFFFFF, kBlack = 0, kGreen = 0xFF00, kGrey = 0xC0C0C0;

QString N(double v) { return QString::number(static_cast<qint64>(v)); }
}  // namespace

void AdventureCore::Show_Character_Stats() {
    const std::shared_ptr<clsPlayer> p = CurrentPlayer();
    if (!p) return;
    const clsBonus& b = *p->Bonuses();
    ControlModel& c = controls_;
    // Both members of a figure shown on the "Stats" tab and in the status bar.
    auto both = [&](const char* base, auto&& set) {
        for (int i = 0; i <= 1; ++i) set(Ctl(QLatin1String(base), i));
    };

    // An attribute raised by equipment shows its sum on green; a lowered one
    // shows its plain value.
    struct Attribute {
        const char* name;
        double base, bonus;
    };
    const Attribute attributes[] = {
        {"txtCon", static_cast<double>(p->Con()), static_cast<double>(b.Con())},
        {"txtWis", static_cast<double>(p->Wisdom()), static_cast<double>(b.Wis())},
        {"txtStr", static_cast<double>(p->Stren()), static_cast<double>(b.Str())},
        {"txtInt", static_cast<double>(p->Intel()), static_cast<double>(b.Intel())},
        {"txtDex", static_cast<double>(p->Dex()), static_cast<double>(b.Dex())},
        {"txtArmor", static_cast<double>(p->AC()), static_cast<double>(b.AC())},
    };
    for (const Attribute& a : attributes) {
        const QString name = QLatin1String(a.name);
        const bool boosted = a.bonus >= 1;
        c.SetText(name, N(boosted ? a.base + a.bonus : a.base));
        c.SetBackColor(name, boosted ? kGreen : kWhite);
    }

    c.SetText(QStringLiteral("txtExp"), N(p->Exp()));
    c.SetRange(QStringLiteral("PBExp"), 0, mdlPublic::Exp_Table(p->Level()));
    c.SetValue(QStringLiteral("PBExp"), p->Exp());

    both("txtHitpointsMax", [&](const QString& n) {
        c.SetText(n, N(b.HP() >= 1 ? p->HitPointsMax() + b.HP() : p->HitPointsMax()));
        c.SetForeColor(n, b.HP() >= 1 ? kWhite : kBlack);
    });
    both("txtManaMax", [&](const QString& n) {
        c.SetText(n, N(b.Mana() >= 1 ? p->ManaMax() + b.Mana() : p->ManaMax()));
        c.SetForeColor(n, b.Mana() >= 1 ? kGreen : kWhite);
    });
    const bool ratingUp = b.AttackRating() >= 1, damageUp = b.Damage() >= 1;
    c.SetText(QStringLiteral("txtAttack"), N(ratingUp ? p->AdjAttackRating() : p->Attack()));
    c.SetBackColor(QStringLiteral("txtAttack"), ratingUp ? kGreen : kWhite);
    c.SetText(QStringLiteral("txtDamage"), N(damageUp ? p->AdjDamage() : p->Damage()));
    c.SetBackColor(QStringLiteral("txtDamage"), damageUp ? kGreen : kWhite);

    both("txtHitpoints", [&](const QString& n) { c.SetText(n, N(p->Hitpoints())); });
    c.SetText(QStringLiteral("txtSpellEnergy"), N(p->Spell_Energy()));
    const Int32 hpColour = clockrules::Hitpoint_Color(p->Hitpoints(), p->AdjHPMax());
    both("txtHitpoints", [&](const QString& n) { c.SetBackColor(n, hpColour); });
    const Int32 manaColour = clockrules::Mana_Color(p->Mana(), p->ManaMax());
    both("txtMana", [&](const QString& n) { c.SetBackColor(n, manaColour); });

    c.SetText(QStringLiteral("txtDonations"), N(p->Donations()));
    c.SetText(QStringLiteral("txtDonations2"), N(p->Donations()));
    c.SetText(QStringLiteral("txtGuildExp"), N(p->GuildExp()));
    c.SetText(QStringLiteral("txtKills"), N(p->Kills()));

    const Int32 chosen[] = {p->Mantra1(), p->Mantra2(), p->Mantra3(), p->Mantra4(), p->Mantra5()};
    const Int16 trained[] = {p->Mantra1Max(), p->Mantra2Max(), p->Mantra3Max(), p->Mantra4Max(), p->Mantra5Max()};
    for (int i = 0; i < 5; ++i) {
        c.SetText(QStringLiteral("txtMantra%1").arg(i + 1), N(chosen[i]));
        c.SetText(QStringLiteral("txtMantra%1Max").arg(i + 1), N(trained[i]));
        c.SetEnabled(Ctl(QStringLiteral("cmdMantra"), i), chosen[i] != 0);
        c.SetEnabled(Ctl(QStringLiteral("cmdMantra"), i + 5), chosen[i] != 0);
    }

    both("txtMana", [&](const QString& n) { c.SetText(n, N(p->Mana())); });
    c.SetText(QStringLiteral("txtLevel"), N(p->Level()));
    c.SetText(QStringLiteral("txtGold"), N(p->Gold()));
    c.SetText(QStringLiteral("txtBankGold"), N(p->BankGold()));

    c.SetText(QStringLiteral("txtDodge"), mdlPublic::Skill_Rank_Title(p->Dodge()));
    c.SetText(QStringLiteral("txtParry"), mdlPublic::Skill_Rank_Title(p->Parry()));
    c.SetText(QStringLiteral("txtCriticalStrike"), mdlPublic::Skill_Rank_Title(p->CriticalStrike()));
    // Iron Skin grows past 16 bits with training; every rank title ends long
    // before that, so the figure is held to the range the title reads.
    c.SetText(QStringLiteral("txtIronSkin"),
              mdlPublic::Skill_Rank_Title(static_cast<Int16>(std::clamp<int64_t>(p->IronSkin(), -32768, 32767))));
    c.SetText(QStringLiteral("txtIronBreaker"), mdlPublic::Skill_Rank_Title(p->IronBreaker()));

    c.SetText(QStringLiteral("txtTimePlayed"), mdlPublic::Format_Play_Time(p->Time()));
}

void AdventureCore::Set_Mantra_Indicator(Int16 Index, Int16 Off) {
    if (Index < 0 || Index > 4) return;
    const Int32 colour = Off != 0 ? kGrey : kGreen;
    controls_.SetBackColor(Ctl(QStringLiteral("llblMantra"), Index), colour);
    controls_.SetBackColor(Ctl(QStringLiteral("cmdMantra"), Index + 5), colour);
}
