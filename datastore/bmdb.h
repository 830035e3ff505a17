#pragma once
// The data store: the one object through which the game reads and writes its
// data file. It keeps thirteen tables open as in-memory record sets for the
// whole run; the record sets are its own, and every member sets the filter
// and the row it reads from itself.
//
// The members are spread over several sources by topic: bmdb.cpp holds the
// connection, opening, release and the row search.
#include "datastore/connection.h"
#include "datastore/contentcheck.h"
#include "datastore/recordset.h"
#include "model/numeric.h"
#include "model/programstate.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class clsPlayer;
class clsItem;
class clsBonus;
class clsMonster;
class clsSpell;
class clsRoom;

class clsBMDB {
public:
    clsBMDB() = default;
    ~clsBMDB();  // the release handler
    clsBMDB(const clsBMDB&) = delete;
    clsBMDB& operator=(const clsBMDB&) = delete;

    void SetDBPath(const QString& path) { dbPath_ = path; }
    QString DBPath() const { return dbPath_; }

    // Opens the connection and the thirteen record sets. An empty path shows
    // the "Load failure" box and opens nothing; any failure after that shows
    // "number - description" and ends the program. A file without the game
    // content is not written to.
    void DBOpen();
    bool IsOpen() const { return conn_.IsOpen(); }
    // Has the next DBOpen check the game content before anything is read
    // for play or written (datastore/contentcheck.h): a file that fails is
    // left as it is, told in one box that names the cell and how to mend
    // it, and the program ends. The game's start asks for it.
    void CheckContentOnOpen(contentcheck::Needs needs) { contentNeeds_ = std::move(needs); }

    // True when a row within the record set's current filter meets the
    // criteria; the record set then stands on the first such row.
    bool Find_Record(Recordset& rs, const QString& criteria);
    // The same for "[field] = key", without the text.
    bool Find_Record(Recordset& rs, const char* field, qlonglong key);

    // Numbers for new rows: one more than the last stored row, 1 when empty.
    Int32 Next_Player_Num();
    Int32 Next_Item_Num();

    Connection& Conn() { return conn_; }
    // Filters and searches run on the record sets so far (bench figures).
    qint64 RecordsetSearches() const;

    // The box most members show for an unexpected error: "number -
    // description", OK, no title; a write the file refused (a full disk)
    // shows its plain words instead.
    static void ReportError(const BMError& e, const QString& lead = QString());
    // For the members that leave other failures to their caller's line: the
    // box of a write the file refused, nothing for any other error.
    static void ReportRefusal(const BMError& e);

    // ---- Dungeon and room lookups (bmdb_lookups.cpp)
    // Completes the interface: nothing in the game calls it.
    std::shared_ptr<clsRoom> Room_Get(Int32 RoomNum);
    QString Room_Generate_Desc(Int32 DungeonNum, Int16 RoomType);
    // Element 0 holds the count n; elements 1 to n the numbers.
    std::vector<Int32> Get_All_Dungeon_Num();
    QString Dungeon_Get_Name(Int32 DungeonNum);
    QString Dungeon_Get_Desc(Int32 DungeonNum);
    Int16 Dungeon_Get_Rooms(Int16 DungeonNum);


    // ---- Item generation and naming, stored items and categories
    // ---- (bmdb_items.cpp)
    // A random item of the level window (CatNum -1: any category), numbered
    // -1; a blank item numbered -2 when nothing could be drawn; nullptr after
    // an error (reported in a box).
    std::shared_ptr<clsItem> Create_Item(Int16 LowerLevel, Int16 UpperLevel, Int16 MagicPercent, Int16 CatNum);
    // The item of a template, numbered -3, or nullptr for an unknown type.
    // Note the order: the suffix comes before the prefix. Errors go to the
    // caller.
    std::shared_ptr<clsItem> Item_Make(Int32 TypeNum, Int32 SuffixNum, Int32 PrefixNum);
    // "Prefix Type of the Suffix"; a unique template is named by its type
    // alone. "" (after a box) for an unknown type.
    QString Item_Get_Name(Int32 TypeNum, Int32 PrefixNum, Int32 SuffixNum);
    // The two sums an item is made of, step by step: its worth with one more
    // part (the template's worth added to 0, then each attribute's), and its
    // bonuses with one more effect (the value added to the field the stat's
    // name stands for; "NONE" or any other name adds nothing). Beyond its
    // field's range either is an overflow error. The content check adds the
    // content's extremes the same way.
    static Int32 WorthPlus(Int32 worth, Int32 part);
    static void AddStat(clsBonus& bonus, const QString& stat, Int16 value);
    // The stat names AddStat knows, and "NONE": the only names the content's
    // Stat rows may hold (the content check refuses others, whose effects
    // would add nothing).
    static const QStringList& StatNames();

