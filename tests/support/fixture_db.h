#pragma once
// Small data files for tests, built with the project's own content tool.
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class clsBMDB;

// A keyed data file that holds a character but none of the game content:
// the character tables of an older build (no table of waiting trades), with
// one Player row, number 1, named "Aldric".
void WriteCharactersOnlyFile(const QString& path);

// The statements that make a table again without its NOT NULL rules and its
// key, its rows kept in their order: as a file made by another tool may hold
// it, so that a cell can be emptied or a number given any value.
QStringList WithoutNotNull(const QString& table);

class FixtureDb {
public:
    // tables: table name -> content source text (the data/ format).
    explicit FixtureDb(const QMap<QString, QString>& tables = {});
    // The game's own content (every table under data/).
    struct ShippedContent {};
    explicit FixtureDb(ShippedContent);
    // A copy of the data file at `from`, changed by the statements given
    // (each run as it stands on a keyed connection of its own).
    FixtureDb(const QString& from, const QStringList& changes);
    ~FixtureDb();
    const QString& Path() const { return path_; }
    // Opens a fresh data store on the file (and installs it as GameDB).
    clsBMDB& Open();
    clsBMDB& Db() { return *db_; }
    void Close();

private:
    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<clsBMDB> db_;
};
