/*
 * Builds and fills the two record windows, each kept as a single instance in a QPointer that reads
 * null once the window is deleted on close. A constructor lays out captioned labels and registers
 * each value label in labels_ under its object name. Fill copies the record's name and text pairs
 * into those labels, fills the text box and list, and then shows the window. Show centers a window
 * only when it was hidden, so refilling an open window leaves it where the user put it. The
 * buttons hand the shown user name or the chosen player number to Characters().
 */
#include "online/frmrecords.h"

#include "shell/formkit.h"
#include "shell/listhelpers.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Null until Instance builds the window, and null again once WA_DeleteOnClose deletes it, so
// Exists is false after a close and the next Instance builds a fresh window.
QPointer<frmPlayerRecord> g_player;
QPointer<frmUserRecord> g_user;

// With WA_DeleteOnClose a close destroys the window and every label in it, so no record's values
// outlive the window that showed them.
void RecordWindowStyle(QWidget* w, const QString& name, const QString& caption) {
    w->setObjectName(name);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(caption);
    // Fixed single border, no maximise button, not in the task bar.
    w->setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                      Qt::WindowCloseButtonHint);
}

// The box is 70 pixels high and its scroll bar stays on even for short text, so the text area
// keeps one width whether or not the text overflows.
QPlainTextEdit* ReadOnlyText(QWidget* parent, const QString& name) {
    auto* t = new QPlainTextEdit(parent);
    t->setObjectName(name);
    t->setReadOnly(true);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    t->setFixedHeight(70);
    return t;
}

// The layout is activated first so the fixed size is known before centering. An already visible
// window is only raised and activated, never moved.
void Show(QWidget* w) {
    if (!w->isVisible()) {
        if (w->layout()) w->layout()->activate();
        formkit::CenterOnScreen(w);
    }
    w->show();
    w->raise();
    w->activateWindow();
}

// A name in texts with no matching label is skipped, and labels not named keep their earlier text,
// so a record carrying only some names updates only those labels.
void FillLabels(std::map<QString, QLabel*>& labels, const std::vector<std::pair<QString, QString>>& texts) {
    for (const auto& [name, text] : texts) {
        const auto it = labels.find(name);
        if (it != labels.end()) it->second->setText(text);
    }
}

// Enter presses the window's default button.
bool DefaultOnEnter(QKeyEvent* e, QPushButton* button) {
    // Any other key returns false so the caller passes it on to QWidget; Enter and Return are
    // consumed once the click has run.
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) return false;
    button->click();
    return true;
}

// Rows of caption and label pairs in a grid, two pairs per row.
void Pairs(QGridLayout* g, QWidget* parent, const std::vector<std::pair<const char*, QLabel*>>& pairs, int perRow = 2) {
    // Pair i goes to row i / perRow, with its caption in column 2*(i % perRow) and its label one
    // column to the right. With perRow 2, the fourth pair (i = 3) lands in row 1, columns 2 and 3;
    // with perRow 1, each pair gets its own row in columns 0 and 1.
    int i = 0;
    for (const auto& [caption, label] : pairs) {
        g->addWidget(new QLabel(QString::fromLatin1(caption), parent), i / perRow, 2 * (i % perRow));
        g->addWidget(label, i / perRow, 2 * (i % perRow) + 1);
        ++i;
    }
}
}  // namespace

// --- the player record -----------------------------------------------------------

frmPlayerRecord* frmPlayerRecord::Instance() {
    // The constructor builds the window without showing it; Fill is what shows it.
    if (!g_player) g_player = new frmPlayerRecord;
    return g_player;
}
bool frmPlayerRecord::Exists() { return !g_player.isNull(); }

