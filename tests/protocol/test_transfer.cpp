// The token of a transfer's hand-out, in the form given now and in the form
// an earlier server gave, which games of an earlier build still hold.
#include "protocol/transfer.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

namespace {

TEST(TransferToken, BothFormsReadBackAndAnythingElseIsNoToken) {
    const QString d(64, QLatin1Char('a'));
    EXPECT_EQ(transfer::Token(7, d, 12), QStringLiteral("7-") + d + QStringLiteral("-12"));
    EXPECT_EQ(transfer::Token(7, d), QStringLiteral("7-") + d);
    const struct {
        QString text;
        bool token;
        qint64 number, handOut;
    } cases[] = {
        {QStringLiteral("7-") + d + QStringLiteral("-12"), true, 7, 12},
        {QStringLiteral("7-") + d, true, 7, 0},  // the earlier form
        {QStringLiteral("0-") + d + QStringLiteral("-1"), false, 0, 0},
        {QStringLiteral("7-") + d + QStringLiteral("-0"), false, 0, 0},
        {QStringLiteral("7-") + d + QStringLiteral("--1"), false, 0, 0},
        {QStringLiteral("7-") + d + QStringLiteral("-"), false, 0, 0},
        {QStringLiteral("7-") + d + QStringLiteral("-1-2"), false, 0, 0},
        {QStringLiteral("7-") + d + QStringLiteral("-+3"), false, 0, 0},
        {QStringLiteral("+7-") + d, false, 0, 0},
        {QStringLiteral("7-") + QString(63, QLatin1Char('a')), false, 0, 0},
        {QStringLiteral("7-") + QString(64, QLatin1Char('A')), false, 0, 0},
        {QStringLiteral("-") + d, false, 0, 0},
        {QStringLiteral("Mover"), false, 0, 0},
        {QString(), false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto parts = transfer::ParseToken(c.text);
        ASSERT_EQ(parts.has_value(), c.token);
        if (!parts) continue;
        EXPECT_EQ(parts->number, c.number);
        EXPECT_EQ(parts->digest, d);
        EXPECT_EQ(parts->handOut, c.handOut);
        // Every hand-out of a transfer names it alike.
        EXPECT_EQ(parts->Transfer(), QStringLiteral("7-") + d);
    }
}

}  // namespace
