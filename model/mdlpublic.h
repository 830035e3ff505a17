#pragma once
// Shared procedures of the game that need no window system. The list and
// combo-box helpers live with the windows (shell/listhelpers.h) and the
// record-set filter with the record sets (datastore/recordset.h).
#include <QString>
#include <cstdint>

// The value the last Random_Seed returned; 0 until start-up seeds.
extern double RandomSeed;

namespace mdlPublic {

// Field N (from 1) of a text of delimiter-terminated fields, or the literal
// "empty string" when there is no such field.
QString Get_Field(const QString& text, int16_t n, const QString& delimiter);

// Re-seeds the shared random source from the clock; returns the distance in
// seconds between now and noon today, divided by 100000. Callers store it in
// RandomSeed.
double Random_Seed();

}  // namespace mdlPublic
