/*
 * Holds the transfer table, ordered rows of stage, request or event, condition, reply, action and
 * next stage, and picks the row that governs a given stage, event and set of facts. Decide scans
 * the rows top to bottom and returns the first whose stage matches or is Any, whose event matches
 * and whose condition holds, so a row's place is its priority. Meets first refuses pairs the table
 * is not meant for, and Decide throws std::logic_error when no row fits. The name and text helpers
 * feed only Table, which prints every row as a Markdown table; Steps exposes the rows themselves.
 */
#include "server/transferstates.h"

#include <stdexcept>

namespace server::transfers {

namespace {
using S = Stage;
using E = Event;
using W = When;
using R = Reply;
using D = Does;

// Within each request or event the conditional rows come first and an Always row catches the rest,
// so order decides. Example: Decide(Kept, Plain, facts with peerGone and youngKeptOut both true)
// stops at the YoungKeptOut row and answers No before the PeerGone row is tried. A row with stage
// Any matches every stage, so one placed after the named rows catches the stages they leave; a
// next of Any leaves the stage as it was.
constexpr Step kSteps[] = {
    // 36: one transfer waits per user.
    {S::None, E::Upload, W::Always, R::Yes, D::Store, S::Waiting},
    {S::Any, E::Upload, W::Always, R::NoWithLine, D::Nothing, S::Any},
    // 37
    {S::None, E::Check, W::Always, R::Yes, D::Nothing, S::Any},
    {S::Any, E::Check, W::Always, R::NoWithLine, D::Nothing, S::Any},
    // 38: handed only to a peer still there; while a kept hand-out may yet
    // be confirmed it would take the character from under that copy.
    {S::None, E::Plain, W::Always, R::No, D::Nothing, S::Any},
    {S::Waiting, E::Plain, W::PeerGone, R::Nothing, D::Nothing, S::Any},
    {S::Waiting, E::Plain, W::Always, R::Record, D::NotePlain, S::OnItsWay},
    {S::Kept, E::Plain, W::YoungKeptOut, R::No, D::Nothing, S::Any},
    {S::Kept, E::Plain, W::PeerGone, R::Nothing, D::Nothing, S::Any},
    {S::Kept, E::Plain, W::Always, R::Record, D::NotePlain, S::OnItsWay},
    {S::OnItsWay, E::Plain, W::Always, R::No, D::Nothing, S::Any},
    // 39: what was stored, whatever became of it.
    {S::Any, E::Status, W::Always, R::StoredOrNot, D::Nothing, S::Any},
    // 40
    {S::None, E::Keep, W::Always, R::No, D::Nothing, S::Any},
    {S::Waiting, E::Keep, W::Always, R::Token, D::NoteKept, S::Kept},
    {S::Kept, E::Keep, W::Repeat, R::Token, D::Nothing, S::Any},
    {S::Kept, E::Keep, W::Room, R::Token, D::NoteKept, S::Any},
    {S::Kept, E::Keep, W::OldestOfAge, R::Token, D::NoteKeptForOldest, S::Any},
    {S::Kept, E::Keep, W::Always, R::NoWithLine, D::Nothing, S::Any},
    {S::OnItsWay, E::Keep, W::Always, R::NotNow, D::Nothing, S::Any},
    // 41: by the stage of the token's own hand-out.
    {S::None, E::Confirm, W::Always, R::NotIssued, D::Nothing, S::Any},
    {S::Waiting, E::Confirm, W::EarlierToken, R::Yes, D::ReleaseToEarlier, S::Settled},
    {S::Kept, E::Confirm, W::TokenOpen, R::Yes, D::Release, S::Settled},
    {S::Settled, E::Confirm, W::TokenHolds, R::Yes, D::Nothing, S::Any},
    {S::Settled, E::Confirm, W::EarlierToken, R::Yes, D::Nothing, S::Any},
    {S::Settled, E::Confirm, W::TokenLost, R::Elsewhere, D::Nothing, S::Any},
    {S::Any, E::Confirm, W::TokenWithdrawn, R::Withdrawn, D::Nothing, S::Any},
    {S::Any, E::Confirm, W::Always, R::NotIssued, D::Nothing, S::Any},
    // A plain reply going out: only what the server saw and wrote settles it.
    {S::OnItsWay, E::Acknowledged, W::StoreFails, R::Nothing, D::TryAgain, S::Any},
    {S::OnItsWay, E::Acknowledged, W::Always, R::Nothing, D::Release, S::Settled},
    {S::OnItsWay, E::Cut, W::StoreFails, R::Nothing, D::TryAgain, S::Any},
    {S::OnItsWay, E::Cut, W::Always, R::Nothing, D::Drop, S::Waiting},
    {S::OnItsWay, E::Deadline, W::StoreFails, R::Nothing, D::TryAgain, S::Any},
    {S::OnItsWay, E::Deadline, W::Always, R::Nothing, D::ResetAndDrop, S::Waiting},
    {S::OnItsWay, E::Stop, W::StoreFails, R::Nothing, D::LeaveWaiting, S::Any},
    {S::OnItsWay, E::Stop, W::Always, R::Nothing, D::ResetAndDrop, S::Waiting},
    {S::Any, E::Stop, W::Always, R::Nothing, D::Nothing, S::Any},
    // The store holds what it held; whether the client got a reply that was
    // going out is not known, so the transfer waits on.
    {S::Any, E::Crash, W::Always, R::Nothing, D::Nothing, S::Any},
    {S::OnItsWay, E::Restart, W::Always, R::Nothing, D::Drop, S::Waiting},
    {S::Any, E::Restart, W::Always, R::Nothing, D::Nothing, S::Any},
};

// Reads a row's condition off the facts. The four token conditions also need tokenNamesOne, so a
// token that names no hand-out meets none of them and a Confirm falls through to the last
// NotIssued row.
bool Holds(When w, const Facts& f) {
    switch (w) {
    case W::Always: return true;
    case W::PeerGone: return f.peerGone;
    case W::YoungKeptOut: return f.youngKeptOut;
    case W::Repeat: return f.repeat;
    case W::Room: return f.room;
    case W::OldestOfAge: return f.oldestOfAge;
    case W::TokenOpen: return f.tokenNamesOne && f.token == HandOutStage::Open;
    case W::TokenHolds: return f.tokenNamesOne && f.token == HandOutStage::Holds;
    case W::TokenLost: return f.tokenNamesOne && f.token == HandOutStage::Lost;
    case W::TokenWithdrawn: return f.tokenNamesOne && f.token == HandOutStage::Withdrawn;
    case W::EarlierToken: return f.earlierToken;
    case W::StoreFails: return f.storeFails;
    }
    // Only for a value outside the enumeration: no row's condition holds then.
    return false;
}

// Stage names for Table's Stage column and, but for Any, its Then column.
const char* StageName(Stage s) {
    switch (s) {
    case S::None: return "none waits";
    case S::Waiting: return "waiting";
    case S::Kept: return "handed out, kept";
    case S::OnItsWay: return "on its way";
    case S::Settled: return "settled";
    case S::Any: return "any";
    }
    return "";
}

const char* EventName(Event e) {
    switch (e) {
    case E::Upload: return "36 transfer";
    case E::Check: return "37 check";
    case E::Plain: return "38 retrieve";
    case E::Status: return "39 status";
    case E::Keep: return "40 retrieve, kept";
    case E::Confirm: return "41 confirm";
    case E::Acknowledged: return "acknowledged";
    case E::Cut: return "cut off";
    case E::Deadline: return "deadline";
    case E::Stop: return "stop";
    case E::Crash: return "crash";
    case E::Restart: return "restart";
    }
    return "";
}

// Empty for Always, so an unconditional row leaves the When cell blank.
const char* WhenText(When w) {
    switch (w) {
    case W::Always: return "";
    case W::PeerGone: return "the peer has closed";
    case W::YoungKeptOut: return "a kept hand-out younger than the age is out";
    case W::Repeat: return "this connection's hand-out again";
    case W::Room: return "fewer than the most out";
    case W::OldestOfAge: return "all places taken, the oldest of age";
    case W::TokenOpen: return "its hand-out open";
    case W::TokenHolds: return "its hand-out holds it";
    case W::TokenLost: return "another holds it";
    case W::TokenWithdrawn: return "its hand-out withdrawn";
    case W::EarlierToken: return "an earlier server's token, never handed out here";
    case W::StoreFails: return "the store cannot write";
    }
    return "";
}

// The answer's markers, quoted, as Table shows them; Nothing leaves the cell blank.
const char* ReplyText(Reply r) {
    switch (r) {
    case R::Nothing: return "";
    case R::Yes: return "\"#S\"";
    case R::Record: return "\"#S\", the character";
    case R::Token: return "\"#S\", the token, the character";
    case R::No: return "\"#F\"";
    case R::NoWithLine: return "\"#F\", a line";
    case R::NotNow: return "\"#F1\"";
    case R::Elsewhere: return "\"#F2\"";
    case R::NotIssued: return "\"#F3\"";
    case R::Withdrawn: return "\"#F4\"";
    case R::StoredOrNot: return "\"#S\" or \"#F\", the digest";
    }
    return "";
}

// Empty for Nothing, so a row that changes nothing shows a blank Does cell.
const char* DoesText(Does d) {
    switch (d) {
    case D::Nothing: return "";
    case D::Store: return "stores it";
    case D::NoteKept: return "notes a kept hand-out";
    case D::NoteKeptForOldest: return "withdraws the oldest, notes a kept hand-out";
    case D::NotePlain: return "withdraws the kept ones, notes a plain hand-out";
    case D::Release: return "releases it to the hand-out, the others lost";
    case D::ReleaseToEarlier: return "releases it to the token";
    case D::TryAgain: return "tries again every second and at the user's next request";
    case D::Drop: return "drops the plain hand-out (logged)";
    case D::ResetAndDrop: return "resets the connection, drops the plain hand-out (logged)";
    case D::LeaveWaiting: return "logs it, naming it; the next opening drops the plain hand-out";
    }
    return "";
}
}  // namespace

// Returns the table's first row and writes its length through count, which must point at a
// writable int.
const Step* Steps(int* count) {
    *count = static_cast<int>(std::size(kSteps));
    return kSteps;
}

// Which events the table may meet in a stage. Upload, Check, Plain and Keep are refused in
// Settled, though the Any rows of those requests would otherwise match it; Acknowledged, Cut and
// Deadline are accepted only in OnItsWay; the rest in every stage.
bool Meets(Event event, Stage stage) {
    switch (event) {
    case E::Upload:
    case E::Check:
    case E::Plain:
    case E::Keep: return stage != S::Settled;
    case E::Acknowledged:
    case E::Cut:
    case E::Deadline: return stage == S::OnItsWay;
    case E::Status:
    case E::Confirm:
    case E::Stop:
    case E::Crash:
    case E::Restart: return true;
    }
    return false;
}

// Returns a reference into the static table, valid for the program's life. Example:
// Decide(OnItsWay, Deadline, facts with storeFails) returns the TryAgain row; with storeFails
// false the same call returns ResetAndDrop, which moves the stage to Waiting.
const Step& Decide(Stage stage, Event event, const Facts& facts) {
    if (Meets(event, stage))
        for (const Step& row : kSteps)
            if ((row.stage == stage || row.stage == S::Any) && row.event == event && Holds(row.when, facts)) return row;
    // Reached for a pair Meets refuses or one no row names; the message gives both names.
    throw std::logic_error(std::string("no transfer step for ") + EventName(event) + " in stage " + StageName(stage));
}

// One Markdown line per row in the table's order, after a header of six columns; a next of Any
// prints blank, as the header explains.
QString Table() {
    QString out = QStringLiteral("| Stage | Request or event | When | Answer | Does | Then (blank: as it was) |\n|---|---|---|---|---|---|\n");
    for (const Step& row : kSteps)
        out += QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 |\n")
                   .arg(QLatin1String(StageName(row.stage)), QLatin1String(EventName(row.event)),
                        QLatin1String(WhenText(row.when)), QLatin1String(ReplyText(row.reply)),
                        QLatin1String(DoesText(row.does)),
                        QLatin1String(row.next == S::Any ? "" : StageName(row.next)));
    return out;
}

}  // namespace server::transfers
