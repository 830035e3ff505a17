// Characters: load, save, delete, the character list, online numbers and
// characters received from the online service.
#include "datastore/bmdb.h"
#include "datastore/bmdb_internal.h"
#include "datastore/faultpoint.h"
#include "model/item.h"
#include "model/msgbox.h"
#include "model/mdlpublic.h"
#include "model/player.h"
#include "model/spell.h"
#include "model/variantconv.h"
#include "protocol/character.h"
#include "protocol/wire.h"

#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <unordered_map>
#include <unordered_set>

using bmdb::Num;

namespace {
const QString F_PlayerNum = QStringLiteral("Player_Num");

// A number that rows of a character still name is not free for a new
// character, or it would inherit them and its first save take them for
// items it dropped: an item on offer at the trading post keeps its owner's
// number, negated, until the server's answer is settled, and the rows of a
// Player row whose number was lost (or that another program removed) keep
// theirs. The rows of `own` are those of the character being stored.
Int32 Unclaimed(Connection& conn, Int32 next, Int32 own) {
    double named = 0;
    for (const char* table :
         {"Item", "player_spells", "player_settings", "tradeitems", "pending_trades", "pending_offers"})
        named = std::max(named, bmdb::HighestRowNumber(conn, QLatin1String(table), F_PlayerNum, own).value_or(0));
    const QueryResult r = conn.Query(
        QStringLiteral("SELECT -Player_Num FROM Item WHERE Player_Num < 0 AND Player_Num <> ? ORDER BY Player_Num "
                       "LIMIT 1"),
        {-static_cast<qlonglong>(own)});
    if (!r.rows.empty() && !r.rows[0].isEmpty() && !r.rows[0][0].isNull())
        named = std::max(named, std::floor(conv::ToDouble(r.rows[0][0])));
    return named >= next ? num::Add32(named, 1) : next;
}

// Collects the boxes that would have been shown while it is in place: a
// received character that does not load is refused instead of reported,
// and the items of a character that cannot be read are told in one box.
class BoxCatcher : public IMessageBoxes {
public:
    BoxCatcher() : previous_(MessageBoxes()) { SetMessageBoxes(this); }
    ~BoxCatcher() override { SetMessageBoxes(previous_); }
    BoxCatcher(const BoxCatcher&) = delete;
    BoxCatcher& operator=(const BoxCatcher&) = delete;
    int Show(const QString& text, int style, const QString&) override {
        if (first_.isEmpty()) first_ = text.isEmpty() ? QStringLiteral("?") : text;
        return box::ButtonsOf(style) == box::Buttons::YesNo || box::ButtonsOf(style) == box::Buttons::YesNoCancel ? box::Answer::No : box::Answer::Ok;
    }
    const QString& First() const { return first_; }

private:
    IMessageBoxes* previous_;
    QString first_;
};

}  // namespace

namespace bmdb {
namespace {
// A cell as a player's line shows it: one line, control characters safe.
QString Shown(const QVariant& v) {
    QString s = v.toString();
    if (s.size() > 40) s = s.left(37) + QStringLiteral("...");
    for (QChar& ch : s)
        if (ch.category() == QChar::Other_Control) ch = QChar::ReplacementCharacter;
    return s;
}
}  // namespace

QString Unreadable(const QString& subject, bool plural, const QVariant& v, const char* wanted) {
    const bool empty = conv::IsNull(v) || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
    if (empty) return QStringLiteral("%1 %2 empty").arg(subject, plural ? QStringLiteral("are") : QStringLiteral("is"));
    return QStringLiteral("%1 %2 \"%3\", which is %4")
        .arg(subject, plural ? QStringLiteral("hold") : QStringLiteral("holds"), Shown(v), QLatin1String(wanted));
}

QString Unreadable(const char* what, const QVariant& v, const char* wanted) {
    const QLatin1String words(what);
    return Unreadable(QStringLiteral("its ") + words, wire::IsPlural(words), v, wanted);
}

std::optional<qint64> WholeNumberIn(const QVariant& v, const QString& subject, bool plural, QString* why) {
    double d = std::numeric_limits<double>::quiet_NaN();
    try {
        if (!(v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())) d = conv::ToDouble(v);
    } catch (const BMError&) {
    }
    if (!std::isfinite(d)) {
        *why = Unreadable(subject, plural, v, "no number");
        return std::nullopt;
    }
    // Far beyond every field: no check needs to see more of it.
    constexpr double kWidest = 9.0e15;
    if (std::fabs(d) > kWidest) {
        *why = Unreadable(subject, plural, v, d < 0 ? "too small a number" : "too large a number");
        return std::nullopt;
    }
    return static_cast<qint64>(num::RoundHalfEven(d));
}

std::optional<qint64> WholeNumberIn(const QVariant& v, const char* what, QString* why) {
    const QLatin1String words(what);
    return WholeNumberIn(v, QStringLiteral("its ") + words, wire::IsPlural(words), why);
}

std::optional<Int32> RowNumber(const QVariant& v, const QString& subject, bool plural, QString* why) {
    const char* wanted = "no number";
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (d != std::floor(d))
            wanted = "no whole number";
        else if (d > std::numeric_limits<Int32>::max())
            wanted = "too large a number";
        else if (d < std::numeric_limits<Int32>::min())
            wanted = "too small a number";
        else
            return static_cast<Int32>(d);
    } else if (!conv::IsNull(v)) {
        QString ignored;
        if (WholeNumberIn(v, subject, plural, &ignored)) wanted = "a number written as a text";
    }
    *why = Unreadable(subject, plural, v, wanted);
    return std::nullopt;
}

bool NeedsStoredText(const QString& read) {
    return read.contains(QChar::ReplacementCharacter) || !wire::IsTypedText(read);
}

