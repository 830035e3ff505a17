/*
 * Edits display settings that live in shared globals: DisplayFont, the colour slots reached
 * through displayoptions::Color_Slot, and the two miss-filter flags. The constructor builds a
 * Colors tab and a Filters tab, connects every control to its handler, and only then calls
 * Form_Load, which fills the font list from the system's families and shows the current values.
 * Each handler writes its global as soon as the player acts. A font choice also restyles the log
 * box of an open adventure window. done() stores the interface settings once, however the dialog
 * closes.
 */
#include "adventure/frmoptions.h"

#include "adventure/displayoptions.h"
#include "model/bmerror.h"
#include "model/globals.h"
#include "model/msgbox.h"
#include "shell/artwork.h"
#include "shell/bgrcolor.h"
#include "shell/formkit.h"
#include "shell/listhelpers.h"
#include "shell/modalrun.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Each row in kRows pairs a label base name with its caption. Row i belongs to colour slot i and
// to the button cmdColors(i).
struct Row {
    const char* name;
    const char* caption;
};
constexpr std::array<Row, displayoptions::kColorCount> kRows = {{
    {"lblPlayerHit", "Select color when player hits monster."},
    {"lblMonsterHit", "Select color when monster hits player."},
    {"lblMonsterDrop", "Select color when monster drops an item."},
    {"lblPlayerDie", "Select color when player dies."},
    {"lblGetItem", "Select color when player gets an item."},
    {"lblMonsterDeath", "Select color when monster dies."},
    {"lblLevelChange", "Select color when player casts a spell."},
    {"lblMantra", "Select color for Mantra messages."},
}};

// Builds array-style object names, so Indexed("lblMantra", 1) gives "lblMantra(1)". Each row's
// caption label gets index 0 and its colour sample gets index 1.
QString Indexed(const char* name, int i) { return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i); }

// The colour buttons' picture: a small palette of four squares.
QIcon PaletteIcon() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.fillRect(1, 1, 7, 7, QColor(220, 40, 40));
    p.fillRect(8, 1, 7, 7, QColor(40, 180, 40));
    p.fillRect(1, 8, 7, 7, QColor(40, 80, 220));
    p.fillRect(8, 8, 7, 7, QColor(240, 220, 40));
    p.setPen(Qt::black);
    p.drawRect(0, 0, 15, 15);
    return QIcon(pm);
}

// The message log's own font follows the chosen font while the adventure
// window is open.
void Set_Log_Font(const QString& family) {
    // Without an open adventure window there is no log to restyle. Only the family changes, so the
    // log keeps its own size.
    if (!mdlPublic::Is_Form_Loaded(QStringLiteral("frmStart"))) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() != QLatin1String("frmStart")) continue;
        if (QWidget* log = w->findChild<QWidget*>(QStringLiteral("txtDisplay"))) {
            QFont f = log->font();
            f.setFamily(family);
            log->setFont(f);
        }
    }
}

}  // namespace

