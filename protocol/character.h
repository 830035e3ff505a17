#pragma once
// A character as the online service carries it. The upload record of
// requests 3 and 36 and the retrieved record of reply 38 hold the same
// values in different orders; each is read into a Character, and one check
// says whether a game can hold that character. The server refuses an upload
// the check refuses before it stores anything, and the game refuses such a
// retrieved character before it writes a row, so neither keeps, ranks or
// hands out a character the other cannot take.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace wire {

// The most a character record may hold: what the server stores and the
// game takes.
inline constexpr int kCharacterNameMax = 50;
inline constexpr int kRecordItemsMax = 1000;
inline constexpr int kRecordSpellsMax = 1000;
// The trading-post listings a character may hold open (unsold, or sold and
// not yet paid out). Each may come back from a reclaim beyond the carry
// limit, so a record's items are checked with them in.
inline constexpr int kOpenListingsMax = 10;

struct CharacterItem {
    qint64 type = 0, prefix = 0, suffix = 0, charges = 0;
};

struct CharacterSpell {
    qint64 spell = 0, level = 0;  // the spell's number and the character's skill in it
};

// The values of a character record, whichever layout held them. Numbers are
// kept as read, wider than their fields, so that the check sees a value that
// does not fit instead of a cut one.
struct Character {
    QString name, description;
    qint64 str = 0, intel = 0, wis = 0, con = 0, dex = 0;
    qint64 hitpoints = 0, mana = 0, hitpointsMax = 0, manaMax = 0;
    qint64 level = 0, exp = 0, gold = 0, bankGold = 0;
    // Only the upload record carries these three; the game derives them.
    qint64 hpRegen = 0, attackSpeed = 0, manaRegen = 0;
    qint64 dungeon = 0, drunk = 0, deaths = 0, wimpy = 0, donations = 0;
    qint64 mantra1Max = 0, mantra2Max = 0, mantra3Max = 0, mantra4Max = 0, mantra5Max = 0;
    qint64 guildExp = 0, spellEnergy = 0, guildExpGained = 0;
    qint64 onlineId = 0, kills = 0, race = 0, sex = 0;
    qint64 dodge = 0, parry = 0, criticalStrike = 0, ironSkin = 0, ironBreaker = 0;
    qint64 minutesPlayed = 0;
    bool hardcore = false;
    std::vector<CharacterItem> items;
    std::vector<CharacterSpell> spells;
};

// The game's content, for the numbers a character's items and spells name.
// The server has no content and leaves those numbers to the game.
class ICharacterContent {
public:
    virtual ~ICharacterContent() = default;
    virtual bool HasItemType(qint64 typeNum) const = 0;
    virtual bool HasAttribute(qint64 attNum) const = 0;
    virtual bool HasSpell(qint64 spellNum) const = 0;
};

// Why no game can hold the character, in words for a log or a player's
// line; nothing when a game can. With content given, every item template,
// attribute and spell the character names must be in it.
std::optional<QString> CharacterFault(const Character& c, const ICharacterContent* content = nullptr);
// The part of that check that a character's known spells meet: how many,
// each one's number and skill, and none known twice.
std::optional<QString> SpellsFault(const std::vector<CharacterSpell>& spells);

// True when the words that name a value name more than one, so that a
// message says "its hit points are -1" but "its level is 0".
bool IsPlural(QLatin1String what);

// The upload record as the server receives it: fields[0] the code (3 or
// 36), then fields 2 on up to the one before "EOF". Numbers are written as
// the wire writes them; the iron skin field may be empty (a skill never
// trained). Nothing, with the reason in *fault, when the layout is broken
// (a field that is no number, counts the fields do not match).
std::optional<Character> ReadUploadRecord(const QStringList& fields, QString* fault);

// The retrieved record of reply 38: fields[0] the code, fields[1] the
// marker, then the record. Read as the game's data file takes it: a number
// may carry blanks and a fraction (rounded half to even), a count is the
// number its text starts with, and only "True" makes a hardcore character.
std::optional<Character> ReadRetrievedRecord(const QStringList& fields, QString* fault);

}  // namespace wire
