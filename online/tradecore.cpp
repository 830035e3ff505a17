#include "online/tradecore.h"

#include "datastore/bmdb.h"
#include "model/bmerror.h"
#include "model/gamerules.h"
#include "model/item.h"
#include "model/msgbox.h"
#include "model/player.h"
#include "model/purse.h"
#include "model/ruletables.h"
#include "model/leadingnumber.h"
#include "online/replynumbers.h"
#include "online/uploadcore.h"
#include "protocol/codes.h"

#include <algorithm>
#include <utility>

namespace codes = wire::codes;

using namespace online;
using replynumbers::Field16;
using replynumbers::Field32;

namespace {
const QString CRLF = QStringLiteral("\r\n");
const QString kNotUploaded = QStringLiteral(
    "This player has not been uploaded into the online database. You must do so before using this option.");

clsBMDB& Db() {
    if (!GameDB) throw BMError::ObjectVariableNotSet();
    return *GameDB;
}
const std::shared_ptr<clsPlayer>& Player() { return CurrentPlayer(); }
QString Id() { return QString::number(Player()->OnlineID()); }
// The request an answer settles: the oldest still waiting, or a blank one
// when an answer comes that nothing here asked for.
template <class T>
T Take_Oldest(std::deque<T>& waiting) {
    if (waiting.empty()) return T{};
    T oldest = waiting.front();
    waiting.pop_front();
    return oldest;
}
}  // namespace

TradeCore& Trade() {
    static TradeCore core;
    return core;
}

void ResetTrade() { Trade().Reset(); }

TradeCore::TradeCore() : TempItem(std::make_shared<clsItem>()) {}

void TradeCore::Reset() {
    TempItem = std::make_shared<clsItem>();
    MyItemsCount = WeaponsCount = ArmorCount = 0;
    MyItems.clear();
    Weapons.clear();
    Armor.clear();
    WeaponPage = ArmorPage = 1;
    view_ = nullptr;
    offers_.clear();
    purchases_.clear();
    reclaims_.clear();
    delivered_.clear();
    settle_ = false;
    knownListings_.reset();
    listingAsks_.clear();
    salesSent_ = 0;
    waitingSale_.reset();
}

void TradeCore::InstallHandlers() {
    UploadCore& o = Online();
    o.SetReplyHandler(codes::kTradeSubmit, [this](const wire::Fields& r) { Reply_Trade_Submit(r); });
    o.SetReplyHandler(codes::kTradeOwnListings, [this](const wire::Fields& r) { Reply_Trade_My_Items(r); });
    o.SetReplyHandler(codes::kTradeWeapons, [this](const wire::Fields& r) { Reply_Trade_Weapons(r); });
    o.SetReplyHandler(codes::kTradeArmor, [this](const wire::Fields& r) { Reply_Trade_Armor(r); });
    o.SetReplyHandler(codes::kTradeReclaim, [this](const wire::Fields& r) { Reply_Trade_Reclaim(r); });
    o.SetReplyHandler(codes::kTradeBuy, [this](const wire::Fields& r) { Reply_Trade_Buy(r); });
}

void TradeCore::PrintStatus(const QString& text, Int32 color) {
    if (view_) view_->PrintStatus(text, color);
}

bool TradeCore::Save() { return Db().Player_Update(Player()) != -1; }

// --- life cycle ------------------------------------------------------------------

void TradeCore::Form_Load() {
    TempItem = std::make_shared<clsItem>();
    MyItemsCount = WeaponsCount = ArmorCount = 0;
    WeaponPage = ArmorPage = 1;
    if (!view_) return;
    view_->SetText(QStringLiteral("lblWeaponPage"), QStringLiteral("1"));
    view_->SetText(QStringLiteral("lblArmorPage"), QStringLiteral("1"));
    Refresh_Gold();
    Reload_All();
    Forget_Ended();
    knownListings_.reset();
    waitingSale_.reset();
    // Offers a closed window or an ended program left unanswered are
    // settled by the character's own listings; those still awaited on this
    // connection are left to their answers.
    if (GameDB && !Db().Offered_Items(Player()).empty()) {
        settle_ = true;
        cmdRefresh_MyItems_Click();
    }
    Ask_Again();
}

bool TradeCore::Mine(Int32 playerNum) const { return playerNum == Player()->PlayerNum(); }

void TradeCore::Forget_Ended(int answering) {
    // The server answers a connection's requests of one kind in order, and
    // the online core counts those still awaited on the connection in
    // force: the oldest entries beyond that count went out on one that
    // ended. A sale's item stays on offer in the file, purchases and
    // reclaims wait there as trades: each for its settlement.
    auto live = [answering](int code) {
        return static_cast<std::size_t>(Online().Outstanding(code) + (code == answering ? 1 : 0));
    };
    while (offers_.size() > live(codes::kTradeSubmit)) offers_.pop_front();
    while (purchases_.size() > live(codes::kTradeBuy)) purchases_.pop_front();
    while (reclaims_.size() > live(codes::kTradeReclaim)) reclaims_.pop_front();
    while (listingAsks_.size() > live(codes::kTradeOwnListings)) listingAsks_.pop_front();
}