    // The stored item of a character rebuilt from its template, or nullptr.
    // Leaves the Item record set filtered to the character's rows with the
    // loaded row current (the character load walks those rows).
    std::shared_ptr<clsItem> Item_Get(Int32 Item_Num, const std::shared_ptr<clsPlayer>& objPlayer);
    // Rewrites the character's own row of the item's number, or stores the
    // item as a new row; returns the row's number, -1 after an error. The
    // item object is not changed.
    Int32 Item_Update(const std::shared_ptr<clsItem>& objItem, const std::shared_ptr<clsPlayer>& objPlayer);
    // True when the character's row of that number was deleted.
    bool Item_Delete(Int32 Item_Num, const std::shared_ptr<clsPlayer>& objPlayer);
    // "number|name|" for each category, "" when there is none.
    QString Get_All_Categories();
    QString Get_Category(Int16 CatNum);
    // Completes the interface: nothing in the game calls it.
    void Add_Item_Player(Int32 PlayerNum, Int16 TypeNum, Int16 PrefixNum, Int16 SuffixNum, Int16 UseCharge);
    // Completes the interface: nothing in the game calls it.
    void Submit_Trade(Int32 OnlineID, Int32 PlayerNum);

    // ---- Items offered to the trading post (bmdb_trade.cpp)
    // An item on offer keeps its row, moved from the character to the offer
    // until the server answers, so a crash or a lost answer neither loses
    // nor doubles it. Each step changes one row in one statement.
    struct OfferedItem {
        Int32 ItemNum = 0, TypeNum = 0, PrefixNum = 0, SuffixNum = 0;
        Int16 Use_Charge = 0;
        // The own listings known when its request went out; unknown for an
        // offer made by an older build.
        bool Known = false;
        std::vector<Int32> KnownListings;
    };
    // The character's row becomes an offer (no longer equipped), kept with
    // the own listings known before its request; false when the character
    // has no such row or the file refuses.
    bool Item_Offer(Int32 Item_Num, const std::shared_ptr<clsPlayer>& objPlayer, const std::vector<Int32>& known);
    // The offer is the character's row again.
    bool Item_Offer_Return(Int32 Item_Num, const std::shared_ptr<clsPlayer>& objPlayer);
    // The sale stands: the offered row goes.
    bool Item_Offer_Close(Int32 Item_Num, const std::shared_ptr<clsPlayer>& objPlayer);
    // The character's offers still awaiting an answer, oldest first.
    std::vector<OfferedItem> Offered_Items(const std::shared_ptr<clsPlayer>& objPlayer);

    // A purchase or a reclaim sent to the trading post and not answered yet.
    // Its row is written in the transaction that takes what the request
    // took, and removed in the one that settles it: an answer lost, even
    // with the program, is asked for again and never settled twice.
    struct WaitingTrade {
        Int32 TradeNum = 0;  // the row's number
        Int32 Kind = 0;      // the request's code: 35 a purchase, 34 a reclaim
        Int32 ListingID = 0;
        Int32 Gold = 0, BankGold = 0;  // what a purchase took
    };
    // Runs `change` (the character's own saves through this store; none
    // when empty) and stores the waiting trade in one transaction; the new
    // row's number, 0 when nothing was stored (either failed).
    Int32 Trade_Wait(const std::shared_ptr<clsPlayer>& objPlayer, const WaitingTrade& trade,
                     const std::function<bool()>& change);
    // Runs `change` and removes the waiting trade in one transaction; false
    // when nothing changed in the file.
    bool Trade_Settle(const std::shared_ptr<clsPlayer>& objPlayer, Int32 TradeNum, const std::function<bool()>& change);
    // The character's waiting trades, oldest first.
    std::vector<WaitingTrade> Trades_Waiting(const std::shared_ptr<clsPlayer>& objPlayer);

private:
    // Find_Record over the whole record set, whatever filter it was left
    // with: the filter is removed first, the record set stands on the row.
    bool Lookup(Recordset& rs, const QString& criteria);
    bool Lookup(Recordset& rs, const char* field, qlonglong key);
    // Checks that the open file holds the game content, then gives a file of
    // an older build the character tables and indexes it lacks.
    void PrepareFile();
    // The error the failed open reports: in plain words where the file is
    // missing, unreadable or without its content.
    BMError OpenFailure(const BMError& e) const;
    // Adds one attribute's stat effects to the item's bonuses and its worth
    // to the item's worth.
    void Apply_Attribute(clsItem& objItem, Int32 AttNum);
    // The stored item the Item record set's current row holds, rebuilt from
    // its template; errors go to the caller. The Item record set is not moved.
    std::shared_ptr<clsItem> ItemFromRow();
    // The Item_Num of the last row in view, -1 when none; the current row is kept.
    // Completes the interface: nothing in the game calls it.
    Int32 Get_Last_Item_Num();

public:

