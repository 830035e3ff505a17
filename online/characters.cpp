/*
 * Drives the online characters page. Button handlers send requests through Online().Send_Request,
 * and InstallReplies binds each reply code to a handler here. A handler checks the reply's marker
 * field, makes sure a count fits the fields present, and then fills a list or a record view. One
 * shared CharactersCore is reached through Characters(), and Reset drops its view and any pending
 * transfer. All five list replies go through one table-driven filler. Upload sends the current
 * character as a flat field list and stores the online id the server returns.
 */
#include "online/characters.h"

#include "datastore/bmdb.h"
#include "model/globals.h"
#include "model/item.h"
#include "model/leadingnumber.h"
#include "model/msgbox.h"
#include "model/player.h"
#include "model/ruletables.h"
#include "model/spell.h"
#include "online/replynumbers.h"
#include "online/uploadcore.h"
#include "online/uploadview.h"
#include "protocol/codes.h"

#include <cmath>
#include <optional>

namespace codes = wire::codes;

using online::Green;
using online::Red;
using online::White;
using online::Yellow;
using replynumbers::Need;

namespace {
const QString kPlayers = QStringLiteral("lstPlayers");
const QString kUsers = QStringLiteral("lstUsers");
const QString kProcessing = QStringLiteral("PROCESSING, PLEASE WAIT...");
const QString kSelectPlayer = QStringLiteral("Please select a player.");
const QString kNoUser = QStringLiteral("Error in databse, could not find your username.");

QString N(qint64 v) { return QString::number(v); }

// Both helpers read only the leading number of field n, so trailing text in the field is ignored.
Int16 Count16(const wire::Fields& r, int n) { return num::CInt(mdlPublic::LeadingValue(Need(r, n))); }
Int32 Number32(const wire::Fields& r, int n) { return num::CLng(mdlPublic::LeadingValue(Need(r, n))); }

// The count in field n of a reply: refused below 0.
Int16 EntryCount(const wire::Fields& r, int n) {
    // A negative count is refused here. If it got through, the fill loops would silently show
    // nothing and NeedFields would check against a meaningless last field.
    const Int16 count = Count16(r, n);
    if (count < 0) throw replynumbers::BadField(r, n, QStringLiteral("the count %1 is below 0").arg(count));
    return count;
}

// A count the reply cannot hold is refused before anything is shown.
void NeedFields(const wire::Fields& r, int last) {
    // Need is called only when the last field is past the end. Example: 5 player entries of stride
    // 3 need field 18, so a reply with 12 fields is refused before anything is shown.
    if (last > r.Count()) Need(r, last);
}
}  // namespace

CharactersCore& Characters() {
    // This is a function-local static, made on first call, so every caller shares one core.
    static CharactersCore core;
    return core;
}

void ResetCharacters() { Characters().Reset(); }

void CharactersCore::Reset() {
    view_ = nullptr;
    pendingTransfer_.reset();
}

void CharactersCore::Print(const QString& text, Int32 color) {
    // Without a view, status text is dropped silently.
    if (Online().View()) Online().View()->PrintStatus(text, color);
}

// --- the upload record -------------------------------------------------------