void TradeCore::Ask_Again() {
    if (!GameDB || !Online().Is_Connected()) return;
    // The loaded character's waiting trades that no request on this
    // connection still awaits; another character's wait for its own visit.
    auto awaited = [](const auto& queue, Int32 row) {
        return std::any_of(queue.begin(), queue.end(), [row](const auto& e) { return e.row == row; });
    };
    const Int32 me = Player()->PlayerNum();
    for (const auto& t : Db().Trades_Waiting(Player())) {
        const bool purchase = t.Kind == codes::kTradeBuy;
        if (purchase ? awaited(purchases_, t.TradeNum) : awaited(reclaims_, t.TradeNum)) continue;
        if (!Online().Send_Request(purchase ? codes::kTradeBuy : codes::kTradeReclaim, {Id(), QString::number(t.ListingID)})) return;
        if (purchase)
            purchases_.push_back({t.Gold, t.BankGold, t.ListingID, me, true, t.TradeNum});
        else
            reclaims_.push_back({t.ListingID, me, true, t.TradeNum});
    }
}

bool TradeCore::Waiting(Int32 kind, Int32 listingID) {
    // The server hands a listing over once; a second request could only be
    // refused, and once the first was settled it would look like the lost
    // answer of a trade that went through.
    for (const auto& t : Db().Trades_Waiting(Player()))
        if (t.Kind == kind && t.ListingID == listingID) {
            PrintStatus(QStringLiteral("This item still waits for the answer to an earlier request."), Red);
            return true;
        }
    return false;
}

TradeCore::Holdings TradeCore::Held() const {
    Holdings h{Player()->Gold(), Player()->BankGold(), {}};
    for (const auto& i : Player()->Get_All_Inventory_Item())
        if (i) h.items.insert(i->ItemNum());
    return h;
}

void TradeCore::Put_Back(const Holdings& before) {
    const auto& p = Player();
    p->SetGold(before.gold);
    p->SetBankGold(before.bank);
    for (const auto& i : p->Get_All_Inventory_Item())
        if (i && !before.items.count(i->ItemNum())) p->Remove_Inventory_Item(i->ItemNum());
    Refresh_Gold();
    Reload_All();
}

bool TradeCore::Settle(Int32 row, const std::function<bool()>& change) {
    // An answer no request of this program awaits has no waiting trade.
    if (row == 0) return !change || change();
    const Holdings before = Held();
    if (Db().Trade_Settle(Player(), row, change)) return true;
    Put_Back(before);
    PrintStatus(QStringLiteral("The answer could not be stored; it is asked for again at the next visit."), Red);
    return false;
}

void TradeCore::Form_Unload() {
    // A pending sale stays on offer in the data file: its answer, or the
    // next opening, decides whether the item comes back.
    view_ = nullptr;
    waitingSale_.reset();
    Chat().SetTradeLog(nullptr);
}

// --- listings --------------------------------------------------------------------

void TradeCore::Create(std::vector<TradeListing>& list, Int16& count, Int16 n) {
    count = n;
    if (n > 0) list.assign(static_cast<std::size_t>(n) + 1, TradeListing{});
}

void TradeCore::Build_Items(Int16 Selection) {
    std::vector<TradeListing>* list = Selection == 1 ? &MyItems : Selection == 2 ? &Weapons : Selection == 3 ? &Armor : nullptr;
    if (!list) return;
    const Int16 count = Selection == 1 ? MyItemsCount : Selection == 2 ? WeaponsCount : ArmorCount;
    for (Int16 i = 1; i <= count; ++i) {
        TradeListing& e = (*list)[static_cast<std::size_t>(i)];
        std::shared_ptr<clsItem> item = Db().Item_Make(e.TypeNum, e.SuffixNum, e.PrefixNum);
        if (!item) item = std::make_shared<clsItem>();
        e.LongName = item->LongName();
        e.Level = item->Level();
        e.BaseM = item->BaseM();
        e.Unique = item->Unique();
        e.SuffixDesc = item->SuffixDesc();
        e.PrefixDesc = item->PrefixDesc();
        e.Useable = item->Useable();
        e.CatNum = num::CInt(item->CatNum());
    }
}

void TradeCore::Fill(TradeList which, const std::vector<TradeListing>& list, Int16 count) {
    if (!view_) return;
    view_->ClearList(which);
    if (count == 0) {
        view_->AddLine(which, QStringLiteral("Nothing"), -1);
        return;
    }
    for (Int16 i = 1; i <= count; ++i) {
        const TradeListing& e = list[static_cast<std::size_t>(i)];
        view_->AddLine(which, (e.Sold != QLatin1String("#NS") ? QStringLiteral("SOLD ") : QString()) + e.LongName, i);
    }
}

