/*
 * Builds the choices section of the --help text from the constants in choices.h, so the printed
 * limits, counts and date format follow those constants instead of repeating them. The text is one
 * literal with numbered placeholders, and a chain of QString::arg calls fills each one with a
 * constant. No state is kept, and no call order is needed.
 */
#include "server/choices.h"

#include <QDateTime>

namespace choices {

// Returns a fresh string on each call. It reads only compile-time constants, so every call gives
// the same text. The sentences restate rules described in choices.h, so a changed rule needs its
// wording edited here by hand; only the numbers follow the constants on their own.
QString Describe() {
    // Each arg call fills the lowest-numbered placeholder still left, wherever it stands, so the
    // order of the chain is the numbering. The thirteenth call goes to %13 and the date call to
    // %14, even though %17 to %21 appear out of order in the text. %19 occurs twice, and one call
    // fills both. A new placeholder needs the next free number, with its arg appended at the end.
    // The date is a fixed moment formatted with kDateFormat, so the help shows how dates look, not
    // the current time.
    return QStringLiteral(
               "Choices of this server:\n"
               "  Scrambling of the wire is obfuscation, not encryption; the default key must equal\n"
               "  the game's DefaultKey setting (shipped default \"%1\").\n"
               "  Passwords: Argon2id hashes only; at least %2 characters (a shorter new password\n"
               "  is not taken); user names up to %3 characters, case-sensitive.\n"
               "  Session keys: %4 letters and digits, drawn fresh per login.\n"
               "  Rankings: level, then experience, then the earlier upload; hardcore and normal\n"
               "  characters are ranked apart; the top player at login is the first normal one.\n"
               "  Top lists %5, searches %6 (a part of the name anywhere, ignoring the case of\n"
               "  ASCII letters), users online %7; characters per user %8.\n"
               "  Chat rooms: in memory, at most %9 users, gone when the last one leaves; a line\n"
               "  goes to the other members, not back to its sender; lines and messages up to %10.\n"
               "  A private message to a user who is away waits in the store (up to %11) and is\n"
               "  delivered once, after their next login.\n"
               "  Trading post: %12 open listings per character (unsold, or sold and not yet paid\n"
               "  out), pages of %13, newest first; weapons are category 1, armour 2 to 10. A listing\n"
               "  whose item was taken back or whose price was paid out leaves the character's list;\n"
               "  asking again answers \"already claimed\".\n"
               "  A transfer keeps one character per user; it goes to one retrieval only: the\n"
               "  first to be confirmed, or a plain one (request 38) once its peer has\n"
               "  acknowledged all of its answer and that is written, within %17 s and the time\n"
               "  the answer takes at %20 bytes a second, while no retrieval kept until\n"
               "  confirmed younger than %19 minutes is out (it withdraws older ones); %18 of\n"
               "  those at once: a further one is refused until the oldest of them is %19 minutes\n"
               "  old, and then takes its place. Where the server cannot know whether a plain\n"
               "  answer arrived (it ended, or could not write it), the transfer waits on. A\n"
               "  stop waits up to %21 s for plain answers on their way and logs each it leaves.\n"
               "  Removing a character removes its listings.\n"
               "  Dates look like %14. A malformed request closes its connection. A request the\n"
               "  store cannot serve (its disk full) is refused with its reply's failure marker,\n"
               "  the cause logged, and the connection goes on.\n"
               "  Connections: one that has not logged in within %15 s is closed (--login-deadline),\n"
               "  a login being checked then answered first; one whose first bytes do not read\n"
               "  as a request under the default key (the game's key differs) at once. One\n"
               "  address may hold %16 silent connections at once (not logged in, no login or\n"
               "  registration being checked);\n"
               "  one more closes the oldest of them with a notice, and is never refused\n"
               "  (--max-unauthenticated). A login, a check or a close frees a place.\n"
               "  Password hashes are made and checked on hashing threads: every core but one by\n"
               "  default, at least one (--hash-threads), each with a worker process of its own\n"
               "  (--hash-in-threads: none).\n")
        .arg(QLatin1String(kDefaultKey))
        .arg(kPasswordMin)
        .arg(kUserNameMax)
        .arg(kSessionKeyLength)
        .arg(kTopListSize)
        .arg(kSearchResultsMax)
        .arg(kUsersOnlineMax)
        .arg(kCharactersPerUser)
        .arg(kRoomSize)
        .arg(kLineMax)
        .arg(kStoredMessagesMax)
        .arg(kListingsPerCharacter)
        .arg(kListingsPerPage)
        .arg(QDateTime(QDate(2026, 1, 31), QTime(18, 5), Qt::UTC).toString(QLatin1String(kDateFormat)))
        .arg(kLoginDeadlineSeconds)
        .arg(kUnauthenticatedPerAddress)
        .arg(kPlainReplyDeadlineSeconds)
        .arg(kKeptHandOutsMax)
        .arg(kKeptHandOutAgeMinutes)
        .arg(kPlainReplySlowestBytesPerSecond)
        .arg(kStopOutcomeSeconds);
}

}  // namespace choices
