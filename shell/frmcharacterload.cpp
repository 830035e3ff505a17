#include "shell/frmcharacterload.h"

#include "datastore/bmdb.h"
#include "model/mdlpublic.h"
#include "model/msgbox.h"
#include "model/player.h"
#include "shell/artwork.h"
#include "shell/bgrcolor.h"
#include "shell/formkit.h"
#include "shell/frmmain.h"
#include "shell/gameentry.h"
#include "shell/graphicalbutton.h"
#include "shell/listhelpers.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// The chosen row: the list's current row only while it is selected (the
// list makes its first row current when it takes the focus).
int SelectedRow(const QListWidget* list) {
    const int row = list->currentRow();
    return row >= 0 && list->item(row)->isSelected() ? row : -1;
}

// The rows listed before this one that hold its number: a row is told from
// another of the same number by its place among them.
int RepeatOf(const QListWidget* list, int row) {
    const Int32 number = mdlPublic::ItemData(list->item(row));
    int before = 0;
    for (int i = 0; i < row; ++i)
        if (mdlPublic::ItemData(list->item(i)) == number) ++before;
    return before;
}

constexpr Int32 kBackColor = 0xE0E0E0;
constexpr Int32 kFace = 0xC0C0C0;
// The list is at least as wide as it always was, and grows with its
// longest row up to this.
constexpr int kListWidth = 300;
constexpr int kListWidest = 900;
constexpr int kListHeight = 220;
// The line under the list holds this many lines of the reason.
constexpr int kReasonLines = 3;

// The level column starts at the list's tab stop of 120 dialog units (a
// quarter of the average character width each).
int LevelColumn(const QListWidget* list) { return QFontMetrics(list->font()).averageCharWidth() * 120 / 4; }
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
    lstChar->setFixedSize(kListWidth, kListHeight);
    name->setFixedWidth(LevelColumn(lstChar));
    levelHeading_ = level;
    headings->addWidget(name);
    headings->addWidget(level);
    layout->addLayout(headings);
    layout->addWidget(lstChar);
    // Why the chosen character waits or cannot be loaded, whole.
    lblReason = formkit::PlainLabel(QStringLiteral("lblReason"), QString(), this);
    lblReason->setWordWrap(true);
    lblReason->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblReason->setFixedHeight(QFontMetrics(lblReason->font()).lineSpacing() * kReasonLines + 4);
    layout->addWidget(lblReason);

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
    connect(lstChar, &QListWidget::itemSelectionChanged, this, [this] { ShowReason(); });

    Fill_Character_List();
    adjustSize();
    formkit::CenterOnScreen(this);
}

void frmCharacterLoad::Fill_Character_List() {
    mdlPublic::List_Set_TabStops(lstChar, 1, {0, 120});
    entries_.clear();
    QString unread;
    try {
        if (GameDB) entries_ = charlist::Entries(*GameDB);
    } catch (const BMError& e) {
        // Told on the line, not in a box: every activation fills the list
        // again, and a box's closing activates it.
        unread = QStringLiteral("The characters could not be read: %1").arg(e.Description());
    }
    lstChar->clear();
    for (const charlist::Entry& e : entries_) mdlPublic::AddItem(lstChar, e.Row, e.PlayerNum);
    FitWidth();
    ShowReason();
    if (!unread.isEmpty()) lblReason->setText(unread);
}

void frmCharacterLoad::FitWidth() {
    const QFontMetrics fm(lstChar->font());
    const int levelColumn = LevelColumn(lstChar);
    // Room for the frame, the item's margins and a scroll bar.
    const int margins = 2 * lstChar->frameWidth() + 12 + lstChar->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const auto rowWidth = [&](int name, const QString& rest) {
        return std::max(levelColumn, name + fm.averageCharWidth()) + fm.horizontalAdvance(rest) + margins;
    };
    const auto restOf = [](const charlist::Entry& e) { return e.Row.mid(e.Name.size() + 1); };
    int width = kListWidth;
    for (const charlist::Entry& e : entries_) width = std::max(width, rowWidth(fm.horizontalAdvance(e.Name), restOf(e)));
    // Within the screen, the window's own margins beside the list.
    const int room = formkit::WindowRoom(this) - layout()->contentsMargins().left() - layout()->contentsMargins().right();
    width = std::min({width, kListWidest, std::max(kListWidth, room)});
    // A name too long for the list is cut, so that its level and why it is
    // marked still show; the pointer on the row shows it whole.
    for (int i = 0; i < lstChar->count() && i < static_cast<int>(entries_.size()); ++i) {
        const charlist::Entry& e = entries_[static_cast<std::size_t>(i)];
        const QString rest = restOf(e);
        const int nameRoom = std::max(levelColumn, width - fm.horizontalAdvance(rest) - margins) - fm.averageCharWidth();
        const QString name = formkit::FitText(e.Name, fm, nameRoom);
        lstChar->item(i)->setText(name == e.Name ? e.Row : name + QLatin1Char('\t') + rest);
        lstChar->item(i)->setToolTip(name == e.Name ? QString() : formkit::ToolTipText(e.Name, this));
    }
    if (width == lstChar->width()) return;
    lstChar->setFixedWidth(width);
    levelHeading_->setFixedWidth(width - levelColumn);
    lblReason->setFixedWidth(width);
    adjustSize();
}

