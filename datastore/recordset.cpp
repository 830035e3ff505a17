#include "datastore/recordset.h"

#include "model/msgbox.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>

namespace {
const QString kSource = QStringLiteral("Brindlemoor data file");
const QString kRowId = QStringLiteral("__bm_rowid");

QString Quote(const QString& ident) {
    QString q = ident;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

BMError NoCurrent() {
    return BMError(ErrNum::ProviderNoCurrentRecord,
                   QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                  "Requested operation requires a current record."),
                   kSource);
}

BMError NotFound(const QString& field) {
    return BMError(ErrNum::ProviderItemNotFound,
                   QStringLiteral("Item cannot be found in the collection corresponding to the requested name "
                                  "or ordinal. (%1)").arg(field),
                   kSource);
}

// Compares a stored value with a term's value; Null never matches.
int Compare(const QVariant& stored, const QVariant& wanted, bool* comparable) {
    *comparable = false;
    if (!stored.isValid() || stored.isNull()) return 0;
    if (wanted.typeId() == QMetaType::Double) {
        bool ok = false;
        double d;
        if (stored.typeId() == QMetaType::LongLong) {
            // What the file's whole numbers are read as, without a conversion.
            d = static_cast<double>(stored.toLongLong());
            ok = true;
        } else if (stored.typeId() == QMetaType::QString) {
            d = stored.toString().trimmed().toDouble(&ok);
        } else {
            d = stored.toDouble(&ok);
        }
        if (!ok) return 0;
        *comparable = true;
        const double w = wanted.toDouble();
        return d < w ? -1 : (d > w ? 1 : 0);
    }
    *comparable = true;
    return stored.toString().compare(wanted.toString(), Qt::CaseInsensitive);
}
}  // namespace

namespace {
// The room left between the seq of neighbouring rows: rows read again later
// are placed between their neighbours without renumbering the others.
constexpr quint64 kSeqGap = quint64(1) << 20;

template <typename Rows>
auto SeqPlace(Rows& rows, quint64 seq) {
    return std::lower_bound(rows.begin(), rows.end(), seq, [](const auto* r, quint64 s) { return r->seq < s; });
}
}  // namespace

BMError Recordset::ReadOnly() const {
    return BMError(ErrNum::ProviderError, QStringLiteral("The record set cannot be updated."), kSource);
}

Recordset::~Recordset() { FreeRows(); }

void Recordset::FreeRows() {
    for (Row* r : rows_) delete r;
    rows_.clear();
    visible_.clear();
    pending_.clear();
    index_.clear();
    rowids_.clear();
    rowidsMade_ = false;
    maxRowid_ = 0;
}

void Recordset::Open(Connection* connection, const QString& sql, const QString& baseTable) {
    OpenWith(connection, sql, baseTable, QString());
}

void Recordset::OpenKeyed(Connection* connection, const QString& sql, const QString& baseTable,
                          const QString& keyField) {
    if (baseTable.isEmpty() || keyField.isEmpty()) throw ReadOnly();
    OpenWith(connection, sql, baseTable, keyField);
}

void Recordset::OpenWith(Connection* connection, const QString& sql, const QString& baseTable,
                         const QString& keyField) {
    conn_ = connection;
    sql_ = sql;
    table_ = baseTable;
    keyName_ = keyField;
    keyField_ = -1;
    whole_ = true;
    open_ = false;
    filter_.clear();
    filterTerms_.clear();
    Requery();
    open_ = true;
}

void Recordset::Close() {
    open_ = false;
    FreeRows();
    parsed_[0].clear();
    parsed_[1].clear();
    fields_.clear();
    fieldNames_.clear();
    literalNames_.clear();
    refreshSql_.clear();
    writeSql_.clear();
    pos_ = -1;
    mode_ = EditNone;
}

QString Recordset::RowidSql() const {
    QString sql = sql_;
    if (!table_.isEmpty()) {
        static const QRegularExpression lead(QStringLiteral("^\\s*SELECT\\s+\\*"),
                                             QRegularExpression::CaseInsensitiveOption);
        sql.replace(lead, QStringLiteral("SELECT rowid AS %1, *").arg(kRowId));
    }
    return sql;
}

void Recordset::Requery() {
    if (!conn_) throw BMError(ErrNum::ProviderError, QStringLiteral("The record set has no connection."), kSource);
    if (keyName_.isEmpty()) {
        ReadAll();
        return;
    }
    // A keyed set starts again from no rows: only the columns are read, and
    // the filter in force brings the rows it shows.
    TakeColumns(conn_->Query(RowidSql() + QStringLiteral(" LIMIT 0")));
    keyField_ = FieldIndex(keyName_);
    if (keyField_ < 0) throw NotFound(keyName_);
    // Rows read key by key are put in the place the query gives them: the
    // set must know that place.
    if (!orderKnown_)
        throw BMError(ErrNum::ProviderError,
                      QStringLiteral("The record set's order cannot be followed row by row: ") + sql_, kSource);
    whole_ = false;
    keysHeld_.clear();
    mode_ = EditNone;
    Need(filterTerms_);
    Rebuild();
}

int Recordset::TakeColumns(const QueryResult& r) {
    ++changes_;
    const int rowidCol = static_cast<int>(r.columns.indexOf(kRowId));
    fields_.clear();
    for (int i = 0; i < r.columns.size(); ++i)
        if (i != rowidCol) fields_ << r.columns[i];
    // Everything worked out from the old columns and rows goes with them.
    fieldNames_.clear();
    literalNames_.clear();
    refreshSql_.clear();
    writeSql_.clear();
    FreeRows();
    parsed_[0].clear();
    parsed_[1].clear();
    TakeOrder();
    return rowidCol;
}