void TradeCore::Reply_Listings(const wire::Fields& r, Int16 selection) {
    static const char* const kNone[] = {"", "No Items were found.", "No Weapons were found.", "No Armor was found."};
    std::vector<TradeListing>& list = selection == 1 ? MyItems : selection == 2 ? Weapons : Armor;
    Int16& count = selection == 1 ? MyItemsCount : selection == 2 ? WeaponsCount : ArmorCount;
    const TradeList which = selection == 1 ? TradeList::MyItems : selection == 2 ? TradeList::Weapons : TradeList::Armor;
    if (r.Text(2) != QLatin1String("#S")) {
        Create(list, count, 0);
        Fill(which, list, count);
        PrintStatus(QString::fromLatin1(kNone[selection]), Red);
        return;
    }
    const Int16 n = Leading_Count(r.Text(3));
    PrintStatus(QString::number(n) + QStringLiteral(" Item(s) Found."), Yellow);
    // Read whole before anything changes: a malformed group leaves the old
    // list as it was.
    const int size = selection == 1 ? 9 : 11;
    std::vector<TradeListing> fresh(static_cast<std::size_t>(std::max<Int16>(n, 0)) + 1);
    for (Int16 i = 1; i <= n; ++i) {
        const int f = 4 + size * (i - 1);
        if (!r.Field(f + size - 1)) throw BMError::TypeMismatch();
        TradeListing& e = fresh[static_cast<std::size_t>(i)];
        e.TypeNum = Field32(r.Text(f));
        e.PrefixNum = Field16(r.Text(f + 1));
        e.SuffixNum = Field16(r.Text(f + 2));
        e.Use_Charge = Field16(r.Text(f + 3));
        e.Amount = Field32(r.Text(f + 4));
        e.Posted = r.Text(f + 5);
        e.ListingID = Field32(r.Text(f + 6));
        e.Sold = r.Text(f + 7);
        e.Notes = r.Text(f + 8);
        if (selection != 1) {
            e.SellerNum = Field32(r.Text(f + 9));
            e.SellerName = r.Text(f + 10);
        }
    }
    count = n;
    if (n > 0) list = std::move(fresh);
    Build_Items(selection);
    Fill(which, list, count);
}

void TradeCore::Reply_Trade_My_Items(const wire::Fields& r) {
    Forget_Ended(codes::kTradeOwnListings);
    const bool settle = std::exchange(settle_, false);
    // Asked before the last sale went out, the list may lack that sale's listing.
    const bool current = !listingAsks_.empty() && listingAsks_.front() == salesSent_;
    if (!listingAsks_.empty()) listingAsks_.pop_front();
    knownListings_.reset();
    const bool listed = r.Text(2) == QLatin1String("#S");
    // A Submit waiting for its list gives up when none is on its way any more.
    const auto giveUp = [this] {
        if (!waitingSale_ || ListingsAskedSinceLastSale()) return;
        waitingSale_.reset();
        PrintStatus(QStringLiteral("Your listings could not be read: nothing was sold."), Red);
        if (view_) view_->SetEnabled(QStringLiteral("cmdSubmit"), true);
    };
    try {
        Reply_Listings(r, 1);
    } catch (...) {
        giveUp();
        throw;
    }
    if (listed && current) {
        std::vector<Int32> known;
        for (Int16 i = 1; i <= MyItemsCount; ++i) known.push_back(MyItems[static_cast<std::size_t>(i)].ListingID);
        knownListings_ = std::move(known);
    }
    // Only a list says which offers are listed: a refusal says nothing of
    // them, and an offer given back while still listed could be sold too.
    // They wait for the next opening.
    if (settle && listed) Settle_Offers();
    if (waitingSale_ && knownListings_) {
        const Sale sale = *std::exchange(waitingSale_, std::nullopt);
        Sell(sale);
        return;
    }
    giveUp();
}
void TradeCore::Reply_Trade_Weapons(const wire::Fields& r) { Reply_Listings(r, 2); }
void TradeCore::Reply_Trade_Armor(const wire::Fields& r) { Reply_Listings(r, 3); }

void TradeCore::Reload_All() {
    if (!view_) return;
    view_->ClearList(TradeList::Inv);
    const auto& p = Player();
    if (p->Inventory_Count() != 0)
        for (const auto& item : p->Get_All_Inventory_Item())
            view_->AddLine(TradeList::Inv,
                           item->LongName() + (item->Equiped() == -1 ? QStringLiteral(" (Equiped)") : QString()),
                           item->ItemNum());
    if (view_->LineCount(TradeList::Inv) == 0) view_->AddLine(TradeList::Inv, QStringLiteral("None"), -1);
}

void TradeCore::Refresh_Gold() {
    if (!view_) return;
    view_->SetText(QStringLiteral("lblGold"), QString::number(Player()->Gold()));
    view_->SetText(QStringLiteral("lblBankGold"), QString::number(Player()->BankGold()));
}

void TradeCore::cmdRefresh_MyItems_Click() {
    if (Online().Send_Request(codes::kTradeOwnListings, {Id()})) listingAsks_.push_back(salesSent_);
}
void TradeCore::cmdRefreshWeapons_Click() { Online().Send_Request(codes::kTradeWeapons, {QString::number(WeaponPage), Id()}); }
void TradeCore::cmdRefreshArmor_Click() { Online().Send_Request(codes::kTradeArmor, {QString::number(ArmorPage), Id()}); }

void TradeCore::Turn_Page(bool weapons, Int16 step) {
    Int16& page = weapons ? WeaponPage : ArmorPage;
    if (step < 0 && page < 2) return;
    page = num::Add16(page, step);
    if (weapons)
        cmdRefreshWeapons_Click();
    else
        cmdRefreshArmor_Click();
    if (view_) view_->SetText(weapons ? QStringLiteral("lblWeaponPage") : QStringLiteral("lblArmorPage"), QString::number(page));
}

// --- information texts -----------------------------------------------------------

