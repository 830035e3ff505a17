/*
 * Builds and runs the online window: a status log beside a stack of page frames that share one
 * grid cell. Only one page is visible at a time, and Set_Buttons chooses it. Index 5 is not a real
 * page; selecting it hands control to a trading-post opener instead. The constructor builds every
 * page through the Frame, Button and Box helpers, sizes all pages to the largest one, and only
 * then registers the window as the view of Online() and Characters() and hands over its socket. A
 * button built without a click action looks up its handler by name in a static map when clicked,
 * so features installed later can plug in. Every text box and bio refuses the '|' character,
 * whether typed or pasted. Closing the window unloads the online core, detaches from it and shows
 * the main menu.
 */
#include "online/frmupload.h"

#include "model/globals.h"
#include "model/player.h"
#include "online/frmrecords.h"
#include "online/frmuseroptions.h"
#include "online/onlinewidgets.h"
#include "online/uploadcore.h"
#include "online/socketcontrol.h"
#include "shell/bgrcolor.h"
#include "shell/formkit.h"
#include "shell/frmmain.h"
#include "shell/listhelpers.h"
#include "shell/modalrun.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
// A QPointer becomes null when the window is deleted, so Instance() and Exists() treat a deleted
// window as gone rather than dangling.
QPointer<frmUpload> g_window;
// Keyed by control name. The lookup happens at click time, so a handler set after the button
// exists still takes effect. A missing or empty entry makes the click do nothing.
std::map<QString, std::function<void()>>& ClickHandlers() {
    static std::map<QString, std::function<void()>> handlers;
    return handlers;
}
// Stays empty until SetTradeOpener is called; Set_Buttons(5) checks it before using it.
std::function<QWidget*()>& TradeOpener() {
    static std::function<QWidget*()> open;
    return open;
}

// For example, index 31 gives "txtInfo(31)". Text() matches incoming control names against this
// same format, so Box and Text must keep it in step.
QString InfoName(int index) { return QStringLiteral("txtInfo(%1)").arg(index); }

const QString kWelcome = QStringLiteral(
    "Welcome to the Brindlemoor Farspeak. Here you can upload your characters to our website and place them in our "
    "Top Ten List.\n\nIf this is your first visit you must register first: choose NEW USER. Otherwise choose LOGIN "
    "and give your user name and password.\n\nEvery installation of the game needs an account of its own.");
// RefuseBar prints this in colour 0xFF whenever a '|' is blocked or stripped from any box or bio.
const QString kBarRefused = QStringLiteral("The character \"|\" cannot be used here.");
}  // namespace

// The windows are gathered into guarded pointers before any is released, so a window that
// disappears while another is being released becomes null instead of dangling. Clearing the
// handlers and the opener means a later window starts with no plugged-in features.
void ResetOnlineWindows() {
    // Deleted without its close handler, which would show the main menu;
    // a closed one still waiting for its deletion goes too.
    std::vector<QPointer<QWidget>> windows;
    // The match relies on the object names the window constructors set, as frmUpload does in its
    // constructor.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmUpload") || w->objectName() == QLatin1String("frmPlayerRecord") ||
            w->objectName() == QLatin1String("frmUserRecord"))
            windows.emplace_back(w);
    for (const auto& w : windows) formkit::ReleaseWindow(w.data());
    ClickHandlers().clear();
    TradeOpener() = nullptr;
}

// Form_Load runs only when a new window is created. By then the constructor has already attached
// the window and its socket to Online(), so the load step finds its view in place.
frmUpload* frmUpload::Instance() {
    if (!g_window) {
        g_window = new frmUpload;
        Online().Form_Load();
    }
    return g_window;
}

bool frmUpload::Exists() { return !g_window.isNull(); }

// Replaces any earlier handler for the same name. Storing an empty function counts as having none,
// because the click lambda checks for it.
void frmUpload::SetClickHandler(const QString& button, std::function<void()> handler) {
    ClickHandlers()[button] = std::move(handler);
}

void frmUpload::SetTradeOpener(std::function<QWidget*()> open) { TradeOpener() = std::move(open); }

