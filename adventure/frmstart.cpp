#include "adventure/frmstart.h"

#include "adventure/controltable.h"
#include "adventure/frmhcdeath.h"
#include "adventure/frmoptions.h"
#include "adventure/keymap.h"
#include "adventure/logboxlayout.h"
#include "adventure/openadventure.h"
#include "adventure/ticktrace.h"
#include "adventure/windowcontrols.h"
#include "mapgen/frmmakemap.h"
#include "mapgen/mdlmap.h"
#include "model/globals.h"
#include "model/modalloops.h"
#include "model/msgbox.h"
#include "shell/bgrcolor.h"
#include "shell/bmapplication.h"
#include "shell/formkit.h"
#include "shell/frmmain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>

namespace {
std::vector<frmStart::PanelBuilder>& Builders() {
    static std::vector<frmStart::PanelBuilder> builders;
    return builders;
}

// Whether a key is typed into a box the player may write in: the control
// that got it, or the window's focused control it is passing up from.
bool TypingInto(QObject* watched, const QWidget* window) {
    const auto editable = [](const QObject* o) {
        const auto* edit = qobject_cast<const QLineEdit*>(o);
        return edit && !edit->isReadOnly();
    };
    const QWidget* focus = QApplication::focusWidget();
    return editable(watched) || (focus && focus->window() == window && editable(focus));
}

// The key codes the game's key map speaks (the classic virtual-key codes).
Int16 VirtualKey(const QKeyEvent* e) {
    return keymap::Virtual_Key(e->key(), e->modifiers().testFlag(Qt::KeypadModifier));
}

void SetButtonFace(QWidget* w, Int32 bgr) {
    QPalette p = w->palette();
    p.setColor(QPalette::Button, BgrColor(bgr));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// "cmdExits(2)" -> 2; -1 when the name is not an element of that array.
int ElementOf(const QString& name, const QString& base) {
    if (!name.startsWith(base + QLatin1Char('(')) || !name.endsWith(QLatin1Char(')'))) return -1;
    bool ok = false;
    const int i = name.mid(base.size() + 1, name.size() - base.size() - 2).toInt(&ok);
    return ok ? i : -1;
}
}  // namespace

void frmStart::AddPanelBuilder(PanelBuilder builder) { Builders().push_back(std::move(builder)); }
void frmStart::ClearPanelBuilders() { Builders().clear(); }

frmStart::frmStart(AdventureCore& core, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      core_(core) {
    setObjectName(QStringLiteral("frmStart"));
    setAttribute(Qt::WA_DeleteOnClose);
    formkit::SetBackColor(this, 0xE0E0E0);
    setFixedSize(1008, 690);

    // A new window starts from its design.
    core_.Reset_Controls();
    if (TickTrace::Wanted())
        tickTrace_ = new TickTrace(this, [this] { return linesShown_; }, [this] { return static_cast<int>(core_.LogText().size()); });
    Build();
    for (const auto& b : Builders()) b(*this);
    Attach_Window_Controls(*this);

    listener_ = core_.Controls().AddListener([this](const QString& name, ControlModel::Change what) { Mirror(name, what); });
    for (const QString& name : core_.Controls().Names()) MirrorAll(name);
    core_.SetView(this);
    core_.SetHandler(handler::cmdOptions_Click, [this](Int16) { frmOptions::ShowModal(this); });
    core_.SetLogListener({[this](const LogLine& line) { AppendLog(line); }, [this](int) { CutLog(); }});
    RedrawLog();
    formkit::CenterOnScreen(this);
}

frmStart::~frmStart() {
    End_Log_Batch();
    core_.Controls().RemoveListener(listener_);
    if (core_.View() == this) core_.SetView(nullptr);
    core_.SetHandler(handler::cmdOptions_Click, {});
    core_.SetLogListener({});
}

void frmStart::CoreGone() {
    // Its core goes first only where a test left the window open, after the
    // loops have returned: the window and its dialogs go with it while the
    // core can still be let go of. After the toolkit has gone there is
    // nothing left to free.
    if (QCoreApplication::instance()) delete this;
}

// --- building -------------------------------------------------------------------

void frmStart::Build() {
    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("mPopupSys"));
    // Containers first: every control's parent is made before the control.
    for (const ControlDesign& s : AdventureControls()) Make(s);
}

QWidget* frmStart::Make(const ControlDesign& s) {
    QWidget* parent = this;
    if (!s.parent.isEmpty() && s.kind != ControlKind::MenuItem) {
        parent = Page(s.parent);
        if (!parent) parent = this;
    }
    QWidget* w = nullptr;
    switch (s.kind) {
    case ControlKind::Button: w = new QPushButton(s.caption, parent); break;
    case ControlKind::Label: {
        w = s.fits ? new FitLabel(s.name, s.caption, parent, s.border)
                   : formkit::PlainLabel(s.name, s.caption, parent, s.border);
        break;
    }
    case ControlKind::TextBox: {
        auto* e = new QLineEdit(parent);
        e->setReadOnly(s.locked);
        if (s.value > 0) e->setMaxLength(s.value);
        w = e;
        break;
    }
    case ControlKind::RichText: {
        auto* t = new QTextEdit(parent);
        t->setReadOnly(true);
        t->setAcceptRichText(false);
        w = t;
        if (s.name == QStringLiteral("txtDisplay")) {
            log_ = t;
            // Nothing is ever undone in the log: an edit history would keep
            // every line of a long fight.
            t->setUndoRedoEnabled(false);
            // Lines come at the end and go at the front, a cut every tick
            // of a fight: a layout that moves no kept line for either.
            auto* layout = new LogBoxLayout(t->document());
            t->document()->setDocumentLayout(layout);
            layout->setPaintDevice(t->viewport());
            auto* bar = new CachedScrollBar(Qt::Vertical);
            bar->setObjectName(t->verticalScrollBar()->objectName());
            t->setVerticalScrollBar(bar);
            t->setFont(formkit::Font(DisplayFont, 9.75));
        }
        break;
    }
    case ControlKind::Combo: w = new QComboBox(parent); break;
    case ControlKind::List: w = new QListWidget(parent); break;
    case ControlKind::Progress: {
        auto* p = new QProgressBar(parent);
        p->setTextVisible(false);
        w = p;
        break;
    }
    case ControlKind::Tabs: {
        auto* tabs = new QTabWidget(parent);
        for (int i = 0; i < s.pages.size(); ++i) {
            auto* page = new QWidget;
            page->setObjectName(s.name + QStringLiteral("_page%1").arg(i));
            tabs->addTab(page, s.pages[i]);
            pages_[s.name + QLatin1Char(':') + QString::number(i)] = page;
        }
        w = tabs;
        break;
    }
    case ControlKind::Frame: {
        auto* g = new QGroupBox(s.caption, parent);
        pages_[s.name] = g;
        w = g;
        break;
    }
    case ControlKind::Option: w = new QRadioButton(s.caption, parent); break;
    case ControlKind::Check: w = new QCheckBox(s.caption, parent); break;
    case ControlKind::Timer: {
        auto* t = new QTimer(this);
        t->setObjectName(s.name);
        t->setTimerType(Qt::PreciseTimer);
        timers_[s.name] = t;
        const QString name = s.name;
        connect(t, &QTimer::timeout, this, [this, name] {
            const auto tick = [&] { core_.FireControl(name, QStringLiteral("Timer")); };
            if (tickTrace_ && name == QStringLiteral("Timer"))
                tickTrace_->Run(tick);
            else
                tick();
        });
        return nullptr;
    }
    case ControlKind::MenuItem: {
        if (s.name == QStringLiteral("mPopupSys")) return nullptr;
        auto* a = popup_->addAction(s.caption);
        a->setObjectName(s.name);
        actions_[s.name] = a;
        const QString name = s.name;
        connect(a, &QAction::triggered, this, [this, name] { core_.FireControl(name, QStringLiteral("Click")); });
        return nullptr;
    }
    }
    w->setObjectName(s.name);
    w->setGeometry(s.x, s.y, s.w, s.h);
    if (s.kind != ControlKind::Label) {
        if (!s.toolTip.isEmpty()) w->setToolTip(s.toolTip);
    }
    Wire(w);
    return w;
}

void frmStart::Wire(QWidget* w) {
    const QString name = w->objectName();
    controls_[name] = w;
    w->installEventFilter(this);
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        for (int i = 0; i < tabs->count(); ++i) pages_[name + QLatin1Char(':') + QString::number(i)] = tabs->widget(i);
    }
    if (auto* g = qobject_cast<QGroupBox*>(w)) pages_[name] = g;

