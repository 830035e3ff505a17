#pragma once
// The small window that shows while a dungeon's map is being built.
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

    QLabel* lblStatus = nullptr;
    QProgressBar* PBMap = nullptr;

private:
    explicit frmMakeMap(QWidget* parent = nullptr);
    void Form_Load();
};