    // ---- Monster generation (bmdb_monsters.cpp)
    // A random monster of the dungeon that is no non-player character, with
    // its loot, numbered -1; numbered -2 when the dungeon has none; nullptr
    // after an error (reported in a box). Re-seeds the random source.
    std::shared_ptr<clsMonster> Create_Monster(Int16 Level, Int32 DungeonNum);
    // The monster of that number (also its MonsterClass), numbered -2 when
    // there is none; nullptr after an error (reported in a box).
    std::shared_ptr<clsMonster> Monster_Get(Int32 MonsterNum, Int16 Level);
    static Int32 Exp_Needed(Int16 Level);
    // The factor a monster's stored experience is multiplied by at a level.
    static double Exp_Modifier(Int16 Level);

    // The named characters' scripts as the file holds them, read at the
    // open: NPC_Script by Script_Num, NPC_Step by Script_Num and Step
    // (story/npcdata.cpp reads the rows).
    const QueryResult& NpcScriptRows() const { return npcScripts_; }
    const QueryResult& NpcStepRows() const { return npcSteps_; }

private:
    // Completes the interface: nothing in the game calls it.
    QString Monster_Variant_Name(Int32 n);
    // Fills a monster from the current row of the Monsters record set.
    void Set_Monster_Fields(clsMonster& m, Int16 level, bool byNumber);

public:

    // ---- Character load, save and delete; known spells and settings;
    // ---- received characters (bmdb_players.cpp, bmdb_spells.cpp)
    std::shared_ptr<clsPlayer> Player_Get(Int32 Player_Num);
    Int32 Player_Update(const std::shared_ptr<clsPlayer>& objPlayer);
    // Completes the interface: nothing in the game calls it.
    void Save_All_Items(const std::shared_ptr<clsPlayer>& objPlayer);
    bool Player_Delete(Int32 Player_Num);
    // Completes the interface: nothing in the game calls it (the Load list
    // reads StoredCharacters, which a damaged row does not stop).
    QString Get_All_Players();
    // One stored character as the Load list shows it, in ascending number:
    // its name and level as the row holds them ("?" for a level that cannot
    // be read), and why the character cannot be loaded, in words ("its
    // level is -5, outside 1 to 150"), empty when it can. A cell the load
    // cannot read, or a value no game holds (the check a received
    // character meets), in its row or its known spells (a spell the game
    // content lacks, one known twice), makes the row damaged, as does a
    // number an earlier row holds: that number loads the earlier one. A row
    // whose number cannot be read (empty, a text) is damaged too, listed
    // under kNoNumber: nothing can load or delete it by its number. The name
    // is read as the load reads it, control characters shown harmlessly.
    // Reading the list never fails on a damaged row.
    static constexpr Int32 kNoNumber = std::numeric_limits<Int32>::min();
    struct StoredCharacter {
        Int32 PlayerNum = 0;
        QString PlayerName;
        QString Level;
        QString Damage;
        // 0 for the first row of its number, 1 for the next, and so on; a
        // later one names the first one's name. Rows without a number count
        // among themselves.
        int Repeat = 0;
        QString NumberHolder;
        bool Numberless = false;
    };
    std::vector<StoredCharacter> StoredCharacters();
    // A character's name as sentences use it: "This character" for one
    // without a name.
    static QString Called(const QString& name);
    // The one box of a character that cannot be loaded, and why:
    // "Cy cannot be loaded: its level is empty. The data file keeps it as it is."
    static QString CannotLoadWords(const QString& name, const QString& damage);
    bool Reset_OnlineID(Int32 ID);
    bool Find_OnlineID(Int32 OnlineID);
    void Add_Player(const QString& msgString);

