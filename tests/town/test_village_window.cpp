// The village in the adventure window: the bank's dialog is a child of the
// window, does its transfer from its own widgets and goes with the window.
#include "adventure/frmstart.h"
#include "model/monster.h"
#include "support/widget_helpers.h"
#include "town/frmbank.h"
#include "village_env.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <memory>

namespace {

using namespace villagefx;

void Type(QWidget* w, const QString& text) {
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
    }
}

TEST_F(VillageTest, TheBankDialogTransfersFromItsBoxAndGoesWithTheWindow) {
    Install_Village_Window();
    auto window = std::make_unique<frmStart>(core);
    Load();
    SetPurse(300, 0);
    FindControl<QPushButton>(window.get(), QStringLiteral("cmdDeposit"))->click();
    auto* bank = window->findChild<frmBank*>(QStringLiteral("frmBank"));
    ASSERT_TRUE(bank);
    EXPECT_EQ(bank->windowTitle(), QStringLiteral("Bank"));
    auto* box = FindControl<QLineEdit>(bank, QStringLiteral("txtBank"));
    EXPECT_EQ(box->text(), QStringLiteral("300"));
    EXPECT_EQ(FindControl<QLabel>(bank, QStringLiteral("lblQuestion"))->text(),
              QStringLiteral("How much gold would you like to deposit?"));
    box->setText(QStringLiteral("120"));
    FindControl<QPushButton>(bank, QStringLiteral("cmdOK"))->click();
    EXPECT_EQ(player->Gold(), 180);
    EXPECT_EQ(player->BankGold(), 120);
    EXPECT_FALSE(bank->isVisible());
    EXPECT_FALSE(Village().BankOpen());

    FindControl<QPushButton>(window.get(), QStringLiteral("cmdWithdraw"))->click();
    EXPECT_TRUE(Village().BankOpen());
    window.reset();  // the adventure window goes: its dialog with it
    EXPECT_FALSE(Village().BankOpen());
}

// Each place as the player enters it, on every page of its tabs: every
// caption drawn whole.
TEST_F(VillageTest, ThePlacesShowTheirCaptionsWhole) {
    Install_Village_Window();
    auto window = std::make_unique<frmStart>(core);
    Load();
    window->show();
    QApplication::setActiveWindow(window.get());
    for (const char* place : {"cmdShop", "cmdTemple", "cmdPub"}) {
        SCOPED_TRACE(place);
        auto* door = FindControl<QPushButton>(window.get(), QString::fromLatin1(place));
        QTest::mouseClick(door, Qt::LeftButton);
        ASSERT_NE(Location, 0);
        ExpectCaptionsWhole(window.get());
        for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
            if (!tabs->isVisibleTo(window.get()) || tabs->objectName() == QStringLiteral("TabMain")) continue;
            for (int i = 0; i < tabs->count(); ++i) {
                QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(i).center());
                SCOPED_TRACE(tabs->tabText(i).toStdString());
                ExpectCaptionsWhole(window.get());
            }
        }
        QTest::mouseClick(door, Qt::LeftButton);
        ASSERT_EQ(Location, 0);
    }
}

TEST_F(VillageTest, TheDonationBoxDropsWhatIsNoDigit) {
    Install_Village_Window();
    frmStart window(core);
    auto* box = FindControl<QLineEdit>(&window, QStringLiteral("txtDonate"));
    ASSERT_TRUE(box);
    Type(box, QStringLiteral("2a-0.5"));
    EXPECT_EQ(box->text(), QStringLiteral("205"));
}

// A name of any length, the character's or a foe's (the content gives a
// monster up to 60 characters): the window keeps the size it is made at in
// every place and on every page, and shows the name cut, whole on the
// pointer.
TEST_F(VillageTest, ANameOfAnyLengthIsCutInItsLabelsInEveryPlace) {
    player->SetPlayerName(WideName());
    Install_Village_Window();
    auto window = std::make_unique<frmStart>(core);
    Load();
    window->show();
    QApplication::setActiveWindow(window.get());
    const QSize made = window->size();
    auto foe = std::make_shared<clsMonster>();
    foe->SetMonsterName(QString(60, QLatin1Char('W')));
    foe->SetHitPointsMax(10);
    foe->SetHitpoints(10);
    core.Show_Attack_Target(foe);
    QApplication::processEvents();
    ExpectNameCut(FindControl<QLabel>(window.get(), QStringLiteral("txtCharName")), WideName());
    ExpectNameCut(FindControl<QLabel>(window.get(), QStringLiteral("lblAttacking")),
                  QStringLiteral("Attacking: ") + foe->MonsterName());
    auto* sheet = FindControl<QTabWidget>(window.get(), QStringLiteral("TabMain"));
    ASSERT_TRUE(sheet);
    // The village itself, then each place as the player enters it.
    const char* const doors[] = {nullptr, "cmdShop", "cmdTemple", "cmdPub"};
    for (const char* place : doors) {
        SCOPED_TRACE(place ? place : "the village");
        auto* door = place ? FindControl<QPushButton>(window.get(), QString::fromLatin1(place)) : nullptr;
        if (door) QTest::mouseClick(door, Qt::LeftButton);
        for (int i = 0; i < sheet->count(); ++i) {
            QTest::mouseClick(sheet->tabBar(), Qt::LeftButton, Qt::NoModifier, sheet->tabBar()->tabRect(i).center());
            SCOPED_TRACE(sheet->tabText(i).toStdString());
            EXPECT_EQ(window->size(), made);
            ExpectWithinScreenWidth(window.get());
            ExpectCaptionsWhole(window.get());
        }
        if (door) QTest::mouseClick(door, Qt::LeftButton);
        ASSERT_EQ(Location, 0);
    }
}

}  // namespace
