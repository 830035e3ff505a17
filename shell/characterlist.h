#pragma once
// What the Load list shows of each stored character and why it refuses one:
// a damaged row is listed and named, never loaded (nor deleted, when its
// number cannot be read, or is an earlier row's, which a deletion by it
// would take); a character whose transfer or retrieval the online server
// has not settled yet is listed with the reason and the user to log in as,
// and is neither loaded nor deleted until a login settles it.
#include "datastore/bmdb.h"

#include <QString>
#include <optional>
#include <vector>

namespace charlist {

struct Entry {
    Int32 PlayerNum = 0;
    QString Name;    // as the list shows it
    QString Called;  // as sentences name it: the name, or "This character" for one without
    QString Row;     // the list's line: name, a tab, level and the reason it is marked
    QString Reason;  // the whole reason, for the line under the list; empty for a sound character
    QString Damage;  // why it cannot be loaded, in words; empty when it can
    std::optional<clsBMDB::TransferState> Waiting;  // unsettled online
    int Repeat = 0;        // the rows of its number listed before it
    QString NumberHolder;  // for a repeat: the name of the first row of its number
    bool Numberless = false;  // its number cannot be read: listed under clsBMDB::kNoNumber
};

// Every character the data store lists, in its order. A file whose marks
// cannot be read shows none of them (and loads no character either).
std::vector<Entry> Entries(clsBMDB& db);
// The row of that number after `repeat` others of it.
const Entry* Find(const std::vector<Entry>& entries, Int32 playerNum, int repeat = 0);

// The Load list's refusals, as the text of their box. A waiting one asks
// whether to log in as its user now; empty when the entry may go ahead.
QString LoadRefusal(const Entry& e);
QString DeleteRefusal(const Entry& e);
// True when the refusal asks to log in now (a Yes/No box).
bool OffersLogin(const Entry& e);

}  // namespace charlist