frmOptions::frmOptions(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Options"));
    setWindowIcon(artwork::AppIcon());
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    tabOptions = new QTabWidget(this);
    tabOptions->setObjectName(QStringLiteral("tabOptions"));
    layout->addWidget(tabOptions);

    // Colors
    auto* colorsPage = new QWidget;
    auto* cv = new QVBoxLayout(colorsPage);
    auto* colors = new QGroupBox(QStringLiteral("Colors:"), colorsPage);
    cv->addWidget(colors);
    auto* grid = new QGridLayout(colors);
    grid->addWidget(new QLabel(QStringLiteral("Select font:"), colors), 0, 0, 1, 2);
    cmbFonts = new QComboBox(colors);
    cmbFonts->setObjectName(QStringLiteral("cmbFonts"));
    cmbFonts->setMinimumWidth(220);
    grid->addWidget(cmbFonts, 1, 0, 1, 2);
    lblShowFont = formkit::PlainLabel(QStringLiteral("lblShowFont"), QStringLiteral("Font example"), colors, true);
    lblShowFont->setMinimumWidth(140);
    grid->addWidget(lblShowFont, 1, 2);
    const QIcon palette = PaletteIcon();
    // Grid rows 0 and 1 hold the font prompt and the font list, so colour row i goes in grid row i
    // + 2.
    for (int i = 0; i < displayoptions::kColorCount; ++i) {
        auto* button = new QPushButton(colors);
        button->setObjectName(Indexed("cmdColors", i));
        button->setIcon(palette);
        button->setFixedSize(28, 24);
        cmdColors[static_cast<size_t>(i)] = button;
        QLabel* caption =
            formkit::PlainLabel(Indexed(kRows[static_cast<size_t>(i)].name, 0),
                                QString::fromLatin1(kRows[static_cast<size_t>(i)].caption), colors);
        QLabel* sample = formkit::PlainLabel(Indexed(kRows[static_cast<size_t>(i)].name, 1), QStringLiteral("Color"),
                                             colors, true);
        sample->setAlignment(Qt::AlignCenter);
        sample->setFixedWidth(60);
        formkit::SetBackColor(sample, 0);
        samples[static_cast<size_t>(i)] = sample;
        grid->addWidget(button, i + 2, 0);
        grid->addWidget(caption, i + 2, 1);
        grid->addWidget(sample, i + 2, 2);
        // i is captured by value, so each button passes its own slot index.
        connect(button, &QPushButton::clicked, this, [this, i] { cmdColors_Click(i); });
    }
    tabOptions->addTab(colorsPage, QStringLiteral("Colors"));

    // Filters
    auto* filtersPage = new QWidget;
    auto* fv = new QVBoxLayout(filtersPage);
    auto* filters = new QGroupBox(QStringLiteral("Filters"), filtersPage);
    auto* ff = new QVBoxLayout(filters);
    chkPlayerMiss = new QCheckBox(
        QStringLiteral("Filter all player misses. In combat if a player does no damage, no message will be displayed."),
        filters);
    chkPlayerMiss->setObjectName(QStringLiteral("chkPlayerMiss"));
    chkMonsterMiss = new QCheckBox(
        QStringLiteral("Filter all monster misses. In combat if a monster does no damage, no message will be displayed."),
        filters);
    chkMonsterMiss->setObjectName(QStringLiteral("chkMonsterMiss"));
    ff->addWidget(chkPlayerMiss);
    ff->addWidget(chkMonsterMiss);
    ff->addStretch(1);
    fv->addWidget(filters);
    tabOptions->addTab(filtersPage, QStringLiteral("Filters"));

    auto* buttons = new QHBoxLayout;
    cmdDefault = new QPushButton(QStringLiteral("Default Colors"), this);
    cmdDefault->setObjectName(QStringLiteral("cmdDefault"));
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // No button becomes the one Enter presses when it gets the focus.
    for (QPushButton* b : {cmdDefault, cmdOK, cmdCancel}) b->setAutoDefault(false);
    buttons->addWidget(cmdDefault);
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    // The dialog takes the layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdDefault, &QPushButton::clicked, this, [this] { cmdDefault_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(chkPlayerMiss, &QCheckBox::clicked, this, [this] { chkPlayerMiss_Click(); });
    connect(chkMonsterMiss, &QCheckBox::clicked, this, [this] { chkMonsterMiss_Click(); });
    // A choice the player makes can fire both this signal and activated, so cmbFonts_Click may run
    // twice. The second run only sets the same values again.
    connect(cmbFonts, &QComboBox::currentIndexChanged, this, [this] { cmbFonts_Click(); });
    // Choosing the entry already shown (a stand-in for a missing font) is a
    // choice too.
    connect(cmbFonts, &QComboBox::activated, this, [this] { cmbFonts_Click(); });

    // This comes after the connects, because Form_Load depends on the currentIndexChanged handler
    // running for an exact font match.
    Form_Load();
}

void frmOptions::ShowModal(QWidget* parent) {
    // The dialog lives on the stack. RunModal returns when it closes, and it is destroyed on
    // leaving this function.
    frmOptions dlg(parent);
    formkit::RunModal(dlg);
}

