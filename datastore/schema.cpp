/*
 * Describes every table of the game data file once, as a list built on first use, and turns that
 * list into SQL. The short helpers set each column's SQL type, nullability, read kind and text
 * bound, and Build lists the character tables, which the program writes, before the content
 * tables. Tables and Find read the list, and CreateSql makes a table from it. UpgradeSql compares
 * the list with a file's tables, columns and indexes, reading columns through Connection, and
 * returns only the statements that file still needs.
 */
#include "datastore/schema.h"

#include "datastore/connection.h"

#include <QSet>

namespace {
const QString kInt = QStringLiteral("INTEGER");
// Each helper makes one column. The first letter picks the read kind: W is 16-bit, L is 32-bit, B
// is yes/no, T is text and N is an untyped number. A second letter N makes the column nullable.
// All three integer kinds share the INTEGER type.
ColumnDef W(const char* n) { return {QString::fromLatin1(n), kInt, false, ColumnKind::Whole16}; }
ColumnDef WN(const char* n) { return {QString::fromLatin1(n), kInt, true, ColumnKind::Whole16}; }
ColumnDef L(const char* n) { return {QString::fromLatin1(n), kInt, false, ColumnKind::Whole32}; }
ColumnDef LN(const char* n) { return {QString::fromLatin1(n), kInt, true, ColumnKind::Whole32}; }
ColumnDef B(const char* n) { return {QString::fromLatin1(n), kInt, false, ColumnKind::Boolean}; }
ColumnDef BN(const char* n) { return {QString::fromLatin1(n), kInt, true, ColumnKind::Boolean}; }
ColumnDef T(const char* n, TextUse use = TextUse::Any) {
    return {QString::fromLatin1(n), QStringLiteral("TEXT"), false, ColumnKind::Text, use};
}
ColumnDef TN(const char* n, TextUse use = TextUse::Any) {
    return {QString::fromLatin1(n), QStringLiteral("TEXT"), true, ColumnKind::Text, use};
}
// These are short names for the text uses, so the content tables below stay compact; through
// MostCharacters each use bounds a content text's length.
constexpr TextUse Name = TextUse::Name;
constexpr TextUse Line = TextUse::Line;
constexpr TextUse Described = TextUse::Description;
ColumnDef N(const char* n) { return {QString::fromLatin1(n), QStringLiteral("NUMERIC"), false, ColumnKind::Number}; }

// Tables returns the tables in this order, so UpgradeSql creates missing character tables in this
// order too. In each entry the second field marks a character table, and the third names the
// primary key, left empty where the rows have none.
std::vector<TableDef> Build() {
    std::vector<TableDef> t;
    t.push_back({QStringLiteral("Player"), true, QStringLiteral("Player_Num"),
                 {L("Player_Num"), T("Player_Name"), TN("player_desc"), W("Str"), W("Intel"), W("Wis"), W("Con"),
                  W("Dex"), W("HP"), W("Mana"), W("HPMax"), W("ManaMax"), W("Level"), L("Exp"), L("Gold"),
                  L("BankGold"), W("HP_Regen"), W("Attack_Speed"), W("Mana_Regen"), W("DUNGEON"), L("Drunk"),
                  L("Deaths"), W("Wimpy"), W("Mantra1"), W("Mantra2"), W("Mantra3"), W("Mantra4"), W("Mantra5"),
                  L("Donations"), L("GuildExp"), L("Spell_Energy"), W("GuildExpGained"), L("OnlineID"), L("Kills"),
                  W("Race"), W("Sex"), W("Dodge"), W("Parry"), W("CriticalStrike"), N("IronSkin"), W("IronBreaker"),
                  L("TimeCount"), B("Hardcore"),
                  // A character sent for transfer whose answer is not settled
                  // yet: the digest of the record sent and the online user it
                  // went under. It cannot be played or sent again meanwhile.
                  TN("TransferMark"), TN("TransferUser"),
                  // A character received from a transfer: the transfer's token,
                  // the online user it came under, and whether the server has
                  // answered the confirm that lets it go there.
                  TN("ReceivedTransfer"), TN("ReceivedFrom"), BN("ReceivedConfirmed")}});
    t.push_back({QStringLiteral("Item"), true, QStringLiteral("Item_Num"),
                 {L("Item_Num"), L("Type_Num"), L("Prefix_Num"), L("Suffix_Num"), L("Player_Num"), B("Equiped"),
                  W("Use_Charge")}});
    // This table has no key: a character's rows are found by Player_Num, which gets an index in
    // Indexes.
    t.push_back({QStringLiteral("player_spells"), true, QString(), {L("Player_Num"), L("Spell_Num"), L("Level")}});
    t.push_back({QStringLiteral("player_settings"), true, QString(),
                 {L("Player_Num"), LN("Spell_Setting_1"), LN("Spell_Setting_2"), LN("Spell_Setting_3"),
                  LN("Spell_Setting_4"), LN("Spell_Setting_5"), LN("Color_0"), LN("Color_1"), LN("Color_2"),
                  LN("Color_3"), LN("Color_4"), LN("Color_5"), LN("Color_6"), LN("Color_7"), BN("Filter_1"),
                  BN("Filter_2"), LN("Mantra1"), LN("Mantra2"), LN("Mantra3"), LN("Mantra4"), LN("Mantra5")}});
    t.push_back({QStringLiteral("tradeitems"), true, QString(), {L("OnlineItemID"), L("Player_Num")}});
    // Purchases and reclaims sent to the trading post and not yet answered;
    // Kind is the request's code, Gold and BankGold what a purchase took.
    t.push_back({QStringLiteral("pending_trades"), true, QStringLiteral("Trade_Num"),
                 {L("Trade_Num"), L("Player_Num"), L("Kind"), L("Listing_ID"), L("Gold"), L("BankGold")}});
    // Items on offer whose sale's answer is awaited: the numbers of the
    // character's own listings known when the request went out ("1,5,9"),
    // so that the listing the sale made is told from alike ones made before.
    t.push_back({QStringLiteral("pending_offers"), true, QStringLiteral("Item_Num"),
                 {L("Item_Num"), L("Player_Num"), T("Known_Listings")}});

    // From here on the tables hold game content. Their characterTable is false, so UpgradeSql
    // never alters them, and CreateSql makes each non-key column NOT NULL unless it is nullable.
    t.push_back({QStringLiteral("Item_Type"), false, QStringLiteral("Type_Num"),
                 {L("Type_Num"), T("Type_Name", Name), L("Cat_Num"), W("Base"), L("Worth"), W("Amount"), W("Effect"),
                  TN("Effect_Msg", Line), W("Percent_Effect"), B("Unique"), TN("Desc", Described), W("Level"),
                  B("Useable"), L("Use_Amount"), W("Use_Charge"), W("Use_Effect"), TN("Use_Msg", Line), L("Prefix"),
                  L("suffix")}});
    t.push_back({QStringLiteral("Item_Category"), false, QStringLiteral("Cat_Num"), {L("Cat_Num"), T("Cat_Name", Name)}});
    t.push_back({QStringLiteral("Attribute"), false, QStringLiteral("Att_Num"),
                 {L("Att_Num"), T("Att_Name", Name), T("Att_Desc", Described), N("Level"), L("Worth")}});
    t.push_back({QStringLiteral("Effects"), false, QString(), {L("Att_Num"), L("Stat_Num"), W("Value")}});
    t.push_back({QStringLiteral("Stat"), false, QStringLiteral("Stat_Num"), {L("Stat_Num"), T("Stat_Name", Name)}});
    t.push_back({QStringLiteral("Monsters"), false, QStringLiteral("Monster_Num"),
                 {L("Monster_Num"), T("Monster_Name", Name), T("Monster_Desc", Described), W("Aggro"), N("AC"),
                  N("Attack"), N("Damage"), N("Amount"), W("Attack_Speed"), N("Exp"), N("Gold"), N("HP"), W("Effect"),
                  TN("Effect_Msg", Line), W("Percent_Effect"), TN("Talk", Line), B("NPC"), N("LootDrop"),
                  W("lootpercent")}});
    t.push_back({QStringLiteral("Monster_Dungeon"), false, QString(), {L("Monster_Num"), L("Dungeon_Num")}});
    t.push_back({QStringLiteral("Dungeon"), false, QStringLiteral("Dungeon_Num"),
                 {L("Dungeon_Num"), T("Name", Name), T("Description", Described), W("MAXROOMS")}});
    t.push_back({QStringLiteral("Rooms"), false, QStringLiteral("Room_Num"),
                 {L("Room_Num"), T("Description", Described), W("Room_Type")}});
    t.push_back({QStringLiteral("Dungeon_Room"), false, QString(), {L("Dungeon_Num"), L("Room_Num")}});
    t.push_back({QStringLiteral("Spells"), false, QStringLiteral("Spell_Num"),
                 {L("Spell_Num"), T("Spell_Name", Name), W("Amount"), L("Cost"), W("Delay"), T("Desc", Described),
                  L("Difficulty"), W("Effect"), T("Effect_Msg", Line)}});
    // The named characters' talk and give scripts: the rows a talk or a give
    // tries, and the steps each row plays (data/NPC_Script.txt, NPC_Step.txt).
    t.push_back({QStringLiteral("NPC_Script"), false, QStringLiteral("Script_Num"),
                 {L("Script_Num"), L("Monster_Num"), W("Act"), WN("Condition"), LN("Lacks_Type"), LN("Stage"),
                  LN("First_Type"), LN("Last_Type"), LN("Steps_Of")}});
    t.push_back({QStringLiteral("NPC_Step"), false, QString(),
                 {L("Script_Num"), W("Step"), W("Action"), LN("Number"), TN("Text", Line), WN("Color"), WN("Level"),
                  LN("Carries"), TN("Name", Name), TN("Desc", Described), WN("Desc_Join"), WN("Room"), BN("Hostile"),
                  BN("Aggro"), BN("Hates"), BN("Refresh")}});
    return t;
}
}  // namespace

