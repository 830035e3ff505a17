/*
 * A two-page window for creating a character. The first page takes the name, the description, the
 * race and the gender; race and gender are written into the shared current player as soon as they
 * are clicked. Next switches to the stats page and rolls for the chosen race, and each Roll
 * replaces the kept roll. Finish validates the name and the presence of a roll, then stores the
 * character through newchar and closes only when that succeeded. Every close deletes the window,
 * puts a blank player back if nothing was stored, and shows the main menu.
 */
#include "shell/frmnewchar.h"

#include "datastore/bmdb.h"
#include "model/gamerules.h"
#include "model/player.h"
#include "shell/artwork.h"
#include "shell/bgrcolor.h"
#include "shell/formkit.h"
#include "shell/frmmain.h"
#include "shell/graphicalbutton.h"
#include "shell/newcharacter.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr Int32 kBackColor = 0xE0E0E0;
constexpr Int32 kButtonFace = 0xC0C0C0;
constexpr Int32 kRed = 0x0000FF;

// Indexed by race number 0–4, in the same order as RaceText and the optRace buttons.
const char* const kRaceCaptions[5] = {"Human", "Elf", "Troll", "Dwarf", "Gnome"};
}  // namespace

// Race numbers 0 to 4 have texts; any other number gives an empty string.
QString frmNewChar::RaceText(int race) {
    switch (race) {
    case 0:
        return QStringLiteral("Humans are the most common race upon the land. They are the average in all stats.");
    case 1:
        return QStringLiteral(
            "Elves are a mystical race that are physically weak but are mentally apt and have quick reflexes. They "
            "are generally pale in complextion with blonde hair and pointy ears.");
    case 2:
        return QStringLiteral(
            "Trolls are large green skinned beasts often feared by other races. There are the few who have found a "
            "path of light, even against societies prejudices against them. Trolls are strong, but slow and dumb. "
            "They have an unnatural regenerative ability.");
    case 3:
        return QStringLiteral(
            "Dwarves are tough and strong race. They are short, stocky and hairy. Dwarven females often times adorn "
            "large beards. As a race they are hardy and strong.");
    case 4:
        return QStringLiteral(
            "Gnomes are a short and frail race. They are well known for their mental aptness, though a hero warrior "
            "has been know to spawn among them.");
    default:
        return QString();
    }
}

