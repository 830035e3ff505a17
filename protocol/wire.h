#pragma once
// The online wire format shared by the game and its server.
//
// A message is its code, then each field followed by "|", then "EOF|". Every
// message is scrambled on its own by XOR with a repeating key whose position
// starts at the key's second character. No field may hold "|" or be "EOF".
// On the wire each character is one byte of the Windows-1252 code page.
//
// Received text is kept as bytes until it is a whole message; fields are
// turned into text by Fields.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>

namespace wire {

// The largest decoded message accepted, its closing "EOF|" included.
inline constexpr qsizetype kMaxMessageBytes = 64 * 1024;

// The longest user name an account may have, in characters: the game's
// new-user page refuses a longer one before asking the server, which holds
// to the same limit.
inline constexpr int kUserNameMax = 20;

// A number as the wire writes it, decimal with an optional "-" and at most
// 18 digits, within [low, high]; nothing for any other text.
std::optional<qint64> ParseNumber(const QString& text, qint64 low, qint64 high);
inline constexpr qint64 kInt16Min = -32768, kInt16Max = 32767;
inline constexpr qint64 kInt32Min = -2147483647LL - 1, kInt32Max = 2147483647LL;

// Text to and from the single-byte code page of the wire. A character the
// code page cannot hold goes out as "?".
QByteArray ToWire(const QString& text);
QString FromWire(QByteArrayView bytes);

// XOR with the repeating key: byte i (from 1) uses key byte (i mod len) + 1.
// Its own inverse. An empty key leaves the text as it is.
QByteArray Scramble(QByteArrayView key, QByteArrayView text);
// The same, put at the end of `out`.
void ScrambleOnto(QByteArrayView key, QByteArrayView text, QByteArray& out);

// A field may go on the wire when it holds no "|" and is not "EOF".
bool IsSendableField(const QString& field);

// A text as a player types it: no control character but the line breaks
// and tabs a text box takes (a bio, a description may run over lines).
bool IsTypedText(QStringView text);

// The plain (unscrambled) message "code|f1|...|EOF|", or nothing when a
// field may not be sent.
std::optional<QByteArray> Frame(int code, const QStringList& fields);

// The fields of one received message as the receiver hands it over
// ("code|f1|...|", without its "EOF|"). Field 1 is the code.
class Fields {
public:
    Fields() = default;
    explicit Fields(QByteArray message);

    // Field n (from 1); nothing when the message has no such field. An empty
    // field is "", and a field that reads "empty string" is just that text.
    std::optional<QString> Field(int n) const;
    // Field n, or an empty text when there is none.
    QString Text(int n) const { return Field(n).value_or(QString()); }
    int Count() const { return static_cast<int>(parts_.size()); }
    // Field 1 as a code: a plain decimal number without sign, blank or
    // leading zero; -1 otherwise.
    int Code() const;
    const QByteArray& Raw() const { return raw_; }

private:
    QByteArray raw_;
    QList<QByteArray> parts_;
};

// The line that says why the server refused a request it could not serve
// (protocol/codes.h): its reply's refusal marker followed by that line.
// Nothing for any other reply, whose own line the game shows.
std::optional<QString> RefusalCause(const Fields& reply);

// Decodes a stream of received chunks into whole messages. The key position
// and a message cut by a chunk boundary carry over to the next chunk; the
// position starts again after every "EOF" field. Bytes are decoded only when
// Next() reaches them, so a key set between two messages applies to the
// second even when both came in one chunk.
class Receiver {
public:
    enum class Kind { Message, TooLong };
    struct Item {
        Kind kind = Kind::Message;
        QByteArray text;  // the message without "EOF|"; empty for TooLong
    };

    void SetKey(QByteArray key) { key_ = std::move(key); }
    const QByteArray& Key() const { return key_; }

    void Feed(QByteArrayView chunk);
    // The next whole message, or nothing until more bytes arrive. A message
    // longer than kMaxMessageBytes is skipped up to its end and reported once
    // as TooLong.
    std::optional<Item> Next();

    // The decoded part of the message being assembled (complete after Next()
    // returned nothing: everything received so far is then decoded).
    const QByteArray& Partial() const { return current_; }
    // Bytes received and not yet part of a whole message.
    qsizetype Pending() const { return raw_.size() - rawPos_ + length_; }
    // Forgets everything received (a new connection).
    void Reset();

private:
    QByteArray key_;
    QByteArray raw_;        // received, not yet decoded
    qsizetype rawPos_ = 0;  // first byte of raw_ not yet decoded
    QByteArray current_;    // decoded bytes of the message being assembled
    qsizetype position_ = 1;  // key position of the next byte
    qsizetype length_ = 0;    // decoded bytes of the current message so far
    bool tooLong_ = false;
    char tail_[5] = {};       // last five decoded bytes, for a too-long message
};

}  // namespace wire
