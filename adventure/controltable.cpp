/*
 * Describes every control of the adventure window once, as designs with kind, name, parent,
 * caption, place, size, colours and flags, and seeds a ControlModel from them. Build fills a Table
 * in display order, corrects some entries by name in one pass over what exists so far, then
 * appends the rest. A parent is empty for the window, a frame's or menu's name, or a tab control's
 * name followed by a colon and a page index. AdventureControls builds the list on first use, and
 * RegisterAdventureControls turns each design into an initial ControlState.
 */
#include "adventure/controltable.h"

#include "adventure/controlmodel.h"
#include "model/contentrows.h"
#include "model/gamerules.h"

#include <algorithm>
#include <iterator>

namespace {
// Colours in the packed form that ControlState's foreColor and backColor hold.
constexpr Int32 White = 0xFFFFFF;
constexpr Int32 Black = 0;
constexpr Int32 Grey = 0xC0C0C0;

// Collects designs in the order they are added; that order is kept in the list and in
// registration.
class Table {
public:
    std::vector<ControlDesign> designs;

    // Returns a reference into designs that the next Add may invalidate by growing the vector.
    // Every caller therefore sets the returned design's fields before adding another control.
    ControlDesign& Add(ControlKind kind, const QString& name, const QString& parent, const QString& caption, int x, int y,
                     int w, int h) {
        ControlDesign s;
        s.kind = kind;
        s.name = name;
        s.parent = parent;
        s.caption = caption;
        s.x = x;
        s.y = y;
        s.w = w;
        s.h = h;
        designs.push_back(s);
        return designs.back();
    }
    // A caption beside a value: the heading label and the value label.
    ControlDesign& Field(const QString& heading, const QString& name, const QString& parent, int x, int y, int hw = 90,
                       int vw = 60) {
        // The heading is named lblHead_ plus the value's name, and the value label starts hw to
        // its right. For example, Field("Gold:", "txtGold", win, 430, 436, 40, 98) puts the
        // heading at 430, 40 wide, and the bordered white value at 470, 98 wide. The value label
        // is returned.
        Add(ControlKind::Label, QStringLiteral("lblHead_") + name, parent, heading, x, y, hw, 20);
        ControlDesign& v = Add(ControlKind::Label, name, parent, QString(), x + hw, y, vw, 20);
        v.border = true;
        v.backColor = White;
        return v;
    }
    // Numbers the headings lblText_1, lblText_2 and so on in call order across every page. Adding
    // or moving a Heading call therefore renames every heading after it.
    int heads = 0;
    ControlDesign& Heading(const QString& parent, const QString& text, int x, int y, int w, int h = 20) {
        return Add(ControlKind::Label, QStringLiteral("lblText_%1").arg(++heads), parent, text, x, y, w, h);
    }
};

std::vector<ControlDesign> Build() {
    using K = ControlKind;
    Table t;
    // The empty name stands for the window itself as parent.
    const QString win;

    // --- the message log and what sits under it ------------------------------------
    auto& log = t.Add(K::RichText, QStringLiteral("txtDisplay"), win, QString(), 8, 8, 560, 398);
    log.backColor = Black;
    log.foreColor = White;
    log.locked = true;
    log.toolTip = QStringLiteral("Real time descriptions of what you see.");
    t.Heading(win, QStringLiteral("From Town:"), 8, 410, 70);
    auto& crumb = t.Add(K::Label, QStringLiteral("txtCrumb"), win, QString(), 80, 410, 488, 20);
    crumb.backColor = Black;
    crumb.foreColor = White;

    t.Heading(win, QStringLiteral("HP:"), 8, 436, 26);
    // The (1) figures sit under the log; the Stats page holds the (0) copies of the same figures.
    t.Add(K::Label, QStringLiteral("txtHitpoints(1)"), win, QString(), 34, 436, 44, 20).border = true;
    t.Heading(win, QStringLiteral("/"), 80, 436, 8);
    t.Add(K::Label, QStringLiteral("txtHitpointsMax(1)"), win, QString(), 90, 436, 44, 20).border = true;
    t.Heading(win, QStringLiteral("Mana:"), 142, 436, 38);
    // The mana figures sit on the mana labels' own dark blue.
    auto& mana1 = t.Add(K::Label, QStringLiteral("txtMana(1)"), win, QString(), 180, 436, 44, 20);
    mana1.border = true;
    mana1.backColor = 0x800000;
    mana1.foreColor = White;
    t.Heading(win, QStringLiteral("/"), 226, 436, 8);
    auto& manaMax1 = t.Add(K::Label, QStringLiteral("txtManaMax(1)"), win, QString(), 236, 436, 44, 20);
    manaMax1.border = true;
    manaMax1.backColor = 0x800000;
    t.Field(QStringLiteral("Spell Energy:"), QStringLiteral("txtSpellEnergy"), win, 290, 436, 84, 50);
    t.Field(QStringLiteral("Gold:"), QStringLiteral("txtGold"), win, 430, 436, 40, 98);

    // quick and quickTips hold five entries each and the loop below indexes them by mantra, so
    // kMantraCount must stay at most five.
    const QStringList quick{QStringLiteral("Healing Off "), QStringLiteral("Attack Off"), QStringLiteral("Defense Off"),
                            QStringLiteral("Berserk Off"), QStringLiteral("Speed Off")};
    // The quick button of Berserk has its tip without the full stop.
    const QStringList quickTips{QStringLiteral("This increases your hitpoint regeneration."),
                                QStringLiteral("This increases your chance to hit a monster."),
                                QStringLiteral("Decreases a monsters chance to hit you."),
                                QStringLiteral("Increases your damage done"),
                                QStringLiteral("Increases the speed of your attack.")};
    for (int i = 0; i < rules::kMantraCount; ++i) {
        // The quick buttons take the indices after the Mantra page's cmdMantra(0) to
        // cmdMantra(kMantraCount - 1), so one base name covers both rows. Button i sits at 8 +
        // 112i, which puts the fifth at 456.
        auto& b = t.Add(K::Button, Ctl(QStringLiteral("cmdMantra"), i + rules::kMantraCount), win, quick[i],
                        8 + i * 112, 462, 108, 24);
        b.backColor = Grey;
        b.toolTip = quickTips[i];
    }
    t.Heading(win, QStringLiteral("Quick Items:"), 8, 490, 100);
    t.Add(K::List, QStringLiteral("lstUseable"), win, QString(), 8, 508, 440, 92);
    t.Add(K::Button, QStringLiteral("cmdUse"), win, QStringLiteral("&Use Item (U)"), 454, 508, 114, 28);
    // One Cast Spell button per spell slot, numbered from 1 in the caption and from 0 in the name.
    // The & marks the keyboard mnemonic.
    for (int i = 0; i < rules::kSpellSlots; ++i)
        t.Add(K::Button, Ctl(QStringLiteral("cmdSpell"), i), win, QStringLiteral("Cast Spell &%1").arg(i + 1),
              8 + i * 112, 606, 108, 28)
            .toolTip = QStringLiteral("Cast Currently Selected Spell.");

    // --- room actions ------------------------------------------------------------------
    const QStringList exits{QStringLiteral("North"), QStringLiteral("East"), QStringLiteral("South"),
                            QStringLiteral("West")};
    // The exits are in index order North, East, South, West and laid out as a compass. North is at
    // (690, 8) above South at (690, 68), with West at 584 and East at 796 between them.
    const int ex[4] = {690, 796, 690, 584};
    const int ey[4] = {8, 38, 68, 38};
    for (int i = 0; i < 4; ++i)
        t.Add(K::Button, Ctl(QStringLiteral("cmdExits"), i), win, exits[i], ex[i], ey[i], 100, 28);
    t.Add(K::Button, QStringLiteral("cmdLook"), win, QStringLiteral("&Look (L)"), 904, 8, 96, 28);
    t.Add(K::Button, QStringLiteral("cmdAttack"), win, QStringLiteral("&Attack (A)"), 904, 38, 96, 28);
    t.Add(K::Button, QStringLiteral("cmdTalk"), win, QStringLiteral("&Talk (T)"), 904, 68, 96, 28);
    t.Add(K::Button, QStringLiteral("cmdGetGold"), win, QStringLiteral("L&oot Gold (O)"), 584, 100, 100, 28);
    t.Add(K::Button, QStringLiteral("cmdGetAll"), win, QStringLiteral("Get All (G)"), 690, 100, 100, 28);
    t.Add(K::Button, QStringLiteral("cmdClose"), win, QStringLiteral("&End Adventure"), 796, 100, 204, 28);
    t.Add(K::Button, QStringLiteral("cmdShop"), win, QStringLiteral("Enter Shop"), 584, 132, 136, 28);
    t.Add(K::Button, QStringLiteral("cmdTemple"), win, QStringLiteral("Enter Temple"), 724, 132, 136, 28);
    t.Add(K::Button, QStringLiteral("cmdPub"), win, QStringLiteral("Enter Pub"), 864, 132, 136, 28);
    // lblAttacking and the hidden lblLocation share the same place; PBMonster starts hidden beside
    // them.
    t.Add(K::Label, QStringLiteral("lblAttacking"), win, QStringLiteral("Attacking: None"), 584, 164, 200, 20).fits = true;
    t.Add(K::Progress, QStringLiteral("PBMonster"), win, QString(), 790, 164, 210, 20).visible = false;
    t.Add(K::Label, QStringLiteral("lblLocation"), win, QStringLiteral("Outside"), 584, 164, 80, 20).visible = false;

    // --- what the room holds -------------------------------------------------------------
    t.Add(K::Frame, QStringLiteral("frMonster"), win, QStringLiteral("Monsters in Room"), 584, 188, 416, 142);
    // frMonster, frmShop, frTemple and frPub all start at (584, 188), and only frMonster is
    // visible at first. The other three are 212 high and end at 400, where frRoomItems (334 plus
    // 66) also ends, so an open shop, temple or pub covers the room's items too.
    t.Add(K::Combo, QStringLiteral("cmbMonsters"), QStringLiteral("frMonster"), QString(), 8, 20, 400, 26);
    auto& info = t.Add(K::RichText, QStringLiteral("txtMonsterInfo"), QStringLiteral("frMonster"), QString(), 8, 50, 400, 84);
    info.locked = true;
    t.Add(K::Frame, QStringLiteral("frRoomItems"), win, QStringLiteral("Items in Room"), 584, 334, 416, 66);
    t.Add(K::Combo, QStringLiteral("cmbRoomItems"), QStringLiteral("frRoomItems"), QString(), 8, 26, 300, 26);
    t.Add(K::Button, QStringLiteral("cmdGetItem"), QStringLiteral("frRoomItems"), QStringLiteral("&Get Item"), 314, 24, 94, 30);

    // --- the shop, with the apothecary and the bank ----------------------------------------
    t.Add(K::Frame, QStringLiteral("frmShop"), win, QStringLiteral("Shop"), 584, 188, 416, 212).visible = false;
    auto& store = t.Add(K::Tabs, QStringLiteral("tabStore"), QStringLiteral("frmShop"), QString(), 4, 18, 408, 190);
    store.pages = {QStringLiteral("Shop"), QStringLiteral("Apothecary"), QStringLiteral("Bank")};
    // The page number after the colon follows the order of tabStore's pages: 0 Shop, 1 Apothecary,
    // 2 Bank.
    t.Add(K::List, QStringLiteral("lstShop"), QStringLiteral("tabStore:0"), QString(), 4, 4, 294, 150);
    t.Add(K::Button, QStringLiteral("cmdBuy"), QStringLiteral("tabStore:0"), QStringLiteral("&Buy"), 304, 4, 94, 28);
    t.Add(K::Button, QStringLiteral("cmdSell"), QStringLiteral("tabStore:0"), QStringLiteral("&Sell"), 304, 36, 94, 28).visible = false;
    // An option for every potion of the apothecary's table, in two columns
    // filled from the top down, the rows closer together as they grow in
    // number, all above the Buy button.
    constexpr int potionCount = static_cast<int>(std::size(contentrows::kPotions));
    // Worked for ten potions: five rows, a pitch of min(26, 108 / 5) = 21, and options 20 high.
    // Potion 7 lands in the second column at x 200, row 2 at y 46, and the last row ends at 108,
    // above Buy at 112.
    constexpr int potionRows = (potionCount + 1) / 2;
    constexpr int potionTop = 4, buyTop = 112;
    constexpr int potionPitch = std::min(26, (buyTop - potionTop) / potionRows);
    // With eleven or twelve potions the rows grow to six and the pitch drops to 18, which this
    // check rejects at compile time.
    static_assert(potionPitch >= 20, "the apothecary's page holds ten potions; more need a page of their own");
    for (int i = 0; i < potionCount; ++i) {
        // Each option's caption is the potion's label, read as Latin-1.
        const char* label = contentrows::kPotions[static_cast<std::size_t>(i)].Label();
        t.Add(K::Option, Ctl(QStringLiteral("optPotion"), i), QStringLiteral("tabStore:1"), QString::fromLatin1(label),
              4 + (i / potionRows) * 196, potionTop + (i % potionRows) * potionPitch, 192, std::min(22, potionPitch - 1));
    }
    t.Add(K::Button, QStringLiteral("cmdBuyPotion"), QStringLiteral("tabStore:1"), QStringLiteral("Buy Potion"), 4, buyTop,
          120, 28);
    // The bank's amount heading is 90 wide, so its white value starts at x 94 on the bank page.
    t.Field(QStringLiteral("Amount:"), QStringLiteral("txtBankGold"), QStringLiteral("tabStore:2"), 4, 8, 90, 100);
    t.Add(K::Label, QStringLiteral("lblBankMax"), QStringLiteral("tabStore:2"), QString(), 200, 8, 120, 20);
    t.Add(K::Button, QStringLiteral("cmdDeposit"), QStringLiteral("tabStore:2"), QStringLiteral("Deposit"), 4, 40, 100, 28)
        .toolTip = QStringLiteral("When in town, you can deposit gold into the bank.");
    t.Add(K::Button, QStringLiteral("cmdWithdraw"), QStringLiteral("tabStore:2"), QStringLiteral("Withdraw"), 110, 40, 100, 28)
        .toolTip = QStringLiteral("When in town you can withdraw money from the bank.");

    // --- the temple --------------------------------------------------------------------------
    t.Add(K::Frame, QStringLiteral("frTemple"), win, QStringLiteral("Temple"), 584, 188, 416, 212).visible = false;
    auto& temple = t.Add(K::Tabs, QStringLiteral("TabTemple"), QStringLiteral("frTemple"), QString(), 4, 18, 408, 190);
    temple.pages = {QStringLiteral("Donations"), QStringLiteral("Skills"), QStringLiteral("Mantras"), QStringLiteral("Spells")};
    t.Heading(QStringLiteral("TabTemple:0"), QStringLiteral("You have donated This much so far:"), 4, 8, 220);
    t.Add(K::Label, QStringLiteral("txtDonations2"), QStringLiteral("TabTemple:0"), QString(), 228, 8, 100, 20).border = true;
    t.Add(K::TextBox, QStringLiteral("txtDonate"), QStringLiteral("TabTemple:0"), QString(), 4, 40, 120, 24)
        .toolTip = QStringLiteral("Enter the donation amount here.");
    t.Add(K::Button, QStringLiteral("cmdDonate"), QStringLiteral("TabTemple:0"), QStringLiteral("Make Donation"), 130, 38, 120, 28);
    const QStringList skills{QStringLiteral("Dodge"), QStringLiteral("Parry"), QStringLiteral("Critical Strike"),
                             QStringLiteral("Iron Skin"), QStringLiteral("Iron Breaker")};
    t.Heading(QStringLiteral("TabTemple:1"), QStringLiteral("Guild Exp Cost:"), 200, 4, 120);
    const QStringList mantraNames{QStringLiteral("Mantra of Healing"), QStringLiteral("Mantra of Attack"),
                                  QStringLiteral("Mantra of Defense"), QStringLiteral("Mantra of Berserking"),
                                  QStringLiteral("Mantra of Speed")};
    t.Heading(QStringLiteral("TabTemple:2"), QStringLiteral("Guild Exp:"), 200, 4, 90);
    t.Heading(QStringLiteral("TabTemple:2"), QStringLiteral("Gold:"), 300, 4, 90);
    // The five training rows start 24 apart here; the correcting pass below moves them.
    for (int i = 0; i < 5; ++i) {
        t.Add(K::Option, Ctl(QStringLiteral("optSkills"), i), QStringLiteral("TabTemple:1"), skills[i], 4, 24 + i * 24, 190, 22);
        t.Add(K::Label, Ctl(QStringLiteral("txtSkillCost"), i), QStringLiteral("TabTemple:1"), QString(), 200, 24 + i * 24, 100, 20);
        t.Add(K::Option, Ctl(QStringLiteral("optMantraTrain"), i), QStringLiteral("TabTemple:2"), mantraNames[i], 4,
              24 + i * 24, 190, 22)
            .toolTip = QStringLiteral("Select which mantra to train and push the Train Selection button.");
        t.Add(K::Label, Ctl(QStringLiteral("txtMantraCost"), i), QStringLiteral("TabTemple:2"), QString(), 200, 24 + i * 24, 90, 20);
        t.Add(K::Label, Ctl(QStringLiteral("txtMantraGold"), i), QStringLiteral("TabTemple:2"), QString(), 300, 24 + i * 24, 90, 20);
    }
    t.Add(K::Button, QStringLiteral("cmdSkillTrain"), QStringLiteral("TabTemple:1"), QStringLiteral("Train Skill"), 4, 146, 120, 28);
    t.Add(K::Button, QStringLiteral("cmdMantraTrain"), QStringLiteral("TabTemple:2"), QStringLiteral("Train Mantra"), 4, 146, 120, 28);
    t.Add(K::List, QStringLiteral("lstSpellTrain"), QStringLiteral("TabTemple:3"), QString(), 4, 4, 180, 150);
    t.Add(K::RichText, QStringLiteral("txtSpellInfo"), QStringLiteral("TabTemple:3"), QString(), 190, 4, 208, 116).locked = true;
    t.Add(K::Button, QStringLiteral("cmdLearnSpell"), QStringLiteral("TabTemple:3"), QStringLiteral("Learn Spell"), 190, 126, 120, 28);

    // --- the pub -------------------------------------------------------------------------------
    t.Add(K::Frame, QStringLiteral("frPub"), win, QStringLiteral("Pub Menu:"), 584, 188, 416, 212).visible = false;
    t.Heading(QStringLiteral("frPub"), QStringLiteral("Healing Brew:"), 8, 20, 200);
    t.Heading(QStringLiteral("frPub"), QStringLiteral("Price"), 300, 20, 80);
    t.Add(K::List, QStringLiteral("lstPub"), QStringLiteral("frPub"), QString(), 8, 42, 400, 128);
    t.Add(K::Button, QStringLiteral("cmbBuyDrink"), QStringLiteral("frPub"), QStringLiteral("Purchase Brew"), 8, 174, 130, 30);

    // --- the village's texts and tips (the village's part) ---
    t.Heading(QStringLiteral("tabStore:2"), QStringLiteral("BANK MAXIMUM"), 220, 8, 120);
    t.Heading(QStringLiteral("TabTemple:0"), QStringLiteral("Make a Monetary Donation:"), 4, 30, 220);
    // This pass corrects by name only the designs added so far. Everything added after it, such as
    // lblDonateAppeal and all of TabMain, keeps the values given, so the pass has to stay at this
    // point.
    for (ControlDesign& d : t.designs) {
        // Moves txtDonate under the heading added at y 30 just above.
        if (d.name == QStringLiteral("txtDonate")) d.y = 50;
        // The training pages hold their five rows and the button within the page.
        for (int i = 0; i < 5; ++i)
            for (const char* row : {"optSkills", "txtSkillCost", "optMantraTrain", "txtMantraCost", "txtMantraGold"})
                if (d.name == Ctl(QString::fromLatin1(row), i)) d.y = 22 + i * 21;
        // The rows moved above land at 22 + 21i, so the fifth row's options end at 106 + 22 = 128,
        // just above these buttons at 130.
        if (d.name == QStringLiteral("cmdSkillTrain") || d.name == QStringLiteral("cmdMantraTrain")) {
            d.y = 130;
            d.h = 26;
        }
        // The prices stand at the shop list's tab stop: the list is wide enough to show them.
        if (d.name == QStringLiteral("lstShop")) d.w = 340;
        // Widened to 340, lstShop ends at 344. The buttons at 348, 54 wide, end at 402, inside the
        // 408-wide tab.
        if (d.name == QStringLiteral("cmdBuy") || d.name == QStringLiteral("cmdSell")) {
            d.x = 348;
            d.w = 54;
        }
        if (d.name == QStringLiteral("lblBankMax")) {
            // Moves lblBankMax under its BANK MAXIMUM heading at x 220.
            d.x = 220;
            d.y = 30;
        }
        if (d.name == QStringLiteral("cmdDonate")) {
            d.y = 48;
            d.toolTip = QStringLiteral("Enter the amount you wish to donate above.");
        }
    }
    // Added after the correcting pass, so its place is final as written. It starts at 84, below
    // the donate button that the pass moved to 48 and that ends at 76.
    t.Add(ControlKind::Label, QStringLiteral("lblDonateAppeal"), QStringLiteral("TabTemple:0"),
              QStringLiteral("The temple needs your funds to continually expand its influence. If you are able to, "
                             "please make any sort of contribution you can. The forces of good will reward your "
                             "generosity."),
              4, 84, 396, 70);
    const QStringList skillTips{QStringLiteral("Your Ability to completely dodge attacks"),
                                QStringLiteral("Using your weapon to defend against attacks."),
                                QStringLiteral("Careful attacks can do more damage when successful."),
                                QStringLiteral("This if your ability to absorb damage."),
                                QStringLiteral("Your ability to break through a monsters damage resistance.")};
    // skillTips follows the order of skills, so optSkills(i) gets the tip of the skill it shows.
    for (ControlDesign& d : t.designs)
        for (int i = 0; i < 5; ++i)
            if (d.name == Ctl(QStringLiteral("optSkills"), i)) d.toolTip = skillTips[i];

    // --- the character sheet -----------------------------------------------------------------------
    auto& main = t.Add(K::Tabs, QStringLiteral("TabMain"), win, QString(), 584, 406, 416, 276);
    // The six pages are addressed as TabMain:0 to TabMain:5 in this order.
    main.pages = {QStringLiteral("Stats"), QStringLiteral("Inventory"), QStringLiteral("Mantra"),
                  QStringLiteral("Spells"), QStringLiteral("Skills"), QStringLiteral("Options/Info")};
    const QString stats = QStringLiteral("TabMain:0");
    t.Heading(stats, QStringLiteral("Name:"), 4, 4, 50);
    t.Add(K::Label, QStringLiteral("txtCharName"), stats, QString(), 56, 4, 150, 20).fits = true;
    t.Add(K::Label, QStringLiteral("txtRace"), stats, QString(), 210, 4, 90, 20);
    t.Add(K::Label, QStringLiteral("txtGender"), stats, QString(), 304, 4, 90, 20);
    auto& desc = t.Add(K::TextBox, QStringLiteral("txtDesc"), stats, QString(), 4, 26, 400, 40);
    desc.locked = true;
    t.Field(QStringLiteral("Strength:"), QStringLiteral("txtStr"), stats, 4, 72, 80, 50);
    t.Field(QStringLiteral("Intelligence:"), QStringLiteral("txtInt"), stats, 4, 94, 80, 50);
    t.Field(QStringLiteral("Wisdom:"), QStringLiteral("txtWis"), stats, 4, 116, 80, 50);
    t.Field(QStringLiteral("Dexterity:"), QStringLiteral("txtDex"), stats, 4, 138, 80, 50);
    t.Field(QStringLiteral("Constitution:"), QStringLiteral("txtCon"), stats, 4, 160, 80, 50);
    t.Field(QStringLiteral("Armor:"), QStringLiteral("txtArmor"), stats, 4, 182, 80, 50);
    t.Field(QStringLiteral("Attack:"), QStringLiteral("txtAttack"), stats, 4, 204, 80, 50);
    t.Add(K::Label, QStringLiteral("txtDamage"), stats, QString(), 140, 204, 50, 20).visible = false;
    // The right column's captions are wide enough for "Experience:".
    t.Field(QStringLiteral("Hit Points:"), QStringLiteral("txtHitpoints(0)"), stats, 138, 72, 76, 44);
    // The right column's values start at 138 + 76 = 214 and end at 258, so each maximum beside
    // them starts at 262.
    t.Add(K::Label, QStringLiteral("txtHitpointsMax(0)"), stats, QString(), 262, 72, 44, 20).border = true;
    auto& mana0 = t.Field(QStringLiteral("Mana:"), QStringLiteral("txtMana(0)"), stats, 138, 94, 76, 44);
    mana0.backColor = 0x800000;
    mana0.foreColor = White;
    auto& manaMax0 = t.Add(K::Label, QStringLiteral("txtManaMax(0)"), stats, QString(), 262, 94, 44, 20);
    manaMax0.border = true;
    manaMax0.backColor = 0x800000;
    t.Field(QStringLiteral("Level:"), QStringLiteral("txtLevel"), stats, 138, 116, 76, 44);
    t.Field(QStringLiteral("Experience:"), QStringLiteral("txtExp"), stats, 138, 138, 76, 90);
    t.Add(K::Progress, QStringLiteral("PBExp"), stats, QString(), 138, 160, 166, 16);
    t.Field(QStringLiteral("Donations:"), QStringLiteral("txtDonations"), stats, 138, 182, 76, 90);
    t.Field(QStringLiteral("Guild Exp:"), QStringLiteral("txtGuildExp"), stats, 138, 204, 76, 90);
    t.Field(QStringLiteral("Kills:"), QStringLiteral("txtKills"), stats, 310, 116, 40, 50);

    const QString inv = QStringLiteral("TabMain:1");
    t.Add(K::Combo, QStringLiteral("cmbInvFilter"), inv, QString(), 4, 4, 200, 26);
    t.Add(K::List, QStringLiteral("lstInv"), inv, QString(), 4, 34, 240, 200);
    t.Add(K::RichText, QStringLiteral("txtItemInfo"), inv, QString(), 250, 4, 154, 150).locked = true;
    t.Add(K::Button, QStringLiteral("cmdEquip"), inv, QStringLiteral("&Equip"), 250, 160, 74, 28);
    t.Add(K::Button, QStringLiteral("cmdDrop"), inv, QStringLiteral("&Drop"), 330, 160, 74, 28);
    t.Add(K::Button, QStringLiteral("cmdGive"), inv, QStringLiteral("G&ive"), 250, 194, 74, 28);

    const QString mantra = QStringLiteral("TabMain:2");
    t.Heading(mantra, QStringLiteral("Level"), 184, 4, 50);
    t.Heading(mantra, QStringLiteral("Max"), 262, 4, 50);
    // --- mantra level buttons and tool tips (magic) ---
    const QStringList mantraTips{QStringLiteral("This increases your hitpoint regeneration."),
                                 QStringLiteral("This increases your chance to hit a monster."),
                                 QStringLiteral("Decreases a monsters chance to hit you."),
                                 QStringLiteral("Increases your damage done."),
                                 QStringLiteral("Increases the speed of your attack.")};
    for (int i = 0; i < rules::kMantraCount; ++i) {
        // llblMantra is used as it stands. The level labels txtMantra1 onward and their Max labels
        // are plain names numbered from 1, unlike the Ctl-indexed buttons on the same row, which
        // are numbered from 0.
        auto& l = t.Add(K::Label, Ctl(QStringLiteral("llblMantra"), i), mantra, mantraNames[i], 4, 26 + i * 30, 150, 24);
        l.backColor = Grey;
        t.Add(K::Button, Ctl(QStringLiteral("cmdMantraDown"), i), mantra, QStringLiteral("-"), 158, 26 + i * 30, 24, 24);
        t.Add(K::Label, QStringLiteral("txtMantra%1").arg(i + 1), mantra, QString(), 184, 26 + i * 30, 46, 24).border = true;
        t.Add(K::Button, Ctl(QStringLiteral("cmdMantraUP"), i), mantra, QStringLiteral("+"), 232, 26 + i * 30, 24, 24);
        t.Add(K::Label, QStringLiteral("txtMantra%1Max").arg(i + 1), mantra, QString(), 262, 26 + i * 30, 46, 24).border = true;
        // These are cmdMantra(0) onward; the quick row under the log continues at
        // cmdMantra(kMantraCount). mantraNames and mantraTips hold five entries, so this loop also
        // needs kMantraCount at most five.
        t.Add(K::Button, Ctl(QStringLiteral("cmdMantra"), i), mantra, QStringLiteral("Off"), 314, 26 + i * 30, 80, 26)
            .toolTip = mantraTips[i];
    }

    const QString spells = QStringLiteral("TabMain:3");
    for (int i = 0; i < rules::kSpellSlots; ++i) {
        // Each slot's heading sits 2 below its combo's top, and both move down 30 per slot.
        t.Heading(spells, QStringLiteral("Spell Slot %1").arg(i + 1), 4, 6 + i * 30, 80);
        t.Add(K::Combo, Ctl(QStringLiteral("cmbSpell"), i), spells, QString(), 86, 4 + i * 30, 240, 26)
            .toolTip = QStringLiteral("Select a spell to be cast for the corresponding Cast Spell button.");
    }
    t.Add(K::RichText, QStringLiteral("txtSpellInfo2"), spells, QString(), 4, 156, 400, 84).locked = true;

    const QString skillsTab = QStringLiteral("TabMain:4");
    t.Field(QStringLiteral("Dodge:"), QStringLiteral("txtDodge"), skillsTab, 4, 8, 110, 160);
    t.Field(QStringLiteral("Parry:"), QStringLiteral("txtParry"), skillsTab, 4, 32, 110, 160);
    t.Field(QStringLiteral("Critical Strike:"), QStringLiteral("txtCriticalStrike"), skillsTab, 4, 56, 110, 160);
    t.Field(QStringLiteral("Iron Skin:"), QStringLiteral("txtIronSkin"), skillsTab, 4, 80, 110, 160);
    t.Field(QStringLiteral("Iron Breaker:"), QStringLiteral("txtIronBreaker"), skillsTab, 4, 104, 110, 160);

    const QString options = QStringLiteral("TabMain:5");
    t.Field(QStringLiteral("Time Played:"), QStringLiteral("txtTimePlayed"), options, 4, 8, 90, 200);
    t.Heading(options, QStringLiteral("Enter Wimpy:"), 4, 40, 160);
    t.Add(K::TextBox, QStringLiteral("txtWimpy"), options, QString(), 168, 38, 40, 24).value = rules::kWimpyDigits;
    // The assignment above yields the number, not the design, so the tip is set through
    // designs.back(). That is txtWimpy only as long as nothing is added in between.
    t.designs.back().toolTip = QStringLiteral(
        "When youre hitpoints fall below a certain percentage level you you attempt to automatically run away. Set "
        "the percentage.");
    t.Add(K::Button, QStringLiteral("cmdOptions"), options, QStringLiteral("Set Colors/Filters"), 4, 72, 160, 28);

    // --- timers and the notification-area menu ------------------------------------------------------
    t.Add(K::Timer, QStringLiteral("Timer"), win, QString(), 0, 0, 0, 0).value = rules::kTickMs;
    // For the Timer above, the value is its interval in milliseconds, the one value
    // RegisterAdventureControls copies. timSpell starts disabled, with no interval set.
    auto& spellTimer = t.Add(K::Timer, QStringLiteral("timSpell"), win, QString(), 0, 0, 0, 0);
    spellTimer.enabled = false;
    // The notification-area menu is hidden; its two items name it as their parent.
    t.Add(K::MenuItem, QStringLiteral("mPopupSys"), win, QString(), 0, 0, 0, 0).visible = false;
    t.Add(K::MenuItem, QStringLiteral("mPopRestore"), QStringLiteral("mPopupSys"), QStringLiteral("&Restore"), 0, 0, 0, 0);
    t.Add(K::MenuItem, QStringLiteral("mPopExit"), QStringLiteral("mPopupSys"), QStringLiteral("&Exit"), 0, 0, 0, 0);
    return t.designs;
}
}  // namespace

// Built on the first call and kept for the program's life; every later call returns the same list.
const std::vector<ControlDesign>& AdventureControls() {
    static const std::vector<ControlDesign> designs = Build();
    return designs;
}

// Copies each design's enabled, visible, caption, tip and colours, plus the value for timers, into
// a ControlState. Place, size, kind, pages and list data stay in the design. Register keeps any
// state already known, so a second call changes nothing.
void RegisterAdventureControls(ControlModel& model) {
    for (const ControlDesign& s : AdventureControls()) {
        ControlState st;
        st.enabled = s.enabled;
        st.visible = s.visible;
        st.caption = s.caption;
        st.toolTip = s.toolTip;
        st.foreColor = s.foreColor;
        st.backColor = s.backColor;
        if (s.kind == ControlKind::Timer) st.value = s.value;
        model.Register(s.name, st);
    }
}
