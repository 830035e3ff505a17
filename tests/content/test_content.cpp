// Checks the game content in the data file this build made: the rows that the
// scripts, generators and windows rely on by number, and the limits their
// values must keep. A failure names the row to fix in data/.
#include "datastore/connection.h"
#include "datastore/contentcheck.h"
#include "datastore/schema.h"
#include "datastore/settings.h"
#include "model/gamerules.h"
#include "model/globals.h"
#include "model/monsterlevels.h"
#include "model/npccodes.h"
#include "model/ruletables.h"
#include "support/qt_print.h"

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <vector>

namespace {

using Row = QVariantMap;

constexpr double kInt16Max = 32767;
constexpr double kInt32Max = 2147483647.0;

class Content : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        db_ = new Connection;
        db_->Open(QStringLiteral(BM_BINARY_DIR "/bmdat.tlm"), dbsettings::DatabasePassword());
    }
    static void TearDownTestSuite() {
        delete db_;
        db_ = nullptr;
    }

    static std::vector<Row> Rows(const QString& sql, const QVariantList& params = {}) {
        const QueryResult r = db_->Query(sql, params);
        std::vector<Row> out;
        for (const auto& v : r.rows) {
            Row row;
            for (int i = 0; i < r.columns.size(); ++i) row.insert(r.columns[i], v[i]);
            out.push_back(row);
        }
        return out;
    }
    static std::map<qint64, Row> ByKey(const QString& table, const QString& key) {
        std::map<qint64, Row> out;
        for (const Row& r : Rows(QStringLiteral("SELECT * FROM [%1]").arg(table)))
            out[r.value(key).toLongLong()] = r;
        return out;
    }
    static qint64 Count(const QString& sql, const QVariantList& params = {}) {
        return db_->Query(sql, params).rows.at(0).at(0).toLongLong();
    }
    static bool Flag(const Row& r, const char* col) { return r.value(QString::fromLatin1(col)).toLongLong() != 0; }
    static double Num(const Row& r, const char* col) { return r.value(QString::fromLatin1(col)).toDouble(); }
    static qint64 Int(const Row& r, const char* col) { return r.value(QString::fromLatin1(col)).toLongLong(); }
    static QString Text(const Row& r, const char* col) { return r.value(QString::fromLatin1(col)).toString(); }

    static Connection* db_;
};
Connection* Content::db_ = nullptr;

// The experience multiplier of a monster of level L (the data store's rule).
double ExpModifier(int level) {
    double need = 1000;
    for (int i = 1; i < level; ++i) need = i <= 10 ? need * 2 : need + 500000.0 * std::min(9, (i - 1) / 10);
    const double d = level <= 90 ? 10.0 * level : level + 810.0;
    return need / d / 100;
}

// The most one payment of the content gives is added to a character's
// experience without leaving its field, however much the character holds:
// its experience stays below the need of the highest level.
TEST(Payments, TheMostOnePaymentGivesFitsBesideAnyExperience) {
    EXPECT_LE(double(rules::kMostOnePayment) + mdlPublic::Exp_Table(rules::kLevelMax), kInt32Max);
    EXPECT_EQ(mdlPublic::Exp_Table(rules::kLevelMax), 446524000);
}

TEST_F(Content, EveryTableExistsAndContentColumnsHoldNoForbiddenNull) {
    for (const TableDef& t : schema::Tables()) {
        SCOPED_TRACE(t.name.toStdString());
        ASSERT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?"),
                        {t.name}),
                  1);
        if (t.characterTable) continue;
        EXPECT_GT(Count(QStringLiteral("SELECT COUNT(*) FROM [%1]").arg(t.name)), 0);
        for (const ColumnDef& c : t.columns) {
            if (c.nullable) continue;
            EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM [%1] WHERE [%2] IS NULL").arg(t.name, c.name)), 0)
                << c.name.toStdString();
        }
    }
}

TEST_F(Content, TextsArePlainAsciiWithoutSeparatorsTheProgramSplitsOn) {
    for (const TableDef& t : schema::Tables()) {
        if (t.characterTable) continue;
        for (const ColumnDef& c : t.columns) {
            if (c.kind != ColumnKind::Text) continue;
            // The characters' lines are only shown in the message log, as
            // written (one keeps a typographic apostrophe).
            if (t.name == QStringLiteral("NPC_Step") && c.name == QStringLiteral("Text")) continue;
            for (const Row& r : Rows(QStringLiteral("SELECT [%1] AS v FROM [%2]").arg(c.name, t.name))) {
                const QString v = Text(r, "v");
                for (const QChar ch : v) {
                    const bool ok = ch == QLatin1Char('\n') || (ch.unicode() >= 32 && ch.unicode() < 127);
                    EXPECT_TRUE(ok) << t.name.toStdString() << "." << c.name.toStdString() << ": " << v.toStdString();
                    if (!ok) break;
                }
            }
        }
    }
    // The category list is '|'-separated; shop lines split at the first TAB.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Item_Category WHERE instr(Cat_Name, '|') > 0 OR Cat_Name = ''")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Item_Type WHERE instr(Type_Name, char(9)) > 0")), 0);
}

