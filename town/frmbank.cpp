/*
 * Shows the village bank's amount dialog and passes its buttons and focus changes to VillageCore,
 * which holds the rules. One BankWindow is registered as the village's bank view when the start
 * window builds its panels. It makes a frmBank when one is needed, and closing hides the dialog
 * and deletes it later, while the destructor tells the village the bank is closed. Before each
 * rule runs, the typed text is copied into VillageCore::BankText, and the rule runs inside the
 * adventure's Guarded call. The same panel builder also sets list tab stops and filters the
 * donation box's keys.
 */
#include "town/frmbank.h"

#include "adventure/adventurecore.h"
#include "adventure/frmstart.h"
#include "shell/formkit.h"
#include "shell/listhelpers.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

namespace {

// Draws the 48 by 48 bag icon; the "$" uses the ellipse's rectangle, so it sits centred on the
// bag.
QPixmap BagPicture() {
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 60, 20), 2));
    p.setBrush(QColor(170, 120, 50));
    p.drawEllipse(QRectF(6, 14, 36, 30));
    p.drawRect(QRectF(17, 6, 14, 10));
    p.setPen(QColor(250, 220, 60));
    p.setFont(formkit::Font(QStringLiteral("Sans"), 12, true));
    p.drawText(QRectF(6, 14, 36, 30), Qt::AlignCenter, QStringLiteral("$"));
    return pm;
}

// The dialog of the running adventure, made when the bank is first used.
class BankWindow : public IBankView {
public:
    void ShowBank(const QString& question, const QString& amount) override {
        // dialog_ is a QPointer, so it reads null once a closed dialog has been deleted, and the
        // next call makes a new one. Its parent is the adventure's view, or none when there is no
        // core or the view is not a widget.
        if (!dialog_) {
            AdventureCore* core = Village().Core();
            auto* parent = core ? dynamic_cast<QWidget*>(core->View()) : nullptr;
            dialog_ = new frmBank(parent);
        }
        dialog_->Show(question, amount);
    }
    void CloseBank() override {
        if (dialog_) {
            dialog_->hide();
            // deleteLater is needed because this can run from inside the dialog's own handler:
            // reject calls cmdCancel_Click, which calls Close_Bank, which calls here.
            dialog_->deleteLater();
        }
    }
    void FocusAmount() override {
        if (dialog_) {
            // Finds the box by the object name the constructor gives it.
            if (auto* box = dialog_->findChild<QLineEdit*>(QStringLiteral("txtBank"))) box->setFocus();
        }
    }

private:
    QPointer<frmBank> dialog_;
};

BankWindow& TheBankWindow() {
    // A function-local static gives one view for the whole run, built on the first call.
    static BankWindow w;
    return w;
}

// The donation box takes digits and backspace only.
class DonateBox : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Backspace) return false;
        const QString text = key->text();
        // Keys whose text is not one printable character pass through. A printable character is
        // swallowed when txtDonate_KeyPress returns 0.
        if (text.size() != 1 || !text.at(0).isPrint()) return false;
        return VillageCore::txtDonate_KeyPress(static_cast<Int16>(text.at(0).unicode())) == 0;
    }
};

}  // namespace

frmBank::frmBank(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint) {
    setObjectName(QStringLiteral("frmBank"));
    setWindowTitle(QStringLiteral("Bank"));
    setModal(false);
    setFixedSize(380, 130);

    imgBag_ = new QLabel(this);
    imgBag_->setObjectName(QStringLiteral("imgBag"));
    imgBag_->setPixmap(BagPicture());
    imgBag_->setGeometry(12, 12, 48, 48);
    lblQuestion_ = formkit::PlainLabel(QStringLiteral("lblQuestion"), QString(), this);
    lblQuestion_->setGeometry(72, 12, 296, 20);
    txtBank_ = new QLineEdit(this);
    txtBank_->setObjectName(QStringLiteral("txtBank"));
    txtBank_->setGeometry(72, 40, 296, 24);
    // The dialog filters its own box so it sees the box lose focus; see eventFilter.
    txtBank_->installEventFilter(this);
    cmdOK_ = new QPushButton(QStringLiteral("OK"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdOK_->setGeometry(132, 86, 110, 30);
    // As the default button, Enter in the box presses OK.
    cmdOK_->setDefault(true);
    cmdCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel_->setGeometry(258, 86, 110, 30);
    cmdCancel_->setAutoDefault(false);
    connect(cmdOK_, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { reject(); });
}

// Runs at the deferred delete, so the village learns the dialog is gone however it was closed.
frmBank::~frmBank() { Village().Bank_Closed(); }

void frmBank::Show(const QString& question, const QString& amount) {
    lblQuestion_->setText(question);
    txtBank_->setText(amount);
    show();
    raise();
    activateWindow();
    txtBank_->setFocus();
    txtBank_->selectAll();
}

void frmBank::Take_Text() { Village().BankText = txtBank_->text(); }

void frmBank::cmdOK_Click() {
    // The rules read BankText, not the box, so the text must be copied first.
    Take_Text();
    VillageCore& v = Village();
    // With no core there is nothing to act on, so the dialog just closes.
    if (AdventureCore* core = v.Core())
        core->Guarded([&v] { v.cmdOK_Click(); });
    else
        reject();
}

void frmBank::reject() {
    Village().cmdCancel_Click();
    // Closed without the rules (no view registered): go all the same.
    if (isVisible()) {
        hide();
        deleteLater();
    }
}

bool frmBank::eventFilter(QObject* watched, QEvent* e) {
    if (watched == txtBank_ && e->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        // A box or another window taking the focus is no leaving of the box.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isVisible()) {
            Take_Text();
            VillageCore& v = Village();
            if (AdventureCore* core = v.Core()) core->Guarded([&v] { v.txtBank_LostFocus(); });
        }
    }
    // The event still goes on, so the box loses focus as usual.
    return QDialog::eventFilter(watched, e);
}

void Install_Village_Window() {
    frmStart::AddPanelBuilder([](frmStart& w) {
        // The village calls this view to show, close and focus the dialog.
        Village().SetBankView(&TheBankWindow());
        // Only controls that exist and are lists get tab stops at 0 and 170.
        for (const char* name : {"lstShop", "lstPub"})
            if (auto* list = qobject_cast<QListWidget*>(w.Control(QString::fromLatin1(name))))
                mdlPublic::List_Set_TabStops(list, 1, {0, 170});
        if (auto* appeal = qobject_cast<QLabel*>(w.Control(QStringLiteral("lblDonateAppeal"))))
            appeal->setWordWrap(true);
        // The filter is parented to the box, so it is deleted along with it.
        if (QWidget* box = w.Control(QStringLiteral("txtDonate"))) box->installEventFilter(new DonateBox(box));
    });
}