// The socket object is owned by this window. Its raw pointer is handed to Online() further down
// and taken back in the destructor and in closeEvent.
frmUpload::frmUpload() : Winsock1(std::make_unique<QtSocketControl>()) {
    setObjectName(QStringLiteral("frmUpload"));
    // Closing the window deletes it, which nulls g_window and runs the destructor's detach checks.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Upload"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    lblStatus = new QTextEdit(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setReadOnly(true);
    lblStatus->setAcceptRichText(false);
    lblStatus->setToolTip(QStringLiteral("Connection messages will appear here."));
    lblStatus->setFixedWidth(280);
    // The log's colours (white among them) are meant for a dark page.
    QPalette dark = lblStatus->palette();
    dark.setColor(QPalette::Base, Qt::black);
    dark.setColor(QPalette::Text, Qt::white);
    lblStatus->setPalette(dark);

    auto* options = Button(QStringLiteral("cmdUserOptions"), QStringLiteral("User Options"),
                           [this] { cmdUserOptions_Click(); },
                           QStringLiteral("Set the address of the online server."));
    auto* left = new QVBoxLayout;
    left->addWidget(lblStatus, 1);
    left->addWidget(options);

    // All page frames go into cell (0,0), stacked on top of each other, so visibility alone
    // decides which one shows.
    auto* pages = new QGridLayout;
    BuildIntro();
    BuildNewUser();
    BuildLogin();
    BuildMainOptions();
    BuildEditUser();
    // Gives index 5 an empty frame so no frIntro entry is null. The sizing loops below touch all
    // eight entries. This frame is hidden there, and Set_Buttons never shows it.
    Frame(5, QString());
    BuildPlayers();
    BuildUsers();
    // Every page takes the room of the largest, so the window keeps one size.
    QSize room;
    // expandedTo takes the larger value in each dimension. For example, hints of 300x200 and
    // 250x260 give 300x260.
    for (QGroupBox* f : frIntro) room = room.expandedTo(f->sizeHint());
    for (QGroupBox* f : frIntro) {
        f->setMinimumSize(room);
        pages->addWidget(f, 0, 0);
        // Every page starts hidden, so VisiblePage returns -1 until the first Set_Buttons call.
        f->hide();
    }

    auto* root = new QHBoxLayout(this);
    root->addLayout(left);
    root->addLayout(pages, 1);
    // The window takes its layout's size and cannot be resized by the user.
    root->setSizeConstraint(QLayout::SetFixedSize);

    // Attached only after every page and widget exists, so any view call made through the cores
    // finds its controls.
    Online().SetView(this);
    Online().SetSocketControl(Winsock1.get());
    Characters().SetView(this);
    Characters().InstallReplies();
}

// Each link is cleared only if the core still points at this window or its socket. That way a
// newer window registered since this one closed is not cut off.
frmUpload::~frmUpload() {
    if (Online().View() == this) Online().SetView(nullptr);
    if (Online().Winsock1() == Winsock1.get()) Online().SetSocketControl(nullptr);
    if (Characters().View() == this) Characters().SetView(nullptr);
}

// Records the frame under its page index and names it "frIntro(n)". Calling it again for the same
// page replaces the stored pointer.
QGroupBox* frmUpload::Frame(int page, const QString& caption) {
    auto* f = new QGroupBox(caption, this);
    f->setObjectName(QStringLiteral("frIntro(%1)").arg(page));
    frIntro[page] = f;
    return f;
}

// Auto-default is off so focus alone never makes a button the Return target; SetDefault chooses it
// explicitly for each page. With no click action given, the button resolves its handler by name at
// click time. For example, "cmdSendMsg" does nothing until SetClickHandler("cmdSendMsg", ...) is
// called.
QPushButton* frmUpload::Button(const QString& name, const QString& caption, std::function<void()> click,
                               const QString& tip) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    if (!tip.isEmpty()) b->setToolTip(tip);
    if (!click)
        click = [name] {
            const auto it = ClickHandlers().find(name);
            if (it != ClickHandlers().end() && it->second) it->second();
        };
    // The slot uses this window as its context, so the connection ends when the window is deleted.
    connect(b, &QPushButton::clicked, this, [click = std::move(click)] { click(); });
    return b;
}

// Two layers guard the box: the event filter blocks typed keys, and the textEdited handler cleans
// pasted text. textEdited fires only on user edits, so the setText call inside the handler does
// not trigger it again.
void frmUpload::GuardBox(QLineEdit* box, bool ageBox) {
    box->installEventFilter(this);
    // Pasted text is held to the same rule as typed keys.
    connect(box, &QLineEdit::textEdited, this, [this, box, ageBox](const QString& text) {
        QString kept;
        // The age box keeps only digits and '.', while other boxes keep everything except '|'. For
        // example, pasting "2a5" into the age box leaves "25" with no message. Pasting "ab|c" into
        // another box leaves "abc" and prints the refusal.
        for (QChar c : text)
            if (ageBox ? (c.isDigit() || c == QLatin1Char('.')) : c != QLatin1Char('|')) kept += c;
        if (kept == text) return;
        box->setText(kept);
        if (text.contains(QLatin1Char('|'))) RefuseBar();
    });
}