TEST_F(Content, DungeonsOneToNineHaveRoomsOfEveryTypeAndOrdinaryMonsters) {
    const auto dungeons = ByKey(QStringLiteral("Dungeon"), QStringLiteral("Dungeon_Num"));
    ASSERT_EQ(dungeons.size(), 10u);
    int expect = 1;
    for (const auto& [num, d] : dungeons) {
        SCOPED_TRACE(num);
        EXPECT_EQ(num, expect++);
        EXPECT_FALSE(Text(d, "Name").trimmed().isEmpty());
        EXPECT_FALSE(Text(d, "Description").trimmed().isEmpty());
        if (num == 10) continue;
        // Placement rules need 4 rooms, rule B keeps its characters out of the
        // village from 6, and the random monsters' level spread needs 10.
        EXPECT_GE(Num(d, "MAXROOMS"), 10);
        for (int type = 1; type <= 5; ++type)
            EXPECT_GT(Count(QStringLiteral("SELECT COUNT(*) FROM Dungeon_Room, Rooms WHERE Dungeon_Room.Room_Num = "
                                           "Rooms.Room_Num AND Dungeon_Num = ? AND Room_Type = ?"),
                            {num, type}),
                      0)
                << "room type " << type;
        EXPECT_GT(Count(QStringLiteral("SELECT COUNT(*) FROM Monsters, Monster_Dungeon WHERE Monsters.Monster_Num = "
                                       "Monster_Dungeon.Monster_Num AND Dungeon_Num = ? AND NPC = 0"),
                        {num}),
                  0);
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Rooms WHERE Room_Type NOT BETWEEN 1 AND 5 OR trim(Description) = ''")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Dungeon_Room WHERE Room_Num NOT IN (SELECT Room_Num FROM Rooms) "
                                   "OR Dungeon_Num NOT IN (SELECT Dungeon_Num FROM Dungeon)")),
              0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Monster_Dungeon WHERE Monster_Num NOT IN (SELECT Monster_Num FROM "
                                   "Monsters) OR Dungeon_Num NOT IN (SELECT Dungeon_Num FROM Dungeon)")),
              0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Monsters WHERE Monster_Num NOT IN (SELECT Monster_Num FROM "
                                   "Monster_Dungeon)")),
              0);
}

// Roles of the named rows. N: an NPC row (talk and give go to it, nobody can
// hit it). K: fightable in its row. T: the talk script runs only with a Talk.
// G: has a give script; its Talk hints at what it wants.
enum Role : unsigned { N = 1, K = 2, T = 4, G = 8 };

struct NamedMonster {
    int num;
    unsigned role;
    int dungeon;         // one of the dungeons it is listed for
    const char* name;    // exact name where a script prints it, else a part of it
    bool exact;
};

const NamedMonster kNamedMonsters[] = {
    {22, K, 1, "General", false}, {29, K, 2, "Tentacle Beast", true}, {37, K, 3, "Brownie", true},
    {68, K, 5, "Displacer Beast", false}, {94, K, 6, "Zombie", false}, {136, K, 8, "Crocodile", false},
    {137, K, 8, "Demon Scarab", true}, {139, K, 8, "Trog", true}, {143, K, 8, "Fire Imp", true},
    {145, K, 8, "Bucca", true}, {149, K, 8, "Squigs", true}, {159, K, 9, "Nefarion", true}, {168, K, 8, "Moleman", false},
    {100000, N | G, 1, "Thorkin", true}, {100001, N | T, 1, "Plamino", true}, {100002, N | G, 2, "Thyreal", true},
    {100003, N | G, 2, "Threakin", true}, {100004, N | G, 2, "Freaking", true}, {100005, N | G, 2, "Trall", true},
    {100006, N | G, 5, "Well", false}, {100007, N | T | G, 3, "Stranger", false}, {100008, N | G, 3, "Great Oak", true},
    {100009, N, 3, "Elemental", false}, {100010, N, 3, "Elemental", false}, {100011, N, 3, "Trak", true},
    {100012, N, 1, "", false}, {100013, N | T, 1, "Pinco", true}, {100014, N | G, 4, "Lyun", true},
    {100015, N | G, 1, "Memmex", true}, {100016, N | G, 1, "Ghost", false}, {100017, N, 3, "", false},
    {100018, N | G, 5, "Skye", false}, {100019, N | T, 3, "Nelda", true}, {100020, N | G, 4, "Skraa", true},
    {100021, N | G, 4, "", false}, {100022, N | G, 6, "Mirror", false}, {100023, N, 6, "Death Knight", false},
    {100024, N | G, 6, "Altar", false}, {100025, N | G, 6, "Treasure Hunter", false}, {100026, N | G, 7, "Floating Mask", false},
    {100027, N | G, 7, "Mask", false}, {100028, N | G, 7, "", false}, {100029, N | G, 7, "", false},
    {100030, N | G, 7, "Madman", false}, {100031, N, 7, "", false}, {100032, N | G, 7, "Cat", false},
    {100033, N | G, 7, "Black Void", false}, {100034, N, 7, "Skarvel", true}, {100035, N, 7, "", false},
    {100037, N, 7, "", false}, {100038, N, 5, "", false}, {100039, N | T | G, 1, "Weasel", true},
    {100040, N | G, 1, "Hotcakes", true}, {100041, N | G, 1, "Vargo", true}, {100042, N | T | G, 1, "Gazquee", true},
    {100043, N | G, 1, "Ti'Ket", true}, {100044, N | G, 1, "Gorgresh", true}, {100045, N | G, 1, "Moresh", true},
    {100046, N, 2, "Billy Bob", true}, {100047, N | G, 5, "Tessaly", true}, {100048, N | T, 5, "Hemmo", true},
    {100049, N, 10, "Ki'Zokta", false}, {100050, N | T, 8, "Geezeek", true}, {100051, N | T, 8, "Keeper", false},
    {100052, N | T | G, 8, "Squig Collector", false}, {100053, N, 8, "", false}, {100054, N | G, 8, "Mercanty", true},
    {100055, N | G, 8, "Calliestah", true}, {100056, N | T, 8, "Fergetty", true}, {100057, N, 8, "Moleman King", false},
    {100058, N | T | G, 8, "Gygash", true}, {100059, N, 8, "Monolith of Portals", true}, {100060, N, 9, "Thyreal", true},
    {100061, N, 9, "Nelda", true}, {100062, N, 9, "", false}, {100063, N, 9, "", false}, {100064, N, 9, "", false},
    {100065, N | T, 9, "Projection", false}, {100066, N, 10, "Crystal Dragon", true}, {100067, N, 10, "Cyclops", true},
    {100068, N, 10, "High Commander Druzen", true}, {100069, N, 10, "Sleestak the Guardian of the Spring", true},
    {100070, N, 10, "Lich King Hilman", true}, {100071, N, 10, "Talmok", false},
    {100072, N, 10, "Elven Ranger Thyreal", true}, {100073, N, 10, "Plamino the Village Elder", true},
    {100074, N, 10, "Warrior Hemmo", true}, {100075, N, 10, "Priest of Thurn named Lyun", true},
    {100076, N, 10, "The one eyed Seer Nelda", true}, {100077, N, 10, "Knight of Veloria Lord Skye", true},
    {100078, N | T | G, 2, "Nyna", true}, {100079, N | T, 2, "", false}, {100080, N | G, 8, "Tessaly", true},
    {100081, N, 8, "", false}, {100082, N | G, 8, "Trickster", false}, {100083, N | G, 8, "Jester", false},
    {100084, N | G, 8, "Wolfman", true}, {100085, N, 9, "Mist", false}, {100086, N, 9, "Death", true},
    {100087, N | G, 3, "Gnome", false}, {999991, N, 1, "Ki'zockta", true}, {999992, N, 2, "Zealm", true},
    {999993, N, 3, "Trezam", true}, {999994, N, 4, "Druzen", false}, {999998, N, 9, "Mist Worm", false},
    {999999, N, 10, "Baal'Zok", true},
};

