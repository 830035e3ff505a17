/*
 * The main menu, kept as one window behind a guarded pointer: Instance() builds it on demand, and
 * Destroy() lets it go so that the next request builds it afresh. Construction lays out the logo,
 * the character panel and the button row, then disables the character buttons and fills the
 * dungeon list. Every show or activation runs Form_Activate, which rereads the shared current
 * player, refreshes the panel and the buttons, and reruns the dungeon choice so that
 * CurrentDungeon and its description stay current. A player number of -1 marks "no character"
 * throughout, and each button runs its handler through a member-function pointer.
 */
#include "shell/frmmain.h"

#include "datastore/bmdb.h"
#include "model/globals.h"
#include "model/msgbox.h"
#include "model/player.h"
#include "shell/appversion.h"
#include "shell/artwork.h"
#include "shell/bgrcolor.h"
#include "shell/dungeonentry.h"
#include "shell/formkit.h"
#include "shell/frmabout.h"
#include "shell/frmchange.h"
#include "shell/frmcharacterload.h"
#include "shell/frmnewchar.h"
#include "shell/gameentry.h"
#include "shell/graphicalbutton.h"
#include "shell/helpviewer.h"
#include "shell/listhelpers.h"
#include "shell/mdlmain.h"
#include "shell/modalrun.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// A QPointer turns null when the menu is deleted, so Exists() reports false afterwards and
// Instance() builds a new menu.
QPointer<frmMain> g_main;

constexpr Int32 kBackColor = 0xE0E0E0;
constexpr Int32 kCaptionBack = 0xC0C0C0;
constexpr Int32 kValueBack = 0xFFFFFF;
constexpr Int32 kButtonFace = 0xFFC0C0;
constexpr Int32 kButtonPressed = 0xE0E0E0;
constexpr Int32 kBlack = 0x000000;
constexpr Int32 kGreen = 0x00FF00;
constexpr Int32 kRed = 0x0000FF;

const QString kSelectTitle = QStringLiteral("Select a dungeon");

// A statistic counts as boosted when the running bonus total holds a value
// above 0 for it; the sum of two 16-bit values is 16-bit.
void ShowStat(QLabel* label, Int16 base, Int16 bonus) {
    // Only a positive bonus is added and turns the text green: base 12 with bonus 3 shows 15 in
    // green; a bonus of 0 or -2 shows 12 in black.
    const bool boosted = bonus > 0;
    const Int16 shown = boosted ? num::Add16(base, bonus) : base;
    label->setText(QString::number(shown));
    formkit::SetForeColor(label, boosted ? kGreen : kBlack);
}

// For values that take no bonus; it sets the colour back to black so that a green left from an
// earlier character is cleared.
void ShowPlain(QLabel* label, qint64 value) {
    label->setText(QString::number(value));
    formkit::SetForeColor(label, kBlack);
}
}  // namespace

frmMain* frmMain::Instance() {
    // The first call runs the constructor, which already reads the dungeon list from GameDB.
    if (!g_main) g_main = new frmMain;
    return g_main;
}

bool frmMain::Exists() { return !g_main.isNull(); }

void frmMain::Destroy() {
    // A menu kept for a box still open goes after it (shell/modalrun.h);
    // whoever asks for the menu meanwhile gets a new one.
    formkit::ReleaseWindow(g_main);
}


