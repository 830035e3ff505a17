#include "protocol/wire.h"

#include "protocol/codes.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <cstring>

namespace wire {

namespace {
constexpr const char* kCodePage = "windows-1252";

bool HasCodePage() {
    static const bool has = QStringEncoder(kCodePage).isValid();
    return has;
}

// Making a converter costs far more than converting a short field, so each
// thread keeps one of each. ASCII is the same in the code page and needs
// neither.
QStringEncoder& Encoder() {
    thread_local QStringEncoder enc(kCodePage);
    return enc;
}

QStringDecoder& Decoder() {
    thread_local QStringDecoder dec(kCodePage);
    return dec;
}

bool IsAscii(QStringView text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x80) return false;
    return true;
}

bool IsAscii(QByteArrayView bytes) {
    for (const char b : bytes)
        if (static_cast<unsigned char>(b) >= 0x80) return false;
    return true;
}

bool HasSurrogate(QStringView text) {
    for (const QChar c : text)
        if (c.isSurrogate()) return true;
    return false;
}
}  // namespace

QByteArray ToWire(const QString& text) {
    if (IsAscii(text)) return text.toLatin1();
    if (!HasCodePage()) return text.toLatin1();
    // A surrogate left open at the end of a text would stay in a kept
    // encoder and change the next text: such texts get an encoder of their
    // own, as every text once did.
    if (HasSurrogate(text)) {
        QStringEncoder enc(kCodePage);
        return enc.encode(text);
    }
    return Encoder().encode(text);
}

QString FromWire(QByteArrayView bytes) {
    if (IsAscii(bytes)) return QString::fromLatin1(bytes);
    if (!HasCodePage()) return QString::fromLatin1(bytes);
    // One byte is one character in this code page: the decoder keeps no
    // state from one text to the next.
    return Decoder().decode(bytes);
}

QByteArray Scramble(QByteArrayView key, QByteArrayView text) {
    QByteArray out;
    ScrambleOnto(key, text, out);
    return out;
}

void ScrambleOnto(QByteArrayView key, QByteArrayView text, QByteArray& out) {
    if (text.isEmpty()) return;
    const qsizetype from = out.size();
    out.resize(from + text.size());
    char* o = out.data() + from;
    const char* t = text.data();
    const qsizetype n = key.size();
    if (n == 0) {
        std::memcpy(o, t, static_cast<size_t>(text.size()));
        return;
    }
    // Byte i uses key byte (i + 1) mod n: walk the key instead of dividing.
    const char* k = key.data();
    qsizetype at = 1 % n;
    for (qsizetype i = 0; i < text.size(); ++i) {
        o[i] = static_cast<char>(t[i] ^ k[at]);
        if (++at == n) at = 0;
    }
}

std::optional<qint64> ParseNumber(const QString& text, qint64 low, qint64 high) {
    const qsizetype start = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (text.size() == start || text.size() - start > 18) return std::nullopt;
    qint64 v = 0;
    for (qsizetype i = start; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        v = v * 10 + (c.unicode() - '0');
    }
    if (start) v = -v;
    if (v < low || v > high) return std::nullopt;
    return v;
}

bool IsSendableField(const QString& field) {
    return !field.contains(QLatin1Char('|')) && field != QLatin1String("EOF");
}

bool IsTypedText(QStringView text) {
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\n') && c != QLatin1Char('\t') &&
            c != QLatin1Char('\r'))
            return false;
    return true;
}

std::optional<QByteArray> Frame(int code, const QStringList& fields) {
    QByteArray out = QByteArray::number(code);
    out += '|';
    for (const QString& f : fields) {
        if (!IsSendableField(f)) return std::nullopt;
        const QByteArray b = ToWire(f);
        // A character outside the code page may not turn into a separator.
        if (b.contains('|') || b == "EOF") return std::nullopt;
        out += b;
        out += '|';
    }
    out += "EOF|";
    return out;
}

Fields::Fields(QByteArray message) : raw_(std::move(message)) {
    qsizetype start = 0;
    for (;;) {
        const qsizetype bar = raw_.indexOf('|', start);
        if (bar < 0) break;
        parts_.append(raw_.mid(start, bar - start));
        start = bar + 1;
    }
}

std::optional<QString> Fields::Field(int n) const {
    if (n < 1 || n > parts_.size()) return std::nullopt;
    return FromWire(parts_[n - 1]);
}

int Fields::Code() const {
    if (parts_.isEmpty()) return -1;
    const QByteArray& c = parts_[0];
    if (c.isEmpty() || c.size() > 9) return -1;
    if (c.size() > 1 && c[0] == '0') return -1;
    int v = 0;
    for (char ch : c) {
        if (ch < '0' || ch > '9') return -1;
        v = v * 10 + (ch - '0');
    }
    return v;
}

std::optional<QString> RefusalCause(const Fields& reply) {
    const codes::CodeInfo* row = codes::Find(reply.Code());
    if (!row || !row->refusal || row->follows != codes::Follows::Cause) return std::nullopt;
    if (reply.Text(2) != QLatin1String(row->refusal)) return std::nullopt;
    const QString cause = reply.Text(3);
    if (cause.isEmpty()) return std::nullopt;
    return cause;
}

void Receiver::Feed(QByteArrayView chunk) {
    if (rawPos_ > 0 && rawPos_ == raw_.size()) {
        raw_.clear();
        rawPos_ = 0;
    }
    raw_.append(chunk.data(), chunk.size());
}

std::optional<Receiver::Item> Receiver::Next() {
    const qsizetype n = key_.size();
    while (rawPos_ < raw_.size()) {
        const char k = n ? key_[position_ % n] : '\0';
        const char c = static_cast<char>(raw_[rawPos_++] ^ k);
        ++position_;
        ++length_;
        std::memmove(tail_, tail_ + 1, 4);
        tail_[4] = c;
        if (!tooLong_) {
            if (length_ > kMaxMessageBytes) {
                tooLong_ = true;
                current_.clear();
                current_.squeeze();
            } else {
                current_.append(c);
            }
        }
        // A message ends at an "EOF" field: "EOF|" that starts the message
        // or follows a "|".
        const bool ends = length_ >= 4 && std::memcmp(tail_ + 1, "EOF|", 4) == 0 &&
                          (length_ == 4 || tail_[0] == '|');
        if (!ends) continue;
        Item item;
        if (tooLong_) {
            item.kind = Kind::TooLong;
        } else {
            current_.chop(4);
            item.text = std::move(current_);
        }
        current_ = QByteArray();
        position_ = 1;
        length_ = 0;
        tooLong_ = false;
        std::memset(tail_, 0, sizeof tail_);
        if (rawPos_ > 4096 && rawPos_ * 2 > raw_.size()) {
            raw_.remove(0, rawPos_);
            rawPos_ = 0;
        }
        return item;
    }
    raw_.clear();
    rawPos_ = 0;
    return std::nullopt;
}

void Receiver::Reset() {
    raw_.clear();
    rawPos_ = 0;
    current_.clear();
    position_ = 1;
    length_ = 0;
    tooLong_ = false;
    std::memset(tail_, 0, sizeof tail_);
}

}  // namespace wire
