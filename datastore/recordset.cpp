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
        if (stored.typeId() == QMetaType::QString)
            d = stored.toString().trimmed().toDouble(&ok);
        else
            d = stored.toDouble(&ok);
        if (!ok) return 0;
        *comparable = true;
        const double w = wanted.toDouble();
        return d < w ? -1 : (d > w ? 1 : 0);
    }
    *comparable = true;
    return stored.toString().compare(wanted.toString(), Qt::CaseInsensitive);
}
}  // namespace

BMError Recordset::ReadOnly() const {
    return BMError(ErrNum::ProviderError, QStringLiteral("The record set cannot be updated."), kSource);
}

void Recordset::Open(Connection* connection, const QString& sql, const QString& baseTable) {
    conn_ = connection;
    sql_ = sql;
    table_ = baseTable;
    open_ = false;
    filter_.clear();
    filterTerms_.clear();
    Requery();
    open_ = true;
}

void Recordset::Close() {
    open_ = false;
    rows_.clear();
    pendingDeletes_ = 0;
    index_.clear();
    parsed_[0].clear();
    parsed_[1].clear();
    visible_.clear();
    fields_.clear();
    pos_ = -1;
    mode_ = EditNone;
}

void Recordset::Requery() {
    if (!conn_) throw BMError(ErrNum::ProviderError, QStringLiteral("The record set has no connection."), kSource);
    QString sql = sql_;
    if (!table_.isEmpty()) {
        static const QRegularExpression lead(QStringLiteral("^\\s*SELECT\\s+\\*"),
                                             QRegularExpression::CaseInsensitiveOption);
        sql.replace(lead, QStringLiteral("SELECT rowid AS %1, *").arg(kRowId));
    }
    QueryResult r = conn_->Query(sql);
    const int rowidCol = r.columns.indexOf(kRowId);
    fields_.clear();
    for (int i = 0; i < r.columns.size(); ++i)
        if (i != rowidCol) fields_ << r.columns[i];
    rows_.clear();
    pendingDeletes_ = 0;
    index_.clear();
    parsed_[0].clear();
    parsed_[1].clear();
    rows_.reserve(r.rows.size());
    for (auto& raw : r.rows) {
        auto row = std::make_shared<Row>();
        row->bookmark = nextBookmark_++;
        row->seq = nextSeq_++;
        if (rowidCol >= 0) {
            row->rowid = raw[rowidCol].toLongLong();
            raw.removeAt(rowidCol);
        }
        row->values = std::move(raw);
        rows_.push_back(std::move(row));
    }
    mode_ = EditNone;
    Rebuild();
}