// No parent is given, so this is a top-level window; because it deletes itself on close, the
// returned pointer must not be kept past that.
frmNewChar* frmNewChar::Open() {
    auto* w = new frmNewChar;
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

frmNewChar::frmNewChar(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmNewChar"));
    setWindowTitle(QStringLiteral("Character"));
    setWindowIcon(artwork::AppIcon());
    // Closing unloads the window, so each opening starts afresh.
    setAttribute(Qt::WA_DeleteOnClose);
    formkit::SetBackColor(this, kBackColor);
    formkit::SetForeColor(this, 0);

    auto* layout = new QVBoxLayout(this);
    // The two pages share one place, and the window keeps the size of the
    // larger whichever shows.
    auto* pages = new QGridLayout;
    // Both pages sit in the same cell, and a hidden page keeps its space, so switching pages never
    // resizes the fixed-size window.
    for (QWidget* page : {BuildDescPage(), BuildStatsPage()}) {
        QSizePolicy sp = page->sizePolicy();
        sp.setRetainSizeWhenHidden(true);
        page->setSizePolicy(sp);
        pages->addWidget(page, 0, 0, Qt::AlignTop);
    }
    layout->addLayout(pages);
    cmdClose = new GraphicalButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->SetFaceColor(BgrColor(kButtonFace));
    cmdClose->setFixedSize(90, 30);
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
    layout->addWidget(cmdClose, 0, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The description page shows first; the stats page waits for Next.
    frStats->hide();

    // Loading the window chooses Human.
    optRace_Click(0);
    adjustSize();
    formkit::CenterOnScreen(this);
}

QWidget* frmNewChar::BuildDescPage() {
    frDesc = new QGroupBox(QStringLiteral("Start a New Character"), this);
    frDesc->setObjectName(QStringLiteral("frDesc"));
    auto* grid = new QGridLayout(frDesc);

    grid->addWidget(new QLabel(QStringLiteral("Name:"), frDesc), 0, 0);
    txtName = new QLineEdit(QStringLiteral("New Character"), frDesc);
    txtName->setObjectName(QStringLiteral("txtName"));
    // The filter selects the whole text when the box gains focus.
    txtName->installEventFilter(this);
    grid->addWidget(txtName, 0, 1);

    grid->addWidget(new QLabel(QStringLiteral("Description:"), frDesc), 1, 0, Qt::AlignTop);
    txtDesc = new QPlainTextEdit(frDesc);
    txtDesc->setObjectName(QStringLiteral("txtDesc"));
    txtDesc->setFixedHeight(64);
    txtDesc->installEventFilter(this);
    formkit::LimitLength(txtDesc, rules::kDescriptionMax);
    grid->addWidget(txtDesc, 1, 1);

    auto* race = new QGroupBox(QStringLiteral("Select Race"), frDesc);
    auto* rv = new QVBoxLayout(race);
    auto* options = new QHBoxLayout;
    for (int i = 0; i < 5; ++i) {
        auto* o = new QRadioButton(QString::fromLatin1(kRaceCaptions[i]), race);
        o->setObjectName(QStringLiteral("optRace(%1)").arg(i));
        // Each lambda captures its own i, so every button passes its own race number.
        connect(o, &QRadioButton::clicked, this, [this, i] { optRace_Click(i); });
        optRace[i] = o;
        options->addWidget(o);
    }
    optRace[0]->setChecked(true);
    rv->addLayout(options);
    lblRace = formkit::PlainLabel(QStringLiteral("lblRace"), QString(), race, true);
    lblRace->setWordWrap(true);
    lblRace->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The fixed size lets the longest race text wrap inside the box without changing the layout.
    lblRace->setFixedSize(420, 76);
    lblRace->setToolTip(QStringLiteral("Each race has certain aspects that differ then from their counterparts. "
                                       "Better in some areas, worse in other."));
    rv->addWidget(lblRace);
    grid->addWidget(race, 2, 0, 1, 2);

    auto* gender = new QGroupBox(QStringLiteral("Select Gender"), frDesc);
    auto* gh = new QHBoxLayout(gender);
    const char* const genders[2] = {"Male", "Female"};
    for (int i = 0; i < 2; ++i) {
        auto* o = new QRadioButton(QString::fromLatin1(genders[i]), gender);
        o->setObjectName(QStringLiteral("optGender(%1)").arg(i));
        o->setToolTip(QStringLiteral("Gender makes no difference in stats."));
        connect(o, &QRadioButton::clicked, this, [this, i] { optGender_Click(i); });
        optGender[i] = o;
        gh->addWidget(o);
    }
    optGender[0]->setChecked(true);
    gh->addStretch(1);
    grid->addWidget(gender, 3, 0, 1, 2);

    Command1 = new GraphicalButton(QStringLiteral("Next --->"), frDesc);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->SetFaceColor(BgrColor(kButtonFace));
    Command1->setFixedSize(110, 30);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    grid->addWidget(Command1, 4, 1, Qt::AlignRight);
    return frDesc;
}

QWidget* frmNewChar::BuildStatsPage() {
    frStats = new QGroupBox(QStringLiteral("Roll Stats"), this);
    frStats->setObjectName(QStringLiteral("frStats"));
    auto* v = new QVBoxLayout(frStats);
    auto* grid = new QGridLayout;
    // Values read "?" until the first roll fills them.
    auto value = [this](const char* name) {
        auto* l = formkit::PlainLabel(QString::fromLatin1(name), QStringLiteral("?"), frStats, true);
        formkit::SetBackColor(l, 0xFFFFFF);
        l->setMinimumWidth(60);
        return l;
    };
    txtStr = value("txtStr");
    txtWis = value("txtWis");
    txtDex = value("txtDex");
    txtInt = value("txtInt");
    txtCon = value("txtCon");
    txtHitpoints = value("txtHitpoints");
    txtMana = value("txtMana");
    txtGold = value("txtGold");
    struct Row {
        const char* caption;
        const char* tip;
        QLabel* value;
    };
    const Row left[4] = {
        {"Strength:", "Helps you do more damage.", txtStr},
        {"Wisdom:", "Wise in the ways in combat, the helps a variety of combat stills.", txtWis},
        {"Dex:", "Improves ability to dodge attacks and make successful attacks.", txtDex},
        {"Intelligence:", "Help determine mana and regenerationi of mana.", txtInt},
    };
    const Row right[4] = {
        {"Constitution:", "Determines the sturdiness of your character.", txtCon},
        {"Hit Points:", nullptr, txtHitpoints},
        {"Mana:", nullptr, txtMana},
        {"Gold:", nullptr, txtGold},
    };
    // Row i pairs left[i] with right[i]: the left pair goes in columns 0–1, the right pair in
    // columns 3–4, and column 2 is a 24-pixel gap.
    for (int i = 0; i < 4; ++i) {
        for (int side = 0; side < 2; ++side) {
            const Row& r = side == 0 ? left[i] : right[i];
            auto* c = new QLabel(QString::fromLatin1(r.caption), frStats);
            if (r.tip) c->setToolTip(QString::fromLatin1(r.tip));
            grid->addWidget(c, i, side * 3);
            grid->addWidget(r.value, i, side * 3 + 1);
        }
    }
    grid->setColumnMinimumWidth(2, 24);
    v->addLayout(grid);

    v->addWidget(new QLabel(QStringLiteral("Click Roll to generate new stats for your character."), frStats));
    cmdReRoll = new GraphicalButton(QStringLiteral("Roll"), frStats);
    cmdReRoll->setObjectName(QStringLiteral("cmdReRoll"));
    cmdReRoll->SetFaceColor(BgrColor(kButtonFace));
    cmdReRoll->setToolTip(QStringLiteral("Reroll the randomized stats."));
    cmdReRoll->setFixedSize(90, 30);
    connect(cmdReRoll, &QPushButton::clicked, this, [this] { cmdReRoll_Click(); });
    v->addWidget(cmdReRoll);

    auto* hardcore = new QGroupBox(QStringLiteral("Hardcore"), frStats);
    formkit::SetForeColor(hardcore, kRed);
    auto* hv = new QVBoxLayout(hardcore);
    chkHardcore = new QCheckBox(hardcore);
    chkHardcore->setObjectName(QStringLiteral("chkHardcore"));
    chkHardcore->setText(QStringLiteral(
        "Make this character Hardcore. This option is for player who want a serious challenge. Players with this "
        "option will not come back from death and will be erased upon death."));
    formkit::SetForeColor(chkHardcore, 0);
    // The long caption wraps beside the box; clicking it ticks the box as
    // clicking a check box's own caption does.
    auto* caption = new ClickLabel(chkHardcore->text(), hardcore);
    caption->setTextFormat(Qt::PlainText);
    caption->setWordWrap(true);
    caption->setFixedWidth(380);
    formkit::SetForeColor(caption, 0);
    // toggle() flips the box, so clicking the caption ticks or unticks it just as clicking the
    // square does.
    connect(caption, &ClickLabel::clicked, chkHardcore, &QCheckBox::toggle);
    auto* hh = new QHBoxLayout;
    hh->addWidget(chkHardcore, 0, Qt::AlignTop);
    hh->addWidget(caption, 1);
    // The box shows only its square; the label beside it carries the words.
    chkHardcore->setFixedWidth(chkHardcore->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, chkHardcore) + 4);
    hv->addLayout(hh);
    v->addWidget(hardcore);

    auto* buttons = new QHBoxLayout;
    Command2 = new GraphicalButton(QStringLiteral("<--- Back"), frStats);
    Command2->setObjectName(QStringLiteral("Command2"));
    cmdKeep = new GraphicalButton(QStringLiteral("Finish"), frStats);
    cmdKeep->setObjectName(QStringLiteral("cmdKeep"));
    for (GraphicalButton* b : {Command2, cmdKeep}) {
        b->SetFaceColor(BgrColor(kButtonFace));
        b->setFixedSize(110, 30);
        buttons->addWidget(b);
    }
    // The stretch goes between Back and Finish, pushing the two buttons to opposite ends.
    buttons->insertStretch(1, 1);
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(cmdKeep, &QPushButton::clicked, this, [this] { cmdKeep_Click(); });
    v->addLayout(buttons);
    return frStats;
}

bool frmNewChar::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::FocusIn) {
        // Entering a box selects its whole text (after the click that gave
        // the focus has placed the caret).
        if (watched == txtName)
            QTimer::singleShot(0, txtName, [box = txtName] { box->selectAll(); });
        else if (watched == txtDesc)
            QTimer::singleShot(0, txtDesc, [box = txtDesc] { box->selectAll(); });
    }
    // The base result is returned, so the focus event still reaches the box.
    return QWidget::eventFilter(watched, e);
}

