#pragma once
// A static, client-side record set: the result of one query held in memory,
// with a filter, a forward search within the filter, positions and
// bookmarks, and row changes written back to the file at once.
#include "datastore/connection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class Recordset {
public:
    using Bookmark = quint64;
    enum EditMode { EditNone = 0, EditInProgress = 1, EditAdd = 2 };
    // AbsolutePosition answers when there is no current row.
    static constexpr int kPosUnknown = -1;
    static constexpr int kPosBeforeFirst = -2;
    static constexpr int kPosAfterLast = -3;

    Recordset() = default;
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // baseTable names the table that row changes are written to; a record
    // set without one (a join) is read-only.
    void Open(Connection* connection, const QString& sql, const QString& baseTable = QString());
    // Opens without reading any row: the rows holding one number in
    // keyField are read when a filter on "keyField = number" (or
    // RefreshRows on keyField) first asks for them, so opening, loading and
    // saving cost the same however many rows the table holds. Anything else
    // that reads or moves over the rows (a count, a move or a search without
    // such a filter, any other filter, the current row before any was read)
    // reads the rows not read yet, and from then on the set is whole until
    // the next Requery. Whatever it reads, the set answers as one read whole
    // at once: rows read later take their place in the query's order (which
    // must be by columns, or none), and the rows it holds, the current row,
    // an edit in progress and every bookmark stay as they were.
    void OpenKeyed(Connection* connection, const QString& sql, const QString& baseTable, const QString& keyField);
    void Close();
    bool IsOpen() const { return open_; }
    void Requery();
    // Reads afresh only the rows of the base table whose column holds the
    // key, as a Requery would show them, each in its place in the query's
    // order; the other rows stay as they are. An edit in progress is
    // written first. The filter stays; the record set stands on its first row.
    void RefreshRows(const QString& field, const QVariant& key);

    const QStringList& Fields() const { return fields_; }
    int FieldIndex(const QString& name) const;  // case-insensitive, -1 when absent
    // The same for a name the program spells out (a literal): found once.
    int FieldIndex(const char* name) const;

    // Counts and moves see only the rows that the filter admits.
    int RecordCount() const;
    bool IsEOF() const;
    bool IsBOF() const;
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    int AbsolutePosition() const;  // 1-based
    void SetAbsolutePosition(int position);
    Bookmark GetBookmark() const;
    void SetBookmark(Bookmark b);

    QString Filter() const { return filter_; }
    // Expressions of "[column] op number" terms joined by AND; op is one of
    // = <> < <= > >=. An unusable text raises 3001, a column the record set
    // does not have 3265; either leaves the filter as it was.
    void SetFilter(const QString& filter);
    // Raises what SetFilter would raise for the text, changing nothing.
    void CheckFilter(const QString& filter) const;
    void ClearFilter() { SetFilter(QString()); }

    // Searches from the current row (forward) for the first row that meets
    // one "[column] op value" criterion; stops at EOF when none does.
    bool Find(const QString& criteria, int skipRows = 0);
    // Find("[field] = number") without the text: the same search.
    bool FindEqual(const char* field, qlonglong number, int skipRows = 0);
    // The row search from the first row within the filter: false without
    // moving when the set shows no row, otherwise MoveFirst and FindEqual.
    // A keyed set that awaits its key reads only that key's rows when the
    // field is its key, and answers as a set read whole would.
    bool FindFirst(const char* field, qlonglong number);

    QVariant Value(const QString& field) const;
    QVariant Value(const char* field) const;
    QVariant Value(int index) const;
    // The current row's rowid in the base table: what finds that one row
    // again when its key does not (another row holds the same number).
    qint64 Rowid() const;
    void SetValue(const QString& field, const QVariant& value);
    void SetValue(const char* field, const QVariant& value);

    void AddNew();
    // Answers the rows the file took: 1 for a row added, 0 when the row
    // edited is no longer in the file (its held values are kept). An edit
    // that set no column answers 1; with no edit in progress, 0.
    int Update();
    void CancelUpdate();
    // Deletes the current row (it stays current until a move); answers the
    // rows the file took: 0 when it no longer held the row. An add in
    // progress is cancelled instead (0).
    int Delete();
    int Mode() const { return mode_; }

    // True when a row the set holds has the number in the column; reads
    // nothing and leaves the current row as it is. A keyed set answers for
    // the rows it has read so far.
    bool Holds(const char* field, qlonglong number);
    // True while a keyed set shows no filter and has not read every row: its
    // rows are not counted or moved over until a filter asks for some.
    bool AwaitsKey() const { return keyField_ >= 0 && !whole_ && Unfiltered(); }
    // RecordCount() > 0, answered for a keyed set that awaits its key
    // without reading its rows.
    bool HasRows() const;

    // Filters applied and searches run so far (the bench program counts them).
    qint64 Searches() const { return searches_; }
    // Grows with every change of the rows the set holds (read, written,
    // deleted): what was worked out from them holds while it stays the same.
    quint64 Changes() const { return changes_; }

