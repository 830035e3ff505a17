// Actions whose writes the data file refuses fail whole: nothing is paid,
// given or taken, the character in memory is the character in the file, and
// the player reads one message that says so. With the file willing again,
// the same action goes through. Payments a purse cannot hold fail whole the
// same way.
#include "model/exit.h"
#include "model/gamerules.h"
#include "model/purse.h"
#include "model/spell.h"
#include "npc_env.h"
#include "support/crash_child.h"
#include "support/full_disk.h"
#include "town/magic.h"
#include "town/village.h"

#include <QFileInfo>
#include <functional>
#include <limits>

namespace {

using namespace npcfx;

enum : Int32 {
    Club = 101, Parcel = 100071, Book = 100250, Page1 = 100251, Page2 = 100252, Page3 = 100253, FullBook = 100254,
    Key = 100256, Locker = 100257, Flask = 30, Crown = 40
};
constexpr Int32 Tessaly = 100047;
// A named character whose talk pays the most one payment gives.
constexpr Int32 Banker = 100090;
const QString kBankerSays = QStringLiteral("The banker opens his coffer.");

QMap<QString, QString> Content() {
    QMap<QString, QString> c = SmallContent();
    const auto type = [](Int32 num, const char* name, int cat, int worth, int effect = 0, int amount = 0) {
        contenttext::ItemType t{};
        t.type = num;
        t.name = QString::fromLatin1(name);
        t.cat = cat;
        t.level = cat == 1 ? 1 : 999;
        t.worth = worth;
        t.base = cat == 1 ? 8 : 0;
        t.prefix = t.suffix = 1;
        t.useEffect = effect;
        t.useAmount = amount;
        t.useCharge = effect != 0 ? 1 : 0;
        if (effect != 0) t.useMsg = QStringLiteral("Used %1.").arg(t.name);
        return contenttext::ItemTypeText(t) + QLatin1Char('\n');
    };
    c.insert(QStringLiteral("Item_Type"),
             type(Club, "Club", 1, 8) + type(Parcel, "Parcel", 0, 0) + type(Book, "Book of Eternals", 0, 0, 102) +
                 type(Page1, "Old Worn Page", 0, 0) + type(Page2, "Crowned Page", 0, 0) +
                 type(Page3, "Stained Page", 0, 0) + type(FullBook, "Completed Book", 0, 0, 103) +
                 type(Key, "Locker Key", 0, 0, 104) + type(Locker, "Large Locker", 0, 0) +
                 type(Flask, "Flask", 0, 4, 1, 10) + type(Crown, "Crown", 1, rules::kMostOnePayment));
    c[QStringLiteral("Monsters")] += Monster(Banker, QStringLiteral("Banker"), true, QStringLiteral("Hello."));
    c[QStringLiteral("Monster_Dungeon")] += QStringLiteral("%1 1\n").arg(Banker);
    c[QStringLiteral("NPC_Script")] += QStringLiteral("\nScript_Num: 9000\nMonster_Num: %1\nAct: 1\n").arg(Banker);
    c[QStringLiteral("NPC_Step")] += QStringLiteral("\nScript_Num: 9000\nStep: 1\nAction: 1\nText: %1\n"
                                                    "\nScript_Num: 9000\nStep: 2\nAction: 8\nNumber: %2\n")
                                         .arg(kBankerSays)
                                         .arg(rules::kMostOnePayment);
    c.insert(QStringLiteral("Spells"), QStringLiteral("Spell_Num: 2\nSpell_Name: Bolt\nEffect: 3\nAmount: 20\nCost: 10\n"
                                                      "Delay: 2000\nDifficulty: 2\nDesc: About Bolt.\n"
                                                      "Effect_Msg: Bolt is cast.\n"));
    return c;
}

// The adventure loaded in the village, the character stored with some gold.
struct Fixture {
    Fixture() {
        CurrentDungeon = 2;
        w.core.BuildMap = [this](Int32) {
            MapRooms[0]->Exits()->Add(QStringLiteral("Enter"), MapRooms[1]);
            w.player->SetRoom(MapRooms[0]);
        };
        w.player->SetGold(5);
        w.player->SetBankGold(70);
        w.db.Player_Update(w.player);
        w.core.Form_Load();
    }
    ~Fixture() {
        Refuse(false);
        if (w.core.Loaded()) w.core.Form_Unload();
    }
    // The file refuses one kind of write ("DELETE ON Item", "UPDATE ON Player") until told otherwise.
    void Refuse(bool on, const char* write = "DELETE ON Item") {
        w.db.Conn().Execute(QStringLiteral("DROP TRIGGER IF EXISTS refuse_writes"));
        if (on)
            w.db.Conn().Execute(QStringLiteral("CREATE TRIGGER refuse_writes BEFORE %1 BEGIN "
                                               "SELECT RAISE(ABORT, 'database is locked'); END")
                                    .arg(QString::fromLatin1(write)));
    }
    void Use(Int32 num) {
        w.Select(QStringLiteral("lstUseable"), num);
        w.core.FireControl(QStringLiteral("cmdUse"), QStringLiteral("Click"));
    }
    crashfx::Owned InMemory() const {
        crashfx::Owned o{{}, w.player->Gold(), w.player->BankGold()};
        for (const auto& it : w.player->Get_All_Inventory_Item()) o.items.emplace_back(it->ItemNum(), it->TypeNum());
        std::sort(o.items.begin(), o.items.end());
        return o;
    }
    std::vector<Int32> Listed() {
        std::vector<Int32> out;
        for (int i = 0; i < w.core.Controls().ListCount(QStringLiteral("lstInv")); ++i)
            out.push_back(w.core.Controls().ItemData(QStringLiteral("lstInv"), i));
        std::sort(out.begin(), out.end());
        return out;
    }
    World w{Content(), 3};
};

struct Case {
    const char* what;
    std::vector<Int32> carried;  // the first is the one the action takes
    std::function<void(Fixture&, Int32)> act;
    QString done;  // the action's own line when it goes through
};

TEST(RefusedRemoval, AnActionWhoseItemRowTheFileKeepsFailsWhole) {
    const Case cases[] = {
        {"a sale at the shop", {Club},
         [](Fixture& f, Int32 num) {
             Location = 1;
             f.w.Select(QStringLiteral("lstInv"), num);
             f.w.core.FireControl(QStringLiteral("cmdSell"), QStringLiteral("Click"));
         },
         QStringLiteral("You receive 4 gold for a Club.")},
        {"a give that pays", {Parcel},
         [](Fixture& f, Int32 num) { f.w.Give(num, f.w.Npc(Tessaly)); },
         QStringLiteral("Tessaly gives you 10000 gold coins.")},
        {"the book takes its pages", {Book, Page1, Page2, Page3}, [](Fixture& f, Int32 num) { f.Use(num); },
         QStringLiteral("Used Book of Eternals.")},
        {"the key opens the locker", {Key, Locker}, [](Fixture& f, Int32 num) { f.Use(num); },
         QStringLiteral("Used Locker Key.")},
        {"the last charge of a flask", {Flask}, [](Fixture& f, Int32 num) { f.Use(num); },
         QStringLiteral("Used Flask.")},
        {"a drop", {Club},
         [](Fixture& f, Int32 num) {
             f.w.Select(QStringLiteral("lstInv"), num);
             f.w.core.FireControl(QStringLiteral("cmdDrop"), QStringLiteral("Click"));
         },
         QStringLiteral("You drop a Club on the ground.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        std::vector<Int32> nums;
        for (Int32 type : c.carried) nums.push_back(f.w.Carry(type));
        f.w.db.Player_Update(f.w.player);
        const crashfx::Owned before = f.InMemory();
        const std::vector<Int32> listed = f.Listed();
        const Int16 hp = f.w.player->Hitpoints();
        ASSERT_EQ(crashfx::Stored(f.w.fx.Path(), 1), before);
        const std::size_t boxes = f.w.boxes.Count();

        f.Refuse(true);
        f.w.ClearLog();
        c.act(f, nums[0]);
        const QStringList lines = f.w.NewLines();
        EXPECT_EQ(lines.filter(QStringLiteral("The data file refused the change")).size(), 1) << lines.join('\n').toStdString();
        EXPECT_FALSE(lines.contains(c.done));
        // The sale's question is the only box.
        EXPECT_EQ(f.w.boxes.Count() - boxes, Location == 1 ? 1u : 0u);
        EXPECT_EQ(f.InMemory(), before);
        EXPECT_EQ(crashfx::Stored(f.w.fx.Path(), 1), before);
        EXPECT_EQ(f.Listed(), listed);
        EXPECT_EQ(f.w.player->Hitpoints(), hp);
        EXPECT_EQ(f.w.player->Find_Inventory_Item(nums[0])->Use_Charge(), f.w.db.Item_Get(nums[0], f.w.player)->Use_Charge());

        f.Refuse(false);
        f.w.ClearLog();
        c.act(f, nums[0]);
        EXPECT_TRUE(f.w.NewLines().contains(c.done)) << f.w.NewLines().join('\n').toStdString();
        EXPECT_EQ(f.w.player->Find_Inventory_Item(nums[0])->ItemNum(), -1);
        EXPECT_EQ(crashfx::Stored(f.w.fx.Path(), 1), f.InMemory());
        Location = 0;
    }
}

// What a character holds that an action may change, as one text.
QString Holdings(clsPlayer& p) {
    QString t = QStringLiteral("gold %1 bank %2 donations %3 guild %4 stats %5/%6/%7/%8 spells %9 items")
                    .arg(p.Gold())
                    .arg(p.BankGold())
                    .arg(p.Donations())
                    .arg(p.GuildExp())
                    .arg(p.Stren())
                    .arg(p.Intel())
                    .arg(p.Wisdom())
                    .arg(p.Dex())
                    .arg(p.Spells()->Count());
    for (const auto& i : p.Get_All_Inventory_Item())
        t += QStringLiteral(" %1:%2 e%3 c%4").arg(i->ItemNum()).arg(i->TypeNum()).arg(i->Equiped()).arg(i->Use_Charge());
    return t;
}

// What the town's actions take from the character: a club, a flask of
// three charges, gold, guild experience and a level that may learn Bolt,
// all stored; false when the file did not take them.
bool Provide(Fixture& f) {
    f.w.Carry(Club);
    const Int32 flask = f.w.Carry(Flask);
    f.w.player->Find_Inventory_Item(flask)->SetUse_Charge(3);
    f.w.player->SetGold(5000);
    f.w.player->SetGuildExp(50000);
    f.w.player->SetLevel(5);
    return f.w.db.Player_Update(f.w.player) != -1 &&
           f.w.db.Item_Update(f.w.player->Find_Inventory_Item(flask), f.w.player) != -1;
}

// With the file willing, the action goes through: its line is printed and
// what it changed is stored.
void GoesThrough(Fixture& f, const std::function<void(Fixture&)>& act, const QString& done, const QString& before) {
    f.w.ClearLog();
    act(f);
    if (!done.isEmpty()) {
        EXPECT_TRUE(f.w.NewLines().contains(done)) << f.w.NewLines().join('\n').toStdString();
    }
    EXPECT_NE(Holdings(*f.w.player), before);
    EXPECT_EQ(Holdings(*f.w.db.Player_Get(1)), Holdings(*f.w.player));
}

class FakeBank : public IBankView {
public:
    void ShowBank(const QString&, const QString&) override {}
    void CloseBank() override {}
};

// While it lives the bank's dialog is a fake one; it leaves the village
// as the case found it.
class FakeVillage {
public:
    FakeVillage() { Village().SetBankView(&bank_); }
    ~FakeVillage() {
        Village().SetBankView(nullptr);
        Location = 0;
    }
    FakeVillage(const FakeVillage&) = delete;
    FakeVillage& operator=(const FakeVillage&) = delete;

private:
    FakeBank bank_;
};

// The texts of every box shown but an action's own question.
QStringList Told(const ScriptedBoxes& boxes) {
    QStringList told;
    for (const RecordedBox& b : boxes.Boxes())
        if (b.buttons() != box::Buttons::YesNo) told << b.text;
    return told;
}

struct SaveCase {
    const char* what;
    const char* refused;  // the write the file refuses
    std::function<void(Fixture&)> act;
    QString done;  // the action's own line when it goes through ("" when it prints none)
    std::function<void(Fixture&)> prepare = nullptr;
};

TEST(RefusedWrites, AnActionWhoseSaveTheFileRefusesChangesNothing) {
    const auto equip = [](Fixture& f) {
        f.w.Select(QStringLiteral("lstInv"), f.w.player->Find_Inventory_Item_Type(Club)->ItemNum());
        f.w.core.FireControl(QStringLiteral("cmdEquip"), QStringLiteral("Click"));
    };
    const SaveCase cases[] = {
        {"equipping a weapon", "UPDATE ON Item", equip, QString()},
        {"taking a weapon off", "UPDATE ON Item", equip, QString(), equip},
        {"a charge of a flask", "UPDATE ON Item",
         [](Fixture& f) { f.Use(f.w.player->Find_Inventory_Item_Type(Flask)->ItemNum()); }, QStringLiteral("Used Flask.")},
        {"a deposit at the bank", "UPDATE ON Player",
         [](Fixture& f) {
             f.w.core.FireControl(QStringLiteral("cmdDeposit"), QStringLiteral("Click"));
             Village().BankText = QStringLiteral("4");
             Village().cmdOK_Click();
         },
         QString()},
        {"a donation to the temple", "UPDATE ON Player",
         [](Fixture& f) {
             f.w.core.Controls().SetText(QStringLiteral("txtDonate"), QStringLiteral("1000"));
             f.w.core.FireControl(QStringLiteral("cmdDonate"), QStringLiteral("Click"));
         },
         QStringLiteral("You donate 1000 gold to the Temple.")},
        {"learning a spell", "UPDATE ON Player",
         [](Fixture& f) {
             Magic().Fill_Learnable_Spells();
             f.w.Select(QStringLiteral("lstSpellTrain"), 2);
             f.w.core.FireControl(QStringLiteral("cmdLearnSpell"), QStringLiteral("Click"));
         },
         QStringLiteral("You have learned Bolt")},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        FakeBank bank;
        Village().SetBankView(&bank);
        ASSERT_TRUE(Provide(f));
        if (c.prepare) c.prepare(f);
        const QString before = Holdings(*f.w.player);
        ASSERT_EQ(Holdings(*f.w.db.Player_Get(1)), before);

        f.Refuse(true, c.refused);
        f.w.ClearLog();
        const std::size_t boxes = f.w.boxes.Count();
        c.act(f);
        EXPECT_EQ(f.w.boxes.Count() - boxes, 1u);  // the store's own box
        if (!c.done.isEmpty()) {
            EXPECT_FALSE(f.w.NewLines().contains(c.done));
        }
        EXPECT_EQ(Holdings(*f.w.player), before);
        f.Refuse(false);
        EXPECT_EQ(Holdings(*f.w.db.Player_Get(1)), before);

        GoesThrough(f, [&c](Fixture& g) { c.act(g); }, c.done, before);
        Village().SetBankView(nullptr);
    }
}

const QString kDiskFull = QStringLiteral("The data file could not be written: the disk is full. Nothing was changed.");

struct DiskCase {
    const char* what;
    std::function<void(Fixture&)> act;
    QString done;  // the action's own line when it goes through ("" when it prints none)
    std::function<void(Fixture&)> prepare = nullptr;
    bool again = true;  // the same action can be tried again once the disk has room
};

// With the disk full, every action that writes is refused by the file. The
// player is told once, in the file's plain words (no error number, no line
// of the action's own besides), and the character in memory and in the
// file is what it was; once the disk has room, the same action goes through.
TEST(FullDisk, EveryActionThatWritesIsToldOnceInPlainWordsAndChangesNothing) {
    const auto select = [](Fixture& f, const char* list, Int32 data) { f.w.Select(QString::fromLatin1(list), data); };
    const auto club = [](Fixture& f) { return f.w.player->Find_Inventory_Item_Type(Club)->ItemNum(); };
    const DiskCase cases[] = {
        {"buying at the shop",
         [&](Fixture& f) {
             Location = 1;
             f.w.boxes.Answer(box::Answer::Yes);
             f.w.core.FireControl(QStringLiteral("cmdBuy"), QStringLiteral("Click"));
         },
         QStringLiteral("You purchased a Club from the Shop."),
         [](Fixture& f) {
             auto ware = f.w.db.Item_Make(Club, 1, 1);
             ware->SetItemNum(-2);
             f.w.core.StockPending = 0;
             f.w.core.ShopStock.Add(ware, ware->LongName());
             f.w.core.Controls().AddItem(QStringLiteral("lstShop"), QStringLiteral("Club\tPrice: 8"), -2);
             f.w.core.Controls().SetListIndex(QStringLiteral("lstShop"), 0);
         }},
        {"a sale at the shop",
         [&](Fixture& f) {
             Location = 1;
             select(f, "lstInv", club(f));
             f.w.boxes.Answer(box::Answer::Yes);
             f.w.core.FireControl(QStringLiteral("cmdSell"), QStringLiteral("Click"));
         },
         QStringLiteral("You receive 4 gold for a Club.")},
        {"a drop",
         [&](Fixture& f) {
             select(f, "lstInv", club(f));
             f.w.core.FireControl(QStringLiteral("cmdDrop"), QStringLiteral("Click"));
         },
         QStringLiteral("You drop a Club on the ground.")},
        {"picking up",
         [&](Fixture& f) {
             select(f, "cmbRoomItems", f.w.Here()->Item_Get_All().front()->ItemNum());
             f.w.core.FireControl(QStringLiteral("cmdGetItem"), QStringLiteral("Click"));
         },
         QStringLiteral("You pick up a Flask."),
         [](Fixture& f) { f.w.core.Add_Room_Item(f.w.db.Item_Make(Flask, 1, 1)); }},
        {"equipping a weapon",
         [&](Fixture& f) {
             select(f, "lstInv", club(f));
             f.w.core.FireControl(QStringLiteral("cmdEquip"), QStringLiteral("Click"));
         },
         QString()},
        {"a charge of a flask",
         [](Fixture& f) { f.Use(f.w.player->Find_Inventory_Item_Type(Flask)->ItemNum()); }, QStringLiteral("Used Flask.")},
        {"a deposit at the bank",
         [](Fixture& f) {
             f.w.core.FireControl(QStringLiteral("cmdDeposit"), QStringLiteral("Click"));
             Village().BankText = QStringLiteral("4");
             Village().cmdOK_Click();
         },
         QString()},
        {"a donation to the temple",
         [](Fixture& f) {
             f.w.core.Controls().SetText(QStringLiteral("txtDonate"), QStringLiteral("1000"));
             f.w.core.FireControl(QStringLiteral("cmdDonate"), QStringLiteral("Click"));
         },
         QStringLiteral("You donate 1000 gold to the Temple.")},
        {"learning a spell",
         [](Fixture& f) {
             Magic().Fill_Learnable_Spells();
             f.w.Select(QStringLiteral("lstSpellTrain"), 2);
             f.w.core.FireControl(QStringLiteral("cmdLearnSpell"), QStringLiteral("Click"));
         },
         QStringLiteral("You have learned Bolt")},
        {"ending the adventure",
         [](Fixture& f) {
             f.w.player->SetGold(4999);  // what the adventure changed since the last save
             f.w.boxes.Answer(box::Answer::Yes);
             f.w.core.FireControl(QStringLiteral("cmdClose"), QStringLiteral("Click"));
         },
         QString(), nullptr, false},
    };
    for (const DiskCase& c : cases) {
        SCOPED_TRACE(c.what);
        FullDisk disk;  // under the data file from its opening
        Fixture f;
        const FakeVillage village;
        ASSERT_TRUE(Provide(f));
        if (c.prepare) c.prepare(f);
        const QString before = Holdings(*f.w.player);
        ASSERT_EQ(Holdings(*f.w.db.Player_Get(1)), before);

        disk.Fill(QFileInfo(f.w.fx.Path()).absolutePath());
        f.w.ClearLog();
        f.w.boxes.Clear();
        c.act(f);
        EXPECT_EQ(Told(f.w.boxes), QStringList{kDiskFull});
        const QStringList lines = f.w.NewLines();
        if (!c.done.isEmpty()) {
            EXPECT_FALSE(lines.contains(c.done));
        }
        for (const QString& line : lines)
            EXPECT_FALSE(line.contains(QStringLiteral("could not")) || line.contains(QStringLiteral("refused")) ||
                         line.contains(QStringLiteral("Error")))
                << line.toStdString();
        EXPECT_GT(disk.Refused(), 0);
        if (f.w.core.Loaded()) {
            EXPECT_EQ(Holdings(*f.w.player), before);
        }
        EXPECT_EQ(Holdings(*f.w.db.Player_Get(1)), before);
        disk.Free();
        EXPECT_EQ(Holdings(*f.w.db.Player_Get(1)), before);
        if (!c.again) continue;

        GoesThrough(f, [&c](Fixture& g) { c.act(g); }, c.done, before);
    }
}

struct PayCase {
    const char* what;
    Int32 pay;  // what the action pays into the purse
    std::function<void(Fixture&)> prepare;
    std::function<void(Fixture&)> act;
    QString done;        // a line the action prints only when it pays
    bool fromBank = false;  // the bank pays: it holds the most it keeps
    bool saved = true;      // the payment is stored at once
};

// A payment that would carry the purse past 32 bits, wherever the game
// pays: the player is told in the full purse's plain words, with no error
// number in a box or the log, and nothing changes, in memory or in the
// file. With one coin less in the purse the same payment fills it to the
// last coin.
TEST(FullPurse, APaymentThePurseCannotHoldIsToldInPlainWordsAndChangesNothing) {
    constexpr Int32 kMax = std::numeric_limits<Int32>::max();
    const auto carried = [](Fixture& f, Int32 type) { return f.w.player->Find_Inventory_Item_Type(type)->ItemNum(); };
    const PayCase cases[] = {
        {"a sale of a ware of the highest worth", rules::kMostOnePayment / 2,
         [](Fixture& f) { f.w.Carry(Crown); },
         [&](Fixture& f) {
             Location = 1;
             f.w.Select(QStringLiteral("lstInv"), carried(f, Crown));
             f.w.core.FireControl(QStringLiteral("cmdSell"), QStringLiteral("Click"));
         },
         QStringLiteral("You receive 500000000 gold for a Crown.")},
        {"a talk that pays the most", rules::kMostOnePayment, [](Fixture& f) { f.w.Npc(Banker); },
         [](Fixture& f) { f.w.Talk(f.w.Find(QStringLiteral("Banker"))); }, kBankerSays},
        {"a give's reward", 10000, [](Fixture& f) { f.w.Carry(Parcel); },
         [&](Fixture& f) { f.w.Give(carried(f, Parcel), f.w.Npc(Tessaly)); },
         QStringLiteral("Tessaly gives you 10000 gold coins.")},
        {"a monster's gold looted from the floor", rules::kMostOnePayment,
         [](Fixture& f) { f.w.Here()->SetGold(rules::kMostOnePayment); },
         [](Fixture& f) { f.w.core.FireControl(QStringLiteral("cmdGetGold"), QStringLiteral("Click")); },
         QStringLiteral("You pick up 1000000000 gold from the room."), false, false},
        {"a withdrawal of all the bank keeps", rules::kBankLimit, nullptr,
         [](Fixture& f) {
             f.w.core.FireControl(QStringLiteral("cmdWithdraw"), QStringLiteral("Click"));
             Village().BankText = QString::number(rules::kBankLimit);
             // As the bank's dialog runs its OK button.
             f.w.core.Guarded([] { Village().cmdOK_Click(); });
         },
         QString(), true},
    };
    for (const PayCase& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        const FakeVillage village;
        if (c.prepare) c.prepare(f);
        for (const bool fits : {false, true}) {
            SCOPED_TRACE(fits ? "a purse that holds it to the last coin" : "one coin too many");
            f.w.player->SetGold(kMax - c.pay + (fits ? 0 : 1));
            f.w.player->SetBankGold(c.fromBank ? rules::kBankLimit : 70);
            ASSERT_NE(f.w.db.Player_Update(f.w.player), -1);
            const QString before = Holdings(*f.w.player);
            f.w.ClearLog();
            f.w.boxes.Clear();
            c.act(f);
            const QStringList told = Told(f.w.boxes);
            const QStringList lines = f.w.NewLines();
            for (const QString& line : lines)
                EXPECT_FALSE(line.contains(QStringLiteral("Error")) || line.contains(QStringLiteral("Overflow")))
                    << line.toStdString();
            if (!fits) {
                EXPECT_EQ(told, QStringList{purse::FullWords()});
                if (!c.done.isEmpty()) {
                    EXPECT_FALSE(lines.contains(c.done)) << lines.join('\n').toStdString();
                }
                EXPECT_EQ(Holdings(*f.w.player), before);
                EXPECT_EQ(Holdings(*f.w.db.Player_Get(1)), before);
                continue;
            }
            EXPECT_EQ(told, QStringList{});
            if (!c.done.isEmpty()) {
                EXPECT_TRUE(lines.contains(c.done)) << lines.join('\n').toStdString();
            }
            EXPECT_EQ(f.w.player->Gold(), kMax);
            if (c.saved) {
                EXPECT_EQ(Holdings(*f.w.db.Player_Get(1)), Holdings(*f.w.player));
            }
        }
    }
}

}  // namespace
