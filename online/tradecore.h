#pragma once
// The trading post without widgets: listings and their pages, the
// information texts, and the trades (selling, buying, reclaiming) with
// their replies 30 to 35. The window frmTrade implements ITradeView.
#include "model/numeric.h"
#include "model/programstate.h"
#include "online/chatcore.h"
#include "protocol/wire.h"

#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class clsItem;

// One listing of the trading post.
struct TradeListing {
    QString LongName;
    Int32 TypeNum = 0;
    Int32 ListingID = 0;
    Int16 PrefixNum = 0;
    Int16 SuffixNum = 0;
    QString PrefixDesc;
    QString SuffixDesc;
    Int16 Use_Charge = 0;
    Int32 Amount = 0;
    QString Posted;
    QString Sold;
    Int16 Level = 0;
    Int16 BaseM = 0;
    Int16 Unique = 0;
    Int16 Useable = 0;
    Int16 CatNum = 0;
    QString Notes;
    Int32 SellerNum = 0;
    QString SellerName;
};

enum class TradeList { Inv, MyItems, Weapons, Armor };

class ITradeView : public IStatusLog {
public:
    virtual void ClearList(TradeList list) = 0;
    virtual void AddLine(TradeList list, const QString& text, Int32 itemData) = 0;
    // The selected line's item data; nothing when no line is selected.
    virtual std::optional<Int32> SelectedData(TradeList list) const = 0;
    // Removes the line with that item data and selects a neighbour; false
    // when there is none.
    virtual bool RemoveLineWithData(TradeList list, Int32 itemData) = 0;
    virtual int LineCount(TradeList list) const = 0;
    virtual void SelectLine(TradeList list, int row) = 0;
    // Boxes and labels by control name.
    virtual QString Text(const QString& control) const = 0;
    virtual void SetText(const QString& control, const QString& text) = 0;
    virtual void SetEnabled(const QString& control, bool enabled) = 0;
};

class TradeCore {
public:
    TradeCore();

    // The pending sale's item (ItemNum 0: none).
    std::shared_ptr<clsItem> TempItem;
    Int16 MyItemsCount = 0, WeaponsCount = 0, ArmorCount = 0;
    // Indexed from 1; entry 0 is unused.
    std::vector<TradeListing> MyItems, Weapons, Armor;
    Int16 WeaponPage = 1, ArmorPage = 1;

    // The open window (nullptr when closed).
    void SetView(ITradeView* view) { view_ = view; }
    ITradeView* View() const { return view_; }

    void Form_Load();
    void Form_Unload();

    // Listings. The Create_ and Fill_ members complete the interface: nothing
    // in the game calls them.
    void Create_MyItems(Int16 Count) { Create(MyItems, MyItemsCount, Count); }
    void Create_Weapons(Int16 Count) { Create(Weapons, WeaponsCount, Count); }
    void Create_Armor(Int16 Count) { Create(Armor, ArmorCount, Count); }
    void Build_Items(Int16 Selection);
    void Fill_MyItems() { Fill(TradeList::MyItems, MyItems, MyItemsCount); }
    void Fill_Weapons() { Fill(TradeList::Weapons, Weapons, WeaponsCount); }
    void Fill_Armor() { Fill(TradeList::Armor, Armor, ArmorCount); }
    void Reload_All();
    void Refresh_Gold();
    void PrintStatus(const QString& text, Int32 color);

    void cmdRefresh_MyItems_Click();
    void cmdRefreshWeapons_Click();
    void cmdRefreshArmor_Click();
    void cmdNextWeaponPage_Click() { Turn_Page(true, 1); }
    void cmdPrevWeaponPage_Click() { Turn_Page(true, -1); }
    void cmdArmorNext_Click() { Turn_Page(false, 1); }
    void cmdArmorPrev_Click() { Turn_Page(false, -1); }
    void lstMyItems_Click();
    void lstWeapons_Click();
    void lstArmor_Click();
    void lstInv_Click();

    // The information texts (lines end in carriage return and line feed).
    static QString Listing_Info_Text(const TradeListing& l, const QString& categoryName);
    static QString Item_Info_Text(const clsItem& item, const QString& categoryName);

    // Trades.
    void cmdSubmit_Click();
    void cmdBuyItem_Click() { Buy(TradeList::Weapons); }
    void cmdBuy2_Click() { Buy(TradeList::Armor); }
    void cmdReturn_Click();
    // Gives an item that came from the server to the character, beyond the
    // carry limit, and saves; the pending sale is cleared only when this is
    // its item. False when no row could be stored for it.
    bool Restore_Item(const std::shared_ptr<clsItem>& NewItem);

