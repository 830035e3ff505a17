#pragma once
// Every code of the online wire, in one place for the game and its server.
// A request and its reply carry the same code. A new code is a name below
// and a row of kCodes; nothing else decides whether the game takes it.
namespace wire::codes {

inline constexpr int kNotice = 0;             // a notice from the server
inline constexpr int kLogin = 1;
inline constexpr int kNewUser = 2;
inline constexpr int kUploadCharacter = 3;    // upload or update the loaded character
inline constexpr int kOwnUserInfo = 4;
inline constexpr int kEditUser = 5;
inline constexpr int kUserCharacters = 6;     // the user's characters online
inline constexpr int kPlayerRecord = 7;       // one character's record
inline constexpr int kTopPlayers = 8;
inline constexpr int kRemovePlayer = 9;
inline constexpr int kSearchUsers = 10;
inline constexpr int kViewUser = 11;          // one user's details
inline constexpr int kSearchPlayers = 12;
inline constexpr int kUsersOnline = 13;
inline constexpr int kPrivateMessage = 14;
inline constexpr int kListRooms = 15;
inline constexpr int kCreateRoom = 16;
inline constexpr int kJoinRoom = 17;
inline constexpr int kLeaveRoom = 18;
inline constexpr int kRoomUsers = 19;
inline constexpr int kChatLine = 20;          // a line said in the room
inline constexpr int kChatterEntered = 21;
inline constexpr int kChatterLeft = 22;
inline constexpr int kTradeSubmit = 30;       // offer an item on the trading post
inline constexpr int kTradeOwnListings = 31;
inline constexpr int kTradeWeapons = 32;
inline constexpr int kTradeArmor = 33;
inline constexpr int kTradeReclaim = 34;      // take an item back or claim its price
inline constexpr int kTradeBuy = 35;
inline constexpr int kTransferUpload = 36;    // upload the character for transfer
inline constexpr int kTransferCheck = 37;     // may a character be uploaded for transfer
inline constexpr int kTransferRetrieve = 38;
// The game's own, beside 36 and 38, so that a transfer whose answer was lost
// is settled (protocol/transfer.h says what they carry).
inline constexpr int kTransferStatus = 39;        // was a transfer of this record stored
inline constexpr int kTransferRetrieveKept = 40;  // retrieve, kept waiting until confirmed
inline constexpr int kTransferConfirm = 41;       // the retrieved character is stored here

// What follows the marker of a refusal.
enum class Follows {
    Nothing,
    Cause,  // a line that says why, for the player
    Asked,  // the request's first field again, so the game knows what was refused
};

struct CodeInfo {
    int code;
    bool request;  // the game sends it
    bool reply;    // the server sends it
    bool answers;  // the one who sent the request hears a reply to it
    bool unasked;  // the server may send it without a request of the game's
    // The answer to a request the server could not serve (its store
    // failed): the marker of the reply's own failure and what follows it.
    // Null where the request has no reply of its own to refuse with.
    const char* refusal;
    Follows follows;
};

inline constexpr CodeInfo kCodes[] = {
    // code              request reply  answers unasked refusal  what follows it
    {kNotice,            false,  true,  false,  true,   nullptr, Follows::Nothing},
    {kLogin,             true,   true,  true,   false,  "#F",    Follows::Cause},
    {kNewUser,           true,   true,  true,   false,  "#F",    Follows::Cause},
    {kUploadCharacter,   true,   true,  true,   false,  "#F",    Follows::Cause},
    {kOwnUserInfo,       true,   true,  true,   false,  "#F",    Follows::Nothing},
    {kEditUser,          true,   true,  true,   false,  "#F",    Follows::Cause},
    {kUserCharacters,    true,   true,  true,   false,  "#F",    Follows::Nothing},
    {kPlayerRecord,      true,   true,  true,   false,  "#F",    Follows::Cause},
    {kTopPlayers,        true,   true,  true,   false,  "#F",    Follows::Nothing},
    {kRemovePlayer,      true,   true,  true,   false,  "#F2",   Follows::Cause},    // "not removed"
    {kSearchUsers,       true,   true,  true,   false,  "#F",    Follows::Nothing},
    {kViewUser,          true,   true,  true,   false,  "#F",    Follows::Nothing},
    {kSearchPlayers,     true,   true,  true,   false,  "#F",    Follows::Nothing},
    {kUsersOnline,       true,   true,  true,   false,  "#F",    Follows::Nothing},
    // A message from another user; a message is answered by its line alone.
    {kPrivateMessage,    true,   true,  true,   true,   "#S",    Follows::Cause},
    {kListRooms,         true,   true,  true,   false,  "#F",    Follows::Nothing},
    {kCreateRoom,        true,   true,  true,   false,  nullptr, Follows::Nothing},  // its reply has no failure
    {kJoinRoom,          true,   true,  true,   false,  "#F",    Follows::Nothing},
    {kLeaveRoom,         true,   false, false,  false,  nullptr, Follows::Nothing},  // no answer
    {kRoomUsers,         true,   true,  true,   false,  "#F",    Follows::Nothing},
    {kChatLine,          true,   true,  false,  true,   nullptr, Follows::Nothing},  // another member's line; the sayer hears none
    {kChatterEntered,    false,  true,  false,  true,   nullptr, Follows::Nothing},
    {kChatterLeft,       false,  true,  false,  true,   nullptr, Follows::Nothing},
    {kTradeSubmit,       true,   true,  true,   false,  "#F",    Follows::Cause},
    {kTradeOwnListings,  true,   true,  true,   false,  "#F",    Follows::Nothing},
    {kTradeWeapons,      true,   true,  true,   false,  "#F",    Follows::Nothing},
    {kTradeArmor,        true,   true,  true,   false,  "#F",    Follows::Nothing},
    {kTradeReclaim,      true,   true,  true,   false,  "#F",    Follows::Cause},
    {kTradeBuy,          true,   true,  true,   false,  "#F",    Follows::Cause},
    {kTransferUpload,    true,   true,  true,   false,  "#F",    Follows::Cause},
    // Its own refusal ("#F") carries a line too: the store's is told apart.
    {kTransferCheck,     true,   true,  true,   false,  "#F1",   Follows::Cause},
    {kTransferRetrieve,  true,   true,  true,   false,  "#F",    Follows::Nothing},
    // "ask again" (transfer::kNotNow), with what was asked
    {kTransferStatus,    true,   true,  true,   false,  "#F1",   Follows::Asked},
    // Its own refusal ("#F") may carry a line: the transfer is handed out to
    // as many installations as may hold it unconfirmed.
    {kTransferRetrieveKept,true,   true,  true,   false,  "#F1",   Follows::Nothing},
    {kTransferConfirm,   true,   true,  true,   false,  "#F1",   Follows::Asked},
};

// The row of a code, or nothing for a code the wire does not have.
constexpr const CodeInfo* Find(int code) {
    for (const CodeInfo& c : kCodes)
        if (c.code == code) return &c;
    return nullptr;
}

// A request of this code is answered, to the one who sent it, with a reply
// of its code. A code the table lacks is taken to be, so that a handler the
// game registers for a new code gets its replies.
constexpr bool IsAnswered(int code) {
    const CodeInfo* c = Find(code);
    return !c || c->answers;
}

// A reply of this code may come when the game asked for none.
constexpr bool MayComeUnasked(int code) {
    const CodeInfo* c = Find(code);
    return c && c->unasked;
}

// Each code has one row.
constexpr bool EachCodeOnce() {
    for (const CodeInfo& a : kCodes)
        for (const CodeInfo& b : kCodes)
            if (&a != &b && a.code == b.code) return false;
    return true;
}
static_assert(EachCodeOnce(), "a code has two rows in kCodes");

// Only a request the server replies to is answered.
constexpr bool AnswersAreReplies() {
    for (const CodeInfo& c : kCodes)
        if (c.answers && !(c.request && c.reply)) return false;
    return true;
}
static_assert(AnswersAreReplies(), "a row of kCodes answers what it does not reply to");

}  // namespace wire::codes
