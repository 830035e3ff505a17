#include "server/firstrequest.h"

#include "protocol/codes.h"
#include "protocol/wire.h"

#include <QByteArray>
#include <QList>
#include <algorithm>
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

std::span<const Form> LayoutOf(QStringView code) {
    if (code == QLatin1String("1")) return kLogin;
    if (code == QLatin1String("2")) return kNewUser;
    return {};
}

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Major.Minor.Revision, three decimal numbers; `whole` false: a start of one.
bool VersionReads(QStringView f, bool whole) {
    int part = 0, digits = 0;
    for (QChar c : f) {
        if (IsDigit(c)) {
            ++digits;
        } else if (c == QLatin1Char('.') && digits > 0 && part < 2) {
            ++part;
            digits = 0;
        } else {
            return false;
        }
    }
    return !whole || (part == 2 && digits > 0);
}

// The online id as the login takes it: digits within 32 bits, no sign (a
// "-" alone never reads, so neither may a whole "-0"). Every start of such
// a number is one too, but for the empty one.
bool NumberReads(QStringView f, bool whole) {
    if (!std::all_of(f.begin(), f.end(), IsDigit)) return false;
    if (!whole && f.isEmpty()) return true;
    return wire::ParseNumber(f.toString(), 0, wire::kInt32Max).has_value();
}

bool FlagReads(QStringView f, bool whole) {
    for (QLatin1String word : {QLatin1String("True"), QLatin1String("False")})
        if (whole ? f == word : word.startsWith(f)) return true;
    return false;
}

bool Reads(Form form, QStringView f, bool whole) {
    switch (form) {
    case Form::Text: return wire::IsTypedText(f);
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
bool LayoutReads(std::span<const Form> layout, const QList<QByteArrayView>& fields) {
    const qsizetype whole = fields.size() - 1;  // the last is still being sent
    if (whole > static_cast<qsizetype>(layout.size())) return false;
    for (qsizetype i = 0; i < whole; ++i)
        if (!Reads(layout[static_cast<std::size_t>(i)], wire::FromWire(fields[i]), true)) return false;
    const QByteArrayView last = fields.back();
    // After the last field only "EOF" may come. A last field that ends in
    // "EOF" is a name like any other: the handler takes it.
    if (whole == static_cast<qsizetype>(layout.size())) return kEof.startsWith(last);
    return Reads(layout[static_cast<std::size_t>(whole)], wire::FromWire(last), false);
}
}  // namespace

bool OpeningRequestReads(const QStringList& fields) {
    if (fields.isEmpty()) return false;
    const std::span<const Form> layout = LayoutOf(fields.front());
    if (layout.empty() || fields.size() != static_cast<qsizetype>(layout.size()) + 1) return false;
    for (std::size_t i = 0; i < layout.size(); ++i)
        if (!Reads(layout[i], fields[static_cast<qsizetype>(i) + 1], true)) return false;
    return true;
}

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
    const std::span<const Form> layout = LayoutOf(QString::fromLatin1(code));
    if (!layout.empty()) return LayoutReads(layout, fields);
    return !nothingMore;
}

}  // namespace server
