/*
 * Reads and writes the online options in the player's QSettings store under the "online/" group.
 * Each call opens a fresh QSettings object. Addresses are trimmed on the way in and out, ports
 * fall back to DefaultPort, and an empty stored key means the shipped one.
 */
#include "online/onlinesettings.h"

#include <QSettings>

namespace onlinesettings {
namespace {
QSettings Store() { return QSettings(QStringLiteral("Brindlemoor"), QStringLiteral("Brindlemoor")); }
const QString kAddress = QStringLiteral("online/ServerAddress");
const QString kPort = QStringLiteral("online/ServerPort");
const QString kKey = QStringLiteral("online/DefaultKey");
}  // namespace

QString ServerAddress() { return Store().value(kAddress).toString().trimmed(); }
void SetServerAddress(const QString& address) { Store().setValue(kAddress, address.trimmed()); }

uint16_t ServerPort() {
    bool ok = false;
    const uint port = Store().value(kPort, DefaultPort).toUInt(&ok);
    // A stored value that is not a number or lies outside 1..65535, such as 0 or 70000, reads as
    // DefaultPort.
    return ok && port > 0 && port <= 65535 ? static_cast<uint16_t>(port) : DefaultPort;
}
void SetServerPort(uint16_t port) { Store().setValue(kPort, port ? port : DefaultPort); }

QString ShippedDefaultKey() { return QStringLiteral("Rk7qZ"); }
QString DefaultKey() {
    const QString key = Store().value(kKey).toString();
    return key.isEmpty() ? ShippedDefaultKey() : key;
}
void SetDefaultKey(const QString& key) { Store().setValue(kKey, key); }
}  // namespace onlinesettings
