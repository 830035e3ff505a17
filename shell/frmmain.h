#pragma once
// The main menu.
#include <QWidget>

class frmMain : public QWidget {
    Q_OBJECT
public:
    // The one main menu, created on first use.
    static frmMain* Instance();
    static bool Exists();
    static void Destroy();

private:
    explicit frmMain(QWidget* parent = nullptr);
};
