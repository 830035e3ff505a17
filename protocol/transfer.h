#pragma once
// A character moved between installations exactly once: the requests beside
// the transfer (code 36) and the retrieval (code 38) that let the game and
// the server settle a transfer whose answer was lost, and the texts both
// sides compute alike.
//
// A transfer is named by the digest of its record as it went on the wire;
// once stored, the server also gives it a number. The token of a stored
// transfer joins both: "<number>-<digest>".
#include <QString>
#include <QStringList>
#include <optional>

namespace transfer {

// What the requests beside the transfer carry (their codes are in
// protocol/codes.h). Status (kTransferStatus): fields the digest and the
// number of the transfer the asking copy was received from (0 when none);
// reply a marker and the digest asked for. Retrieval kept until confirmed
// (kTransferRetrieveKept): no fields; reply "#S", the token, then the fields
// of reply 38 after its marker, or a refusal marker. Confirm
// (kTransferConfirm): field the token; reply a marker and the token.

// Markers of these replies.
// Status: a transfer with that digest was stored (waiting or retrieved).
// Retrieval: a character follows. Confirm: it no longer waits.
inline constexpr const char* kYes = "#S";
// Status: none was stored. Retrieval: none waits.
inline constexpr const char* kNo = "#F";
// The server cannot tell now (its store failed): ask again later.
inline constexpr const char* kNotNow = "#F1";

// The SHA-256 (64 lowercase hex digits) of the record's fields, each
// followed by "|", in the wire's code page: fields 2 on of request 36,
// without "EOF".
QString Digest(const QStringList& recordFromField2);

// "<number>-<digest>", and its parts; nothing when the text is no token.
QString Token(qint64 number, const QString& digest);
struct TokenParts {
    qint64 number = 0;
    QString digest;
};
std::optional<TokenParts> ParseToken(const QString& token);

}  // namespace transfer
