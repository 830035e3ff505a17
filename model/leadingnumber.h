#pragma once
// The number a typed or received text starts with, read one way for the
// whole game: blanks (spaces and tabs) first are skipped, then an optional
// sign, digits, and an optional decimal point with more digits ("12.5",
// "7.", ".5"). Whatever follows ends the number, so "42 gold" is 42 and
// "1e3" is 1: a letter never starts a part of the number. A text that does
// not start so (after its blanks) has none.
#include <QString>
#include <optional>

namespace mdlPublic {

std::optional<double> LeadingNumber(const QString& text);

// The leading number, 0 when the text has none.
inline double LeadingValue(const QString& text) { return LeadingNumber(text).value_or(0.0); }

}  // namespace mdlPublic