void frmUpload::RefuseBar() { PrintStatus(kBarRefused, 0xFF); }

// Registers the box in txtInfo under its index, which is what Text() scans. Only index 5 gets the
// digits-only age rule.
QLineEdit* frmUpload::Box(int index, int maxLength, bool secret) {
    auto* box = new QLineEdit(this);
    box->setObjectName(InfoName(index));
    box->setMaxLength(maxLength);
    if (secret) box->setEchoMode(QLineEdit::Password);
    GuardBox(box, index == 5);
    txtInfo[index] = box;
    return box;
}

// Not stored in txtInfo; the caller keeps the pointer. Text() reaches it through its own name.
QLineEdit* frmUpload::SearchBox(const QString& name) {
    auto* box = new QLineEdit(this);
    box->setObjectName(name);
    box->setMaxLength(25);
    GuardBox(box, false);
    return box;
}

// Tab moves focus instead of inserting a tab. The event filter blocks a typed '|', and the
// contentsChange handler removes any '|' that arrives through a paste or other insert.
QPlainTextEdit* frmUpload::Bio(const QString& name) {
    auto* bio = new QPlainTextEdit(this);
    bio->setObjectName(name);
    bio->setFixedHeight(90);
    bio->setTabChangesFocus(true);
    bio->installEventFilter(this);
    formkit::LimitLength(bio, 1000);
    QTextDocument* doc = bio->document();
    connect(doc, &QTextDocument::contentsChange, this, [this, doc](int position, int, int added) {
        // Removing a character reports added as 0, so the removals below do not re-enter this
        // loop.
        if (added <= 0) return;
        bool removed = false;
        // Walks backwards through the inserted range so that removing one character does not shift
        // characters not yet checked. For example, "a|b|" inserted at position 10 (added 4) checks
        // 13 and removes it, then 12, then 11 and removes it, then 10.
        for (int i = position + added - 1; i >= position; --i) {
            if (doc->characterAt(i) != QLatin1Char('|')) continue;
            QTextCursor c(doc);
            c.setPosition(i);
            c.setPosition(i + 1, QTextCursor::KeepAnchor);
            c.removeSelectedText();
            removed = true;
        }
        if (removed) RefuseBar();
    });
    return bio;
}

namespace {
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets) {
    auto* row = new QHBoxLayout;
    for (QWidget* w : widgets) row->addWidget(w);
    return row;
}
QLabel* Caption(QWidget* parent, const QString& text, const QString& name = QString()) {
    auto* l = formkit::PlainLabel(name, text, parent);
    l->setWordWrap(true);
    return l;
}
}  // namespace

// Page 0. Login is the button Return presses on this page.
QGroupBox* frmUpload::BuildIntro() {
    auto* f = Frame(0, QStringLiteral("Internet Options"));
    auto* login = Button(QStringLiteral("cmdLogin"), QStringLiteral("Login"), [this] { cmdLogin_Click(); });
    auto* fresh = Button(QStringLiteral("cmdNew"), QStringLiteral("New User"), [this] { cmdNew_Click(); });
    auto* exit = Button(QStringLiteral("cmdExit"), QStringLiteral("Exit"), [this] { cmdExit_Click(); });
    auto* v = new QVBoxLayout(f);
    v->addWidget(Caption(this, kWelcome, QStringLiteral("lblWelcome")));
    v->addStretch(1);
    v->addLayout(Row({login, fresh, exit}));
    defaultButton_[0] = login;
    return f;
}

// The new-user and edit pages: the same form of boxes, tick box and bio.
struct AccountBox {
    // Used both as the key in txtInfo and as the number in the box's object name.
    int index;
    const char* label;
    // The maximum length passed to setMaxLength.
    int longest;
    bool secret;
};