    if (auto* r = qobject_cast<QRadioButton*>(w)) {
        connect(r, &QRadioButton::toggled, this, [this, name](bool on) {
            if (mirroring_ == 0) core_.Controls().SetValue(name, on ? -1 : 0);
        });
        connect(r, &QRadioButton::clicked, this, [this, name] { core_.FireControl(name, QStringLiteral("Click")); });
    } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
        connect(c, &QCheckBox::toggled, this, [this, name](bool on) {
            if (mirroring_ == 0) core_.Controls().SetValue(name, on ? 1 : 0);
        });
        connect(c, &QCheckBox::clicked, this, [this, name] { core_.FireControl(name, QStringLiteral("Click")); });
    } else if (auto* b = qobject_cast<QPushButton*>(w)) {
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, name] { core_.FireControl(name, QStringLiteral("Click")); });
    } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
        connect(cb, &QComboBox::activated, this, [this, name](int i) { core_.Controls().SetListIndex(name, i); });
    } else if (auto* lw = qobject_cast<QListWidget*>(w)) {
        connect(lw, &QListWidget::currentRowChanged, this, [this, name](int row) {
            if (mirroring_ == 0) core_.Controls().SetListIndex(name, row);
        });
        connect(lw, &QListWidget::itemDoubleClicked, this,
                [this, name] { core_.FireControl(name, QStringLiteral("DblClick")); });
        lw->setMouseTracking(true);
        lw->viewport()->installEventFilter(this);
        lw->viewport()->setObjectName(name + QStringLiteral("_viewport"));
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        connect(e, &QLineEdit::textEdited, this, [this, name](const QString& text) {
            ++mirroring_;
            core_.Controls().SetText(name, text);
            --mirroring_;
            core_.FireControl(name, QStringLiteral("Change"));
        });
    } else if (auto* t = qobject_cast<QTabWidget*>(w)) {
        connect(t, &QTabWidget::currentChanged, this, [this, name](int page) {
            if (mirroring_ != 0) return;
            ++mirroring_;
            core_.Controls().SetValue(name, page);
            --mirroring_;
            core_.FireControl(name, QStringLiteral("Click"));
        });
    }
}

