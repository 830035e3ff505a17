// The program-wide reset run between tests, in the states a test may leave
// behind: an adventure window with the bank's dialog, its child window,
// still open, over a core that is still there or already gone.
#include "adventure/frmstart.h"
#include "model/programstate.h"
#include "support/widget_helpers.h"
#include "town/frmbank.h"
#include "village_env.h"

#include <QPointer>
#include <QPushButton>

namespace {

using namespace villagefx;

class ProgramReset : public VillageTest {
protected:
    // Opens the window and the dialog and checks the dialog shows.
    void OpenBank() {
        Load();
        SetPurse(300, 0);
        Install_Village_Window();
        window = new frmStart(core);
        window->show();
        FindControl<QPushButton>(window.data(), QStringLiteral("cmdDeposit"))->click();
        bank = window->findChild<frmBank*>(QStringLiteral("frmBank"));
        ASSERT_TRUE(bank);
        ASSERT_TRUE(bank->isVisible());
    }
    QPointer<frmStart> window;
    QPointer<frmBank> bank;
};

TEST_F(ProgramReset, ClosesAnAdventureWindowLeftWithItsBankDialogOpen) {
    OpenBank();
    ProgramState::ResetAll();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(bank.isNull());
    EXPECT_FALSE(Village().BankOpen());
    ProgramState::ResetAll();  // nothing left to close
}

// A test that ends with the window and its dialog still open. Its core
// goes with it, before the test main's reset runs.
class LeavesTheBankOpen : public ProgramReset {
public:
    void Run() {
        SetUp();
        OpenBank();
        TearDown();
    }
    void TestBody() override {}
    using ProgramReset::bank;
    using ProgramReset::window;
};

TEST(ProgramResetAfterATest, AWindowLeftOpenOverTheTestsCoreGoesWithTheCore) {
    QPointer<QWidget> window, bank;
    {
        LeavesTheBankOpen test;
        test.Run();
        window = test.window.data();
        bank = test.bank.data();
        ASSERT_TRUE(window);
        ASSERT_TRUE(bank);
    }
    // The window must not be left referring to the core that went.
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(bank.isNull());
    ProgramState::ResetAll();
    EXPECT_EQ(FindWindow(QStringLiteral("frmStart")), nullptr);
    EXPECT_EQ(FindWindow(QStringLiteral("frmBank")), nullptr);
}

}  // namespace
