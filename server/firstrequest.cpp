#include "server/firstrequest.h"

#include "protocol/codes.h"

#include <QByteArray>
#include <QList>
#include <array>
#include <span>

namespace server {

namespace {
namespace codes = wire::codes;

constexpr QByteArrayView kEof = "EOF";

enum class Form { Text, Version, Number, Flag };

// The fields after the code of the requests a game opens with.
constexpr std::array kLogin{Form::Text, Form::Text, Form::Version, Form::Number, Form::Text};
constexpr std::array kNewUser{Form::Text, Form::Text, Form::Text, Form::Text,
                              Form::Text, Form::Flag, Form::Text, Form::Version};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Typed text holds no control characters but line breaks and tabs (a bio
// may run over lines).
bool TextReads(QByteArrayView f) {
    for (char ch : f) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f) return false;
    }
    return true;
}

// Major.Minor.Revision, three decimal numbers; `whole` false: a start of one.
bool VersionReads(QByteArrayView f, bool whole) {
    int part = 0, digits = 0;
    for (char c : f) {
        if (IsDigit(c)) {
            ++digits;
        } else if (c == '.' && digits > 0 && part < 2) {
            ++part;
            digits = 0;
        } else {
            return false;
        }
    }
    return !whole || (part == 2 && digits > 0);
}

// A number as the wire writes it: an optional "-" and at most 18 digits.
bool NumberReads(QByteArrayView f, bool whole) {
    const QByteArrayView digits = f.startsWith('-') ? f.sliced(1) : f;
    if (digits.size() > 18) return false;
    for (char c : digits)
        if (!IsDigit(c)) return false;
    return !whole || !digits.isEmpty();
}

bool FlagReads(QByteArrayView f, bool whole) {
    for (QByteArrayView word : {QByteArrayView("True"), QByteArrayView("False")})
        if (whole ? f == word : word.startsWith(f)) return true;
    return false;
}

bool Reads(Form form, QByteArrayView f, bool whole) {
    switch (form) {
    case Form::Text: return TextReads(f);
    case Form::Version: return VersionReads(f, whole);
    case Form::Number: return NumberReads(f, whole);
    case Form::Flag: return FlagReads(f, whole);
    }
    return false;
}

// The code so far: a request code of the wire's table, or the start of one.
bool CodeReads(QByteArrayView code, bool whole) {
    if (code.isEmpty()) return !whole;
    for (const codes::CodeInfo& row : codes::kCodes) {
        if (!row.request) continue;
        const QByteArray text = QByteArray::number(row.code);
        if (whole ? code == text : text.startsWith(code)) return true;
    }
    return false;
}

// The fields after the code (the last one possibly cut) against a layout.
bool LayoutReads(std::span<const Form> layout, const QList<QByteArrayView>& fields, bool nothingMore) {
    const qsizetype whole = fields.size() - 1;  // the last is still being sent
    if (whole > static_cast<qsizetype>(layout.size())) return false;
    for (qsizetype i = 0; i < whole; ++i)
        if (!Reads(layout[static_cast<std::size_t>(i)], fields[i], true)) return false;
    const QByteArrayView last = fields.back();
    // After the last field only "EOF" may come.
    if (whole == static_cast<qsizetype>(layout.size())) {
        if (!kEof.startsWith(last)) return false;
        // Every field is here and nothing more comes: a last field that ends
        // in "EOF" is the closing "|EOF|" with its first "|" misread.
        if (nothingMore && last.isEmpty() && whole > 0 && fields[whole - 1].endsWith(kEof)) return false;
        return true;
    }
    return Reads(layout[static_cast<std::size_t>(whole)], last, false);
}
}  // namespace

bool FirstRequestReadable(QByteArrayView decoded, bool nothingMore) {
    if (decoded.isEmpty()) return true;
    QList<QByteArrayView> fields;
    qsizetype from = 0;
    for (qsizetype bar = decoded.indexOf('|'); bar >= 0; bar = decoded.indexOf('|', from)) {
        fields << decoded.sliced(from, bar - from);
        from = bar + 1;
    }
    fields << decoded.sliced(from);
    const QByteArrayView code = fields.takeFirst();
    const bool codeWhole = !fields.isEmpty();
    if (!CodeReads(code, codeWhole)) return false;
    if (!codeWhole) return true;
    if (code == "1") return LayoutReads(kLogin, fields, nothingMore);
    if (code == "2") return LayoutReads(kNewUser, fields, nothingMore);
    return !nothingMore;
}

}  // namespace server
