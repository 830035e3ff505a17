// Characters online against a driven socket: the upload record, the
// transfer's states, retrieval, the list replies, removal and the records.
#include "chars_fixture.h"

#include "datastore/connection.h"
#include "datastore/faultpoint.h"
#include "datastore/settings.h"
#include "model/bmerror.h"
#include "model/gamerules.h"
#include "model/onlinestate.h"
#include "model/ruletables.h"
#include "protocol/transfer.h"
#include "shell/appversion.h"
#include "support/scripted_boxes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sqlcipher/sqlite3.h>
#include <string>

namespace {
using online::Green;
using online::Red;
using online::White;
using online::Yellow;

// Checks two records. The first is the upload record (code 3) of the full fixture character. The
// second is the transfer record (code 36) of a bare character that has only a name and online id
// 41. The second field of each record is the character's online id, which is why they begin "3|0|"
// and "36|41|".
TEST_F(CharactersTest, TheUploadRecordOfAFixtureCharacterAndOfABareOne) {
    CurrentPlayer() = FixtureCharacter(db());
    Characters().cmdUpload_Click();
    // An upload sends its record at once, as its only message, with no warning or server check
    // first.
    ASSERT_EQ(socket.sent.size(), 1u);
    // Items in inventory order (the equipped wand second), spells in
    // collection order, "True" for hardcore, the trained skills in place.
    EXPECT_EQ(LastSent(), QStringLiteral("3|0|Aldric|A wanderer, from afar.|14|11|9|16|13|20|5|696|666|12|4500|250|"
                                         "1000|4|1|8|3|0|2|10|0|1|2|0|0|0|0|0|0|31|3|1|0|7|0|4|0|1500|True|"
                                         "2|10|2|1|0|12|1|1|5|2|3|6|5|10|EOF|"));
    // While a sent record waits for its answer, the view stays locked and its last line is the
    // green processing line. Each reply handled later unlocks it.
    EXPECT_TRUE(view.locked);
    EXPECT_EQ(view.lines.back().text, QStringLiteral("PROCESSING, PLEASE WAIT..."));
    EXPECT_EQ(view.lines.back().color, Green);

    // Player_Update saves the new character and returns its player number, which is stored back on
    // the character so later reads find its row.
    auto bare = std::make_shared<clsPlayer>();
    bare->SetPlayerName(QStringLiteral("empty string"));
    bare->SetOnlineID(41);
    bare->SetPlayerNum(db().Player_Update(bare));
    CurrentPlayer() = bare;
    // A transfer is marked under the logged-in user's name, so it needs a login, and the upload
    // test above does not.
    LogIn();
    // With UploadWarn unset, the first press only warns and sends the 37 check. A #S answer to
    // that check sets UploadWarn to num::True, as the transfer test below shows, so setting it
    // here lets the second press send record 36.
    Characters().cmdTransfer_Click();  // the warning and the check first
    Online().UploadWarn = num::True;
    Characters().cmdTransfer_Click();
    // The bare record keeps its empty description as an empty field. Its hardcore flag is written
    // as "False", and it closes with zeros for what it lacks.
    EXPECT_TRUE(LastSent().startsWith(QStringLiteral("36|41|empty string||")));
    EXPECT_TRUE(LastSent().endsWith(QStringLiteral("|False|0|0|EOF|"))) << LastSent().toStdString();
}

// The cases run in order against one character and are never reset, so each case's expected id is
// what the earlier cases left. The first case stores 17. "23.5 more" stores 24, and every case
// after it fails and keeps 24.
TEST_F(CharactersTest, TheUploadReplyStoresTheIdAndAlwaysUnlocks) {
    CurrentPlayer() = FixtureCharacter(db());
    struct Case { const char* reply; Int32 id; QString line; Int32 color; std::size_t lines; };
    const QString added = QStringLiteral("New Player has been added to the Online Database");
    // A success without a usable id is a malformed answer: one red line,
    // the character keeps its id, the file is not written.
    const QString noId = QStringLiteral("The server's answer to the upload holds no online id: nothing was changed.");
    // An id counts as usable only if it is above 0 and fits an Int32. For example, 99999999999 is
    // more than 2147483647, so it is refused like 0, -5, "abc", an empty field or no field at all.
    // "#X" is no known marker: it adds no line but still unlocks.
    const Case cases[] = {
        {"3|#S|17|", 17, added, Green, 1},
        {"3|#S|23.5 more|", 24, added, Green, 1},
        {"3|#F|You already have 10 characters online.|", 24, QStringLiteral("You already have 10 characters online."), Red, 1},
        {"3|#X|", 24, QStringLiteral("PROCESSING, PLEASE WAIT..."), Green, 0},
        {"3|#S|abc|", 24, noId, Red, 1},
        {"3|#S||", 24, noId, Red, 1},
        {"3|#S|", 24, noId, Red, 1},
        {"3|#S|0|", 24, noId, Red, 1},
        {"3|#S|-5|", 24, noId, Red, 1},
        {"3|#S|99999999999|", 24, noId, Red, 1},
    };
    for (const Case& c : cases) {
        Characters().cmdUpload_Click();
        // Each round must start locked, so the unlock checked below is proven to come from the
        // reply.
        ASSERT_TRUE(view.locked) << c.reply;
        const std::size_t before = view.lines.size();
        Reply(QString::fromLatin1(c.reply) + QStringLiteral("EOF|"));
        // Counts only the lines this reply added. That is one for every case except "#X", which
        // adds none and so leaves the processing line last.
        EXPECT_EQ(view.lines.size() - before, c.lines) << c.reply;
        EXPECT_FALSE(view.locked) << c.reply;
        EXPECT_EQ(CurrentPlayer()->OnlineID(), c.id) << c.reply;
        // Reads the character back from the data file as well, so a stored id is proven to be
        // written and not only set in memory.
        EXPECT_EQ(db().Player_Get(CurrentPlayer()->PlayerNum())->OnlineID(), c.id) << c.reply;
        EXPECT_EQ(view.lines.back().text, c.line) << c.reply;
        EXPECT_EQ(view.lines.back().color, c.color) << c.reply;
    }
}

// A '|' in the description would break the pipe-separated record. The upload is therefore refused
// before anything is sent, the view stays unlocked, and a red line says why.
TEST_F(CharactersTest, AnUploadThatCannotBeSentLeavesThePagesOpen) {
    CurrentPlayer() = FixtureCharacter(db());
    CurrentPlayer()->SetPlayerDesc(QStringLiteral("Came|17"));
    Characters().cmdUpload_Click();
    EXPECT_TRUE(socket.sent.empty());
    EXPECT_FALSE(view.locked);
    EXPECT_EQ(view.lines.back().color, Red);

    // Clears the description so that, in the second half, the only reason for refusing is the
    // closed socket.
    CurrentPlayer()->SetPlayerDesc(QString());
    socket.state = ISocketControl::kClosed;
    Characters().cmdUpload_Click();
    EXPECT_FALSE(view.locked);
    EXPECT_EQ(view.lines.back().text, QStringLiteral("Not connected to the server: the request was not sent."));
}

// The transfer: the warning and check, then the record; the local
// character goes only when the server confirms it.
TEST_F(CharactersTest, TheTransferDeletesTheCharacterOnlyAfterTheServerHoldsIt) {
    CurrentPlayer() = FixtureCharacter(db());
    const Int32 num = CurrentPlayer()->PlayerNum();
    // The transfer needs a logged-in user, under whose name the mark is stored.
    LogIn();

    // UploadWarn starts unset, so the first press shows the red warning and sends only the 37
    // check. No record has gone out, so nothing is locked.
    Characters().cmdTransfer_Click();
    EXPECT_TRUE(view.lines.back().text.startsWith(QStringLiteral("The character will be uploaded and deleted")));
    EXPECT_TRUE(view.lines.back().text.endsWith(QStringLiteral("Main Prompt afterwards. Use this at your own risk.")));
    EXPECT_EQ(view.lines.back().color, Red);
    EXPECT_EQ(LastSent(), QStringLiteral("37|EOF|"));
    EXPECT_FALSE(view.locked);
    // A "#F" check answer shows the fixed one-at-a-time line whatever text it carries, and leaves
    // UploadWarn at 0.
    Reply(QStringLiteral("37|#F|waiting|EOF|"));
    EXPECT_EQ(view.lines.back().text,
              QStringLiteral("You already have a character uploaded for transfer, this can only be done 1 at a time."));
    EXPECT_EQ(Online().UploadWarn, 0);

    // UploadWarn is still 0, so this press warns and checks again. Its "#S" answer sets UploadWarn
    // to num::True.
    Characters().cmdTransfer_Click();  // the warning again
    Reply(QStringLiteral("37|#S|EOF|"));
    EXPECT_EQ(view.lines.back().text, QStringLiteral("Transfer is validated with online server, you may proceed."));
    EXPECT_EQ(view.lines.back().color, White);
    EXPECT_EQ(Online().UploadWarn, num::True);

    // Second press: sent and locked, the row still there until the answer.
    Characters().cmdTransfer_Click();
    // The fixture character has online id 0, so its record starts "36|0|". Its row stays in the
    // data file until the answer comes.
    EXPECT_TRUE(LastSent().startsWith(QStringLiteral("36|0|Aldric|")));
    EXPECT_TRUE(view.locked);
    EXPECT_TRUE(Stored(num));
    // The mark is written when the record goes out. It is not written when the answer comes.
    EXPECT_TRUE(db().TransferStateOf(num)->Marked());
    // A failed transfer unlocks the view, keeps the row and clears the mark, and the server's own
    // words become the red line.
    Reply(QStringLiteral("36|#F|The server could not take it.|EOF|"));
    EXPECT_FALSE(view.locked);
    EXPECT_TRUE(Stored(num));
    // Not stored there: the character is here alone, and unmarked.
    EXPECT_FALSE(db().TransferStateOf(num)->Marked());
    // lists.returns stays 0 here: only a confirmed transfer raises it, as the end of this test
    // shows.
    EXPECT_EQ(lists.returns, 0);
    EXPECT_EQ(view.lines.back().text, QStringLiteral("The server could not take it."));
    EXPECT_EQ(view.lines.back().color, Red);

    // Unsent: nothing locked, nothing deleted, and a later answer finds no
    // transfer waiting.
    socket.state = ISocketControl::kClosed;
    // With the socket closed, the press neither locks the view nor records a pending transfer, so
    // a stray 36 answer later finds nothing to settle.
    Characters().cmdTransfer_Click();
    EXPECT_FALSE(view.locked);
    EXPECT_FALSE(Characters().PendingTransfer());
    EXPECT_TRUE(Stored(num));

    socket.state = ISocketControl::kConnected;
    // UploadWarn kept num::True through the failure, so this press sends the record again without
    // a new warning. PendingTransfer then returns the character's player number.
    Characters().cmdTransfer_Click();  // still allowed: at once
    EXPECT_EQ(Characters().PendingTransfer(), num);
    // A "#S" answer deletes the player row together with its Item and player_spells rows, unlocks
    // the view and raises lists.returns to 1.
    Reply(QStringLiteral("36|#S|EOF|"));
    EXPECT_FALSE(Stored(num));
    for (const char* table : {"Item", "player_spells"})
        EXPECT_EQ(db().Conn()
                      .Query(QStringLiteral("SELECT count(*) FROM [%1] WHERE Player_Num = ?").arg(QLatin1String(table)),
                             {num})
                      .rows[0][0]
                      .toInt(),
                  0)
            << table;
    EXPECT_FALSE(view.locked);
    EXPECT_EQ(lists.returns, 1);
}

// Send_Request(38, {}) writes just the code and "EOF|". Reply 38's record is stored as player 1,
// because this fixture's data file holds no other player.
TEST_F(CharactersTest, RetrievalStoresTheCharacterOrSaysWhyNot) {
    const QString record = QStringLiteral(
        "38|#S|Wanderer|From afar.|15|12|10|14|13|30|8|40|20|7|250|1000|50|2|0|1|10|300|1|2|0|0|0|77|40|7|900|31|2|1|"
        "4|5|6|7|8|120|True|1|10|2|1|0|1|3|4|");
    // Send_Request returns true once the request is on the wire. The retrievals below each start
    // with one.
    ASSERT_TRUE(Online().Send_Request(38, {}));
    EXPECT_EQ(LastSent(), QStringLiteral("38|EOF|"));
    Reply(record + QStringLiteral("EOF|"));
    EXPECT_EQ(view.lines.back().text, QStringLiteral("Transfer completed, character recieved."));
    EXPECT_EQ(view.lines.back().color, White);
    auto p = db().Player_Get(1);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->PlayerName(), QStringLiteral("Wanderer"));
    // The record carries one item, so the stored character has exactly one inventory entry.
    EXPECT_EQ(p->Inventory_Count(), 1);

