/*
 * Builds the trade window and acts as TradeCore's view of it: the core reaches controls by object
 * name through Text, SetText and SetEnabled and through the list methods, while buttons and lists
 * call back into Trade(). Named registers each control in controls_ and, for a button listed in
 * Clicks, connects its click to the matching TradeCore member. Only one window exists at a time,
 * held in g_trade. Open attaches a new window to the trade and chat cores and then calls
 * Form_Load. Closing or destroying the window calls Form_Unload while the core still points at it,
 * and closing shows the upload window again when that window exists.
 */
#include "online/frmtrade.h"

#include "online/frmchat.h"
#include "online/frmupload.h"
#include "online/onlinewidgets.h"
#include "shell/formkit.h"
#include "shell/listhelpers.h"
#include "shell/modalrun.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
// Null once the WA_DeleteOnClose window is deleted, so the next Open builds, attaches and loads a
// new window.
QPointer<frmTrade> g_trade;

// What each button runs.
const std::map<QString, void (TradeCore::*)()>& Clicks() {
    // The map is built on the first call and shared after that. The member runs on whatever
    // Trade() returns at click time. cmdSendMsg and cmdExit are not in it and get their own
    // connections in the constructor.
    static const std::map<QString, void (TradeCore::*)()> clicks = {
        {QStringLiteral("cmdSubmit"), &TradeCore::cmdSubmit_Click},
        {QStringLiteral("cmdArmorPrev"), &TradeCore::cmdArmorPrev_Click},
        {QStringLiteral("cmdArmorNext"), &TradeCore::cmdArmorNext_Click},
        {QStringLiteral("cmdRefreshArmor"), &TradeCore::cmdRefreshArmor_Click},
        {QStringLiteral("cmdBuy2"), &TradeCore::cmdBuy2_Click},
        {QStringLiteral("cmdPrevWeaponPage"), &TradeCore::cmdPrevWeaponPage_Click},
        {QStringLiteral("cmdNextWeaponPage"), &TradeCore::cmdNextWeaponPage_Click},
        {QStringLiteral("cmdRefreshWeapons"), &TradeCore::cmdRefreshWeapons_Click},
        {QStringLiteral("cmdBuyItem"), &TradeCore::cmdBuyItem_Click},
        {QStringLiteral("cmdRefresh_MyItems"), &TradeCore::cmdRefresh_MyItems_Click},
        {QStringLiteral("cmdReturn"), &TradeCore::cmdReturn_Click},
    };
    return clicks;
}

// Returns the object name each list was registered under in controls_. A value outside the four
// cases gives an empty name, which matches no control, so List returns nullptr.
const char* ListName(TradeList list) {
    switch (list) {
    case TradeList::Inv: return "lstInv";
    case TradeList::MyItems: return "lstMyItems";
    case TradeList::Weapons: return "lstWeapons";
    case TradeList::Armor: return "lstArmor";
    }
    return "";
}

QLabel* Caption(QWidget* parent, const char* text) { return new QLabel(QString::fromLatin1(text), parent); }

// A list's handler runs when its selection changes (by the player or the
// program) and on every click, the row already current included: focusing
// a list makes its first row current without selecting it, and clicking
// that row changes no current row.
void OnChoose(QListWidget* list, void (TradeCore::*handler)()) {
    // Trade() is called when the signal fires, not when the connection is made. A click that also
    // changes the selection emits both signals, so the handler runs twice for that click and has
    // to cope with a repeat.
    QObject::connect(list, &QListWidget::itemSelectionChanged, list, [handler] { (Trade().*handler)(); });
    QObject::connect(list, &QListWidget::itemClicked, list, [handler] { (Trade().*handler)(); });
}
}  // namespace

frmTrade* frmTrade::Open() {
    if (!g_trade) {
        g_trade = new frmTrade;
        // Fixing the size and activating the layout before centering means the size that gets
        // centered is the final one.
        g_trade->layout()->setSizeConstraint(QLayout::SetFixedSize);
        g_trade->layout()->activate();
        formkit::CenterOnScreen(g_trade);
        // The view and the trade log are attached before Form_Load, so anything the core writes
        // while loading lands in this window. Only a newly built window is loaded; reopening an
        // open one just raises it.
        Trade().SetView(g_trade);
        Chat().SetTradeLog(g_trade);
        Trade().Form_Load();
    }
    g_trade->show();
    g_trade->raise();
    g_trade->activateWindow();
    return g_trade;
}

