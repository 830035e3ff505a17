// Bench figures for the shipped content: each dungeon's map build beside the
// raw reads it needs, a character's save beside one raw transaction of the
// same rows, and start-up to the licence window. Run by `bash build.sh bench`.
// Figures are medians of many runs; ratios compare with the raw baseline over
// the same connection.
#include "bench/benchkit.h"
#include "adventure/adventurecore.h"
#include "model/exit.h"
#include "model/globals.h"
#include "datastore/bmdb.h"
#include "datastore/connection.h"
#include "datastore/filelayer.h"
#include "datastore/settings.h"
#include "mapgen/mapstore.h"
#include "mapgen/mdlmap.h"
#include "model/item.h"
#include "model/mdlpublic.h"
#include "model/monster.h"
#include "model/player.h"
#include "model/random.h"
#include "model/room.h"
#include "model/spell.h"
#include "shell/frmlicense.h"
#include "bench/load/chatload.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace bench;

namespace {

int RunAll() {
    const QString shipped = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bmdat.tlm"));
    if (!QFile::exists(shipped)) {
        std::fprintf(stderr, "bmbench: %s not found (build the gamedata target)\n", qPrintable(shipped));
        return 1;
    }
    // Work on a copy: the save figures write rows.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bmdat.tlm"));
    CopyFile(shipped, file);
    // The figures are the shipped content's: characters a player saved in
    // the file beside the program stay out of the copy (the bench also
    // seeds characters of its own numbers).
    {
        std::vector<Int32> saved;
        {
            Connection c;
            c.Open(file, dbsettings::DatabasePassword());
            for (const auto& row : c.Query(QStringLiteral("SELECT Player_Num FROM Player")).rows)
                saved.push_back(row[0].toInt());
        }
        clsBMDB db;
        db.SetDBPath(file);
        db.DBOpen();
        for (const Int32 num : saved)
            if (!db.Player_Delete(num))
                throw std::runtime_error("a saved character could not be left out of the bench's copy");
    }

    DefaultRandomSource source;
    SetRandomSource(&source);
    const auto maps = [](const QString& path, const char* title, double goal) {
        clsBMDB db;
        db.SetDBPath(path);
        db.DBOpen();
        GameDB = &db;
        BenchMaps(db, title, goal);
        GameDB = nullptr;
    };
    // BM_BENCH_TICK_ONLY (see BenchClockTick) runs the clock's figures alone,
    // BM_BENCH_STARTUP_ONLY the start-up figures.
    const QString tickOnly = qEnvironmentVariable("BM_BENCH_TICK_ONLY");
    // BM_BENCH_STORE_ONLY: the maps and the characters' figures alone (=maps,
    // =characters one of them).
    const bool storeOnly = qEnvironmentVariableIsSet("BM_BENCH_STORE_ONLY");
    const bool startupOnly = qEnvironmentVariableIsSet("BM_BENCH_STARTUP_ONLY");
    // BM_BENCH_SERVER_ONLY: the online server's figures alone (see
    // BenchServerChat for the variables that shape them).
    if (qEnvironmentVariableIsSet("BM_BENCH_SERVER_ONLY")) {
        BenchServerChat();
        BenchServerLoad();
        return 0;
    }
    if (startupOnly) {
        BenchStartup(file);
        return 0;
    }
    if (tickOnly.isEmpty()) maps(file, "shipped content", 0);
    // The same content with every generated dungeon at 100 rooms.
    const QString big = dir.filePath(QStringLiteral("bmdat100.tlm"));
    CopyFile(file, big);
    {
        Connection c;
        c.Open(big, dbsettings::DatabasePassword());
        c.Execute(QStringLiteral("UPDATE Dungeon SET MAXROOMS = 100 WHERE Dungeon_Num < 10"));
    }
    if (tickOnly.isEmpty()) maps(big, "every dungeon at 100 rooms", 1.2);
    {
        clsBMDB db;
        db.SetDBPath(file);
        db.DBOpen();
        if (tickOnly.isEmpty()) BenchSave(db);
        if (storeOnly) return 0;
        BenchClockTick(2001);
    }
    if (tickOnly.isEmpty()) BenchStartup(file);
    SetRandomSource(nullptr);
    if (tickOnly.isEmpty()) {
        BenchServerChat();
        BenchServerLoad();
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Before the database engine starts: the save figures count the pages a
    // statement copies aside, on connections of their own that keep their
    // temporary files on disk; every other connection works as in the game.
    filelayer::ShowStatementJournals();
    if (argc > 1 && qstrcmp(argv[1], "--ticks-on-x") == 0) return TicksOnXChild(argc, argv);
    // A client process of the server's chat figures.
    if (argc > 1 && qstrcmp(argv[1], "--chat-client") == 0) return server::ChatClientMain(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && qstrcmp(argv[1], "--bare-window") == 0) return BareWindow(argc, argv);
    QApplication app(argc, argv);
    try {
        return RunAll();
    } catch (const std::exception& e) {
        // A figure that cannot be measured ends the bench with what failed,
        // not with the runtime's abort.
        std::fflush(stdout);
        std::fprintf(stderr, "bmbench: %s\n", e.what());
        return 1;
    }
}
