#include "datastore/connection.h"

#include <QFileInfo>
#include <cerrno>
#include <sqlcipher/sqlite3.h>

namespace {
const QString kSource = QStringLiteral("Brindlemoor data file");

void Bind(sqlite3_stmt* st, const QVariantList& params) {
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        const int idx = i + 1;
        if (v.isNull() || !v.isValid()) {
            sqlite3_bind_null(st, idx);
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::Bool: sqlite3_bind_int(st, idx, v.toBool() ? -1 : 0); break;
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULong:
        case QMetaType::ULongLong: sqlite3_bind_int64(st, idx, v.toLongLong()); break;
        case QMetaType::Float:
        case QMetaType::Double: sqlite3_bind_double(st, idx, v.toDouble()); break;
        default: {
            const QByteArray u = v.toString().toUtf8();
            sqlite3_bind_text(st, idx, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
        }
        }
    }
}

QVariant Column(sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: return QVariant(static_cast<qlonglong>(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, i));
    case SQLITE_NULL: return QVariant();
    default:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                          sqlite3_column_bytes(st, i)));
    }
}

// A kept statement in use: reset and its values unbound when done, so that
// it holds no lock and no value between uses.
struct Stmt {
    sqlite3_stmt* st = nullptr;
    ~Stmt() {
        if (!st) return;
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
};

// Texts that vary with their values (spliced numbers) would fill the store
// of kept statements without end: past this many it starts afresh.
constexpr std::size_t kMaxPrepared = 256;
}  // namespace

QString RefusedWriteWords(int resultCode, int systemErrno) {
    const int primary = resultCode & 0xff;
    // A failing write of the disk reports an I/O error, or a file it could
    // not make (the journal); the system's number tells why.
    const bool disk = primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN;
    QString why;
    const bool noRoom = systemErrno == ENOSPC || systemErrno == EDQUOT;
    const bool notPermitted = systemErrno == EROFS || systemErrno == EACCES || systemErrno == EPERM;
    if (primary == SQLITE_FULL || (disk && noRoom))
        why = QStringLiteral("the disk is full");
    else if (primary == SQLITE_READONLY || (disk && notPermitted))
        why = QStringLiteral("the file or its folder is read-only");
    else if (primary == SQLITE_IOERR)
        why = QStringLiteral("the disk reported an error");
    else
        return QString();
    return QStringLiteral("The data file could not be written: %1. Nothing was changed.").arg(why);
}

Connection::~Connection() { Close(); }

QString Connection::Message(const QString& context) const {
    const QString msg = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("The data file is not open.");
    return context.isEmpty() ? msg : context + QStringLiteral(": ") + msg;
}

BMError Connection::LastError(const QString& context) const {
    BMError e(ErrNum::ProviderError, Message(context), kSource);
    if (db_) e.SetPlainWords(RefusedWriteWords(sqlite3_extended_errcode(db_), sqlite3_system_errno(db_)));
    return e;
}

BMError Connection::OpenFailed(const QString& context) {
    // A file that does not open is told by the open's own box, not as a
    // refused write.
    failureCode_ = db_ ? sqlite3_extended_errcode(db_) : SQLITE_CANTOPEN;
    return BMError(ErrNum::ProviderError, Message(context), kSource);
}

BMError Connection::StatementFailed() {
    BMError e = LastError();
    failureCode_ = sqlite3_extended_errcode(db_);
    // On a full disk or an I/O error the engine may roll the whole
    // transaction back, savepoints and all; what the transaction's own code
    // runs next would then be written on its own.
    if (depth_ > 0 && sqlite3_get_autocommit(db_) && !lost_) {
        lost_ = true;
        lostWords_ = e.PlainWords();
    }
    return e;
}

void Connection::CheckNotLost() const {
    if (!lost_) return;
    BMError e(ErrNum::ProviderError,
              QStringLiteral("The transaction was rolled back after an earlier failure: nothing of it was written."),
              kSource);
    e.SetPlainWords(lostWords_);
    throw e;
}

void Connection::Open(const QString& path, const QString& key, bool create) {
    if (key.isEmpty()) {
        Close();
        throw BMError(ErrNum::ProviderError, QStringLiteral("Not a valid password."), kSource);
    }
    OpenFile(path, &key, create);
}

void Connection::OpenUnkeyed(const QString& path, bool create) { OpenFile(path, nullptr, create); }

