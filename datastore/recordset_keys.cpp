#include "datastore/recordset.h"

#include "datastore/recordset_internal.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <unordered_set>

using namespace recordsetparts;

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
