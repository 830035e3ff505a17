#pragma once
// The check of the game content a data file holds: each cell of the content
// tables read as the game reads it (the column declarations of
// datastore/schema.h, a text's length too), then the few rules the types do
// not say: the codes a column may hold, the figures a monster's level
// multiplies (model/monsterlevels.h), what a step pays and a row is worth
// (model/gamerules.h, rules::kMostOnePayment), the names the game lists
// with "|" between them, the cells that name a row of another table, the
// story events and stages the characters' steps name and each step given
// once, an item's worth and bonuses with any two attributes, and the rows
// the game asks for by number (model/contentrows.h, model/monsterlevels.h
// and the maps' own).
// The game runs it once when it opens the file, before anything is written;
// the content tool runs it on the sources before it writes them, and to
// tell a file that needs its content again. It only reads.
#include <QString>
#include <optional>
#include <vector>

class Connection;

namespace contentcheck {

// A row the game asks for by its number.
struct NeededRow {
    QString table;
    QString column;  // the table's key column
    qint64 value = 0;
    QString role;    // what the game needs it as: "the guardian of dungeon 1"
};

// What the game asks of the content beyond its cells.
struct Needs {
    std::vector<NeededRow> rows;
    // The dungeons whose maps are generated: each needs leastRooms to
    // mostRooms rooms and a room description of every one of roomTypes.
    std::vector<qint32> generatedDungeons;
    qint16 leastRooms = 0;
    qint16 mostRooms = 32767;
    std::vector<qint16> roomTypes;
};

// The game's own needs: the dungeons 1 to the last (the maps of all but the
// last generated), the attribute that stands for none, `more` (the rows the
// maps make things from), then the item templates and monster rows the
// code makes, sells or looks up by number (model/contentrows.h,
// model/monsterlevels.h). A row asked for twice is told with its first role.
Needs GameNeeds(std::vector<NeededRow> more = {});

// One damaged cell, or a row or column that is missing.
struct Fault {
    QString table;
    int row = 0;     // the row's place in the table by its rowid, from 1; 0 when it is missing
    QString key;     // how the row is known: "Monster_Num 11", "Script_Num 10, Step 2"
    QString column;  // the cell's column; empty for a missing row
    QString what;    // what is wrong, as the end of a sentence ("is empty, ...", ", which the game needs as ...")
    qint64 rowid = 0;  // the row's rowid, by which the content build finds its source line; 0 when missing
};

// Every fault of the content, in this order: the cells table by table in
// the schema's order (a row with a damaged cell is judged no further), the
// rows the game needs, the cells that name rows, the items' sums, the
// characters' steps and the dungeons' rooms. Empty when the content is sound.
std::vector<Fault> Faults(Connection& c, const Needs& needs = {});
// The first of them; none when the content is sound.
std::optional<Fault> FirstFault(Connection& c, const Needs& needs = {});

// The fault as a sentence that names where it is and what is wrong.
QString Describe(const Fault& f);

}  // namespace contentcheck