// NPC rows that every maker turns into a fighter before anyone meets them:
// they may attack whoever enters their room.
const std::set<int> kAlwaysHostileOnCreation = {999991, 999992, 999993, 999994, 999998};

TEST_F(Content, NamedMonstersExistWithTheRolesTheScriptsNeed) {
    const auto monsters = ByKey(QStringLiteral("Monsters"), QStringLiteral("Monster_Num"));
    for (const NamedMonster& m : kNamedMonsters) {
        SCOPED_TRACE(m.num);
        const auto it = monsters.find(m.num);
        ASSERT_NE(it, monsters.end());
        const Row& r = it->second;
        EXPECT_EQ(Flag(r, "NPC"), (m.role & N) != 0);
        const QString name = Text(r, "Monster_Name");
        if (m.exact) {
            EXPECT_EQ(name, QString::fromUtf8(m.name));
        } else {
            EXPECT_TRUE(name.contains(QString::fromUtf8(m.name))) << name.toStdString();
        }
        if (m.role & (T | G)) {
            EXPECT_FALSE(Text(r, "Talk").trimmed().isEmpty());
        }
        EXPECT_GT(Count(QStringLiteral("SELECT COUNT(*) FROM Monster_Dungeon WHERE Monster_Num = ? AND Dungeon_Num = ?"),
                        {m.num, m.dungeon}),
                  0);
    }
    // The thief's special attack is the theft; the arch demon's its script.
    EXPECT_EQ(Num(monsters.at(100034), "Effect"), 103);
    EXPECT_GT(Num(monsters.at(100034), "Percent_Effect"), 0);
    EXPECT_EQ(Num(monsters.at(999999), "Effect"), 104);
    // Texts are appended to these descriptions: after a sentence, and for the
    // Trog without a separator.
    for (int num : {22, 29, 37, 94})
        EXPECT_TRUE(QStringLiteral(".!?").contains(Text(monsters.at(num), "Monster_Desc").back())) << num;
    EXPECT_TRUE(Text(monsters.at(139), "Monster_Desc").endsWith(QStringLiteral(". ")));

    for (const auto& [num, r] : monsters) {
        SCOPED_TRACE(num);
        EXPECT_FALSE(Text(r, "Monster_Name").trimmed().isEmpty());
        EXPECT_FALSE(Text(r, "Monster_Desc").trimmed().isEmpty());
        EXPECT_TRUE(Num(r, "Aggro") >= 0 && Num(r, "Aggro") <= 2);
        // An NPC that attacked could not be hit back.
        if (Flag(r, "NPC") && !kAlwaysHostileOnCreation.count(int(num))) {
            EXPECT_EQ(Num(r, "Aggro"), 0);
        }
        const int effect = int(Num(r, "Effect"));
        EXPECT_TRUE((effect >= 0 && effect <= 17) || (effect >= 101 && effect <= 104)) << effect;
        EXPECT_TRUE(Num(r, "Percent_Effect") >= 0 && Num(r, "Percent_Effect") <= 100);
        if (effect == 0) {
            EXPECT_TRUE(Text(r, "Effect_Msg").isEmpty());
        } else {
            EXPECT_FALSE(Text(r, "Effect_Msg").trimmed().isEmpty());
        }
    }
}