QWidget* frmStart::Control(const QString& name) const {
    const auto it = controls_.find(name);
    return it == controls_.end() ? nullptr : it->second;
}

QWidget* frmStart::Page(const QString& name) const {
    const auto it = pages_.find(name);
    return it == pages_.end() ? nullptr : it->second;
}

// --- the mirror ------------------------------------------------------------------

// A progress bar repaints itself at once when its change shows (the window's
// whole repaint, and on X the picture's trip to the screen, in the middle of
// a tick, apart from the tick's other changes). While it changes, the
// window's request to repaint now is made a request to repaint when the
// event loop next runs: the bar is painted where the toolkit chose to paint
// it, together with the rest.
template <class F>
void frmStart::ChangeBar(F&& change) {
    ++paintsHeld_;
    change();
    --paintsHeld_;
}

bool frmStart::event(QEvent* e) {
    if (e->type() == QEvent::UpdateRequest && paintsHeld_ > 0) {
        QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
        return true;
    }
    return QWidget::event(e);
}

void frmStart::MirrorAll(const QString& name) {
    using C = ControlModel::Change;
    for (C c : {C::Entries, C::ListIndex, C::Caption, C::ToolTip, C::ForeColor, C::BackColor, C::Range, C::Value,
                C::Enabled, C::Visible})
        Mirror(name, c);
    if (!core_.Controls().RichText(name).empty()) Mirror(name, C::RichText);
}

