#include "server/records.h"

#include "server/choices.h"

namespace server {

std::optional<qint64> ParseNumber(const QString& text, qint64 low, qint64 high) {
    const qsizetype start = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (text.size() == start || text.size() - start > 12) return std::nullopt;
    qint64 v = 0;
    for (qsizetype i = start; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        v = v * 10 + (c.unicode() - '0');
    }
    if (start) v = -v;
    if (v < low || v > high) return std::nullopt;
    return v;
}

namespace {
// Widths of upload fields 2 to 43: 'S' 16-bit, 'L' 32-bit, 'T' text,
// 'A' any value (the iron skin field, held as text), 'B' "True" or "False".
constexpr const char kFixedLayout[] =
    "L"      // 2 online id
    "TT"     // 3, 4 name and description
    "SSSSS"  // 5-9 attributes
    "SSSSS"  // 10-14 hit points, mana, their maxima, level
    "LLL"    // 15-17 experience, gold, bank gold
    "SSSS"   // 18-21 regenerations, attack speed, dungeon
    "LLSL"   // 22-25 drunkenness, deaths, wimpy, donations
    "SSSSS"  // 26-30 mantra maxima
    "LLS"    // 31-33 guild experience, spell energy, guild reward level
    "LSS"    // 34-36 kills, race, sex
    "SSSAS"  // 37-41 skills
    "LB";    // 42, 43 minutes played, hardcore
constexpr int kLastFixed = 43;
static_assert(sizeof kFixedLayout - 1 == kLastFixed - 1);

bool FieldFits(char kind, const QString& f) {
    switch (kind) {
    case 'S': return ParseNumber(f, kInt16Min, kInt16Max).has_value();
    case 'L': return ParseNumber(f, kInt32Min, kInt32Max).has_value();
    case 'B': return f == QLatin1String("True") || f == QLatin1String("False");
    default: return true;
    }
}

// Upload field n of a message (field 1 the code).
const QString& U(const QStringList& all, int n) { return all[n - 1]; }
}  // namespace

std::optional<UploadRecord> ParseUpload(const QStringList& all) {
    if (all.size() < kLastFixed + 2) return std::nullopt;  // up to the item count
    for (int n = 2; n <= kLastFixed; ++n)
        if (!FieldFits(kFixedLayout[n - 2], U(all, n))) return std::nullopt;
    const auto items = ParseNumber(U(all, 44), 0, choices::kRecordItemsMax);
    if (!items) return std::nullopt;
    const int spellCountAt = 45 + 4 * static_cast<int>(*items);
    if (all.size() < spellCountAt) return std::nullopt;
    for (int n = 45; n < spellCountAt; ++n)
        if (!FieldFits((n - 45) % 4 == 3 ? 'S' : 'L', U(all, n))) return std::nullopt;
    const auto spells = ParseNumber(U(all, spellCountAt), 0, choices::kRecordSpellsMax);
    if (!spells || all.size() != spellCountAt + 2 * static_cast<int>(*spells)) return std::nullopt;
    for (int n = spellCountAt + 1; n <= all.size(); ++n)
        if (!FieldFits('L', U(all, n))) return std::nullopt;

    UploadRecord r;
    r.onlineId = *ParseNumber(U(all, 2), kInt32Min, kInt32Max);
    r.name = U(all, 3);
    if (r.name.trimmed().isEmpty() || r.name.size() > choices::kCharacterNameMax) return std::nullopt;
    // A name holds no control character (the game's creation window refuses them).
    for (QChar ch : r.name)
        if (ch.category() == QChar::Other_Control) return std::nullopt;
    if (U(all, 4).size() > choices::kCharacterDescMax) return std::nullopt;
    if (r.onlineId < 0) return std::nullopt;
    r.level = *ParseNumber(U(all, 14), kInt16Min, kInt16Max);
    r.exp = *ParseNumber(U(all, 15), kInt32Min, kInt32Max);
    r.hardcore = U(all, 43) == QLatin1String("True");
    r.fields = all.mid(2);
    return r;
}

namespace {
// Upload field n (from 3) of a stored record.
const QString& R(const QStringList& record, int n) { return record[n - 3]; }
}  // namespace

QStringList PublicRecord(const QStringList& rec, const QString& updated, const QString& owner, int ranking) {
    QStringList out;
    for (int n = 3; n <= 17; ++n) out << R(rec, n);  // name to bank gold
    out << R(rec, 23) << R(rec, 25);                 // deaths, donations
    for (int n = 26; n <= 32; ++n) out << R(rec, n); // mantras, guild experience, spell energy
    out << updated << owner << QString::number(ranking) << R(rec, 34);
    for (int n = 35; n <= 43; ++n) out << R(rec, n); // race, sex, skills, time, hardcore
    const int items = R(rec, 44).toInt();
    out << R(rec, 44);
    for (int i = 0; i < items; ++i)
        for (int k = 0; k < 3; ++k) out << R(rec, 45 + 4 * i + k);  // type, prefix, suffix
    return out;
}

QStringList RetrievedRecord(const QStringList& rec, qint64 onlineId) {
    QStringList out;
    for (int n = 3; n <= 17; ++n) out << R(rec, n);
    for (int n = 21; n <= 33; ++n) out << R(rec, n);
    out << QString::number(onlineId);
    for (int n = 34; n < rec.size() + 3; ++n) out << R(rec, n);
    return out;
}

}  // namespace server