QStringList chars::UploadCharacterRecord(clsPlayer& p) {
    // Layout: 42 fixed fields from OnlineID to Hardcore, then the inventory count followed by four
    // fields per item, then the spell count followed by SpellNum and Level for each spell.
    QStringList f;
    f << N(p.OnlineID()) << p.PlayerName() << p.PlayerDesc() << N(p.Stren()) << N(p.Intel()) << N(p.Wisdom())
      << N(p.Con()) << N(p.Dex()) << N(p.Hitpoints()) << N(p.Mana()) << N(p.HitPointsMax()) << N(p.ManaMax())
      << N(p.Level()) << N(p.Exp()) << N(p.Gold()) << N(p.BankGold()) << N(p.HP_Regen()) << N(p.Attack_Speed())
      << N(p.Mana_Regen()) << N(p.DUNGEON()) << N(p.Drunk()) << N(p.Deaths()) << N(p.Wimpy()) << N(p.Donations())
      << N(p.Mantra1Max()) << N(p.Mantra2Max()) << N(p.Mantra3Max()) << N(p.Mantra4Max()) << N(p.Mantra5Max())
      << N(p.GuildExp()) << N(p.Spell_Energy()) << N(p.GuildExpGained()) << N(p.Kills()) << N(p.Race())
      << N(p.Sex()) << N(p.Dodge()) << N(p.Parry()) << N(p.CriticalStrike()) << N(p.IronSkin())
      << N(p.IronBreaker()) << N(p.Time()) << (p.Hardcore() ? QStringLiteral("True") : QStringLiteral("False"));
    f << N(p.Inventory_Count());
    if (p.Inventory_Count() > 0)
        for (const auto& item : p.Get_All_Inventory_Item()) {
            // A null inventory entry adds no fields.
            if (!item) continue;
            f << N(item->TypeNum()) << N(item->PrefixNum()) << N(item->SuffixNum()) << N(item->Use_Charge());
        }
    const int spells = p.Spells()->Count();
    f << N(spells);
    for (int i = 1; i <= spells; ++i) {
        // Spells::Item(position) is 1-based, matching the loop.
        const auto s = p.Spells()->Item(i);
        f << N(s->SpellNum()) << N(s->Level());
    }
    return f;
}

QString chars::PlayerEntry(const QString& name, const QString& level, bool withLead) {
    // Example: ("Bob", "12", true) gives "Player Name: Bob     Level: 12". Without the lead it
    // starts at the name.
    return (withLead ? QStringLiteral("Player Name: ") : QString()) + name + QStringLiteral("     Level: ") + level;
}

bool CharactersCore::Send_Character(int code) {
    // Send_Request refuses a record it cannot frame and a closed connection,
    // each with its own line; the pages then stay open.
    if (!Online().Send_Request(code, chars::UploadCharacterRecord(*CurrentPlayer()))) return false;
    // The processing line and the frame lock come only after a successful send, so a refused send
    // leaves the page usable.
    ShowProcessing();
    return true;
}

void CharactersCore::ShowProcessing() {
    Print(kProcessing, Green);
    if (Online().View()) Online().View()->Lock_Frame(true);
}

// --- upload ------------------------------------------------------------------

void CharactersCore::cmdUpload_Click() {
    if (Online().RefuseWithoutCharacter(QStringLiteral("upload it")) || RefuseUnsettled()) return;
    if (!Send_Character(codes::kUploadCharacter)) return;
    // If the server never answers, the frame is unlocked here, because Reply_Upload_Player, which
    // would otherwise unlock it, never runs.
    Online().AwaitAnswer(codes::kUploadCharacter, [this](UploadCore::Missing) {
        Print(QStringLiteral("The online server did not answer the upload: it is not known whether the character "
                             "was stored there. Upload it again later."),
              Red);
        if (Online().View()) Online().View()->Lock_Frame(false);
    });
}

void CharactersCore::Reply_Upload_Player(const wire::Fields& r) {
    const QString marker = r.Text(2);
    // "#F" prints the server's own text from field 3. Any other marker besides "#S" only unlocks
    // the frame.
    if (marker == QLatin1String("#F")) {
        Print(r.Text(3), Red);
    } else if (marker == QLatin1String("#S")) {
        // Only a real online id may replace the character's: without one the
        // success line would be a lie and the next upload a new character.
        const std::optional<double> lead = mdlPublic::LeadingNumber(r.Text(3));
        // A leading number such as 57 is rounded to the nearest whole. Zero, a negative value or
        // anything above the 32-bit maximum is refused below.
        const double rounded = lead ? std::nearbyint(*lead) : 0.0;
        if (!lead || !(rounded >= 1.0 && rounded <= 2147483647.0)) {
            Print(QStringLiteral("The server's answer to the upload holds no online id: nothing was changed."), Red);
            if (Online().View()) Online().View()->Lock_Frame(false);
            return;
        }
        const Int32 id = num::CLng(rounded);
        CurrentPlayer()->SetOnlineID(id);
        // The new id is written to the local database too, when one is open.
        if (GameDB) GameDB->Player_Update(CurrentPlayer());
        Print(QStringLiteral("New Player has been added to the Online Database"), Green);
    }
    if (Online().View()) Online().View()->Lock_Frame(false);
}