void Recordset::TakeOrder() {
    order_.clear();
    orderKnown_ = true;
    if (table_.isEmpty()) return;
    static const QRegularExpression orderBy(QStringLiteral("\\sORDER\\s+BY\\s+(.*)$"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::DotMatchesEverythingOption);
    const auto m = orderBy.match(sql_);
    // Without an order of its own a table is read in the order of its rows.
    if (!m.hasMatch()) return;
    static const QRegularExpression term(
        QStringLiteral("^\\s*(?:(?:\\[[^\\]]+\\]|[A-Za-z_][A-Za-z0-9_]*)\\.)?(\\[[^\\]]+\\]|[A-Za-z_][A-Za-z0-9_]*)"
                       "\\s*(ASC|DESC)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString& part : m.captured(1).split(QLatin1Char(','))) {
        const auto t = term.match(part);
        QString name = t.captured(1);
        if (name.startsWith(QLatin1Char('['))) name = name.mid(1, name.size() - 2);
        const bool rowid = name.compare(QStringLiteral("rowid"), Qt::CaseInsensitive) == 0 ||
                           name.compare(QStringLiteral("oid"), Qt::CaseInsensitive) == 0 ||
                           name.compare(QStringLiteral("_rowid_"), Qt::CaseInsensitive) == 0;
        const int field = t.hasMatch() && !rowid ? FindField(name) : -1;
        if (!t.hasMatch() || (field < 0 && !rowid)) {
            order_.clear();
            orderKnown_ = false;
            return;
        }
        order_.push_back({field, t.captured(2).compare(QStringLiteral("DESC"), Qt::CaseInsensitive) == 0});
    }
}

namespace {
// The kinds of stored value in the order the file sorts them.
int SortClass(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return 0;
    switch (v.typeId()) {
    case QMetaType::QString: return 2;
    case QMetaType::QByteArray: return 3;
    default: return 1;
    }
}

int SortCompare(const QVariant& a, const QVariant& b) {
    const int ca = SortClass(a), cb = SortClass(b);
    if (ca != cb) return ca < cb ? -1 : 1;
    switch (ca) {
    case 0: return 0;
    case 1: {
        if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong) {
            const qlonglong x = a.toLongLong(), y = b.toLongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 2: {
        const int c = a.toString().compare(b.toString(), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    default: {
        const QByteArray x = a.toByteArray(), y = b.toByteArray();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    }
}
}  // namespace

bool Recordset::TableLess(const Row* a, const Row* b) const {
    for (const auto& [field, desc] : order_) {
        const int c = field < 0 ? (a->rowid < b->rowid ? -1 : (a->rowid > b->rowid ? 1 : 0))
                                : SortCompare(a->values[field], b->values[field]);
        if (c != 0) return desc ? c > 0 : c < 0;
    }
    return a->rowid < b->rowid;
}

bool Recordset::SameOrder(const Row* a, const Row* b) const {
    if (a->rowid != b->rowid) return false;
    for (const auto& [field, desc] : order_)
        if (field >= 0 && SortCompare(a->values[field], b->values[field]) != 0) return false;
    return true;
}

void Recordset::ReadAll() {
    QueryResult r = conn_->Query(RowidSql());
    const int rowidCol = TakeColumns(r);
    rows_.reserve(r.rows.size());
    quint64 seq = 0;
    for (auto& raw : r.rows) {
        Row* row = new Row;
        row->bookmark = nextBookmark_++;
        row->seq = seq += kSeqGap;
        if (rowidCol >= 0) {
            row->rowid = raw[rowidCol].toLongLong();
            maxRowid_ = std::max(maxRowid_, row->rowid);
            raw.removeAt(rowidCol);
        }
        row->values = std::move(raw);
        rows_.push_back(row);
    }
    mode_ = EditNone;
    Rebuild();
}

bool Recordset::SameShape(const QueryResult& r) const {
    return r.columns.size() == fields_.size() + 1 && std::equal(fields_.begin(), fields_.end(), r.columns.begin() + 1);
}

std::vector<Recordset::Row*> Recordset::TakeRows(QueryResult& r, bool skipHeld) {
    std::vector<Row*> made;
    made.reserve(r.rows.size());
    for (auto& raw : r.rows) {
        const qint64 id = raw[0].toLongLong();
        // A row the set holds stays the row it holds: its place, its
        // bookmark and any edit of it are kept.
        if (skipHeld && id <= maxRowid_ && ByRowid(id)) continue;
        Row* row = new Row;
        row->bookmark = nextBookmark_++;
        row->rowid = id;
        raw.removeAt(0);
        row->values = std::move(raw);
        made.push_back(row);
    }
    return made;
}

void Recordset::Place(std::vector<Row*>& made) {
    if (made.empty()) return;
    ++changes_;
    const auto less = [this](const Row* a, const Row* b) { return TableLess(a, b); };
    std::stable_sort(made.begin(), made.end(), less);
    const auto lo = std::lower_bound(rows_.begin(), rows_.end(), made.front(), less);
    bool renumber = false;
    if (std::lower_bound(lo, rows_.end(), made.back(), less) == lo) {
        // All between the same two neighbours: numbered between them.
        const std::size_t at = static_cast<std::size_t>(lo - rows_.begin());
        const quint64 before = at > 0 ? rows_[at - 1]->seq : 0;
        if (at == rows_.size()) {
            for (std::size_t i = 0; i < made.size(); ++i) made[i]->seq = before + kSeqGap * (i + 1);
        } else if (rows_[at]->seq - before > made.size()) {
            const quint64 step = (rows_[at]->seq - before) / (made.size() + 1);
            for (std::size_t i = 0; i < made.size(); ++i) made[i]->seq = before + step * (i + 1);
        } else {
            renumber = true;
        }
        rows_.insert(lo, made.begin(), made.end());
    } else {
        std::vector<Row*> merged;
        merged.reserve(rows_.size() + made.size());
        std::merge(rows_.begin(), rows_.end(), made.begin(), made.end(), std::back_inserter(merged), less);
        rows_.swap(merged);
        renumber = true;
    }
    if (renumber) {
        // Every row numbered afresh in its order: the indexes and views,
        // kept in that order, stay as they are.
        quint64 seq = 0;
        for (Row* row : rows_) row->seq = seq += kSeqGap;
    }
    for (Row* row : made) {
        maxRowid_ = std::max(maxRowid_, row->rowid);
        IndexRow(row);
    }
}

void Recordset::Unplace(const std::vector<Row*>& gone) {
    if (gone.size() <= 8) {
        for (const Row* row : gone) {
            const auto at = SeqPlace(rows_, row->seq);
            if (at != rows_.end() && *at == row) rows_.erase(at);
        }
        return;
    }
    const std::unordered_set<const Row*> out(gone.begin(), gone.end());
    rows_.erase(std::remove_if(rows_.begin(), rows_.end(), [&out](const Row* r) { return out.count(r) > 0; }),
                rows_.end());
}

void Recordset::Need(const std::vector<Term>& terms) {
    if (keyField_ < 0 || whole_ || terms.empty()) return;
    for (const Term& t : terms)
        if (t.field == keyField_ && t.op == 0 && t.value.typeId() == QMetaType::Double) {
            NeedKey(t.value.toDouble());
            return;
        }
    NeedWhole();
}

const QString& Recordset::KeySql(int field) {
    auto sql = refreshSql_.find(field);
    if (sql == refreshSql_.end()) {
        // In the record set's own order, as a Requery would bring them.
        static const QRegularExpression orderBy(QStringLiteral("\\sORDER\\s+BY\\s+.*$"),
                                                QRegularExpression::CaseInsensitiveOption |
                                                    QRegularExpression::DotMatchesEverythingOption);
        const auto order = orderBy.match(sql_);
        sql = refreshSql_
                  .emplace(field, QStringLiteral("SELECT rowid AS %1, * FROM %2 WHERE %3 = ?%4")
                                      .arg(kRowId, Quote(table_), Quote(fields_[field]),
                                           order.hasMatch() ? order.captured(0) : QString()))
                  .first;
    }
    return sql->second;
}

BMError Recordset::ShapeChanged() const {
    return BMError(ErrNum::ProviderError, QStringLiteral("The columns of %1 changed while it was open.").arg(table_),
                   kSource);
}

void Recordset::NeedKey(double key) {
    if (keysHeld_.count(key + 0.0)) return;
    const double whole = std::floor(key);
    QueryResult r = conn_->Query(KeySql(keyField_), {whole == key && std::abs(key) < 9.0e15
                                                         ? QVariant(static_cast<qlonglong>(key))
                                                         : QVariant(key)});
    if (!SameShape(r)) throw ShapeChanged();
    // Only rows the set has not read join it, each in its place: what it
    // holds, changed or not, stays as it is.
    std::vector<Row*> made = TakeRows(r, true);
    keysHeld_.insert(key + 0.0);
    Place(made);
}

void Recordset::NeedWhole() {
    if (whole_) return;
    QueryResult r = conn_->Query(RowidSql());
    if (!SameShape(r)) throw ShapeChanged();
    // The rows not read yet join the ones held, as NeedKey adds them: the
    // current row, an edit in progress and every bookmark stay. Standing
    // before any row was read, the set stands on the table's first row.
    Row* here = pos_ >= 0 && pos_ < ViewSize() ? ViewAt(pos_) : nullptr;
    // A search that found nothing left the set at its end, and there it stays.
    const bool atEnd = !here && pos_ >= 0;
    std::vector<Row*> made = TakeRows(r, true);
    whole_ = true;
    keysHeld_.clear();
    Place(made);
    if (Unfiltered()) pos_ = here ? VisibleAt(here) : (atEnd ? ViewSize() : 0);
}

bool Recordset::HasRows() const {
    if (!AwaitsKey()) return RecordCount() > 0;
    if (rows_.size() > pending_.size()) return true;
    // Every row the set deleted is gone from the file too: a row the file
    // has is one the set would show.
    return !conn_->Query(QStringLiteral("SELECT 1 FROM (%1) LIMIT 1").arg(sql_)).rows.empty();
}

bool Recordset::Holds(const char* field, qlonglong number) {
    const int f = FieldIndex(field);
    if (f < 0) throw NotFound(QString::fromLatin1(field));
    if (const Bucket* b = Rows(f, static_cast<double>(number)))
        for (const Row* r : *b)
            if (!r->deleted) return true;
    return false;
}

Recordset::Row* Recordset::ByRowid(qint64 rowid) {
    if (!rowidsMade_) {
        rowids_.reserve(rows_.size());
        for (Row* r : rows_) rowids_.emplace(r->rowid, r);
        rowidsMade_ = true;
    }
    const auto it = rowids_.find(rowid);
    return it == rowids_.end() ? nullptr : it->second;
}

bool Recordset::Unchanged(const std::vector<Row*>& gone, const std::vector<QVector<QVariant>>& fresh) const {
    if (gone.size() != fresh.size()) return false;
    // In the set's order, as the file gives them, value for value.
    for (std::size_t i = 0; i < gone.size(); ++i) {
        const QVector<QVariant>& raw = fresh[i];
        if (raw[0].toLongLong() != gone[i]->rowid || raw.size() != gone[i]->values.size() + 1)
            return false;
        for (qsizetype c = 1; c < raw.size(); ++c) {
            const QVariant& a = raw[c];
            const QVariant& b = gone[i]->values[c - 1];
            if (a.typeId() != b.typeId() || a.isNull() != b.isNull()) return false;
            // Whole numbers, nearly every value, compared without the general comparison.
            if (a.typeId() == QMetaType::LongLong ? a.toLongLong() != b.toLongLong() : a != b) return false;
        }
    }
    return true;
}

void Recordset::RefreshRows(const QString& field, const QVariant& key) {
    if (table_.isEmpty()) throw ReadOnly();
    const int f = FieldIndex(field);
    if (f < 0) throw NotFound(field);
    CommitPendingEdit();
    DropPending();
    QueryResult r = conn_->Query(KeySql(f), {key});
    if (!SameShape(r)) {
        // Not the shape the record set holds: read it all.
        Requery();
        return;
    }
    // The rows that held the key go; so does any other row a fresh one
    // replaces (its key changed in the file). Only those are looked at: a
    // fresh row above every rowid the set holds is new to it.
    std::vector<Row*> gone;
    std::unordered_set<qint64> held;
    double k = 0;
    const bool keyed = Key(key, &k);
    if (keyed)
        if (const Bucket* b = Rows(f, k)) {
            gone = *b;
            for (const Row* row : gone) held.insert(row->rowid);
        }
    for (const auto& raw : r.rows) {
        const qint64 id = raw[0].toLongLong();
        if (id > maxRowid_ || held.count(id)) continue;
        if (Row* row = ByRowid(id)) {
            gone.push_back(row);
            held.insert(id);
        }
    }
    std::sort(gone.begin(), gone.end(), [](const Row* a, const Row* b) { return a->seq < b->seq; });
    if (f == keyField_ && keyed) keysHeld_.insert(k);
    if (Unchanged(gone, r.rows)) {
        // The file holds what the set holds: the rows stay as they are.
        mode_ = EditNone;
        Rebuild();
        return;
    }

    ++changes_;
    std::vector<Row*> made = TakeRows(r, false);
    std::stable_sort(made.begin(), made.end(), [this](const Row* a, const Row* b) { return TableLess(a, b); });
    for (Row* row : gone) Unindex(row);
    bool inPlace = made.size() == gone.size();
    for (std::size_t i = 0; inPlace && i < made.size(); ++i) inPlace = SameOrder(made[i], gone[i]);
    if (inPlace) {
        // The same rows with other values, as a save of the same items
        // gives: each fresh row takes the place of the one it replaces.
        for (std::size_t i = 0; i < made.size(); ++i) {
            *SeqPlace(rows_, gone[i]->seq) = made[i];
            made[i]->seq = gone[i]->seq;
            IndexRow(made[i]);
        }
    } else {
        Unplace(gone);
    }
    for (Row* row : gone) delete row;
    if (!inPlace) Place(made);
    mode_ = EditNone;
    Rebuild();
}

int Recordset::FieldIndex(const QString& name) const {
    // The same few names are asked for again and again, by every member.
    const auto known = fieldNames_.find(name);
    if (known != fieldNames_.end()) return known->second;
    const int i = FindField(name);
    fieldNames_.emplace(name, i);
    return i;
}

int Recordset::FieldIndex(const char* name) const {
    // Asked for by the hot members with their literal names: the address
    // finds the answer, the text confirms it is the same name.
    const auto known = literalNames_.find(name);
    if (known != literalNames_.end() && known->second.first == name) return known->second.second;
    const int i = FieldIndex(QString::fromLatin1(name));
    literalNames_[name] = {std::string(name), i};
    return i;
}

int Recordset::FindField(const QString& name) const {
    QString n = name.trimmed();
    if (n.startsWith(QLatin1Char('[')) && n.endsWith(QLatin1Char(']'))) n = n.mid(1, n.size() - 2);
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].compare(n, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// "name = whole number" (the name bare or in brackets), the form nearly
// every search and filter has, read without the full grammar; anything else
// is left to it. Fills the name and the number.
static bool SimpleKeyTerm(const QString& expr, QString* name, double* value) {
    const QString t = expr.trimmed();
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (i < n && t[i] == QLatin1Char('[')) {
        const qsizetype close = t.indexOf(QLatin1Char(']'), i + 1);
        if (close <= i + 1) return false;
        for (qsizetype k = i + 1; k < close; ++k)
            if (t[k] == QLatin1Char('[')) return false;
        *name = t.mid(i, close - i + 1);
        i = close + 1;
    } else {
        const qsizetype start = i;
        if (i >= n || (!(t[i].isLetter() && t[i].unicode() < 128) && t[i] != QLatin1Char('_'))) return false;
        while (i < n && t[i].unicode() < 128 && (t[i].isLetterOrNumber() || t[i] == QLatin1Char('_'))) ++i;
        *name = t.mid(start, i - start);
    }
    while (i < n && t[i] == QLatin1Char(' ')) ++i;
    if (i >= n || t[i] != QLatin1Char('=')) return false;
    ++i;
    while (i < n && t[i] == QLatin1Char(' ')) ++i;
    const qsizetype digits = i < n && t[i] == QLatin1Char('-') ? i + 1 : i;
    if (digits >= n) return false;
    for (qsizetype k = digits; k < n; ++k)
        if (t[k] < QLatin1Char('0') || t[k] > QLatin1Char('9')) return false;
    bool ok = false;
    *value = t.mid(i).toDouble(&ok);
    return ok;
}

std::vector<Recordset::Term> Recordset::Parse(const QString& expr, bool single) const {
    {
        QString name;
        double value = 0;
        if (SimpleKeyTerm(expr, &name, &value)) {
            const int field = FieldIndex(name);
            if (field < 0) throw NotFound(name);
            return {Term{field, 0, QVariant(value)}};
        }
    }
    // term := name op value ; name := [x] | x | [t].[x] | t.x ; value := number | 'text' | "text"
    static const QRegularExpression term(QStringLiteral(
        "^\\s*((?:\\[[^\\]]+\\]|[A-Za-z_][A-Za-z0-9_]*)(?:\\.(?:\\[[^\\]]+\\]|[A-Za-z_][A-Za-z0-9_]*))?)\\s*"
        "(<>|<=|>=|=|<|>)\\s*"
        "([-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?|'(?:[^']|'')*'|\"(?:[^\"]|\"\")*\")\\s*"));
    static const QRegularExpression andSep(QStringLiteral("^\\s*AND\\s+"), QRegularExpression::CaseInsensitiveOption);
    std::vector<Term> terms;
    QString rest = expr;
    while (true) {
        const auto m = term.match(rest);
        if (!m.hasMatch()) throw BMError::ProviderInvalidArgument(kSource);
        QString name = m.captured(1);
        // A qualified name ("[Monster_Dungeon].[Dungeon_Num]") means the column of the result.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0) name = name.mid(dot + 1);
        const int field = FieldIndex(name);
        // A misspelt column is the caller's fault to hear about, not a
        // filter that happens to match nothing.
        if (field < 0) throw NotFound(name);
        static const QStringList ops = {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("<"),
                                        QStringLiteral("<="), QStringLiteral(">"), QStringLiteral(">=")};
        const int op = static_cast<int>(ops.indexOf(m.captured(2)));
        const QString lit = m.captured(3);
        QVariant value;
        if (lit.startsWith(QLatin1Char('\'')) || lit.startsWith(QLatin1Char('"'))) {
            const QChar q = lit.front();
            value = lit.mid(1, lit.size() - 2).replace(QString(2, q), QString(q));
        } else {
            value = lit.toDouble();
        }
        terms.push_back({field, op, value});
        rest = rest.mid(m.capturedLength());
        if (rest.trimmed().isEmpty()) break;
        if (single) throw BMError::ProviderInvalidArgument(kSource);
        const auto a = andSep.match(rest);
        if (!a.hasMatch()) throw BMError::ProviderInvalidArgument(kSource);
        rest = rest.mid(a.capturedLength());
    }
    return terms;
}

bool Recordset::Matches(const Row& row, const std::vector<Term>& terms) {
    for (const Term& t : terms) {
        bool comparable = false;
        const int c = Compare(row.values[t.field], t.value, &comparable);
        if (!comparable) return false;
        bool ok = false;
        switch (t.op) {
        case 0: ok = c == 0; break;
        case 1: ok = c != 0; break;
        case 2: ok = c < 0; break;
        case 3: ok = c <= 0; break;
        case 4: ok = c > 0; break;
        case 5: ok = c >= 0; break;
        }
        if (!ok) return false;
    }
    return true;
}

bool Recordset::Key(const QVariant& stored, double* key) {
    // The same reading of a stored value as a comparison with a number makes.
    if (!stored.isValid() || stored.isNull()) return false;
    bool ok = false;
    const double d = stored.typeId() == QMetaType::LongLong
                         ? (ok = true, static_cast<double>(stored.toLongLong()))
                         : stored.typeId() == QMetaType::QString ? stored.toString().trimmed().toDouble(&ok)
                                                                 : stored.toDouble(&ok);
    if (!ok || std::isnan(d)) return false;
    *key = d + 0.0;  // one key for 0 and -0
    return true;
}

const Recordset::Bucket* Recordset::Rows(int field, double key) {
    auto it = index_.find(field);
    if (it == index_.end()) {
        FieldIndex_ built;
        double k;
        for (Row* r : rows_)
            if (Key(r->values[field], &k)) built[k].push_back(r);
        it = index_.emplace(field, std::move(built)).first;
    }
    const auto b = it->second.find(key + 0.0);
    return b == it->second.end() ? nullptr : &b->second;
}

void Recordset::IndexRow(Row* row) {
    double k;
    for (auto& [field, index] : index_)
        if (Key(row->values[field], &k)) {
            Bucket& b = index[k];
            b.insert(SeqPlace(b, row->seq), row);
        }
    if (rowidsMade_) rowids_[row->rowid] = row;
}

void Recordset::Unindex(Row* row) {
    double k;
    for (auto& [field, index] : index_) {
        if (!Key(row->values[field], &k)) continue;
        const auto b = index.find(k);
        if (b == index.end()) continue;
        const auto at = SeqPlace(b->second, row->seq);
        if (at != b->second.end() && *at == row) b->second.erase(at);
        if (b->second.empty()) index.erase(b);
    }
    if (rowidsMade_) {
        const auto it = rowids_.find(row->rowid);
        if (it != rowids_.end() && it->second == row) rowids_.erase(it);
    }
}

void Recordset::Reindex(Row* row, const QVector<QVariant>& before) {
    for (auto& [field, index] : index_) {
        double was = 0, now = 0;
        const bool had = Key(before[field], &was), has = Key(row->values[field], &now);
        if (had == has && (!had || was == now)) continue;
        if (had) {
            const auto b = index.find(was);
            if (b != index.end()) {
                const auto at = SeqPlace(b->second, row->seq);
                if (at != b->second.end() && *at == row) b->second.erase(at);
                if (b->second.empty()) index.erase(b);
            }
        }
        if (has) {
            Bucket& b = index[now];
            b.insert(SeqPlace(b, row->seq), row);
        }
    }
}

int Recordset::VisibleAt(const Row* row) const {
    // Every view keeps rows_ order, so the row's seq finds its place.
    const std::vector<Row*>& view = Unfiltered() ? rows_ : visible_;
    const auto at = SeqPlace(view, row->seq);
    return at != view.end() && *at == row ? static_cast<int>(at - view.begin()) : -1;
}

const std::vector<Recordset::Term>& Recordset::Terms(const QString& expr, bool single) const {
    auto& cache = parsed_[single ? 1 : 0];
    auto it = cache.find(expr);
    if (it == cache.end()) it = cache.emplace(expr, Parse(expr, single)).first;
    return it->second;
}

void Recordset::Rebuild() {
    DropPending();
    visible_.clear();
    if (!filterTerms_.empty()) {
        const Term* keyed = nullptr;
        for (const Term& t : filterTerms_)
            if (t.op == 0 && t.value.typeId() == QMetaType::Double) {
                keyed = &t;
                break;
            }
        if (keyed) {
            // Only the rows holding the number can pass; they come in rows_
            // order. Each holds it, so a filter of that term alone takes them all.
            if (const Bucket* b = Rows(keyed->field, keyed->value.toDouble())) {
                if (filterTerms_.size() == 1)
                    visible_ = *b;
                else
                    for (Row* r : *b)
                        if (Matches(*r, filterTerms_)) visible_.push_back(r);
            }
        } else {
            for (Row* r : rows_)
                if (Matches(*r, filterTerms_)) visible_.push_back(r);
        }
    }
    // On the first row, or BOF and EOF together when empty; a keyed set that
    // shows no filter has no first row until it is moved.
    pos_ = AwaitsKey() ? -1 : 0;
}

void Recordset::DropPending() {
    // Each row leaves its place and its index buckets: nothing is rebuilt.
    for (Row* row : pending_) {
        Unindex(row);
        if (!Unfiltered()) {
            const auto v = SeqPlace(visible_, row->seq);
            if (v != visible_.end() && *v == row) visible_.erase(v);
        }
        const auto at = SeqPlace(rows_, row->seq);
        if (at != rows_.end() && *at == row) rows_.erase(at);
        delete row;
    }
    pending_.clear();
}

void Recordset::Compact() {
    // Only a deletion leaves anything to drop.
    if (pending_.empty()) return;
    Row* target = (pos_ >= 0 && pos_ < ViewSize()) ? ViewAt(pos_) : nullptr;
    const bool atEnd = pos_ >= ViewSize() || (target && target->deleted);
    if (target && target->deleted) target = nullptr;
    DropPending();
    if (target) {
        pos_ = VisibleAt(target);
    } else if (atEnd) {
        pos_ = ViewSize();
    } else {
        pos_ = -1;
    }
}

void Recordset::CheckFilter(const QString& filter) const {
    const QString f = filter.trimmed();
    if (!f.isEmpty() && f != QStringLiteral("0")) Terms(f, false);
}

void Recordset::SetFilter(const QString& filter) {
    ++searches_;
    CommitPendingEdit();
    // No text, as every ClearFilter gives, needs no trimming.
    const QString f = filter.isEmpty() ? QString() : filter.trimmed();
    const bool clear = f.isEmpty() || f == QStringLiteral("0");
    if (clear && filterTerms_.empty() && pending_.empty()) {
        // Already unfiltered: every row is in view, in order.
        filter_.clear();
        pos_ = AwaitsKey() ? -1 : 0;
        return;
    }
    std::vector<Term> terms;
    if (!clear) terms = Terms(f, false);
    // Rows deleted go while the view they stand in is still the one in force.
    DropPending();
    Need(terms);
    filterTerms_ = std::move(terms);
    filter_ = f == QStringLiteral("0") ? QString() : f;
    Rebuild();
}

int Recordset::RecordCount() const {
    NeedView();
    return ViewSize() - static_cast<int>(pending_.size());
}

bool Recordset::IsEOF() const { return RecordCount() == 0 || pos_ >= ViewSize(); }
bool Recordset::IsBOF() const { return RecordCount() == 0 || pos_ < 0; }

void Recordset::MoveFirst() {
    NeedView();
    CommitPendingEdit();
    pos_ = 0;
    while (pos_ < ViewSize() && ViewAt(pos_)->deleted) ++pos_;
    Compact();
}

void Recordset::MoveLast() {
    NeedView();
    CommitPendingEdit();
    pos_ = ViewSize() - 1;
    while (pos_ >= 0 && ViewAt(pos_)->deleted) --pos_;
    if (pos_ < 0) pos_ = ViewSize();
    Compact();
}

void Recordset::MoveNext() {
    NeedView();
    CommitPendingEdit();
    if (IsEOF() && RecordCount() > 0 && pos_ >= ViewSize()) throw NoCurrent();
    ++pos_;
    while (pos_ < ViewSize() && ViewAt(pos_)->deleted) ++pos_;
    Compact();
}

void Recordset::MovePrevious() {
    NeedView();
    CommitPendingEdit();
    if (pos_ < 0) throw NoCurrent();
    --pos_;
    while (pos_ >= 0 && ViewAt(pos_)->deleted) --pos_;
    Compact();
}

int Recordset::AbsolutePosition() const {
    if (RecordCount() == 0) return kPosUnknown;
    if (pos_ < 0) return kPosBeforeFirst;
    if (pos_ >= ViewSize()) return kPosAfterLast;
    int n = pos_ + 1;
    for (const Row* r : pending_)
        if (VisibleAt(r) <= pos_) --n;
    return n;
}

void Recordset::SetAbsolutePosition(int position) {
    NeedView();
    CommitPendingEdit();
    Compact();
    if (position < 1 || position > ViewSize()) throw BMError::ProviderInvalidArgument(kSource);
    pos_ = position - 1;
}

Recordset::Bookmark Recordset::GetBookmark() const {
    RequireCurrent();
    return Current()->bookmark;
}

void Recordset::SetBookmark(Bookmark b) {
    NeedView();
    CommitPendingEdit();
    Compact();
    for (int i = 0; i < ViewSize(); ++i)
        if (ViewAt(i)->bookmark == b) {
            pos_ = i;
            return;
        }
    throw BMError::ProviderInvalidArgument(kSource);
}

bool Recordset::Find(const QString& criteria, int skipRows) {
    ++searches_;
    // First: reading the whole table drops the parsed terms.
    NeedView();
    return FindTerms(Terms(criteria, true), skipRows);
}

bool Recordset::FindEqual(const char* field, qlonglong number, int skipRows) {
    ++searches_;
    // The term the text "[field] = number" parses to.
    const int f = FieldIndex(field);
    if (f < 0) throw NotFound(QString::fromLatin1(field));
    return FindTerms({Term{f, 0, QVariant(static_cast<double>(number))}}, skipRows);
}

bool Recordset::FindFirst(const char* field, qlonglong number) {
    const int f = FieldIndex(field);
    if (f < 0) throw NotFound(QString::fromLatin1(field));
    if (!AwaitsKey() || f != keyField_) {
        if (RecordCount() <= 0) return false;
        MoveFirst();
        return FindEqual(field, number, 0);
    }
    // Only the key's rows can hold the number: they are read, and no other.
    // Found, the set stands on the first of them; not found, at its end,
    // where a search through every row would have left it.
    ++searches_;
    if (!HasRows()) return false;
    CommitPendingEdit();
    const double key = static_cast<double>(number);
    NeedKey(key);
    DropPending();
    const Bucket* b = Rows(f, key);
    pos_ = b && !b->empty() ? VisibleAt(b->front()) : ViewSize();
    return b && !b->empty();
}

bool Recordset::FindTerms(const std::vector<Term>& terms, int skipRows) {
    NeedView();
    CommitPendingEdit();
    if (pos_ < 0) pos_ = 0;
    pos_ += skipRows;
    if (terms.size() == 1 && terms[0].op == 0 && terms[0].value.typeId() == QMetaType::Double) {
        // "column = number": the first row in view from here that holds it.
        int found = -1;
        if (pos_ < ViewSize())
            if (const Bucket* b = Rows(terms[0].field, terms[0].value.toDouble()))
                for (auto it = SeqPlace(*b, ViewAt(pos_)->seq); it != b->end(); ++it) {
                    if ((*it)->deleted) continue;
                    const int at = VisibleAt(*it);
                    if (at >= pos_) {
                        found = at;
                        break;
                    }
                }
        pos_ = found >= 0 ? found : std::max(pos_, ViewSize());
        Compact();
        return found >= 0;
    }
    while (pos_ < ViewSize()) {
        if (!ViewAt(pos_)->deleted && Matches(*ViewAt(pos_), terms)) {
            Compact();
            return true;
        }
        ++pos_;
    }
    Compact();
    return false;
}

Recordset::Row* Recordset::Current() {
    if (pos_ < 0 || pos_ >= ViewSize()) return nullptr;
    return ViewAt(pos_);
}
const Recordset::Row* Recordset::Current() const {
    if (pos_ < 0 || pos_ >= ViewSize()) return nullptr;
    return ViewAt(pos_);
}

void Recordset::RequireCurrent() const {
    // Before a keyed set has read a row it stands on the table's first row,
    // as a set read whole at once does: that row is read when asked for.
    if (AwaitsKey() && pos_ < 0) NeedView();
    const Row* r = Current();
    if (!r || r->deleted) throw NoCurrent();
}

QVariant Recordset::Value(int index) const {
    if (index < 0 || index >= fields_.size()) throw NotFound(QString::number(index));
    if (mode_ != EditNone) return buffer_[index];
    RequireCurrent();
    return Current()->values[index];
}

QVariant Recordset::Value(const QString& field) const {
    const int i = FieldIndex(field);
    if (i < 0) throw NotFound(field);
    return Value(i);
}

QVariant Recordset::Value(const char* field) const {
    const int i = FieldIndex(field);
    if (i < 0) throw NotFound(QString::fromLatin1(field));
    return Value(i);
}

void Recordset::SetValue(const QString& field, const QVariant& value) {
    const int i = FieldIndex(field);
    if (i < 0) throw NotFound(field);
    SetValue(i, value);
}

void Recordset::SetValue(const char* field, const QVariant& value) {
    const int i = FieldIndex(field);
    if (i < 0) throw NotFound(QString::fromLatin1(field));
    SetValue(i, value);
}

void Recordset::SetValue(int i, const QVariant& value) {
    if (table_.isEmpty()) throw ReadOnly();
    if (mode_ == EditNone) {
        RequireCurrent();
        buffer_ = Current()->values;
        touched_.assign(static_cast<std::size_t>(fields_.size()), false);
        mode_ = EditInProgress;
    }
    // Yes/no values are held as the file holds them: -1 and 0.
    buffer_[i] = value.typeId() == QMetaType::Bool ? QVariant(static_cast<qlonglong>(value.toBool() ? -1 : 0)) : value;
    touched_[static_cast<std::size_t>(i)] = true;
}

void Recordset::AddNew() {
    if (table_.isEmpty()) throw ReadOnly();
    CommitPendingEdit();
    buffer_ = QVector<QVariant>(fields_.size());
    touched_.assign(static_cast<std::size_t>(fields_.size()), false);
    mode_ = EditAdd;
}

const QString& Recordset::WriteSql() {
    // The columns set and the kind of write name the statement; the same
    // few come again and again.
    QByteArray shape(static_cast<qsizetype>(touched_.size()) + 1, '0');
    shape[0] = mode_ == EditAdd ? 'A' : 'U';
    for (std::size_t i = 0; i < touched_.size(); ++i)
        if (touched_[i]) shape[static_cast<qsizetype>(i) + 1] = '1';
    auto it = writeSql_.find(shape);
    if (it != writeSql_.end()) return it->second;
    QStringList cols;
    for (int i = 0; i < fields_.size(); ++i)
        if (touched_[static_cast<std::size_t>(i)]) cols << Quote(fields_[i]);
    QString sql;
    if (mode_ == EditAdd) {
        if (cols.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(Quote(table_));
        } else {
            QStringList marks;
            for (int i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(Quote(table_), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        }
    } else if (!cols.isEmpty()) {
        QStringList sets;
        for (const QString& c : cols) sets << c + QStringLiteral(" = ?");
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(Quote(table_), sets.join(QStringLiteral(", ")));
    }
    return writeSql_.emplace(shape, sql).first->second;
}

int Recordset::Update() {
    if (mode_ == EditNone) return 0;
    ++changes_;
    QVariantList params;
    for (int i = 0; i < fields_.size(); ++i)
        if (touched_[static_cast<std::size_t>(i)]) params << buffer_[i];
    int took = 1;
    if (mode_ == EditAdd) {
        conn_->Execute(WriteSql(), params);
        Row* row = new Row;
        row->rowid = conn_->LastInsertRowId();
        row->bookmark = nextBookmark_++;
        row->seq = (rows_.empty() ? 0 : rows_.back()->seq) + kSeqGap;
        row->values = buffer_;
        rows_.push_back(row);
        maxRowid_ = std::max(maxRowid_, row->rowid);
        IndexRow(row);
        // A row added through the set stays in view until the filter changes.
        if (!Unfiltered()) visible_.push_back(row);
        pos_ = ViewSize() - 1;
    } else {
        Row* cur = Current();
        if (!params.isEmpty()) {
            params << cur->rowid;
            took = conn_->Execute(WriteSql(), params);
        }
        const QVector<QVariant> before = std::exchange(cur->values, buffer_);
        Reindex(cur, before);
    }
    mode_ = EditNone;
    buffer_.clear();
    touched_.clear();
    return took;
}

void Recordset::CancelUpdate() {
    mode_ = EditNone;
    buffer_.clear();
    touched_.clear();
}

void Recordset::CommitPendingEdit() {
    if (mode_ != EditNone) Update();
}

int Recordset::Delete() {
    if (table_.isEmpty()) throw ReadOnly();
    if (mode_ == EditAdd) {
        CancelUpdate();
        return 0;
    }
    CancelUpdate();
    RequireCurrent();
    Row* cur = Current();
    ++changes_;
    const int took = conn_->Execute(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(Quote(table_)), {cur->rowid});
    cur->deleted = true;
    pending_.push_back(cur);
    return took;
}

void Show_Unexpected_Error(const BMError& e) {
    ErrorBox(e, ErrorText::DescriptionNumberSource, QString(), box::Buttons::OkOnly | box::Icon::Exclamation,
             QStringLiteral("Unexpected Error"));
}

namespace mdlPublic {
bool Filter_Recordset(Recordset& rs, const QString& filter) {
    // Checked first, whatever the record set shows: a column the record set
    // does not have reaches the caller as an error.
    try {
        rs.CheckFilter(filter);
    } catch (const BMError& e) {
        if (e.Number() == ErrNum::ProviderItemNotFound) throw;
    }
    try {
        // A set that shows no row is left as it is. A keyed set that shows
        // no filter is not counted or moved: that would read every row, and
        // its filter brings the rows it shows.
        if (!rs.HasRows()) return false;
        rs.ClearFilter();
        if (!rs.AwaitsKey()) rs.MoveFirst();
        rs.SetFilter(filter);
        return rs.RecordCount() > 0;
    } catch (const BMError& e) {
        if (e.Number() == ErrNum::ProviderInvalidArgument) return false;
        Show_Unexpected_Error(e);
        return false;
    }
}
}  // namespace mdlPublic