    // A record the data store refuses: nothing stored, and since the server
    // has let it go, what it sent is kept beside the data file, each refusal
    // in a file of its own, and the red line says where.
    const QDir folder = QFileInfo(fixture.Path()).absoluteDir();
    // One extra trailing field makes the data store refuse the record. The two rounds write
    // "retrieved-character-1.txt" and then "retrieved-character-2.txt", so a second refusal never
    // overwrites the first.
    for (const char* extra : {"9|", "8|"}) {
        ASSERT_TRUE(Online().Send_Request(38, {}));
        const std::size_t before = view.lines.size();
        Reply(record + QString::fromLatin1(extra) + QStringLiteral("EOF|"));
        // A refused record adds exactly one line, and that line names the kept file by its full
        // path.
        EXPECT_EQ(view.lines.size() - before, 1u);
        const QString kept = folder.filePath(extra[0] == '9' ? QStringLiteral("retrieved-character-1.txt")
                                                             : QStringLiteral("retrieved-character-2.txt"));
        EXPECT_TRUE(view.lines.back().text.startsWith(QStringLiteral("The character could not be retrieved")));
        EXPECT_TRUE(view.lines.back().text.endsWith(QStringLiteral("What the server sent is kept in ") + kept +
                                                    QStringLiteral(".")))
            << view.lines.back().text.toStdString();
        EXPECT_EQ(view.lines.back().color, Red);
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The kept text is the whole reply without its closing "EOF|". It starts with the "38|#S|"
        // marker and includes the extra field that caused the refusal.
        EXPECT_EQ(QString::fromLatin1(f.readAll()), record + QString::fromLatin1(extra));
    }
    // Neither refused record was stored, so no player 2 exists.
    EXPECT_FALSE(db().Player_Get(2));

    ASSERT_TRUE(Online().Send_Request(38, {}));
    // A bare "#F" for reply 38 means the server holds nothing to hand out, and the fixed line says
    // so.
    Reply(QStringLiteral("38|#F|EOF|"));
    EXPECT_EQ(view.lines.back().text, QStringLiteral("There are no players to rerieve."));
}

// A retrieved record as reply 38 carries it after its marker: a character
// with one item and one spell.
QString ReceivedRecord(const QString& name) {
    // Holds only the fields after the marker, each ending in '|', with no "EOF|". Callers can
    // therefore put a token in front of it, or add extra fields or the closing "EOF|" after it.
    return name + QStringLiteral("|From afar.|15|12|10|14|13|30|8|40|20|7|250|1000|50|2|0|1|10|300|1|2|0|0|0|77|40|"
                                 "7|900|31|2|1|4|5|6|7|8|120|True|1|10|2|1|0|1|3|4|");
}
// The message Add_Player takes for it.
QString Received38(const QString& name) { return QStringLiteral("38|#S|") + ReceivedRecord(name); }

// The plain words of a full disk, as the connection gives them.
const QString kDiskFull = RefusedWriteWords(SQLITE_FULL, ENOSPC);

// A fault hook that makes the file refuse the write at one point, as a full
// disk does.
void RefuseAt(const char* point) {
    // The point is copied into a std::string. The hook then compares its text rather than a
    // pointer, and owns its own copy after this function returns.
    const std::string want = point;
    // The hook stays installed until SetFaultHook({}) clears it. Every test here clears it right
    // after the one call it should affect, so later writes succeed.
    SetFaultHook([want](const char* at) {
        // The thrown error carries kDiskFull as its plain words. The red lines the tests expect
        // therefore start with exactly that text.
        if (want == at)
            throw BMError(ErrNum::ProviderError, QStringLiteral("database or disk is full")).SetPlainWords(kDiskFull);
    });
}

// What the file holds as the next start of the game would read it.
QVariant OnDisk(const QString& path, const QString& sql, const QVariantList& params) {
    // Opens a connection of its own on the file's path with the data file's password. It sees only
    // what has been committed to disk, not what the test's connection may still hold.
    Connection c;
    c.Open(path, dbsettings::DatabasePassword());
    const auto rows = c.Query(sql, params).rows;
    // No rows gives a null QVariant. Callers then read it as an empty string or as 0.
    return rows.empty() ? QVariant() : rows[0][0];
}

// Counts a player's rows in one table through the test's own connection. The tests use it to prove
// that a removed character leaves no item or spell rows behind.
int RowsOf(clsBMDB& db, const char* table, Int32 num) {
    return db.Conn()
        .Query(QStringLiteral("SELECT count(*) FROM [%1] WHERE Player_Num = ?").arg(QLatin1String(table)), {num})
        .rows[0][0]
        .toInt();
}

// The mark is on disk before the record goes out, and the record sent is
// the one digested; when the mark cannot be written nothing goes out, and a
// marked character is not sent again by either upload.
TEST_F(CharactersTest, TheTransferMarksTheCharacterOnDiskBeforeItsRecordGoesOut) {
    // The mark's digest is taken from the upload record before any press. The checks below can
    // then compare both the mark and the record sent against the same value.
    CurrentPlayer() = FixtureCharacter(db());
    const Int32 num = CurrentPlayer()->PlayerNum();
    LogIn();
    Online().UploadWarn = num::True;
    const QString digest = transfer::Digest(chars::UploadCharacterRecord(*CurrentPlayer()));

    // Here the mark's row cannot be written. The press must send nothing, lock nothing and leave
    // no pending transfer, and the line is the disk-full words plus what was not done.
    RefuseAt("MarkTransfer.row");
    std::size_t before = socket.sent.size();
    Characters().cmdTransfer_Click();
    SetFaultHook({});
    EXPECT_EQ(socket.sent.size(), before);
    EXPECT_FALSE(view.locked);
    EXPECT_FALSE(Characters().PendingTransfer());
    EXPECT_FALSE(db().TransferStateOf(num)->Marked());
    EXPECT_EQ(view.lines.back().text, kDiskFull + QStringLiteral(" The character was not sent for transfer."));
    EXPECT_EQ(view.lines.back().color, Red);

    QString markWhenSent;
    // onSend runs as each message goes out. When the 36 record is sent, it reads the mark and its
    // user from disk, joined by a space. This proves the mark was committed before the record
    // left.
    socket.onSend = [&] {
        if (LastSent().startsWith(QStringLiteral("36|")))
            markWhenSent = OnDisk(fixture.Path(), QStringLiteral("SELECT TransferMark || ' ' || TransferUser FROM "
                                                                 "Player WHERE Player_Num = ?"),
                                  {num})
                               .toString();
    };
    Characters().cmdTransfer_Click();
    socket.onSend = nullptr;
    EXPECT_EQ(markWhenSent, digest + QStringLiteral(" wren"));
    EXPECT_EQ(Characters().PendingTransfer(), num);
    // The sent message ends in "EOF|", so splitting on '|' leaves "EOF" and an empty string last.
    // For example, "36|a|b|EOF|" gives five parts, and mid(1, 5 - 3) keeps just "a" and "b".
    QStringList sent = LastSent().split(QLatin1Char('|'));
    // At least three parts are needed for mid(1, size - 3) to keep any field.
    ASSERT_GE(sent.size(), 3);
    EXPECT_EQ(transfer::Digest(sent.mid(1, sent.size() - 3)), digest);  // without the code and "EOF"

    before = socket.sent.size();
    // A marked character is refused by both the transfer and the plain upload. Each press sends
    // nothing and shows the same line naming the user who can settle it.
    for (auto click : {&CharactersCore::cmdTransfer_Click, &CharactersCore::cmdUpload_Click}) {
        (Characters().*click)();
        EXPECT_EQ(socket.sent.size(), before);
        EXPECT_EQ(view.lines.back().text,
                  QStringLiteral("Aldric was sent for transfer and the online server's answer is not settled yet: it "
                                 "cannot be sent again. Log in online as wren to settle it."));
    }
}