// The characters' scripts hang together. What the game's check holds them
// to (their codes and the rows they name: model/npccodes.h) is its run over
// the file; beyond it, every row belongs to a named character of the role
// its act needs, uses the columns of its act, and has steps that say what
// they do.
TEST_F(Content, TheCharactersScriptsNameWhatExistsAndUseKnownCodes) {
    const auto fault = contentcheck::FirstFault(*db_, contentcheck::GameNeeds());
    ASSERT_FALSE(fault) << contentcheck::Describe(*fault).toStdString();

    const auto monsters = ByKey(QStringLiteral("Monsters"), QStringLiteral("Monster_Num"));
    const auto scripts = ByKey(QStringLiteral("NPC_Script"), QStringLiteral("Script_Num"));
    const auto isNull = [](const Row& r, const char* col) { return r.value(QString::fromLatin1(col)).isNull(); };

    std::map<int, unsigned> roles;
    for (const NamedMonster& m : kNamedMonsters) roles[m.num] = m.role;
    std::set<qint64> talkers, takers;
    std::map<qint64, qint64> lastGive;  // character -> its last give row so far
    for (const auto& [num, r] : scripts) {
        SCOPED_TRACE(testing::Message() << "NPC_Script " << num);
        const qint64 who = Int(r, "Monster_Num");
        EXPECT_TRUE(Flag(monsters.at(who), "NPC")) << who;
        const qint64 act = Int(r, "Act");
        (act == npccodes::Talk ? talkers : takers).insert(who);
        if (act == npccodes::Talk) {
            EXPECT_TRUE(isNull(r, "First_Type") && isNull(r, "Last_Type"));
        } else {
            EXPECT_TRUE(isNull(r, "Condition"));
            EXPECT_TRUE(isNull(r, "Last_Type") || (!isNull(r, "First_Type") && Int(r, "Last_Type") >= Int(r, "First_Type")));
            // A row that takes any item hides every row after it.
            if (lastGive.count(who)) {
                EXPECT_FALSE(isNull(scripts.at(lastGive[who]), "First_Type")) << "a row after one that takes any item";
            }
            lastGive[who] = num;
        }
        if (!isNull(r, "Steps_Of")) {
            const qint64 of = Int(r, "Steps_Of");
            EXPECT_TRUE(isNull(scripts.at(of), "Steps_Of")) << of;
            EXPECT_EQ(Int(scripts.at(of), "Monster_Num"), who);
            EXPECT_EQ(Int(scripts.at(of), "Act"), act);
        }
    }
    for (const auto& [num, role] : roles) {
        EXPECT_EQ(talkers.count(num) == 1, (role & T) != 0) << "talk rows of " << num;
        EXPECT_EQ(takers.count(num) == 1, (role & G) != 0) << "give rows of " << num;
    }
    EXPECT_EQ(talkers.size(), 15u);
    EXPECT_EQ(takers.size(), 42u);

    std::set<std::pair<qint64, qint64>> steps;
    for (const Row& r : Rows(QStringLiteral("SELECT * FROM NPC_Step"))) {
        const qint64 num = Int(r, "Script_Num");
        SCOPED_TRACE(testing::Message() << "NPC_Step " << num << " step " << Int(r, "Step"));
        EXPECT_TRUE(isNull(scripts.at(num), "Steps_Of")) << "plays another row's steps";
        EXPECT_TRUE(steps.insert({num, Int(r, "Step")}).second) << "the step is given twice";
        switch (Int(r, "Action")) {
        case npccodes::Say: EXPECT_FALSE(Text(r, "Text").isEmpty()); break;
        case npccodes::Gold:
        case npccodes::Exp:
        case npccodes::GuildExp:
        case npccodes::Coin: EXPECT_GT(Int(r, "Number"), 0); break;
        case npccodes::Rename: EXPECT_FALSE(Text(r, "Name").isEmpty()); break;
        case npccodes::Boss: EXPECT_TRUE(Int(r, "Number") >= 999995 && Int(r, "Number") <= 999997); break;
        default: break;
        }
    }
}

