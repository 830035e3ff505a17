// Spells and the per-character interface settings.
#include "datastore/bmdb.h"
#include "datastore/bmdb_internal.h"
#include "model/gamerules.h"
#include "model/mdlpublic.h"
#include "model/player.h"
#include "model/spell.h"
#include "model/variantconv.h"

#include <limits>
#include <unordered_map>

using bmdb::Num;

// Lookup moves rsSpells onto the row whose Spell_Num matches, and the fields are then read from
// that row. A missing spell or a BMError (which is reported first) gives nullptr, so callers must
// check the result.
std::shared_ptr<clsSpell> clsBMDB::Spell_Get(Int32 Spell_Num) {
    try {
        if (!Lookup(rsSpells, "[Spell_Num]", Spell_Num)) return nullptr;
        auto s = std::make_shared<clsSpell>();
        s->SetAmount(conv::CInt(rsSpells.Value("Amount")));
        s->SetCost(conv::CLng(rsSpells.Value("Cost")));
        s->SetDelay(conv::CInt(rsSpells.Value("Delay")));
        s->SetDesc(conv::CStr(rsSpells.Value("Desc")));
        s->SetDifficulty(conv::CLng(rsSpells.Value("Difficulty")));
        s->SetEffect(conv::CInt(rsSpells.Value("Effect")));
        s->SetEffect_Msg(conv::CStr(rsSpells.Value("Effect_Msg")));
        s->SetSpell_Name(conv::CStr(rsSpells.Value("Spell_Name")));
        s->SetSpellNum(conv::CLng(rsSpells.Value("Spell_Num")));
        return s;
    } catch (const BMError& e) {
        ReportError(e);
        return nullptr;
    }
}

// The commit is reached only if the whole save threw nothing. On a BMError, any half-made edit is
// cancelled and rsPlayerSpells is requeried, so that the next use does not start from the failed
// state.
void clsBMDB::Save_All_Spells(const std::shared_ptr<clsPlayer>& objPlayer) {
    if (!objPlayer) return;
    try {
        Transaction tx(conn_);
        Save_All_Spells_As(objPlayer, objPlayer->PlayerNum());
        tx.Commit();
    } catch (const BMError& e) {
        rsPlayerSpells.CancelUpdate();
        ReportError(e);
        rsPlayerSpells.Requery();
    }
}

// The rows are written under playerNum, which need not be the player's own number. With at least
// one known spell, each spell either updates the Level of its row or gets a new row. With none,
// every row stored for playerNum is deleted.
void clsBMDB::Save_All_Spells_As(const std::shared_ptr<clsPlayer>& objPlayer, Int32 playerNum) {
    const auto& known = objPlayer->Spells();
    if (known->Count() >= 1) {
        // The character's rows are found once; each spell then goes to the
        // first of them that holds it, as a search per spell would find it.
        // Cleared first: a filter showing no rows would be kept by the
        // filter procedure and every spell stored a second time.
        rsPlayerSpells.ClearFilter();
        std::unordered_map<Int32, Recordset::Bookmark> rows;
        // When the filter reports no rows, the map stays empty and every known spell is added as a
        // new row.
        if (mdlPublic::Filter_Recordset(rsPlayerSpells, QStringLiteral("[Player_Num] = ") + Num(playerNum)))
            for (rsPlayerSpells.MoveFirst(); !rsPlayerSpells.IsEOF(); rsPlayerSpells.MoveNext())
                rows.emplace(conv::CLng(rsPlayerSpells.Value("Spell_Num")), rsPlayerSpells.GetBookmark());
        // The spell list is indexed from 1 to Count().
        for (Int32 i = 1; i <= known->Count(); ++i) {
            const auto spell = known->Item(i);
            // Empty entries in the list are skipped without touching the table.
            if (!spell) continue;
            const auto row = rows.find(spell->SpellNum());
            if (row != rows.end()) {
                rsPlayerSpells.SetBookmark(row->second);
                rsPlayerSpells.SetValue(QStringLiteral("Level"), spell->Level());
            } else {
                rsPlayerSpells.AddNew();
                rsPlayerSpells.SetValue(QStringLiteral("Player_Num"), playerNum);
                rsPlayerSpells.SetValue(QStringLiteral("Spell_Num"), spell->SpellNum());
                rsPlayerSpells.SetValue(QStringLiteral("Level"), spell->Level());
            }
            rsPlayerSpells.Update();
            // The new row is recorded so that the same spell appearing again later in the list
            // updates this row instead of adding a second one. For example, a list of spell 7
            // twice with no stored rows adds one row and then sets its Level again.
            if (row == rows.end()) rows.emplace(spell->SpellNum(), rsPlayerSpells.GetBookmark());
        }
        // The filter is lifted so that later lookups on rsPlayerSpells see every player's rows.
        rsPlayerSpells.ClearFilter();
    } else {
        conn_.Execute(QStringLiteral("DELETE FROM [player_spells] WHERE Player_Num = ?"), {playerNum});
        // The delete is run on the connection rather than through the recordset, so the
        // recordset's copy of this player's rows is refreshed to match.
        rsPlayerSpells.RefreshRows(QStringLiteral("Player_Num"), playerNum);
    }
}