void frmStart::Mirror(const QString& name, ControlModel::Change what) {
    using C = ControlModel::Change;
    const ControlState& s = core_.Controls().State(name);

    if (const auto t = timers_.find(name); t != timers_.end()) {
        QTimer* timer = t->second;
        if (what == C::Value && s.value > 0) timer->setInterval(s.value);
        if (what == C::Enabled || what == C::Value) {
            if (s.enabled && s.value > 0) {
                if (!timer->isActive() || what == C::Value) timer->start(s.value);
            } else {
                timer->stop();
            }
        }
        return;
    }
    if (const auto a = actions_.find(name); a != actions_.end()) {
        if (what == C::Enabled) a->second->setEnabled(s.enabled);
        if (what == C::Visible) a->second->setVisible(s.visible);
        if (what == C::Caption && !s.caption.isEmpty()) a->second->setText(s.caption);
        return;
    }
    QWidget* w = Control(name);
    if (!w) return;
    ++mirroring_;
    switch (what) {
    case C::Enabled: w->setEnabled(s.enabled); break;
    case C::Visible: w->setVisible(s.visible); break;
    case C::ToolTip: w->setToolTip(s.toolTip); break;
    case C::Caption:
        if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(s.caption);
        else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(s.caption);
        else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            if (e->text() != s.caption) e->setText(s.caption);
        } else if (auto* te = qobject_cast<QTextEdit*>(w)) {
            if (te != log_) te->setPlainText(s.caption);
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(s.caption);
        break;
    case C::RichText:
        if (auto* te = qobject_cast<QTextEdit*>(w)) {
            te->clear();
            QTextCursor cur(te->document());
            for (const TextRun& r : s.runs) {
                QTextCharFormat f;
                f.setForeground(BgrColor(r.color));
                cur.insertText(QString(r.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), f);
            }
            te->moveCursor(QTextCursor::End);
        }
        break;
    case C::ForeColor:
        if (s.foreColor >= 0) formkit::SetForeColor(w, s.foreColor);
        break;
    case C::BackColor:
        if (s.backColor >= 0) {
            if (qobject_cast<QAbstractButton*>(w)) SetButtonFace(w, s.backColor);
            else if (auto* te = qobject_cast<QTextEdit*>(w)) {
                QPalette p = te->palette();
                p.setColor(QPalette::Base, BgrColor(s.backColor));
                te->setPalette(p);
            } else formkit::SetBackColor(w, s.backColor);
        }
        break;
    case C::Entries:
        if (auto* cb = qobject_cast<QComboBox*>(w)) {
            cb->clear();
            for (const ListEntry& e : s.entries) cb->addItem(e.text, e.data);
            cb->setCurrentIndex(s.listIndex);
        } else if (auto* lw = qobject_cast<QListWidget*>(w)) {
            lw->clear();
            for (const ListEntry& e : s.entries) {
                auto* item = new QListWidgetItem(e.text, lw);
                item->setData(Qt::UserRole, e.data);
            }
            lw->setCurrentRow(s.listIndex);
        }
        break;
    case C::ListIndex:
        if (auto* cb = qobject_cast<QComboBox*>(w)) cb->setCurrentIndex(s.listIndex);
        else if (auto* lw = qobject_cast<QListWidget*>(w)) lw->setCurrentRow(s.listIndex);
        break;
    case C::Range:
        if (auto* p = qobject_cast<QProgressBar*>(w)) {
            const int max = std::max(s.min, s.max);
            if (p->minimum() != s.min || p->maximum() != max) ChangeBar([&] { p->setRange(s.min, max); });
        }
        break;
    case C::Value:
        if (auto* p = qobject_cast<QProgressBar*>(w)) {
            const int v = std::clamp(s.value, p->minimum(), p->maximum());
            if (p->value() != v) ChangeBar([&] { p->setValue(v); });
        } else if (auto* t = qobject_cast<QTabWidget*>(w)) t->setCurrentIndex(s.value);
        else if (auto* r = qobject_cast<QAbstractButton*>(w); r && r->isCheckable()) r->setChecked(s.value != 0);
        break;
    }
    --mirroring_;
}

