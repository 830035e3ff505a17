// The stepped clock the server's deadlines run on in tests: what falls due
// runs in the order of its moment, also what those calls start within the
// same step, and nothing runs for an owner that is gone.
#include "server/timersource.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

TEST(SteppedTimers, DueCallsRunInTheOrderOfTheirMomentAndOnlyForOwnersStillThere) {
    server::SteppedTimers clock;
    QObject owner;
    auto gone = std::make_unique<QObject>();
    std::string ran;
    clock.After(30, &owner, [&] { ran += 'c'; });
    clock.After(10, &owner, [&] {
        ran += 'a';
        // Started during the step and due within it: runs in the same step.
        clock.After(5, &owner, [&] { ran += 'b'; });
        clock.After(100, &owner, [&] { ran += 'z'; });
    });
    clock.After(30, &owner, [&] { ran += 'd'; });  // same moment: after the one started earlier
    clock.After(20, gone.get(), [&] { ran += 'x'; });
    gone.reset();

    clock.Advance(29);
    EXPECT_EQ(ran, "ab");
    EXPECT_EQ(clock.Now(), 29);
    clock.Advance(1);
    EXPECT_EQ(ran, "abcd");
    EXPECT_EQ(clock.Waiting(), 1);
    clock.Advance(79);
    EXPECT_EQ(ran, "abcd");
    clock.Advance(1);
    EXPECT_EQ(ran, "abcdz");
    EXPECT_EQ(clock.Waiting(), 0);
}