QString DecodedText(const QByteArray& bytes) {
    // Stateless: bytes cut short at the end are an error, not kept for more.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? wire::FromWire(bytes) : text;
}

QString ShownText(QString text) {
    for (QChar& ch : text)
        if (!wire::IsTypedText(QStringView(&ch, 1))) ch = QChar::ReplacementCharacter;
    return text;
}
}  // namespace bmdb

namespace {
using bmdb::NeedsStoredText;
using bmdb::RowNumber;
using bmdb::Unreadable;
using bmdb::WholeNumberIn;

// The number columns of a character's row that the load reads, each with
// the words the check of a received character uses for it and its place
// in that check's record.
struct NumberColumn {
    const char* column;
    const char* what;
    qint64 wire::Character::*slot;
};
using WC = wire::Character;
const NumberColumn kNumberColumns[] = {
    {"Str", "strength", &WC::str},
    {"Intel", "intelligence", &WC::intel},
    {"Wis", "wisdom", &WC::wis},
    {"Con", "constitution", &WC::con},
    {"Dex", "dexterity", &WC::dex},
    {"HP", "hit points", &WC::hitpoints},
    {"Mana", "mana", &WC::mana},
    {"Level", "level", &WC::level},
    {"Exp", "experience", &WC::exp},
    {"Gold", "gold", &WC::gold},
    {"BankGold", "gold in the bank", &WC::bankGold},
    {"DUNGEON", "highest dungeon", &WC::dungeon},
    {"Drunk", "drunkenness", &WC::drunk},
    {"Deaths", "number of deaths", &WC::deaths},
    {"Wimpy", "flee threshold", &WC::wimpy},
    {"Mantra1", "Healing mantra's maximum", &WC::mantra1Max},
    {"Mantra2", "Attack mantra's maximum", &WC::mantra2Max},
    {"Mantra3", "Defense mantra's maximum", &WC::mantra3Max},
    {"Mantra4", "Berserk mantra's maximum", &WC::mantra4Max},
    {"Mantra5", "Speed mantra's maximum", &WC::mantra5Max},
    {"Donations", "donations", &WC::donations},
    {"GuildExp", "guild experience", &WC::guildExp},
    {"Spell_Energy", "spell energy", &WC::spellEnergy},
    {"GuildExpGained", "guild reward level", &WC::guildExpGained},
    {"OnlineID", "online id", &WC::onlineId},
    {"Kills", "number of kills", &WC::kills},
    {"Race", "race", &WC::race},
    {"Sex", "sex", &WC::sex},
    {"Dodge", "Dodge skill", &WC::dodge},
    {"Parry", "Parry skill", &WC::parry},
    {"CriticalStrike", "Critical Strike skill", &WC::criticalStrike},
    {"IronSkin", "Iron Skin skill", &WC::ironSkin},
    {"IronBreaker", "Iron Breaker skill", &WC::ironBreaker},
    {"TimeCount", "time played", &WC::minutesPlayed},
};

// Why the character on the record set's current row cannot be loaded: the
// first cell the load cannot read, else what the check of a received
// character refuses in its values; nothing when it loads. The limits that
// belong to the online record alone are left out: a name may be longer
// here, the description is only shown, and the items are read (and told)
// by the load itself. The known spells are KnownSpellsFault's.
std::optional<QString> RowDamage(const Recordset& rs, const QString& name) {
    wire::Character c;
    c.name = name.left(wire::kCharacterNameMax);
    QString why;
    for (const NumberColumn& col : kNumberColumns) {
        const auto n = WholeNumberIn(rs.Value(col.column), col.what, &why);
        if (!n) return why;
        c.*col.slot = *n;
    }
    try {
        c.hardcore = conv::CBool(rs.Value("Hardcore"));
    } catch (const BMError&) {
        return Unreadable("hardcore mark", rs.Value("Hardcore"), "neither True nor False");
    }
    return wire::CharacterFault(c);
}

// One known-spell row as the load reads it: the spell's number and the
// character's skill in it; nothing (why in words) when a cell cannot be read.
std::optional<wire::CharacterSpell> SpellRow(const QVariant& spell, const QVariant& level, QString* why) {
    const auto n = WholeNumberIn(spell, QStringLiteral("the number of one of its known spells"), false, why);
    if (!n) return std::nullopt;
    const auto skill = WholeNumberIn(level, QStringLiteral("its skill in spell %1").arg(*n), false, why);
    if (!skill) return std::nullopt;
    return wire::CharacterSpell{*n, *skill};
}

// Why the known spells as read cannot be loaded: what the check of a
// received character refuses in them, else the first spell the game content
// does not hold (`held` is asked of each in turn until one is missing).
std::optional<QString> KnownSpellsFault(const std::vector<wire::CharacterSpell>& spells,
                                        const std::function<bool(qint64)>& held) {
    if (auto fault = wire::SpellsFault(spells)) return fault;
    for (const wire::CharacterSpell& s : spells)
        if (!held(s.spell))
            return QStringLiteral("it knows spell %1, which the game content of the data file does not hold")
                .arg(s.spell);
    return std::nullopt;
}

// The load refused in the words the Load list uses, with no error number.
BMError CannotLoad(const QString& name, const QString& damage) {
    const QString words = clsBMDB::CannotLoadWords(name, damage);
    return BMError(ErrNum::ProviderError, words, QStringLiteral("Brindlemoor data file")).SetPlainWords(words);
}
}  // namespace

QString clsBMDB::Called(const QString& name) {
    return name.trimmed().isEmpty() ? QStringLiteral("This character") : name;
}

QString clsBMDB::CannotLoadWords(const QString& name, const QString& damage) {
    return QStringLiteral("%1 cannot be loaded: %2. The data file keeps it as it is.").arg(Called(name), damage);
}