// --- the log -----------------------------------------------------------------------

void frmStart::AppendLog(const LogLine& line) {
    if (!log_) return;
    ++linesShown_;
    Begin_Log_Batch();
    // Set, not moved: a cursor's move first asks the layout for the line it
    // leaves, about a tenth of an append.
    logBatch_.setPosition(log_->document()->characterCount() - 1);
    FollowLogDirection(line.text);
    // Plain text only: a name that holds markup shows as typed.
    const QTextBlock first = logBatch_.block();
    logBatch_.insertText(QString(line.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) + QLatin1Char('\n'),
                         LogFormat(line));
    // A line keeps its shaped text: every repaint would shape the visible
    // lines again (a few hundred short lines are held).
    for (QTextBlock b = first; b.isValid() && b != logBatch_.block(); b = b.next()) b.layout()->setCacheEnabled(true);
}

// A tick writes twenty lines and more. The box holds each line at once, but
// lays them out and scrolls to the end once, when the event loop next runs
// (before anything is painted, and before a box opened meanwhile shows):
// laying out and scrolling after every line cost more than the whole tick.
void frmStart::Begin_Log_Batch() {
    if (!logBatch_.isNull()) return;
    logBatch_ = QTextCursor(log_->document());
    logBatch_.beginEditBlock();
    Settle_Log_Later();
}

void frmStart::End_Log_Batch() {
    if (logBatch_.isNull()) return;
    logBatch_.endEditBlock();
    logBatch_ = QTextCursor();
}

void frmStart::Settle_Log_Later() {
    if (settlePending_) return;
    settlePending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            settlePending_ = false;
            End_Log_Batch();
            Scroll_Log_To_End();
        },
        Qt::QueuedConnection);
}

void frmStart::Scroll_Log_To_End() {
    QScrollBar* bar = log_->verticalScrollBar();
    // Moving the box's old picture along with the scroll pays only while
    // most of it stays in view. After a cut every kept line has moved up,
    // and a fight's tick brings nearly a box of new lines: the whole box is
    // painted again then, and moving its old picture first is wasted.
    const bool mostlyNew = cutSinceScroll_ || bar->maximum() - bar->value() > log_->viewport()->height() / 2;
    cutSinceScroll_ = false;
    if (mostlyNew)
        RepaintLogUnmoved([bar] { bar->setValue(bar->maximum()); });
    else
        bar->setValue(bar->maximum());
}

void frmStart::RepaintLogUnmoved(const std::function<void()>& change) {
    QWidget* view = log_->viewport();
    view->setUpdatesEnabled(false);
    change();
    view->setUpdatesEnabled(true);
}

// The length rule cut the core's log at its front: the box loses the same
// characters where they stand, so the kept lines are neither laid out again
// nor lose their place, and a player's selection in them stays.
void frmStart::CutLog() {
    if (!log_) return;
    // The box holds the core's text with each CR LF as one line break.
    const int keep = core_.LogLengthOneBreak();
    const int held = log_->document()->characterCount() - 1;
    if (keep > held) {
        RedrawLog();
        return;
    }
    // The cut is an edit of its own: in one with the lines at the end, the
    // whole box would be laid out again.
    End_Log_Batch();
    // The shorter document pulls the scroll bar back, which would move the
    // box's picture; the cut paints the whole box again anyway.
    RepaintLogUnmoved([&] {
        QTextCursor cur(log_->document());
        cur.setPosition(held - keep, QTextCursor::KeepAnchor);
        cur.removeSelectedText();
    });
    cutSinceScroll_ = true;
    Settle_Log_Later();
}

