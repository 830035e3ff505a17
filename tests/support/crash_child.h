#pragma once
// A crash in the middle of a write, as a kill -9 or a power loss leaves it:
// the action runs in a child process that ends on the spot when it reaches
// the named fault point, and the test then opens the data file again.
#include "datastore/connection.h"
#include "datastore/faultpoint.h"
#include "datastore/settings.h"
#include "model/variantconv.h"

#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace crashfx {

// The child's exit status when it died at the fault point.
constexpr int Crashed = 7;

// The child's exit status: Crashed at the point, 0 when the action ended
// without reaching it, 3 when the action threw, -1 when it did not exit.
inline int Crash_At(const char* point, const std::function<void()>& action) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        const std::string want = point;
        SetFaultHook([want](const char* at) {
            if (want == at) _exit(Crashed);  // the process dies here, mid-write
        });
        try {
            action();
        } catch (...) {
            _exit(3);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What a character owns as the data file holds it.
struct Owned {
    std::vector<std::pair<Int32, Int32>> items;  // item number and type, by number
    Int32 gold = 0;
    Int32 bankGold = 0;
    bool operator==(const Owned&) const = default;
};

inline void PrintTo(const Owned& o, std::ostream* os) {
    *os << "gold " << o.gold << ", bank " << o.bankGold << ", items";
    for (const auto& [num, type] : o.items) *os << ' ' << num << ':' << type;
}

// Read through a connection of its own, as the next start of the game would.
inline Owned Stored(const QString& path, Int32 player) {
    Connection c;
    c.Open(path, dbsettings::DatabasePassword());
    Owned o;
    for (const auto& r : c.Query(QStringLiteral("SELECT Item_Num, Type_Num FROM Item WHERE Player_Num = ? "
                                                "ORDER BY Item_Num"),
                                 {player})
                             .rows)
        o.items.emplace_back(conv::CLng(r[0]), conv::CLng(r[1]));
    const auto row = c.Query(QStringLiteral("SELECT Gold, BankGold FROM Player WHERE Player_Num = ?"), {player}).rows;
    if (!row.empty()) {
        o.gold = conv::CLng(row[0][0]);
        o.bankGold = conv::CLng(row[0][1]);
    }
    return o;
}

// Kills the action at each fault point in turn: every point must be
// reached, and after each kill the file must hold what it held before.
inline void Expect_Crashes_Keep_Before(const QString& path, Int32 player, const std::vector<const char*>& points,
                                       const std::function<void()>& action) {
    const Owned before = Stored(path, player);
    for (const char* point : points) {
        EXPECT_EQ(Crash_At(point, action), Crashed) << point;
        EXPECT_EQ(Stored(path, player), before) << point;
    }
}

}  // namespace crashfx