TEST_F(Content, ScaledStatisticsFitTheirFieldsAtEveryLevelARowIsMadeAt) {
    const auto monsters = ByKey(QStringLiteral("Monsters"), QStringLiteral("Monster_Num"));
    std::map<qint64, int> highest;
    // The rows the game's code makes by number, at their levels.
    for (const monsterlevels::Made& m : monsterlevels::kMade) {
        ASSERT_TRUE(monsters.count(m.row)) << m.row;
        highest[m.row] = std::max(highest[m.row], int(m.level));
    }
    // Random monsters of the generated dungeons' maps.
    for (const Row& r : Rows(QStringLiteral("SELECT Monsters.Monster_Num AS n, Dungeon_Num AS d FROM Monsters, "
                                            "Monster_Dungeon WHERE Monsters.Monster_Num = Monster_Dungeon.Monster_Num "
                                            "AND NPC = 0 AND Dungeon_Num BETWEEN 1 AND %1")
                                 .arg(LastDungeon - 1))) {
        int& level = highest[r.value(QStringLiteral("n")).toLongLong()];
        level = std::max(level, int(monsterlevels::HighestRandomLevel(r.value(QStringLiteral("d")).toInt())));
    }

    // Creatures the characters' scripts call up, at the level of their step.
    for (const Row& r : Rows(QStringLiteral("SELECT Number, Level FROM NPC_Step WHERE Action = 16"))) {
        const qint64 num = Int(r, "Number");
        ASSERT_TRUE(monsters.count(num)) << num;
        highest[num] = std::max(highest[num], int(Int(r, "Level")));
    }

    double mostHitPoints = 0;
    for (const auto& [num, level] : highest) {
        SCOPED_TRACE(testing::Message() << "monster " << num << " at level " << level);
        mostHitPoints = std::max(mostHitPoints, Num(monsters.at(num), "HP") * level);
        const Row& r = monsters.at(num);
        for (const char* col : {"AC", "Attack", "Damage", "Amount"}) {
            EXPECT_GE(Num(r, col), 0) << col;
            EXPECT_LE(Num(r, col) * level, kInt16Max) << col;
        }
        EXPECT_GE(Num(r, "AC"), 1);  // the chance to hit divides by it
        EXPECT_LE(Num(r, "HP") * level, kInt32Max);
        EXPECT_GE(Num(r, "HP") * level, 1);
        EXPECT_LE(1.75 * Num(r, "Gold") * level, kInt32Max);
        EXPECT_GE(Num(r, "Exp"), 0);
        EXPECT_LE(std::round(Num(r, "Exp") * ExpModifier(level)) * 1.25, kInt32Max);
    }
    // An item effect of code 19 takes a share of the target's hit points as a
    // 16-bit value.
    for (const Row& i : Rows(QStringLiteral("SELECT Type_Num, Amount FROM Item_Type WHERE Effect = 19")))
        EXPECT_LE(Num(i, "Amount") / 100 * mostHitPoints, kInt16Max) << Int(i, "Type_Num");
}

enum ItemKind { Quest, QuestFind, Find, Equip, Usable, Potion, Exists };

struct NamedItem {
    int num;
    ItemKind kind;
    int code;            // Equip: category; Usable and Potion: use effect
    const char* name;    // exact name where the program shows it, else nullptr
};

const NamedItem kNamedItems[] = {
    {0, Quest, 0, nullptr}, {8061, Exists, 1, nullptr}, {100000, Equip, 6, nullptr},
    {100046, Quest, 0, nullptr}, {100012, Equip, 10, nullptr}, {100050, Quest, 0, nullptr},
    {100051, Quest, 0, nullptr}, {100063, Exists, 0, nullptr},
    {100085, Potion, 1, "Potion of Light Healing"}, {100096, Potion, 1, "Potion of Minor Healing"},
    {100097, Potion, 1, "Potion of Healing"}, {100098, Potion, 1, "Potion of Greater Healing"},
    {100177, Potion, 6, "Potion of Light Mana"}, {100178, Potion, 6, "Potion of Minor Mana"},
    {100179, Potion, 6, "Potion of Mana"}, {100180, Potion, 6, "Potion of Greater Mana"},
    {100130, Find, 0, nullptr}, {100131, Find, 0, nullptr}, {100132, Find, 0, nullptr}, {100133, Find, 0, nullptr},
    {100134, Find, 0, nullptr}, {100135, Find, 0, nullptr}, {100136, Find, 0, nullptr},
    {100137, Equip, 3, nullptr}, {100138, Equip, 7, nullptr}, {100139, Equip, 5, nullptr}, {100140, Equip, 3, nullptr},
    {100141, Equip, 6, nullptr}, {100142, Equip, 2, nullptr}, {100143, Equip, 8, nullptr},
    {100247, Quest, 0, nullptr}, {100248, Equip, 1, nullptr}, {100144, Quest, 0, nullptr},
    {100173, Quest, 0, nullptr}, {100174, Quest, 0, nullptr}, {100175, Quest, 0, nullptr}, {100176, Equip, 5, nullptr},
    {100228, Quest, 0, nullptr}, {100229, Quest, 0, nullptr}, {100230, Quest, 0, nullptr}, {100231, Quest, 0, nullptr},
    {100232, Quest, 0, nullptr}, {100233, Quest, 0, nullptr}, {100234, Equip, 4, nullptr}, {100235, Quest, 0, nullptr},
    {100047, Quest, 0, nullptr}, {100048, Quest, 0, nullptr}, {100049, Quest, 0, nullptr}, {100037, Equip, 1, nullptr},
    {100052, Find, 0, nullptr}, {100053, Find, 0, nullptr}, {100054, Find, 0, nullptr}, {100055, Find, 0, nullptr},
    {100056, Find, 0, nullptr}, {100057, Find, 0, nullptr}, {100058, Find, 0, nullptr},
    {100059, Quest, 0, nullptr}, {100062, Quest, 0, nullptr}, {100265, Quest, 0, nullptr},
    {100249, Equip, 2, "Helm of Clarity"}, {100270, Quest, 0, nullptr}, {100060, Quest, 0, nullptr},
    {100061, Quest, 0, nullptr}, {100145, Quest, 0, nullptr}, {100295, Quest, 0, nullptr},
    {100064, QuestFind, 0, nullptr}, {100162, Quest, 0, nullptr}, {100163, Quest, 0, nullptr},
    {100146, Quest, 0, nullptr}, {100147, Quest, 0, nullptr}, {100148, Equip, 4, nullptr}, {100285, Equip, 4, nullptr},
    {100071, QuestFind, 0, nullptr}, {100222, Exists, 0, nullptr}, {100164, Quest, 0, nullptr},
    {100165, Quest, 0, nullptr}, {100166, Quest, 0, nullptr}, {100167, Quest, 0, nullptr}, {100168, Quest, 0, nullptr},
    {100169, Quest, 0, nullptr}, {100170, Quest, 0, nullptr},
    {100250, Usable, 102, nullptr}, {100251, Quest, 0, nullptr}, {100252, Quest, 0, nullptr},
    {100253, Quest, 0, nullptr}, {100254, Usable, 103, nullptr}, {100255, Quest, 0, nullptr},
    {100256, Usable, 104, nullptr}, {100257, Quest, 0, nullptr}, {100258, Quest, 0, nullptr},
    {100259, Quest, 0, nullptr}, {100260, Quest, 0, nullptr}, {100261, Quest, 0, nullptr}, {100262, Quest, 0, nullptr},
    {100263, Quest, 0, nullptr}, {100264, Quest, 0, nullptr}, {100286, Quest, 0, nullptr}, {100287, Quest, 0, nullptr},
    {100288, Quest, 0, nullptr}, {100289, Quest, 0, nullptr}, {100290, Quest, 0, nullptr},
    {100291, Usable, 107, nullptr}, {100292, Quest, 0, nullptr}, {100293, Equip, 5, nullptr},
    {100294, Equip, 1, nullptr}, {100266, Usable, 105, nullptr}, {100267, Quest, 0, nullptr},
    {100268, Usable, 106, nullptr},
};

