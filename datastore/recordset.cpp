/*
 * Holds one query's rows in memory as Row objects owned by rows_, in the order the query gives
 * them. Moves, positions, bookmarks and values are served over a view: rows_ itself when there is
 * no filter, visible_ when there is one. A plain set reads every row at once through ReadAll. A
 * keyed set reads only the columns at first and later brings rows in through TakeRows and Place,
 * which give each row a seq number that fits its place. Rows flagged deleted stay in the view,
 * listed in pending_, and are left out of counts. Lookups of columns by name are cached until the
 * columns change.
 */
#include "datastore/recordset.h"

#include "datastore/recordset_internal.h"

#include <QRegularExpression>
#include <algorithm>
#include <unordered_set>
#include <utility>

using namespace recordsetparts;

BMError Recordset::ReadOnly() const {
    return BMError(ErrNum::ProviderError, QStringLiteral("The record set cannot be updated."), kSource);
}

Recordset::~Recordset() { FreeRows(); }

// Deletes the rows that rows_ owns; visible_, pending_, index_ and rowids_ only point at them, so
// they are emptied in the same step and no pointer is left dangling.
void Recordset::FreeRows() {
    for (Row* r : rows_) delete r;
    rows_.clear();
    visible_.clear();
    pending_.clear();
    index_.clear();
    rowids_.clear();
    rowidsMade_ = false;
    // With maxRowid_ at 0, no new rowid passes TakeRows' test id <= maxRowid_, so no lookup is
    // tried among rows already freed.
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
    // open_ stays false while Requery runs, so a query that throws leaves the set closed. The
    // filter is cleared first because a keyed Requery brings in rows for the filter in force.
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
        // Only a query that starts with SELECT * gets the rowid, as a first column named kRowId;
        // any other text runs as given, and its rows keep rowid 0 in ReadAll.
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
    // Not whole until every row has been read: no key is held at first, and Need brings in what
    // the filter in force asks for.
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
    // The rowid column, when present, is left out of fields_, so a value's index matches fields_
    // and not the result's columns.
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
    // Each comma-separated part must be one column, optionally qualified and bracketed, with an
    // optional direction. ORDER BY [Team].[Name] DESC, rowid gives {(index of Name, true), (-1,
    // false)}, while ORDER BY Name LIMIT 5 or lower(Name) leaves the order unknown.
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
        // A part that is not a plain column, or names none of fields_, drops the whole order, and
        // a keyed Requery then refuses the set.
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
    // Nulls come first, then numbers and any other type, then text, then blobs.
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
        // Two integers compare as integers, which stays exact beyond 2^53; any other mix of
        // numbers compares as doubles.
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

// Order terms are tried in turn, and a field of -1 compares rowids. Ties fall back to rowid order,
// so no two held rows are equal and Place's lower_bound and merge find one place for each. For
// example, a DESC term with values 5 and 3 gives c = 1, so the 5 comes first.
bool Recordset::TableLess(const Row* a, const Row* b) const {
    for (const auto& [field, desc] : order_) {
        const int c = field < 0 ? (a->rowid < b->rowid ? -1 : (a->rowid > b->rowid ? 1 : 0))
                                : SortCompare(a->values[field], b->values[field]);
        if (c != 0) return desc ? c > 0 : c < 0;
    }
    return a->rowid < b->rowid;
}

// The rowid is checked first. A row read again that passes against its held copy would not move in
// rows_.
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
        // Rows arrive in the query's order and are numbered kSeqGap apart (kSeqGap, 2·kSeqGap,
        // ...), which leaves room for Place to number rows set between them later.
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
    // If the last new row also lands at lo, no held row falls between the new ones.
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
            // For example, seqs 1000 and 1002 with 3 rows leave no room, so every row is numbered
            // again.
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
    // Up to 8 rows are each found by their seq, and one is erased only if the row found there is
    // that same row. More rows are removed in one pass through a set. Nothing is freed here.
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

int Recordset::FieldIndex(const QString& name) const {
    // The same few names are asked for again and again, by every member.
    const auto known = fieldNames_.find(name);
    if (known != fieldNames_.end()) return known->second;
    const int i = FindField(name);
    // Misses (-1) are cached too; TakeColumns empties the cache when the columns change.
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
    // Blanks around the name and one pair of brackets are removed: "  [Score] " looks for Score.
    if (n.startsWith(QLatin1Char('[')) && n.endsWith(QLatin1Char(']'))) n = n.mid(1, n.size() - 2);
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].compare(n, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int Recordset::RecordCount() const {
    NeedView();
    // Rows flagged deleted but still in the view are not counted: a view of 10 holding 2 of them
    // answers 8.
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
    // When every row is flagged deleted, the set stands at EOF, not BOF.
    if (pos_ < 0) pos_ = ViewSize();
    Compact();
}

void Recordset::MoveNext() {
    NeedView();
    CommitPendingEdit();
    // Only a set that has rows and already stands past the end throws; a set with no rows moves
    // on.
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
    // Pending rows at or before pos_ are not counted: pos_ 4 with one such row before it answers
    // 4, not 5.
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
    // A linear search of the view: the bookmark of a row that is filtered out or gone throws and
    // leaves pos_ where it was.
    for (int i = 0; i < ViewSize(); ++i)
        if (ViewAt(i)->bookmark == b) {
            pos_ = i;
            return;
        }
    throw BMError::ProviderInvalidArgument(kSource);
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
    // A row flagged deleted is not a current row, even while pos_ still stands on it.
    if (!r || r->deleted) throw NoCurrent();
}

QVariant Recordset::Value(int index) const {
    if (index < 0 || index >= fields_.size()) throw NotFound(QString::number(index));
    // During an edit or an add the buffer answers, and no current row is needed.
    if (mode_ != EditNone) return buffer_[index];
    RequireCurrent();
    return Current()->values[index];
}

qint64 Recordset::Rowid() const {
    RequireCurrent();
    return Current()->rowid;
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