// Lays out one label and box per grid row. It writes the created tick box and bio back through the
// form's out pointers, which is how chkView/txtBio or chkView2/txtBio2 get set. The footnote is
// added only when non-empty, and submit becomes the page's default button.
QGroupBox* frmUpload::BuildAccountForm(const AccountForm& form) {
    auto* f = Frame(form.page, form.caption);
    auto* grid = new QGridLayout;
    int row = 0;
    for (const AccountBox& b : form.boxes) {
        grid->addWidget(Caption(this, QString::fromLatin1(b.label)), row, 0);
        grid->addWidget(Box(b.index, b.longest, b.secret), row, 1);
        ++row;
    }
    *form.check = new QCheckBox(QStringLiteral("Check to Allow Others to view this Information"), this);
    (*form.check)->setObjectName(form.checkName);
    *form.bio = Bio(form.bioName);
    auto* v = new QVBoxLayout(f);
    v->addWidget(Caption(this, form.intro));
    v->addLayout(grid);
    v->addWidget(*form.check);
    v->addWidget(Caption(this, QStringLiteral("Personal Bio:")));
    v->addWidget(*form.bio);
    if (!form.footnote.isEmpty()) v->addWidget(Caption(this, form.footnote));
    v->addLayout(Row({form.submit, form.back}));
    defaultButton_[form.page] = form.submit;
    return f;
}

QGroupBox* frmUpload::BuildNewUser() {
    // Static because AccountForm holds only a reference to this vector.
    static const std::vector<AccountBox> boxes = {{0, "*User Name:", 25, false}, {1, "*Password:", 25, true},
                                                  {2, "*Verify Password:", 25, true}, {3, "Real Name:", 50, false},
                                                  {4, "*Email:", 50, false},          {5, "Age:", 3, false}};
    // Page 1, with boxes 0 to 5.
    QGroupBox* page = BuildAccountForm(
        {1, QStringLiteral("New User."),
         QStringLiteral("Please select a user name and password. You will use these to log on and upload characters "
                        "from now on. Write it down for future reference."),
         QStringLiteral("* indicates a required field."), boxes, &chkView, QStringLiteral("chkView"), &txtBio,
         QStringLiteral("txtBio"),
         Button(QStringLiteral("cmdSubmitNew"), QStringLiteral("Submit New User Information"),
                [this] { cmdSubmitNew_Click(); }),
         Button(QStringLiteral("cmdCloseNew"), QStringLiteral("Return to Main"), [this] { cmdCloseNew_Click(); })});
    // The tooltip states wire::kUserNameMax, while the box's own limit comes from the table above.
    txtInfo[0]->setToolTip(QStringLiteral("At most %1 characters.").arg(wire::kUserNameMax));
    return page;
}

// Page 2. User name is box 6 and password is box 7, each up to 50 characters.
QGroupBox* frmUpload::BuildLogin() {
    auto* f = Frame(2, QStringLiteral("Login"));
    auto* grid = new QGridLayout;
    grid->addWidget(Caption(this, QStringLiteral("User Name:")), 0, 0);
    grid->addWidget(Box(6, 50, false), 0, 1);
    grid->addWidget(Caption(this, QStringLiteral("Password:")), 1, 0);
    grid->addWidget(Box(7, 50, true), 1, 1);
    auto* submit = Button(QStringLiteral("cmdSubmitLogin"), QStringLiteral("Submit"),
                          [this] { cmdSubmitLogin_Click(); });
    auto* cancel = Button(QStringLiteral("cmdCloseLogin"), QStringLiteral("Cancel"),
                          [this] { cmdCloseLogin_Click(); });
    auto* v = new QVBoxLayout(f);
    v->addWidget(Caption(this, QStringLiteral("Enter user name and password.")));
    v->addLayout(grid);
    v->addStretch(1);
    v->addLayout(Row({submit, cancel}));
    defaultButton_[2] = submit;
    return f;
}