// The label gets a minimum width of 60 and is stored in labels_ under its object name, the key
// that FillLabels and cmdViewUser_Click look it up by; it is bordered unless bordered is false.
QLabel* frmPlayerRecord::L(const QString& name, bool bordered) {
    // Every value of the record is the server's; a name of any length is
    // cut to the room its column has.
    QLabel* l = new FitLabel(name, QString(), this, bordered);
    l->setMinimumWidth(60);
    labels_[name] = l;
    return l;
}

frmPlayerRecord::frmPlayerRecord() {
    RecordWindowStyle(this, QStringLiteral("frmPlayerRecord"), QStringLiteral("Player Record"));
    auto* top = new QGridLayout;
    Pairs(top, this,
          {{"Player Name:", L(QStringLiteral("lblName"))},
           {"Race:", L(QStringLiteral("lblRace"))},
           {"Gender:", L(QStringLiteral("lblGender"))},
           {"Time Played:", L(QStringLiteral("lblTimePlayed"))}});
    // The four pairs above fill rows 0 and 1 of top, so this unbordered label takes the whole of
    // row 2, across all four columns.
    QLabel* hardcore = L(QStringLiteral("lblHardcore"), false);
    hardcore->setFont(formkit::Font(QStringLiteral("Arial"), 14.25));
    formkit::SetForeColor(hardcore, 0x0000FF);
    top->addWidget(hardcore, 2, 0, 1, 4);
    txtDesc = ReadOnlyText(this, QStringLiteral("txtDesc"));

    auto frame = [this](const QString& caption, const std::vector<std::pair<const char*, QLabel*>>& pairs) {
        auto* f = new QGroupBox(caption, this);
        Pairs(new QGridLayout(f), this, pairs);
        return f;
    };
    // Current and maximum share one grid cell with a slash between them; zero margins keep the
    // pair in line with the single labels in the neighbouring cells.
    auto* hpRow = new QWidget(this);
    {
        auto* h = new QHBoxLayout(hpRow);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(L(QStringLiteral("lblHP")));
        h->addWidget(new QLabel(QStringLiteral("/"), this));
        h->addWidget(L(QStringLiteral("lblHPMax")));
    }
    auto* manaRow = new QWidget(this);
    {
        auto* h = new QHBoxLayout(manaRow);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(L(QStringLiteral("lblMana")));
        h->addWidget(new QLabel(QStringLiteral("/"), this));
        h->addWidget(L(QStringLiteral("lblManaMax")));
    }
    auto* stats = new QGroupBox(QStringLiteral("Player Stats"), this);
    {
        auto* g = new QGridLayout(stats);
        g->addWidget(new QLabel(QStringLiteral("Hit Points:"), this), 0, 0);
        g->addWidget(hpRow, 0, 1);
        g->addWidget(new QLabel(QStringLiteral("Mana:"), this), 0, 2);
        g->addWidget(manaRow, 0, 3);
        // This nested grid spans all four columns of row 1, so the nine pairs sit two to a row, in
        // rows 0 to 4, under the hit point and mana row.
        auto* rest = new QGridLayout;
        Pairs(rest, this,
              {{"Spell Energy:", L(QStringLiteral("lblSpellEnergy"))},
               {"Strength:", L(QStringLiteral("lblStr"))},
               {"Wisdom:", L(QStringLiteral("lblWis"))},
               {"Constitution:", L(QStringLiteral("lblCon"))},
               {"Dexterity:", L(QStringLiteral("lblDex"))},
               {"Intelligence:", L(QStringLiteral("lblInt"))},
               {"Level:", L(QStringLiteral("lblLevel"))},
               {"Experience:", L(QStringLiteral("lblExp"))},
               {"Guild Experience:", L(QStringLiteral("lblGuildExp"))}});
        g->addLayout(rest, 1, 0, 1, 4);
    }
    auto* playing = frame(QStringLiteral("Playing Statstics"), {{"Donations:", L(QStringLiteral("lblDonations"))},
                                                                 {"Kills:", L(QStringLiteral("lblKills"))},
                                                                 {"Deaths:", L(QStringLiteral("lblDeaths"))},
                                                                 {"Last Updated:", L(QStringLiteral("lblUpdated"))},
                                                                 {"Ranking:", L(QStringLiteral("lblRanking"))},
                                                                 {"Gold:", L(QStringLiteral("lblGold"))},
                                                                 {"Gold in Bank:", L(QStringLiteral("lblBankGold"))}});
    // The pairs alternate so that, two to a row, each mantra (even index) falls in columns 0 and 1
    // and each skill (odd index) sits beside it in columns 2 and 3.
    auto* skills = frame(QStringLiteral("Skills and Mantras"),
                         {{"Mantra of Healing", L(QStringLiteral("lblMantra1"))},
                          {"Dodge:", L(QStringLiteral("lblDodge"))},
                          {"Mantra of Attack", L(QStringLiteral("lblMantra2"))},
                          {"Parry:", L(QStringLiteral("lblParry"))},
                          {"Mantra of Defense", L(QStringLiteral("lblMantra3"))},
                          {"Critical Strike:", L(QStringLiteral("lblCriticalStrike"))},
                          {"Mantra of Berserking", L(QStringLiteral("lblMantra4"))},
                          {"Iron Skin:", L(QStringLiteral("lblIronSkin"))},
                          {"Mantra of Speed", L(QStringLiteral("lblMantra5"))},
                          {"Iron Breaker:", L(QStringLiteral("lblIronBreaker"))}});
    cmdViewUser = new QPushButton(QStringLiteral("View User"), this);
    cmdViewUser->setObjectName(QStringLiteral("cmdViewUser"));
    // Enter reaches this button through keyPressEvent and DefaultOnEnter.
    cmdViewUser->setDefault(true);
    connect(cmdViewUser, &QPushButton::clicked, this, [this] { cmdViewUser_Click(); });
    lstInv = new QListWidget(this);
    lstInv->setObjectName(QStringLiteral("lstInv"));
    // Sorting is on, so the inventory shows in text order whatever order the record lists it in.
    lstInv->setSortingEnabled(true);
    lstInv->setMinimumHeight(120);

    auto* userRow = new QHBoxLayout;
    userRow->addWidget(new QLabel(QStringLiteral("User:"), this));
    userRow->addWidget(L(QStringLiteral("lblUser")), 1);
    userRow->addWidget(cmdViewUser);

    auto* left = new QVBoxLayout;
    left->addLayout(top);
    left->addWidget(new QLabel(QStringLiteral("Player Description:"), this));
    left->addWidget(txtDesc);
    left->addWidget(stats);
    left->addWidget(playing);
    auto* right = new QVBoxLayout;
    right->addWidget(skills);
    right->addLayout(userRow);
    right->addWidget(new QLabel(QStringLiteral("Inventory:"), this));
    right->addWidget(lstInv, 1);
    auto* root = new QHBoxLayout(this);
    root->addLayout(left);
    root->addLayout(right);
    // The window takes the layout's size and cannot be resized, which gives Show a final size to
    // center.
    root->setSizeConstraint(QLayout::SetFixedSize);
}

