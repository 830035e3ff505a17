#pragma once
// Numbers and fields read from replies.
#include "model/bmerror.h"
#include "model/numeric.h"
#include "protocol/wire.h"

#include <QString>

namespace replynumbers {
// A field that must be a number, rounded half to even into 16 or 32 bits:
// a text that is not a number raises BMError 13, one out of range BMError 6.
Int16 Field16(const QString& text);
Int32 Field32(const QString& text);
// Field n of a reply; a reply without it is malformed and goes to the
// dispatcher, which reports it.
QString Need(const wire::Fields& r, int n);
// The error of a reply whose field n holds what it must not: its text
// names the reply, the field and what is wrong with it.
BMError BadField(const wire::Fields& r, int n, const QString& what);
}  // namespace replynumbers