void frmStart::RedrawLog() {
    if (!log_) return;
    End_Log_Batch();
    log_->clear();
    const auto& lines = core_.LogLines();
    // The first kept line may have lost its head to the length rule.
    const int cutFront = core_.LogCutFront();
    SetLogDirection(false);
    QTextCursor cur(log_->document());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        QString piece = lines[i].text + QStringLiteral("\r\n");
        if (i == 0) piece = piece.mid(cutFront);
        FollowLogDirection(piece);
        cur.insertText(piece.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).remove(QLatin1Char('\r')),
                       LogFormat(lines[i]));
    }
    log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
}

const QTextCharFormat& frmStart::LogFormat(const LogLine& line) {
    // A format made anew for every line costs a fifth of the line's way into
    // the box: its properties are set and it is hashed and compared with the
    // box's own before it is found there.
    constexpr std::size_t Kept = 64;
    auto key = std::make_pair(line.color, line.font);
    auto it = logFormats_.find(key);
    if (it != logFormats_.end()) return it->second;
    if (logFormats_.size() >= Kept) logFormats_.clear();
    QTextCharFormat f;
    f.setForeground(BgrColor(line.color));
    f.setFontFamilies({line.font});
    return logFormats_.emplace(std::move(key), std::move(f)).first->second;
}

namespace {
// Whether the text holds a letter of a right-to-left script: only such a
// letter can make a line (or the tail of one the cut leaves) run right to left.
bool HasRightToLeftLetter(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (c < 0x0590) continue;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(static_cast<char16_t>(c), text[++i].unicode());
        const QChar::Direction d = QChar::direction(c);
        if (d == QChar::DirR || d == QChar::DirAL) return true;
    }
    return false;
}
}  // namespace

// Each line of the box runs in the direction its first strong letter gives.
// While no line holds a right-to-left letter every line runs left to right,
// and the box says so once: otherwise each line's letters are looked through
// again whenever it is laid out or moved (the cut moves every kept line).
// The first line with such a letter gives every line its own direction again.
void frmStart::FollowLogDirection(const QString& text) {
    if (!logRightToLeft_ && HasRightToLeftLetter(text)) SetLogDirection(true);
}

void frmStart::SetLogDirection(bool rightToLeft) {
    logRightToLeft_ = rightToLeft;
    QTextOption option = log_->document()->defaultTextOption();
    const Qt::LayoutDirection want = rightToLeft ? Qt::LayoutDirectionAuto : Qt::LeftToRight;
    if (option.textDirection() == want) return;
    option.setTextDirection(want);
    log_->document()->setDefaultTextOption(option);
}

// --- life cycle --------------------------------------------------------------------

void frmStart::Form_Load() { core_.Form_Load(); }

void frmStart::UnloadWindow() { close(); }

void frmStart::closeEvent(QCloseEvent* e) {
    if (!unloading_) {
        unloading_ = true;
        core_.Guarded([this] { core_.Form_Unload(); });
    }
    e->accept();
}

void frmStart::ShowWindow() {
    show();
    raise();
    activateWindow();
}
void frmStart::HideWindow() { hide(); }
void frmStart::SetCaption(const QString& caption) { setWindowTitle(caption); }
void frmStart::SetFocusTo(const QString& name) {
    if (QWidget* w = Control(name)) w->setFocus();
}

