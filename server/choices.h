#pragma once
// Every choice the online service leaves to its server, in one place: the
// limits, the orders, the texts of notices and the date format. --help and
// server/README.md list them.
#include "protocol/character.h"
#include "protocol/wire.h"

#include <QString>

namespace choices {

inline constexpr quint16 kDefaultPort = 5500;
// The scrambling key in force until a login; it must equal the game's own
// setting. Scrambling is obfuscation, not encryption.
inline constexpr const char* kDefaultKey = "Rk7qZ";
inline constexpr const char* kDefaultDataFile = "brindlemoor-server.db";

// Accounts.
inline constexpr int kUserNameMax = wire::kUserNameMax;  // the game's new-user page holds to it too
inline constexpr int kPasswordMin = 5;     // shorter new passwords are not taken
inline constexpr int kPasswordMax = 64;
inline constexpr int kRealNameMax = 50;
inline constexpr int kEmailMax = 50;
inline constexpr int kAgeMax = 3;
inline constexpr int kBioMax = 1000;
inline constexpr int kSessionKeyLength = 16;  // letters and digits

// Characters online. What a character record may hold is the game's own
// check of a received character (protocol/character.h), not a choice here.
inline constexpr int kCharactersPerUser = 10;
inline constexpr int kTopListSize = 50;
inline constexpr int kSearchResultsMax = 50;
inline constexpr int kUsersOnlineMax = 50;

// Chat and messages.
inline constexpr int kRoomSize = 25;
inline constexpr int kRoomNameMax = 50;
inline constexpr int kLineMax = 255;          // a chat line or private message
inline constexpr int kStoredMessagesMax = 100; // waiting for one user who is away

// Trading post.
inline constexpr int kListingsPerCharacter = wire::kOpenListingsMax;  // unsold or sold and not yet paid out
inline constexpr int kListingsPerPage = 25;
inline constexpr int kNotesMax = 255;

// Connections.
inline constexpr qint64 kSendBacklogMax = 1 << 20;  // a peer that reads nothing is closed
// A connection must log in this soon after it came, or it is closed
// (--login-deadline).
inline constexpr int kLoginDeadlineSeconds = 30;
// Silent connections (not logged in, no login or registration being
// checked) that one address may hold at once; one more closes the oldest of
// them (--max-unauthenticated). A login, a check or a close frees a place.
inline constexpr int kUnauthenticatedPerAddress = 8;

// Transfers. A plain retrieval (request 38, which has no confirm) takes the
// transfer once its peer has acknowledged every byte of the reply, looked
// at this often; a reply not acknowledged within its deadline ends its
// connection and the transfer waits on. The deadline is the base and the
// time the reply takes at the slowest pace served, so that a slow reader
// gets any record the check takes; a message's most bounds it.
inline constexpr int kPlainReplyDeadlineSeconds = 10;
inline constexpr int kPlainReplySlowestBytesPerSecond = 1000;
inline constexpr qint64 PlainReplyDeadlineMs(qint64 bytes) {
    const qint64 most = qMax<qint64>(0, qMin<qint64>(bytes, wire::kMaxMessageBytes));
    return qint64{kPlainReplyDeadlineSeconds} * 1000 + (most * 1000 + kPlainReplySlowestBytesPerSecond - 1) /
                                                           kPlainReplySlowestBytesPerSecond;
}
inline constexpr int kPlainReplyPollMs = 20;
// A clean stop (SIGINT, SIGTERM) waits this long for the outcomes of plain
// retrievals on their way and for their writes; each one it leaves
// unwritten is logged, naming its transfer.
inline constexpr int kStopOutcomeSeconds = 5;
// A write of where a plain retrieval went that failed is tried again this
// often (and at the user's next request).
inline constexpr int kPlainReplyRetryMs = 1000;
// Hand-outs kept until confirmed (request 40) that one transfer holds at
// once. One more is refused while each of them is younger than the age
// below: an installation that never confirms (its data file would not take
// the character, say) must not leave the character out of reach for good,
// so the oldest one past the age is withdrawn to make room, and its confirm
// then hears so. A plain retrieval, which is refused while one of them is
// out, withdraws them all once each is past the age.
inline constexpr int kKeptHandOutsMax = 4;
inline constexpr int kKeptHandOutAgeMinutes = 60;

// Texts of the server's own.
inline constexpr const char* kWelcome = "Welcome to the Brindlemoor online service.";
inline constexpr const char* kBadLogin = "Wrong user name or password.";
inline constexpr const char* kForeignCharacter = "This character is not registered to your user name.";
inline constexpr const char* kLoginUnavailable = "The server cannot log you in at the moment.";
// A request the store could not serve (its disk full, say) is refused with
// its reply's failure marker, and this line where the reply has a text.
inline constexpr const char* kStoreRefused =
    "The server could not store this just now; nothing was changed. Please try again later.";
inline constexpr const char* kMessageNotStored = "The message to %1 could not be stored; please try again later.";
inline constexpr const char* kLoggedInElsewhere = "You have logged in from another place.";
inline constexpr const char* kCharacterLimit = "You already have 10 characters online; remove one first.";
// %1 says why, in the check's words.
inline constexpr const char* kBadRecord = "The character record was not accepted: %1.";
inline constexpr const char* kPlayerNotFound = "This player cannot be found.";
inline constexpr const char* kTransferWaiting = "A character already waits for transfer.";
// A retrieval kept until confirmed past kKeptHandOutsMax: %1 the character,
// %2 the hand-outs out, %3 the date from which the oldest may be withdrawn.
inline constexpr const char* kTransferHandedOut =
    "%1 was retrieved %2 times without a confirm yet, the most at once: unless one of those retrievals is confirmed "
    "first, it can be retrieved again from %3.";
inline constexpr const char* kChatSays = "%1 says: ";
inline constexpr const char* kChatEntered = " has entered the room.";
inline constexpr const char* kChatLeft = " has left the room.";
inline constexpr const char* kMessageFrom = "Message from %1: %2";
inline constexpr const char* kMessageSent = "Message sent to %1.";
inline constexpr const char* kMessageStored = "%1 is not online; the message waits for the next login.";
inline constexpr const char* kMessageBoxFull = "%1 cannot take more messages until they log in.";
inline constexpr const char* kNoSuchUser = "There is no user named %1.";
inline constexpr const char* kMessageTooLong = "The message is too long.";
inline constexpr const char* kLoginTooLate = "You did not log in in time; please connect again.";
inline constexpr const char* kTooManyUnauthenticated =
    "Too many connections from your address are waiting to log in; please try again shortly.";
// Dates as the client shows them (UTC).
inline constexpr const char* kDateFormat = "yyyy-MM-dd hh:mm 'UTC'";

// The lines --help prints about these choices.
QString Describe();

}  // namespace choices
