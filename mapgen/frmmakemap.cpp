#include "mapgen/frmmakemap.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>

namespace {
QPointer<frmMakeMap> g_makeMap;

// The window's layout in twips, the unit its sizes are given in.
constexpr int TwipsPerPixel = 15;
constexpr int Px(int twips) { return twips / TwipsPerPixel; }
}  // namespace

frmMakeMap* frmMakeMap::Instance() {
    if (!g_makeMap) g_makeMap = new frmMakeMap;
    return g_makeMap;
}

bool frmMakeMap::Exists() { return !g_makeMap.isNull(); }

void frmMakeMap::Unload() {
    if (!g_makeMap) return;
    frmMakeMap* w = g_makeMap.data();
    w->close();
    delete w;
}

mdlMap::MapProgress frmMakeMap::Progress() {
    mdlMap::MapProgress progress;
    progress.Start = [](int steps) {
        frmMakeMap* window = Instance();
        window->PBMap->setRange(0, steps);
        window->PBMap->setValue(0);
        if (window->isVisible()) window->repaint();
    };
    progress.Step = [] {
        QProgressBar* bar = Instance()->PBMap;
        bar->setValue(bar->value() + 1);
    };
    progress.Done = [] { Unload(); };
    return progress;
}

frmMakeMap::frmMakeMap(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMakeMap"));
    setWindowTitle(QStringLiteral("Creating Map"));
    // A progress window must not end the program when it closes.
    setAttribute(Qt::WA_QuitOnClose, false);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    setPalette(pal);
    // The window's inner size; the bar ends a few pixels above its bottom.
    setFixedSize(Px(6630), Px(795));

    lblStatus = new QLabel(QStringLiteral("Generating Map...... please wait"), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setTextFormat(Qt::PlainText);
    lblStatus->setAutoFillBackground(true);
    QPalette lp = lblStatus->palette();
    lp.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    lblStatus->setPalette(lp);
    lblStatus->setFrameShape(QFrame::Box);
    lblStatus->setGeometry(0, Px(240), Px(6615), Px(255));

    PBMap = new QProgressBar(this);
    PBMap->setObjectName(QStringLiteral("PBMap"));
    PBMap->setTextVisible(false);
    PBMap->setRange(0, 100);
    PBMap->setValue(0);
    PBMap->setGeometry(0, Px(480), Px(6615), Px(255));

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    Form_Load();
}

void frmMakeMap::Form_Load() {
    // The main menu stays out of the way while the map is built; the shell
    // names its main menu "frmMain".
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->objectName() == QLatin1String("frmMain")) w->hide();
}

void ResetMapProgressWindow() { frmMakeMap::Unload(); }
