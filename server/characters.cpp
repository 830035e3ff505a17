// The online server's characters: uploads, records, rankings, searches and who is online.
#include "server/onlineclient.h"

#include "server/choices.h"
#include "server/records.h"

#include <algorithm>

namespace server {

// A count first, then name, id and level for each row: two rows give seven fields.
QStringList OnlineServer::CharacterTriples(const std::vector<CharacterRow>& rows) const {
    QStringList out;
    out << Num(static_cast<qint64>(rows.size()));
    for (const CharacterRow& r : rows) out << r.name << Num(r.id) << Num(r.level);
    return out;
}

void OnlineServer::UploadCharacter(Client& c, const QStringList& f) {
    QString why;
    // why receives the reason a record was refused, which fills the refusal line.
    const auto rec = ParseUpload(f, &why);
    if (!rec) {
        Log(QStringLiteral("connection %1: character record of request 3 refused: %2").arg(c.id).arg(why));
        return Send(c, codes::kUploadCharacter, {QStringLiteral("#F"), QString::fromLatin1(choices::kBadRecord).arg(why)});
    }
    CharacterRow row;
    // A nonzero online id of another user's character is refused. One that names no stored
    // character is treated like zero and gets a new id.
    if (rec->onlineId != 0) {
        const auto existing = store_.Character(rec->onlineId);
        if (existing && existing->userId != c.userId)
            return Send(c, codes::kUploadCharacter, {QStringLiteral("#F"), QString::fromLatin1(choices::kForeignCharacter)});
        if (existing) row.id = existing->id;  // a removed id is not given out again: a new one is drawn
    }
    // The character limit applies only to a new row, so updating an existing character succeeds
    // even at the limit.
    if (row.id == 0 && store_.CharacterCount(c.userId) >= choices::kCharactersPerUser)
        return Send(c, codes::kUploadCharacter, {QStringLiteral("#F"), QString::fromLatin1(choices::kCharacterLimit)});
    row.userId = c.userId;
    row.name = rec->name;
    row.level = rec->level;
    row.exp = rec->exp;
    row.hardcore = rec->hardcore;
    row.record = rec->fields;
    row.updated = Now();
    // The id SaveCharacter returns goes back to the game, whether it is new or the one updated.
    const qint64 id = store_.SaveCharacter(row);
    Send(c, codes::kUploadCharacter, {QStringLiteral("#S"), Num(id)});
}

void OnlineServer::UserCharacters(Client& c, const QStringList& f) {
    if (f.size() != 1) return Drop(c, QStringLiteral("malformed request 6"));
    const auto rows = store_.UserCharacters(c.userId);
    // A user without characters gets "#F", not a count of zero.
    if (rows.empty()) return Send(c, codes::kUserCharacters, {QStringLiteral("#F")});
    Send(c, codes::kUserCharacters, QStringList{QStringLiteral("#S")} + CharacterTriples(rows));
}

void OnlineServer::PlayerRecord(Client& c, const QStringList& f) {
    if (f.size() != 2) return Drop(c, QStringLiteral("malformed request 7"));
    // Records of characters online are public: the top lists lead to them.
    const auto id = ParseNumber(f[1], 1, kInt32Max);
    const auto row = id ? store_.Character(*id) : std::nullopt;
    if (!row) return Send(c, codes::kPlayerRecord, {QStringLiteral("#F"), QString::fromLatin1(choices::kPlayerNotFound)});
    Send(c, codes::kPlayerRecord, QStringList{QStringLiteral("#S")} + PublicRecord(row->record, row->updated, row->owner, store_.Ranking(*row)));
}

void OnlineServer::TopPlayers(Client& c, const QStringList& f) {
    if (f.size() > 2) return Drop(c, QStringLiteral("malformed request 8"));
    // Any second field other than "#HC" asks for the normal list.
    const bool hardcore = f.size() == 2 && f[1] == QLatin1String("#HC");
    const auto rows = store_.TopCharacters(hardcore, choices::kTopListSize);
    if (rows.empty()) return Send(c, codes::kTopPlayers, {QStringLiteral("#F")});
    Send(c, codes::kTopPlayers, QStringList{QStringLiteral("#S")} + CharacterTriples(rows));
}

void OnlineServer::RemovePlayer(Client& c, const QStringList& f) {
    if (f.size() != 2) return Drop(c, QStringLiteral("malformed request 9"));
    const auto id = ParseNumber(f[1], 1, kInt32Max);
    const auto row = id ? store_.Character(*id) : std::nullopt;
    // A missing character and a failed delete both answer "#F2"; someone else's character answers
    // "#F1".
    if (!row) return Send(c, codes::kRemovePlayer, {QStringLiteral("#F2")});
    if (row->userId != c.userId) return Send(c, codes::kRemovePlayer, {QStringLiteral("#F1")});
    if (!store_.DeleteCharacter(row->id)) return Send(c, codes::kRemovePlayer, {QStringLiteral("#F2")});
    Send(c, codes::kRemovePlayer, {QStringLiteral("#S"), Num(row->id)});
}

void OnlineServer::SearchUsers(Client& c, const QStringList& f) {
    if (f.size() != 2) return Drop(c, QStringLiteral("malformed request 10"));
    // An empty query does not reach the store and answers "#F".
    const QStringList names = f[1].isEmpty() ? QStringList() : store_.SearchUsers(f[1], choices::kSearchResultsMax);
    if (names.isEmpty()) return Send(c, codes::kSearchUsers, {QStringLiteral("#F")});
    Send(c, codes::kSearchUsers, QStringList{QStringLiteral("#S"), Num(names.size())} + names);
}

void OnlineServer::ViewUser(Client& c, const QStringList& f) {
    if (f.size() != 2) return Drop(c, QStringLiteral("malformed request 11"));
    const auto u = store_.UserByName(f[1]);
    if (!u) return Send(c, codes::kViewUser, {QStringLiteral("#F")});
    const QStringList triples = CharacterTriples(store_.UserCharacters(u->id));
    // A public user, or the asker's own account, shows all details. Here bio comes before the
    // public flag, unlike the own-info reply.
    if (u->isPublic || u->id == c.userId)
        return Send(c, codes::kViewUser, QStringList{QStringLiteral("#S1"), u->name, u->email, u->realName, u->age, u->bio,
                                       Bool(u->isPublic), u->lastLogin} + triples);
    // A private user shows only the name and the character list.
    Send(c, codes::kViewUser, QStringList{QStringLiteral("#S2"), u->name} + triples);
}

void OnlineServer::SearchPlayers(Client& c, const QStringList& f) {
    if (f.size() != 2) return Drop(c, QStringLiteral("malformed request 12"));
    const auto rows = f[1].isEmpty() ? std::vector<CharacterRow>() : store_.SearchCharacters(f[1], choices::kSearchResultsMax);
    if (rows.empty()) return Send(c, codes::kSearchPlayers, {QStringLiteral("#F")});
    Send(c, codes::kSearchPlayers, QStringList{QStringLiteral("#S")} + CharacterTriples(rows));
}

void OnlineServer::UsersOnline(Client& c, const QStringList& f) {
    if (f.size() != 1) return Drop(c, QStringLiteral("malformed request 13"));
    // Made once per login or close, not for every request.
    if (!usersOnline_) {
        std::vector<std::pair<QString, QString>> users;
        for (const auto& [userId, clientId] : online_)
            if (const Client* o = ClientById(clientId)) users.emplace_back(o->userName, o->characterName);
        const auto shown = std::min(users.size(), static_cast<size_t>(choices::kUsersOnlineMax));
        // Only the first shown entries are sorted, by user name and then character name. With more
        // users than kUsersOnlineMax, the rest are cut off.
        std::partial_sort(users.begin(), users.begin() + static_cast<std::ptrdiff_t>(shown), users.end());
        users.resize(shown);
        QStringList out = {QStringLiteral("#S"), Num(static_cast<qint64>(users.size()))};
        for (const auto& [name, character] : users) out << name << character;
        usersOnline_ = wire::Frame(codes::kUsersOnline, out);
        // When no frame can be made, the cache stays empty, so the next request builds it again,
        // and this one gets no reply.
        if (!usersOnline_) {
            Log(QStringLiteral("connection %1: reply 13 holds a field that cannot be sent").arg(c.id));
            return;
        }
    }
    // Write takes the frame already built rather than fields, so nothing is framed again for each
    // asker.
    Write(c, *usersOnline_);
}

}  // namespace server