namespace {
QString Magic(const QString& prefix, const QString& suffix) {
    const bool p = prefix != QLatin1String("none");
    const bool s = suffix != QLatin1String("none");
    if (!p && !s) return QStringLiteral("No magical effects");
    if (p && s) return prefix + CRLF + suffix;
    return p ? prefix : suffix;
}
// The category, charges, strength and level lines both texts end with.
QString Tail(Int16 catNum, Int16 useable, Int16 charges, Int16 baseM, Int16 level, const QString& categoryName) {
    QString t = CRLF + QStringLiteral("Type: ") + (categoryName.isEmpty() ? QStringLiteral("Unknown") : categoryName);
    if (useable != 0)
        t += CRLF + QStringLiteral("Charges: ") +
             (charges == rules::kUnlimitedCharges ? QStringLiteral("Infinite") : QString::number(charges));
    if (catNum == 1)
        t += QStringLiteral(", Damage: ") + mdlPublic::Power_Word(baseM);
    else if (catNum >= 2 && catNum <= 10)
        t += QStringLiteral(", AC: ") + QString::number(baseM);
    t += CRLF + QStringLiteral("Level: ") +
         (level == rules::kAnyLevel ? QStringLiteral("N/A") : QString::number(level));
    return t;
}
}  // namespace

QString TradeCore::Listing_Info_Text(const TradeListing& l, const QString& categoryName) {
    QString t = l.LongName.isEmpty() ? QString() : l.LongName + CRLF;
    t += QStringLiteral("This item is being sold for ") + QString::number(l.Amount) + QStringLiteral(" gold.") + CRLF;
    t += (l.Unique != 0 || l.TypeNum == 0) ? QStringLiteral("UNIQUE ITEM") : Magic(l.PrefixDesc, l.SuffixDesc);
    return t + Tail(l.CatNum, l.Useable, l.Use_Charge, l.BaseM, l.Level, categoryName);
}

QString TradeCore::Item_Info_Text(const clsItem& item, const QString& categoryName) {
    if (item.ItemNum() == -1) return QStringLiteral("Error retrieving item information.");
    QString t = item.LongName() + CRLF + QStringLiteral("This item is worth ") +
                QString::number(rules::ResalePrice(item.Worth())) + QStringLiteral(" gold") + CRLF;
    if (!item.Desc().isEmpty()) t += item.Desc() + CRLF;
    if (item.Unique() == 0 && item.TypeNum() != 0) t += Magic(item.PrefixDesc(), item.SuffixDesc());
    return t + Tail(num::CInt(item.CatNum()), item.Useable(), item.Use_Charge(), item.BaseM(), item.Level(),
                    categoryName);
}

void TradeCore::Show_Info(const QString& text) {
    if (view_) view_->SetText(QStringLiteral("txtItemInfo"), text);
}

void TradeCore::Show_Listing(TradeList which) {
    if (!view_) return;
    const auto data = view_->SelectedData(which);
    if (!data) return;
    if (*data == -1) {
        Show_Info(QString());
        return;
    }
    const std::vector<TradeListing>& list = which == TradeList::MyItems ? MyItems : which == TradeList::Weapons ? Weapons : Armor;
    if (*data < 1 || static_cast<std::size_t>(*data) >= list.size()) return;
    const TradeListing& e = list[static_cast<std::size_t>(*data)];
    QString info = Listing_Info_Text(e, Db().Get_Category(e.CatNum));
    if (which == TradeList::MyItems) {
        view_->SetText(QStringLiteral("lblMyItemSellPrice"), QString::number(e.Amount));
        view_->SetText(QStringLiteral("lblMyItemPosted"), e.Posted);
        view_->SetText(QStringLiteral("lblMyItemSold"), e.Sold == QLatin1String("#NS") ? QStringLiteral("Not Sold") : e.Sold);
        info += CRLF + e.Notes;
    } else {
        const bool weapons = which == TradeList::Weapons;
        view_->SetText(weapons ? QStringLiteral("lblWeaponPrice") : QStringLiteral("lblArmorPrice"), QString::number(e.Amount));
        view_->SetText(weapons ? QStringLiteral("lblWeaponPosted") : QStringLiteral("lblArmorPosted"), e.Posted);
        info += CRLF + QStringLiteral("Sold By: ") + e.SellerName + CRLF + QStringLiteral("NOTES: ") + e.Notes;
    }
    Show_Info(info);
}

void TradeCore::lstMyItems_Click() { Show_Listing(TradeList::MyItems); }
void TradeCore::lstWeapons_Click() { Show_Listing(TradeList::Weapons); }
void TradeCore::lstArmor_Click() { Show_Listing(TradeList::Armor); }

void TradeCore::lstInv_Click() {
    if (!view_) return;
    const auto data = view_->SelectedData(TradeList::Inv);
    if (!data) return;
    if (*data == -1) {
        Show_Info(QString());
    } else {
        const auto item = Player()->Find_Inventory_Item(*data);
        Show_Info(Item_Info_Text(*item, Db().Get_Category(num::CInt(item->CatNum()))));
        view_->SetText(QStringLiteral("lblMinVal"), QString::number(rules::ResalePrice(item->Worth())));
    }
    view_->SetText(QStringLiteral("txtNotes"), QString());
    view_->SetText(QStringLiteral("txtValue"), QString());
}