std::shared_ptr<clsPlayer> clsBMDB::Player_Get(Int32 Player_Num) {
    try {
        // The character's own rows as the file holds them now; a load costs
        // the same however many characters the file holds.
        rsPlayer.RefreshRows(F_PlayerNum, Player_Num);
        rsItem.RefreshRows(F_PlayerNum, Player_Num);
        rsPlayerSpells.RefreshRows(F_PlayerNum, Player_Num);
        // The search keeps to the current filter: a filter left on the
        // Player rows would hide the character.
        rsPlayer.ClearFilter();
        if (!Lookup(rsPlayer, "Player_Num", Player_Num)) return nullptr;

        auto p = std::make_shared<clsPlayer>();
        auto v = [this](const char* c) { return rsPlayer.Value(c); };
        p->SetCon(conv::CInt(v("Con")));
        p->SetLevel(conv::CInt(v("Level")));
        p->SetExp(conv::CLng(v("Exp")));
        p->SetGold(conv::CLng(v("Gold")));
        p->SetBankGold(conv::CLng(v("BankGold")));
        p->SetIntel(conv::CInt(v("Intel")));
        if (!conv::IsNull(v("player_desc"))) p->SetPlayerDesc(PlayerText("player_desc"));
        p->SetPlayerName(PlayerText("Player_Name"));
        p->SetPlayerNum(conv::CLng(v("Player_Num")));
        p->SetStren(conv::CInt(v("Str")));
        p->SetWisdom(conv::CInt(v("Wis")));
        p->SetDex(conv::CInt(v("Dex")));
        p->SetDUNGEON(conv::CInt(v("DUNGEON")));
        p->SetDrunk(conv::CLng(v("Drunk")));
        p->SetDeaths(conv::CLng(v("Deaths")));
        p->SetWimpy(conv::CInt(v("Wimpy")));
        p->SetMantra1Max(conv::CInt(v("Mantra1")));
        p->SetMantra2Max(conv::CInt(v("Mantra2")));
        p->SetMantra3Max(conv::CInt(v("Mantra3")));
        p->SetMantra4Max(conv::CInt(v("Mantra4")));
        p->SetMantra5Max(conv::CInt(v("Mantra5")));
        p->SetDonations(conv::CLng(v("Donations")));
        p->SetGuildExp(conv::CLng(v("GuildExp")));
        p->SetSpell_Energy(conv::CLng(v("Spell_Energy")));
        p->SetGuildExpGained(conv::CInt(v("GuildExpGained")));
        p->SetOnlineID(conv::CLng(v("OnlineID")));
        p->SetKills(conv::CLng(v("Kills")));
        p->SetRace(conv::CInt(v("Race")));
        p->SetSex(conv::CInt(v("Sex")));
        p->SetDodge(conv::CInt(v("Dodge")));
        p->SetParry(conv::CInt(v("Parry")));
        p->SetCriticalStrike(conv::CInt(v("CriticalStrike")));
        // Iron Skin has no fixed width: taken as the whole number it holds.
        p->SetIronSkin(static_cast<int64_t>(num::RoundHalfEven(conv::ToDouble(v("IronSkin")))));
        p->SetIronBreaker(conv::CInt(v("IronBreaker")));
        p->SetTime(conv::CLng(v("TimeCount")));
        p->SetHardcore(num::Flag(conv::CBool(v("Hardcore"))));
        const Int16 hp = conv::CInt(v("HP"));
        const Int16 mana = conv::CInt(v("Mana"));

        rsItem.ClearFilter();
        const std::vector<UnreadItem> unread =
            mdlPublic::Filter_Recordset(rsItem, QStringLiteral("Player_Num = ") + Num(Player_Num))
                ? ReadItems(p.get())
                : std::vector<UnreadItem>();
        // A filter left showing no rows would make the filter procedure skip
        // this one, and the character would load without its spells.
        rsPlayerSpells.ClearFilter();
        std::vector<wire::CharacterSpell> known;
        if (mdlPublic::Filter_Recordset(rsPlayerSpells, QStringLiteral("Player_Num = ") + Num(Player_Num))) {
            for (rsPlayerSpells.MoveFirst(); !rsPlayerSpells.IsEOF(); rsPlayerSpells.MoveNext()) {
                QString why;
                const auto row = SpellRow(rsPlayerSpells.Value("Spell_Num"), rsPlayerSpells.Value("Level"), &why);
                if (!row) throw CannotLoad(p->PlayerName(), why);
                known.push_back(*row);
            }
        }
        // Damaged spell rows keep the character from loading, as the Load
        // list says; the spells the check looks up are the ones learnt.
        std::vector<std::shared_ptr<clsSpell>> spells;
        const auto learnt = [&](qint64 n) {
            spells.push_back(Spell_Get(static_cast<Int32>(n)));
            return spells.back() != nullptr;
        };
        if (const auto fault = KnownSpellsFault(known, learnt)) throw CannotLoad(p->PlayerName(), *fault);
        for (std::size_t i = 0; i < known.size(); ++i) {
            const auto& s = spells[i];
            s->SetLevel(static_cast<Int32>(known[i].level));
            p->Spells()->Add(s->Effect_Msg(), s->Amount(), s->Effect(), s->SpellNum(), s->Desc(), s->Delay(),
                             s->Level(), s->Spell_Name(), s->Cost(), s->Difficulty(), Num(s->SpellNum()));
        }
        p->Refresh_Stats();
        p->SetHitpoints(hp);
        p->SetMana(mana);
        rsItem.ClearFilter();
        rsPlayerSpells.ClearFilter();
        if (unread.empty()) {
            unreadItems_.erase(Player_Num);
        } else {
            const auto n = static_cast<qsizetype>(unread.size());
            const QString& first = unread.front().Why;
            const QString text =
                n == 1 ? QStringLiteral("One of %1's items could not be read (%2). %1 goes on without it; it stays in "
                                        "the data file as it is.")
                             .arg(p->PlayerName(), first)
                       : QStringLiteral("%1 of %2's items could not be read (the first: %3). %2 goes on without them; "
                                        "they stay in the data file as they are.")
                             .arg(QString::number(n), p->PlayerName(), first);
            MsgBox(text, box::Buttons::OkOnly | box::Icon::Exclamation);
            // A row without a number a save cannot name: it is never touched.
            std::vector<Int32>& numbers = unreadItems_[Player_Num];
            numbers.clear();
            for (const UnreadItem& u : unread)
                if (u.Number) numbers.push_back(*u.Number);
        }
        return p;
    } catch (const BMError& e) {
        ReportError(e);
        return nullptr;
    }
}

