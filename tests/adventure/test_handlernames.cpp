// Handlers found by name: a name that no handler has is an error, whether a
// handler is put under it or it is fired; a known name without a handler
// does nothing, and the window's events of controls without handlers pass.
#include "adventure_env.h"

#include <map>

using namespace advtest;

namespace {

TEST_F(AdventureTest, AnUnknownHandlerNameIsRefusedWhereverItIsUsed) {
    const QString typo = QStringLiteral("cmdEqiup_Click");
    EXPECT_THROW(Services().Handlers[typo] = [](Int16) {}, UnknownHandler);
    EXPECT_THROW(core->SetHandler(typo, [](Int16) {}), UnknownHandler);
    EXPECT_THROW(core->Fire(QStringLiteral("cmdEqiup"), QStringLiteral("Click")), UnknownHandler);
    EXPECT_THROW(core->Fire(QStringLiteral("cmdEquip"), QStringLiteral("Clik")), UnknownHandler);
    EXPECT_THROW(Services().Handlers.Find(typo), UnknownHandler);
    try {
        core->Fire(QStringLiteral("cmdEqiup"), QStringLiteral("Click"));
    } catch (const UnknownHandler& e) {
        EXPECT_EQ(e.Key(), typo);
    }
}

TEST_F(AdventureTest, AKnownNameRunsItsHandlerOrNothingWhenNoneIsInstalled) {
    int equips = 0;
    EXPECT_NO_THROW(core->Fire(QStringLiteral("cmdEquip"), QStringLiteral("Click")));
    Services().Handlers[handler::cmdEquip_Click] = [&](Int16) { ++equips; };
    core->Fire(QStringLiteral("cmdEquip"), QStringLiteral("Click"));
    core->FireControl(QStringLiteral("cmdEquip"), QStringLiteral("Click"));
    EXPECT_EQ(equips, 2);
    // The window passes on every event of every control.
    EXPECT_NO_THROW(core->FireControl(QStringLiteral("cmdEquip"), QStringLiteral("LostFocus")));
    EXPECT_NO_THROW(core->FireControl(QStringLiteral("lblGold"), QStringLiteral("Click")));
    EXPECT_EQ(equips, 2);
}

TEST(HandlerNames, EachConstantIsItsOwnNameAndKnown) {
    const std::map<QString, QLatin1String> names = {
        {QStringLiteral("cmdExits_Click"), handler::cmdExits_Click},
        {QStringLiteral("Timer_Timer"), handler::Timer_Timer},
        {QStringLiteral("lstShop_MouseMove"), handler::lstShop_MouseMove},
        {QStringLiteral("cmdMantraUP_Click"), handler::cmdMantraUP_Click},
        {QStringLiteral("txtWimpy_LostFocus"), handler::txtWimpy_LostFocus},
    };
    for (const auto& [text, name] : names) {
        EXPECT_EQ(QString(name), text);
        EXPECT_TRUE(handler::Known(text)) << text.toStdString();
    }
    for (const char* unknown : {"", "cmdEquip", "_Click", "cmdequip_click", "cmdEquip_Click "})
        EXPECT_FALSE(handler::Known(QString::fromLatin1(unknown))) << unknown;
}

}  // namespace