TEST_F(Content, NamedItemsExistWithTheRolesTheScriptsNeed) {
    const auto items = ByKey(QStringLiteral("Item_Type"), QStringLiteral("Type_Num"));
    const std::map<int, int> potionPrice = {{100085, 100}, {100096, 500}, {100097, 1500}, {100098, 3000},
                                            {100177, 100}, {100178, 500}, {100179, 1500}, {100180, 3000}};
    for (const NamedItem& i : kNamedItems) {
        SCOPED_TRACE(i.num);
        const auto it = items.find(i.num);
        ASSERT_NE(it, items.end());
        const Row& r = it->second;
        if (i.name) {
            EXPECT_EQ(Text(r, "Type_Name"), QString::fromUtf8(i.name));
        }
        switch (i.kind) {
        case Quest:  // worthless, never drawn, never equipped
        case QuestFind:
            EXPECT_EQ(Num(r, "Cat_Num"), 0);
            EXPECT_EQ(Num(r, "Worth"), 0);
            EXPECT_FALSE(Flag(r, "Useable"));
            if (i.kind == Quest) {
                EXPECT_FALSE(Flag(r, "Unique"));
                EXPECT_EQ(Num(r, "Level"), 999);
                break;
            }
            [[fallthrough]];
        case Find:  // no source is named: unique draws in the dungeons' windows drop it
            EXPECT_TRUE(Flag(r, "Unique"));
            EXPECT_EQ(Num(r, "Cat_Num"), 0);
            EXPECT_TRUE(Num(r, "Level") >= 1 && Num(r, "Level") <= 72);
            if (i.kind == Find) {
                EXPECT_GT(Num(r, "Worth"), 0);
            }
            break;
        case Equip:
            EXPECT_EQ(Num(r, "Cat_Num"), i.code);
            EXPECT_FALSE(Flag(r, "Useable"));
            break;
        case Potion:
            EXPECT_LE(Num(r, "Worth"), 2 * potionPrice.at(i.num));
            [[fallthrough]];
        case Usable:
            EXPECT_TRUE(Flag(r, "Useable"));
            EXPECT_EQ(Num(r, "Use_Effect"), i.code);
            EXPECT_GE(Num(r, "Use_Charge"), 1);
            break;
        case Exists:
            break;
        }
    }
    EXPECT_EQ(Num(items.at(8061), "Cat_Num"), 1);
    EXPECT_FALSE(Flag(items.at(8061), "Unique"));
}