void frmCharacterLoad::ShowReason() {
    const int row = SelectedRow(lstChar);
    const charlist::Entry* e =
        row >= 0 ? charlist::Find(entries_, mdlPublic::ItemData(lstChar->item(row)), RepeatOf(lstChar, row)) : nullptr;
    lblReason->setToolTip(QString());
    if (!e) {
        lblReason->clear();
        return;
    }
    // A name too long for the line would push the rest of the reason out of
    // it: the line names it cut, the pointer shows the reason whole.
    const QString called = formkit::FitText(e->Called, lblReason->fontMetrics(), lblReason->width() / 2);
    lblReason->setText(called == e->Called ? e->Reason : QString(e->Reason).replace(e->Called, called));
    if (called != e->Called) lblReason->setToolTip(formkit::ToolTipText(e->Reason, this));
}

std::optional<charlist::Entry> frmCharacterLoad::EntryOf(Int32 number, int repeat) const {
    if (!GameDB) return std::nullopt;
    // As the file holds it now: a login may have settled it since the list
    // was filled.
    const auto entries = charlist::Entries(*GameDB);
    if (const charlist::Entry* e = charlist::Find(entries, number, repeat)) return *e;
    return std::nullopt;
}

bool frmCharacterLoad::OfferLogin(const charlist::Entry& e, const QString& refusal) {
    if (!charlist::OffersLogin(e)) {
        MsgBox(refusal, box::Buttons::OkOnly | box::Icon::Exclamation);
        return false;
    }
    if (MsgBox(refusal, box::Buttons::YesNo | box::Icon::Question) != box::Answer::Yes) return false;
    const QString user = e.Waiting->SettleUser();
    // The login goes without a character: another one's online id would
    // be checked against this user.
    frmMain::Instance()->cmdUnload_Click();
    close();
    GameEntry::OpenOnline(user);
    return true;
}

bool frmCharacterLoad::Load_Selected_Character() {
    if (lstChar->count() == 0) {
        MsgBox(QStringLiteral("There are no characters to load, Please create one."));
        return false;
    }
    const int index = SelectedRow(lstChar);
    if (index < 0) {
        MsgBox(QStringLiteral("Please select a character first."));
        return false;
    }
    const Int32 number = mdlPublic::ItemData(lstChar->item(index));
    // A character sent for transfer may already be on the server, and one
    // received may still be let go there: each is played only once a login
    // has settled it. A damaged row is never loaded.
    if (const auto entry = EntryOf(number, RepeatOf(lstChar, index))) {
        if (const QString refusal = charlist::LoadRefusal(*entry); !refusal.isEmpty()) {
            OfferLogin(*entry, refusal);
            return false;
        }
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
    const int repeat = RepeatOf(lstChar, index);
    const auto entry = EntryOf(number, repeat);
    // A later row of the loaded character's number is not the loaded one.
    // A row the file no longer holds as listed is taken for it: a deletion
    // by its number could take the loaded character's rows.
    if (number == CurrentPlayer()->PlayerNum() && (repeat == 0 || !entry)) {
        MsgBox(QStringLiteral("Cannot delete the loaded character."), box::Buttons::OkOnly, kDeleteTitle);
        return;
    }
    if (entry) {
        if (const QString refusal = charlist::DeleteRefusal(*entry); !refusal.isEmpty()) {
            OfferLogin(*entry, refusal);
            return;
        }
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
    const int repeat = row >= 0 ? RepeatOf(lstChar, row) : 0;
    Fill_Character_List();
    if (row >= 0) {
        int seen = 0;
        for (int i = 0; i < lstChar->count(); ++i)
            if (mdlPublic::ItemData(lstChar->item(i)) == chosen && seen++ == repeat) {
                lstChar->setCurrentRow(i);
                break;
            }
    }
}

void frmCharacterLoad::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    frmMain::Instance()->Show();
}