    // ---- Characters moved by the online server's transfer (bmdb_transfers.cpp)
    // A character sent for transfer is marked before its record goes out,
    // and stays marked until the server's answer is settled; a received one
    // keeps the transfer's token, so the same transfer handed out again is
    // not stored twice. Saves of the character leave both as they are.
    struct TransferState {
        Int32 PlayerNum = 0;
        QString PlayerName;
        QString MarkDigest, MarkUser;  // empty: not marked
        QString ReceivedToken, ReceivedFrom;  // empty: not received
        bool ReceivedConfirmed = false;
        bool Marked() const { return !MarkDigest.isEmpty(); }
        // Received, and the server has not yet said that this copy is the
        // one it let go.
        bool AwaitingConfirm() const { return !ReceivedToken.isEmpty() && !ReceivedConfirmed; }
        // Either way the character is not played, sent or deleted until a
        // login as this user settles it.
        bool Unsettled() const { return Marked() || AwaitingConfirm(); }
        QString SettleUser() const { return Marked() ? MarkUser : ReceivedFrom; }
    };
    // Every character marked or received, by number; the state of one.
    std::vector<TransferState> TransferStates();
    std::optional<TransferState> TransferStateOf(Int32 Player_Num);
    // The mark, in one transaction; false when the file refused it or holds
    // no such character (why: a sentence that tells it): nothing was changed.
    bool MarkTransfer(Int32 Player_Num, const QString& digest, const QString& user, QString* why = nullptr);
    // Clears the mark while it still names the digest; false when nothing
    // was cleared (refused, or not marked so).
    bool UnmarkTransfer(Int32 Player_Num, const QString& digest);
    // Stores a received character (the message as Add_Player takes it) with
    // its token, in one transaction; false, storing nothing, when a
    // character of the same transfer (from any hand-out of it) is already in
    // the file, whose token then goes to *held. Errors as Add_Player's.
    bool AddTransferredPlayer(const QString& msgString, const QString& token, const QString& user,
                                QString* held = nullptr);
    // The server has let the transfer of that token go.
    bool TransferConfirmed(const QString& token);
    // What a transfer, which takes the character out of the data file
    // whole once the server has it, would lose without sending it: each of
    // its item rows that a load leaves out (why in words, told once for rows
    // that share them) and what it has at the trading post whose answer is
    // not settled (Trade: a visit there settles it). Empty when nothing
    // holds the character back. Errors of the file go to the caller.
    struct TransferHold {
        QString Why;
        bool Trade = false;
    };
    std::vector<TransferHold> TransferHolds(Int32 Player_Num);

    // One change of what a character owns (its item rows, gold and bank
    // gold): the rows the store writes while it is open and the character's
    // row written by Save reach the file in one transaction. Left without a
    // successful Save, the file keeps what it held before and the record
    // sets read it again.
    class OwnedChange {
    public:
        explicit OwnedChange(clsBMDB& db);
        ~OwnedChange();
        OwnedChange(const OwnedChange&) = delete;
        OwnedChange& operator=(const OwnedChange&) = delete;
        // Player_Update, then the commit; false after a failure (reported in
        // the store's box), with everything rolled back.
        bool Save(const std::shared_ptr<clsPlayer>& objPlayer);
        // The commit alone, for a change of item rows only.
        bool Commit();

    private:
        void Roll_Back();
        clsBMDB& db_;
        bool open_ = true;
    };

    std::shared_ptr<clsSpell> Spell_Get(Int32 Spell_Num);
    // Completes the interface: nothing in the game calls it.
    void Save_All_Spells(const std::shared_ptr<clsPlayer>& objPlayer);
    // Element 0 holds the count n; elements 2k-1 and 2k name and number spell k.
    QStringList Get_All_Spells(Int32 PlayerLevel);
    // Completes the interface: nothing in the game calls it. Stores the
    // spell as just learnt (skill 0); false, storing nothing, when the
    // character knows it already or the file holds no such spell.
    bool Add_Spell(Int32 PlayerNum, Int32 SpellNum);
    void Player_Settings_Save(Int32 PlayerNum, Int32 Spell1, Int32 Spell2, Int32 Spell3, Int32 Spell4, Int32 Spell5,
                              Int32 Color0, Int32 Color1, Int32 Color2, Int32 Color3, Int32 Color4, Int32 Color5,
                              Int32 Color6, Int32 Color7, bool Filter1, bool Filter2);
    void Player_Spell_Settings_Save(Int32 PlayerNum, Int32 Spell1, Int32 Spell2, Int32 Spell3, Int32 Spell4,
                                    Int32 Spell5);
    void Player_Mantra_Settings_Save(Int32 PlayerNum, Int32 Mantra1, Int32 Mantra2, Int32 Mantra3, Int32 Mantra4,
                                     Int32 Mantra5);
    void Player_Interface_Settings_Save(Int32 PlayerNum, Int32 Color0, Int32 Color1, Int32 Color2, Int32 Color3,
                                        Int32 Color4, Int32 Color5, Int32 Color6, Int32 Color7, bool Filter1,
                                        bool Filter2);
    // Elements 1 to 20 (element 0 is unused). A cell that cannot be read
    // counts as one without a value; the first such is told in *unreadable
    // ("message colour 3 holds "abc", which is no number").
    std::vector<Int32> Player_Settings_Load(Int32 PlayerNum, QString* unreadable = nullptr);

private:
    // Tests look at the record sets through this peek (tests/support).
    friend struct DataStorePeek;