// The result is flat: the count first, then for each spell a pair of "Name(Difficulty)" and its
// number. For example, one spell named Bolt of difficulty 3 and number 12, with PlayerLevel 5,
// gives "1", "Bolt(3)", "12". The comparison is strict, so a spell whose difficulty equals
// PlayerLevel is left out.
QStringList clsBMDB::Get_All_Spells(Int32 PlayerLevel) {
    QStringList out;
    rsSpells.ClearFilter();
    if (mdlPublic::Filter_Recordset(rsSpells, QStringLiteral("[Difficulty] < ") + Num(PlayerLevel))) {
        // The count of the filtered set bounds the loop and is also the first entry of the result.
        const int n = rsSpells.RecordCount();
        out << Num(n);
        rsSpells.MoveFirst();
        for (int k = 1; k <= n; ++k) {
            out << conv::CStr(rsSpells.Value("Spell_Name")) + QLatin1Char('(') +
                       Num(conv::CLng(rsSpells.Value("Difficulty"))) + QLatin1Char(')');
            out << Num(conv::CLng(rsSpells.Value("Spell_Num")));
            rsSpells.MoveNext();
        }
    } else {
        // When no spell qualifies, the result is a count of "0" followed by one empty string.
        out << QStringLiteral("0") << QString();
    }
    rsSpells.ClearFilter();
    return out;
}

// Returns true only when a new row was added. A spell absent from rsSpells, or one the player
// already has, gives false and leaves the table unchanged.
bool clsBMDB::Add_Spell(Int32 PlayerNum, Int32 SpellNum) {
    // A row the load cannot take (a spell the file does not hold, a skill
    // of none) would keep the character from loading at all.
    if (!Lookup(rsSpells, "[Spell_Num]", SpellNum)) return false;
    bool added = false;
    rsPlayerSpells.ClearFilter();
    if (!mdlPublic::Filter_Recordset(rsPlayerSpells, QStringLiteral("[Player_Num] = ") + Num(PlayerNum) +
                                                         QStringLiteral(" AND [Spell_Num] = ") + Num(SpellNum))) {
        // The new row is added with no filter in place.
        rsPlayerSpells.ClearFilter();
        rsPlayerSpells.AddNew();
        rsPlayerSpells.SetValue(QStringLiteral("Player_Num"), PlayerNum);
        rsPlayerSpells.SetValue(QStringLiteral("Spell_Num"), SpellNum);
        // The skill of a spell just learnt.
        rsPlayerSpells.SetValue(QStringLiteral("Level"), 0);
        rsPlayerSpells.Update();
        added = true;
    }
    rsPlayerSpells.ClearFilter();
    return added;
}

void clsBMDB::Settings_Save(Int32 PlayerNum, const QStringList& columns, const QVariantList& values) {
    // The requery lets Lookup search the table as it now stands. When no row exists for the
    // player, one is started with only Player_Num set.
    rsPlayerSettings.Requery();
    if (!Lookup(rsPlayerSettings, "[Player_Num]", PlayerNum)) {
        rsPlayerSettings.AddNew();
        rsPlayerSettings.SetValue(QStringLiteral("Player_Num"), PlayerNum);
    }
    // columns and values are parallel, so values must hold at least as many entries as columns.
    for (int i = 0; i < columns.size(); ++i) rsPlayerSettings.SetValue(columns[i], values[i]);
    try {
        rsPlayerSettings.Update();
    } catch (const BMError&) {
        // A refused write must not stay pending for the next save to send.
        rsPlayerSettings.CancelUpdate();
        // Rethrown so the caller still learns that the save failed.
        throw;
    }
}

namespace {
// Builds prefix+number for each number from "from" to "to" inclusive. For example, ("Color_", 0,
// 7) gives eight names, Color_0 to Color_7, and from > to gives an empty list.
QStringList Names(const char* prefix, int from, int to) {
    QStringList out;
    for (int i = from; i <= to; ++i) out << QString::fromLatin1(prefix) + QString::number(i);
    return out;
}
}  // namespace

