/*
 * Moves items between a character and the trading post, and keeps the purchases or reclaims that
 * still await an answer. An item on offer keeps its row, and its owner becomes the negated
 * character number. Item_Offer sets that and unequips the item, Item_Offer_Return restores the
 * positive number, and Item_Offer_Close deletes the row. Each goes through Offer_Step, which
 * writes or drops the item's pending_offers note in the same transaction. Trade_Wait and
 * Trade_Settle add and remove pending_trades rows through Trade_Step, which keeps a caller's
 * change and the row together or neither.
 */
#include "datastore/bmdb.h"
#include "datastore/bmdb_internal.h"
#include "datastore/faultpoint.h"
#include "model/player.h"
#include "model/variantconv.h"

// An offer is marked by the negated character number in Player_Num: the
// character's own loads and saves never see it, and item numbers stay
// unique because the row is still counted.
namespace {
const QString kPlayerNum = QStringLiteral("Player_Num");
// Character 7 gives -7; the number is cast to qlonglong before it is negated.
qlonglong OfferOf(const clsPlayer& p) { return -static_cast<qlonglong>(p.PlayerNum()); }
}  // namespace

// Only when sql hit exactly one row does it write the note and commit: a non-null known stores the
// listing numbers, and null deletes the note. A row that does not match (another owner, or gone)
// commits nothing and returns false. The rows of Player_Num = refreshKey are refreshed either way.
bool clsBMDB::Offer_Step(const char* point, const QString& sql, const QVariantList& params, qlonglong refreshKey,
                        Int32 itemNum, const std::vector<Int32>* known, const std::shared_ptr<clsPlayer>& objPlayer) {
    try {
        bool changed = false;
        {
            Transaction tx(conn_);
            changed = conn_.Execute(sql, params) == 1;
            if (changed) {
                FaultPoint(point);
                if (known) {
                    QStringList ids;
                    for (Int32 id : *known) ids << QString::number(id);
                    // INSERT OR REPLACE overwrites an earlier note for the item. Known {3, 5} is
                    // stored as "3,5". An empty list is stored as empty text, not NULL, so
                    // Offered_Items reads it as a note with no listings.
                    conn_.Execute(QStringLiteral("INSERT OR REPLACE INTO pending_offers (Item_Num, Player_Num, "
                                                 "Known_Listings) VALUES (?, ?, ?)"),
                                  {itemNum, objPlayer->PlayerNum(), ids.join(QLatin1Char(','))});
                } else {
                    conn_.Execute(QStringLiteral("DELETE FROM pending_offers WHERE Item_Num = ?"), {itemNum});
                }
                tx.Commit();
            }
        }
        rsItem.RefreshRows(kPlayerNum, refreshKey);
        return changed;
    } catch (const BMError& e) {
        ReportError(e);
        // Any failure, the refresh's included, brings rsItem back in line with the file and counts
        // as not done.
        Resync({&rsItem});
        return false;
    }
}

// Character 7 offering item 42 moves the row from Player_Num 7 to -7 only if 7 owns it now. The -7
// rows are then refreshed, and known becomes the item's note.
bool clsBMDB::Item_Offer(Int32 Item_Num, const std::shared_ptr<clsPlayer>& objPlayer, const std::vector<Int32>& known) {
    if (!objPlayer || objPlayer->PlayerNum() <= 0) return false;
    return Offer_Step(
        "Item_Offer.row", QStringLiteral("UPDATE Item SET Player_Num = ?, Equiped = 0 WHERE Item_Num = ? AND Player_Num = ?"),
        {OfferOf(*objPlayer), Item_Num, objPlayer->PlayerNum()}, OfferOf(*objPlayer), Item_Num, &known, objPlayer);
}

// Only a row still under the negated number moves back, and its note is dropped.
bool clsBMDB::Item_Offer_Return(Int32 Item_Num, const std::shared_ptr<clsPlayer>& objPlayer) {
    if (!objPlayer || objPlayer->PlayerNum() <= 0) return false;
    return Offer_Step("Item_Offer_Return.row", QStringLiteral("UPDATE Item SET Player_Num = ? WHERE Item_Num = ? AND Player_Num = ?"),
                      {objPlayer->PlayerNum(), Item_Num, OfferOf(*objPlayer)}, objPlayer->PlayerNum(), Item_Num,
                      nullptr, objPlayer);
}

// The row must still carry the negated number; its note is dropped with it.
bool clsBMDB::Item_Offer_Close(Int32 Item_Num, const std::shared_ptr<clsPlayer>& objPlayer) {
    if (!objPlayer || objPlayer->PlayerNum() <= 0) return false;
    return Offer_Step("Item_Offer_Close.row", QStringLiteral("DELETE FROM Item WHERE Item_Num = ? AND Player_Num = ?"),
                      {Item_Num, OfferOf(*objPlayer)}, OfferOf(*objPlayer), Item_Num, nullptr, objPlayer);
}

