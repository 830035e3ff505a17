// A bounded fuzz run: random and mutated requests, before and after login,
// never crash the server, and it goes on serving a fresh connection.
#include "server_fixture.h"
#include "support/qt_print.h"

#include <QRandomGenerator>
#include <map>
#include <gtest/gtest.h>

using namespace srvtest;

namespace {
// One time in four this builds a random string of 0 to 11 characters, otherwise it picks from the
// pool. '|' is removed and a bare "EOF" becomes empty so that a random field cannot split itself
// into more fields or read as the end of the request, which keeps the field count the caller
// chose.
QString RandomField(QRandomGenerator& rng) {
    static const QStringList pool = {"", "0", "1", "-1", "#HC", "#S", "2147483648", "99999999999", "ann", "x y",
                                     "True", "empty string", "EOFx", "\xff\xfe", "-", "007"};
    if (rng.bounded(4) == 0) {
        QString s;
        // bounded(0x5e) gives 0 to 0x5d, so each character lies between 0x20 and 0x7d.
        for (int i = rng.bounded(12); i > 0; --i) s += QChar(static_cast<char16_t>(0x20 + rng.bounded(0x5e)));
        s.remove(QLatin1Char('|'));
        return s == QLatin1String("EOF") ? QString() : s;
    }
    return pool[rng.bounded(pool.size())];
}
}  // namespace

TEST(ServerFuzz, RandomRequestsNeverBringItDown) {
    ServerFixture fx;
    fx.CreateUser(QStringLiteral("ann"));
    // The fixed seed sends the same sequence on every run, so a failure repeats.
    QRandomGenerator rng(4242);
    const int codes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                         21, 30, 31, 32, 33, 34, 35, 36, 37, 38, 99};
    // Odd rounds log in first, so six rounds fuzz before login and six after it.
    for (int round = 0; round < 12; ++round) {
        Peer p(fx.Port());
        const bool login = round % 2 == 1;
        if (login) {
            ASSERT_EQ(p.Login(QStringLiteral("ann"))->Text(2), QStringLiteral("#S"));
        }
        // The round stops early once the server has closed the connection, as it does for
        // malformed requests.
        for (int i = 0; i < 150 && p.Connected(); ++i) {
            const int code = codes[rng.bounded(static_cast<int>(std::size(codes)))];
            QStringList fields;
            // Mostly the field count the request takes, so its checks of values are reached.
            static const std::map<int, int> counts = {
                {1, 5}, {2, 8}, {5, 7}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {11, 1}, {12, 1}, {14, 2}, {16, 1}, {17, 1},
                {18, 1}, {19, 1}, {20, 2}, {30, 8}, {31, 1}, {32, 2}, {33, 2}, {34, 2}, {35, 2}};
            // bounded(10) is drawn for every code. Codes 3 and 36 then get 40 to 59 fields. Other
            // codes, three times in four, get the count from the map or 0. Code 2, for example,
            // mostly gets 8 fields.
            int n = rng.bounded(10);
            if (code == 3 || code == 36) n = 40 + rng.bounded(20);
            else if (rng.bounded(4) != 0) n = counts.count(code) ? counts.at(code) : 0;
            for (int k = 0; k < n; ++k) fields << RandomField(rng);
            QByteArray bytes = p.Scrambled(code, fields);
            // The XOR value runs from 1 to 255, so the chosen byte always changes.
            if (rng.bounded(8) == 0 && !bytes.isEmpty()) bytes[rng.bounded(bytes.size())] ^= char(1 + rng.bounded(255));
            // The whole request becomes 0 to 199 copies of one byte and may be empty.
            if (rng.bounded(20) == 0) bytes = QByteArray(rng.bounded(200), char(rng.bounded(256)));
            p.SendRaw(bytes);
            // The predicate never holds, so this waits the full span and lets the server drain
            // what was sent.
            if (i % 25 == 0) WaitFor([] { return false; }, 5);
        }
        WaitFor([] { return false; }, 20);
    }
    // A server that survived the rounds still logs in a new connection and answers it.
    Peer fresh(fx.Port());
    ASSERT_EQ(fresh.Login(QStringLiteral("ann"))->Text(2), QStringLiteral("#S"));
    fresh.Send(13);
    ASSERT_TRUE(fresh.Wait(13));
    // The fuzzed requests must leave the store's database intact.
    EXPECT_EQ(fx.store.Conn().Query(QStringLiteral("PRAGMA integrity_check")).rows[0][0].toString(), QStringLiteral("ok"));
}
