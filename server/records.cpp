#include "server/records.h"

#include "protocol/character.h"

namespace server {

std::optional<UploadRecord> ParseUpload(const QStringList& all, QString* why) {
    QString fault;
    const auto c = wire::ReadUploadRecord(all, &fault);
    if (c) {
        if (const auto unholdable = wire::CharacterFault(*c)) fault = *unholdable;
    }
    if (!c || !fault.isEmpty()) {
        if (why) *why = fault;
        return std::nullopt;
    }
    UploadRecord r;
    r.onlineId = c->onlineId;
    r.name = c->name;
    r.level = c->level;
    r.exp = c->exp;
    r.hardcore = c->hardcore;
    r.fields = all.mid(2);
    return r;
}

namespace {
// The field a stored record holds in place of upload field n (from 3: the
// record is kept without the code and the online id).
const QString& UploadField(const QStringList& record, int n) { return record[n - 3]; }
}  // namespace

QStringList PublicRecord(const QStringList& rec, const QString& updated, const QString& owner, int ranking) {
    QStringList out;
    for (int n = 3; n <= 17; ++n) out << UploadField(rec, n);   // name to bank gold
    out << UploadField(rec, 23) << UploadField(rec, 25);         // deaths, donations
    for (int n = 26; n <= 32; ++n) out << UploadField(rec, n);  // mantras, guild experience, spell energy
    out << updated << owner << QString::number(ranking) << UploadField(rec, 34);
    for (int n = 35; n <= 43; ++n) out << UploadField(rec, n);  // race, sex, skills, time, hardcore
    const int items = UploadField(rec, 44).toInt();
    out << UploadField(rec, 44);
    for (int i = 0; i < items; ++i)
        for (int k = 0; k < 3; ++k) out << UploadField(rec, 45 + 4 * i + k);  // type, prefix, suffix
    return out;
}

QStringList RetrievedRecord(const QStringList& rec, qint64 onlineId) {
    QStringList out;
    for (int n = 3; n <= 17; ++n) out << UploadField(rec, n);
    for (int n = 21; n <= 33; ++n) out << UploadField(rec, n);
    out << QString::number(onlineId);
    for (int n = 34; n < rec.size() + 3; ++n) out << UploadField(rec, n);
    return out;
}

}  // namespace server
