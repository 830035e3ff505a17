#pragma once
// Where a transfer stands, and what each request of the game (36 to 41) and
// each event of a plain retrieval's reply does to it, in one table: the
// handlers in transfers.cpp ask it what to answer and what to write, and
// server/README.md shows it (a test holds the two alike).
//
// The one rule the table serves: a character is never in no place. Where the
// server cannot know whether a plain client (request 38, which has no
// confirm) got its reply, the transfer waits on: two copies can be put
// right, none cannot.
#include <QString>
#include <QtGlobal>

namespace server::transfers {

// A transfer's stage; the store keeps it (the numbers are the store's). None
// is a user with no transfer waiting, and a token that names no transfer of
// the user's.
enum class Stage {
    None = 0,
    Waiting = 1,   // stored; no hand-out out that may take it
    Kept = 2,      // handed out to be kept until confirmed, one to the most at once
    OnItsWay = 3,  // a plain retrieval's reply is going out
    Settled = 4,   // it went to one hand-out; nothing else may take it
    Any = 99       // a row of the table that holds in every stage
};

// A hand-out's own stage, as the store keeps it.
enum class HandOutStage {
    Open = 0,      // kept until confirmed, not yet confirmed
    OnItsWay = 1,  // a plain one whose reply is going out
    Holds = 2,     // the transfer went to it
    Lost = 3,      // another hand-out took the transfer
    Withdrawn = 4  // withdrawn unconfirmed, to make room or for a plain one
};

enum class Event {
    Upload,        // request 36
    Check,         // request 37
    Plain,         // request 38, which has no confirm
    Status,        // request 39
    Keep,          // request 40
    Confirm,       // request 41
    Acknowledged,  // the peer's kernel acknowledged all of a plain reply
    Cut,           // its connection ended before that (a reset, or a close with some of it unsent)
    Deadline,      // the peer did not acknowledge it all in time
    Stop,          // a clean stop's time for outcomes ran out
    Crash,         // the server ended on the spot
    Restart        // the store opens again
};

// What must hold for a row; the rows of one stage and event are tried in
// their order, the last of them holds always.
enum class When {
    Always,
    PeerGone,        // the peer closed its end before the request is answered
    YoungKeptOut,    // a hand-out kept until confirmed and younger than the age is out
    Repeat,          // this connection's own kept hand-out of the transfer, asked again
    Room,            // fewer kept hand-outs out than the most at once
    OldestOfAge,     // every place taken, the oldest of them of age
    TokenOpen,       // the token's hand-out is open
    TokenHolds,      // the transfer went to the token's hand-out
    TokenLost,       // another hand-out took it
    TokenWithdrawn,  // the token's hand-out was withdrawn
    EarlierToken,    // a token of an earlier server's form, for a transfer it stored that this one never handed out
    StoreFails       // the store cannot write the outcome now
};

// What the request is answered.
enum class Reply {
    Nothing,        // no answer
    Yes,            // "#S"
    Record,         // "#S" and the character
    Token,          // "#S", the hand-out's token and the character
    No,             // "#F"
    NoWithLine,     // "#F" and the server's line that says why
    NotNow,         // "#F1": ask again
    Elsewhere,      // "#F2"
    NotIssued,      // "#F3"
    Withdrawn,      // "#F4"
    StoredOrNot     // "#S" and the digest when such a transfer was stored, else "#F" and the digest
};

// What is written, or done to the connection.
enum class Does {
    Nothing,
    Store,              // the transfer is stored, numbered, its digest kept
    NoteKept,           // a kept hand-out is noted before its answer goes out
    NoteKeptForOldest,  // the oldest kept hand-out is withdrawn, a new one noted
    NotePlain,          // every kept hand-out withdrawn; a plain one noted before its answer goes out
    Release,            // the transfer goes to the hand-out; the others are lost
    ReleaseToEarlier,   // it goes to the earlier server's token
    TryAgain,           // tried again every second and at the user's next request
    Drop,               // the plain hand-out is dropped; the transfer waits on (logged)
    ResetAndDrop,       // its connection is reset, so the rest never arrives; dropped as above
    LeaveWaiting        // logged, naming it; the store opening next drops the plain hand-out
};

struct Step {
    Stage stage;
    Event event;
    When when;
    Reply reply;
    Does does;
    Stage next;  // Any: it stays where it was
};

// What the handler found, for the rows' conditions.
struct Facts {
    bool peerGone = false;
    bool youngKeptOut = false;
    bool repeat = false;
    bool room = false;
    bool oldestOfAge = false;
    // For a confirm: the stage of the token's hand-out, when it names one of
    // the transfer's.
    bool tokenNamesOne = false;
    HandOutStage token = HandOutStage::Open;
    bool earlierToken = false;
    bool storeFails = false;
};

// The table, in the order its rows are tried.
const Step* Steps(int* count);

// The row that applies. Every stage an event can meet has a row that holds
// always; one it cannot meet (a settled transfer asked by a request that
// acts on the user's waiting one) is a fault of the caller, told by a
// std::logic_error.
const Step& Decide(Stage stage, Event event, const Facts& facts);
// The stage an event can meet: a request that acts on the user's waiting
// transfer never meets a settled one, the events of a plain reply only one
// on its way.
bool Meets(Event event, Stage stage);

// The table as server/README.md shows it.
QString Table();

}  // namespace server::transfers