template <typename W>
W* frmTrade::Named(W* w, const QString& name) {
    // A second control with the same name would replace the first in controls_; each name used in
    // this window is distinct.
    w->setObjectName(name);
    controls_[name] = w;
    if (auto* b = qobject_cast<QPushButton*>(w)) {
        // With autoDefault off, no button takes the default role when it gets focus.
        b->setAutoDefault(false);
        const auto it = Clicks().find(name);
        if (it != Clicks().end())
            connect(b, &QPushButton::clicked, this, [click = it->second] { (Trade().*click)(); });
    }
    return w;
}

QWidget* frmTrade::ListingTab(TradeList list, const char* listName, const char* priceCaption,
                              std::initializer_list<const char*> labels,
                              std::initializer_list<std::pair<const char*, const char*>> buttons) {
    auto* tab = new QWidget(this);
    auto* lst = Named(new QListWidget(tab), QString::fromLatin1(listName));
    // Armor is the fallback, so any list other than MyItems and Weapons gets lstArmor_Click;
    // lstInv is wired in the constructor instead.
    void (TradeCore::*click)() = list == TradeList::MyItems   ? &TradeCore::lstMyItems_Click
                                 : list == TradeList::Weapons ? &TradeCore::lstWeapons_Click
                                                              : &TradeCore::lstArmor_Click;
    OnChoose(lst, click);
    auto* v = new QVBoxLayout(tab);
    v->addWidget(lst, 1);
    auto* grid = new QGridLayout;
    // Row r of the grid shows captions[r] beside the r-th label name. The armor tab gets Asking
    // Price, Date Posted and Page; the My Items tab gets Selling Price, Date Posted and Date Sold.
    const char* captions[] = {priceCaption, "Date Posted:", list == TradeList::MyItems ? "Date Sold:" : "Page:"};
    int row = 0;
    for (const char* name : labels) {
        grid->addWidget(Caption(tab, captions[row]), row, 0);
        auto* l = Named(new QLabel(tab), QString::fromLatin1(name));
        // Plain text format, so text containing markup shows exactly as written.
        l->setTextFormat(Qt::PlainText);
        grid->addWidget(l, row++, 1);
    }
    v->addLayout(grid);
    auto* buttonRow = new QHBoxLayout;
    for (const auto& [name, caption] : buttons)
        buttonRow->addWidget(Named(new QPushButton(QString::fromLatin1(caption), tab), QString::fromLatin1(name)));
    v->addLayout(buttonRow);
    return tab;
}