void frmNewChar::optRace_Click(int index) {
    CurrentPlayer()->SetRace(static_cast<Int16>(index));
    // setChecked only when needed, for calls from code such as the constructor's; setChecked does
    // not emit clicked, so this cannot loop.
    if (!optRace[index]->isChecked()) optRace[index]->setChecked(true);
    lblRace->setText(RaceText(index));
}

void frmNewChar::optGender_Click(int index) {
    CurrentPlayer()->SetSex(static_cast<Int16>(index));
    if (!optGender[index]->isChecked()) optGender[index]->setChecked(true);
}

void frmNewChar::Command1_Click() {
    frDesc->hide();
    frStats->show();
    // Each Next rolls again, so the page never shows a stale roll for a race that has since been
    // changed.
    cmdReRoll_Click();
}

void frmNewChar::Command2_Click() {
    frDesc->show();
    // Back keeps rolled_, but the next Next replaces it with a fresh roll.
    frStats->hide();
}

void frmNewChar::cmdReRoll_Click() { Roll_Stats(); }

void frmNewChar::Roll_Stats() {
    // The roll depends on the race already written into the current player.
    const newchar::RolledStats r = newchar::Roll_Stats(CurrentPlayer()->Race());
    // Only the latest roll is kept, so Finish stores exactly the values on screen.
    rolled_ = r;
    const std::pair<QLabel*, qint64> shown[] = {{txtStr, r.Str}, {txtWis, r.Wis},   {txtDex, r.Dex},
                                                {txtInt, r.Intel}, {txtCon, r.Con}, {txtHitpoints, r.Hitpoints},
                                                {txtMana, r.Mana}, {txtGold, r.Gold}};
    for (const auto& [label, value] : shown) label->setText(QString::number(value));
}

// Checks the typed name and whether any roll has been made yet.
bool frmNewChar::Validate_Character() { return newchar::Validate_Character(txtName->text(), rolled_.has_value()); }

void frmNewChar::cmdKeep_Click() {
    if (!Validate_Character()) return;
    // With no database, Finish does nothing and the window stays open.
    if (!GameDB) return;
    // The stored choice bundles the typed name, the typed description, the latest roll and the
    // hardcore tick.
    const newchar::Choice choice{txtName->text(), formkit::TypedText(*txtDesc), *rolled_, chkHardcore->isChecked()};
    // The window closes only when storing succeeded; on failure it stays open for another try.
    if (newchar::Store_New_Character(*GameDB, CurrentPlayer(), choice)) close();
}

void frmNewChar::cmdClose_Click() { close(); }

void frmNewChar::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    // Closed without a stored character (also after a failed Finish, which
    // has already written the rolled values into it): no character is
    // loaded, so the menu gets a blank one again, with no dungeon open.
    if (CurrentPlayer()->PlayerNum() == -1) CurrentPlayer() = std::make_shared<clsPlayer>();
    // Shown on every close, including after a successful Finish, so the menu's refresh displays
    // the new character.
    frmMain::Instance()->Show();
}