void clsBMDB::Player_Settings_Save(Int32 PlayerNum, Int32 Spell1, Int32 Spell2, Int32 Spell3, Int32 Spell4,
                                   Int32 Spell5, Int32 Color0, Int32 Color1, Int32 Color2, Int32 Color3, Int32 Color4,
                                   Int32 Color5, Int32 Color6, Int32 Color7, bool Filter1, bool Filter2) {
    // Fifteen column names, in the same order as the fifteen values that follow.
    Settings_Save(PlayerNum, Names("Spell_Setting_", 1, 5) + Names("Color_", 0, 7) + Names("Filter_", 1, 2),
                  {Spell1, Spell2, Spell3, Spell4, Spell5, Color0, Color1, Color2, Color3, Color4, Color5, Color6,
                   Color7, Filter1, Filter2});
}

void clsBMDB::Player_Spell_Settings_Save(Int32 PlayerNum, Int32 Spell1, Int32 Spell2, Int32 Spell3, Int32 Spell4,
                                         Int32 Spell5) {
    Settings_Save(PlayerNum, Names("Spell_Setting_", 1, 5), {Spell1, Spell2, Spell3, Spell4, Spell5});
}

void clsBMDB::Player_Mantra_Settings_Save(Int32 PlayerNum, Int32 Mantra1, Int32 Mantra2, Int32 Mantra3, Int32 Mantra4,
                                          Int32 Mantra5) {
    Settings_Save(PlayerNum, Names("Mantra", 1, 5), {Mantra1, Mantra2, Mantra3, Mantra4, Mantra5});
}

void clsBMDB::Player_Interface_Settings_Save(Int32 PlayerNum, Int32 Color0, Int32 Color1, Int32 Color2, Int32 Color3,
                                             Int32 Color4, Int32 Color5, Int32 Color6, Int32 Color7, bool Filter1,
                                             bool Filter2) {
    Settings_Save(PlayerNum, Names("Color_", 0, 7) + Names("Filter_", 1, 2),
                  {Color0, Color1, Color2, Color3, Color4, Color5, Color6, Color7, Filter1, Filter2});
}

// Entry 0 is always 0. Entries 1-5 are spell slots, 6-13 colours, 14-15 filters and 16-20 mantras,
// read in the order of cols. With no row for the player, every entry is 0 except entry 1, which is
// -999.
std::vector<Int32> clsBMDB::Player_Settings_Load(Int32 PlayerNum, QString* unreadable) {
    std::vector<Int32> out(21, 0);
    if (!Lookup(rsPlayerSettings, "[Player_Num]", PlayerNum)) {
        out[1] = -999;
        return out;
    }
    const QStringList cols = Names("Spell_Setting_", 1, 5) + Names("Color_", 0, 7) + Names("Filter_", 1, 2) +
                             Names("Mantra", 1, 5);
    const auto subject = [](int i) {
        if (i <= 5) return QStringLiteral("spell slot %1").arg(i);
        if (i <= 13) return QStringLiteral("message colour %1").arg(i - 5);
        if (i == 14) return QStringLiteral("the filter of the character's misses");
        if (i == 15) return QStringLiteral("the filter of the monsters' misses");
        // For i = 16 this asks for MantraName(0), so mantras 16 to 20 map to names 0 to 4.
        return QStringLiteral("the %1 mantra's chosen level").arg(QLatin1String(rules::MantraName(i - 16)));
    };
    for (int i = 1; i <= 20; ++i) {
        const QVariant v = rsPlayerSettings.Value(cols[i - 1]);
        const bool filter = i == 14 || i == 15;
        // An empty or unreadable cell leaves its entry at -1, or at 0 for the two filters.
        const Int32 none = filter ? 0 : -1;
        out[i] = none;
        if (conv::IsNull(v)) continue;
        // A cell the game cannot read counts as one without a value, and
        // the caller is told the first such.
        QString why;
        if (filter) {
            try {
                // A filter stored as true is returned as -1 and false as 0.
                out[i] = conv::CBool(v) ? -1 : 0;
            } catch (const BMError&) {
                why = bmdb::Unreadable(subject(i), false, v, "neither True nor False");
            }
        } else if (const auto n = bmdb::WholeNumberIn(v, subject(i), false, &why)) {
            // The number is checked against the Int32 range before narrowing. For example,
            // 3000000000 is reported as too large, and its entry keeps the value -1.
            if (*n < std::numeric_limits<Int32>::min())
                why = bmdb::Unreadable(subject(i), false, v, "too small a number");
            else if (*n > std::numeric_limits<Int32>::max())
                why = bmdb::Unreadable(subject(i), false, v, "too large a number");
            else
                out[i] = static_cast<Int32>(*n);
        }
        // Only the first problem found is kept, and it is kept only when the caller passed a place
        // for it.
        if (!why.isEmpty() && unreadable && unreadable->isEmpty()) *unreadable = why;
    }
    return out;
}