std::vector<clsBMDB::UnreadItem> clsBMDB::ReadItems(clsPlayer* into) {
    // A number that more than one of the character's rows holds names none
    // of them, and a row whose number cannot be read cannot be named at
    // all: each is left out like a row that cannot be read, and a save
    // leaves them all as they are.
    const auto numberOf = [this](QString* why) {
        return RowNumber(rsItem.Value("Item_Num"), QStringLiteral("the number of one of its items"), false, why);
    };
    std::unordered_map<Int32, int> rowsOf;
    QString why;
    for (rsItem.MoveFirst(); !rsItem.IsEOF(); rsItem.MoveNext())
        if (const auto n = numberOf(&why)) ++rowsOf[*n];
    std::vector<UnreadItem> unread;
    // Each item is built from the row the walk stands on: searching the
    // character's rows again for each would cost as much as the rest of the
    // load.
    for (rsItem.MoveFirst(); !rsItem.IsEOF(); rsItem.MoveNext()) {
        const auto itemNum = numberOf(&why);
        if (!itemNum) {
            unread.push_back({std::nullopt, why});
            continue;
        }
        std::shared_ptr<clsItem> item;
        if (const int rows = rowsOf[*itemNum]; rows > 1) {
            why = QStringLiteral("%1 of its items have the same number, %2, so the game cannot tell them apart")
                      .arg(rows)
                      .arg(*itemNum);
        } else {
            // An item that cannot be built whole (a cell it cannot read, a
            // template the file no longer holds) is left out and counted:
            // the character's one box tells them all.
            BoxCatcher quiet;
            try {
                item = ItemFromRow();
            } catch (const BMError& e) {
                why = QStringLiteral("item %1 holds a value the game cannot read: %2").arg(*itemNum).arg(e.Description());
            }
            if (item && !quiet.First().isEmpty()) {
                why = Lookup(rsItemType, "Type_Num", item->TypeNum())
                          ? QStringLiteral("item %1: %2").arg(*itemNum).arg(quiet.First())
                          : QStringLiteral("item %1 is of template %2, which the data file does not hold")
                                .arg(*itemNum)
                                .arg(item->TypeNum());
                item.reset();
            }
        }
        if (!item)
            unread.push_back({itemNum, why});
        else if (into)
            into->Add_Inventory_Item(item, true);
    }
    return unread;
}

QString clsBMDB::PlayerText(const char* column, bool shown) {
    const QString held = conv::CStr(rsPlayer.Value(column));
    if (!NeedsStoredText(held)) return held;
    // Bytes that were no UTF-8 (the Windows code page of an older file, a
    // binary cell) are read again as they are, from this very row.
    const QueryResult raw =
        conn_.Query(QStringLiteral("SELECT hex([%1]) FROM Player WHERE rowid = ?").arg(QLatin1String(column)),
                    {rsPlayer.Rowid()});
    const QString text = raw.rows.empty() || raw.rows[0].isEmpty()
                             ? held
                             : bmdb::DecodedText(QByteArray::fromHex(raw.rows[0][0].toString().toLatin1()));
    return shown ? bmdb::ShownText(text) : text;
}

Int32 clsBMDB::Write_Player_Row(clsPlayer& p, bool* createdNew) {
    // The character's own row: the one the set holds is written over, and
    // the write itself says whether the file still has it. Only when the set
    // holds none, or the file no longer has it, is the character's row read
    // from the file; the others never are, so a save costs the same however
    // many characters there are. A new character's number comes from the
    // file (Next_Player_Num).
    // The lookup clears any filter left on the Player rows first: it would
    // hide the character's own row and the save would store it a second time.
    const auto find = [&] { return p.PlayerNum() != -1 && Lookup(rsPlayer, "[Player_Num]", p.PlayerNum()); };
    bool found = find();
    if (!found && p.PlayerNum() != -1) {
        rsPlayer.RefreshRows(F_PlayerNum, p.PlayerNum());
        found = find();
    }
    if (found) {
        // A text the character holds as its load read it stays as the file
        // holds it: bytes of another code page, or a control character
        // shown in its place, would otherwise be written over for good.
        const auto changed = [&](const char* column, const QString& now) {
            const QVariant held = rsPlayer.Value(column);
            return conv::IsNull(held) || PlayerText(column) != now;
        };
        const bool name = changed("Player_Name", p.PlayerName());
        const bool desc = changed("player_desc", p.PlayerDesc());
        Set_Player_Columns(p, name, desc);
        if (rsPlayer.Update() == 1) {
            *createdNew = false;
            return conv::CLng(rsPlayer.Value(F_PlayerNum));
        }
        // Gone from the file: the set lets its row go, and the character is
        // stored anew.
        rsPlayer.RefreshRows(F_PlayerNum, p.PlayerNum());
    }
    *createdNew = true;
    const Int32 next = Unclaimed(conn_, Next_Player_Num(), p.PlayerNum());
    rsPlayer.ClearFilter();
    rsPlayer.AddNew();
    rsPlayer.SetValue(F_PlayerNum, next);
    Set_Player_Columns(p);
    rsPlayer.Update();
    return conv::CLng(rsPlayer.Value(F_PlayerNum));
}

