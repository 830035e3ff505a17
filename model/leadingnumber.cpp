#include "model/leadingnumber.h"

#include <limits>

namespace mdlPublic {

namespace {
bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
}  // namespace

std::optional<double> LeadingNumber(const QString& text) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) ++i;
    qsizetype digits = 0;
    for (; i < n && IsDigit(text[i]); ++i) ++digits;
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        for (; i < n && IsDigit(text[i]); ++i) ++digits;
    }
    if (digits == 0) return std::nullopt;
    // Only ASCII digits, a sign and a point are in the span: it reads unless
    // it is beyond a double, and then it stands for that infinity, which no
    // field takes.
    bool ok = false;
    const double v = text.mid(start, i - start).toDouble(&ok);
    if (ok) return v;
    return text[start] == QLatin1Char('-') ? -std::numeric_limits<double>::infinity()
                                           : std::numeric_limits<double>::infinity();
}

}  // namespace mdlPublic
