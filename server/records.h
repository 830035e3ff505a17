#pragma once
// The character records the service carries: the upload record of requests
// 3 and 36 checked field by field, and the two forms built from it, the
// public record of reply 7 and the retrieved record of reply 38.
#include <QString>
#include <QStringList>
#include <optional>

namespace server {

// A decimal number (optional "-", digits only) within [low, high].
std::optional<qint64> ParseNumber(const QString& text, qint64 low, qint64 high);
inline constexpr qint64 kInt16Min = -32768, kInt16Max = 32767;
inline constexpr qint64 kInt32Min = -2147483647LL - 1, kInt32Max = 2147483647LL;

struct UploadRecord {
    qint64 onlineId = 0;
    QString name;
    qint64 level = 0;
    qint64 exp = 0;
    bool hardcore = false;
    QStringList fields;  // field 3 (the name) to the last field before "EOF"
};

// Checks every field of an upload record (fields[0] is the code) and its
// counts; nothing when any field is out of place.
std::optional<UploadRecord> ParseUpload(const QStringList& fields);

// Fields 3 on of reply 7 (after "#S"), from a stored record.
QStringList PublicRecord(const QStringList& record, const QString& updated, const QString& owner, int ranking);
// Fields 3 on of reply 38 (after "#S"), from a stored record and its online id.
QStringList RetrievedRecord(const QStringList& record, qint64 onlineId);

}  // namespace server