// --- selling ---------------------------------------------------------------------

void TradeCore::cmdSubmit_Click() {
    if (!view_) return;
    const QString notes = view_->Text(QStringLiteral("txtNotes"));
    const QString value = view_->Text(QStringLiteral("txtValue"));
    const auto data = view_->SelectedData(TradeList::Inv);
    if (!data) {
        PrintStatus(QStringLiteral("Please Select at Item"), Red);
        return;
    }
    if (*data == -1) {
        PrintStatus(QStringLiteral("There are no items in your inventory."), Red);
        return;
    }
    // Ten digits can pass the largest price the wire takes.
    const double asked = mdlPublic::LeadingValue(value);
    if (asked > 2147483647.0) {
        PrintStatus(QStringLiteral("The price is too high."), Red);
        return;
    }
    const Int32 price = num::CLng(asked);
    const auto item = Player()->Find_Inventory_Item(*data);
    if (item->ItemNum() == -1) {
        PrintStatus(QStringLiteral("Please Select at Item"), Red);
        return;
    }
    // The minimum of the item chosen, whatever the label shows: what the
    // shop would pay for it.
    if (rules::ResalePrice(item->Worth()) > price) {
        PrintStatus(QStringLiteral("You must select a price that is greater then the minimum value."), Green);
        return;
    }
    if (item->Worth() == 0) {
        PrintStatus(QStringLiteral("You cannot submit quest items or corpses."), Green);
        return;
    }
    // Not uploaded, the server would refuse: nothing leaves the character.
    if (Player()->OnlineID() == 0) {
        PrintStatus(kNotUploaded, White);
        return;
    }
    if (!Online().Is_Connected()) {
        PrintStatus(QStringLiteral("Not connected to the server: nothing was sent."), Red);
        return;
    }
    view_->SetEnabled(QStringLiteral("cmdSubmit"), false);
    const Sale sale{*data, price, notes};
    if (knownListings_) {
        Sell(sale);
        return;
    }
    // The sale waits for the own listings as the server holds them now:
    // should its answer be lost, they tell its listing from alike ones.
    waitingSale_ = sale;
    if (!ListingsAskedSinceLastSale()) cmdRefresh_MyItems_Click();
    if (!ListingsAskedSinceLastSale()) {
        waitingSale_.reset();
        PrintStatus(QStringLiteral("Not connected to the server: nothing was sent."), Red);
        view_->SetEnabled(QStringLiteral("cmdSubmit"), true);
        return;
    }
    // The latest ask, which the sale waits for, has the connection's deadline.
    Online().AwaitAnswer(codes::kTradeOwnListings, [this](UploadCore::Missing why) {
        if (why != UploadCore::Missing::Deadline) return;
        // An answer that still comes fills the list; the next sale asks anew.
        for (qint64& ask : listingAsks_) ask = -1;
        if (!waitingSale_) return;
        waitingSale_.reset();
        PrintStatus(QStringLiteral("The online server did not send your listings in time: nothing was sold."), Red);
        if (view_) view_->SetEnabled(QStringLiteral("cmdSubmit"), true);
    });
}

void TradeCore::Sell(const Sale& sale) {
    const auto item = Player()->Find_Inventory_Item(sale.item);
    // A refusal of the file told in its own words (a full disk) is not told again.
    const PlainWordsWatch told;
    if (!knownListings_ || !Remove_From_Inventory(sale.item, *knownListings_)) {
        // Nothing left the character: the sale can be tried again.
        if (!told.Told())
            PrintStatus(QStringLiteral("There error removing item from inventory, submission failed."), Red);
        if (view_) view_->SetEnabled(QStringLiteral("cmdSubmit"), true);
        return;
    }
    TempItem = item;
    Forget_Ended();
    // From here a listing may come of it: the next sale reads the own
    // listings again first.
    knownListings_.reset();
    ++salesSent_;
    if (!Save() ||
        !Online().Send_Request(codes::kTradeSubmit, {Id(), QString::number(item->TypeNum()), QString::number(item->PrefixNum()),
                                    QString::number(item->SuffixNum()), QString::number(item->Use_Charge()),
                                    QString::number(sale.price), QString::number(item->CatNum()), sale.notes})) {
        // Nothing went out: the item is the character's again.
        Return_Offer(item->ItemNum());
        if (view_) view_->SetEnabled(QStringLiteral("cmdSubmit"), true);
        return;
    }
    offers_.push_back(item->ItemNum());
    Online().AwaitAnswer(codes::kTradeSubmit, [this](UploadCore::Missing why) {
        // The connection's end closes the post; its next opening settles the offer.
        if (why != UploadCore::Missing::Deadline) return;
        PrintStatus(QStringLiteral("The online server did not answer the sale in time: the item stays on offer until "
                                   "its answer comes or your next visit to the trading post settles it."),
                    Red);
        if (view_) view_->SetEnabled(QStringLiteral("cmdSubmit"), true);
    });
}