// Returns the bound for each use: a Type_Name (Name) may hold 60 characters, an Effect_Msg (Line)
// 500 and a Desc (Description) 1000. Any leaves the switch and gives 0, which means no bound.
int MostCharacters(TextUse use) {
    switch (use) {
    case TextUse::Name: return 60;
    case TextUse::Line: return 500;
    case TextUse::Description: return 1000;
    case TextUse::Any: break;
    }
    return 0;
}

// Any, and any value the switch does not match, end at the generic words.
QString TextUseWords(TextUse use) {
    switch (use) {
    case TextUse::Name: return QStringLiteral("a name");
    case TextUse::Line: return QStringLiteral("a line");
    case TextUse::Description: return QStringLiteral("a description");
    case TextUse::Any: break;
    }
    return QStringLiteral("a text");
}

namespace schema {
const std::vector<TableDef>& Tables() {
    // The list is built once, on the first call, under C++ thread-safe static initialization. The
    // reference returned here, and the pointers Find gives, stay valid for the rest of the
    // program.
    static const std::vector<TableDef> t = Build();
    return t;
}

// Searches the list in order and ignores case, so "player" finds Player. Returns nullptr when no
// table has that name.
const TableDef* Find(const QString& table) {
    for (const auto& t : Tables())
        if (t.name.compare(table, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

namespace {
struct IndexDef {
    QString table, column;
    // Table Item and column Player_Num give ix_Item_Player_Num. UpgradeSql looks for this name
    // among the file's names to tell whether the index is already there.
    QString Name() const { return QStringLiteral("ix_%1_%2").arg(table, column); }
};

const std::vector<IndexDef>& Indexes() {
    static const std::vector<IndexDef> ix = [] {
        // These are pairs of table and column; key columns need no entry, since the primary key
        // already serves lookups by it.
        static const char* const kIndexed[][2] = {
            {"Item", "Player_Num"},           {"player_spells", "Player_Num"}, {"player_settings", "Player_Num"},
            {"tradeitems", "Player_Num"},     {"pending_trades", "Player_Num"}, {"Dungeon_Room", "Dungeon_Num"},
            {"Monster_Dungeon", "Dungeon_Num"}, {"Effects", "Att_Num"}};
        std::vector<IndexDef> out;
        for (const auto& i : kIndexed) out.push_back({QString::fromLatin1(i[0]), QString::fromLatin1(i[1])});
        return out;
    }();
    return ix;
}

QString IndexSql(const IndexDef& ix) {
    // IF NOT EXISTS lets the statement run again on a file that already holds the index.
    return QStringLiteral("CREATE INDEX IF NOT EXISTS [%1] ON [%2] ([%3])").arg(ix.Name(), ix.table, ix.column);
}
}  // namespace

// Gives one statement per index, in the order of kIndexed.
QStringList IndexSql() {
    QStringList out;
    for (const IndexDef& ix : Indexes()) out << IndexSql(ix);
    return out;
}

namespace {
// Names are lowered so that the lookups below ignore case, as SQLite does with table and column
// names.
QSet<QString> LowerNames(const QStringList& names) {
    QSet<QString> out;
    for (const QString& name : names) out.insert(name.toLower());
    return out;
}

QStringList FileColumns(Connection& file, const QString& table) {
    QStringList names;
    for (const auto& row : file.Query(QStringLiteral("PRAGMA table_info([%1])").arg(table)).rows)
        names << row[1].toString();
    return names;
}

// A column added to a table that has rows: the rows take 0, the empty text,
// or NULL where the column may be empty.
QString AddColumnSql(const TableDef& t, const ColumnDef& c) {
    // Nullable columns such as ReceivedConfirmed get DEFAULT NULL. A non-null text such as
    // Known_Listings gets '', and a non-null number such as Kills or Hardcore gets 0.
    const QString value = c.nullable ? QStringLiteral("NULL")
                          : c.kind == ColumnKind::Text ? QStringLiteral("''")
                          : QStringLiteral("0");
    return QStringLiteral("ALTER TABLE [%1] ADD COLUMN [%2] %3 DEFAULT %4").arg(t.name, c.name, c.type, value);
}
}  // namespace

// present holds the names of the tables and indexes the file has. Content tables are skipped,
// since they are rebuilt rather than upgraded. A missing character table is created whole, with
// all its columns, so only tables already in the file have their columns read and filled in. The
// index statements come after every table statement, so each index's table exists by the time it
// runs when the list is run in order.
QStringList UpgradeSql(Connection& file, const QStringList& present) {
    const QSet<QString> have = LowerNames(present);
    QStringList out;
    for (const auto& t : Tables()) {
        if (!t.characterTable) continue;
        if (!have.contains(t.name.toLower())) {
            out << CreateSql(t, true);
            continue;
        }
        const QSet<QString> held = LowerNames(FileColumns(file, t.name));
        for (const ColumnDef& c : t.columns)
            if (!held.contains(c.name.toLower())) out << AddColumnSql(t, c);
    }
    for (const IndexDef& ix : Indexes())
        if (!have.contains(ix.Name().toLower())) out << IndexSql(ix);
    return out;
}

// Each column becomes "[name] type", with brackets quoting the name. Stat gives CREATE TABLE
// [Stat] ([Stat_Num] INTEGER PRIMARY KEY, [Stat_Name] TEXT NOT NULL).
QString CreateSql(const TableDef& t, bool ifMissing) {
    QStringList cols;
    for (const auto& c : t.columns) {
        QString d = QStringLiteral("[%1] %2").arg(c.name, c.type);
        // The key is matched with case counting, so t.key must be spelt exactly as its column. A
        // key column gets PRIMARY KEY and never NOT NULL on top.
        if (c.name == t.key) d += QStringLiteral(" PRIMARY KEY");
        // Content rows are checked when the file is built; character rows are
        // as lenient as the program's own writes need.
        else if (!c.nullable && !t.characterTable) d += QStringLiteral(" NOT NULL");
        cols << d;
    }
    // ifMissing puts IF NOT EXISTS before the name, so the statement does nothing on a file that
    // already holds the table.
    return QStringLiteral("CREATE TABLE %1[%2] (%3)")
        .arg(ifMissing ? QStringLiteral("IF NOT EXISTS ") : QString(), t.name, cols.join(QStringLiteral(", ")));
}
}  // namespace schema