TEST_F(Content, ItemTemplatesKeepTheDrawAndUseRules) {
    const auto items = ByKey(QStringLiteral("Item_Type"), QStringLiteral("Type_Num"));
    const auto cats = ByKey(QStringLiteral("Item_Category"), QStringLiteral("Cat_Num"));
    const auto atts = ByKey(QStringLiteral("Attribute"), QStringLiteral("Att_Num"));
    const QSet<int> useCodes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 100, 101, 102, 103, 104, 105, 106, 107, 999};
    bool startingWeapon = false;
    QSet<QString> ordinaryNames;
    for (const auto& [num, r] : items) {
        SCOPED_TRACE(num);
        const QString name = Text(r, "Type_Name");
        EXPECT_FALSE(name.trimmed().isEmpty());
        EXPECT_TRUE(cats.count(Int(r, "Cat_Num"))) << "category " << Int(r, "Cat_Num");
        EXPECT_TRUE(atts.count(Int(r, "Prefix")) && atts.count(Int(r, "suffix")));
        const double level = Num(r, "Level");
        EXPECT_TRUE(level == 999 || (level >= 1 && level <= 150)) << level;
        EXPECT_GE(Num(r, "Worth"), 0);
        EXPECT_GE(Num(r, "Base"), 0);
        if (num > 0 && num < 100000) {
            // An ordinary draw that lands on a unique template makes nothing.
            EXPECT_FALSE(Flag(r, "Unique"));
            EXPECT_LE(level, 150);
            EXPECT_FALSE(ordinaryNames.contains(name)) << name.toStdString();  // the shop keys by name
            ordinaryNames.insert(name);
            startingWeapon = startingWeapon || (level == 1 && Num(r, "Cat_Num") == 1);
        }
        const int effect = int(Num(r, "Effect"));
        EXPECT_TRUE(effect >= 0 && effect <= 21) << effect;
        if (effect != 0) {
            EXPECT_TRUE(Flag(r, "Unique"));  // only unique items fire their effects
            EXPECT_TRUE(Num(r, "Percent_Effect") > 0 && Num(r, "Percent_Effect") <= 100);
            EXPECT_FALSE(Text(r, "Effect_Msg").trimmed().isEmpty());
        }
        if (Flag(r, "Useable")) {
            EXPECT_TRUE(useCodes.contains(int(Num(r, "Use_Effect")))) << Num(r, "Use_Effect");
            EXPECT_GE(Num(r, "Use_Charge"), 1);
            EXPECT_TRUE(Num(r, "Use_Amount") >= 0 && Num(r, "Use_Amount") <= 20000);
            EXPECT_FALSE(Text(r, "Use_Msg").trimmed().isEmpty());
            // The zap is a test aid and must never come out of a draw.
            if (Num(r, "Use_Effect") == 999) {
                EXPECT_TRUE(num >= 100000 && !Flag(r, "Unique"));
            }
        }
        // The item information prints a plain item's magic right after its
        // description, so such a description ends with a blank.
        const QString desc = Text(r, "Desc");
        if (!Flag(r, "Unique") && !desc.isEmpty()) {
            EXPECT_TRUE(desc.back().isSpace()) << desc.toStdString();
        }
    }
    EXPECT_TRUE(startingWeapon);

    for (const auto& [num, c] : cats) EXPECT_TRUE(num >= 0 && num <= 10) << num;
    EXPECT_TRUE(cats.count(0) && cats.count(1));
}

TEST_F(Content, AttributeOneIsNoneAndEffectsNameKnownStatistics) {
    const auto atts = ByKey(QStringLiteral("Attribute"), QStringLiteral("Att_Num"));
    ASSERT_TRUE(atts.count(1));
    EXPECT_EQ(Text(atts.at(1), "Att_Desc"), QStringLiteral("none"));
    EXPECT_EQ(Num(atts.at(1), "Worth"), 0);
    EXPECT_GT(Num(atts.at(1), "Level"), 150);  // outside every draw window
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Effects WHERE Att_Num = 1")), 0);
    for (const auto& [num, a] : atts) {
        SCOPED_TRACE(num);
        if (num == 1) continue;
        EXPECT_NE(Text(a, "Att_Desc"), QStringLiteral("none"));
        EXPECT_FALSE(Text(a, "Att_Name").trimmed().isEmpty());
        EXPECT_TRUE(Num(a, "Level") >= 1 && Num(a, "Level") <= 150);
        EXPECT_GE(Num(a, "Worth"), 0);
    }

    const QStringList names = {"STR", "INT", "WIS", "CON", "HP", "MANA", "DAMAGE", "ATTACK", "AC",
                               "HP_REGEN", "MANA_REGEN", "ATTACK_SPEED", "DEX", "NONE"};
    const auto stats = ByKey(QStringLiteral("Stat"), QStringLiteral("Stat_Num"));
    QStringList have;
    for (const auto& [num, s] : stats) have << Text(s, "Stat_Name");
    have.sort();
    QStringList want = names;
    want.sort();
    EXPECT_EQ(have, want);

    std::map<QString, int> strongest;
    for (const Row& e : Rows(QStringLiteral("SELECT * FROM Effects"))) {
        SCOPED_TRACE(Int(e, "Att_Num"));
        ASSERT_TRUE(atts.count(Int(e, "Att_Num")));
        ASSERT_TRUE(stats.count(Int(e, "Stat_Num")));
        const QString stat = Text(stats.at(Int(e, "Stat_Num")), "Stat_Name");
        strongest[stat] = std::max(strongest[stat], std::abs(int(Num(e, "Value"))));
    }
    for (const auto& [stat, v] : strongest) {
        // Ten equipped items with two attributes each must not overflow a bonus.
        EXPECT_LE(20 * v, kInt16Max) << stat.toStdString();
    }
    // Dexterity and intelligence drive the attack rating, which is near its
    // 16-bit limit at level 150.
    EXPECT_LE(strongest[QStringLiteral("DEX")], 4);
    EXPECT_LE(strongest[QStringLiteral("INT")], 4);
}

