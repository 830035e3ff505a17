#pragma once
// A character moved between installations exactly once: the requests beside
// the transfer (code 36) and the retrieval (code 38) that let the game and
// the server settle a transfer whose answer was lost, and the texts both
// sides compute alike.
//
// A transfer is named by the digest of its record as it went on the wire;
// once stored, the server also gives it a number. Each time the server hands
// a stored transfer out to be kept until confirmed, that hand-out gets a
// number of its own, and its token joins the three:
// "<number>-<digest>-<hand-out>". The first confirm of a transfer decides
// which installation holds the character.
#include <QString>
#include <QStringList>
#include <optional>

namespace transfer {

// What the requests beside the transfer carry (their codes are in
// protocol/codes.h). Status (kTransferStatus): fields the digest and the
// number of the transfer the asking copy was received from (0 when none);
// reply a marker and the digest asked for. Retrieval kept until confirmed
// (kTransferRetrieveKept): no fields; reply "#S", the token of this
// hand-out, then the fields of reply 38 after its marker, or a refusal
// marker (kNo may carry a line that says why). Confirm (kTransferConfirm):
// field the token; reply a marker and the token.

// Markers of these replies.
// Status: a transfer with that digest was stored (waiting or retrieved).
// Retrieval: a character follows. Confirm: this hand-out is the one the
// transfer went to (released now, or by this hand-out's earlier confirm).
inline constexpr const char* kYes = "#S";
// Status: none was stored. Retrieval: none waits, or, with a line of the
// server's after it, the transfer is handed out to as many as may hold it
// unconfirmed at once.
inline constexpr const char* kNo = "#F";
// The server cannot tell now (its store failed, or a plain retrieval of the
// transfer is still on its way out): ask again later.
inline constexpr const char* kNotNow = "#F1";
// Confirm: another hand-out of the transfer was confirmed first (or a plain
// retrieval took it): the character went to another installation.
inline constexpr const char* kElsewhere = "#F2";
// Confirm: the token names no hand-out of this user's.
inline constexpr const char* kNotIssued = "#F3";
// Confirm: the server withdrew this hand-out, unconfirmed, to make room for
// a newer one; the transfer was not confirmed to it (it waits on the server
// still, or went to a hand-out confirmed since).
inline constexpr const char* kWithdrawn = "#F4";

// The SHA-256 (64 lowercase hex digits) of the record's fields, each
// followed by "|", in the wire's code page: fields 2 on of request 36,
// without "EOF".
QString Digest(const QStringList& recordFromField2);

// "<number>-<digest>-<hand-out>", and its parts; nothing when the text is no
// token. A hand-out of 0 is the form an earlier server gave, without it:
// "<number>-<digest>", which also names the transfer itself.
QString Token(qint64 number, const QString& digest, qint64 handOut = 0);
struct TokenParts {
    qint64 number = 0;
    QString digest;
    qint64 handOut = 0;  // 0: a token of the earlier form
    // The transfer it is a hand-out of: "<number>-<digest>".
    QString Transfer() const { return Token(number, digest); }
};
std::optional<TokenParts> ParseToken(const QString& token);

}  // namespace transfer