// Page 3. Buttons built with {} ("cmdSendMsg", "Command1") resolve through the click-handler map.
// Character buttons call Characters() directly and do not need this window. The group lambda makes
// a titled box of stacked buttons.
QGroupBox* frmUpload::BuildMainOptions() {
    auto* f = Frame(3, QStringLiteral("Main Options"));
    txtCharacterName = new FitLabel(QStringLiteral("txtCharacterName"), QString(), this, true);
    txtCharacterName->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto group = [this](const QString& caption, std::initializer_list<QPushButton*> buttons) {
        auto* g = new QGroupBox(caption, this);
        auto* v = new QVBoxLayout(g);
        for (QPushButton* b : buttons) v->addWidget(b);
        return g;
    };
    auto* user = group(
        QStringLiteral("User Options:"),
        {Button(QStringLiteral("cmdViewUserInfo"), QStringLiteral("View User Info"), [] { Characters().cmdViewUserInfo_Click(); }),
         Button(QStringLiteral("cmdEditUser"), QStringLiteral("Reenter User Info"), [this] { cmdEditUser_Click(); }),
         Button(QStringLiteral("cmdSendMsg"), QStringLiteral("Send User a Message"), {}),
         Button(QStringLiteral("cmdViewUsers"), QStringLiteral("View Current Players Online"),
                [this] { cmdViewUsers_Click(); }, QStringLiteral("Search for User by name or currently online."))});
    auto* players = group(
        QStringLiteral("Character/Player Options"),
        {Button(QStringLiteral("cmdTopPlayers"), QStringLiteral("View 50 Top Players"), [] { Characters().cmdTopPlayers_Click(); },
                QStringLiteral("This will bring up the top 50 Non Hardcore players in the online database.")),
         Button(QStringLiteral("cmdTopHC"), QStringLiteral("View 50 Top HardCore Players"), [] { Characters().cmdTopHC_Click(); },
                QStringLiteral("This will bring up the top 50 Hardcore players in the online database.")),
         Button(QStringLiteral("cmdPlayerView"), QStringLiteral("Search Player Info"), [] { Characters().cmdPlayerView_Click(); },
                QStringLiteral("Search for players by name.")),
         Button(QStringLiteral("cmdUpload"), QStringLiteral("Upload/Update Character"), [] { Characters().cmdUpload_Click(); },
                QStringLiteral("Select this to upload character information if the currently loaded character is not "
                               "already uploaded. It will automatically update your character information if they are "
                               "already uploaded.")),
         Button(QStringLiteral("cmdTransfer"), QStringLiteral("Upload for Transfer"), [] { Characters().cmdTransfer_Click(); },
                QStringLiteral("Your character will be deleted locally and uploaded to the online databse. I can then "
                               "be recovered at another location.")),
         Button(QStringLiteral("cmdRetrieve"), QStringLiteral("Retrieve Uploaded Player"), [] { Characters().cmdRetrieve_Click(); },
                QStringLiteral("This will return your characters which have been uploaded into the online "
                               "database."))});
    auto* interactive =
        group(QStringLiteral("Interactive Options:"),
              {Button(QStringLiteral("Command1"), QStringLiteral("Chatrooms"), {}),
               Button(QStringLiteral("cmdShop"), QStringLiteral("Online Trade Arena"), [] { Characters().cmdShop_Click(); })});
    auto* logoff = Button(QStringLiteral("cmdLogOff"), QStringLiteral("Log Off"), [this] { cmdLogOff_Click(); });
    auto* grid = new QGridLayout(f);
    grid->addWidget(Caption(this, QStringLiteral("Character:")), 0, 0);
    grid->addWidget(txtCharacterName, 0, 1);
    grid->addWidget(user, 1, 0);
    // The character group spans rows 1 and 2 of column 1.
    grid->addWidget(players, 1, 1, 2, 1);
    grid->addWidget(interactive, 2, 0);
    grid->addWidget(logoff, 3, 0, 1, 2);
    grid->setRowStretch(1, 1);
    grid->setRowStretch(2, 1);
    // Log Off is this page's Return target.
    defaultButton_[3] = logoff;
    return f;
}

// Page 4, with boxes 31 to 36.
QGroupBox* frmUpload::BuildEditUser() {
    static const std::vector<AccountBox> boxes = {{31, "Old Password:", 25, true}, {32, "New Password:", 25, true},
                                                  {33, "Verify Password:", 25, true}, {34, "Real Name:", 50, false},
                                                  {35, "Email:", 50, false},          {36, "Age:", 3, false}};
    return BuildAccountForm(
        {4, QStringLiteral("Edit User"),
         QStringLiteral("Enter your password, it is required to modify any information. Then enter the information "
                        "that you wish to change. Leave areas you do not wish to change blank. Password wont be "
                        "changed is less then 5 characters."),
         QString(), boxes, &chkView2, QStringLiteral("chkView2"), &txtBio2, QStringLiteral("txtBio2"),
         Button(QStringLiteral("cmdSubmitEdit"), QStringLiteral("Edit User Information"),
                [this] { cmdSubmitEdit_Click(); }),
         Button(QStringLiteral("cmdCloseEdit"), QStringLiteral("Cancel"), [this] { cmdCloseEdit_Click(); })});
}