// A transfer takes the character out of the data file whole once the
// server holds it: a character with rows it cannot send (item rows its load
// left out, a trade not settled) is not sent, on either press, and one box
// names what holds it back. Nothing is marked, sent or changed.
TEST_F(CharactersTest, ACharacterWithRowsTheTransferCannotSendIsNotSent) {
    const QString item = QStringLiteral("INSERT INTO Item (Item_Num, Type_Num, Prefix_Num, Suffix_Num, Player_Num, "
                                        "Equiped, Use_Charge) VALUES (%1, %2, 1, 1, %3, 0, 0)");
    // These statements come before the cases whose item rows repeat a number or hold a text
    // number.
    const QStringList keyless = WithoutNotNull(QStringLiteral("Item"));
    const QString template99 = QStringLiteral("item 50 is of template 99, which the data file does not hold");
    const QString twice = QStringLiteral("2 of its items have the same number, 60, so the game cannot tell them apart");
    const QString offered = QStringLiteral("one of its items is on offer at the trading post, and its sale is not "
                                           "settled yet");
    // `why` lists the reasons in the order the box shows them. `trade` adds the closing sentence
    // that points to the trading post.
    struct Case {
        const char* what;
        QStringList rows;  // SQL; %1 the character's number
        QStringList why;
        bool trade = false;
    };
    const Case cases[] = {
        {"an item of a template the content lacks", {item.arg(50).arg(99).arg(QStringLiteral("%1"))}, {template99}},
        {"two items of one number", keyless + QStringList{item.arg(60).arg(10).arg(QStringLiteral("%1")), item.arg(60).arg(11).arg(QStringLiteral("%1"))},
         {twice}},
        {"an item whose number is a text", keyless + QStringList{item.arg(QStringLiteral("'club'")).arg(10).arg(QStringLiteral("%1"))},
         {QStringLiteral("the number of one of its items holds \"club\", which is no number")}},
        {"an item on offer", {item.arg(70).arg(10).arg(QStringLiteral("-%1"))}, {offered}, true},
        {"a purchase awaiting its answer",
         {QStringLiteral("INSERT INTO pending_trades (Player_Num, Kind, Listing_ID, Gold, BankGold) VALUES (%1, 32, 5, 100, 0)")},
         {QStringLiteral("a purchase or reclaim it made at the trading post awaits its answer")}, true},
        {"all at once",
         keyless + QStringList{item.arg(50).arg(99).arg(QStringLiteral("%1")), item.arg(60).arg(10).arg(QStringLiteral("%1")),
                               item.arg(60).arg(11).arg(QStringLiteral("%1")), item.arg(70).arg(10).arg(QStringLiteral("-%1"))},
         {template99, twice, offered}, true},
    };
    ScriptedBoxes boxes;
    LogIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a data file of its own, so the raw rows of one case never reach the next.
        FixtureDb file(CharacterContent());
        clsBMDB& store = file.Open();
        const auto sound = FixtureCharacter(store);
        const Int32 num = sound->PlayerNum();
        for (const QString& sql : c.rows) store.Conn().Execute(sql.contains(QLatin1String("%1")) ? sql.arg(num) : sql);
        file.Open();
        // Snapshots every row of the four tables as text. Comparing the snapshot before and after
        // proves that the refused presses changed nothing in the file.
        const auto rows = [&] {
            QStringList out;
            for (const char* table : {"Player", "Item", "player_spells", "pending_trades"})
                for (const auto& row : file.Db().Conn().Query(QStringLiteral("SELECT * FROM [%1] ORDER BY rowid")
                                                                  .arg(QLatin1String(table))).rows) {
                    QStringList cells;
                    for (const QVariant& v : row) cells << v.toString();
                    out << cells.join(QLatin1Char(','));
                }
            return out;
        };
        const auto before = rows();
        CurrentPlayer() = file.Db().Player_Get(num);
        ASSERT_TRUE(CurrentPlayer());
        // The expected box is the fixed opening, then one "- " line per reason, then the closing
        // sentence. When a trading-post row is involved, the trade sentence follows.
        QString box = QStringLiteral("Aldric cannot be sent for transfer: a transfer sends the items Aldric carries "
                                     "and then takes Aldric out of the data file whole, so these would be lost:");
        for (const QString& why : c.why) box += QStringLiteral("\n- ") + why;
        box += QStringLiteral("\nNothing was sent; Aldric stays in the data file as it is.");
        if (c.trade) box += QStringLiteral(" The Online Trade Arena settles what waits at the trading post.");
        // The box comes first whether or not the warning has been given. With UploadWarn at 0 not
        // even the 37 check is sent, and with num::True no record is sent.
        for (const Int16 warned : {Int16{0}, num::True}) {
            SCOPED_TRACE(warned);
            Online().UploadWarn = warned;
            const std::size_t sent = socket.sent.size();
            boxes.Clear();
            Characters().cmdTransfer_Click();
            // Exactly one box is shown per press, holding every reason at once, as the "all at
            // once" case shows.
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Last().text, box);
            EXPECT_EQ(socket.sent.size(), sent);
            EXPECT_FALSE(view.locked);
            EXPECT_FALSE(Characters().PendingTransfer());
        }
        EXPECT_FALSE(file.Db().TransferStateOf(num)->Marked());
        EXPECT_EQ(rows(), before);
    }
    // Opens the fixture's own file again after the per-case files.
    fixture.Open();
}

