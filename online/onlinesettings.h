#pragma once
// The user options of the online service: where the server is and the key
// the scrambler uses before a session key is in force. They live in the
// player's settings; the defaults are what the game ships with.
#include <QString>
#include <cstdint>

namespace onlinesettings {
// Host name or address of the server; empty means not set.
QString ServerAddress();
void SetServerAddress(const QString& address);

// The server's port: 5500 unless the player set another.
constexpr uint16_t DefaultPort = 5500;
uint16_t ServerPort();
void SetServerPort(uint16_t port);

// The scrambling key in force while no session key is: it must equal the
// server's own. An empty stored key means the shipped one.
QString DefaultKey();
QString ShippedDefaultKey();
void SetDefaultKey(const QString& key);
}  // namespace onlinesettings
