#pragma once
// Small helpers the data store's members share.
#include "datastore/connection.h"
#include "datastore/recordset.h"
#include "model/random.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace bmdb {
// Numbers in criteria and filter texts are decimal.
inline QString Num(qlonglong n) { return QString::number(n); }

// Moves to a row drawn at random among those in view (there is at least
// one): one draw, a roll of 1 to the row count.
inline void Move_To_Random_Row(Recordset& rs) { rs.SetAbsolutePosition(Roll(rs.RecordCount())); }

// The words for a cell of a character's rows that the load cannot read,
// about its subject ("its level", "its hit points"): "its level is empty",
// "its hit points hold "abc", which is no number".
QString Unreadable(const QString& subject, bool plural, const QVariant& v, const char* wanted);
// The same about "its " and the value's words, the verb agreeing with them.
QString Unreadable(const char* what, const QVariant& v, const char* wanted);
// The whole number a cell holds as the load reads it (rounded half to
// even), kept wider than its field so that a check sees a value beyond it;
// nothing (why in words) when the cell holds no number.
std::optional<qint64> WholeNumberIn(const QVariant& v, const QString& subject, bool plural, QString* why);
std::optional<qint64> WholeNumberIn(const QVariant& v, const char* what, QString* why);
// The number a row is known by, its key: a whole number stored as a number,
// within 32 bits, for the file's statements find a row by it only so (a
// text that reads as a number is not one to them). Nothing (why in words)
// for any other cell.
std::optional<Int32> RowNumber(const QVariant& v, const QString& subject, bool plural, QString* why);

// The highest number by which a row of the table can be named in the
// column, its whole part, leaving out the rows holding `except`: a text
// sorts above every number and an empty cell below, and neither is one, nor
// a number beyond 32 bits (each a damaged row's). Nothing when no row holds
// one.
std::optional<double> HighestRowNumber(Connection& c, const QString& table, const QString& column,
                                       std::optional<qlonglong> except = std::nullopt);

// True when a text read from the file may have lost what its bytes say
// (they were no UTF-8) or holds a control character ShownText replaces.
bool NeedsStoredText(const QString& read);
// The text a stored cell's bytes stand for: UTF-8 where they are valid,
// else the Windows code page of an older file.
QString DecodedText(const QByteArray& bytes);
// A text as a player is shown it: a control character other than a line
// break or a tab shows as the replacement character.
QString ShownText(QString text);
}  // namespace bmdb
