#pragma once
// Numbers and fields read from replies.
#include "model/numeric.h"
#include "protocol/wire.h"

#include <QString>

namespace replynumbers {
// The leading number of a text (blanks, a sign, digits, a decimal point),
// 0 when it has none.
double Val(const QString& text);
// A field that must be a number, rounded half to even into 16 or 32 bits:
// a text that is not a number raises BMError 13, one out of range BMError 6.
Int16 Field16(const QString& text);
Int32 Field32(const QString& text);
// Field n of a reply; a reply without it is malformed and goes to the
// dispatcher, which reports it.
QString Need(const wire::Fields& r, int n);
}  // namespace replynumbers