bool TradeCore::Remove_From_Inventory(Int32 ItemNum, const std::vector<Int32>& known) {
    // The row becomes an offer first: until the server answers, the file
    // holds the item exactly once.
    if (Player()->Find_Inventory_Item(ItemNum)->ItemNum() == -1) return false;
    if (!Db().Item_Offer(ItemNum, Player(), known)) return false;
    Player()->Remove_Inventory_Item(ItemNum);
    if (!view_ || !view_->RemoveLineWithData(TradeList::Inv, ItemNum)) return true;
    if (view_->LineCount(TradeList::Inv) == 0) {
        view_->AddLine(TradeList::Inv, QStringLiteral("Nothing"), -1);
        view_->SelectLine(TradeList::Inv, 0);
    }
    return true;
}

void TradeCore::Return_Offer(Int32 ItemNum) {
    // The row, the item carried and the character's save together: a step
    // that fails leaves the item on offer, for a later visit to settle.
    const Holdings before = Held();
    bool back = false;
    {
        clsBMDB::OwnedChange owned(Db());
        if (Db().Item_Offer_Return(ItemNum, Player()))
            if (auto item = Db().Item_Get(ItemNum, Player())) {
                if (Player()->Find_Inventory_Item(ItemNum)->ItemNum() == -1) Player()->Add_Inventory_Item(item, true);
                back = owned.Save(Player());
            }
    }
    if (back)
        Reload_All();
    else
        Put_Back(before);
    if (TempItem->ItemNum() == ItemNum) TempItem = std::make_shared<clsItem>();
}

void TradeCore::Reply_Trade_Submit(const wire::Fields& r) {
    Forget_Ended(codes::kTradeSubmit);
    const Int32 offered = Take_Oldest(offers_);
    const QString marker = r.Text(2);
    if (marker == QLatin1String("#S")) {
        PrintStatus(QStringLiteral("Item is submitted to the online database."), White);
        if (offered) Db().Item_Offer_Close(offered, Player());
        if (TempItem->ItemNum() == offered) TempItem = std::make_shared<clsItem>();
    } else if (marker == QLatin1String("#F1") || marker == QLatin1String("#F2")) {
        PrintStatus(marker == QLatin1String("#F1") ? QStringLiteral("You have reached your limit on sale items.") : kNotUploaded,
                    White);
        if (offered) Return_Offer(offered);
    } else if (const auto cause = wire::RefusalCause(r)) {
        // The server could not serve it: nothing was listed, as the own
        // listings show, and the item comes back by them.
        PrintStatus(*cause, Red);
        settle_ = true;
        cmdRefresh_MyItems_Click();
    }
    // Any other answer leaves the item on offer, for the next opening to settle.
    if (view_) view_->SetEnabled(QStringLiteral("cmdSubmit"), true);
}

void TradeCore::Settle_Offers() {
    // Each offer's listing can only be one of its kind that was not among
    // the listings known when its request went out. Those of the offers
    // whose requests went out later are fewer (each later list knows the
    // earlier listings), so they choose first; each listing is one offer's.
    struct Open {
        clsBMDB::OfferedItem offer;
        std::vector<std::size_t> listings;  // indexes into MyItems, by listing number
    };
    std::vector<Open> open;
    for (const auto& offer : Db().Offered_Items(Player())) {
        if (std::find(offers_.begin(), offers_.end(), offer.ItemNum) != offers_.end()) continue;
        Open o{offer, {}};
        for (Int16 i = 1; i <= MyItemsCount; ++i) {
            const TradeListing& e = MyItems[static_cast<std::size_t>(i)];
            const bool alike = e.TypeNum == offer.TypeNum && e.PrefixNum == offer.PrefixNum &&
                               e.SuffixNum == offer.SuffixNum && e.Use_Charge == offer.Use_Charge;
            const bool before = offer.Known && std::find(offer.KnownListings.begin(), offer.KnownListings.end(),
                                                         e.ListingID) != offer.KnownListings.end();
            if (alike && !before) o.listings.push_back(static_cast<std::size_t>(i));
        }
        open.push_back(std::move(o));
    }
    // An offer made without its known listings (by an older build) is
    // told apart only when no alike listing is left for it: last.
    std::stable_sort(open.begin(), open.end(), [](const Open& a, const Open& b) {
        if (a.offer.Known != b.offer.Known) return a.offer.Known;
        return a.listings.size() < b.listings.size();
    });
    std::vector<bool> used(MyItems.size(), false);
    for (const Open& o : open) {
        const auto free = std::find_if(o.listings.begin(), o.listings.end(), [&used](std::size_t i) { return !used[i]; });
        if (free == o.listings.end()) {
            // No listing is its: it was never listed.
            Return_Offer(o.offer.ItemNum);
        } else if (o.offer.Known) {
            used[*free] = true;
            Db().Item_Offer_Close(o.offer.ItemNum, Player());
        } else {
            PrintStatus(QStringLiteral("An item offered earlier cannot be told apart from your listings of its kind; "
                                       "it stays on offer until a later visit can tell."),
                        White);
        }
    }
}

bool TradeCore::Restore_Item(const std::shared_ptr<clsItem>& NewItem) {
    if (!NewItem) return false;
    const bool pending = NewItem == TempItem || (NewItem->ItemNum() != 0 && NewItem->ItemNum() == TempItem->ItemNum());
    if (pending) {
        Return_Offer(NewItem->ItemNum());
        return true;
    }
    const Int32 n = Db().Item_Update(NewItem, Player());
    if (n == -1) return false;
    // From here the row is the character's: it loads with the character.
    // Not carried and saved with it, it is not delivered (the settlement
    // around it undoes the row).
    auto stored = Db().Item_Get(n, Player());
    if (!stored) return false;
    Player()->Add_Inventory_Item(stored, true);
    if (!Save()) return false;
    Reload_All();
    return true;
}