void clsBMDB::Set_Player_Columns(const clsPlayer& p, bool name, bool desc) {
    auto set = [this](const char* c, const QVariant& value) { rsPlayer.SetValue(c, value); };
    if (name) set("Player_Name", p.PlayerName());
    if (desc) set("player_desc", p.PlayerDesc());
    set("Str", p.Stren());
    set("Intel", p.Intel());
    set("Wis", p.Wisdom());
    set("Con", p.Con());
    set("HP", p.Hitpoints());
    set("Mana", p.Mana());
    set("HPMax", p.HitPointsMax());
    set("ManaMax", p.ManaMax());
    set("Level", p.Level());
    set("Exp", p.Exp());
    set("Gold", p.Gold());
    set("BankGold", p.BankGold());
    set("HP_Regen", p.HP_Regen());
    set("Attack_Speed", p.Attack_Speed());
    set("Mana_Regen", p.Mana_Regen());
    set("Dex", p.Dex());
    set("DUNGEON", p.DUNGEON());
    set("Drunk", p.Drunk());
    set("Deaths", p.Deaths());
    set("Wimpy", p.Wimpy());
    set("Mantra1", p.Mantra1Max());
    set("Mantra2", p.Mantra2Max());
    set("Mantra3", p.Mantra3Max());
    set("Mantra4", p.Mantra4Max());
    set("Mantra5", p.Mantra5Max());
    set("Donations", p.Donations());
    set("GuildExp", p.GuildExp());
    set("Spell_Energy", p.Spell_Energy());
    set("GuildExpGained", p.GuildExpGained());
    set("OnlineID", p.OnlineID());
    set("Kills", p.Kills());
    set("Race", p.Race());
    set("Sex", p.Sex());
    set("Dodge", p.Dodge());
    set("Parry", p.Parry());
    set("CriticalStrike", p.CriticalStrike());
    set("IronSkin", static_cast<qlonglong>(p.IronSkin()));
    set("IronBreaker", p.IronBreaker());
    set("TimeCount", p.Time());
    set("Hardcore", p.Hardcore() != 0);
}

Int32 clsBMDB::Player_Update(const std::shared_ptr<clsPlayer>& objPlayer) {
    if (!objPlayer) return -1;
    try {
        // The row, its items and its spells reach the file together or not
        // at all; a failure anywhere is reported as a failed save.
        Transaction tx(conn_);
        bool createdNew = false;
        const Int32 former = objPlayer->PlayerNum();
        const Int32 written = Write_Player_Row(*objPlayer, &createdNew);
        FaultPoint("Player_Update.row");
        // A character whose row had gone is stored anew: it takes the new
        // number, or every later save would add yet another row.
        if (createdNew && objPlayer->PlayerNum() != -1) objPlayer->SetPlayerNum(written);
        // A row stored anew has no rows a load of it could not read.
        if (createdNew) unreadItems_.erase(written);
        Save_All_Items_As(objPlayer, written, former);
        FaultPoint("Player_Update.items");
        Save_All_Spells_As(objPlayer, written);
        tx.Commit();
        return written;
    } catch (const BMError& e) {
        // The transaction was rolled back: the record sets follow the file.
        ReportError(e);
        Resync({&rsPlayer, &rsItem, &rsPlayerSpells});
        return -1;
    }
}

clsBMDB::OwnedChange::OwnedChange(clsBMDB& db) : db_(db) { db_.conn_.BeginTrans(); }

clsBMDB::OwnedChange::~OwnedChange() { Roll_Back(); }

void clsBMDB::OwnedChange::Roll_Back() {
    if (!open_) return;
    open_ = false;
    try {
        db_.conn_.RollbackTrans();
    } catch (const BMError&) {
        // The file refused even the rollback: what it holds is read below.
    }
    try {
        Resync({&db_.rsPlayer, &db_.rsItem, &db_.rsPlayerSpells});
    } catch (const BMError&) {
    }
}

bool clsBMDB::OwnedChange::Save(const std::shared_ptr<clsPlayer>& objPlayer) {
    if (!open_) return false;
    if (db_.Player_Update(objPlayer) == -1) {
        Roll_Back();
        return false;
    }
    return Commit();
}

bool clsBMDB::OwnedChange::Commit() {
    if (!open_) return false;
    try {
        FaultPoint("OwnedChange.commit");
        db_.conn_.CommitTrans();
        open_ = false;
        return true;
    } catch (const BMError& e) {
        ReportError(e);
        Roll_Back();
        return false;
    }
}

void clsBMDB::Save_All_Items(const std::shared_ptr<clsPlayer>& objPlayer) {
    if (!objPlayer) return;
    try {
        Transaction tx(conn_);
        Save_All_Items_As(objPlayer, objPlayer->PlayerNum());
        tx.Commit();
    } catch (const BMError& e) {
        ReportError(e);
        rsItem.Requery();
    }
}