// What may not go while a transfer is unsettled does not go either when the
// data file cannot say whether one is: the line says what was not done.
TEST_F(CharactersTest, ATransferStateTheFileCannotReadRefusesWithTheLineOfWhatWasAsked) {
    CurrentPlayer() = FixtureCharacter(db());
    LogIn();
    Online().UploadWarn = num::True;
    // Renaming the Player table makes the transfer-state read fail. It is renamed back right after
    // the click, so the assertions and the next case read the file normally.
    const auto unreadable = [this](bool on) {
        db().Conn().Execute(on ? QStringLiteral("ALTER TABLE Player RENAME TO PlayerAway")
                               : QStringLiteral("ALTER TABLE PlayerAway RENAME TO Player"));
    };
    const struct {
        const char* what;
        void (CharactersCore::*click)();
        QString line;  // after the cause
    } cases[] = {
        {"an upload", &CharactersCore::cmdUpload_Click, QStringLiteral("nothing was sent.")},
        {"a transfer", &CharactersCore::cmdTransfer_Click, QStringLiteral("nothing was sent.")},
        {"the trading post", &CharactersCore::cmdShop_Click, QStringLiteral("the Online Trade Arena was not opened.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Page 3 is set first, so a refused trading-post press is seen to leave the page where it
        // was. An opened one moves to page 5.
        view.page = 3;
        const std::size_t before = socket.sent.size();
        unreadable(true);
        (Characters().*c.click)();
        unreadable(false);
        // The cause of the read failure sits inside the parentheses. After "): " comes the case's
        // own words for what was not done.
        EXPECT_TRUE(view.lines.back().text.startsWith(QStringLiteral("The data file could not be read (")))
            << view.lines.back().text.toStdString();
        EXPECT_TRUE(view.lines.back().text.endsWith(QStringLiteral("): ") + c.line))
            << view.lines.back().text.toStdString();
        EXPECT_EQ(view.lines.back().color, Red);
        // None of the three sends anything when the file cannot say whether a transfer is
        // unsettled.
        EXPECT_EQ(socket.sent.size(), before);
        EXPECT_EQ(view.page, 3);
        EXPECT_FALSE(view.locked);
    }
    // Read again, the file says nothing waits: the trading post opens.
    Characters().cmdShop_Click();
    EXPECT_EQ(view.page, 5);
}

// The connection or the window ends before the answer: the character,
// marked on disk, is unloaded, and the player is told how it is settled.
TEST_F(CharactersTest, ATransferWhoseAnswerDoesNotComeUnloadsTheMarkedCharacter) {
    ScriptedBoxes boxes;
    const struct {
        const char* way;
        std::function<void()> end;
    } ways[] = {
        {"the server closes", [&] { socket.PeerClosed(); }},
        {"the window closes", [] { Online().Form_Unload(); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        // Each round starts from a fresh pending transfer. The helper returns the number of the
        // character it sent.
        const Int32 num = SentForTransfer();
        ASSERT_EQ(Characters().PendingTransfer(), num);
        // Counters are reset so this round's ending alone accounts for the single return and the
        // single box.
        lists.returns = 0;
        boxes.Clear();
        // Both endings unload the marked character the same way: one return, no transfer pending,
        // and one box saying how a later login settles it.
        w.end();
        EXPECT_EQ(lists.returns, 1);
        EXPECT_FALSE(Characters().PendingTransfer());
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text,
                  QStringLiteral("The online server's answer to the transfer of Aldric did not come. Aldric stays in the "
                                 "data file, marked as sent, and cannot be played until you log in online as wren "
                                 "again: the server's answer then settles where the character is."));
        // The character's row stays in the file and keeps its mark. Only the server's answer at a
        // login decides where it is.
        EXPECT_TRUE(Stored(num));
        EXPECT_TRUE(db().TransferStateOf(num)->Marked());
    }
}

// Past the deadline the pages open and the character stays marked: an
// answer that still comes settles it as one in time would, with no box.
TEST_F(CharactersTest, ATransferPastItsDeadlineIsSettledByAnAnswerThatStillComes) {
    // Each answer is tried on a transfer of its own. The round ends with a disconnect, so the next
    // SentForTransfer starts from no connection state.
    ScriptedBoxes boxes;
    const QString overdue = QStringLiteral(
        "The online server did not answer the transfer of Aldric in time. Aldric stays in the data file, marked as "
        "sent, and cannot be played until its answer comes or your next login as wren settles it.");
    const struct {
        const char* answer;
        bool stays;
    } answers[] = {{"36|#S|EOF|", false}, {"36|#F|Not now.|EOF|", true}};
    for (const auto& a : answers) {
        SCOPED_TRACE(a.answer);
        const Int32 num = SentForTransfer();
        ASSERT_TRUE(view.locked);
        view.lines.clear();
        lists.returns = 0;
        // Calling the timer handler directly makes the deadline pass. It adds only the overdue
        // line and unlocks the view. The transfer stays pending and marked, and nothing is
        // returned.
        Online().Timer1_Timer();
        EXPECT_EQ(view.Texts(), QStringList{overdue});
        EXPECT_FALSE(view.locked);
        EXPECT_EQ(Characters().PendingTransfer(), num);
        EXPECT_TRUE(db().TransferStateOf(num)->Marked());
        EXPECT_EQ(lists.returns, 0);

        // An answer after the deadline settles the transfer as one in time would. "#S" deletes the
        // character and returns once. "#F" keeps it and clears its mark. Neither shows a box.
        Reply(QString::fromLatin1(a.answer));
        EXPECT_FALSE(Characters().PendingTransfer());
        EXPECT_EQ(Stored(num), a.stays);
        if (a.stays) {
            EXPECT_FALSE(db().TransferStateOf(num)->Marked());
        }
        EXPECT_EQ(lists.returns, a.stays ? 0 : 1);
        EXPECT_EQ(boxes.Count(), 0u);
        Online().Disconnect();
    }
}

// A transfer check the server could not make says why, in its own words;
// its refusal (a character waits already) keeps the fixed line.
TEST_F(CharactersTest, ATransferCheckTheServerCouldNotMakeSaysWhy) {
    // The one-at-a-time refusal keeps its fixed white line whether or not it carries words. "#F1"
    // carries the server's own words and shows them in red.
    const QString cause =
        QStringLiteral("The server could not store this just now; nothing was changed. Please try again later.");
    const struct {
        const char* reply;
        QString line;
        Int32 color;
        // `warn` is the UploadWarn each answer leaves. "#S" sets it to num::True, which the "#S"
        // case shows to be -1.
        Int16 warn;
    } cases[] = {
        {"37|#F|A character already waits for transfer.|EOF|",
         QStringLiteral("You already have a character uploaded for transfer, this can only be done 1 at a time."),
         White, 0},
        {"37|#F|EOF|",
         QStringLiteral("You already have a character uploaded for transfer, this can only be done 1 at a time."),
         White, 0},
        {"37|#F1|The server could not store this just now; nothing was changed. Please try again later.|EOF|", cause,
         Red, 0},
        {"37|#S|EOF|", QStringLiteral("Transfer is validated with online server, you may proceed."), White, -1},
    };
    CurrentPlayer() = FixtureCharacter(db());
    LogIn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // UploadWarn is reset each round, so the press sends the 37 check rather than a record.
        Online().UploadWarn = 0;
        Characters().cmdTransfer_Click();
        ASSERT_EQ(LastSent(), QStringLiteral("37|EOF|"));
        const std::size_t before = view.lines.size();
        Reply(QString::fromLatin1(c.reply));
        // Each answer adds exactly one line.
        ASSERT_EQ(view.lines.size(), before + 1);
        EXPECT_EQ(view.lines.back().text, c.line);
        EXPECT_EQ(view.lines.back().color, c.color);
        EXPECT_EQ(Online().UploadWarn, c.warn);
    }
}

// After a login every mark of that user is asked about and every transfer
// received under it and not yet confirmed is confirmed; the answers remove
// the copy here (stored there) or clear the mark (never stored), and a
// server that cannot tell leaves the mark for the next login.
TEST_F(CharactersTest, ALoginSettlesTheUsersMarksAndConfirmsItsReceivedTransfers) {
    // Four distinct 64-character digests, one for each way a mark can be answered.
    const QString dStored(64, QLatin1Char('1')), dNever(64, QLatin1Char('2')), dAsh(64, QLatin1Char('3')),
        dUnknown(64, QLatin1Char('4'));
    const QString tOpen = transfer::Token(5, QString(64, QLatin1Char('a')));
    const QString tDone = transfer::Token(6, QString(64, QLatin1Char('b')));
    const QString tAsh = transfer::Token(7, QString(64, QLatin1Char('c')));
    const QString tSame = transfer::Token(9, dUnknown);
    // Three fixture characters get marks, two under the logged-in user and one under another user.
    // The other user's mark must not be asked about at this login.
    const Int32 stored = FixtureCharacter(db())->PlayerNum();
    const Int32 never = FixtureCharacter(db())->PlayerNum();
    const Int32 ashs = FixtureCharacter(db())->PlayerNum();
    ASSERT_TRUE(db().MarkTransfer(stored, dStored, QStringLiteral("wren")));
    ASSERT_TRUE(db().MarkTransfer(never, dNever, QStringLiteral("wren")));
    ASSERT_TRUE(db().MarkTransfer(ashs, dAsh, QStringLiteral("ash")));
    // Three received transfers. One is unconfirmed under this user, one is already confirmed, and
    // one belongs to the other user. Only the first should be confirmed at login.
    ASSERT_TRUE(db().AddTransferredPlayer(Received38(QStringLiteral("Open")), tOpen, QStringLiteral("wren")));
    ASSERT_TRUE(db().AddTransferredPlayer(Received38(QStringLiteral("Done")), tDone, QStringLiteral("wren")));
    ASSERT_TRUE(db().TransferConfirmed(tDone));
    ASSERT_TRUE(db().AddTransferredPlayer(Received38(QStringLiteral("Ashs")), tAsh, QStringLiteral("ash")));
    // Received from a transfer and sent again unchanged: asked about with
    // the number it came from.
    ASSERT_TRUE(db().AddTransferredPlayer(Received38(QStringLiteral("Same")), tSame, QStringLiteral("wren")));
    ASSERT_TRUE(db().TransferConfirmed(tSame));
    // The copy stored from tSame is found by its token, so it can be marked as sent again.
    Int32 same = 0;
    for (const auto& st : db().TransferStates())
        if (st.ReceivedToken == tSame) same = st.PlayerNum;
    ASSERT_TRUE(db().MarkTransfer(same, dUnknown, QStringLiteral("wren")));

    const std::size_t before = socket.sent.size();
    LogIn();
    // The order of the login's messages is not tested here, so they are sorted first. Expected are
    // the login, the 18 request, one 39 per mark of this user and a 41 for the one unconfirmed
    // receipt. The 39 for the resent copy carries 9, the first number of its token.
    QStringList asked = SentFrom(before);
    asked.sort();
    EXPECT_EQ(asked, (QStringList{QStringLiteral("18|0|EOF|"),
                                  QStringLiteral("1|wren|secret1|%1|0||EOF|").arg(appversion::Text()),
                                  QStringLiteral("39|%1|0|EOF|").arg(dStored),
                                  QStringLiteral("39|%1|0|EOF|").arg(dNever), QStringLiteral("39|%1|9|EOF|").arg(dUnknown),
                                  QStringLiteral("41|%1|EOF|").arg(tOpen)}));

    // A "#S" for a mark means the server holds the character, so its copy here goes with all its
    // item and spell rows.
    Reply(QStringLiteral("39|#S|%1|EOF|").arg(dStored));
    EXPECT_FALSE(Stored(stored));
    EXPECT_EQ(RowsOf(db(), "Item", stored) + RowsOf(db(), "player_spells", stored), 0);
    EXPECT_EQ(view.lines.back().text, QStringLiteral("Aldric is on the online server (waiting for transfer, or retrieved "
                                                     "elsewhere): its copy here was removed."));
    // A "#F" means the character never reached the server. The mark is cleared and the character
    // can be played again.
    Reply(QStringLiteral("39|#F|%1|EOF|").arg(dNever));
    EXPECT_FALSE(db().TransferStateOf(never)->Marked());
    EXPECT_EQ(view.lines.back().text,
              QStringLiteral("Aldric never reached the online server's transfer: it is yours to play again."));
    // "#F1" means the server cannot tell. The mark stays for the next login and the line is red.
    Reply(QStringLiteral("39|#F1|%1|EOF|").arg(dUnknown));
    EXPECT_TRUE(db().TransferStateOf(same)->Marked());
    EXPECT_EQ(view.lines.back().color, Red);
    Reply(QStringLiteral("41|#S|%1|EOF|").arg(tOpen));
    for (const auto& st : db().TransferStates()) {
        if (st.ReceivedToken == tOpen) {
            EXPECT_TRUE(st.ReceivedConfirmed);
        }
    }
    // The other user's mark is left exactly as it was.
    EXPECT_TRUE(db().TransferStateOf(ashs)->Marked());

    // The next login asks only what is still open.
    Online().Disconnect();
    socket.state = ISocketControl::kConnected;
    const std::size_t again = socket.sent.size();
    LogIn();
    EXPECT_EQ(SentFrom(again),
              (QStringList{QStringLiteral("1|wren|secret1|%1|0||EOF|").arg(appversion::Text()),
                           QStringLiteral("18|0|EOF|"), QStringLiteral("39|%1|9|EOF|").arg(dUnknown)}));
}

// Our retrieval stores the character with its hand-out's token in one
// transaction and confirms only after the commit; the same transfer handed
// out again (its confirm lost) is not stored twice, and the copy's own token
// is confirmed; a file that refuses the write confirms nothing, so the
// character stays waiting on the server.
TEST_F(CharactersTest, TheRetrievalStoresOncePerTransferAndConfirmsOnlyAfterTheCommit) {
    LogIn();
    const QString b(64, QLatin1Char('b'));
    // A token of the three-argument form. The same transfer handed out again under a later third
    // number is still the same transfer, as the loop below shows.
    const QString token = transfer::Token(7, b, 1);
    auto handedOut = [](const QString& t, const QString& name) {
        return QStringLiteral("40|#S|") + t + QStringLiteral("|") + ReceivedRecord(name) + QStringLiteral("EOF|");
    };
    const QString reply = handedOut(token, QStringLiteral("Wanderer"));
    Characters().cmdRetrieve_Click();
    EXPECT_EQ(LastSent(), QStringLiteral("40|EOF|"));
    QVariant storedWhenConfirmed;
    // As the 41 confirm goes out, counts the rows on disk that carry the token. Getting 1 proves
    // the character was committed before the confirm left.
    socket.onSend = [&] {
        if (LastSent().startsWith(QStringLiteral("41|")))
            storedWhenConfirmed = OnDisk(fixture.Path(),
                                         QStringLiteral("SELECT count(*) FROM Player WHERE ReceivedTransfer = ?"), {token});
    };
    Reply(reply);
    EXPECT_EQ(storedWhenConfirmed.toInt(), 1);
    EXPECT_EQ(LastSent(), QStringLiteral("41|%1|EOF|").arg(token));
    EXPECT_EQ(view.lines.back().text, QStringLiteral("Transfer completed, character recieved."));

    // The same token, or a later hand-out of the same transfer, finds the stored copy. Nothing new
    // is stored, and the confirm is sent again with the token first stored.
    for (const QString& again : {token, transfer::Token(7, b, 2)}) {
        SCOPED_TRACE(again.toStdString());
        storedWhenConfirmed = QVariant();
        Characters().cmdRetrieve_Click();
        Reply(handedOut(again, QStringLiteral("Wanderer")));
        EXPECT_EQ(storedWhenConfirmed.toInt(), 1);
        EXPECT_EQ(LastSent(), QStringLiteral("41|%1|EOF|").arg(token));
        EXPECT_EQ(view.lines.back().text,
                  QStringLiteral("This character had been received here already: the online server is told to let it go."));
        EXPECT_EQ(db().Conn().Query(QStringLiteral("SELECT count(*) FROM Player WHERE Player_Name = 'Wanderer'")).rows[0][0].toInt(), 1);
    }
    // The confirm's "#S" leaves one transfer state, confirmed and received from the logged-in
    // user.
    Reply(QStringLiteral("41|#S|%1|EOF|").arg(token));
    ASSERT_EQ(db().TransferStates().size(), 1u);
    EXPECT_TRUE(db().TransferStates()[0].ReceivedConfirmed);
    EXPECT_EQ(db().TransferStates()[0].ReceivedFrom, QStringLiteral("wren"));
    // onSend is cleared so the reads on disk stop before the rest of the test.
    socket.onSend = nullptr;

    // A copy an earlier build stored with the token of the earlier form is
    // the same transfer as a hand-out of it now.
    const QString e(64, QLatin1Char('e'));
    // A copy stored under the two-argument token is matched by a hand-out of the three-argument
    // form with the same first two values. Its confirm uses the token as stored.
    ASSERT_TRUE(db().AddTransferredPlayer(Received38(QStringLiteral("Elder")), transfer::Token(11, e),
                                            QStringLiteral("wren")));
    Characters().cmdRetrieve_Click();
    Reply(handedOut(transfer::Token(11, e, 4), QStringLiteral("Elder")));
    EXPECT_EQ(LastSent(), QStringLiteral("41|%1|EOF|").arg(transfer::Token(11, e)));
    EXPECT_EQ(db().Conn().Query(QStringLiteral("SELECT count(*) FROM Player WHERE Player_Name = 'Elder'")).rows[0][0].toInt(), 1);

    // The new character's row cannot be written, so no confirm goes out. The server then keeps the
    // character for a later retrieval.
    RefuseAt("Add_Player.row");
    Characters().cmdRetrieve_Click();
    const std::size_t before = socket.sent.size();
    Reply(handedOut(transfer::Token(8, QString(64, QLatin1Char('c')), 3), QStringLiteral("Second")));
    SetFaultHook({});
    EXPECT_EQ(socket.sent.size(), before);
    EXPECT_EQ(view.lines.back().text,
              kDiskFull + QStringLiteral(" The character stays waiting on the online server: retrieve it again once "
                                         "the data file can be written."));
    EXPECT_EQ(db().Conn().Query(QStringLiteral("SELECT count(*) FROM Player WHERE Player_Name = 'Second'")).rows[0][0].toInt(), 0);

    // A record no data file can hold is kept as text before the server may
    // let it go.
    const QString refused = transfer::Token(9, QString(64, QLatin1Char('d')), 5);
    // An extra trailing field makes the record one the store refuses. The record is written to a
    // file before the confirm is sent.
    Characters().cmdRetrieve_Click();
    Reply(QStringLiteral("40|#S|") + refused + QStringLiteral("|") + ReceivedRecord(QStringLiteral("Third")) +
          QStringLiteral("9|EOF|"));
    const QString kept = QFileInfo(fixture.Path()).absoluteDir().filePath(QStringLiteral("retrieved-character-1.txt"));
    EXPECT_TRUE(view.lines.back().text.endsWith(QStringLiteral("What the server sent is kept in ") + kept +
                                                QStringLiteral(".")))
        << view.lines.back().text.toStdString();
    QFile f(kept);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The kept text is the record in reply-38 form, without the hand-out's token. It matches what
    // a refused reply 38 keeps.
    EXPECT_EQ(QString::fromLatin1(f.readAll()), Received38(QStringLiteral("Third")) + QStringLiteral("9|"));
    // The confirm still goes out with the refused hand-out's token, because the record now lives
    // in the kept file.
    EXPECT_EQ(LastSent(), QStringLiteral("41|%1|EOF|").arg(refused));

    // Refused: nothing waits, or the server's line says why; nothing is
    // stored or confirmed.
    const QString outFourTimes = QStringLiteral(
        "Fourth was retrieved 4 times without a confirm yet, the most at once: unless one of those retrievals is "
        "confirmed first, it can be retrieved again from 2026-01-31 19:06 UTC.");
    // A bare "#F" gives the fixed white line. An "#F" with words shows those words in red. Neither
    // stores or confirms anything.
    const struct {
        QString reply, line;
        Int32 color;
    } refusals[] = {
        {QStringLiteral("40|#F|EOF|"), QStringLiteral("There are no players to rerieve."), White},
        {QStringLiteral("40|#F|%1|EOF|").arg(outFourTimes), outFourTimes, Red},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.reply.toStdString());
        Characters().cmdRetrieve_Click();
        const std::size_t sent = socket.sent.size(), states = db().TransferStates().size(), lines = view.lines.size();
        Reply(c.reply);
        ASSERT_EQ(view.lines.size(), lines + 1);
        EXPECT_EQ(view.lines.back().text, c.line);
        EXPECT_EQ(view.lines.back().color, c.color);
        EXPECT_EQ(socket.sent.size(), sent);
        EXPECT_EQ(db().TransferStates().size(), states);
    }
}

// A retrieved copy waits for the server's word on its confirm: this copy is
// the one (it plays), another installation's is or the server withdrew this
// one (it goes whole, with one line), or the server cannot tell now or never
// handed it out (it stays as it is, asked about at the next login). Until
// then it is not sent.
TEST_F(CharactersTest, TheConfirmsAnswerKeepsOrRemovesTheRetrievedCopy) {
    const QString notIssued = QStringLiteral(
        "The online server does not know the retrieval of Wanderer as one it handed to wren, so it cannot confirm "
        "it. Nothing was removed: Wanderer stays in the data file, not yet playable, and is asked about again at "
        "your next login.");
    const struct {
        const char* marker;
        const char* refuseAt;  // the file refuses the write there
        bool stays, confirmed;
        QString line;
        Int32 color;
    } cases[] = {
        {"#S", nullptr, true, true,
         QStringLiteral("Wanderer is yours to play here: the online server confirmed that it came to this installation."),
         White},
        {"#F2", nullptr, false, false,
         QStringLiteral("Wanderer went to another installation: its unconfirmed copy here was removed."), White},
        {"#F2", "Player_Delete.row", true, false,
         QStringLiteral("Wanderer went to another installation, but the data file could not be written: its "
                        "unconfirmed copy here is removed at your next login."),
         Red},
        {"#F4", nullptr, false, false,
         QStringLiteral("Wanderer's unconfirmed copy here was withdrawn by the online server and removed: Wanderer "
                        "waits there still, unless it has been retrieved elsewhere since. Retrieve it again to play "
                        "it here."),
         White},
        {"#F4", "Player_Delete.row", true, false,
         QStringLiteral("Wanderer's unconfirmed copy here was withdrawn by the online server, but the data file could "
                        "not be written: the copy is removed at your next login."),
         Red},
        {"#F3", nullptr, true, false, notIssued, Red},
        {"#F1", nullptr, true, false,
         QStringLiteral("The online server could not confirm the retrieval of Wanderer now: it is asked again at your "
                        "next login."),
         Red},
    };
    // `round` gives each case its own token number (20, 21, and so on), since all cases share one
    // data file.
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.marker) + (c.refuseAt ? " refused" : ""));
        ScriptedBoxes boxes;
        const QString token = transfer::Token(20 + round++, QString(64, QLatin1Char('a')), 1);
        // Stores a received copy awaiting its confirm, as a retrieval would, without going through
        // the server.
        ASSERT_TRUE(db().AddTransferredPlayer(Received38(QStringLiteral("Wanderer")), token, QStringLiteral("wren")));
        Int32 num = 0;
        for (const auto& st : db().TransferStates())
            if (st.ReceivedToken == token) num = st.PlayerNum;
        ASSERT_TRUE(db().TransferStateOf(num)->AwaitingConfirm());

        // Loaded anyhow, it is not sent by either upload.
        CurrentPlayer() = db().Player_Get(num);
        Online().UploadWarn = num::True;
        std::size_t sent = socket.sent.size();
        // Even loaded as the current player, an unconfirmed copy is refused by both presses, and
        // nothing is sent.
        for (auto click : {&CharactersCore::cmdTransfer_Click, &CharactersCore::cmdUpload_Click}) {
            (Characters().*click)();
            EXPECT_EQ(socket.sent.size(), sent);
            EXPECT_EQ(view.lines.back().text,
                      QStringLiteral("Wanderer was retrieved here and the online server has not yet confirmed that "
                                     "this copy is the one: it cannot be sent. Log in online as wren to settle it."));
        }
        // An empty player becomes current, so the copy under test is no longer the loaded one when
        // the answer keeps or removes it.
        CurrentPlayer() = std::make_shared<clsPlayer>();

        // Sends the confirm request so that the reply below answers it.
        ASSERT_TRUE(Online().Send_Request(41, {token}));
        // With "Player_Delete.row" refused, a "#F2" or "#F4" answer cannot remove the copy. The
        // red line then says the copy goes at the next login.
        if (c.refuseAt) RefuseAt(c.refuseAt);
        const std::size_t lines = view.lines.size();
        // The reply names its marker and then the token it is about.
        Reply(QStringLiteral("41|%1|%2|EOF|").arg(QString::fromLatin1(c.marker), token));
        SetFaultHook({});
        ASSERT_EQ(view.lines.size(), lines + 1) << view.Texts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(view.lines.back().text, c.line);
        EXPECT_EQ(view.lines.back().color, c.color);
        EXPECT_EQ(Stored(num), c.stays);
        // The received record holds one item and one spell, so a kept copy has 2 such rows and a
        // removed one has 0.
        EXPECT_EQ(RowsOf(db(), "Item", num) + RowsOf(db(), "player_spells", num), c.stays ? 2 : 0);
        if (c.stays) {
            EXPECT_EQ(db().TransferStateOf(num)->AwaitingConfirm(), !c.confirmed);
            // ReceivedConfirmed is read from disk, where it is 1 only after "#S".
            EXPECT_EQ(OnDisk(fixture.Path(), QStringLiteral("SELECT ReceivedConfirmed FROM Player WHERE Player_Num = ?"),
                             {num})
                          .toInt(),
                      c.confirmed ? 1 : 0);
        }
        // A confirmed copy uploads like any character: one message goes out. Its "#F" answer ends
        // that wait before the next case.
        if (c.confirmed) {
            // Confirmed, it is sent like any other character.
            CurrentPlayer() = db().Player_Get(num);
            sent = socket.sent.size();
            Characters().cmdUpload_Click();
            EXPECT_EQ(socket.sent.size(), sent + 1);
            CurrentPlayer() = std::make_shared<clsPlayer>();
            Reply(QStringLiteral("3|#F|no|EOF|"));
        }
        // A word on a token the file does not hold changes nothing, silently.
        ASSERT_TRUE(Online().Send_Request(41, {}));
        const std::size_t quiet = view.lines.size();
        Reply(QStringLiteral("41|%1|%2|EOF|").arg(QString::fromLatin1(c.marker), transfer::Token(99, QString(64, QLatin1Char('f')), 9)));
        EXPECT_EQ(view.lines.size(), quiet);
    }
}

