#pragma once
// Small helpers the data store's members share.
#include "datastore/recordset.h"
#include "model/random.h"

#include <QString>

namespace bmdb {
// Numbers in criteria and filter texts are decimal.
inline QString Num(qlonglong n) { return QString::number(n); }

// Moves to a row drawn at random among those in view (there is at least
// one): one draw, a roll of 1 to the row count.
inline void Move_To_Random_Row(Recordset& rs) { rs.SetAbsolutePosition(Roll(rs.RecordCount())); }
}  // namespace bmdb