private:
    struct Row {
        qint64 rowid = 0;
        Bookmark bookmark = 0;
        // Grows along rows_, with room left between neighbours, so that
        // every view (kept in rows_ order) finds a row's place by it.
        quint64 seq = 0;
        bool deleted = false;
        QVector<QVariant> values;
    };
    // Rows by the number a column holds, in rows_ order: searches and
    // filters on "column = number" look at the rows that hold it instead of
    // reading every row.
    using Bucket = std::vector<Row*>;
    using FieldIndex_ = std::unordered_map<double, Bucket>;
    struct Term {
        int field;
        int op;  // 0 =, 1 <>, 2 <, 3 <=, 4 >, 5 >=
        QVariant value;
    };

    // Open and OpenKeyed: a keyed set names its key column, any other none.
    void OpenWith(Connection* connection, const QString& sql, const QString& baseTable, const QString& keyField);
    int FindField(const QString& name) const;
    void SetValue(int index, const QVariant& value);
    // The query with the rowid in front, as the base table's rows are read.
    QString RowidSql() const;
    void ReadAll();
    // The columns the query orders by (-1 the rowid), each with its
    // direction; orderKnown_ false when the order is not by columns.
    void TakeOrder();
    // True when a comes before b in the query's order.
    bool TableLess(const Row* a, const Row* b) const;
    // The same row (by rowid) at the same place in that order.
    bool SameOrder(const Row* a, const Row* b) const;
    bool SameShape(const QueryResult& r) const;
    BMError ShapeChanged() const;
    // The rows of a result with the rowid in front; with skipHeld, only
    // those the set does not hold.
    std::vector<Row*> TakeRows(QueryResult& r, bool skipHeld);
    // Rows new to the set join it, each at its place in the query's order.
    void Place(std::vector<Row*>& made);
    // Rows leave rows_ (nothing else).
    void Unplace(const std::vector<Row*>& gone);
    // The statement that reads one key's rows of a column.
    const QString& KeySql(int field);
    // The columns of a result become the set's, with no rows held; answers
    // the rowid's column in the result (-1 without one).
    int TakeColumns(const QueryResult& r);
    // A keyed set brings what the view about to be shown needs: the rows of
    // the key a term names, or every row.
    void Need(const std::vector<Term>& terms);
    void NeedKey(double key);
    void NeedWhole();
    // Before a count, move or search: an unfiltered keyed set reads every row.
    void NeedView() const {
        if (AwaitsKey()) const_cast<Recordset*>(this)->NeedWhole();
    }
    // The statement Update runs for the columns set.
    const QString& WriteSql();
    std::vector<Term> Parse(const QString& expr, bool single) const;
    // The parsed terms of a text, kept: the same few texts come again and again.
    const std::vector<Term>& Terms(const QString& expr, bool single) const;
    bool FindTerms(const std::vector<Term>& terms, int skipRows);
    static bool Key(const QVariant& stored, double* key);
    const Bucket* Rows(int field, double key);
    void Reindex(Row* row, const QVector<QVariant>& before);
    void Unindex(Row* row);
    void IndexRow(Row* row);
    Row* ByRowid(qint64 rowid);
    // True when the rows read again are the rows held, in place and alike.
    bool Unchanged(const std::vector<Row*>& gone, const std::vector<QVector<QVariant>>& fresh) const;
    // Without a filter the view is rows_ itself; with one, visible_.
    bool Unfiltered() const { return filterTerms_.empty(); }
    int ViewSize() const { return static_cast<int>(Unfiltered() ? rows_.size() : visible_.size()); }
    Row* ViewAt(int i) const { return Unfiltered() ? rows_[static_cast<std::size_t>(i)] : visible_[static_cast<std::size_t>(i)]; }
    int VisibleAt(const Row* row) const;
    static bool Matches(const Row& row, const std::vector<Term>& terms);
    void Rebuild();
    // Drops the rows flagged deleted from the set, its view and its indexes.
    void DropPending();
    void Compact();
    void FreeRows();
    void CommitPendingEdit();
    Row* Current();
    const Row* Current() const;
    void RequireCurrent() const;
    BMError ReadOnly() const;

    Connection* conn_ = nullptr;
    QString sql_;
    QString table_;
    bool open_ = false;
    QStringList fields_;
    std::vector<Row*> rows_;  // owned
    std::vector<Row*> visible_;
    std::vector<Term> filterTerms_;
    QString filter_;
    int pos_ = -1;  // index into the view; -1 BOF, size() EOF
    Bookmark nextBookmark_ = 1;
    std::vector<Row*> pending_;  // rows flagged deleted and not yet dropped, all in view
    std::unordered_map<int, FieldIndex_> index_;
    // Rows by rowid, made when first needed and kept from then on.
    std::unordered_map<qint64, Row*> rowids_;
    bool rowidsMade_ = false;
    qint64 maxRowid_ = 0;  // no row the set holds has a higher one
    mutable std::unordered_map<QString, std::vector<Term>> parsed_[2];
    mutable std::unordered_map<QString, int> fieldNames_;  // as asked for -> FieldIndex
    // Literal names by their address, each with its text to check it by.
    mutable std::unordered_map<const char*, std::pair<std::string, int>> literalNames_;
    std::unordered_map<int, QString> refreshSql_;  // RefreshRows' statement by column
    std::vector<std::pair<int, bool>> order_;  // TakeOrder
    bool orderKnown_ = true;
    std::unordered_map<QByteArray, QString> writeSql_;  // Update's statement by the columns set
    qint64 searches_ = 0;  // searches and filters run, counted for the bench
    quint64 changes_ = 0;
    // A keyed set: the key column (-1 for a set read whole at open), its
    // name until the columns are known, whether every row has been read
    // since the last Requery, and the keys whose rows it holds.
    int keyField_ = -1;
    QString keyName_;
    bool whole_ = true;
    std::unordered_set<double> keysHeld_;
    int mode_ = EditNone;
    QVector<QVariant> buffer_;
    std::vector<bool> touched_;
};

// The box of the row search and the filter procedure: description, number
// and source run together, exclamation icon, titled "Unexpected Error".
void Show_Unexpected_Error(const BMError& e);

// Applies a filter to a record set that shows rows: true when at least one
// row matches; the filter stays applied either way (see mdlPublic). A column
// the record set does not have is raised to the caller (3265); any other
// unusable text answers false.
namespace mdlPublic {
bool Filter_Recordset(Recordset& rs, const QString& filter);
}
