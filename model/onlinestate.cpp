/*
 * Defines the online client's connection globals; ResetOnlineState returns the indexes to 0, the
 * flags to false and every queue slot and text to empty.
 */
#include "model/onlinestate.h"

std::array<QString, RecvQueueSize> RecvQueue;
Int16 QueueHead = 0;
Int16 QueueTail = 0;
Int16 Dispatching = 0;
Int16 LoggedIn = 0;
QString RecvPartial;
QString SessionKey;

void ResetOnlineState() {
    QueueHead = 0;
    QueueTail = 0;
    Dispatching = num::False;
    LoggedIn = num::False;
    for (QString& slot : RecvQueue) slot.clear();
    RecvPartial.clear();
    SessionKey.clear();
}
