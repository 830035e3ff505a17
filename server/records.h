#pragma once
// The character records the service carries: the upload record of requests
// 3 and 36, checked whole, and the two forms built from it, the public
// record of reply 7 and the retrieved record of reply 38.
#include "protocol/wire.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace server {

using wire::kInt16Max;
using wire::kInt16Min;
using wire::kInt32Max;
using wire::kInt32Min;
using wire::ParseNumber;

struct UploadRecord {
    qint64 onlineId = 0;
    QString name;
    qint64 level = 0;
    qint64 exp = 0;
    bool hardcore = false;
    QStringList fields;  // field 3 (the name) to the last field before "EOF"
};

// Reads an upload record (fields[0] is the code) and checks the character
// it holds as the game checks a character it receives (protocol/character.h);
// nothing, with the reason in *why when asked, when the record is malformed
// or no game could hold its character.
std::optional<UploadRecord> ParseUpload(const QStringList& fields, QString* why = nullptr);

// Fields 3 on of reply 7 (after "#S"), from a stored record.
QStringList PublicRecord(const QStringList& record, const QString& updated, const QString& owner, int ranking);
// Fields 3 on of reply 38 (after "#S"), from a stored record and its online id.
QStringList RetrievedRecord(const QStringList& record, qint64 onlineId);

}  // namespace server
