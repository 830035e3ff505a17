// The online server under load.
#include "bench/benchkit.h"
#include "adventure/adventurecore.h"
#include "model/exit.h"
#include "model/globals.h"
#include "datastore/bmdb.h"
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
#include "server/loadrun.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace bench {

// ---- The online server --------------------------------------------------
// A few hundred simultaneous connections on loopback log in (with the
// server's real password cost), sit in chat rooms, say lines and ask for
// lists for five seconds; every line must reach every other member once.
void BenchServerLoad() {
    server::LoadSettings s;
    s.connections = 300;
    s.durationMs = 5000;
    QTemporaryDir dir;
    const server::LoadFigures f = server::RunLoad(s, dir.path());
    std::printf("Online server under load (one process, loopback)\n  %s\n\n",
                qPrintable(f.Report().replace(QLatin1Char('\n'), QStringLiteral("\n  "))));
}

}  // namespace bench
