#include "shell/frmcharacterload.h"

#include "datastore/bmdb.h"
#include "model/mdlpublic.h"
#include "model/msgbox.h"
#include "model/player.h"
#include "shell/artwork.h"
#include "shell/bgrcolor.h"
#include "shell/formkit.h"
#include "shell/frmmain.h"
#include "shell/graphicalbutton.h"
#include "shell/listhelpers.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <map>

namespace {
// The chosen row: the list's current row only while it is selected (the
// list makes its first row current when it takes the focus).
int SelectedRow(const QListWidget* list) {
    const int row = list->currentRow();
    return row >= 0 && list->item(row)->isSelected() ? row : -1;
}

constexpr Int32 kBackColor = 0xE0E0E0;
constexpr Int32 kFace = 0xC0C0C0;
const QString kDeleteTitle = QStringLiteral("Delete");
}  // namespace

frmCharacterLoad* frmCharacterLoad::Open() {
    auto* w = new frmCharacterLoad;
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

frmCharacterLoad::frmCharacterLoad(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmCharacterLoad"));
    setWindowTitle(QStringLiteral("Load Character"));
    setWindowIcon(artwork::AppIcon());
    setAttribute(Qt::WA_DeleteOnClose);
    formkit::SetBackColor(this, kBackColor);
    formkit::SetForeColor(this, 0);

    auto* layout = new QVBoxLayout(this);
    auto* headings = new QHBoxLayout;
    headings->setSpacing(0);
    auto* name = formkit::PlainLabel(QStringLiteral("lblName"), QStringLiteral("Name"), this, true);
    auto* level = formkit::PlainLabel(QStringLiteral("lblLevel"), QStringLiteral("Level"), this, true);
    for (QLabel* h : {name, level}) formkit::SetBackColor(h, kFace);
    lstChar = new QListWidget(this);
    lstChar->setObjectName(QStringLiteral("lstChar"));
    lstChar->setToolTip(QStringLiteral("Select a character."));
    lstChar->setFixedSize(300, 220);
    // The level column starts at the list's tab stop of 120 dialog units
    // (a quarter of the average character width each).
    const int levelColumn = QFontMetrics(lstChar->font()).averageCharWidth() * 120 / 4;
    name->setFixedWidth(levelColumn);
    level->setFixedWidth(300 - levelColumn);
    headings->addWidget(name);
    headings->addWidget(level);
    layout->addLayout(headings);
    layout->addWidget(lstChar);

    auto* buttons = new QHBoxLayout;
    cmdLoad = new GraphicalButton(QStringLiteral("Load"), this);
    cmdLoad->setObjectName(QStringLiteral("cmdLoad"));
    cmdLoad->setToolTip(QStringLiteral("Load a character. Must load a character before beginning."));
    cmdDelete = new GraphicalButton(QStringLiteral("Delete"), this);
    cmdDelete->setObjectName(QStringLiteral("cmdDelete"));
    cmdDelete->setToolTip(QStringLiteral("Remove selected character"));
    cmdClose = new GraphicalButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    for (GraphicalButton* b : {cmdLoad, cmdDelete, cmdClose}) {
        b->SetFaceColor(BgrColor(kFace));
        b->setFixedSize(90, 30);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdLoad, &QPushButton::clicked, this, [this] { cmdLoad_Click(); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
    connect(lstChar, &QListWidget::itemDoubleClicked, this, [this] { cmdLoad_Click(); });

    Fill_Character_List();
    adjustSize();
    formkit::CenterOnScreen(this);
}

namespace {
// The characters sent for transfer whose answer is not settled, by number.
std::map<Int32, clsBMDB::TransferState> Marked() {
    std::map<Int32, clsBMDB::TransferState> out;
    if (!GameDB) return out;
    try {
        for (const auto& s : GameDB->Transfer_States())
            if (s.Marked()) out.emplace(s.PlayerNum, s);
    } catch (const BMError&) {
        // A file whose marks cannot be read shows none; it loads no
        // character either.
    }
    return out;
}
}  // namespace

void frmCharacterLoad::Fill_Character_List() {
    mdlPublic::List_Set_TabStops(lstChar, 1, {0, 120});
    const QString text = GameDB ? GameDB->Get_All_Players() : QString();
    const auto marked = Marked();
    lstChar->clear();
    const QString sep = QStringLiteral("|");
    for (int16_t i = 1;; i = static_cast<int16_t>(i + 3)) {
        const QString number = mdlPublic::Get_Field(text, i, sep);
        if (number == QStringLiteral("empty string")) break;
        const QString name = mdlPublic::Get_Field(text, static_cast<int16_t>(i + 1), sep);
        const QString level = mdlPublic::Get_Field(text, static_cast<int16_t>(i + 2), sep);
        const Int32 playerNum = num::CLng(number.toDouble());
        const QString waiting = marked.count(playerNum)
                                    ? QStringLiteral(" (waiting for the online server to confirm its transfer)")
                                    : QString();
        mdlPublic::AddItem(lstChar, name + QLatin1Char('\t') + level + waiting, playerNum);
    }
}

bool frmCharacterLoad::Load_Selected_Character() {
    if (lstChar->count() == 0) {
        MsgBox(QStringLiteral("There are no characters to load, Please create one."));
        return false;
    }
    QListWidgetItem* row = SelectedRow(lstChar) >= 0 ? lstChar->item(SelectedRow(lstChar)) : nullptr;
    if (!row) {
        MsgBox(QStringLiteral("Please select a character first."));
        return false;
    }
    const Int32 number = mdlPublic::ItemData(row);
    // A character sent for transfer may already be on the server: it is
    // played again only once the server says it never arrived.
    const auto marked = Marked();
    if (const auto it = marked.find(number); it != marked.end()) {
        MsgBox(QStringLiteral("%1 waits for the online server to confirm its transfer and cannot be loaded. Log in "
                              "online as %2 to settle it.")
                   .arg(it->second.PlayerName, it->second.MarkUser));
        return false;
    }
    CurrentPlayer() = std::make_shared<clsPlayer>();
    auto loaded = GameDB ? GameDB->Player_Get(number) : nullptr;
    // A character that cannot be read back leaves none loaded.
    if (loaded) CurrentPlayer() = loaded;
    frmMain::Instance()->Show();
    return true;
}

void frmCharacterLoad::cmdLoad_Click() {
    if (Load_Selected_Character()) close();
}

void frmCharacterLoad::cmdDelete_Click() {
    const int index = SelectedRow(lstChar);
    if (index < 0 || !GameDB) return;
    const Int32 number = mdlPublic::ItemData(lstChar->item(index));
    if (number == CurrentPlayer()->PlayerNum()) {
        MsgBox(QStringLiteral("Cannot delete the loaded character."), box::Buttons::OkOnly, kDeleteTitle);
        return;
    }
    if (MsgBox(QStringLiteral("Are you sure you want to delete this character?"), box::Buttons::YesNo | box::Icon::Exclamation,
               QStringLiteral("Character delete")) != box::Answer::Yes)
        return;
    // A delete the file refused (a full disk) has been told in its own words:
    // the character is still there, so "not in database" would be wrong.
    const PlainWordsWatch told;
    if (GameDB->Player_Delete(number)) {
        mdlPublic::List_Remove_Item(static_cast<int16_t>(index), lstChar);
        MsgBox(QStringLiteral("Character deleted."), box::Buttons::OkOnly, kDeleteTitle);
    } else if (!told.Told()) {
        MsgBox(QStringLiteral("Player not in database."), box::Buttons::OkOnly, kDeleteTitle);
    }
}

void frmCharacterLoad::cmdClose_Click() { close(); }

void frmCharacterLoad::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() != QEvent::ActivationChange || !isActiveWindow()) return;
    // The window also becomes active again when one of its own message boxes
    // closes: keep the player's choice across the refill.
    const int row = SelectedRow(lstChar);
    const Int32 chosen = row >= 0 ? mdlPublic::ItemData(lstChar->item(row)) : 0;
    Fill_Character_List();
    if (row >= 0) {
        for (int i = 0; i < lstChar->count(); ++i)
            if (mdlPublic::ItemData(lstChar->item(i)) == chosen) {
                lstChar->setCurrentRow(i);
                break;
            }
    }
}

void frmCharacterLoad::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    frmMain::Instance()->Show();
}
