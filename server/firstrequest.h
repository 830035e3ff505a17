#pragma once
// Whether the bytes a connection sent before its first whole message can be
// a request read under the server's default key. A game whose connection
// key differs from the server's, even in one letter, garbles every byte
// that meets that letter: at least one of its closing "|EOF|", so its login
// never ends, and most often its code or the form of a field. Such a
// connection is closed as soon as what came cannot be a request, so that
// its player is told at once rather than at the login deadline.
//
// A login and a new user are read with one reading, whole or in pieces: the
// handlers take a request whose fields read here and close the connection
// on one whose fields do not, as the judgement of its first bytes would.
#include <QByteArrayView>
#include <QStringList>

namespace server {

// Whether the fields of a login (1) or a new user (2), as its handler gets
// them (field 1 the code, without the closing "EOF"), read as that request:
// its number of fields and the form of each (texts as a player types them,
// the version's three numbers, the online id's digits within 32 bits, the
// flag's "True" or "False"). False for any other code.
bool OpeningRequestReads(const QStringList& fields);

// `decoded` is the message being assembled, decoded, not yet whole (it holds
// no "EOF" field). A login (1) or a new user (2), the requests a game opens
// with, is judged field by field with the reading above and the "EOF" after
// its last field; every prefix of such a request sent whole reads. Any other
// request before the login must come whole: `nothingMore` says that nothing
// else waits to be read, and with it a part of one does not read.
bool FirstRequestReadable(QByteArrayView decoded, bool nothingMore);

}  // namespace server