// A received character's items are checked against the most its strength
// can be raised: one item worn in each category with two attributes, and the
// strongest strength aura. The content keeps within the figures the check
// counts with.
TEST_F(Content, NothingRaisesStrengthBeyondWhatTheCharacterCheckCountsWith) {
    for (const Row& t : Rows(QStringLiteral("SELECT Type_Num, Cat_Num FROM Item_Type")))
        EXPECT_TRUE(Int(t, "Cat_Num") >= 0 && Int(t, "Cat_Num") <= rules::kEquipCategories) << Int(t, "Type_Num");
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Item_Category WHERE Cat_Num >= 1")), rules::kEquipCategories);

    const qint64 str = Count(QStringLiteral("SELECT Stat_Num FROM Stat WHERE Stat_Name = 'STR'"));
    const auto perAttribute = Rows(
        QStringLiteral("SELECT Att_Num, SUM(Value) AS Str FROM Effects WHERE Stat_Num = ? GROUP BY Att_Num"), {str});
    ASSERT_FALSE(perAttribute.empty());
    qint64 strongest = 0;
    for (const Row& a : perAttribute) strongest = std::max(strongest, Int(a, "Str"));
    EXPECT_EQ(strongest, rules::kAttributeStrengthMax);

    // A strength potion (use 2), a worn item's strength auras (17, and 21
    // for all four) and the strength aura spell (7).
    const char* auras[] = {"SELECT MAX(Use_Amount) FROM Item_Type WHERE Use_Effect = 2",
                           "SELECT MAX(Amount) FROM Item_Type WHERE Effect IN (17, 21)",
                           "SELECT MAX(Amount) FROM Spells WHERE Effect = 7"};
    qint64 aura = 0;
    for (const char* sql : auras) {
        SCOPED_TRACE(sql);
        const qint64 most = Count(QString::fromLatin1(sql));
        EXPECT_LE(most, rules::kStrengthAuraMax);
        aura = std::max(aura, most);
    }
    EXPECT_EQ(aura, rules::kStrengthAuraMax);
}

// A received character's attributes are checked against the most the game
// gives them: the creation roll's top, the temple's rewards and what item
// uses add for good. What each use the game knows adds to an attribute for
// good: the auras (2 to 5) end, the rest heal, give mana or spell energy,
// sober or serve a quest. The content's uses keep within the figure the
// check counts with.
TEST_F(Content, NoItemUseRaisesAnAttributeBeyondWhatTheCharacterCheckCountsWith) {
    std::map<qint64, qint64> lasting;
    for (qint64 code = 1; code <= 10; ++code) lasting[code] = 0;
    for (qint64 code = 100; code <= 107; ++code) lasting[code] = 0;
    lasting[999] = 0;
    qint64 most = 0;
    const auto usable = Rows(QStringLiteral("SELECT Type_Num, Use_Effect FROM Item_Type WHERE Useable <> 0"));
    ASSERT_FALSE(usable.empty());
    for (const Row& t : usable) {
        SCOPED_TRACE(Int(t, "Type_Num"));
        const auto use = lasting.find(Int(t, "Use_Effect"));
        ASSERT_NE(use, lasting.end()) << "a use the character check does not count with: " << Int(t, "Use_Effect");
        most = std::max(most, use->second);
    }
    EXPECT_EQ(most, rules::kItemUseRaisesMax);
}

TEST_F(Content, SpellsCanBeLearntAndCastAndCoverEveryEffect) {
    const auto items = ByKey(QStringLiteral("Item_Type"), QStringLiteral("Type_Num"));
    QSet<int> effects;
    for (const Row& s : Rows(QStringLiteral("SELECT * FROM Spells"))) {
        const double num = Num(s, "Spell_Num");
        SCOPED_TRACE(num);
        EXPECT_TRUE(num >= 1 && num <= 32767);  // spell slots hold 16-bit numbers
        const int effect = int(Num(s, "Effect"));
        EXPECT_TRUE(effect >= 1 && effect <= 15) << effect;
        effects.insert(effect);
        const double difficulty = Num(s, "Difficulty"), amount = Num(s, "Amount"), delay = Num(s, "Delay");
        EXPECT_TRUE(difficulty >= 0 && difficulty <= 149);  // offered below the character's level
        // Castable once learnt: energy holds 50 per level.
        EXPECT_TRUE(Num(s, "Cost") >= 0 && Num(s, "Cost") <= 50 * (difficulty + 1));
        const bool skillShortens = (effect >= 1 && effect <= 6) || effect == 8 || effect == 9;
        EXPECT_GT(delay, skillShortens ? 500 : 0);
        if (effect == 13) {
            EXPECT_TRUE(amount >= 1 && amount <= 19 && int(amount) % 2 == 1) << amount;
            EXPECT_TRUE(items.count(100272 + (int(amount) - 1) / 2)) << amount;
        }
        if (effect == 7 || effect == 10) {  // above the highest rolled attribute
            EXPECT_GT(amount, 27);
        }
        if (effect == 14) {
            EXPECT_TRUE(amount >= 1 && amount <= 100);
        }
        EXPECT_FALSE(Text(s, "Spell_Name").trimmed().isEmpty());
        EXPECT_FALSE(Text(s, "Desc").trimmed().isEmpty());
        EXPECT_FALSE(Text(s, "Effect_Msg").trimmed().isEmpty());
    }
    for (int e = 1; e <= 15; ++e) EXPECT_TRUE(effects.contains(e)) << "no spell of effect " << e;
}

}  // namespace
