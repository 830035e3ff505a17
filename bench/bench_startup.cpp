// From nothing to the licence window on screen.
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

// key derivation and record sets) and the window shown and painted.
void BenchStartup(const QString& file) {
    std::vector<double> open, shown;
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer t;
        t.start();
        clsBMDB db;
        db.SetDBPath(file);
        db.DBOpen();
        open.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        frmLicense license;
        license.show();
        license.repaint();
        QCoreApplication::processEvents();
        shown.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::printf("Start-up to the licence window (median of 7, in one process)\n");
    std::printf("  data store open      %8.2f ms\n", Median(open));
    std::printf("  licence window shown %8.2f ms\n\n", Median(shown));
}

}  // namespace bench