// --- buying and reclaiming ------------------------------------------------------------

void TradeCore::Buy(TradeList which) {
    if (!view_) return;
    const auto data = view_->SelectedData(which);
    if (!data) {
        PrintStatus(QStringLiteral("Select an Item."), Green);
        return;
    }
    if (*data == -1) {
        PrintStatus(QStringLiteral("There is nothing to buy."), Green);
        return;
    }
    const std::vector<TradeListing>& list = which == TradeList::Weapons ? Weapons : Armor;
    if (*data < 1 || static_cast<std::size_t>(*data) >= list.size()) return;
    const TradeListing& e = list[static_cast<std::size_t>(*data)];
    if (Db().Find_OnlineID(e.SellerNum)) {
        PrintStatus(QStringLiteral("You cannot trade with characters locally."), Green);
        return;
    }
    const auto& p = Player();
    if (p->OnlineID() == 0) {
        PrintStatus(kNotUploaded, White);
        return;
    }
    // What it carries and what it is buying already stay within the carry
    // limit: a bought item comes even beyond it.
    const auto buying = std::count_if(purchases_.begin(), purchases_.end(),
                                      [this](const Purchase& q) { return q.playerNum == 0 || Mine(q.playerNum); });
    if (p->Inventory_Count() + buying >= rules::CarryLimit(p->AdjStr())) {
        PrintStatus(QStringLiteral("You have too many items to carry another."), Green);
        return;
    }
    if (static_cast<double>(p->Gold()) + p->BankGold() < e.Amount) {
        PrintStatus(QStringLiteral("You cannot afford this item."), Green);
        return;
    }
    if (!Online().Is_Connected()) {
        PrintStatus(QStringLiteral("Not connected to the server: nothing was sent."), Red);
        return;
    }
    if (Waiting(codes::kTradeBuy, e.ListingID)) return;
    Purchase paid{0, 0, e.ListingID, p->PlayerNum(), false, 0};
    if (p->Gold() >= e.Amount) {
        paid.gold = e.Amount;
    } else {
        paid.gold = p->Gold();
        paid.bank = e.Amount - p->Gold();
    }
    // The price leaves the character together with the record of what it
    // paid for: a lost answer is asked again even after a restart.
    const Holdings before = Held();
    p->SetBankGold(p->BankGold() - paid.bank);
    p->SetGold(p->Gold() - paid.gold);
    clsBMDB::WaitingTrade waiting;
    waiting.Kind = codes::kTradeBuy;
    waiting.ListingID = paid.listingID;
    waiting.Gold = paid.gold;
    waiting.BankGold = paid.bank;
    const PlainWordsWatch told;
    paid.row = Db().Trade_Wait(p, waiting, [p] { return Db().Player_Update(p) != -1; });
    if (paid.row == 0) {
        Put_Back(before);
        if (!told.Told()) PrintStatus(QStringLiteral("The purchase could not be stored: nothing was sent."), Red);
        return;
    }
    Forget_Ended();
    if (Online().Send_Request(codes::kTradeBuy, {Id(), QString::number(e.ListingID)}))
        purchases_.push_back(paid);
    else
        Refund(paid);
    Refresh_Gold();
}

std::shared_ptr<clsItem> TradeCore::Build_Reply_Item(const wire::Fields& r, int first, Int32 listingID) {
    std::shared_ptr<clsItem> item;
    try {
        item = Db().Item_Make(Field32(r.Text(first)), Field32(r.Text(first + 2)), Field32(r.Text(first + 1)));
        if (item) item->SetUse_Charge(num::CInt(mdlPublic::LeadingValue(r.Text(first + 3))));
    } catch (const BMError&) {
        PrintStatus(QStringLiteral("The answer for listing %1 could not be read; nothing was added.").arg(listingID), Red);
        return nullptr;
    }
    if (!item)
        PrintStatus(QStringLiteral("The item of listing %1 is of a kind this game does not know; nothing was added.")
                        .arg(listingID),
                    Red);
    return item;
}

void TradeCore::Deliver(const Purchase& paid, const wire::Fields& r, int first) {
    auto item = Build_Reply_Item(r, first, paid.listingID);
    // No item can be made of the answer: the price comes back.
    if (!item) {
        Refund(paid);
        return;
    }
    if (!Settle(paid.row, [this, &item] { return Restore_Item(item); })) return;
    delivered_.insert(paid.listingID);
    Reload_All();
    PrintStatus(QStringLiteral("Item bought."), White);
}

void TradeCore::Refund(const Purchase& paid) {
    const auto& p = Player();
    const bool paidSomething = paid.gold != 0 || paid.bank != 0;
    const bool done = Settle(paid.row, [this, &p, &paid, paidSomething] {
        if (!paidSomething) return true;
        // What the bank paid goes back by the bank's own rule: beyond its
        // limit (filled meanwhile) it comes to the purse.
        const rules::Purses back = rules::IntoBank(purse::Plus(p->Gold(), paid.gold), p->BankGold(), paid.bank);
        p->SetGold(back.gold);
        p->SetBankGold(back.bank);
        return Db().Player_Update(p) != -1;
    });
    Refresh_Gold();
    if (done && paidSomething)
        PrintStatus(QStringLiteral("The price of %1 gold was given back.").arg(num::Add32(paid.gold, paid.bank)),
                    White);
}