// --- the trading post ----------------------------------------------------------

void CharactersCore::cmdShop_Click() {
    // A character whose transfer is not settled may be on the server
    // already: what it sold here would then be had twice.
    if (Online().RefuseWithoutCharacter(QStringLiteral("trade at the Online Trade Arena")) || RefuseUnsettled(true))
        return;
    if (Online().View()) Online().View()->Set_Buttons(5);
}

// --- lists ---------------------------------------------------------------------

void CharactersCore::cmdTopPlayers_Click() { Online().Send_Request(codes::kTopPlayers, {}); }
// Sent as the only field, under the same code as the plain top list, so the same list handler
// shows the reply.
void CharactersCore::cmdTopHC_Click() { Online().Send_Request(codes::kTopPlayers, {QStringLiteral("#HC")}); }
void CharactersCore::cmdPlayerView_Click() { Online().Send_Request(codes::kUserCharacters, {}); }
void CharactersCore::cmdUsersOnline_Click() {
    // The list is cleared before the request because Fill_List only appends entries.
    if (view_) view_->ClearList(kUsers);
    Online().Send_Request(codes::kUsersOnline, {});
}

// A search by the text of its box; an empty box sends nothing.
void CharactersCore::Search(const QString& box, const QString& prompt, const QString& list, int code) {
    // With no view the text is empty, so the prompt is printed and nothing is sent.
    const QString text = Online().View() ? Online().View()->Text(box) : QString();
    if (text.isEmpty()) {
        Print(prompt, White);
        return;
    }
    if (view_) view_->ClearList(list);
    Online().Send_Request(code, {text});
}

void CharactersCore::cmdSearchUser_Click() {
    Search(QStringLiteral("txtSearchUser"),
           QStringLiteral("You must have type in the name of the user or a partial spelling."), kUsers, codes::kSearchUsers);
}

void CharactersCore::cmSearchPlayer_Click() {
    Search(QStringLiteral("txtSearchPlayer"),
           QStringLiteral("You must type in the name of the Player or a partial spelling."), kPlayers, codes::kSearchPlayers);
}

namespace {
// The shape of a list reply: its code, the list it fills, its lines, and
// how many fields each entry takes and how they are shown.
struct ListReply {
    int code;
    const char* list;
    const char* failure;
    const char* status;
    const char* title;  // nullptr: the page stays as it is
    bool players;       // name, id, level triples; else one name per entry
    int stride;         // fields per entry
    bool lead;          // "Player Name: " before the name
};
// Player lists are name, id, level triples. Users online take two fields per entry, but only the
// first is shown.
const ListReply kListReplies[] = {
    {codes::kUserCharacters, "lstPlayers", "There are no Players in the online database for the currently logged user.",
     " Player(s) Found. 10 Maximum.", "Players for Current User", true, 3, true},
    {codes::kTopPlayers, "lstPlayers", "There are no Players in the online database.", " Player(s) Found. 50 Maximum",
     "Top 50 Player Listing", true, 3, true},
    {codes::kSearchPlayers, "lstPlayers", "Search did not find any Players with that name.", " Player(s) Found. 50 Maximum.", nullptr,
     true, 3, false},
    {codes::kSearchUsers, "lstUsers", "No Users were found.", " User(s) Found. 50 Maximum.", nullptr, false, 1, false},
    {codes::kUsersOnline, "lstUsers", "No Users were found.", " User(s) Found. 50 Maximum.", nullptr, false, 2, false},
};
}  // namespace

