#pragma once
// A keyed connection to the game data file (an encrypted SQLite database).
// Every statement binds its values as parameters: no text from outside is
// ever spliced into SQL.
#include "model/bmerror.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The words a player is told when the file refused a write because of the
// disk or the file's permissions (full, read-only, failing), from the
// engine's result code and the system's error number; empty for any other
// failure, which keeps its number and description.
QString RefusedWriteWords(int resultCode, int systemErrno);

struct QueryResult {
    QStringList columns;
    std::vector<QVector<QVariant>> rows;
};

class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens an existing file and checks the key with a cheap read.
    // create=true makes the file when it is missing (the build tool).
    void Open(const QString& path, const QString& key, bool create = false);
    // A plain SQLite file that is not encrypted (the online server's store).
    void OpenUnkeyed(const QString& path, bool create = false);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }

    // An action statement; returns the number of rows changed.
    int Execute(const QString& sql, const QVariantList& params = {});
    QueryResult Query(const QString& sql, const QVariantList& params = {});
    qint64 LastInsertRowId() const;

    // Nested transactions (savepoints); the outermost commit writes to disk.
    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();

    sqlite3* Handle() const { return db_; }

    // Statements run so far: queries (reads) and action statements (writes,
    // transaction steps included). The bench program counts with them.
    qint64 Reads() const { return reads_; }
    qint64 Writes() const { return writes_; }
    // Write transactions the engine went to commit to the file, whether
    // inside a transaction of ours or a statement run on its own: each that
    // changed the file is a round of the journal's syncs, the wait a change
    // pays to be kept. The bench and the tests count with it.
    qint64 Commits() const { return commits_; }

    // The error for the connection's last failure. A write the file refused
    // for a cause of the disk or of the file's permissions carries the plain
    // words a player is told (RefusedWriteWords).
    BMError LastError(const QString& context = QString()) const;
    // The engine's result code of the last failed open or statement, kept
    // after a failed open has closed the connection (0 when none failed):
    // whether a file is damaged or only busy is told by it.
    int FailureCode() const { return failureCode_; }

private:
    void OpenFile(const QString& path, const QString* key, bool create);
    // The statement of a text, prepared on its first use and kept: the same
    // few texts run again and again.
    sqlite3_stmt* Prepared(const QString& sql);
    void FinalizeAll();
    // The engine's words for the last failure, after the context.
    QString Message(const QString& context) const;
    // Records the code of a failed open and returns its error.
    BMError OpenFailed(const QString& context = QString());
    // The same for a failed statement; it also notes a transaction the
    // engine rolled back whole on the failure.
    BMError StatementFailed();
    // Refuses an action statement inside a transaction the engine has
    // rolled back: run on its own, it would be written alone.
    void CheckNotLost() const;

    sqlite3* db_ = nullptr;
    int failureCode_ = 0;
    // The engine rolled the open transaction back whole (a full disk, an I/O
    // error): every level of it fails until the outermost has unwound.
    bool lost_ = false;
    QString lostWords_;
    std::unordered_map<QString, sqlite3_stmt*> prepared_;
    int depth_ = 0;
    qint64 reads_ = 0;
    qint64 writes_ = 0;
    qint64 commits_ = 0;
};

// Runs its scope in one transaction: committed by Commit(), rolled back when
// the scope is left without it (an error).
class Transaction {
public:
    explicit Transaction(Connection& c) : c_(c) { c_.BeginTrans(); }
    ~Transaction() {
        if (!done_) {
            try { c_.RollbackTrans(); } catch (...) {}
        }
    }
    void Commit() { c_.CommitTrans(); done_ = true; }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Connection& c_;
    bool done_ = false;
};
