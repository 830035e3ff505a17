#pragma once
// The small window that shows while a dungeon's map is being built.
#include "mapgen/mdlmap.h"
#include "model/programstate.h"

#include <QWidget>

class QLabel;
class QProgressBar;

class frmMakeMap : public QWidget {
    Q_OBJECT
public:
    // The one progress window, loaded on first use. Loading it hides the
    // main menu.
    static frmMakeMap* Instance();
    static bool Exists();
    // Closes and frees the window; nothing happens when it is not loaded.
    static void Unload();
    // What a build reports to, for mdlMap::Build_Map: its steps move the
    // one window's bar (loading the window when none is), its end closes it.
    static mdlMap::MapProgress Progress();

    QLabel* lblStatus = nullptr;
    QProgressBar* PBMap = nullptr;

private:
    explicit frmMakeMap(QWidget* parent = nullptr);
    void Form_Load();
};

// The progress window goes with the other windows, above every layer's rules.
BM_PROGRAM_STATE_RESET(9, "map progress window", ResetMapProgressWindow)