void CharactersCore::Fill_List(const wire::Fields& r, int code) {
    const ListReply* shape = nullptr;
    for (const ListReply& l : kListReplies)
        if (l.code == code) shape = &l;
    // A code missing from the table is ignored.
    if (!shape) return;
    IUploadView* page = Online().View();
    if (r.Text(2) != QLatin1String("#S")) {
        Print(QString::fromLatin1(shape->failure), Red);
        // Even on failure, the own-characters reply still switches the buttons.
        if (code == codes::kUserCharacters && page) page->Set_Buttons(6);
        return;
    }
    const Int16 n = EntryCount(r, 3);
    // Example: 2 player entries of stride 3 need fields up to 9, with entries starting at fields 4
    // and 7.
    NeedFields(r, 3 + shape->stride * n);
    Print(N(n) + QString::fromLatin1(shape->status), Yellow);
    if (shape->title) {
        if (view_) view_->SetPlayersCaption(QString::fromLatin1(shape->title));
        if (page) page->Set_Buttons(6);
    }
    if (!view_) return;
    const QString list = QString::fromLatin1(shape->list);
    for (int i = 1; i <= n; ++i) {
        const int at = 4 + shape->stride * (i - 1);
        if (shape->players)
            view_->AddListEntry(list, chars::PlayerEntry(r.Text(at), r.Text(at + 2), shape->lead), Number32(r, at + 1));
        else
            view_->AddListEntry(list, r.Text(at), 0);
    }
    // The first entry is selected so View and Remove have a target without an extra click.
    if (view_->ListCount(list) > 0) view_->SetListIndex(list, 0);
}

void CharactersCore::Reply_User_Players(const wire::Fields& r) { Fill_List(r, codes::kUserCharacters); }
void CharactersCore::Reply_Top_Players(const wire::Fields& r) { Fill_List(r, codes::kTopPlayers); }
void CharactersCore::Reply_Search_Players(const wire::Fields& r) { Fill_List(r, codes::kSearchPlayers); }
void CharactersCore::Reply_Search_Users(const wire::Fields& r) { Fill_List(r, codes::kSearchUsers); }
void CharactersCore::Reply_Users_Online(const wire::Fields& r) { Fill_List(r, codes::kUsersOnline); }

// --- removal -------------------------------------------------------------------

void CharactersCore::cmdRemovePlayer_Click() {
    if (!view_ || view_->ListIndex(kPlayers) < 0) {
        Print(kSelectPlayer, White);
        return;
    }
    if (MsgBox(QStringLiteral("Do you wish to remove this character from the Online Database?"), box::Buttons::YesNo) !=
        box::Answer::Yes)
        return;
    // Read when the box closes: replies handled meanwhile may have changed the list.
    const int index = view_ ? view_->ListIndex(kPlayers) : -1;
    if (index < 0) return;
    // The selected entry's data is the character's online id.
    Online().Send_Request(codes::kRemovePlayer, {N(view_->ListData(kPlayers, index))});
}

void CharactersCore::Reply_Remove_Player(const wire::Fields& r) {
    const QString marker = r.Text(2);
    if (marker == QLatin1String("#S")) {
        const Int32 id = Number32(r, 3);
        Print(QStringLiteral("Player has been removed."), Green);
        // The entry of the removed id, whatever is selected now.
        if (view_)
            for (int i = view_->ListCount(kPlayers) - 1; i >= 0; --i)
                if (view_->ListData(kPlayers, i) == id) {
                    view_->RemoveListEntry(kPlayers, i);
                    break;
                }
        // With no local database this counts as not cleared, so the "cannot be found" line is
        // printed.
        const bool cleared = GameDB && GameDB->Reset_OnlineID(id);
        // The loaded character forgets it too, or its next save writes it back.
        if (CurrentPlayer() && id != 0 && CurrentPlayer()->OnlineID() == id) CurrentPlayer()->SetOnlineID(0);
        Print(cleared ? QStringLiteral("Local Player Updated.") : QStringLiteral("Local Player cannot be found."),
              Green);
    } else if (marker == QLatin1String("#F1")) {
        Print(QStringLiteral("You cannot remove this player, it is owned by a different user."), Red);
    } else if (marker == QLatin1String("#F2")) {
        // The server's stated cause is printed when it gives one, otherwise the fixed text. Other
        // markers print nothing.
        Print(wire::RefusalCause(r).value_or(QStringLiteral("Error in Database, player cannot be found.")), Red);
    }
}

// --- records -------------------------------------------------------------------

void CharactersCore::cmdViewUserInfo_Click() { Online().Send_Request(codes::kOwnUserInfo, {}); }

