// The trading post's listings: the replies' groups, the lists, paging, the
// inventory side and the information texts.
#include "trade_fixture.h"

#include <gtest/gtest.h>

namespace {
using namespace tradefx;

TEST_F(TradeTest, ListingRepliesFillTheirArraysFromTheirOffsets) {
    // Own listings: groups of 9 at 4 and 13; the second has prefix 2 and
    // suffix 3, which differ, so swapped arguments would show.
    Trade().cmdRefresh_MyItems_Click();
    EXPECT_EQ(LastSent(), QStringLiteral("31|57|EOF|"));
    // Fields 1 to 3 are code, marker and count. Each own listing has nine fields: type, prefix,
    // suffix, charges, price, posted, listing id, sold date or "#NS", and notes.
    Arrive("31|#S|2|10|1|1|999|40|2026-12-01|7|#NS|sharp one|10|2|3|5|60|2026-12-02|8|2026-12-03|mighty|EOF|");
    EXPECT_TRUE(tv.Has(QStringLiteral("2 Item(s) Found."), online::Yellow));
    ASSERT_EQ(Trade().MyItemsCount, 2);
    // Listing arrays are indexed from 1, so [2] is the second group.
    const TradeListing& b = Trade().MyItems[2];
    EXPECT_EQ(b.TypeNum, Sword);
    EXPECT_EQ(b.PrefixNum, 2);
    EXPECT_EQ(b.SuffixNum, 3);
    EXPECT_EQ(b.Use_Charge, 5);
    EXPECT_EQ(b.Amount, 60);
    EXPECT_EQ(b.ListingID, 8);
    EXPECT_EQ(b.Notes, QStringLiteral("mighty"));
    // The descriptions and category are not in the reply. They come from the game's content for
    // prefix 2, suffix 3 and type 10.
    EXPECT_EQ(b.PrefixDesc, QStringLiteral("Sharp."));
    EXPECT_EQ(b.SuffixDesc, QStringLiteral("Strong."));
    EXPECT_EQ(b.CatNum, 1);
    // The unsold first listing shows its plain name. The sold second shows "SOLD " before its long
    // name.
    EXPECT_EQ(tv.Texts(TradeList::MyItems),
              QStringList({QStringLiteral("Sword"), QStringLiteral("SOLD ") + b.LongName}));

    // Armour: groups of 11 at 4 and 15, with the seller.
    Online().Send_Request(33, {});
    // An armour group has those nine fields plus the seller's number and name.
    Arrive("33|#S|2|12|1|1|0|5|d1|21|#NS|n1|90|moss|13|1|1|0|700|d2|22|#NS|n2|91|fern|EOF|");
    ASSERT_EQ(Trade().ArmorCount, 2);
    EXPECT_EQ(Trade().Armor[1].SellerNum, 90);
    EXPECT_EQ(Trade().Armor[2].ListingID, 22);
    EXPECT_EQ(Trade().Armor[2].SellerName, QStringLiteral("fern"));
    // Unique is not in the reply; it is derived from type 13.
    EXPECT_EQ(Trade().Armor[2].Unique, -1);

    // None, then a count of 0: both show "Nothing"; the array keeps its
    // entries, only the count changes.
    Online().Send_Request(33, {});
    Arrive("33|#F|EOF|");
    EXPECT_TRUE(tv.Has(QStringLiteral("No Armor was found."), online::Red));
    EXPECT_EQ(Trade().ArmorCount, 0);
    // The size is three: slot 0 plus the two entries kept from the earlier reply.
    EXPECT_EQ(Trade().Armor.size(), 3u);
    EXPECT_EQ(tv.Texts(TradeList::Armor), QStringList{QStringLiteral("Nothing")});
    Online().Send_Request(31, {});
    Arrive("31|#S|0|EOF|");
    EXPECT_TRUE(tv.Has(QStringLiteral("0 Item(s) Found."), online::Yellow));
    EXPECT_EQ(tv.Texts(TradeList::MyItems), QStringList{QStringLiteral("Nothing")});
    // The "Nothing" placeholder carries -1 as its data, which selection treats as no listing.
    EXPECT_EQ(tv.lists[TradeList::MyItems][0].data, -1);
    Online().Send_Request(32, {});
    // A marker that is neither "#S" nor "#F" is also shown as nothing found.
    Arrive("32|nothing|EOF|");
    EXPECT_TRUE(tv.Has(QStringLiteral("No Weapons were found."), online::Red));

    // Selecting the placeholder empties the information box.
    tv.texts[QStringLiteral("txtItemInfo")] = QStringLiteral("old");
    // Choosing data -1 selects the placeholder line.
    tv.Choose(TradeList::Weapons, -1);
    Trade().lstWeapons_Click();
    EXPECT_EQ(tv.Text(QStringLiteral("txtItemInfo")), QString());
}

TEST_F(TradeTest, AMalformedListingReplyLeavesTheListAsItWas) {
    Online().Send_Request(32, {});
    // A well-formed reply first fills one weapon listing, so the bad replies below can be seen to
    // leave it alone.
    Arrive("32|#S|1|10|1|1|0|5|d1|21|#NS|n1|90|moss|EOF|");
    ASSERT_EQ(Trade().WeaponsCount, 1);
    for (const QByteArray& bad : {QByteArray("32|#S|2|10|1|1|0|5|d1|21|#NS|n1|90|moss|EOF|"),
                                 QByteArray("32|#S|1|10|x|1|0|5|d1|21|#NS|n1|90|moss|EOF|")}) {
        Online().Send_Request(32, {});
        Arrive(bad);
        EXPECT_EQ(Trade().WeaponsCount, 1) << bad.constData();
        EXPECT_EQ(Trade().Weapons[1].ListingID, 21);
        EXPECT_TRUE(view.Texts().last().startsWith(QStringLiteral("A reply from the server could not be read")));
    }
}

TEST_F(TradeTest, PagingSendsThePageAndShowsItAtOnce) {
    // On page 1, going back sends nothing.
    Trade().cmdPrevWeaponPage_Click();
    Trade().cmdArmorPrev_Click();
    EXPECT_TRUE(socket.sent.empty());
    Trade().cmdNextWeaponPage_Click();
    // The page number goes between the code and 57. The label changes before any reply.
    EXPECT_EQ(LastSent(), QStringLiteral("32|2|57|EOF|"));
    EXPECT_EQ(tv.Text(QStringLiteral("lblWeaponPage")), QStringLiteral("2"));
    Trade().cmdArmorNext_Click();
    Trade().cmdArmorNext_Click();
    // Next, next, then back leaves armour on page 2.
    Trade().cmdArmorPrev_Click();
    EXPECT_EQ(LastSent(), QStringLiteral("33|2|57|EOF|"));
    EXPECT_EQ(tv.Text(QStringLiteral("lblArmorPage")), QStringLiteral("2"));
    Trade().cmdRefreshArmor_Click();
    // A refresh asks again for the current page, not page 1.
    EXPECT_EQ(LastSent(), QStringLiteral("33|2|57|EOF|"));
}

TEST_F(TradeTest, SelectingAListingShowsItsPriceDatesAndText) {
    Online().Send_Request(31, {});
    Arrive("31|#S|2|10|1|1|0|40|d1|7|#NS|first|12|1|1|0|5|d2|8|d3|second|EOF|");
    tv.Choose(TradeList::MyItems, 1);
    Trade().lstMyItems_Click();
    EXPECT_EQ(tv.Text(QStringLiteral("lblMyItemSellPrice")), QStringLiteral("40"));
    EXPECT_EQ(tv.Text(QStringLiteral("lblMyItemPosted")), QStringLiteral("d1"));
    // A sold field of "#NS" shows as "Not Sold". A date shows as itself, as the second listing
    // proves.
    EXPECT_EQ(tv.Text(QStringLiteral("lblMyItemSold")), QStringLiteral("Not Sold"));
    EXPECT_TRUE(tv.Text(QStringLiteral("txtItemInfo")).endsWith(QStringLiteral("Level: N/A\r\nfirst")));
    tv.Choose(TradeList::MyItems, 2);
    Trade().lstMyItems_Click();
    EXPECT_EQ(tv.Text(QStringLiteral("lblMyItemSold")), QStringLiteral("d3"));

    Online().Send_Request(33, {});
    Arrive("33|#S|1|12|1|1|0|5|d4|21|#NS|fits well|90|moss|EOF|");
    tv.Choose(TradeList::Armor, 1);
    Trade().lstArmor_Click();
    EXPECT_EQ(tv.Text(QStringLiteral("lblArmorPrice")), QStringLiteral("5"));
    EXPECT_EQ(tv.Text(QStringLiteral("lblArmorPosted")), QStringLiteral("d4"));
    // Armour info ends with the seller's name and then the notes.
    EXPECT_TRUE(tv.Text(QStringLiteral("txtItemInfo")).endsWith(QStringLiteral("\r\nSold By: moss\r\nNOTES: fits well")));
}

TEST(TradeInfoText, ListingTexts) {
    // Every listing is priced at 30, which the shared head line assumes.
    auto listing = [](QString name, Int32 type, Int16 unique, QString pre, QString suf, Int16 cat, Int16 useable,
                      Int16 charges, Int16 base, Int16 level) {
        TradeListing l;
        l.LongName = name;
        l.TypeNum = type;
        l.Amount = 30;
        l.Unique = unique;
        l.PrefixDesc = pre;
        l.SuffixDesc = suf;
        l.CatNum = cat;
        l.Useable = useable;
        l.Use_Charge = charges;
        l.BaseM = base;
        l.Level = level;
        return l;
    };
    // A description of "none" counts as no magic. Only when both are "none" does the line read "No
    // magical effects".
    const QString none = QStringLiteral("none");
    const QString head = QStringLiteral("This item is being sold for 30 gold.\r\n");
    struct Case {
        TradeListing l;
        QString category, text;
    } cases[] = {
        {listing("Crown", 13, -1, "Sharp.", "Strong.", 2, 0, 0, 9, 60), "Helm",
         "Crown\r\n" + head + "UNIQUE ITEM\r\nType: Helm, AC: 9\r\nLevel: 60"},
        {listing("Sword", 10, 0, none, none, 1, 0, 0, 100, 999), "Weapon",
         "Sword\r\n" + head + "No magical effects\r\nType: Weapon, Damage: Small\r\nLevel: N/A"},
        {listing("Keen Sword", 10, 0, "Sharp.", none, 1, 0, 0, 100, 999), "Weapon",
         "Keen Sword\r\n" + head + "Sharp.\r\nType: Weapon, Damage: Small\r\nLevel: N/A"},
        {listing("Sword of Might", 10, 0, none, "Strong.", 1, 0, 0, 5, 1), "Weapon",
         "Sword of Might\r\n" + head + "Strong.\r\nType: Weapon, Damage: Very Weak\r\nLevel: 1"},
        {listing("Keen Flask of Might", 30, 0, "Sharp.", "Strong.", 0, -1, 999, 0, 999), "Miscellaneous",
         "Keen Flask of Might\r\n" + head + "Sharp.\r\nStrong.\r\nType: Miscellaneous\r\nCharges: Infinite\r\nLevel: N/A"},
        {listing("Flask", 30, 0, none, none, 0, -1, 3, 0, 999), "",
         "Flask\r\n" + head + "No magical effects\r\nType: Unknown\r\nCharges: 3\r\nLevel: N/A"},
        // An unknown kind: no name line, and type 0 counts as unique.
        {listing("", 0, 0, "", "", 0, 0, 0, 0, 0), "", head + "UNIQUE ITEM\r\nType: Unknown\r\nLevel: 0"},
    };
    // These cases show that base 100 reads as Small damage and 5 as Very Weak. Level 999 and
    // charges 999 on a usable item read as N/A and Infinite. An unknown category reads as Type:
    // Unknown.
    for (const Case& c : cases) EXPECT_EQ(TradeCore::Listing_Info_Text(c.l, c.category), c.text);
}

TEST_F(TradeTest, TheInventorySideListsSelectsAndDescribes) {
    Trade().Reload_All();
    // An empty inventory shows the single placeholder "None".
    EXPECT_EQ(tv.Texts(TradeList::Inv), QStringList{QStringLiteral("None")});
    const Int32 sword = Carry(Sword);
    const Int32 crown = Carry(Crown);
    const Int32 cap = Carry(Cap);
    // Equip_Item returns 1 on success. The list then marks the sword "(Equiped)".
    ASSERT_EQ(player->Equip_Item(sword), 1);
    Trade().Reload_All();
    EXPECT_EQ(tv.Texts(TradeList::Inv), QStringList({QStringLiteral("Sword (Equiped)"), QStringLiteral("Crown"),
                                                     QStringLiteral("Cap")}));

    tv.texts[QStringLiteral("txtNotes")] = QStringLiteral("typed");
    tv.texts[QStringLiteral("txtValue")] = QStringLiteral("9");
    tv.Choose(TradeList::Inv, sword);
    Trade().lstInv_Click();
    EXPECT_EQ(tv.Text(QStringLiteral("lblMinVal")), QStringLiteral("12"));
    EXPECT_EQ(tv.Text(QStringLiteral("txtItemInfo")),
              QStringLiteral("Sword\r\nThis item is worth 12 gold\r\nNo magical effects\r\nType: Weapon, Damage: "
                             "Small\r\nLevel: N/A"));
    // Selecting an inventory item clears the notes and price typed for an earlier one.
    EXPECT_EQ(tv.Text(QStringLiteral("txtNotes")), QString());
    EXPECT_EQ(tv.Text(QStringLiteral("txtValue")), QString());
    // A unique item has no magic line here (its place stays an empty
    // line); worth 1 gives 0.
    tv.Choose(TradeList::Inv, crown);
    Trade().lstInv_Click();
    EXPECT_EQ(tv.Text(QStringLiteral("txtItemInfo")),
              QStringLiteral("Crown\r\nThis item is worth 250 gold\r\n\r\nType: Helm, AC: 9\r\nLevel: 60"));
    tv.Choose(TradeList::Inv, cap);
    Trade().lstInv_Click();
    // The cap is worth 1, and its minimum price shows as 0.
    EXPECT_EQ(tv.Text(QStringLiteral("lblMinVal")), QStringLiteral("0"));
}

}  // namespace
