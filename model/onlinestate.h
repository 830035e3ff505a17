#pragma once
// The online client's connection state: the receive queue, its indexes and
// the flags every part of the client reads. It lives at the bottom, beside
// the game's shared globals, because program start (the shell, a lower
// layer than the online client) resets it before any window exists; the
// game objects themselves never read it.
#include "model/numeric.h"
#include "model/programstate.h"

#include <QString>
#include <array>

// 101 slots: equal indexes mean empty, so at most 100 messages wait.
constexpr int RecvQueueSize = 101;
extern std::array<QString, RecvQueueSize> RecvQueue;
extern Int16 QueueHead;  // slot of the next message to dispatch
extern Int16 QueueTail;  // slot the next complete message goes to
extern Int16 Dispatching;  // flags: -1 true, 0 false
extern Int16 LoggedIn;
// The fields of the message being assembled, each followed by "|".
extern QString RecvPartial;
// The key of the current (or last) session; used only while LoggedIn.
extern QString SessionKey;

// Program start: indexes 0, both flags false, every text empty.
void ResetOnlineState();

BM_PROGRAM_STATE_RESET(8, "online state", ResetOnlineState)