void CharactersCore::cmdViewPlayer_Click() {
    const int index = view_ ? view_->ListIndex(kPlayers) : -1;
    // No selection becomes nullopt, which Record_View_Player answers with the select prompt.
    Record_View_Player(index < 0 ? std::nullopt : std::optional<Int32>(view_->ListData(kPlayers, index)));
}

void CharactersCore::Record_View_Player(std::optional<Int32> onlineId) {
    if (!onlineId) {
        Print(kSelectPlayer, White);
        return;
    }
    Online().Send_Request(codes::kPlayerRecord, {N(*onlineId)});
}

void CharactersCore::cmdViewUser_Click() {
    const int index = view_ ? view_->ListIndex(kUsers) : -1;
    if (index < 0) {
        Print(QStringLiteral("Please select a User."), White);
        return;
    }
    // The entry's text is the user name sent to the server.
    Record_View_User(view_->ListText(kUsers, index));
}

void CharactersCore::Record_View_User(const QString& userName) { Online().Send_Request(codes::kViewUser, {userName}); }

void CharactersCore::Reply_Player_Record(const wire::Fields& r) {
    // Layout: name 3, description 4, stats 5–30 (ranking at 29), race 31, gender 32, skills 33–37,
    // minutes played 38, hardcore 39, item count 40, then item triples from 41.
    if (r.Text(2) != QLatin1String("#S")) {
        Print(r.Text(3), Red);
        return;
    }
    // Field 40 must exist before the item count can be read from it.
    NeedFields(r, 40);
    const Int16 items = EntryCount(r, 40);
    // Example: 2 items need fields up to 46.
    NeedFields(r, 40 + 3 * items);
    PlayerRecordText t;
    auto label = [&](const char* name, const QString& text) { t.labels.emplace_back(QString::fromLatin1(name), text); };
    label("lblName", r.Text(3));
    t.desc = r.Text(4);
    const char* const stats[] = {"lblStr", "lblInt", "lblWis", "lblCon", "lblDex", "lblHP", "lblMana",
                                 "lblHPMax", "lblManaMax", "lblLevel", "lblExp", "lblGold", "lblBankGold",
                                 "lblDeaths", "lblDonations", "lblMantra1", "lblMantra2", "lblMantra3",
                                 "lblMantra4", "lblMantra5", "lblGuildExp", "lblSpellEnergy", "lblUpdated",
                                 "lblUser", "lblRanking", "lblKills"};
    int at = 5;
    for (const char* s : stats) label(s, r.Text(at++));
    label("lblRace", mdlPublic::Race_Name(Count16(r, 31)));
    // "0" shows Male and any other text shows Female. The hardcore label stays empty unless the
    // field is exactly "True".
    label("lblGender", r.Text(32) == QLatin1String("0") ? QStringLiteral("Male") : QStringLiteral("Female"));
    const char* const skills[] = {"lblDodge", "lblParry", "lblCriticalStrike", "lblIronSkin", "lblIronBreaker"};
    at = 33;
    for (const char* s : skills) label(s, mdlPublic::Skill_Rank_Title(Count16(r, at++)));
    label("lblTimePlayed", mdlPublic::Format_Play_Time(Number32(r, 38)));
    label("lblHardcore", r.Text(39) == QLatin1String("True") ? QStringLiteral("HARDCORE") : QString());
    if (items == 0) t.inventory << QStringLiteral("No Items");
    for (int i = 1; i <= items; ++i) {
        const int f = 41 + 3 * (i - 1);
        const Int32 type = Number32(r, f), prefix = Number32(r, f + 1), suffix = Number32(r, f + 2);
        // Item names come from the local database and are empty text without one.
        t.inventory << (GameDB ? GameDB->Item_Get_Name(type, prefix, suffix) : QString());
    }
    t.caption = QStringLiteral("Viewing Player ") + r.Text(3) + QStringLiteral(" Rank #") + r.Text(29);
    if (view_) view_->ShowPlayerRecord(t);
}