std::vector<clsBMDB::OfferedItem> clsBMDB::Offered_Items(const std::shared_ptr<clsPlayer>& objPlayer) {
    std::vector<OfferedItem> out;
    if (!objPlayer || objPlayer->PlayerNum() <= 0) return out;
    // The LEFT JOIN gives a NULL Known_Listings for an offered item with no note from this
    // character.
    const QueryResult r = conn_.Query(
        QStringLiteral("SELECT i.Item_Num, i.Type_Num, i.Prefix_Num, i.Suffix_Num, i.Use_Charge, o.Known_Listings "
                       "FROM Item i LEFT JOIN pending_offers o ON o.Item_Num = i.Item_Num AND o.Player_Num = ? "
                       "WHERE i.Player_Num = ? ORDER BY i.Item_Num"),
        {objPlayer->PlayerNum(), OfferOf(*objPlayer)});
    for (const auto& row : r.rows) {
        OfferedItem o;
        o.ItemNum = static_cast<Int32>(row[0].toLongLong());
        o.TypeNum = static_cast<Int32>(row[1].toLongLong());
        o.PrefixNum = static_cast<Int32>(row[2].toLongLong());
        o.SuffixNum = static_cast<Int32>(row[3].toLongLong());
        o.Use_Charge = static_cast<Int16>(row[4].toInt());
        o.Known = !row[5].isNull();
        if (o.Known)
            for (const QString& id : row[5].toString().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                bool ok = false;
                const int n = id.toInt(&ok);
                // A number that does not read leaves the offer as one made without them.
                if (!ok) {
                    o.Known = false;
                    o.KnownListings.clear();
                    break;
                }
                o.KnownListings.push_back(n);
            }
        out.push_back(std::move(o));
    }
    return out;
}

// Runs change, skipped when empty, and then sql inside one owned change. It commits only if change
// returns true and sql changes exactly one row; otherwise what change did is rolled back and false
// is returned.
bool clsBMDB::Trade_Step(const std::function<bool()>& change, const char* point, const QString& sql,
                         const QVariantList& params) {
    // Left without its commit, the owned change rolls back and the record
    // sets follow the file again.
    OwnedChange owned(*this);
    try {
        // A change that fails has reported it itself.
        if (change && !change()) return false;
        FaultPoint(point);
        if (conn_.Execute(sql, params) != 1) return false;
    } catch (const BMError& e) {
        ReportError(e);
        return false;
    }
    return owned.Commit();
}

Int32 clsBMDB::Trade_Wait(const std::shared_ptr<clsPlayer>& objPlayer, const WaitingTrade& trade,
                          const std::function<bool()>& change) {
    if (!objPlayer || objPlayer->PlayerNum() <= 0) return 0;
    if (!Trade_Step(change, "Trade_Wait.row",
                    QStringLiteral("INSERT INTO pending_trades (Player_Num, Kind, Listing_ID, Gold, BankGold) "
                                   "VALUES (?, ?, ?, ?, ?)"),
                    {objPlayer->PlayerNum(), trade.Kind, trade.ListingID, trade.Gold, trade.BankGold}))
        return 0;
    // The committed insert's row id is the trade number; 0 is what every failure above returns.
    return static_cast<Int32>(conn_.LastInsertRowId());
}

// A trade number that is not this character's, or is already settled, deletes nothing, so change
// is rolled back too.
bool clsBMDB::Trade_Settle(const std::shared_ptr<clsPlayer>& objPlayer, Int32 TradeNum,
                           const std::function<bool()>& change) {
    if (!objPlayer || objPlayer->PlayerNum() <= 0) return false;
    return Trade_Step(change, "Trade_Settle.row",
                      QStringLiteral("DELETE FROM pending_trades WHERE Trade_Num = ? AND Player_Num = ?"),
                      {TradeNum, objPlayer->PlayerNum()});
}

std::vector<clsBMDB::WaitingTrade> clsBMDB::Trades_Waiting(const std::shared_ptr<clsPlayer>& objPlayer) {
    std::vector<WaitingTrade> out;
    if (!objPlayer || objPlayer->PlayerNum() <= 0) return out;
    try {
        // On a read error the list is reported and returned empty, never partial.
        const QueryResult r = conn_.Query(QStringLiteral("SELECT Trade_Num, Kind, Listing_ID, Gold, BankGold FROM "
                                                         "pending_trades WHERE Player_Num = ? ORDER BY Trade_Num"),
                                          {objPlayer->PlayerNum()});
        for (const auto& row : r.rows) {
            WaitingTrade t;
            t.TradeNum = conv::CLng(row[0]);
            t.Kind = conv::CLng(row[1]);
            t.ListingID = conv::CLng(row[2]);
            t.Gold = conv::CLng(row[3]);
            t.BankGold = conv::CLng(row[4]);
            out.push_back(t);
        }
    } catch (const BMError& e) {
        ReportError(e);
        out.clear();
    }
    return out;
}