void Connection::OpenFile(const QString& path, const QString* key, bool create) {
    Close();
    failureCode_ = 0;
    if (!create && !QFileInfo::exists(path)) {
        failureCode_ = SQLITE_CANTOPEN;
        throw BMError(ErrNum::ProviderError, QStringLiteral("Could not find file '%1'.").arg(path), kSource);
    }
    const QByteArray p = path.toUtf8();
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(p.constData(), &db_, flags, nullptr) != SQLITE_OK) {
        BMError e = OpenFailed(path);
        Close();
        throw e;
    }
    if (key) {
        const QByteArray k = key->toUtf8();
        if (sqlite3_key(db_, k.constData(), static_cast<int>(k.size())) != SQLITE_OK) {
            BMError e = OpenFailed();
            Close();
            throw e;
        }
    }
    // A wrong key only shows on the first read.
    if (sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK) {
        BMError e = OpenFailed();
        if (failureCode_ == SQLITE_NOTADB)
            e = BMError(ErrNum::ProviderError, QStringLiteral("Not a valid password, or the file is damaged."), kSource);
        Close();
        throw e;
    }
    sqlite3_busy_timeout(db_, 2000);
    // The engine calls it as it goes to commit a write transaction, before
    // the journal's syncs; a commit the disk then refuses counts too.
    sqlite3_commit_hook(
        db_,
        [](void* self) {
            ++static_cast<Connection*>(self)->commits_;
            return 0;
        },
        this);
    // Every page read from the disk is decrypted and checked: a cache that
    // holds the pages a character's rows touch keeps a load or a save from
    // paying that again as the file grows.
    sqlite3_exec(db_, "PRAGMA cache_size = -16384;", nullptr, nullptr, nullptr);
}

sqlite3_stmt* Connection::Prepared(const QString& sql) {
    const auto it = prepared_.find(sql);
    if (it != prepared_.end()) return it->second;
    if (prepared_.size() >= kMaxPrepared) FinalizeAll();
    const QByteArray q = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, q.constData(), static_cast<int>(q.size()), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        throw StatementFailed();
    }
    prepared_.emplace(sql, st);
    return st;
}

void Connection::FinalizeAll() {
    for (auto& [sql, st] : prepared_) sqlite3_finalize(st);
    prepared_.clear();
}

void Connection::Close() {
    FinalizeAll();
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    depth_ = 0;
    lost_ = false;
}

int Connection::Execute(const QString& sql, const QVariantList& params) {
    if (!db_) throw LastError();
    CheckNotLost();
    ++writes_;
    Stmt s{Prepared(sql)};
    Bind(s.st, params);
    int rc;
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {}
    if (rc != SQLITE_DONE) throw StatementFailed();
    return sqlite3_changes(db_);
}

QueryResult Connection::Query(const QString& sql, const QVariantList& params) {
    if (!db_) throw LastError();
    // A read inside a transaction the engine rolled back reads what the
    // file holds, which is what the record sets must show again.
    ++reads_;
    Stmt s{Prepared(sql)};
    Bind(s.st, params);
    QueryResult r;
    const int n = sqlite3_column_count(s.st);
    for (int i = 0; i < n; ++i) r.columns << QString::fromUtf8(sqlite3_column_name(s.st, i));
    int rc;
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
        QVector<QVariant> row(n);
        for (int i = 0; i < n; ++i) row[i] = Column(s.st, i);
        r.rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) throw StatementFailed();
    return r;
}

qint64 Connection::LastInsertRowId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

void Connection::BeginTrans() {
    Execute(QStringLiteral("SAVEPOINT bm%1").arg(depth_ + 1));
    ++depth_;
}

void Connection::CommitTrans() {
    if (depth_ <= 0) return;
    // Releasing a savepoint the engine has dropped would commit nothing and
    // claim it did.
    if (!lost_ && sqlite3_get_autocommit(db_)) {
        lost_ = true;
        lostWords_.clear();
    }
    Execute(QStringLiteral("RELEASE SAVEPOINT bm%1").arg(depth_));
    --depth_;
}

void Connection::RollbackTrans() {
    if (depth_ <= 0) return;
    const int level = depth_--;
    // Unwound whatever happens: a level left counted would hold every later
    // statement inside a transaction that is no longer there.
    const auto settle = [this] { lost_ = depth_ > 0 && (lost_ || sqlite3_get_autocommit(db_)); };
    // Rolled back by the engine already, this level only unwinds.
    if (lost_ || sqlite3_get_autocommit(db_)) return settle();
    try {
        Execute(QStringLiteral("ROLLBACK TO SAVEPOINT bm%1").arg(level));
        Execute(QStringLiteral("RELEASE SAVEPOINT bm%1").arg(level));
    } catch (const BMError&) {
        settle();
        throw;
    }
    settle();
}