// Page 6. The search button is the Return target, so Enter in the search box starts a search.
QGroupBox* frmUpload::BuildPlayers() {
    auto* f = Frame(6, QStringLiteral("View Players for User"));
    lstPlayers = new QListWidget(this);
    lstPlayers->setObjectName(QStringLiteral("lstPlayers"));
    txtSearchPlayer = SearchBox(QStringLiteral("txtSearchPlayer"));
    auto* search = Button(QStringLiteral("cmSearchPlayer"), QStringLiteral("Begin Search"), [] { Characters().cmSearchPlayer_Click(); });
    auto* v = new QVBoxLayout(f);
    v->addWidget(lstPlayers, 1);
    v->addWidget(Caption(this, QStringLiteral("Type Player Name Here to Search:")));
    v->addLayout(Row({txtSearchPlayer, search}));
    v->addLayout(Row({Button(QStringLiteral("cmdViewPlayer"), QStringLiteral("View Player Info"), [] { Characters().cmdViewPlayer_Click(); }),
                      Button(QStringLiteral("cmdRemovePlayer"), QStringLiteral("Remove Player"), [] { Characters().cmdRemovePlayer_Click(); }),
                      Button(QStringLiteral("cmdCloseView"), QStringLiteral("Return to Main"),
                             [this] { cmdCloseView_Click(); })}));
    defaultButton_[6] = search;
    return f;
}

// Page 7. "cmdSend" resolves through the click-handler map.
QGroupBox* frmUpload::BuildUsers() {
    auto* f = Frame(7, QStringLiteral("View Users"));
    lstUsers = new QListWidget(this);
    lstUsers->setObjectName(QStringLiteral("lstUsers"));
    txtSearchUser = SearchBox(QStringLiteral("txtSearchUser"));
    auto* search = Button(QStringLiteral("cmdSearchUser"), QStringLiteral("Begin Search"), [] { Characters().cmdSearchUser_Click(); });
    auto* v = new QVBoxLayout(f);
    v->addWidget(lstUsers, 1);
    v->addWidget(Caption(this, QStringLiteral("Type User Name Here to Search:")));
    v->addLayout(Row({txtSearchUser, search}));
    v->addLayout(Row({Button(QStringLiteral("cmdUsersOnline"), QStringLiteral("View Users Online"), [] { Characters().cmdUsersOnline_Click(); }),
                      Button(QStringLiteral("cmdViewUser"), QStringLiteral("View User Info"), [] { Characters().cmdViewUser_Click(); }),
                      Button(QStringLiteral("cmdSend"), QStringLiteral("Send User Message"), {})}));
    v->addWidget(Button(QStringLiteral("Command5"), QStringLiteral("Return to Main"), [this] { Command5_Click(); }));
    defaultButton_[7] = search;
    return f;
}

// --- IUploadView ---------------------------------------------------------------

void frmUpload::PrintStatus(const QString& text, Int32 color) { onlinewidgets::AppendStatus(lblStatus, text, color); }

// Clears the old default first so at most one button carries the flag. default_ is what
// keyPressEvent clicks. A null argument leaves no default.
void frmUpload::SetDefault(QPushButton* b) {
    if (default_) default_->setDefault(false);
    default_ = b;
    if (b) b->setDefault(true);
}

// Pages outside 0..7 are ignored. For page 5 nothing is shown here: the window hides and calls the
// opener, and shows itself again if the opener returns null. With no opener installed, nothing
// changes. For any other page, that page's inputs are cleared first, then only its frame is shown
// and its default button set.
void frmUpload::Set_Buttons(Int16 page) {
    if (page < 0 || page > 7) return;
    if (page == 5) {
        if (!TradeOpener()) return;  // nothing installed (tests): nothing opens
        hide();
        // When the opener returns a window, this one stays hidden.
        if (QWidget* trade = TradeOpener()(); !trade) show();
        return;
    }
    switch (page) {
    case 0:
        for (int i = 0; i <= 5; ++i) txtInfo[i]->clear();
        txtBio->clear();
        chkView->setChecked(false);
        break;
    case 2:
        txtInfo[6]->clear();
        txtInfo[7]->clear();
        break;
    case 3:
        // Logged in to settle a waiting character, none is loaded.
        txtCharacterName->setText(CurrentPlayer()->PlayerNum() == -1 ? QStringLiteral("No Character")
                                                                      : CurrentPlayer()->PlayerName());
        break;
    case 4:
        for (int i = 31; i <= 36; ++i) txtInfo[i]->clear();
        txtBio2->clear();
        chkView2->setChecked(false);
        break;
    case 6:
        lstPlayers->clear();
        txtSearchPlayer->clear();
        break;
    case 7:
        lstUsers->clear();
        txtSearchUser->clear();
        break;
    default: break;
    }
    // Index 5 is skipped, so its empty frame stays hidden.
    for (int i = 0; i < 8; ++i)
        if (i != 5) frIntro[i]->setVisible(i == page);
    SetDefault(defaultButton_[page]);
    // After clearing, the cursor starts in the user-name box.
    if (page == 2) txtInfo[6]->setFocus();
}