void frmStart::ShowDeathScreen() {
    // The clock has just shown and activated the main menu: a window of its
    // own would open behind it. Belonging to the menu, it stays in front of
    // it, and it takes the focus.
    QWidget* menu = frmMain::Exists() ? frmMain::Instance() : nullptr;
    auto* death = new frmHCDeath(menu);
    death->show();
    // Ended under a box of this window, the death screen takes the focus
    // once the box is gone: the box's closing hands it elsewhere.
    modal::AfterLoops([death = QPointer<frmHCDeath>(death)] {
        if (!death) return;
        death->raise();
        death->activateWindow();
    });
}

// --- keys and pointer ----------------------------------------------------------------

bool frmStart::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseMove) {
        const QString vname = watched->objectName();
        if (vname.endsWith(QStringLiteral("_viewport"))) {
            const QString name = vname.left(vname.size() - 9);
            if (auto* lw = qobject_cast<QListWidget*>(Control(name))) {
                const int row = lw->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint()).row();
                core_.FireControl(name, QStringLiteral("MouseMove"), static_cast<Int16>(row));
            }
        }
        return false;
    }
    if (e->type() == QEvent::ShortcutOverride) {
        // A key of the map is claimed before a caption's mnemonic can take
        // it, so the press reaches the key map and acts once.
        auto* ke = static_cast<QKeyEvent*>(e);
        if (!TypingInto(watched, this) && keymap::Key_Target(VirtualKey(ke))) {
            ke->accept();
            return true;
        }
        return false;
    }
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
    auto* ke = static_cast<QKeyEvent*>(e);
    const Int16 code = VirtualKey(ke);
    const QString name = watched->objectName();
    const int exitIndex = ElementOf(name, QStringLiteral("cmdExits"));
    const Int16 shift = static_cast<Int16>(((ke->modifiers() & Qt::ShiftModifier) ? 1 : 0) |
                                           ((ke->modifiers() & Qt::ControlModifier) ? 2 : 0) |
                                           ((ke->modifiers() & Qt::AltModifier) ? 4 : 0));

    if (e->type() == QEvent::KeyRelease) {
        if (ke->isAutoRepeat()) return false;
        // A key the key map took when it was pressed acts once, not again
        // when it is released over an exit button.
        if (exitIndex >= 0 && !keyConsumed_ && code != 0)
            core_.Guarded([&] { core_.cmdExits_KeyUp(static_cast<Int16>(exitIndex), code, shift); });
        keyConsumed_ = false;
        return false;
    }

    keyConsumed_ = false;
    if (code == 0) return false;
    // Typing into a box the player may write in is left alone.
    if (!TypingInto(watched, this)) {
        Int16 result = code;
        core_.Guarded([&] { result = core_.Key_Press(code); });
        if (result == 0) {
            keyConsumed_ = true;
            return true;
        }
    }
    if (exitIndex >= 0 && code >= 37 && code <= 40) {
        core_.Guarded([&] { core_.cmdExits_KeyDown(static_cast<Int16>(exitIndex), code, shift); });
        return true;
    }
    return false;
}

// --- opening -----------------------------------------------------------------------

QWidget* OpenAdventureWindow(Int32 dungeon) {
    CurrentDungeon = dungeon;
    AdventureCore& core = Adventure();
    // The map's build shows its progress window: the rules only call it.
    if (!core.BuildMap) core.BuildMap = [](Int32 d) { mdlMap::Build_Map(d, frmMakeMap::Progress()); };
    core.ShowMainMenu = [] { frmMain::Instance()->Show(); };
    core.UnloadMenuCharacter = [] { frmMain::Instance()->cmdUnload_Click(); };
    auto* window = new frmStart(core);
    bool loaded = false;
    // A load that fails closes the window: its error is told in a box, not
    // in the log of a window that goes with it.
    try {
        window->Form_Load();
        loaded = true;
    } catch (const std::exception& e) {
        Report_Handler_Error(e);
    }
    if (!loaded) {
        window->close();
        return nullptr;
    }
    window->ShowWindow();
    return window;
}