void clsBMDB::Save_All_Items_As(const std::shared_ptr<clsPlayer>& objPlayer, Int32 playerNum, Int32 formerNum) {
    // The character's rows as the file holds them now, whatever changed them
    // behind the store; only its own rows are read. Then the file is made to
    // hold exactly what the character carries: a row missing is inserted
    // under the item's own number, a row whose values differ is written
    // again, and a row of an item no longer carried goes.
    rsItem.RefreshRows(F_PlayerNum, playerNum);
    struct Stored {
        QVariant type, prefix, suffix, equiped, charge;
    };
    std::unordered_map<Int32, Stored> stored;
    rsItem.SetFilter(QStringLiteral("Player_Num = ") + Num(playerNum));
    // A row whose number cannot be read cannot be named by a statement: the
    // save leaves it as it is.
    QString unnamed;
    for (rsItem.MoveFirst(); !rsItem.IsEOF(); rsItem.MoveNext())
        if (const auto n = RowNumber(rsItem.Value("Item_Num"), QString(), false, &unnamed))
            stored.emplace(*n, Stored{rsItem.Value("Type_Num"), rsItem.Value("Prefix_Num"), rsItem.Value("Suffix_Num"),
                                      rsItem.Value("Equiped"), rsItem.Value("Use_Charge")});
    rsItem.ClearFilter();
    const auto holds = [](const QVariant& v, qlonglong n) {
        return v.typeId() == QMetaType::LongLong && v.toLongLong() == n;
    };
    const auto flag = [](const QVariant& v) { return v.typeId() == QMetaType::LongLong ? v.toLongLong() != 0 : v.toBool(); };
    bool wrote = false, tookOver = false;
    std::unordered_set<Int32> carried;
    for (const auto& item : objPlayer->Get_All_Inventory_Item()) {
        if (!item) continue;
        const Int32 n = item->ItemNum();
        carried.insert(n);
        const QVariantList values{item->TypeNum(), item->PrefixNum(), item->SuffixNum(), item->Equiped() != 0,
                                  item->Use_Charge(), n};
        const auto row = stored.find(n);
        if (row == stored.end()) {
            // The row keeps the item's own number and its charges, so that
            // the item loads again. A number another row of the file holds
            // is not written over (the number is the table's key: the row
            // is left out); a character stored anew under another number
            // takes its own rows with it. One row a statement that cannot
            // fail half-way: a statement that might (an INSERT from a
            // SELECT) has the engine copy aside every page it changes, to
            // undo it alone, and for a new character's items that cost as
            // much again as the rows.
            if (conn_.Execute(QStringLiteral("INSERT OR IGNORE INTO Item (Type_Num, Prefix_Num, Suffix_Num, Equiped, "
                                             "Use_Charge, Item_Num, Player_Num) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                              values + QVariantList{playerNum}) > 0) {
                wrote = true;
            } else if (formerNum > 0 && formerNum != playerNum &&
                       conn_.Execute(QStringLiteral("UPDATE Item SET Type_Num = ?, Prefix_Num = ?, Suffix_Num = ?, "
                                                    "Equiped = ?, Use_Charge = ?, Player_Num = ? "
                                                    "WHERE Item_Num = ? AND Player_Num = ?"),
                                     {item->TypeNum(), item->PrefixNum(), item->SuffixNum(), item->Equiped() != 0,
                                      item->Use_Charge(), playerNum, n, formerNum}) == 1) {
                wrote = tookOver = true;
            }
            continue;
        }
        const Stored& s = row->second;
        if (holds(s.type, item->TypeNum()) && holds(s.prefix, item->PrefixNum()) &&
            holds(s.suffix, item->SuffixNum()) && flag(s.equiped) == (item->Equiped() != 0) &&
            holds(s.charge, item->Use_Charge()))
            continue;
        if (conn_.Execute(QStringLiteral("UPDATE Item SET Type_Num = ?, Prefix_Num = ?, Suffix_Num = ?, Equiped = ?, "
                                         "Use_Charge = ? WHERE Item_Num = ? AND Player_Num = ?"),
                          values + QVariantList{playerNum}) != 1)
            throw BMError(ErrNum::ProviderError, QStringLiteral("Item %1 was not written again.").arg(n),
                          QStringLiteral("Brindlemoor data file"));
        wrote = true;
    }
    // A row the load could not read is no item the character dropped.
    const auto unread = unreadItems_.find(playerNum);
    const auto readable = [&](Int32 n) {
        return unread == unreadItems_.end() ||
               std::find(unread->second.begin(), unread->second.end(), n) == unread->second.end();
    };
    for (const auto& [n, s] : stored) {
        if (carried.count(n) || !readable(n)) continue;
        conn_.Execute(QStringLiteral("DELETE FROM Item WHERE Item_Num = ? AND Player_Num = ?"), {n, playerNum});
        wrote = true;
    }
    // Only the character's rows changed: only they are read again.
    if (wrote) rsItem.RefreshRows(F_PlayerNum, playerNum);
    if (tookOver) rsItem.RefreshRows(F_PlayerNum, formerNum);
}

bool clsBMDB::Player_Delete(Int32 Player_Num) {
    try {
        rsPlayer.ClearFilter();
        if (!Lookup(rsPlayer, "Player_Num", Player_Num)) return false;
        // The character goes with everything that belongs to it, or a new
        // character given the freed number would inherit it.
        Transaction tx(conn_);
        rsPlayer.Delete();
        rsPlayer.Update();
        FaultPoint("Player_Delete.row");
        for (const char* table :
             {"Item", "player_spells", "player_settings", "tradeitems", "pending_trades", "pending_offers"})
            conn_.Execute(QStringLiteral("DELETE FROM [%1] WHERE Player_Num = ?").arg(QString::fromLatin1(table)),
                          {Player_Num});
        // Its items on offer go too: no later character can settle them.
        conn_.Execute(QStringLiteral("DELETE FROM Item WHERE Player_Num = ?"), {-static_cast<qlonglong>(Player_Num)});
        tx.Commit();
        unreadItems_.erase(Player_Num);
        Resync({&rsItem, &rsPlayerSpells, &rsPlayerSettings, &rsTradeItems});
        return true;
    } catch (const BMError& e) {
        ReportRefusal(e);
        try {
            Resync({&rsPlayer, &rsItem, &rsPlayerSpells, &rsPlayerSettings, &rsTradeItems});
        } catch (const BMError&) {
        }
        return false;
    }
}

QString clsBMDB::Get_All_Players() {
    rsPlayer.ClearFilter();
    QString out;
    const int n = rsPlayer.RecordCount();
    if (n > 0) rsPlayer.MoveFirst();
    for (int i = 0; i < n; ++i) {
        out += Num(conv::CLng(rsPlayer.Value(F_PlayerNum))) + QLatin1Char('|') +
               conv::CStr(rsPlayer.Value("Player_Name")) + QLatin1Char('|') +
               Num(conv::CInt(rsPlayer.Value("Level"))) + QLatin1Char('|');
        rsPlayer.MoveNext();
    }
    return out;
}

std::vector<clsBMDB::StoredCharacter> clsBMDB::StoredCharacters() {
    // Every character's known spells, read at once, each character's in the
    // order its load reads them.
    std::unordered_map<qint64, std::vector<std::pair<QVariant, QVariant>>> spellRows;
    for (const auto& row :
         conn_.Query(QStringLiteral("SELECT Player_Num, Spell_Num, Level FROM [player_spells] ORDER BY rowid")).rows)
        if (row.size() == 3 && row[0].typeId() == QMetaType::LongLong)
            spellRows[row[0].toLongLong()].emplace_back(row[1], row[2]);
    const auto held = [this](qint64 n) { return Lookup(rsSpells, "[Spell_Num]", n); };
    const auto spellDamage = [&](Int32 playerNum) -> std::optional<QString> {
        const auto rows = spellRows.find(playerNum);
        if (rows == spellRows.end()) return std::nullopt;
        std::vector<wire::CharacterSpell> known;
        for (const auto& [spell, level] : rows->second) {
            QString why;
            const auto read = SpellRow(spell, level, &why);
            if (!read) return why;
            known.push_back(*read);
        }
        return KnownSpellsFault(known, held);
    };

    rsPlayer.ClearFilter();
    std::vector<StoredCharacter> out;
    // The rows seen so far of each number: the first is the one the number loads.
    std::unordered_map<Int32, std::pair<int, QString>> seen;
    const int n = rsPlayer.RecordCount();
    if (n > 0) rsPlayer.MoveFirst();
    for (int i = 0; i < n; ++i, rsPlayer.MoveNext()) {
        StoredCharacter c;
        const QVariant name = rsPlayer.Value("Player_Name");
        // As the load reads it; the check sees the control characters the
        // list shows in their harmless form.
        const QString text = conv::IsNull(name) ? QString() : PlayerText("Player_Name", false);
        c.PlayerName = bmdb::ShownText(text);
        QString why;
        const auto level = WholeNumberIn(rsPlayer.Value("Level"), "level", &why);
        c.Level = level ? QString::number(*level) : QStringLiteral("?");
        const auto number = RowNumber(rsPlayer.Value(F_PlayerNum), QStringLiteral("its number"), false, &why);
        if (!number) {
            // Nothing loads or deletes it by its number: its line says why.
            c.PlayerNum = kNoNumber;
            c.Numberless = true;
            c.Damage = why;
            c.Repeat = seen[kNoNumber].first++;
            out.push_back(std::move(c));
            continue;
        }
        c.PlayerNum = *number;
        auto& [rows, first] = seen[c.PlayerNum];
        c.Repeat = rows++;
        if (c.Repeat == 0) {
            first = c.PlayerName;
            auto damage = RowDamage(rsPlayer, text);
            if (!damage) damage = spellDamage(c.PlayerNum);
            c.Damage = damage.value_or(QString());
        } else {
            // Loading, saving or deleting by the number finds the first row.
            c.NumberHolder = first;
            c.Damage = first.trimmed().isEmpty()
                           ? QStringLiteral("its number, %1, is also that of the character listed above it, and "
                                            "that number loads that character")
                                 .arg(c.PlayerNum)
                           : QStringLiteral("its number, %1, is %2's too (listed above it), and that number loads %2")
                                 .arg(QString::number(c.PlayerNum), first);
        }
        out.push_back(std::move(c));
    }
    return out;
}

bool clsBMDB::Reset_OnlineID(Int32 ID) {
    bool cleared = false;
    rsPlayer.ClearFilter();
    if (mdlPublic::Filter_Recordset(rsPlayer, QStringLiteral("[OnlineID] = ") + Num(ID))) {
        rsPlayer.MoveFirst();
        rsPlayer.SetValue(QStringLiteral("OnlineID"), 0);
        rsPlayer.Update();
        cleared = true;
    }
    rsPlayer.ClearFilter();
    return cleared;
}

bool clsBMDB::Find_OnlineID(Int32 OnlineID) { return Lookup(rsPlayer, "[OnlineID]", OnlineID); }

// ---- Received characters

namespace {
bool ContentHas(Connection& c, const QString& table, const QString& column, qint64 value) {
    const QueryResult r =
        c.Query(QStringLiteral("SELECT count(*) FROM [%1] WHERE [%2] = ?").arg(table, column), {value});
    return !r.rows.empty() && r.rows[0][0].toLongLong() > 0;
}

// The item templates, attributes and spells of this data file.
class FileContent : public wire::ICharacterContent {
public:
    explicit FileContent(Connection& conn) : conn_(conn) {}
    bool HasItemType(qint64 n) const override { return ContentHas(conn_, QStringLiteral("Item_Type"), QStringLiteral("Type_Num"), n); }
    bool HasAttribute(qint64 n) const override { return ContentHas(conn_, QStringLiteral("Attribute"), QStringLiteral("Att_Num"), n); }
    bool HasSpell(qint64 n) const override { return ContentHas(conn_, QStringLiteral("Spells"), QStringLiteral("Spell_Num"), n); }

private:
    Connection& conn_;
};

BMError Malformed(const QString& why) {
    return BMError(ErrNum::TypeMismatch, QStringLiteral("The received character record is not valid: ") + why,
                   QStringLiteral("Brindlemoor data file"));
}

}  // namespace

void clsBMDB::Add_Player(const QString& msgString) { AddReceived(msgString, QString(), QString()); }

bool clsBMDB::AddReceived(const QString& msgString, const QString& token, const QString& user) {
    // The fields exactly as the message holds them: each is followed by "|",
    // so a text of "empty string" is a name like any other and nothing past
    // the end is ever read.
    if (!msgString.endsWith(QLatin1Char('|'))) throw Malformed(QStringLiteral("the record is cut short"));
    QStringList fields = msgString.split(QLatin1Char('|'));
    fields.removeLast();
    // Everything is checked before anything is stored, by the check the
    // online server applies to the character before it keeps it.
    QString why;
    const auto c = wire::ReadRetrievedRecord(fields, &why);
    if (!c) throw Malformed(why);
    const FileContent content(conn_);
    if (const auto fault = wire::CharacterFault(*c, &content)) throw Malformed(*fault);

    // The columns of the character's row, each with its value.
    const std::pair<const char*, QVariant> columns[] = {
        {"Player_Name", c->name},
        {"player_desc", c->description},
        {"Str", c->str},
        {"Intel", c->intel},
        {"Wis", c->wis},
        {"Con", c->con},
        {"Dex", c->dex},
        {"HP", c->hitpoints},
        {"Mana", c->mana},
        {"HPMax", c->hitpointsMax},
        {"ManaMax", c->manaMax},
        {"Level", c->level},
        {"Exp", c->exp},
        {"Gold", c->gold},
        {"BankGold", c->bankGold},
        {"DUNGEON", c->dungeon},
        {"Drunk", c->drunk},
        {"Deaths", c->deaths},
        {"Wimpy", c->wimpy},
        {"Donations", c->donations},
        {"Mantra1", c->mantra1Max},
        {"Mantra2", c->mantra2Max},
        {"Mantra3", c->mantra3Max},
        {"Mantra4", c->mantra4Max},
        {"Mantra5", c->mantra5Max},
        {"GuildExp", c->guildExp},
        {"Spell_Energy", c->spellEnergy},
        {"GuildExpGained", c->guildExpGained},
        {"OnlineID", c->onlineId},
        {"Kills", c->kills},
        {"Race", c->race},
        {"Sex", c->sex},
        {"Dodge", c->dodge},
        {"Parry", c->parry},
        {"CriticalStrike", c->criticalStrike},
        {"IronSkin", c->ironSkin},
        {"IronBreaker", c->ironBreaker},
        {"TimeCount", c->minutesPlayed},
    };
    const auto N = static_cast<Int16>(c->items.size());
    const auto M = static_cast<Int16>(c->spells.size());
    // One transaction: a record that fails half-way, or whose character does
    // not load, stores nothing.
    try {
        Transaction tx(conn_);
        // The same transfer handed out again is already here.
        if (!token.isEmpty() &&
            conn_.Query(QStringLiteral("SELECT count(*) FROM Player WHERE ReceivedTransfer = ?"), {token})
                    .rows[0][0]
                    .toLongLong() > 0)
            return false;
        const Int32 newNum = Unclaimed(conn_, Next_Player_Num(), 0);
        rsPlayer.AddNew();
        rsPlayer.SetValue(F_PlayerNum, newNum);
        for (const auto& [column, value] : columns) rsPlayer.SetValue(QString::fromLatin1(column), value);
        rsPlayer.SetValue(QStringLiteral("Hardcore"), c->hardcore);
        if (!token.isEmpty()) {
            rsPlayer.SetValue(QStringLiteral("ReceivedTransfer"), token);
            rsPlayer.SetValue(QStringLiteral("ReceivedFrom"), user);
            rsPlayer.SetValue(QStringLiteral("ReceivedConfirmed"), false);
        }
        rsPlayer.Update();
        FaultPoint("Add_Player.row");
        if (N > 0) {
            Int32 itemNum = Next_Item_Num();
            for (const wire::CharacterItem& it : c->items) {
                rsItem.AddNew();
                rsItem.SetValue(QStringLiteral("Item_Num"), itemNum);
                rsItem.SetValue(F_PlayerNum, newNum);
                rsItem.SetValue(QStringLiteral("Type_Num"), it.type);
                rsItem.SetValue(QStringLiteral("Prefix_Num"), it.prefix);
                rsItem.SetValue(QStringLiteral("Suffix_Num"), it.suffix);
                rsItem.SetValue(QStringLiteral("Use_Charge"), it.charges);
                rsItem.SetValue(QStringLiteral("Equiped"), false);
                rsItem.Update();
                itemNum = num::Add32(itemNum, 1);
            }
        }
        for (const wire::CharacterSpell& sp : c->spells) {
            rsPlayerSpells.AddNew();
            rsPlayerSpells.SetValue(F_PlayerNum, newNum);
            rsPlayerSpells.SetValue(QStringLiteral("Spell_Num"), sp.spell);
            rsPlayerSpells.SetValue(QStringLiteral("Level"), sp.level);
            rsPlayerSpells.Update();
        }
        {
            // The character as the game would load it: values each in range
            // can still give one the loader refuses (stats it derives overflow).
            BoxCatcher boxes;
            const auto loaded = Player_Get(newNum);
            if (!loaded || !boxes.First().isEmpty())
                throw Malformed(QStringLiteral("the character it gives does not load (%1)")
                                    .arg(boxes.First().isEmpty() ? QStringLiteral("no character") : boxes.First()));
            if (loaded->Inventory_Count() != N || loaded->Spells()->Count() != M)
                throw Malformed(QStringLiteral("the character it gives does not load whole"));
        }
        FaultPoint("Add_Player.commit");
        tx.Commit();
        return true;
    } catch (const BMError&) {
        Resync({&rsPlayer, &rsItem, &rsPlayerSpells});
        throw;
    }
}