void frmPlayerRecord::Fill(const PlayerRecordText& record) {
    // Labels, description and inventory are all replaced before Show, so the window appears with
    // the new record already in place.
    FillLabels(labels_, record.labels);
    txtDesc->setPlainText(record.desc);
    lstInv->clear();
    for (const QString& item : record.inventory) lstInv->addItem(item);
    // Show activates the layout of a hidden window, so the width() read just after this is the
    // laid-out fixed width that the caption is fitted to.
    Show(this);
    // Laid out: the caption names the player as far as the title bar holds.
    setWindowTitle(formkit::FitTitle(record.caption, width()));
}

// The user name is read back from the lblUser label that L registered in the constructor, so
// operator[] finds an existing entry.
void frmPlayerRecord::cmdViewUser_Click() { Characters().Record_View_User(labels_[QStringLiteral("lblUser")]->text()); }

void frmPlayerRecord::keyPressEvent(QKeyEvent* e) {
    // Enter anywhere in the window presses View User.
    if (!DefaultOnEnter(e, cmdViewUser)) QWidget::keyPressEvent(e);
}

// --- the user record -------------------------------------------------------------

frmUserRecord* frmUserRecord::Instance() {
    if (!g_user) g_user = new frmUserRecord;
    return g_user;
}
bool frmUserRecord::Exists() { return !g_user.isNull(); }

