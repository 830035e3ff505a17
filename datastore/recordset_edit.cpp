/*
 * Edits the rows of a record set that has a table. SetValue opens an edit on the current row, and
 * AddNew opens one for a new row. Update writes only the touched columns and keeps the in-memory
 * row, its index buckets and the position in step with the file. The SQL for each write comes from
 * WriteSql, which caches one statement per shape of edit. Delete removes the row from the file at
 * once, but only marks it in memory and queues it in pending_ for DropPending.
 */
#include "datastore/recordset.h"

#include "datastore/recordset_internal.h"

#include <algorithm>
#include <utility>

using namespace recordsetparts;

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
    // The first change copies the current row into buffer_, and later changes add to that copy
    // until Update or CancelUpdate.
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
            // An add that set no column still inserts a row, filled with the column defaults.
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

// Returns the rows the file reports as changed, 1 for an add, or 0 when no edit is open.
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
        // This keeps rows_ sorted by seq for SeqPlace. A last seq of 3*kSeqGap gives 4*kSeqGap.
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
            // The rowid is bound last, for the WHERE rowid = ? at the end of the statement.
            params << cur->rowid;
            took = conn_->Execute(WriteSql(), params);
        }
        // The old values are kept so that Reindex can move the row out of the buckets its old keys
        // put it in.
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
    // A new row not yet written is only discarded, so nothing reaches the file.
    if (mode_ == EditAdd) {
        CancelUpdate();
        return 0;
    }
    CancelUpdate();
    RequireCurrent();
    Row* cur = Current();
    ++changes_;
    const int took = conn_->Execute(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(Quote(table_)), {cur->rowid});
    // The row stays in rows_ and in view, marked deleted, until DropPending frees it.
    cur->deleted = true;
    pending_.push_back(cur);
    return took;
}
