// The online server's trading post.
#include "server/onlineclient.h"

#include "server/choices.h"
#include "server/records.h"

namespace server {

void OnlineServer::TradeSubmit(Client& c, const QStringList& f) {
    if (f.size() != 9) return Drop(c, QStringLiteral("malformed request 30"));
    const auto seller = ParseNumber(f[1], 0, kInt32Max);
    if (!seller || !OwnCharacter(c, *seller)) return Send(c, codes::kTradeSubmit, {QStringLiteral("#F2")});
    ListingRow l;
    const auto type = ParseNumber(f[2], kInt32Min, kInt32Max);
    const auto prefix = ParseNumber(f[3], kInt32Min, kInt32Max);
    const auto suffix = ParseNumber(f[4], kInt32Min, kInt32Max);
    const auto charge = ParseNumber(f[5], kInt16Min, kInt16Max);
    const auto price = ParseNumber(f[6], 0, kInt32Max);
    const auto cat = ParseNumber(f[7], kInt16Min, kInt16Max);
    if (!type || !prefix || !suffix || !charge || !price || !cat || f[8].size() > choices::kNotesMax)
        return Send(c, codes::kTradeSubmit, {QStringLiteral("#F")});
    if (store_.OpenListingCount(*seller) >= choices::kListingsPerCharacter) return Send(c, codes::kTradeSubmit, {QStringLiteral("#F1")});
    l.sellerId = *seller;
    l.typeNum = *type;
    l.prefixNum = *prefix;
    l.suffixNum = *suffix;
    l.useCharge = *charge;
    l.price = *price;
    l.catNum = *cat;
    l.notes = f[8];
    l.posted = Now();
    store_.AddListing(l);
    Send(c, codes::kTradeSubmit, {QStringLiteral("#S")});
}

namespace {
QStringList ListingGroup(const ListingRow& l, bool withSeller) {
    QStringList g = {Num(l.typeNum), Num(l.prefixNum), Num(l.suffixNum), Num(l.useCharge), Num(l.price), l.posted,
                     Num(l.id), l.state == ListingState::Unsold ? QStringLiteral("#NS") : l.sold, l.notes};
    if (withSeller) g << Num(l.sellerId) << l.sellerName;
    return g;
}

// What a listing hands over: its item ("#S1") or its price ("#S2").
QStringList Handed(const ListingRow& l, bool price) {
    if (price) return {QStringLiteral("#S2"), Num(l.price)};
    return {QStringLiteral("#S1"), Num(l.typeNum), Num(l.prefixNum), Num(l.suffixNum), Num(l.useCharge)};
}
}  // namespace

void OnlineServer::TradeOwnListings(Client& c, const QStringList& f) {
    if (f.size() != 2) return Drop(c, QStringLiteral("malformed request 31"));
    const auto seller = ParseNumber(f[1], 0, kInt32Max);
    if (!seller || !OwnCharacter(c, *seller)) return Send(c, codes::kTradeOwnListings, {QStringLiteral("#F")});
    // No listings is a list of none, not a refusal: the client gives back
    // the offers a list does not name.
    const auto rows = store_.OwnListings(*seller);
    QStringList out = {QStringLiteral("#S"), Num(static_cast<qint64>(rows.size()))};
    for (const ListingRow& l : rows) out << ListingGroup(l, false);
    Send(c, codes::kTradeOwnListings, out);
}

void OnlineServer::TradeWeapons(Client& c, const QStringList& f) { TradePage(c, f, codes::kTradeWeapons, 1, 1); }
void OnlineServer::TradeArmor(Client& c, const QStringList& f) { TradePage(c, f, codes::kTradeArmor, 2, 10); }

void OnlineServer::TradePage(Client& c, const QStringList& f, int code, qint64 catLow, qint64 catHigh) {
    if (f.size() != 3) return Drop(c, QStringLiteral("malformed request %1").arg(code));
    const auto page = ParseNumber(f[1], 1, kInt16Max);
    const auto viewer = ParseNumber(f[2], 0, kInt32Max);
    // Browsing needs no character online (0), but a named one must be the user's.
    if (!page || !viewer || (*viewer != 0 && !OwnCharacter(c, *viewer))) return Send(c, code, {QStringLiteral("#F")});
    const auto rows = store_.ListingPage(catLow, catHigh, static_cast<int>(*page), choices::kListingsPerPage);
    if (rows.empty()) return Send(c, code, {QStringLiteral("#F")});
    QStringList out = {QStringLiteral("#S"), Num(static_cast<qint64>(rows.size()))};
    for (const ListingRow& l : rows) out << ListingGroup(l, true);
    Send(c, code, out);
}

void OnlineServer::TradeReclaim(Client& c, const QStringList& f) {
    if (f.size() != 3) return Drop(c, QStringLiteral("malformed request 34"));
    const auto seller = ParseNumber(f[1], 0, kInt32Max);
    const auto listingId = ParseNumber(f[2], 1, kInt32Max);
    const auto l = listingId ? store_.Listing(*listingId) : std::nullopt;
    if (!seller || !l || l->sellerId != *seller || !OwnCharacter(c, *seller)) return Send(c, codes::kTradeReclaim, {QStringLiteral("#F")});
    // Claimed already: behind "#F2" the seller learns what it was handed,
    // so a game whose answer was lost can take it up when it asks again.
    if (l->state == ListingState::Closed)
        return Send(c, codes::kTradeReclaim, QStringList{QStringLiteral("#F2")} + Handed(*l, !l->sold.isEmpty()));
    if (!store_.CloseListing(l->id)) return Send(c, codes::kTradeReclaim, {QStringLiteral("#F2")});
    Send(c, codes::kTradeReclaim, Handed(*l, l->state == ListingState::Sold));
}

void OnlineServer::TradeBuy(Client& c, const QStringList& f) {
    if (f.size() != 3) return Drop(c, QStringLiteral("malformed request 35"));
    const auto buyer = ParseNumber(f[1], 0, kInt32Max);
    if (!buyer || !OwnCharacter(c, *buyer)) return Send(c, codes::kTradeBuy, {QStringLiteral("#F3")});
    const auto listingId = ParseNumber(f[2], 1, kInt32Max);
    const auto l = listingId ? store_.Listing(*listingId) : std::nullopt;
    // Bought by this character already: "#F2" with the item behind it, for
    // a game whose answer was lost (an old game reads only the marker).
    if (l && l->state != ListingState::Unsold && l->buyerId == *buyer)
        return Send(c, codes::kTradeBuy, QStringList{QStringLiteral("#F2")} + Handed(*l, false));
    if (!l || l->state == ListingState::Closed) return Send(c, codes::kTradeBuy, {QStringLiteral("#F")});
    if (l->state == ListingState::Sold || !store_.MarkSold(l->id, *buyer, Now())) return Send(c, codes::kTradeBuy, {QStringLiteral("#F2")});
    Send(c, codes::kTradeBuy, Handed(*l, false));
}

}  // namespace server