frmTrade::frmTrade() {
    setObjectName(QStringLiteral("frmTrade"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Trade"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    // The selling side.
    auto* frame = new QGroupBox(QStringLiteral("Items for Character"), this);
    auto* inv = Named(new QListWidget(frame), QStringLiteral("lstInv"));
    OnChoose(inv, &TradeCore::lstInv_Click);
    auto* notes = Named(new QPlainTextEdit(frame), QStringLiteral("txtNotes"));
    // Notes take at most 255 characters, and Tab moves focus out of the box instead of inserting a
    // tab.
    formkit::LimitLength(notes, 255);
    onlinewidgets::GuardSentBox(notes);
    notes->setTabChangesFocus(true);
    notes->setFixedHeight(60);
    auto* minVal = Named(new QLabel(frame), QStringLiteral("lblMinVal"));
    auto* value = Named(new QLineEdit(frame), QStringLiteral("txtValue"));
    // At most ten digits; for example, typing "12a" keeps only "12". The pattern also accepts an
    // empty box, so Text can return an empty string for txtValue.
    value->setMaxLength(10);
    value->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), value));
    onlinewidgets::GuardSentBox(value);
    auto* fv = new QVBoxLayout(frame);
    fv->addWidget(inv, 1);
    fv->addWidget(Caption(frame, "Notes:"));
    fv->addWidget(notes);
    auto* prices = new QGridLayout;
    prices->addWidget(Caption(frame, "Minimum Value"), 0, 0);
    prices->addWidget(Caption(frame, "Selling Value"), 0, 1);
    prices->addWidget(minVal, 1, 0);
    prices->addWidget(value, 1, 1);
    fv->addLayout(prices);
    fv->addWidget(Named(new QPushButton(QStringLiteral("Submit Item -->"), frame), QStringLiteral("cmdSubmit")));

    // The listings.
    auto* tabs = Named(new QTabWidget(this), QStringLiteral("SSTTrade"));
    // Tabs are added as armor, weapons, then my items, which makes them indexes 0, 1 and 2.
    tabs->addTab(ListingTab(TradeList::Armor, "lstArmor", "Asking Price:", {"lblArmorPrice", "lblArmorPosted", "lblArmorPage"},
                            {{"cmdArmorPrev", "<--- Prev 25"}, {"cmdArmorNext", "Next 25 --->"},
                             {"cmdRefreshArmor", "Refresh List"}, {"cmdBuy2", "Buy Item"}}),
                 QStringLiteral("Armors for Sale"));
    tabs->addTab(ListingTab(TradeList::Weapons, "lstWeapons", "Asking Price:",
                            {"lblWeaponPrice", "lblWeaponPosted", "lblWeaponPage"},
                            {{"cmdPrevWeaponPage", "<--- Prev 25"}, {"cmdNextWeaponPage", "Next 25 --->"},
                             {"cmdRefreshWeapons", "Refresh List"}, {"cmdBuyItem", "Buy Item"}}),
                 QStringLiteral("Weapons for Sale"));
    tabs->addTab(ListingTab(TradeList::MyItems, "lstMyItems", "Selling Price:",
                            {"lblMyItemSellPrice", "lblMyItemPosted", "lblMyItemSold"},
                            {{"cmdRefresh_MyItems", "Refresh List"}, {"cmdReturn", "Return Item/Claim Cash"}}),
                 QStringLiteral("My Items for Sale"));

    // The log, the information and the gold.
    lblStatus = onlinewidgets::StatusLog(this, QStringLiteral("lblStatus"),
                                         QStringLiteral("Connection messages will appear here."));
    // StatusLog builds the log outside Named, so it is added to controls_ by hand so the core can
    // find it by name.
    controls_[QStringLiteral("lblStatus")] = lblStatus;
    auto* info = Named(new QPlainTextEdit(this), QStringLiteral("txtItemInfo"));
    info->setReadOnly(true);
    info->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* gold = new QGridLayout;
    gold->addWidget(Caption(this, "Character Gold:"), 0, 0);
    gold->addWidget(Named(new QLabel(this), QStringLiteral("lblGold")), 0, 1);
    gold->addWidget(Caption(this, "Character Bank Gold:"), 1, 0);
    gold->addWidget(Named(new QLabel(this), QStringLiteral("lblBankGold")), 1, 1);
    auto* send = Named(new QPushButton(QStringLiteral("Send Message to User"), this), QStringLiteral("cmdSendMsg"));
    connect(send, &QPushButton::clicked, this, [] { frmSendMsg::Open(); });
    auto* exit = Named(new QPushButton(QStringLiteral("Close"), this), QStringLiteral("cmdExit"));
    connect(exit, &QPushButton::clicked, this, [this] { close(); });

    auto* right = new QVBoxLayout;
    right->addWidget(Caption(this, "Information Display:"));
    right->addWidget(lblStatus, 1);
    right->addWidget(Caption(this, "Selected Item Info:"));
    right->addWidget(info, 1);
    right->addLayout(gold);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(send);
    buttons->addWidget(exit);
    right->addLayout(buttons);

    auto* root = new QHBoxLayout(this);
    root->addWidget(frame);
    root->addWidget(tabs);
    root->addLayout(right);
    // These fixed sizes, together with the root layout's SetFixedSize set in Open, settle the
    // window's size.
    frame->setFixedSize(230, 420);
    tabs->setFixedSize(440, 420);
    lblStatus->setFixedWidth(300);
}