// A retrieval the server does not answer is told once the connection's
// deadline passes, or the connection ends first: the character stays
// waiting on the server. One answered in time says nothing of the kind.
TEST_F(CharactersTest, ARetrievalWithNoAnswerIsToldOnceItsDeadlinePasses) {
    const QString late = QStringLiteral(
        "The online server did not answer the retrieval: nothing was received, and the character stays waiting on "
        "the server. Retrieve it again later.");
    const struct {
        const char* way;
        std::function<void()> end;
    } ways[] = {
        {"the deadline passes", [] { Online().Timer1_Timer(); }},
        {"the server closes", [&] { socket.PeerClosed(); }},
        {"the window closes", [] { Online().Form_Unload(); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        // The closing ways end the connection, so each round reconnects and logs in again.
        socket.state = ISocketControl::kConnected;
        LogIn();
        Characters().cmdRetrieve_Click();
        // A retrieval starts Timer1 with the online deadline as its interval.
        EXPECT_TRUE(Online().Timer1.isActive());
        EXPECT_EQ(Online().Timer1.interval(), rules::kOnlineDeadlineMs);
        EXPECT_FALSE(view.Texts().contains(late));
        w.end();
        EXPECT_EQ(view.Texts().count(late), 1);
        EXPECT_TRUE(view.Has(late, Red));
        // Calling the handler a second time adds no second line: the retrieval is told about only
        // once.
        Online().Timer1_Timer();  // told once
        EXPECT_EQ(view.Texts().count(late), 1);
        // Nothing was received, so no transfer state exists.
        EXPECT_TRUE(db().TransferStates().empty());
        view.lines.clear();
    }

    // Answered before the deadline: nothing more is said when it passes.
    socket.state = ISocketControl::kConnected;
    LogIn();
    Characters().cmdRetrieve_Click();
    // An answer in time stops Timer1, so a later call of its handler says nothing of a late
    // retrieval.
    Reply(QStringLiteral("40|#F|EOF|"));
    EXPECT_FALSE(Online().Timer1.isActive());
    Online().Timer1_Timer();
    EXPECT_FALSE(view.Texts().contains(late));
    EXPECT_EQ(view.lines.back().text, QStringLiteral("There are no players to rerieve."));
    // A late answer after the line still stores what it brings, and says
    // it came after all; the answer of a retrieval asked after the line is
    // told apart from it and has its own deadline.
    Characters().cmdRetrieve_Click();
    // This retrieval passes its deadline and gets the late line. A second retrieval is then asked
    // before any answer comes.
    Online().Timer1_Timer();
    EXPECT_EQ(view.Texts().count(late), 1);
    Characters().cmdRetrieve_Click();
    const QString afterAll = QStringLiteral(
        "The online server's answer to the retrieval came after all: the character was received and stored here.");
    // The first answer is taken as the late one. It is stored and gets the "after all" line
    // instead of the usual one, and Timer1 runs on for the second retrieval.
    Reply(QStringLiteral("40|#S|") + transfer::Token(30, QString(64, QLatin1Char('c')), 1) + QStringLiteral("|") +
          ReceivedRecord(QStringLiteral("Tardy")) + QStringLiteral("EOF|"));
    EXPECT_EQ(db().TransferStates().size(), 1u);
    EXPECT_TRUE(view.Has(afterAll, White));
    EXPECT_FALSE(view.Texts().contains(QStringLiteral("Transfer completed, character recieved.")));
    EXPECT_TRUE(Online().Timer1.isActive());
    // The second answer is the in-time one. It adds a second state and the usual completed line,
    // and each line appears once.
    Reply(QStringLiteral("40|#S|") + transfer::Token(31, QString(64, QLatin1Char('d')), 1) + QStringLiteral("|") +
          ReceivedRecord(QStringLiteral("Prompt")) + QStringLiteral("EOF|"));
    EXPECT_EQ(db().TransferStates().size(), 2u);
    EXPECT_EQ(view.Texts().count(afterAll), 1);
    EXPECT_EQ(view.Texts().count(QStringLiteral("Transfer completed, character recieved.")), 1);
}

// A retrieval stored here plays once the server confirms it: a confirm
// with no answer by the deadline, or when the connection ends, says the
// character waits for it, whether sent at the retrieval or at a login.
TEST_F(CharactersTest, AConfirmWithNoAnswerSaysTheCharacterWaitsForIt) {
    const QString waits = QStringLiteral(
        "Wanderer waits for the online server's confirmation that this copy is the one, and cannot be played until "
        "then. Log in online as wren again to settle it.");
    const QString lost = QStringLiteral("The connection to the server was lost.");
    const struct {
        const char* way;
        std::function<void()> end;
        bool lostLine;
    } ways[] = {
        {"the deadline passes", [] { Online().Timer1_Timer(); }, false},
        {"the server closes", [&] { socket.PeerClosed(); }, true},
        {"the window closes", [] { Online().Form_Unload(); }, false},
    };
    // `n` numbers the tokens 50 to 55 over the six rounds, so no two rounds share a copy.
    int n = 0;
    for (const auto& w : ways) {
        for (bool atLogin : {false, true}) {
            SCOPED_TRACE(std::string(w.way) + (atLogin ? ", sent again at a login" : ", sent at the retrieval"));
            const QString token = transfer::Token(50 + n, QString(64, QLatin1Char('e')), 1);
            ++n;
            socket.state = ISocketControl::kConnected;
            // At a login, a stored unconfirmed copy is confirmed by the login itself. At a
            // retrieval, the confirm follows the stored answer. Either way the last message sent
            // is that 41.
            if (atLogin) {
                ASSERT_TRUE(db().AddTransferredPlayer(Received38(QStringLiteral("Wanderer")), token, QStringLiteral("wren")));
                LogIn();
            } else {
                LogIn();
                Characters().cmdRetrieve_Click();
                Reply(QStringLiteral("40|#S|") + token + QStringLiteral("|") + ReceivedRecord(QStringLiteral("Wanderer")) +
                      QStringLiteral("EOF|"));
            }
            ASSERT_EQ(LastSent(), QStringLiteral("41|%1|EOF|").arg(token));
            EXPECT_FALSE(view.Texts().contains(waits));
            // Any of the three endings leaves the one red line saying the copy waits for its
            // confirm. Only the server closing adds the lost-connection line, and none says the
            // connection closed successfully.
            w.end();
            EXPECT_EQ(view.Texts().count(waits), 1) << view.Texts().join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(view.Has(waits, Red));
            EXPECT_EQ(view.Texts().contains(lost), w.lostLine);
            EXPECT_FALSE(view.Texts().contains(QStringLiteral("Connection closed successfully.")));
            // Its copy here stays waiting; the next login confirms it.
            for (const auto& st : db().TransferStates())
                if (st.ReceivedToken == token) {
                    EXPECT_TRUE(st.AwaitingConfirm());
                }
            // The copy is confirmed directly in the file, so the next round's login has only its
            // own new copy to confirm.
            Online().Disconnect();
            ASSERT_TRUE(db().TransferConfirmed(token));
            view.lines.clear();
        }
    }

    // Answered in time, nothing of the kind is said.
    const QString token = transfer::Token(70, QString(64, QLatin1Char('f')), 1);
    socket.state = ISocketControl::kConnected;
    LogIn();
    Characters().cmdRetrieve_Click();
    Reply(QStringLiteral("40|#S|") + token + QStringLiteral("|") + ReceivedRecord(QStringLiteral("Wanderer")) +
          QStringLiteral("EOF|"));
    // A confirm answered in time stops Timer1. Neither the deadline nor the server closing then
    // says the copy waits.
    Reply(QStringLiteral("41|#S|%1|EOF|").arg(token));
    EXPECT_FALSE(Online().Timer1.isActive());
    Online().Timer1_Timer();
    socket.PeerClosed();
    EXPECT_FALSE(view.Texts().contains(waits));
}

// The five list replies: their lines, titles and entries.
TEST_F(CharactersTest, ListRepliesFillTheirLists) {
    // `lines` are all the log lines the reply adds. `ids` are the data of the list entries in
    // order. `pages` are the pages the view was asked to show.
    struct Case {
        int code;
        QString reply;
        QString list;
        QStringList lines;  // the log's new lines
        Int32 color;
        QStringList entries;
        std::vector<Int32> ids;
        QString caption;
        std::vector<Int16> pages;
    };
    const QString P = QStringLiteral("lstPlayers"), U = QStringLiteral("lstUsers");
    const QString initial = QStringLiteral("View Players for User");
    // Replies 6, 8 and 12 give a count followed by name, id and level for each player. For
    // example, "2|Aldric|12|7|Brisk|3|1|" makes two entries, the first with data 12 and level 7.
    // Replies 10 and 13 give user names, each with data 0.
    const Case cases[] = {
        {6, QStringLiteral("6|#S|2|Aldric|12|7|Brisk|3|1|"), P,
         {QStringLiteral("2 Player(s) Found. 10 Maximum.")}, Yellow,
         {QStringLiteral("Player Name: Aldric     Level: 7"), QStringLiteral("Player Name: Brisk     Level: 1")},
         {12, 3}, QStringLiteral("Players for Current User"), {6}},
        {6, QStringLiteral("6|#F|"), P,
         {QStringLiteral("There are no Players in the online database for the currently logged user.")}, Red, {}, {},
         initial, {6}},
        {8, QStringLiteral("8|#S|1|Aldric|12|7|"), P, {QStringLiteral("1 Player(s) Found. 50 Maximum")}, Yellow,
         {QStringLiteral("Player Name: Aldric     Level: 7")}, {12}, QStringLiteral("Top 50 Player Listing"), {6}},
        {8, QStringLiteral("8|#F|"), P, {QStringLiteral("There are no Players in the online database.")}, Red, {}, {},
         initial, {}},
        {12, QStringLiteral("12|#S|1|Aldric|12|7|"), P, {QStringLiteral("1 Player(s) Found. 50 Maximum.")}, Yellow,
         {QStringLiteral("Aldric     Level: 7")}, {12}, initial, {}},
        {12, QStringLiteral("12|#F|"), P, {QStringLiteral("Search did not find any Players with that name.")}, Red, {},
         {}, initial, {}},
        {12, QStringLiteral("12|#S|0|"), P, {QStringLiteral("0 Player(s) Found. 50 Maximum.")}, Yellow, {}, {}, initial,
         {}},
        {10, QStringLiteral("10|#S|2|wren|ash|"), U, {QStringLiteral("2 User(s) Found. 50 Maximum.")}, Yellow,
         {QStringLiteral("wren"), QStringLiteral("ash")}, {0, 0}, initial, {}},
        {10, QStringLiteral("10|#F|"), U, {QStringLiteral("No Users were found.")}, Red, {}, {}, initial, {}},
        // Every second field from field 4 on.
        {13, QStringLiteral("13|#S|2|wren|Aldric|ash||"), U, {QStringLiteral("2 User(s) Found. 50 Maximum.")}, Yellow,
         {QStringLiteral("wren"), QStringLiteral("ash")}, {0, 0}, initial, {}},
        {13, QStringLiteral("13|#F|"), U, {QStringLiteral("No Users were found.")}, Red, {}, {}, initial, {}},
        // A count larger than the entries present: one red line, nothing added.
        {8, QStringLiteral("8|#S|3|Aldric|12|7|"), P, {QStringLiteral("A reply from the server could not be read: reply 8 is cut short")},
         Red, {}, {}, initial, {}},
        {13, QStringLiteral("13|#S|2|wren|x|"), U, {QStringLiteral("A reply from the server could not be read: reply 13 is cut short")},
         Red, {}, {}, initial, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        // Each case runs on fresh fixture state, so the log, the lists and the pages shown hold
        // only this reply's effects. TearDown closes each round.
        SetUp();
        Answer(c.code, c.reply + QStringLiteral("EOF|"));
        EXPECT_EQ(view.Texts(), c.lines);
        ASSERT_FALSE(view.lines.empty());
        EXPECT_EQ(view.lines.back().color, c.color);
        EXPECT_EQ(lists.Texts(c.list), c.entries);
        for (std::size_t i = 0; i < c.ids.size(); ++i) EXPECT_EQ(lists.lists[c.list][i].data, c.ids[i]);
        // A filled list selects its first entry, and an empty one selects none (-1).
        EXPECT_EQ(lists.ListIndex(c.list), c.entries.isEmpty() ? -1 : 0);
        EXPECT_EQ(lists.caption, c.caption);
        // Reply 6 shows page 6 whether it succeeds or fails. Reply 8 shows it only on success, and
        // the others never do.
        EXPECT_EQ(view.pagesShown, c.pages);
        TearDown();
    }
}

// A reply whose field holds what it must not is refused whole, in one red
// line that names the reply, the field and what is wrong with it.
TEST_F(CharactersTest, AReplyWithANegativeCountOrNoTokenSaysWhichFieldIsWrong) {
    LogIn();
    // Fields 5 to 26 hold "50". Counted on from there, the last field, "-3", is field 40, which
    // the expected line names.
    QString record7 = QStringLiteral("7|#S|Aldric|Tall.|");
    for (int i = 5; i <= 26; ++i) record7 += QStringLiteral("50|");
    record7 += QStringLiteral("2026-12-15 23:00|wren|4|31|3|0|0|4|5|149|0|1500|True|-3|");
    const struct {
        int code;
        QString reply;
        QString what;
    } cases[] = {
        {6, QStringLiteral("6|#S|-1|"), QStringLiteral("reply 6, field 3: the count -1 is below 0")},
        {8, QStringLiteral("8|#S|-2|Aldric|12|7|"), QStringLiteral("reply 8, field 3: the count -2 is below 0")},
        {7, record7, QStringLiteral("reply 7, field 40: the count -3 is below 0")},
        {11, QStringLiteral("11|#S1|wren|w@x.org|Wren Ash|31|Keeps bees.|True|2026-12-15|-1|"),
         QStringLiteral("reply 11, field 10: the count -1 is below 0")},
        {11, QStringLiteral("11|#S2|ash|-4|"), QStringLiteral("reply 11, field 4: the count -4 is below 0")},
        {40, QStringLiteral("40|#S|7-abc|") + ReceivedRecord(QStringLiteral("Wanderer")),
         QStringLiteral("reply 40, field 3: \"7-abc\" is no transfer token")},
        {40, QStringLiteral("40|#S|") + ReceivedRecord(QStringLiteral("Wanderer")),
         QStringLiteral("reply 40, field 3: \"Wanderer\" is no transfer token")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        const std::size_t lines = view.lines.size(), sent = socket.sent.size();
        Answer(c.code, c.reply + QStringLiteral("EOF|"));
        ASSERT_EQ(view.lines.size(), lines + 1) << view.Texts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(view.lines.back().text, QStringLiteral("A reply from the server could not be read: ") + c.what);
        EXPECT_EQ(view.lines.back().color, Red);
        // Answer sends the request before the reply, so exactly one message goes out. A refused
        // reply 40 sends no confirm.
        EXPECT_EQ(socket.sent.size(), sent + 1);  // the request alone: nothing confirmed
    }
    // A refused reply fills no list and stores no record or transfer state.
    EXPECT_TRUE(lists.Texts(QStringLiteral("lstPlayers")).isEmpty());
    EXPECT_TRUE(lists.playerRecords.empty());
    EXPECT_TRUE(lists.userRecords.empty());
    EXPECT_TRUE(db().TransferStates().empty());
}

// `box` and `text` fill a search field before the press. An empty `sent` means the press must send
// nothing and show `line` instead.
TEST_F(CharactersTest, ListButtonsSendTheirRequestsAndCheckTheirBoxes) {
    struct Case { void (CharactersCore::*click)(); QString box, text; QString sent; QString line; };
    const Case cases[] = {
        {&CharactersCore::cmdTopPlayers_Click, {}, {}, QStringLiteral("8|EOF|"), {}},
        {&CharactersCore::cmdTopHC_Click, {}, {}, QStringLiteral("8|#HC|EOF|"), {}},
        {&CharactersCore::cmdPlayerView_Click, {}, {}, QStringLiteral("6|EOF|"), {}},
        {&CharactersCore::cmdUsersOnline_Click, {}, {}, QStringLiteral("13|EOF|"), {}},
        {&CharactersCore::cmdViewUserInfo_Click, {}, {}, QStringLiteral("4|EOF|"), {}},
        {&CharactersCore::cmSearchPlayer_Click, QStringLiteral("txtSearchPlayer"), QStringLiteral("Ald"),
         QStringLiteral("12|Ald|EOF|"), {}},
        {&CharactersCore::cmSearchPlayer_Click, QStringLiteral("txtSearchPlayer"), {}, {},
         QStringLiteral("You must type in the name of the Player or a partial spelling.")},
        {&CharactersCore::cmdSearchUser_Click, QStringLiteral("txtSearchUser"), QStringLiteral("wr"),
         QStringLiteral("10|wr|EOF|"), {}},
        {&CharactersCore::cmdSearchUser_Click, QStringLiteral("txtSearchUser"), {}, {},
         QStringLiteral("You must have type in the name of the user or a partial spelling.")},
        {&CharactersCore::cmdRemovePlayer_Click, {}, {}, {}, QStringLiteral("Please select a player.")},
        {&CharactersCore::cmdViewPlayer_Click, {}, {}, {}, QStringLiteral("Please select a player.")},
        {&CharactersCore::cmdViewUser_Click, {}, {}, {}, QStringLiteral("Please select a User.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.sent + c.line).toStdString());
        SetUp();
        // Each list starts with one kept entry, so a refused press is seen to leave the list as it
        // was.
        lists.AddListEntry(QStringLiteral("lstPlayers"), QStringLiteral("kept"), 5);
        lists.AddListEntry(QStringLiteral("lstUsers"), QStringLiteral("kept"), 0);
        if (!c.box.isEmpty()) view.texts[c.box] = c.text;
        (Characters().*c.click)();
        if (c.sent.isEmpty()) {
            EXPECT_TRUE(socket.sent.empty());
            EXPECT_EQ(view.Texts(), QStringList{c.line});
            // Every refusal here is a white line.
            EXPECT_EQ(view.lines.back().color, White);
            EXPECT_EQ(lists.ListCount(QStringLiteral("lstPlayers")), 1);  // the list keeps its entries
        } else {
            EXPECT_EQ(LastSent(), c.sent);
        }
        TearDown();
    }
}

TEST_F(CharactersTest, RemovingTakesTheEntryOfTheRemovedIdAndForgetsItLocally) {
    // The fixture character is given online id 12 and saved, so a removal of 12 can be seen to
    // clear it both in memory and in the file.
    CurrentPlayer() = FixtureCharacter(db());
    CurrentPlayer()->SetOnlineID(12);
    db().Player_Update(CurrentPlayer());
    const QString P = QStringLiteral("lstPlayers");
    lists.ClearList(P);
    lists.AddListEntry(P, QStringLiteral("Player Name: Aldric     Level: 12"), 12);
    lists.AddListEntry(P, QStringLiteral("Player Name: Brisk     Level: 3"), 30);
    lists.SetListIndex(P, 0);

    ScriptedBoxes boxes;
    // Answering No sends nothing. Answering Yes sends the selected entry's id (12) with code 9.
    boxes.Answer(box::Answer::No);
    Characters().cmdRemovePlayer_Click();
    EXPECT_TRUE(socket.sent.empty());
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Do you wish to remove this character from the Online Database?"));
    EXPECT_EQ(boxes.Last().buttons(), box::Buttons::YesNo);
    boxes.Answer(box::Answer::Yes);
    Characters().cmdRemovePlayer_Click();
    EXPECT_EQ(LastSent(), QStringLiteral("9|12|EOF|"));

    // Another entry selected by the time the reply comes: the removed one goes.
    lists.SetListIndex(P, 1);
    Reply(QStringLiteral("9|#S|12|EOF|"));
    EXPECT_EQ(lists.Texts(P), QStringList{QStringLiteral("Player Name: Brisk     Level: 3")});
    EXPECT_EQ(view.Texts().mid(view.Texts().size() - 2),
              QStringList({QStringLiteral("Player has been removed."), QStringLiteral("Local Player Updated.")}));
    // The local character that held the removed id goes back to online id 0, in memory and in the
    // file.
    EXPECT_EQ(CurrentPlayer()->OnlineID(), 0);
    EXPECT_EQ(db().Player_Get(CurrentPlayer()->PlayerNum())->OnlineID(), 0);

    struct Case { QString reply; QString line; Int32 color; };
    // An id no local character holds gives a green "cannot be found" line. "#F1" keeps its fixed
    // line even with words. "#F2" with words shows those words instead of its fixed line. The list
    // keeps its one entry throughout.
    const Case cases[] = {
        {QStringLiteral("9|#S|77|"), QStringLiteral("Local Player cannot be found."), Green},
        {QStringLiteral("9|#F1|"), QStringLiteral("You cannot remove this player, it is owned by a different user."), Red},
        {QStringLiteral("9|#F2|"), QStringLiteral("Error in Database, player cannot be found."), Red},
        // A server that could not remove it says why.
        {QStringLiteral("9|#F2|The server could not store this just now.|"),
         QStringLiteral("The server could not store this just now."), Red},
        {QStringLiteral("9|#F1|words|"), QStringLiteral("You cannot remove this player, it is owned by a different user."), Red},
    };
    for (const Case& c : cases) {
        Answer(9, c.reply + QStringLiteral("EOF|"));
        EXPECT_EQ(view.lines.back().text, c.line);
        EXPECT_EQ(view.lines.back().color, c.color);
        EXPECT_EQ(lists.ListCount(P), 1);
    }
}

// Reply 7: the record as the window shows it.
TEST_F(CharactersTest, ThePlayerRecordMapsItsFields) {
    // Fields 5 to 26 hold ten times their position, so field 5 is 50, field 6 is 60, field 9 is 90
    // and field 26 is 260. The race, sex and dodge skill follow the user's kill count, then parry
    // 4, a field of 5, iron skin 149, a field of 0, minutes and the hardcore flag.
    auto record = [](const QString& race, const QString& sex, const QString& skill, const QString& minutes,
                     const QString& hardcore, const QString& items) {
        QStringList f = {QStringLiteral("7"), QStringLiteral("#S"), QStringLiteral("Aldric"), QStringLiteral("Tall.")};
        for (int i = 5; i <= 26; ++i) f << QString::number(i * 10);
        f << QStringLiteral("2026-12-15 23:00") << QStringLiteral("wren") << QStringLiteral("4") << QStringLiteral("31")
          << race << sex << skill << QStringLiteral("4") << QStringLiteral("5") << QStringLiteral("149") << QStringLiteral("0")
          << minutes << hardcore;
        return f.join(QLatin1Char('|')) + QLatin1Char('|') + items + QStringLiteral("EOF|");
    };
    auto label = [](const PlayerRecordText& t, const char* name) {
        for (const auto& [n, text] : t.labels)
            if (n == QLatin1String(name)) return text;
        return QStringLiteral("<none>");
    };
    struct Case {
        QString race, sex, skill, minutes, hardcore, items;
        QString wantRace, wantGender, wantDodge, wantTime, wantHardcore;
        QStringList wantItems;
    };
    // Minutes become days, hours and minutes: 1500 is 1440 plus 60, so it shows 1 day, 1 hour and
    // 0 minutes, while 59 stays 59 minutes. Only "True" shows HARDCORE, and "true" shows nothing.
    // Sex "0" is Male, and "1" or "x" is Female. Race 9 and dodge 150 show empty text.
    const Case cases[] = {
        {"3", "0", "0", "1500", "True", "2|12|1|1|10|2|1|", mdlPublic::Race_Name(3), "Male", "Novice",
         "1 Days 1 Hours 0 Mins", "HARDCORE", {QStringLiteral("Sturdy Club"), QStringLiteral("Wand")}},
        {"5", "1", "150", "59", "False", "0|", mdlPublic::Race_Name(5), "Female", "", "0 Days 0 Hours 59 Mins", "",
         {QStringLiteral("No Items")}},
        {"9", "x", "5", "0", "true", "0|", "", "Female", "Beginner", "0 Days 0 Hours 0 Mins", "",
         {QStringLiteral("No Items")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items.toStdString());
        Answer(7, record(c.race, c.sex, c.skill, c.minutes, c.hardcore, c.items));
        ASSERT_FALSE(lists.playerRecords.empty()) << view.Texts().join(QLatin1Char('\n')).toStdString();
        const PlayerRecordText& t = lists.playerRecords.back();
        EXPECT_EQ(label(t, "lblName"), QStringLiteral("Aldric"));
        EXPECT_EQ(t.desc, QStringLiteral("Tall."));
        EXPECT_EQ(label(t, "lblStr"), QStringLiteral("50"));
        EXPECT_EQ(label(t, "lblInt"), QStringLiteral("60"));
        EXPECT_EQ(label(t, "lblDex"), QStringLiteral("90"));
        EXPECT_EQ(label(t, "lblSpellEnergy"), QStringLiteral("260"));
        EXPECT_EQ(label(t, "lblUpdated"), QStringLiteral("2026-12-15 23:00"));
        EXPECT_EQ(label(t, "lblUser"), QStringLiteral("wren"));
        EXPECT_EQ(label(t, "lblRanking"), QStringLiteral("4"));
        EXPECT_EQ(label(t, "lblKills"), QStringLiteral("31"));
        EXPECT_EQ(label(t, "lblRace"), c.wantRace);
        EXPECT_EQ(label(t, "lblGender"), c.wantGender);
        EXPECT_EQ(label(t, "lblDodge"), c.wantDodge);
        EXPECT_EQ(label(t, "lblParry"), mdlPublic::Skill_Rank_Title(4));
        EXPECT_EQ(label(t, "lblIronSkin"), mdlPublic::Skill_Rank_Title(149));
        EXPECT_EQ(label(t, "lblTimePlayed"), c.wantTime);
        EXPECT_EQ(label(t, "lblHardcore"), c.wantHardcore);
        QStringList items = t.inventory;
        items.sort();  // the window keeps its list sorted
        EXPECT_EQ(items, c.wantItems);
        EXPECT_EQ(t.caption, QStringLiteral("Viewing Player Aldric Rank #4"));
    }
    // A failed record shows the server's words in red and adds no record, so the three from the
    // loop remain.
    Answer(7, QStringLiteral("7|#F|No such player.|EOF|"));
    EXPECT_EQ(view.lines.back().text, QStringLiteral("No such player."));
    EXPECT_EQ(view.lines.back().color, Red);
    EXPECT_EQ(lists.playerRecords.size(), 3u);
}

TEST_F(CharactersTest, TheUserRecordInItsTwoFormsAndTheOwnRecord) {
    auto label = [](const UserRecordText& t, const char* name) {
        for (const auto& [n, text] : t.labels)
            if (n == QLatin1String(name)) return text;
        return QStringLiteral("<none>");
    };
    // Form "#S1" shows every field and then the user's players as a count followed by name, id and
    // level. Here that is one entry with data 12 and level 7.
    Answer(11, QStringLiteral("11|#S1|wren|w@x.org|Wren Ash|31|Keeps bees.|True|2026-12-15|1|Aldric|12|7|EOF|"));
    ASSERT_EQ(lists.userRecords.size(), 1u);
    UserRecordText t = lists.userRecords.back();
    EXPECT_EQ(label(t, "lblUser"), QStringLiteral("wren"));
    EXPECT_EQ(label(t, "lblName"), QStringLiteral("Wren Ash"));
    EXPECT_EQ(label(t, "lblEmail"), QStringLiteral("w@x.org"));
    EXPECT_EQ(label(t, "lblAge"), QStringLiteral("31"));
    EXPECT_EQ(label(t, "lblLogin"), QStringLiteral("2026-12-15"));
    EXPECT_EQ(t.bio, QStringLiteral("Keeps bees."));
    ASSERT_TRUE(t.fillList);
    ASSERT_EQ(t.players.size(), 1u);
    EXPECT_EQ(t.players[0].first, QStringLiteral("Player Name: Aldric     Level: 7"));
    EXPECT_EQ(t.players[0].second, 12);

    // Form "#S2" hides every personal field. With a count of 0 it fills an empty list, and the red
    // line says the user has no players.
    Answer(11, QStringLiteral("11|#S2|ash|0|EOF|"));
    t = lists.userRecords.back();
    EXPECT_EQ(label(t, "lblUser"), QStringLiteral("ash"));
    for (const char* l : {"lblName", "lblEmail", "lblAge", "lblLogin"}) EXPECT_EQ(label(t, l), QStringLiteral("Hidden"));
    EXPECT_EQ(t.bio, QStringLiteral("Hidden"));
    EXPECT_TRUE(t.fillList);
    EXPECT_TRUE(t.players.empty());
    EXPECT_EQ(view.lines.back().text, QStringLiteral("This user has no Players uploaded."));
    EXPECT_EQ(view.lines.back().color, Red);

    // A failed user record shows its fixed line and adds no record.
    Answer(11, QStringLiteral("11|#F|EOF|"));
    EXPECT_EQ(view.lines.back().text, QStringLiteral("Error in databse, could not find your username."));
    EXPECT_EQ(lists.userRecords.size(), 2u);

    // The own record keeps the list the window shows.
    Answer(4, QStringLiteral("4|#S|wren|w@x.org|Wren Ash|31|True|Keeps bees.||2026-12-15|EOF|"));
    t = lists.userRecords.back();
    EXPECT_FALSE(t.fillList);
    EXPECT_EQ(label(t, "lblName"), QStringLiteral("Wren Ash"));
    EXPECT_EQ(label(t, "lblLogin"), QStringLiteral("2026-12-15"));
    EXPECT_EQ(t.bio, QStringLiteral("Keeps bees."));
    Answer(4, QStringLiteral("4|#F|EOF|"));
    EXPECT_EQ(view.lines.back().text, QStringLiteral("Error in databse, could not find you username."));
}

TEST_F(CharactersTest, TheRecordWindowsButtonsAskForTheirRecords) {
    // With no player chosen, nothing is sent and the view asks for a selection. With an id, it
    // sends request 7 for that player.
    Characters().Record_View_Player(std::nullopt);
    EXPECT_TRUE(socket.sent.empty());
    EXPECT_EQ(view.lines.back().text, QStringLiteral("Please select a player."));
    Characters().Record_View_Player(12);
    EXPECT_EQ(LastSent(), QStringLiteral("7|12|EOF|"));
    // The user record is asked for by name with code 11.
    Characters().Record_View_User(QStringLiteral("wren"));
    EXPECT_EQ(LastSent(), QStringLiteral("11|wren|EOF|"));
}

}  // namespace