void Recordset::RefreshRows(const QString& field, const QVariant& key) {
    if (table_.isEmpty()) throw ReadOnly();
    const int f = FieldIndex(field);
    if (f < 0) throw NotFound(field);
    CommitPendingEdit();
    // In the record set's own order, as a Requery would bring them.
    static const QRegularExpression orderBy(QStringLiteral("\\sORDER\\s+BY\\s+.*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto order = orderBy.match(sql_);
    QueryResult r = conn_->Query(QStringLiteral("SELECT rowid AS %1, * FROM %2 WHERE %3 = ?%4")
                                     .arg(kRowId, Quote(table_), Quote(fields_[f]),
                                          order.hasMatch() ? order.captured(0) : QString()),
                                 {key});
    QStringList columns = r.columns;
    columns.removeAt(0);
    if (columns != fields_) {
        // Not the shape the record set holds: read it all.
        Requery();
        return;
    }
    std::unordered_set<qint64> fresh;
    for (const auto& raw : r.rows) fresh.insert(raw[0].toLongLong());
    // The rows that held the key go; so does any other row a fresh one
    // replaces (its key changed in the file), looked for only when a fresh
    // row is not among them.
    std::unordered_set<const Row*> gone;
    double k = 0;
    if (Key(key, &k))
        if (const Bucket* b = Rows(f, k))
            for (const Row* row : *b) {
                gone.insert(row);
                fresh.erase(row->rowid);
            }
    if (!fresh.empty() || pendingDeletes_ > 0)
        for (const auto& row : rows_)
            if (row->deleted || fresh.count(row->rowid)) gone.insert(row.get());
    // The indexes follow row by row: rebuilding them would read every row.
    for (const Row* row : gone)
        for (auto& [field, index] : index_) {
            double v;
            if (!Key(row->values[field], &v)) continue;
            const auto b = index.find(v);
            if (b != index.end()) b->second.erase(std::remove(b->second.begin(), b->second.end(), row), b->second.end());
        }
    std::vector<std::shared_ptr<Row>> made;
    for (auto& raw : r.rows) {
        auto row = std::make_shared<Row>();
        row->bookmark = nextBookmark_++;
        row->rowid = raw[0].toLongLong();
        raw.removeAt(0);
        row->values = std::move(raw);
        made.push_back(std::move(row));
    }
    // The fresh rows take the place of the first row they replace (the end
    // when they replace none), so the others keep their order around them.
    std::vector<std::shared_ptr<Row>> rows;
    rows.reserve(rows_.size() + made.size());
    bool placed = false;
    for (auto& row : rows_) {
        if (gone.count(row.get())) {
            if (!placed) rows.insert(rows.end(), made.begin(), made.end());
            placed = true;
            continue;
        }
        rows.push_back(std::move(row));
    }
    if (!placed) rows.insert(rows.end(), made.begin(), made.end());
    rows_ = std::move(rows);
    pendingDeletes_ = 0;
    nextSeq_ = 0;
    for (auto& row : rows_) row->seq = nextSeq_++;
    double v;
    for (const auto& row : made)
        for (auto& [field, index] : index_)
            if (Key(row->values[field], &v)) {
                Bucket& b = index[v];
                b.insert(std::lower_bound(b.begin(), b.end(), row.get(),
                                          [](const Row* a, const Row* x) { return a->seq < x->seq; }),
                         row.get());
            }
    mode_ = EditNone;
    Rebuild();
}

int Recordset::FieldIndex(const QString& name) const {
    QString n = name.trimmed();
    if (n.startsWith(QLatin1Char('[')) && n.endsWith(QLatin1Char(']'))) n = n.mid(1, n.size() - 2);
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].compare(n, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

std::vector<Recordset::Term> Recordset::Parse(const QString& expr, bool single) const {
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
    const double d =
        stored.typeId() == QMetaType::QString ? stored.toString().trimmed().toDouble(&ok) : stored.toDouble(&ok);
    if (!ok || std::isnan(d)) return false;
    *key = d + 0.0;  // one key for 0 and -0
    return true;
}

const Recordset::Bucket* Recordset::Rows(int field, double key) {
    auto it = index_.find(field);
    if (it == index_.end()) {
        FieldIndex_ built;
        double k;
        for (const auto& r : rows_)
            if (Key(r->values[field], &k)) built[k].push_back(r.get());
        it = index_.emplace(field, std::move(built)).first;
    }
    const auto b = it->second.find(key + 0.0);
    return b == it->second.end() ? nullptr : &b->second;
}

void Recordset::Reindex(Row* row, const QVector<QVariant>& before) {
    for (auto& [field, index] : index_) {
        double was = 0, now = 0;
        const bool had = Key(before[field], &was), has = Key(row->values[field], &now);
        if (had == has && (!had || was == now)) continue;
        if (had) {
            Bucket& b = index[was];
            b.erase(std::remove(b.begin(), b.end(), row), b.end());
        }
        if (has) {
            Bucket& b = index[now];
            const auto at = std::lower_bound(b.begin(), b.end(), row,
                                             [](const Row* a, const Row* r) { return a->seq < r->seq; });
            b.insert(at, row);
        }
    }
}

void Recordset::Number(int from) {
    for (int i = from; i < static_cast<int>(visible_.size()); ++i) {
        visible_[i]->vis = i;
        visible_[i]->visGen = gen_;
    }
}

const std::vector<Recordset::Term>& Recordset::Terms(const QString& expr, bool single) const {
    auto& cache = parsed_[single ? 1 : 0];
    auto it = cache.find(expr);
    if (it == cache.end()) it = cache.emplace(expr, Parse(expr, single)).first;
    return it->second;
}

void Recordset::Rebuild() {
    if (pendingDeletes_ > 0) {
        rows_.erase(std::remove_if(rows_.begin(), rows_.end(), [](const std::shared_ptr<Row>& r) { return r->deleted; }),
                    rows_.end());
        pendingDeletes_ = 0;
        index_.clear();
    }
    visible_.clear();
    const Term* keyed = nullptr;
    for (const Term& t : filterTerms_)
        if (t.op == 0 && t.value.typeId() == QMetaType::Double) {
            keyed = &t;
            break;
        }
    if (keyed) {
        // Only the rows holding the number can pass; they come in rows_ order.
        if (const Bucket* b = Rows(keyed->field, keyed->value.toDouble()))
            for (Row* r : *b)
                if (!r->deleted && Matches(*r, filterTerms_)) visible_.push_back(r);
    } else {
        visible_.reserve(rows_.size());
        for (auto& r : rows_)
            if (filterTerms_.empty() || Matches(*r, filterTerms_)) visible_.push_back(r.get());
    }
    ++gen_;
    Number(0);
    pos_ = 0;  // on the first row, or BOF and EOF together when empty
}

void Recordset::Compact() {
    // Only a deletion leaves anything to drop.
    if (pendingDeletes_ == 0) return;
    pendingDeletes_ = 0;
    Row* target = (pos_ >= 0 && pos_ < static_cast<int>(visible_.size())) ? visible_[pos_] : nullptr;
    const bool atEnd = pos_ >= static_cast<int>(visible_.size());
    visible_.erase(std::remove_if(visible_.begin(), visible_.end(), [](Row* r) { return r->deleted; }), visible_.end());
    rows_.erase(std::remove_if(rows_.begin(), rows_.end(), [](const std::shared_ptr<Row>& r) { return r->deleted; }),
                rows_.end());
    index_.clear();
    ++gen_;
    Number(0);
    if (target) {
        pos_ = static_cast<int>(std::find(visible_.begin(), visible_.end(), target) - visible_.begin());
    } else if (atEnd) {
        pos_ = static_cast<int>(visible_.size());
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
    const QString f = filter.trimmed();
    const bool clear = f.isEmpty() || f == QStringLiteral("0");
    if (clear && filterTerms_.empty() && pendingDeletes_ == 0) {
        // Already unfiltered: every row is in view, in order.
        filter_.clear();
        pos_ = 0;
        return;
    }
    std::vector<Term> terms;
    if (!clear) terms = Terms(f, false);
    filterTerms_ = std::move(terms);
    filter_ = f == QStringLiteral("0") ? QString() : f;
    Rebuild();
}

int Recordset::RecordCount() const {
    if (pendingDeletes_ == 0) return static_cast<int>(visible_.size());
    int n = 0;
    for (const Row* r : visible_)
        if (!r->deleted) ++n;
    return n;
}

bool Recordset::IsEOF() const { return RecordCount() == 0 || pos_ >= static_cast<int>(visible_.size()); }
bool Recordset::IsBOF() const { return RecordCount() == 0 || pos_ < 0; }

void Recordset::MoveFirst() {
    CommitPendingEdit();
    pos_ = 0;
    while (pos_ < static_cast<int>(visible_.size()) && visible_[pos_]->deleted) ++pos_;
    Compact();
}

void Recordset::MoveLast() {
    CommitPendingEdit();
    pos_ = static_cast<int>(visible_.size()) - 1;
    while (pos_ >= 0 && visible_[pos_]->deleted) --pos_;
    if (pos_ < 0) pos_ = static_cast<int>(visible_.size());
    Compact();
}

void Recordset::MoveNext() {
    CommitPendingEdit();
    if (IsEOF() && RecordCount() > 0 && pos_ >= static_cast<int>(visible_.size()))
        throw NoCurrent();
    ++pos_;
    while (pos_ < static_cast<int>(visible_.size()) && visible_[pos_]->deleted) ++pos_;
    Compact();
}

void Recordset::MovePrevious() {
    CommitPendingEdit();
    if (pos_ < 0) throw NoCurrent();
    --pos_;
    while (pos_ >= 0 && visible_[pos_]->deleted) --pos_;
    Compact();
}

int Recordset::AbsolutePosition() const {
    if (RecordCount() == 0) return adPosUnknown;
    if (pos_ < 0) return adPosBOF;
    if (pos_ >= static_cast<int>(visible_.size())) return adPosEOF;
    int n = 0;
    for (int i = 0; i <= pos_; ++i)
        if (!visible_[i]->deleted) ++n;
    return n;
}

void Recordset::SetAbsolutePosition(int position) {
    CommitPendingEdit();
    Compact();
    if (position < 1 || position > static_cast<int>(visible_.size())) throw BMError::ProviderInvalidArgument(kSource);
    pos_ = position - 1;
}

Recordset::Bookmark Recordset::GetBookmark() const {
    RequireCurrent();
    return Current()->bookmark;
}

void Recordset::SetBookmark(Bookmark b) {
    CommitPendingEdit();
    Compact();
    for (int i = 0; i < static_cast<int>(visible_.size()); ++i)
        if (visible_[i]->bookmark == b) {
            pos_ = i;
            return;
        }
    throw BMError::ProviderInvalidArgument(kSource);
}

bool Recordset::Find(const QString& criteria, int skipRows) {
    ++searches_;
    const std::vector<Term>& terms = Terms(criteria, true);
    CommitPendingEdit();
    if (pos_ < 0) pos_ = 0;
    pos_ += skipRows;
    if (terms.size() == 1 && terms[0].op == 0 && terms[0].value.typeId() == QMetaType::Double) {
        // "column = number": the first row in view from here that holds it.
        int found = -1;
        if (const Bucket* b = Rows(terms[0].field, terms[0].value.toDouble()))
            for (const Row* r : *b) {
                const int at = VisibleAt(r);
                if (!r->deleted && at >= pos_) {
                    found = at;
                    break;
                }
            }
        pos_ = found >= 0 ? found : std::max(pos_, static_cast<int>(visible_.size()));
        Compact();
        return found >= 0;
    }
    while (pos_ < static_cast<int>(visible_.size())) {
        if (!visible_[pos_]->deleted && Matches(*visible_[pos_], terms)) {
            Compact();
            return true;
        }
        ++pos_;
    }
    Compact();
    return false;
}

Recordset::Row* Recordset::Current() {
    if (pos_ < 0 || pos_ >= static_cast<int>(visible_.size())) return nullptr;
    return visible_[pos_];
}
const Recordset::Row* Recordset::Current() const {
    if (pos_ < 0 || pos_ >= static_cast<int>(visible_.size())) return nullptr;
    return visible_[pos_];
}

void Recordset::RequireCurrent() const {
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

void Recordset::SetValue(const QString& field, const QVariant& value) {
    const int i = FieldIndex(field);
    if (i < 0) throw NotFound(field);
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

void Recordset::Update() {
    if (mode_ == EditNone) return;
    QStringList cols;
    QVariantList params;
    for (int i = 0; i < fields_.size(); ++i)
        if (touched_[static_cast<std::size_t>(i)]) {
            cols << Quote(fields_[i]);
            params << buffer_[i];
        }
    if (mode_ == EditAdd) {
        QString sql;
        if (cols.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(Quote(table_));
        } else {
            QStringList marks;
            for (int i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(Quote(table_), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        }
        conn_->Execute(sql, params);
        auto row = std::make_shared<Row>();
        row->rowid = conn_->LastInsertRowId();
        row->bookmark = nextBookmark_++;
        row->seq = nextSeq_++;
        row->values = buffer_;
        Row* raw = row.get();
        rows_.push_back(std::move(row));
        double k;
        for (auto& [field, index] : index_)
            if (Key(raw->values[field], &k)) index[k].push_back(raw);
        // A row added through the set stays in view until the filter changes.
        visible_.push_back(raw);
        pos_ = static_cast<int>(visible_.size()) - 1;
        Number(pos_);
    } else {
        Row* cur = Current();
        if (!cols.isEmpty()) {
            QStringList sets;
            for (const QString& c : cols) sets << c + QStringLiteral(" = ?");
            params << cur->rowid;
            conn_->Execute(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(Quote(table_), sets.join(QStringLiteral(", "))),
                           params);
        }
        const QVector<QVariant> before = std::exchange(cur->values, buffer_);
        Reindex(cur, before);
    }
    mode_ = EditNone;
    buffer_.clear();
    touched_.clear();
}

void Recordset::CancelUpdate() {
    mode_ = EditNone;
    buffer_.clear();
    touched_.clear();
}

void Recordset::CommitPendingEdit() {
    if (mode_ != EditNone) Update();
}

void Recordset::Delete() {
    if (table_.isEmpty()) throw ReadOnly();
    if (mode_ == EditAdd) {
        CancelUpdate();
        return;
    }
    CancelUpdate();
    RequireCurrent();
    Row* cur = Current();
    conn_->Execute(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(Quote(table_)), {cur->rowid});
    cur->deleted = true;
    ++pendingDeletes_;
}

void Show_Unexpected_Error(const BMError& e) {
    ErrorBox(e, ErrorText::DescriptionNumberSource, QString(), vb::vbOKOnly | vb::vbExclamation,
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
        if (rs.RecordCount() <= 0) return false;
        rs.ClearFilter();
        rs.MoveFirst();
        rs.SetFilter(filter);
        return rs.RecordCount() > 0;
    } catch (const BMError& e) {
        if (e.Number() == ErrNum::ProviderInvalidArgument) return false;
        Show_Unexpected_Error(e);
        return false;
    }
}
}  // namespace mdlPublic