void frmOptions::Form_Load() {
    // The font in use is kept. The list selects it when the system has it;
    // a name the system lacks (Arial on most Linux desktops) is drawn in a
    // stand-in family, and the list shows that one without taking its name,
    // so the stored name stays until the player chooses another font.
    const QString font = DisplayFont;
    {
        // Filling an empty list selects its first entry. Left unblocked, that would run
        // cmbFonts_Click and overwrite DisplayFont with the first system family.
        const QSignalBlocker quiet(cmbFonts);
        cmbFonts->clear();
        cmbFonts->addItems(QFontDatabase::families());
        // Starting at -1 makes the later setCurrentIndex(exact) a real change even when exact is
        // 0, so the signal fires.
        cmbFonts->setCurrentIndex(-1);
    }
    const int exact = cmbFonts->findText(font, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (exact >= 0) {
        cmbFonts->setCurrentIndex(exact);  // runs cmbFonts_Click
    } else {
        const QSignalBlocker quiet(cmbFonts);
        cmbFonts->setCurrentIndex(
            cmbFonts->findText(QFontInfo(QFont(font)).family(), Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    QFont sample = lblShowFont->font();
    sample.setFamily(font);
    lblShowFont->setFont(sample);
    Paint_Samples();
    // The filter globals hold any nonzero value as on.
    chkPlayerMiss->setChecked(Filter_PlayerMiss != 0);
    chkMonsterMiss->setChecked(Filter_MonsterMiss != 0);
    adjustSize();
    formkit::CenterOnScreen(this);
}

void frmOptions::Paint_Samples() {
    for (int i = 0; i < displayoptions::kColorCount; ++i)
        formkit::SetForeColor(samples[static_cast<size_t>(i)], displayoptions::Color_Slot(i));
}

void frmOptions::cmbFonts_Click() {
    // With no entry selected, DisplayFont keeps its value.
    if (cmbFonts->currentIndex() < 0) return;
    DisplayFont = cmbFonts->currentText();
    QFont f = lblShowFont->font();
    f.setFamily(DisplayFont);
    lblShowFont->setFont(f);
    Set_Log_Font(DisplayFont);
}

void frmOptions::cmdColors_Click(int Index) {
    // This guards the index used for both Color_Slot and samples.
    if (Index < 0 || Index >= displayoptions::kColorCount) return;
    // slot is a reference into the stored colours, so the assignment below changes the setting at
    // once. BgrColor and ToBgrColor convert between its stored form and QColor.
    Int32& slot = displayoptions::Color_Slot(Index);
    QColorDialog dlgColors(BgrColor(slot), this);
    dlgColors.setObjectName(QStringLiteral("dlgColors"));
    // The toolkit's own dialog is used on every platform, not the system's native one.
    dlgColors.setOption(QColorDialog::DontUseNativeDialog);
    // Cancelled: nothing changes and nothing is said.
    if (formkit::RunModal(dlgColors) != QDialog::Accepted) return;
    const QColor chosen = dlgColors.selectedColor();
    // An invalid colour leaves the slot and its sample unchanged.
    if (!chosen.isValid()) return;
    slot = ToBgrColor(chosen);
    formkit::SetForeColor(samples[static_cast<size_t>(Index)], slot);
}

void frmOptions::chkPlayerMiss_Click() { Filter_PlayerMiss = num::Flag(chkPlayerMiss->isChecked()); }
void frmOptions::chkMonsterMiss_Click() { Filter_MonsterMiss = num::Flag(chkMonsterMiss->isChecked()); }

void frmOptions::cmdDefault_Click() {
    // Only the colour slots are reset. The font and the filters stay as they are, and the samples
    // are repainted to show the defaults.
    displayoptions::Default_Colors();
    Paint_Samples();
}

// OK and Cancel differ only in the result passed to done(), which keeps the changes either way.
void frmOptions::cmdOK_Click() { accept(); }
void frmOptions::cmdCancel_Click() { reject(); }

void frmOptions::done(int result) {
    // OK, Cancel, Esc and the close box all end here: each keeps the changes
    // and stores them.
    if (!saved_) {
        // saved_ is set before the save, so a later done() on the same dialog neither saves again
        // nor retries a save that failed.
        saved_ = true;
        // A save the file refuses (a full disk) is told, and the dialog
        // closes all the same: the changes hold for this adventure.
        try {
            displayoptions::Save_Interface_Settings();
        } catch (const BMError& e) {
            ErrorBox(e, ErrorText::NumberDescription);
        }
    }
    // The result reaches the base class unchanged, so a caller can still tell accept from reject.
    QDialog::done(result);
}