void TradeCore::Reply_Trade_Buy(const wire::Fields& r) {
    Forget_Ended(codes::kTradeBuy);
    const Purchase paid = Take_Oldest(purchases_);
    // Another character is loaded now: the trade waits for its own visit.
    if (paid.playerNum != 0 && !Mine(paid.playerNum)) return;
    const QString marker = r.Text(2);
    // Asked again after a lost answer, the server tells a purchase that
    // went through by handing the item over behind "#F2".
    const bool wentThrough = marker == QLatin1String("#S1") ||
                             (marker == QLatin1String("#F2") && paid.settling && r.Text(3) == QLatin1String("#S1") &&
                              !delivered_.count(paid.listingID));
    if (wentThrough) {
        Deliver(paid, r, marker == QLatin1String("#S1") ? 3 : 4);
        return;
    }
    if (marker == QLatin1String("#F2"))
        PrintStatus(QStringLiteral("This item has sold already."), Red);
    else if (marker == QLatin1String("#F3"))
        PrintStatus(kNotUploaded, White);
    else
        PrintStatus(wire::RefusalCause(r).value_or(QStringLiteral("This item not found in database.")), Red);
    // Refused: what was paid comes back where it came from.
    Refund(paid);
}

void TradeCore::cmdReturn_Click() {
    if (!view_) return;
    const auto data = view_->SelectedData(TradeList::MyItems);
    if (!data) {
        PrintStatus(QStringLiteral("Select an Item."), Green);
        return;
    }
    if (*data == -1) {
        PrintStatus(QStringLiteral("You have nothing to reclaim."), Green);
        return;
    }
    if (*data < 1 || static_cast<std::size_t>(*data) >= MyItems.size()) return;
    const Int32 listing = MyItems[static_cast<std::size_t>(*data)].ListingID;
    if (Waiting(codes::kTradeReclaim, listing)) return;
    // Recorded before it goes: the price or the item it brings back is
    // asked for again until it comes, even after a restart.
    clsBMDB::WaitingTrade waiting;
    waiting.Kind = codes::kTradeReclaim;
    waiting.ListingID = listing;
    const PlainWordsWatch told;
    const Int32 row = Db().Trade_Wait(Player(), waiting, {});
    if (row == 0) {
        if (!told.Told()) PrintStatus(QStringLiteral("The reclaim could not be stored: nothing was sent."), Red);
        return;
    }
    Forget_Ended();
    if (Online().Send_Request(codes::kTradeReclaim, {Id(), QString::number(listing)}))
        reclaims_.push_back({listing, Player()->PlayerNum(), false, row});
    else
        Db().Trade_Settle(Player(), row, {});
}

void TradeCore::Claim(const Reclaim& asked, const wire::Fields& r, int first) {
    const QString kind = r.Text(first - 1);
    if (kind == QLatin1String("#S1")) {
        // An item that cannot be made stays waiting: asked again at the next visit.
        auto item = Build_Reply_Item(r, first, asked.listingID);
        if (item && Settle(asked.row, [this, &item] { return Restore_Item(item); })) {
            delivered_.insert(asked.listingID);
            cmdRefresh_MyItems_Click();
            Reload_All();
            PrintStatus(QStringLiteral("Item returned to player inventory."), White);
        }
    } else {
        const auto& p = Player();
        const Int32 price = num::CLng(mdlPublic::LeadingValue(r.Text(first)));
        if (!Settle(asked.row, [&p, price] {
                p->SetGold(purse::Plus(p->Gold(), price));
                return Db().Player_Update(p) != -1;
            }))
            return;
        delivered_.insert(asked.listingID);
        PrintStatus(QStringLiteral("Cash recieved for sale."), White);
        Refresh_Gold();
    }
}

void TradeCore::Reply_Trade_Reclaim(const wire::Fields& r) {
    Forget_Ended(codes::kTradeReclaim);
    const Reclaim asked = Take_Oldest(reclaims_);
    if (asked.playerNum != 0 && !Mine(asked.playerNum)) return;
    const QString marker = r.Text(2);
    const auto handedOver = [&r](int field) {
        return r.Text(field) == QLatin1String("#S1") || r.Text(field) == QLatin1String("#S2");
    };
    if (marker == QLatin1String("#S1") || marker == QLatin1String("#S2")) {
        Claim(asked, r, 3);
    } else if (marker == QLatin1String("#F2") && asked.settling && handedOver(3) &&
               !delivered_.count(asked.listingID)) {
        // Asked again after a lost answer: the server says what it handed over.
        Claim(asked, r, 4);
    } else {
        // Nothing comes for it: the reclaim waits no longer.
        Settle(asked.row, {});
        PrintStatus(marker == QLatin1String("#F2")
                        ? QStringLiteral("This item has been claimed already.")
                        : wire::RefusalCause(r).value_or(QStringLiteral("This item not found in database.")),
                    Red);
    }
}
