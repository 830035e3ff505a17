/*
 * Builds a data file named bmdat.tlm in a temporary folder. It can come from given source tables,
 * from the whole data folder, or as a copy of an existing file changed by SQL statements. Open
 * then puts a fresh store on that file and installs it as GameDB until Close or destruction.
 */
#include "support/fixture_db.h"

#include "datastore/bmdb.h"
#include "datastore/connection.h"
#include "datastore/schema.h"
#include "datastore/settings.h"
#include "tools/contentbuild.h"

#include <QFile>

FixtureDb::FixtureDb(const QMap<QString, QString>& tables) {
    path_ = dir_.filePath(QStringLiteral("bmdat.tlm"));
    std::vector<contentbuild::ParsedTable> content;
    for (auto it = tables.constBegin(); it != tables.constEnd(); ++it)
        content.push_back(contentbuild::ParseSource(it.key(), it.value(), it.key()));
    contentbuild::BuildDataFile(content, path_, dbsettings::DatabasePassword());
}

FixtureDb::FixtureDb(ShippedContent) {
    path_ = dir_.filePath(QStringLiteral("bmdat.tlm"));
    contentbuild::BuildDataFile(QStringLiteral(BM_SOURCE_DIR "/data"), path_, dbsettings::DatabasePassword());
}

FixtureDb::FixtureDb(const QString& from, const QStringList& changes) {
    path_ = dir_.filePath(QStringLiteral("bmdat.tlm"));
    // A failed copy throws instead of leaving a fixture with no file.
    if (!QFile::copy(from, path_)) throw BMError(ErrNum::ProviderError, QStringLiteral("cannot copy ") + from);
    // The owner gets read and write rights, so the changes and any later store can write to the
    // copy.
    QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
    Connection c;
    c.Open(path_, dbsettings::DatabasePassword());
    for (const QString& sql : changes) c.Execute(sql);
}

FixtureDb::~FixtureDb() { Close(); }

clsBMDB& FixtureDb::Open() {
    // Closing first means the global never points at a store that is being replaced.
    Close();
    db_ = std::make_unique<clsBMDB>();
    db_->SetDBPath(path_);
    db_->DBOpen();
    GameDB = db_.get();
    return *db_;
}

void FixtureDb::Close() {
    // GameDB is cleared only when it holds this fixture's store, so a store installed by another
    // fixture stays in place.
    if (GameDB == db_.get()) GameDB = nullptr;
    db_.reset();
}

QStringList WithoutNotNull(const QString& table) {
    // A table made by CREATE TABLE AS SELECT carries no constraints. It replaces the original
    // under the original's name.
    return {QStringLiteral("CREATE TABLE [loose_%1] AS SELECT * FROM [%1] ORDER BY rowid").arg(table),
            QStringLiteral("DROP TABLE [%1]").arg(table),
            QStringLiteral("ALTER TABLE [loose_%1] RENAME TO [%1]").arg(table)};
}

void WriteCharactersOnlyFile(const QString& path) {
    Connection c;
    c.Open(path, dbsettings::DatabasePassword(), true);
    for (const TableDef& t : schema::Tables())
        if (t.characterTable && t.name != QStringLiteral("pending_trades")) c.Execute(schema::CreateSql(t));
    c.Execute(QStringLiteral("INSERT INTO Player (Player_Num, Player_Name, Level) VALUES (1, 'Aldric', 12)"));
}