// Uses isHidden rather than isVisible, so the answer still holds while the whole window is hidden,
// for example after handing off to the trade window. Returns the first page not hidden, or -1 if
// none is showing.
Int16 frmUpload::VisiblePage() const {
    for (int i = 0; i < 8; ++i)
        if (i != 5 && !frIntro[i]->isHidden()) return static_cast<Int16>(i);
    return -1;
}

// Checks the fixed names first, then scans txtInfo. For example, "txtInfo(35)" returns the edit
// page's email box. Any unknown name gives an empty string.
QString frmUpload::Text(const QString& control) const {
    if (control == QLatin1String("txtBio")) return txtBio->toPlainText();
    if (control == QLatin1String("txtBio2")) return txtBio2->toPlainText();
    if (control == QLatin1String("txtSearchPlayer")) return txtSearchPlayer->text();
    if (control == QLatin1String("txtSearchUser")) return txtSearchUser->text();
    for (const auto& [index, box] : txtInfo)
        if (control == InfoName(index)) return box->text();
    return QString();
}

// Any other name reads as unticked.
bool frmUpload::Checked(const QString& control) const {
    if (control == QLatin1String("chkView")) return chkView->isChecked();
    if (control == QLatin1String("chkView2")) return chkView2->isChecked();
    return false;
}

// Enables or disables pages 1 to 7. The intro page stays usable, and visibility is unchanged.
void frmUpload::Lock_Frame(bool locked) {
    for (int i = 1; i < 8; ++i) frIntro[i]->setEnabled(!locked);
}

// Closes every top-level window carrying each listed name, once Is_Form_Loaded reports it as
// loaded. close() runs each window's own close handling.
void frmUpload::Unload_Online_Forms() {
    for (const char* name : {"frmUserRecord", "frmSendMsg", "frmPlayerRecord", "frmViewChat", "frmChatRoom", "frmTrade"}) {
        const QString n = QString::fromLatin1(name);
        if (!mdlPublic::Is_Form_Loaded(n)) continue;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == n) w->close();
    }
}

// --- ICharactersView ------------------------------------------------------------

QListWidget* frmUpload::List(const QString& name) const {
    // Other names give null, and every list method below checks for it. Unknown lists therefore do
    // nothing and read as 0, -1 or empty.
    if (name == QLatin1String("lstPlayers")) return lstPlayers;
    if (name == QLatin1String("lstUsers")) return lstUsers;
    return nullptr;
}

void frmUpload::ClearList(const QString& list) {
    if (QListWidget* l = List(list)) l->clear();
}
void frmUpload::AddListEntry(const QString& list, const QString& text, Int32 itemData) {
    if (QListWidget* l = List(list)) mdlPublic::AddItem(l, text, itemData);
}
int frmUpload::ListCount(const QString& list) const {
    QListWidget* l = List(list);
    return l ? l->count() : 0;
}
int frmUpload::ListIndex(const QString& list) const {
    QListWidget* l = List(list);
    // A list can have a current item with no selection, for example after RemoveListEntry. That
    // case counts as nothing chosen.
    if (!l || !l->currentItem() || !l->currentItem()->isSelected()) return -1;
    return l->currentRow();
}
void frmUpload::SetListIndex(const QString& list, int index) {
    if (QListWidget* l = List(list)) l->setCurrentRow(index);
}
QString frmUpload::ListText(const QString& list, int index) const {
    QListWidget* l = List(list);
    return l && l->item(index) ? l->item(index)->text() : QString();
}
Int32 frmUpload::ListData(const QString& list, int index) const {
    QListWidget* l = List(list);
    return l && l->item(index) ? mdlPublic::ItemData(l->item(index)) : 0;
}
void frmUpload::RemoveListEntry(const QString& list, int index) {
    QListWidget* l = List(list);
    if (!l) return;
    // No neighbour takes the removed entry's selection.
    const bool wasCurrent = l->currentRow() == index;
    // takeItem returns null for an out-of-range index, and deleting null does nothing.
    delete l->takeItem(index);
    if (wasCurrent) {
        // Clearing both the current row and the selection makes ListIndex report -1 afterwards.
        l->setCurrentRow(-1);
        l->clearSelection();
    }
}
// Sets the title of page 6.
void frmUpload::SetPlayersCaption(const QString& caption) { frIntro[6]->setTitle(caption); }
// The record window is created on demand through its Instance().
void frmUpload::ShowPlayerRecord(const PlayerRecordText& record) { frmPlayerRecord::Instance()->Fill(record); }
void frmUpload::ShowUserRecord(const UserRecordText& record) { frmUserRecord::Instance()->Fill(record); }

