/*
 * Turns reply fields into numbers and reports malformed replies as BMError type mismatches that
 * name the reply code. Number trims and parses a field and throws on anything unparsable; Field16
 * and Field32 then narrow the result through num::CInt and num::CLng.
 */
#include "online/replynumbers.h"

#include "model/bmerror.h"

namespace replynumbers {

namespace {
double Number(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok) throw BMError::TypeMismatch();
    return v;
}
}  // namespace

Int16 Field16(const QString& text) { return num::CInt(Number(text)); }
Int32 Field32(const QString& text) { return num::CLng(Number(text)); }

namespace {
BMError Malformed(const QString& text) { return BMError(ErrNum::TypeMismatch, text, QStringLiteral("Brindlemoor online")); }
}  // namespace

QString Need(const wire::Fields& r, int n) {
    const auto f = r.Field(n);
    // A missing field throws instead of reading as an empty text, so no caller works on a
    // cut-short reply.
    if (!f) throw Malformed(QStringLiteral("reply %1 is cut short").arg(r.Code()));
    return *f;
}

BMError BadField(const wire::Fields& r, int n, const QString& what) {
    return Malformed(QStringLiteral("reply %1, field %2: %3").arg(r.Code()).arg(n).arg(what));
}

}  // namespace replynumbers