frmTrade::~frmTrade() {
    // The check keeps a window that the core no longer points at from unloading the core for
    // another window; it also covers a deletion that comes without a close event.
    if (Trade().View() == this) Trade().Form_Unload();
}

void frmTrade::closeEvent(QCloseEvent* e) {
    // unloaded_ makes the unload and the return of the upload window happen once, even if close
    // events repeat.
    if (!unloaded_) {
        unloaded_ = true;
        if (Trade().View() == this) Trade().Form_Unload();
        if (frmUpload::Exists()) frmUpload::Instance()->show();
    }
    e->accept();
}

QListWidget* frmTrade::List(TradeList list) const {
    const auto it = controls_.find(QString::fromLatin1(ListName(list)));
    // Returns nullptr when the name is not registered or the control there is not a list.
    return it == controls_.end() ? nullptr : qobject_cast<QListWidget*>(it->second);
}

void frmTrade::PrintStatus(const QString& text, Int32 color) { onlinewidgets::AppendStatus(lblStatus, text, color); }
void frmTrade::ClearList(TradeList list) { List(list)->clear(); }
void frmTrade::AddLine(TradeList list, const QString& text, Int32 itemData) {
    mdlPublic::AddItem(List(list), text, itemData);
}
std::optional<Int32> frmTrade::SelectedData(TradeList list) const {
    QListWidgetItem* item = List(list)->currentItem();
    // Focusing a list makes a row current without selecting it, so a current item alone is not a
    // choice; data is returned only for a selected item.
    if (!item || !item->isSelected()) return std::nullopt;
    return mdlPublic::ItemData(item);
}
bool frmTrade::RemoveLineWithData(TradeList list, Int32 itemData) {
    QListWidget* l = List(list);
    // The scan is linear and removes only the first row whose item data matches; false means no
    // row had that data.
    for (int i = 0; i < l->count(); ++i)
        if (mdlPublic::ItemData(l->item(i)) == itemData) {
            mdlPublic::List_Remove_Item(static_cast<int16_t>(i), l);
            return true;
        }
    return false;
}
int frmTrade::LineCount(TradeList list) const { return List(list)->count(); }
// Row -1 leaves no row current.
void frmTrade::SelectLine(TradeList list, int row) { List(list)->setCurrentRow(row); }

// An unknown name, or a control that is not a label, line edit or plain text box, reads as an
// empty string.
QString frmTrade::Text(const QString& control) const {
    const auto it = controls_.find(control);
    if (it == controls_.end()) return QString();
    if (auto* l = qobject_cast<QLabel*>(it->second)) return l->text();
    if (auto* b = qobject_cast<QLineEdit*>(it->second)) return b->text();
    if (auto* t = qobject_cast<QPlainTextEdit*>(it->second)) return t->toPlainText();
    return QString();
}

// Unknown names are ignored. For a plain text box, each CR LF pair becomes a single line feed
// first; labels and line edits take the text unchanged.
void frmTrade::SetText(const QString& control, const QString& text) {
    const auto it = controls_.find(control);
    if (it == controls_.end()) return;
    if (auto* l = qobject_cast<QLabel*>(it->second)) l->setText(text);
    else if (auto* b = qobject_cast<QLineEdit*>(it->second)) b->setText(text);
    else if (auto* t = qobject_cast<QPlainTextEdit*>(it->second)) t->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void frmTrade::SetEnabled(const QString& control, bool enabled) {
    const auto it = controls_.find(control);
    // Unknown names are ignored; any registered control can be switched, the tab widget included.
    if (it != controls_.end()) it->second->setEnabled(enabled);
}

void ResetTradeWindow() {
    // If the window is deleted here, its destructor unloads the core as long as the core still
    // points at that window.
    formkit::ReleaseWindow(g_trade);
}

void InstallTrade() {
    Trade().InstallHandlers();
    // The upload window gets a function that opens or raises the trade window and returns it as a
    // plain QWidget.
    frmUpload::SetTradeOpener([]() -> QWidget* { return frmTrade::Open(); });
}