frmMain::frmMain(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Welcome to Brindlemoor v") + appversion::Text());
    setWindowIcon(artwork::AppIcon());
    // The menu counts among the windows whose closing lets Qt quit the application once the last
    // of them is closed.
    setAttribute(Qt::WA_QuitOnClose, true);
    formkit::SetBackColor(this, kBackColor);
    formkit::SetForeColor(this, kBlack);

    Image1 = new ClickLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(artwork::Logo(QSize(560, 110)));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setCursor(Qt::WhatsThisCursor);
    connect(Image1, &ClickLabel::clicked, this, [this] { Image1_Click(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(Image1);
    layout->addWidget(BuildPanel());
    layout->addWidget(BuildButtons());
    // With a fixed-size constraint the window takes the layout's size and the user cannot resize
    // it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // This must follow BuildButtons, because disabling the character buttons dereferences them; it
    // must also come before adjustSize, so that the size takes in the filled dungeon list.
    Form_Load();
    adjustSize();
    formkit::CenterOnScreen(this);
}

QWidget* frmMain::BuildPanel() {
    auto* frame = new QGroupBox(QStringLiteral("Brindlemoor"), this);
    frame->setObjectName(QStringLiteral("frMain"));
    auto* grid = new QGridLayout(frame);
    grid->setHorizontalSpacing(8);

    grid->addWidget(new QLabel(QStringLiteral("Name:"), frame), 0, 0);
    // A name of any length, cut to the panel's width.
    txtName = new FitLabel(QStringLiteral("txtName"), QString(), frame, true);
    formkit::SetBackColor(txtName, kValueBack);
    grid->addWidget(txtName, 0, 1);

    grid->addWidget(new QLabel(QStringLiteral("Description:"), frame), 1, 0, Qt::AlignTop);
    txtDesc = new QPlainTextEdit(frame);
    txtDesc->setObjectName(QStringLiteral("txtDesc"));
    txtDesc->setReadOnly(true);
    txtDesc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtDesc->setFixedHeight(58);
    grid->addWidget(txtDesc, 1, 1);

    auto* stats = new QGroupBox(QStringLiteral("Base Statistics"), frame);
    stats->setObjectName(QStringLiteral("frStats"));
    auto* sg = new QGridLayout(stats);
    sg->setHorizontalSpacing(4);
    sg->setVerticalSpacing(3);
    // Grey caption labels with no object name; only the value labels below are named.
    auto caption = [stats](const QString& text) {
        auto* l = formkit::PlainLabel(QString(), text, stats, true);
        formkit::SetBackColor(l, kCaptionBack);
        l->setMinimumWidth(84);
        return l;
    };
    // White value labels, named after their fields; Show_Character_Stats fills them and clears
    // them.
    auto value = [stats](const char* name) {
        auto* l = formkit::PlainLabel(QString::fromLatin1(name), QString(), stats, true);
        formkit::SetBackColor(l, kValueBack);
        formkit::SetForeColor(l, kBlack);
        l->setMinimumWidth(56);
        return l;
    };
    txtstr = value("txtstr");
    txtWis = value("txtWis");
    txtInt = value("txtInt");
    txtCon = value("txtCon");
    txtDex = value("txtDex");
    txtGold = value("txtGold");
    txtArmor = value("txtArmor");
    txtLevel = value("txtLevel");
    txtExp = value("txtExp");
    txtHitPoints = value("txtHitPoints");
    txtHitpointsMax = value("txtHitpointsMax");
    txtMana = value("txtMana");
    txtManaMax = value("txtManaMax");
    txtDeaths = value("txtDeaths");

    const std::pair<const char*, QLabel*> left[] = {{"Strength:", txtstr},     {"Wisdom:", txtWis},
                                                    {"Intelligence:", txtInt}, {"Constitution:", txtCon},
                                                    {"Dex:", txtDex},          {"Gold:", txtGold}};
    // The left half uses columns 0 and 1, column 2 is an 18-pixel gap, and the right half uses
    // columns 3 to 5. Single values span 4–5, while hit points and mana put the current value in 4
    // and the maximum in 5.
    for (int i = 0; i < 6; ++i) {
        sg->addWidget(caption(QString::fromLatin1(left[i].first)), i, 0);
        sg->addWidget(left[i].second, i, 1);
    }
    sg->setColumnMinimumWidth(2, 18);
    const std::pair<const char*, QLabel*> right[] = {{"Armor:", txtArmor}, {"Level:", txtLevel},
                                                     {"Experience:", txtExp}};
    for (int i = 0; i < 3; ++i) {
        sg->addWidget(caption(QString::fromLatin1(right[i].first)), i, 3);
        sg->addWidget(right[i].second, i, 4, 1, 2);
    }
    sg->addWidget(caption(QStringLiteral("Hit Points:")), 3, 3);
    sg->addWidget(txtHitPoints, 3, 4);
    sg->addWidget(txtHitpointsMax, 3, 5);
    sg->addWidget(caption(QStringLiteral("Mana:")), 4, 3);
    sg->addWidget(txtMana, 4, 4);
    sg->addWidget(txtManaMax, 4, 5);
    sg->addWidget(caption(QStringLiteral("Deaths:")), 5, 3);
    sg->addWidget(txtDeaths, 5, 4, 1, 2);
    grid->addWidget(stats, 2, 0, 1, 2);

    grid->addWidget(new QLabel(QStringLiteral("Select Dungeon:"), frame), 3, 0, 1, 2);
    cmbDungeon = new QComboBox(frame);
    cmbDungeon->setObjectName(QStringLiteral("cmbDungeon"));
    cmbDungeon->setEditable(false);
    cmbDungeon->setToolTip(QStringLiteral("Select the Dungeon you wich to enter."));
    // currentIndexChanged also fires for changes made by code, which is why Load_Dungeon_List
    // blocks signals while it refills the list.
    connect(cmbDungeon, &QComboBox::currentIndexChanged, this, [this] { cmbDungeon_Click(); });
    grid->addWidget(cmbDungeon, 4, 0, 1, 2);

    txtDungeonDesc = new QPlainTextEdit(frame);
    txtDungeonDesc->setObjectName(QStringLiteral("txtDungeonDesc"));
    txtDungeonDesc->setReadOnly(true);
    txtDungeonDesc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtDungeonDesc->setFont(formkit::Font(QStringLiteral("Arial"), 8.25));
    txtDungeonDesc->setToolTip(QStringLiteral("Description of the dungeon you are about to enter."));
    txtDungeonDesc->setFixedHeight(72);
    grid->addWidget(txtDungeonDesc, 5, 0, 1, 2);

    lblHardcore = formkit::PlainLabel(QStringLiteral("lblHardcore"), QString(), frame, true);
    lblHardcore->setAlignment(Qt::AlignCenter);
    lblHardcore->setFont(formkit::Font(QStringLiteral("Arial"), 14.25));
    formkit::SetBackColor(lblHardcore, kBackColor);
    formkit::SetForeColor(lblHardcore, kRed);
    lblHardcore->setMinimumHeight(30);
    grid->addWidget(lblHardcore, 6, 0, 1, 2);
    return frame;
}

QWidget* frmMain::BuildButtons() {
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(3);
    // One row per button: the member to fill, the object name, the caption, the tooltip (nullptr
    // for none) and the handler. The loop creates the buttons in this order, from left to right.
    struct Def {
        GraphicalButton** slot;
        const char* name;
        const char* caption;
        const char* tip;
        void (frmMain::*click)();
    };
    const Def defs[] = {
        {&cmdCreate, "cmdCreate", "Create New Character", "Create a new adventurer.", &frmMain::cmdCreate_Click},
        {&cmdLoad, "cmdLoad", "Load Character", "Load or Delete a Character", &frmMain::cmdLoad_Click},
        {&cmdUnload, "cmdUnload", "Unload Character", "Unload Currently Selected Character.",
         &frmMain::cmdUnload_Click},
        {&cmdChange, "cmdChange", "Change Description", "Change your Characters Description",
         &frmMain::cmdChange_Click},
        {&cmdUpload, "cmdUpload", "Online Options", "Proceed to Online options.", &frmMain::cmdUpload_Click},
        {&cmdBegin, "cmdBegin", "Begin Adventure", "Start the Adventure in the currently selected Dungeon.",
         &frmMain::cmdBegin_Click},
        {&cmdHelp, "cmdHelp", " Help File", nullptr, &frmMain::cmdHelp_Click},
        {&cmdClose, "cmdClose", "Exit Game", "Exit program.", &frmMain::cmdClose_Click},
    };
    for (const Def& d : defs) {
        auto* b = new GraphicalButton(QString::fromLatin1(d.caption), row);
        b->setObjectName(QString::fromLatin1(d.name));
        if (d.tip) b->setToolTip(QString::fromLatin1(d.tip));
        b->setFont(formkit::Font(QStringLiteral("Arial"), 8.25));
        b->SetFaceColor(BgrColor(kButtonFace));
        b->SetPressedLook(BgrColor(kButtonPressed));
        b->setFixedSize(70, 42);
        // The handler is copied into the lambda because defs is local to this function and is gone
        // by the time a click arrives.
        const auto click = d.click;
        connect(b, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
        *d.slot = b;
        h->addWidget(b);
    }
    return row;
}

void frmMain::Form_Load() {
    Enable_Character_Buttons(false);
    Load_Dungeon_List();
}

void frmMain::Show() {
    // Read before show(), since show() itself makes the window visible.
    const bool wasVisible = isVisible();
    show();
    raise();
    activateWindow();
    // A window that is already showing gets no show event; refresh it all
    // the same, as becoming the active window again does.
    if (wasVisible) Form_Activate();
}

void frmMain::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    Form_Activate();
}

void frmMain::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // Activation changes arrive both on gaining and on losing focus; only gaining it refreshes the
    // menu.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) Form_Activate();
}

void frmMain::Form_Activate() {
    // A call made while one is already running returns at once. The Reset object clears the flag
    // however the function is left, including by an exception.
    if (activating_) return;
    activating_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{activating_};

    // The -1 player number means no character is loaded; the blank player's statistics are not
    // shown.
    if (CurrentPlayer()->PlayerNum() == -1) {
        txtName->setText(QStringLiteral("No Character"));
        Enable_Character_Buttons(false);
    } else {
        Show_Character_Stats();
        Enable_Character_Buttons(true);
    }
    // Rerun so that CurrentDungeon is set and the "cannot enter" note matches the character now
    // loaded, whose dungeon progress may have changed.
    cmbDungeon_Click();
    setWindowTitle(QStringLiteral("Welcome to Brindlemoor v") + appversion::Text());
}

void frmMain::Show_Character_Stats() {
    const auto p = CurrentPlayer();
    QLabel* values[] = {txtstr, txtWis,       txtInt,  txtCon,     txtDex,    txtGold,  txtArmor,
                        txtLevel, txtExp, txtHitPoints, txtHitpointsMax, txtMana, txtManaMax, txtDeaths};
    // This blank case is needed here as well, because cmdUnload_Click calls this method directly
    // with a fresh player.
    if (p->PlayerNum() == -1) {
        txtName->setText(QStringLiteral("No Character"));
        txtDesc->clear();
        for (QLabel* l : values) {
            l->clear();
            formkit::SetForeColor(l, kBlack);
        }
        lblHardcore->clear();
        return;
    }
    // Bonuses() must return a bonus set for every loaded character, since it is dereferenced
    // without a check.
    const clsBonus& b = *p->Bonuses();
    txtName->setText(p->PlayerName());
    txtDesc->setPlainText(p->PlayerDesc());
    ShowStat(txtstr, p->Stren(), b.Str());
    ShowStat(txtWis, p->Wisdom(), b.Wis());
    ShowStat(txtInt, p->Intel(), b.Intel());
    ShowStat(txtCon, p->Con(), b.Con());
    ShowStat(txtDex, p->Dex(), b.Dex());
    ShowPlain(txtGold, p->Gold());
    {
        // Armour is 32-bit, so it is handled here by the same rule as ShowStat: AC 10 with bonus 2
        // shows 12 in green.
        const bool boosted = b.AC() > 0;
        const Int32 armor = boosted ? num::Add32(p->AC(), b.AC()) : p->AC();
        txtArmor->setText(QString::number(armor));
        formkit::SetForeColor(txtArmor, boosted ? kGreen : kBlack);
    }
    ShowPlain(txtLevel, p->Level());
    ShowPlain(txtExp, p->Exp());
    // Current hit points and mana are shown as stored; only the maxima take their bonuses.
    ShowPlain(txtHitPoints, p->Hitpoints());
    ShowStat(txtHitpointsMax, p->HitPointsMax(), b.HP());
    ShowPlain(txtMana, p->Mana());
    ShowStat(txtManaMax, p->ManaMax(), b.Mana());
    ShowPlain(txtDeaths, p->Deaths());
    lblHardcore->setText(p->Hardcore() ? QStringLiteral("HARDCORE") : QString());
}

void frmMain::Load_Dungeon_List() {
    std::vector<Int32> numbers;
    // Without GameDB the list stays empty, so n is 0 and only the placeholder is added.
    if (GameDB) numbers = GameDB->Get_All_Dungeon_Num();
    // Element 0 holds the count and the dungeon numbers follow. {3, 7, 9, 12} gives three entries
    // (7, 9, 12); {5, 7, 9} stops at the vector's end and gives two.
    const Int32 n = numbers.empty() ? 0 : numbers[0];
    QSignalBlocker block(cmbDungeon);
    cmbDungeon->clear();
    if (n <= 0) {
        // The placeholder carries -1 as its data, so choosing it sets CurrentDungeon to -1.
        mdlPublic::AddItem(cmbDungeon, QStringLiteral("No dungeons available"), -1);
    } else {
        for (Int32 i = 1; i <= n && i < static_cast<Int32>(numbers.size()); ++i)
            mdlPublic::AddItem(cmbDungeon, GameDB->Dungeon_Get_Name(numbers[i]), numbers[i]);
    }
    // Adding the first item to an empty box already selects it. Going to -1 while blocked and then
    // to 0 once unblocked makes sure the change signal fires.
    cmbDungeon->setCurrentIndex(-1);
    block.unblock();
    // Selecting the first entry runs the list's Click, which sets the
    // current dungeon.
    cmbDungeon->setCurrentIndex(0);
}

void frmMain::Enable_Character_Buttons(bool enable) {
    // Create, Load, Help and Close stay usable whether or not a character is loaded.
    for (GraphicalButton* b : {cmdUnload, cmdChange, cmdUpload, cmdBegin}) b->setEnabled(enable);
}

void frmMain::cmbDungeon_Click() {
    // With no row selected, CurrentDungeon keeps its last value.
    if (cmbDungeon->currentIndex() < 0) return;
    CurrentDungeon = cmbDungeon->currentData(Qt::UserRole).toInt();
    QString desc = GameDB ? GameDB->Dungeon_Get_Desc(CurrentDungeon) : QString();
    // The chosen dungeon is checked against the current player's dungeon progress; with no
    // character loaded, the blank player's value is the one used.
    if (dungeonentry::Locked(CurrentPlayer()->DUNGEON(), CurrentDungeon))
        desc += QStringLiteral("\r\nYou cannot enter this dungeon yet.");
    txtDungeonDesc->setPlainText(desc);
}

void frmMain::cmdBegin_Click() {
    const auto p = CurrentPlayer();
    if (p->PlayerNum() == -1) {
        MsgBox(QStringLiteral("Please load or create a new character."));
        return;
    }
    // An empty refusal means the adventure may start; the first argument tells Refusal whether any
    // row is selected at all.
    const QString refusal =
        dungeonentry::Refusal(cmbDungeon->currentIndex() >= 0, CurrentDungeon, p->DUNGEON(), GameDB);
    if (!refusal.isEmpty()) {
        MsgBox(refusal, box::Buttons::OkOnly, kSelectTitle);
        cmbDungeon->setFocus();
        return;
    }

    GameEntry::BeginAdventure(CurrentDungeon, cmbDungeon->currentText());
}

void frmMain::cmdUnload_Click() {
    // The shared player is replaced before the panel and the dungeon note are refreshed, so both
    // read the blank player.
    CurrentPlayer() = std::make_shared<clsPlayer>();
    Show_Character_Stats();
    cmbDungeon_Click();
    Enable_Character_Buttons(false);
    txtName->setText(QStringLiteral("No Character"));
}

void frmMain::cmdCreate_Click() {
    // Unloading first means the new-character window writes race and sex into a blank player; that
    // window's close shows the menu again.
    cmdUnload_Click();
    frmNewChar::Open();
    hide();
}

void frmMain::cmdLoad_Click() {
    // The menu hides itself before the character list opens.
    hide();
    frmCharacterLoad::Open();
}

void frmMain::cmdChange_Click() {
    if (CurrentPlayer()->PlayerNum() == -1) {
        MsgBox(QStringLiteral("Please load or create a new character."));
        return;
    }
    hide();
    frmChange::Open();
}

void frmMain::cmdUpload_Click() {
    if (CurrentPlayer()->PlayerNum() == -1) {
        MsgBox(QStringLiteral("Please load or create a new character. This is the character you will be using the "
                              "online options with."));
        return;
    }
    // The online window opens while the menu stays shown.
    GameEntry::OpenOnline();
}

void frmMain::cmdHelp_Click() {
    // Whatever goes wrong while opening the help file is ignored.
    try {
        // Beside the menu, and never over its buttons.
        HelpViewer::Open(QDir(mdlMain::ProgramFolder()).filePath(QStringLiteral("bmhelp.hlp")), this,
                         cmdCreate ? cmdCreate->parentWidget() : nullptr);
    } catch (...) {
    }
}

// Closing the menu counts toward Qt's quit-on-last-window rule set in the constructor.
void frmMain::cmdClose_Click() { close(); }

void frmMain::Image1_Click() { frmAbout::Open(); }
