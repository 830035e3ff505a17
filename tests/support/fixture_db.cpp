#include "support/fixture_db.h"

#include "datastore/bmdb.h"
#include "datastore/connection.h"
#include "datastore/schema.h"
#include "datastore/settings.h"
#include "tools/contentbuild.h"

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

FixtureDb::~FixtureDb() { Close(); }

clsBMDB& FixtureDb::Open() {
    Close();
    db_ = std::make_unique<clsBMDB>();
    db_->SetDBPath(path_);
    db_->DBOpen();
    GameDB = db_.get();
    return *db_;
}

void FixtureDb::Close() {
    if (GameDB == db_.get()) GameDB = nullptr;
    db_.reset();
}

void WriteCharactersOnlyFile(const QString& path) {
    Connection c;
    c.Open(path, dbsettings::DatabasePassword(), true);
    for (const TableDef& t : schema::Tables())
        if (t.characterTable && t.name != QStringLiteral("pending_trades")) c.Execute(schema::CreateSql(t));
    c.Execute(QStringLiteral("INSERT INTO Player (Player_Num, Player_Name, Level) VALUES (1, 'Aldric', 12)"));
}