void CharactersCore::Reply_View_User(const wire::Fields& r) {
    const QString marker = r.Text(2);
    UserRecordText t;
    auto label = [&](const char* name, const QString& text) { t.labels.emplace_back(QString::fromLatin1(name), text); };
    int first = 0;
    Int16 n = 0;
    // "#S1" carries the full record. "#S2" carries only the user name, with the other labels shown
    // as Hidden. Any other marker is treated as an unknown user.
    if (marker == QLatin1String("#S1")) {
        NeedFields(r, 10);
        label("lblUser", r.Text(3));
        label("lblName", r.Text(5));
        label("lblEmail", r.Text(4));
        label("lblAge", r.Text(6));
        label("lblLogin", r.Text(9));
        t.bio = r.Text(7);
        n = EntryCount(r, 10);
        first = 11;
    } else if (marker == QLatin1String("#S2")) {
        NeedFields(r, 4);
        label("lblUser", r.Text(3));
        for (const char* l : {"lblName", "lblEmail", "lblAge", "lblLogin"}) label(l, QStringLiteral("Hidden"));
        t.bio = QStringLiteral("Hidden");
        n = EntryCount(r, 4);
        first = 5;
    } else {
        Print(kNoUser, Red);
        return;
    }
    // Example: "#S1" with 2 players gives first 11 and needs fields up to 16.
    NeedFields(r, first - 1 + 3 * n);
    t.fillList = true;
    for (int i = 0; i < n; ++i) {
        const int at = first + 3 * i;
        t.players.emplace_back(chars::PlayerEntry(r.Text(at), r.Text(at + 2)), Number32(r, at + 1));
    }
    if (view_) view_->ShowUserRecord(t);
    // The record is still shown when it has no players, and the notice follows it.
    if (n == 0) Print(QStringLiteral("This user has no Players uploaded."), Red);
}

void CharactersCore::Reply_Own_User_Info(const wire::Fields& r) {
    if (r.Text(2) != QLatin1String("#S")) {
        Print(QStringLiteral("Error in databse, could not find you username."), Red);
        return;
    }
    UserRecordText t;
    t.labels = {{QStringLiteral("lblUser"), r.Text(3)},
                {QStringLiteral("lblName"), r.Text(5)},
                {QStringLiteral("lblEmail"), r.Text(4)},
                {QStringLiteral("lblAge"), r.Text(6)},
                {QStringLiteral("lblLogin"), r.Text(10)}};
    t.bio = r.Text(8);
    if (view_) view_->ShowUserRecord(t);
}

void CharactersCore::InstallReplies() {
    UploadCore& o = Online();
    // bind wraps each member function so the reply table can call it on this core.
    auto bind = [&o, this](int code, void (CharactersCore::*fn)(const wire::Fields&)) {
        o.SetReplyHandler(code, [this, fn](const wire::Fields& r) { (this->*fn)(r); });
    };
    bind(codes::kUploadCharacter, &CharactersCore::Reply_Upload_Player);
    bind(codes::kOwnUserInfo, &CharactersCore::Reply_Own_User_Info);
    bind(codes::kUserCharacters, &CharactersCore::Reply_User_Players);
    bind(codes::kPlayerRecord, &CharactersCore::Reply_Player_Record);
    bind(codes::kTopPlayers, &CharactersCore::Reply_Top_Players);
    bind(codes::kRemovePlayer, &CharactersCore::Reply_Remove_Player);
    bind(codes::kSearchUsers, &CharactersCore::Reply_Search_Users);
    bind(codes::kViewUser, &CharactersCore::Reply_View_User);
    bind(codes::kSearchPlayers, &CharactersCore::Reply_Search_Players);
    bind(codes::kUsersOnline, &CharactersCore::Reply_Users_Online);
    bind(codes::kTransferUpload, &CharactersCore::Reply_Transfer_Upload);
    bind(codes::kTransferCheck, &CharactersCore::Reply_Transfer_Check);
    bind(codes::kTransferRetrieve, &CharactersCore::Reply_Transfer_Retrieve);
    bind(codes::kTransferStatus, &CharactersCore::ReplyTransferStatus);
    bind(codes::kTransferRetrieveKept, &CharactersCore::ReplyRetrieveKept);
    bind(codes::kTransferConfirm, &CharactersCore::ReplyTransferConfirm);
    // The first hook settles pending transfers and the second reports a transfer that went
    // unanswered.
    o.SetSessionHooks([this] { SettleTransfers(); }, [this] { TransferUnanswered(); });
}
