#pragma once
// The item templates the game's own code makes, sells or looks up by
// number: the corpse a slain character leaves, the apothecary's potions, the
// items the quests' uses take and make, the story's scenes' items and what
// the conjuring spell makes. Beside them the monster rows the code makes
// (model/monsterlevels.h) and the rows of the maps' own tables (mapgen/,
// mdlMap::NeededContent). The makers take the number from here (ItemType),
// and the content check requires every row
// (datastore/contentcheck_needs.cpp), so content that lacks one is refused by
// the content build and at the game's start, never met in play.
#include "model/numeric.h"

#include <array>
#include <string_view>

namespace contentrows {

struct Needed {
    Int32 number = 0;
    const char* role = "";  // what the game needs the row as, for the check's words
};

// The apothecary's potions, in the order of their option buttons: the
// template each is made from and its price. `role` is what the content check
// calls the row: "the apothecary's " and the label beside the button. The
// window offers a button for every row and the apothecary sells by them, so
// a potion added here (with its template's row) is offered and sold.
struct Potion {
    Int32 type = 0;
    Int32 price = 0;
    const char* role = "";
    constexpr const char* Label() const { return role + kPotionRoleLead.size(); }
    static constexpr std::string_view kPotionRoleLead = "the apothecary's ";
};
inline constexpr Potion kPotions[] = {
    {100085, 100, "the apothecary's Potion of Light Healing"},
    {100096, 500, "the apothecary's Potion of Minor Healing"},
    {100097, 1500, "the apothecary's Potion of Healing"},
    {100098, 3000, "the apothecary's Potion of Greater Healing"},
    {100177, 100, "the apothecary's Potion of Light Mana"},
    {100178, 500, "the apothecary's Potion of Minor Mana"},
    {100179, 1500, "the apothecary's Potion of Mana"},
    {100180, 3000, "the apothecary's Potion of Greater Mana"},
};

namespace detail {
constexpr bool LabelsFollowTheLead() {
    for (const Potion& p : kPotions)
        if (!std::string_view(p.role).starts_with(Potion::kPotionRoleLead) ||
            std::string_view(p.Label()).empty())
            return false;
    return true;
}
static_assert(LabelsFollowTheLead(), "a potion's role is \"the apothecary's \" and its label");

// Every other template the code names by number.
inline constexpr Needed kOtherItemTypes[] = {
    {0, "the corpse a slain character leaves"},
    // What the quest items' uses look for and make.
    {100249, "the helm that lifts the fog of dungeon 9"},
    {100251, "the first page of the book of dungeon 8, which the locker holds"},
    {100252, "the second page of the book of dungeon 8, which the Moleman king carries"},
    {100253, "the third page of the book of dungeon 8"},
    {100254, "the book of dungeon 8 with its three pages"},
    {100257, "the locker the key of dungeon 8 opens"},
    {100266, "the horn the triangle frees from its case"},
    {100267, "the triangle that cracks the horn's case"},
    {100292, "an item the vision of death carries"},
    {100293, "an item the vision of death carries"},
    {100294, "an item the vision of death carries"},
    // The story's scenes.
    {100061, "what the Great Oak drops"},
    // The conjuring spell's ten items, by its Amount 1, 3, ..., 19.
    {100272, "an item the conjuring spell makes"},
    {100273, "an item the conjuring spell makes"},
    {100274, "an item the conjuring spell makes"},
    {100275, "an item the conjuring spell makes"},
    {100276, "an item the conjuring spell makes"},
    {100277, "an item the conjuring spell makes"},
    {100278, "an item the conjuring spell makes"},
    {100279, "an item the conjuring spell makes"},
    {100280, "an item the conjuring spell makes"},
    {100281, "an item the conjuring spell makes"},
};

// The corpse first, then the potions, then the rest.
consteval auto AllItemTypes() {
    std::array<Needed, std::size(kPotions) + std::size(kOtherItemTypes)> all{};
    std::size_t i = 0;
    all[i++] = kOtherItemTypes[0];
    for (const Potion& p : kPotions) all[i++] = {p.type, p.role};
    for (std::size_t k = 1; k < std::size(kOtherItemTypes); ++k) all[i++] = kOtherItemTypes[k];
    return all;
}
}  // namespace detail

// Item_Type.Type_Num.
inline constexpr auto kItemTypes = detail::AllItemTypes();

// The template's number. Asked of one the table does not hold, the build
// stops here: every number the code makes or looks up is required.
consteval Int32 ItemType(Int32 type) {
    for (const Needed& n : kItemTypes)
        if (n.number == type) return type;
    throw "an item template the game's code names by number needs its row in model/contentrows.h";
}

// What the conjuring spell makes, in the order of its Amounts.
inline constexpr Int32 kConjured[] = {ItemType(100272), ItemType(100273), ItemType(100274), ItemType(100275),
                                      ItemType(100276), ItemType(100277), ItemType(100278), ItemType(100279),
                                      ItemType(100280), ItemType(100281)};

namespace detail {
constexpr bool EachOnce() {
    for (const Needed& a : kItemTypes) {
        int seen = 0;
        for (const Needed& b : kItemTypes) seen += a.number == b.number ? 1 : 0;
        if (seen != 1) return false;
    }
    return true;
}
}  // namespace detail
static_assert(detail::EachOnce(), "each template is needed once");

}  // namespace contentrows