frmUserRecord::frmUserRecord() {
    RecordWindowStyle(this, QStringLiteral("frmUserRecord"), QStringLiteral("ViewUser"));
    auto* frame = new QGroupBox(QStringLiteral("User Info"), this);
    // These value labels are always bordered and at least 160 wide, and each is stored in labels_
    // under its object name for FillLabels.
    auto label = [this](const char* name) {
        QLabel* l = new FitLabel(QString::fromLatin1(name), QString(), this, true);
        l->setMinimumWidth(160);
        labels_[QString::fromLatin1(name)] = l;
        return l;
    };
    auto* grid = new QGridLayout;
    // perRow is 1, so the five pairs stack in rows 0 to 4, with the caption in column 0 and the
    // value in column 1.
    Pairs(grid, this,
          {{"User Name:", label("lblUser")},
           {"Real Name:", label("lblName")},
           {"Email:", label("lblEmail")},
           {"Age:", label("lblAge")},
           {"Last Login:", label("lblLogin")}},
          1);
    txtBio = ReadOnlyText(this, QStringLiteral("txtBio"));
    // Unlike lstInv this list is not sorted, so players appear in the order the record gives them.
    lstPlayers = new QListWidget(this);
    lstPlayers->setObjectName(QStringLiteral("lstPlayers"));
    cmdViewPlayer = new QPushButton(QStringLiteral("View Player"), this);
    cmdViewPlayer->setObjectName(QStringLiteral("cmdViewPlayer"));
    cmdViewPlayer->setDefault(true);
    connect(cmdViewPlayer, &QPushButton::clicked, this, [this] { cmdViewPlayer_Click(); });
    auto* v = new QVBoxLayout(frame);
    v->addLayout(grid);
    v->addWidget(new QLabel(QStringLiteral("Bio:"), this));
    v->addWidget(txtBio);
    v->addWidget(new QLabel(QStringLiteral("Players Owned By User:"), this));
    v->addWidget(lstPlayers);
    v->addWidget(cmdViewPlayer);
    auto* root = new QVBoxLayout(this);
    root->addWidget(frame);
    root->setSizeConstraint(QLayout::SetFixedSize);
}

void frmUserRecord::Fill(const UserRecordText& record) {
    FillLabels(labels_, record.labels);
    txtBio->setPlainText(record.bio);
    // When fillList is false, the players list keeps its rows, current row and selection; only the
    // labels and the bio change.
    if (record.fillList) {
        lstPlayers->clear();
        for (const auto& [text, id] : record.players) mdlPublic::AddItem(lstPlayers, text, id);
        // No row is current after a refill, so View Player sends no player until the user picks
        // one.
        lstPlayers->setCurrentRow(-1);
    }
    Show(this);
}

void frmUserRecord::cmdViewPlayer_Click() {
    // A current item counts only when it is also selected; otherwise the core receives
    // std::nullopt instead of a number.
    QListWidgetItem* item = lstPlayers->currentItem();
    Characters().Record_View_Player(item && item->isSelected() ? std::optional<Int32>(mdlPublic::ItemData(item))
                                                               : std::nullopt);
}

void frmUserRecord::keyPressEvent(QKeyEvent* e) {
    if (!DefaultOnEnter(e, cmdViewPlayer)) QWidget::keyPressEvent(e);
}
