#include "datastore/datafile.h"

#include "datastore/connection.h"
#include "datastore/schema.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <sqlcipher/sqlite3.h>

namespace datafile {
namespace {
const QString kSource = QStringLiteral("Brindlemoor data file");

QString Shown(const QString& path) { return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()); }

// How the content is made again: in the game's source folder the set-up
// script's command or the build of the data file's own target; for a copy
// of the game elsewhere the content tool those builds make beside the game.
QString HowToBuild(const QString& path) {
    return QStringLiteral(
               "run \"bash build.sh play\" in the game's source folder, or build its gamedata target "
               "(cmake --build build --target gamedata); for a copy of the game elsewhere, run the content tool "
               "built beside it, bmbuild --content DATA --out \"%1\" (DATA: the data folder of the game's "
               "sources)")
        .arg(Shown(path));
}

// The cause is the file itself, which the player can mend: the box shows
// these words alone, without an error number.
BMError Told(const QString& words) { return BMError(ErrNum::ProviderError, words, kSource).SetPlainWords(words); }
}  // namespace

QStringList Names(Connection& c) {
    QStringList names;
    for (const auto& r : c.Query(QStringLiteral("SELECT name FROM sqlite_master")).rows) names << r[0].toString();
    return names;
}

QStringList MissingContent(const QStringList& names) {
    // Tables and indexes share one set of names in the file, so an index
    // never stands for a missing table.
    QSet<QString> have;
    for (const QString& name : names) have.insert(name.toLower());
    QStringList missing;
    for (const TableDef& t : schema::Tables())
        if (!t.characterTable && !have.contains(t.name.toLower())) missing << t.name;
    return missing;
}

bool Intact(Connection& c) {
    try {
        const QueryResult r = c.Query(QStringLiteral("PRAGMA quick_check"));
        return r.rows.size() == 1 && r.rows[0][0].toString() == QStringLiteral("ok");
    } catch (const BMError&) {
        if (IsDamageCode(c.FailureCode())) return false;
        throw;
    }
}

bool CutShort(Connection& c, const QString& path) {
    const auto pragma = [&c](const char* name) {
        const QueryResult r = c.Query(QStringLiteral("PRAGMA %1").arg(QLatin1String(name)));
        return r.rows.empty() ? 0 : r.rows[0][0].toLongLong();
    };
    return QFileInfo(path).size() < pragma("page_count") * pragma("page_size");
}

bool IsDamageCode(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

State Inspect(const QString& path, const QString& password) {
    if (!QFileInfo::exists(path)) return State::Missing;
    Connection c;
    try {
        c.Open(path, password);
        if (!MissingContent(Names(c)).isEmpty()) return State::NoContent;
        return !CutShort(c, path) && Intact(c) ? State::Usable : State::Unreadable;
    } catch (const BMError&) {
        if (IsDamageCode(c.FailureCode())) return State::Unreadable;
        throw;
    }
}

BMError MissingError(const QString& path) {
    return Told(QStringLiteral("The game's data file %1 was not found. To make it, %2, then start the game again.")
                    .arg(Shown(path), HowToBuild(path)));
}

BMError UnreadableError(const QString& path) {
    return Told(QStringLiteral("The game's data file %1 cannot be read: it is damaged, or it is not a Brindlemoor "
                               "data file, or the data file password setting does not match it. It has been left "
                               "as it is. To make a new data file, %2: the unreadable file is then kept beside it "
                               "as %3.")
                    .arg(Shown(path), HowToBuild(path), QFileInfo(SetAsidePath(path)).fileName()));
}

BMError NoContentError(const QString& path) {
    return Told(QStringLiteral("The game's data file %1 is missing its game content. It has been left as it is. To "
                               "build the game content again, %2, then start the game again; the characters "
                               "the file holds are kept.")
                    .arg(Shown(path), HowToBuild(path)));
}

BMError DamagedContentError(const QString& path, const QStringList& faults) {
    // A plain sentence a player reads first; what an author mends after it.
    constexpr qsizetype kShown = 3;
    QStringList told = faults.mid(0, kShown);
    // Those not shown go with the rest of the content when it is built again.
    const qsizetype more = faults.size() - kShown;
    if (more == 1)
        told << QStringLiteral("1 more fault of the content is not shown here; building the game content again, as "
                               "told below, replaces it with sound content.");
    else if (more > 1)
        told << QStringLiteral("%1 more faults of the content are not shown here; building the game content again, "
                               "as told below, replaces them with sound content.")
                    .arg(more);
    return Told(QStringLiteral("The game cannot start: the game content in its data file is damaged.\n\n%1\n\n"
                               "The data file %2 has been left as it is. To build its game content again, %3, then "
                               "start the game again; the characters the file holds are kept.")
                    .arg(told.join(QLatin1Char('\n')), Shown(path), HowToBuild(path)));
}

QString SetAsidePath(const QString& path) {
    const QString first = path + QStringLiteral(".damaged");
    QString candidate = first;
    for (int n = 2; QFileInfo::exists(candidate); ++n) candidate = first + QStringLiteral("-%1").arg(n);
    return candidate;
}

}  // namespace datafile