    // The open record sets, in the order DBOpen opens them. Only the data
    // store's own members touch them, and no member relies on the filter or
    // the current row another member left: each sets what it needs.
    Recordset rsItem;
    Recordset rsPlayer;
    Recordset rsItemType;
    Recordset rsItemCategory;
    Recordset rsAttribute;
    Recordset rsEffects;
    Recordset rsStat;
    Recordset rsMonsters;
    Recordset rsDungeon;
    Recordset rsSpells;
    Recordset rsPlayerSpells;
    Recordset rsPlayerSettings;
    Recordset rsTradeItems;

    // Add_Player, the token of the transfer (if any) stored in the same
    // transaction; false when that token is already in the file.
    bool AddReceived(const QString& msgString, const QString& token, const QString& user);
    // Writes the character row and its items and spells under one number.
    Int32 Write_Player_Row(clsPlayer& p, bool* createdNew);
    // Every stored column of the character's row, into the row being
    // edited; the name and the description only where asked.
    void Set_Player_Columns(const clsPlayer& p, bool name = true, bool desc = true);
    // A text cell of the Player row the record set stands on (not Null) as
    // the load reads it: the text where it is plain UTF-8, else the text
    // its bytes stand for; with `shown`, control characters replaced.
    QString PlayerText(const char* column, bool shown = true);
    // One of a character's item rows that its load leaves out: its number
    // (none when it cannot be read) and why, in words.
    struct UnreadItem {
        std::optional<Int32> Number;
        QString Why;
    };
    // Walks the Item record set's view (one character's rows) as the load
    // reads it: each item that can be read goes to `into` when one is given,
    // the others are answered, in the order of the rows.
    std::vector<UnreadItem> ReadItems(clsPlayer* into);
    // The file's rows of playerNum made what the character carries; a
    // character stored anew takes its carried items' rows from formerNum.
    void Save_All_Items_As(const std::shared_ptr<clsPlayer>& objPlayer, Int32 playerNum, Int32 formerNum = 0);
    void Save_All_Spells_As(const std::shared_ptr<clsPlayer>& objPlayer, Int32 playerNum);
    void Settings_Save(Int32 PlayerNum, const QStringList& columns, const QVariantList& values);
    // After a rolled-back or a bulk change: drops pending edits and reads
    // the record sets afresh, so they show what the file holds.
    static void Resync(std::initializer_list<Recordset*> sets);
    // One statement on one offered row and the offer's own row (written, or
    // taken away when `known` is null) in one transaction, then the item
    // record set reads that key's rows afresh; true when exactly one item
    // row changed.
    bool Offer_Step(const char* point, const QString& sql, const QVariantList& params, qlonglong refreshKey,
                    Int32 itemNum, const std::vector<Int32>* known, const std::shared_ptr<clsPlayer>& objPlayer);
    // `change`, then one statement that must change one row, as one owned
    // change; false (and the record sets read afresh) when either failed.
    bool Trade_Step(const std::function<bool()>& change, const char* point, const QString& sql,
                    const QVariantList& params);

    // The item rows of each loaded character that its load could not read,
    // by the character's number: they are not in its inventory, and a save
    // leaves them in the file as they are instead of taking them for items
    // no longer carried.
    std::map<Int32, std::vector<Int32>> unreadItems_;

    // Stored items rebuilt from their templates, by type, prefix and
    // suffix: what a build takes from the content tables, which no member
    // changes, is taken once. Kept while those record sets hold the rows
    // they held (their Changes); a build that showed a box is not kept.
    using BuiltKey = std::array<Int32, 3>;
    std::map<BuiltKey, std::shared_ptr<const clsItem>> built_;
    using ContentStamp = std::array<quint64, 4>;
    ContentStamp builtFrom_{};
    // Where the content record sets stand: another stamp means their rows
    // may differ.
    ContentStamp CurrentContentStamp() const;

    QueryResult npcScripts_;
    QueryResult npcSteps_;

    std::optional<contentcheck::Needs> contentNeeds_;

    QString dbPath_;
    Connection conn_;
};

// The one data store of the running game (created by mdlMain::Main).
extern clsBMDB* GameDB;

// The data store's program-wide state: GameDB (not the store it pointed at,
// which its owner frees) and the fault hook.
BM_PROGRAM_STATE_RESET(2, "datastore", ResetDatastoreState)