// The main window is shown and unloaded first, then this window closes. Closing runs closeEvent,
// which detaches the online core.
void frmUpload::Return_To_Main_Menu() {
    frmMain::Instance()->Show();
    frmMain::Instance()->cmdUnload_Click();
    close();
}

// --- events ------------------------------------------------------------------

void frmUpload::cmdSubmitLogin_Click() { Online().cmdSubmitLogin_Click(); }
// These forward to the online core, which holds the rules and calls back through the view methods
// above.
void frmUpload::cmdSubmitNew_Click() { Online().cmdSubmitNew_Click(); }
void frmUpload::cmdCloseLogin_Click() { Online().cmdCloseLogin_Click(); }
void frmUpload::cmdLogOff_Click() { Online().cmdLogOff_Click(); }
void frmUpload::cmdSubmitEdit_Click() { Online().cmdSubmitEdit_Click(); }
void frmUpload::Disconnect() { Online().Disconnect(); }
void frmUpload::Winsock1_Close() { Online().Winsock1_Close(); }

// Disconnects first if a connection is open. Set_Buttons(2) clears and focuses the user-name box,
// so the name must be filled in and focus moved to the password after it.
void frmUpload::LogInAs(const QString& user) {
    if (Online().Is_Connected()) Online().Disconnect();
    Set_Buttons(2);
    txtInfo[6]->setText(user);
    txtInfo[7]->setFocus();
    PrintStatus(QStringLiteral("Log in as %1 to settle the characters that wait for the online server.").arg(user),
                online::White);
}

// A modal dialog on the stack, parented to this window; it is destroyed when RunModal returns.
void frmUpload::cmdUserOptions_Click() {
    frmUserOptions options(this);
    formkit::RunModal(options);
}

void frmUpload::closeEvent(QCloseEvent* e) {
    // The flag keeps the unload from running twice if close is called again before the window is
    // deleted.
    if (!unloading_) {
        unloading_ = true;
        Online().Form_Unload();
        Online().SetSocketControl(nullptr);
        Online().SetView(nullptr);
        // Opened again before this one is gone, the window is a new one.
        if (g_window == this) g_window = nullptr;
        frmMain::Instance()->Show();
    }
    // The close is always accepted, so the window is always deleted.
    e->accept();
}

// Return or Enter clicks the page default only when it is visible and enabled. On a page locked by
// Lock_Frame, the key falls through to normal handling.
void frmUpload::keyPressEvent(QKeyEvent* e) {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && default_ && default_->isVisible() &&
        default_->isEnabled()) {
        default_->click();
        return;
    }
    QWidget::keyPressEvent(e);
}

// Watches every guarded box and both bios.
bool frmUpload::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::FocusIn) {
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            QMetaObject::invokeMethod(box, &QLineEdit::selectAll, Qt::QueuedConnection);
    } else if (e->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent*>(e)->text();
        // A typed '|' is swallowed in any watched box or bio, and the refusal is printed.
        if (typed == QLatin1String("|")) {
            RefuseBar();
            return true;
        }
        // In the new-user age box, a printable key other than a digit or '.' is swallowed. Keys
        // with no printable text, such as Backspace, pass through.
        if (watched == txtInfo[5] && !typed.isEmpty() && typed[0].isPrint() && !typed[0].isDigit() &&
            typed != QLatin1String("."))
            return true;
    }
    return QWidget::eventFilter(watched, e);
}