    // Replies.
    void Reply_Trade_My_Items(const wire::Fields& r);
    void Reply_Trade_Weapons(const wire::Fields& r);
    void Reply_Trade_Armor(const wire::Fields& r);
    void Reply_Trade_Submit(const wire::Fields& r);
    void Reply_Trade_Reclaim(const wire::Fields& r);
    void Reply_Trade_Buy(const wire::Fields& r);

    void InstallHandlers();
    void Reset();

private:
    // What was paid for a purchase; `row` is its waiting trade in the data
    // file (0: none), `settling` asks again for one whose answer was lost,
    // paid already.
    struct Purchase {
        Int32 gold = 0, bank = 0, listingID = 0;
        Int32 playerNum = 0;
        bool settling = false;
        Int32 row = 0;
    };
    struct Reclaim {
        Int32 listingID = 0;
        Int32 playerNum = 0;
        bool settling = false;
        Int32 row = 0;
    };
    void Create(std::vector<TradeListing>& list, Int16& count, Int16 n);
    void Fill(TradeList which, const std::vector<TradeListing>& list, Int16 count);
    // One page on (1) or back (-1, never below page 1), asked for at once.
    void Turn_Page(bool weapons, Int16 step);
    void Reply_Listings(const wire::Fields& r, Int16 selection);
    void Show_Listing(TradeList which);
    void Show_Info(const QString& text);
    // `known`: the own listings known before the sale's request goes out.
    bool Remove_From_Inventory(Int32 ItemNum, const std::vector<Int32>& known);
    // A sale chosen by Submit, its price and notes taken at the click.
    struct Sale {
        Int32 item = 0;
        Int32 price = 0;
        QString notes;
    };
    // Offers the item and sends the request, the own listings known.
    void Sell(const Sale& sale);
    void Buy(TradeList which);
    // The item of a reply whose item fields start at `first`; nothing (and
    // a line saying why) when none can be made of them.
    std::shared_ptr<clsItem> Build_Reply_Item(const wire::Fields& r, int first, Int32 listingID);
    // An offered item back to the character (the offer row is its own again).
    void Return_Offer(Int32 ItemNum);
    // Offers left by an earlier session: each whose own listing is named is
    // done, each the list shows was never listed comes back, and one that
    // cannot be told from alike listings waits for a later visit.
    void Settle_Offers();
    // Requests sent on a connection that has ended are never answered: they
    // leave the queues, so that each answer meets its own request.
    // `answering` is the code whose reply is being handled, if any.
    void Forget_Ended(int answering = -1);
    // Purchases and reclaims whose answers were lost, in this run or an
    // earlier one, are asked again.
    void Ask_Again();
    // `change` on the loaded character and the settlement of its waiting
    // trade `row`, in one transaction; refused by the file, the character
    // in memory is as before and the trade waits for the next visit.
    bool Settle(Int32 row, const std::function<bool()>& change);
    // True (and a line) when a request of that kind for the listing still
    // waits for its answer.
    bool Waiting(Int32 kind, Int32 listingID);
    // Restores what the character held in memory before a change the file refused.
    struct Holdings {
        Int32 gold = 0, bank = 0;
        std::set<Int32> items;
    };
    Holdings Held() const;
    void Put_Back(const Holdings& before);
    void Deliver(const Purchase& paid, const wire::Fields& r, int first);
    void Refund(const Purchase& paid);
    void Claim(const Reclaim& asked, const wire::Fields& r, int first);
    bool Mine(Int32 playerNum) const;
    // The character's save; false after a failure (the store's box said why).
    bool Save();

    ITradeView* view_ = nullptr;
    std::deque<Int32> offers_;        // items of requests 30 awaiting their answers
    std::deque<Purchase> purchases_;  // requests 35 awaiting their answers
    std::deque<Reclaim> reclaims_;    // requests 34 awaiting their answers
    // Those sent on an ended connection wait in the data file, asked again
    // at the next opening.
    // Listings whose goods came to this program: a lost answer asked again
    // is never handed over twice.
    std::set<Int32> delivered_;
    bool settle_ = false;             // the next own-listings reply settles left-over offers
    // The character's own listings as the last own-listings reply named
    // them, while no sale went out since (nothing else makes one of its
    // listings): a sale's listing is the one of its kind that is not among
    // them. Unknown, a sale first asks for them.
    std::optional<std::vector<Int32>> knownListings_;
    // For each own-listings request awaiting its answer, how many sales had
    // gone out when it was sent: an answer to one sent before a sale does
    // not know that sale's listing.
    std::deque<qint64> listingAsks_;
    // An ask for the own listings is on its way that went after the last sale.
    bool ListingsAskedSinceLastSale() const {
        return !listingAsks_.empty() && listingAsks_.back() == salesSent_;
    }
    qint64 salesSent_ = 0;
    std::optional<Sale> waitingSale_;  // a Submit waiting for the own listings
};

TradeCore& Trade();

void ResetTrade();
BM_PROGRAM_STATE_RESET(8, "trade", ResetTrade)
