#pragma once
// The store's format (its file's user_version) and the steps from each
// earlier one: see storeformat.cpp.
#include "datastore/connection.h"

namespace server::storeformat {

// This server's format. 1 to 4 are those of the servers released before,
// which kept no number in the file.
inline constexpr int kFormat = 5;

// The format of an open store: 0 for a file with no tables yet.
int FormatOf(Connection& c);
// Within the caller's transaction: this format's tables in an empty file,
// or an earlier format's brought to it.
void Create(Connection& c);
void Upgrade(Connection& c, int from);

}  // namespace server::storeformat
