#pragma once
// The adventure window: every control of the adventure under its name,
// mirroring the core's control model and message log, and handing the
// player's clicks, choices and keys to the core. It holds no game state.
#include "adventure/adventurecore.h"

#include <QTextCursor>
#include <QTextFormat>
#include <QWidget>
#include <functional>
#include <map>

class QMenu;
class QTextEdit;
class QTimer;
class TickTrace;
struct ControlDesign;

class frmStart : public QWidget, public IAdventureView {
    Q_OBJECT
public:
    // Panel builders of the other parts of the game: each is called with the
    // new window once its own controls exist, and may adjust them (Control(),
    // Page()).
    using PanelBuilder = std::function<void(frmStart& window)>;
    static void AddPanelBuilder(PanelBuilder builder);
    static void ClearPanelBuilders();

    explicit frmStart(AdventureCore& core = Adventure(), QWidget* parent = nullptr);
    ~frmStart() override;

    AdventureCore& Core() { return core_; }
    // A control by its objectName ("cmdExits(2)"), nullptr when none.
    QWidget* Control(const QString& name) const;
    // A frame by name or a tab page as "TabMain:2"; nullptr when none.
    QWidget* Page(const QString& name) const;
    QMenu* PopupMenu() const { return popup_; }

    // The window's Load: runs the core's Form_Load.
    void Form_Load();

    // IAdventureView
    void UnloadWindow() override;
    void ShowWindow() override;
    void HideWindow() override;
    void SetCaption(const QString& caption) override;
    void SetFocusTo(const QString& name) override;
    void ShowDeathScreen() override;
    void CoreGone() override;

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Build();
    QWidget* Make(const ControlDesign& design);
    void Wire(QWidget* w);
    void Mirror(const QString& name, ControlModel::Change what);
    void MirrorAll(const QString& name);
    template <class F>
    void ChangeBar(F&& change);
    void AppendLog(const LogLine& line);
    void CutLog();
    void Begin_Log_Batch();
    void End_Log_Batch();
    void Settle_Log_Later();
    void Scroll_Log_To_End();
    // Runs a change of the log box with its viewport's updates held: the
    // box's old picture is not moved, and the whole box is painted after.
    void RepaintLogUnmoved(const std::function<void()>& change);
    void RedrawLog();
    const QTextCharFormat& LogFormat(const LogLine& line);
    void FollowLogDirection(const QString& text);
    void SetLogDirection(bool rightToLeft);

    AdventureCore& core_;
    std::map<QString, QWidget*> controls_;
    std::map<QString, QWidget*> pages_;
    std::map<QString, QTimer*> timers_;
    std::map<QString, QAction*> actions_;
    QMenu* popup_ = nullptr;
    QTextEdit* log_ = nullptr;
    QTextCursor logBatch_;  // holds the box's edit open while lines go in; null between batches
    bool settlePending_ = false;  // the log's lay-out and scroll are queued
    bool cutSinceScroll_ = false;
    // The few colour and font pairs of the log's lines, each made once.
    std::map<std::pair<Int32, QString>, QTextCharFormat> logFormats_;
    bool logRightToLeft_ = false;  // the box holds a line with right-to-left letters
    long long linesShown_ = 0;
    TickTrace* tickTrace_ = nullptr;  // only with BM_TRACE_TICK set
    int listener_ = 0;
    int mirroring_ = 0;  // >0 while the window writes the model into widgets
    int paintsHeld_ = 0;  // >0 while a progress bar changes: its paint waits for the event loop
    bool unloading_ = false;
    bool keyConsumed_ = false;
};

// The adventure windows' program-wide state: the open adventure and death
// windows and the installed panel builders. Rank 9, above every layer's
// rules: the windows go before the rules they show are put back.
BM_PROGRAM_STATE_RESET(9, "adventure windows", ResetAdventureWindows)
