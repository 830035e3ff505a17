#pragma once
// The real online server on a loopback port, as the online tests run it:
// its store in the test's folder, hashes of the tests' cost, no log, and a
// login deadline on a clock nobody moves, so that however slow the machine
// no connection of a test is closed for being late.
#include "server/onlineserver.h"
#include "server/passwords.h"
#include "server/store.h"
#include "server/timersource.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

inline std::unique_ptr<server::OnlineServer> StartLoopbackServer(server::Store& store, const QTemporaryDir& dir) {
    store.Open(dir.filePath(QStringLiteral("server.db")));
    server::ServerOptions o;
    o.hashCost = server::TestHashCost();
    o.log = [](const QString&) {};
    o.timers = std::make_shared<server::SteppedTimers>();
    auto srv = std::make_unique<server::OnlineServer>(store, o);
    if (!srv->Listen(QHostAddress::LocalHost, 0)) return nullptr;
    return srv;
}

// An account in the server's store with the password "secret1"; its id.
inline qint64 AddAccount(server::Store& store, const QString& name) {
    server::UserRow u;
    u.name = name;
    u.hash = server::HashPassword(QStringLiteral("secret1"), server::TestHashCost());
    EXPECT_TRUE(store.CreateUser(u));
    return u.id;
}
