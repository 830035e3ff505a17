// The online server's accounts: login, new users, a user's own details.
#include "server/onlineclient.h"

#include "server/choices.h"
#include "server/firstrequest.h"
#include "server/records.h"

#include <QTimer>
#include <memory>
#include <utility>

namespace server {

namespace {
// Counted in c.failedLogins: the fifth refused login on one connection still gets its refusal and
// then the connection is dropped. A login refused for naming someone else's character does not
// count.
constexpr int kLoginAttempts = 5;  // per connection
}  // namespace

// Verification goes through OffThread with two lambdas. The first holds only copies and the hasher
// pointer, and sets *ok. The second reads *ok with the connection and either refuses or queues the
// login for WriteLoginDates, which ends in FinishLogin.
void OnlineServer::Login(Client& client, const QStringList& f) {
    // Read as the first bytes of a connection are judged: a login that
    // would be closed in two pieces is closed whole.
    if (!OpeningRequestReads(f)) return Drop(client, QStringLiteral("malformed login"));
    // Always a number: the reading above took the online id's digits
    // within 32 bits.
    const qint64 onlineId = *ParseNumber(f[4], 0, kInt32Max);
    // Checked before any hashing: a connection that already has a user gets "#F" and keeps its
    // session.
    if (client.userId) return Send(client, codes::kLogin, {QStringLiteral("#F"), QStringLiteral("Already logged in.")});
    const QString name = f[1];
    const QString password = f[2];
    const QString character = f[5];
    const auto user = store_.UserByName(name);
    // An unknown name is still verified, against dummyHash_, and then gets the same refusal as a
    // wrong password, so the reply does not tell the two apart.
    const QString stored = user ? user->hash : dummyHash_;
    auto ok = std::make_shared<bool>(false);
    HashWorkers* hashers = hashers_.get();
    OffThread(client, 1, [ok, stored, password, hashers] { *ok = hashers->Verify(stored, password); },
              [this, ok, user, onlineId, character, name](Client& c) {
        if (!*ok || !user) {
            Log(QStringLiteral("connection %1: login refused for %2").arg(c.id).arg(name));
            Send(c, codes::kLogin, {QStringLiteral("#F"), QString::fromLatin1(choices::kBadLogin)});
            if (++c.failedLogins >= kLoginAttempts) Drop(c, QStringLiteral("too many failed logins"));
            return;
        }
        // Zero names no character. Any other id must be a stored character of this user, else the
        // reply is "#F1" and the login stops without counting a failure.
        if (onlineId != 0) {
            const auto ch = store_.Character(onlineId);
            if (!ch || ch->userId != user->id) {
                Log(QStringLiteral("connection %1: login of %2 names a character not theirs").arg(c.id).arg(name));
                return Send(c, codes::kLogin, {QStringLiteral("#F1"), QString::fromLatin1(choices::kForeignCharacter)});
            }
        }
        // The date first: when it cannot be written, nothing of the session
        // has changed. The connection reads nothing until its reply is out.
        c.busy = true;
        pendingLogins_.push_back({c.id, *user, character});
        // One zero-delay timer serves every login queued before the event loop reaches it: three
        // logins verified in one turn become one SetLastLogins call with three user ids.
        if (!loginWriteDue_) {
            loginWriteDue_ = true;
            QTimer::singleShot(0, this, &OnlineServer::WriteLoginDates);
        }
    });
}

void OnlineServer::WriteLoginDates() {
    // Cleared before the batch is taken, so a login queued after this point schedules a new timer
    // and lands in the next batch.
    loginWriteDue_ = false;
    const std::vector<PendingLogin> batch = std::exchange(pendingLogins_, {});
    std::vector<qint64> users;
    // Dates are written only for connections still open. Closed ones stay in batch and are skipped
    // again below.
    for (const PendingLogin& p : batch)
        if (const Client* c = ClientById(p.clientId); c && !c->closing) users.push_back(p.user.id);
    // The top character is the same for every login of the batch.
    std::vector<CharacterRow> top;
    try {
        store_.SetLastLogins(users, Now());
        top = store_.TopCharacters(false, 1);
    } catch (const BMError& e) {
        // Not logged in, nothing of the sessions changed: each login is
        // refused and its connection goes on.
        for (const PendingLogin& p : batch) {
            Client* c = ClientById(p.clientId);
            if (!c || c->closing) continue;
            c->busy = false;
            Refuse(*c, 1, {}, e);
            // Looked up again by id rather than reusing c once the reply is sent. Process then
            // reads the requests held back while busy.
            if (Client* again = ClientById(p.clientId)) Process(*again);
        }
        return;
    }
    for (const PendingLogin& p : batch) {
        Client* c = ClientById(p.clientId);
        if (!c || c->closing) continue;
        c->busy = false;
        FinishLogin(*c, p.user, p.character, top);
        if (Client* again = ClientById(p.clientId)) Process(*again);
    }
}

void OnlineServer::FinishLogin(Client& c, const UserRow& user, const QString& character,
                               const std::vector<CharacterRow>& top) {
    // A user keeps one connection. An older one gets a notice unless its awaitingFirst flag is
    // set, then leaves its room and is dropped.
    if (Client* old = ClientOfUser(user.id); old && old != &c) {
        if (!old->awaitingFirst) Send(*old, codes::kNotice, {QString::fromLatin1(choices::kLoggedInElsewhere)});
        // Zeroed first, so the old connection no longer counts as the user's while it leaves its
        // room and is dropped.
        old->userId = 0;  // no longer the user's connection
        LeaveRoom(*old);
        Drop(*old, QStringLiteral("the user logged in again"));
    }
    c.userId = user.id;
    c.userName = user.name;
    c.characterName = character;
    online_[user.id] = c.id;
    OnlineChanged();
    Authenticated(c);
    const QByteArray key = NewSessionKey(choices::kSessionKeyLength);
    // Reply fields are "#S", the new key, the name, the welcome line and the count of logged-in
    // users. Then come the top character's name, owner and level, or a single "#none" when there
    // is none.
    QStringList reply = {QStringLiteral("#S"), QString::fromLatin1(key), user.name,
                         QString::fromLatin1(choices::kWelcome), Num(LoggedInCount())};
    if (top.empty())
        reply << QStringLiteral("#none");
    else
        reply << top[0].name << top[0].owner << Num(top[0].level);
    // The reply goes out alone, under the default key; the session key
    // is in force both ways from the next byte on.
    Send(c, codes::kLogin, reply);
    // Both flushes come before sendKey changes, so the reply leaves under the key in force when it
    // was sent.
    FlushOutput(c);
    c.socket->flush();
    c.sendKey = key;
    c.rx.SetKey(key);
    c.awaitingFirst = true;
    Log(QStringLiteral("connection %1 logged in as %2").arg(c.id).arg(user.name));
}

namespace {
bool FitsAccount(const QString& realName, const QString& email, const QString& age, const QString& bio) {
    return realName.size() <= choices::kRealNameMax && email.size() <= choices::kEmailMax &&
           age.size() <= choices::kAgeMax && bio.size() <= choices::kBioMax;
}
}  // namespace

void OnlineServer::NewUser(Client& client, const QStringList& f) {
    if (!OpeningRequestReads(f)) return Drop(client, QStringLiteral("malformed new user"));
    UserRow u;
    u.name = f[1];
    const QString password = f[2];
    u.realName = f[3];
    u.email = f[4];
    u.age = f[5];
    // Only the exact text "True" makes the account public; anything else, "true" included, leaves
    // it private.
    u.isPublic = f[6] == QLatin1String("True");
    u.bio = f[7];
    // A name of only blanks is refused, but a name with leading or trailing blanks is kept as
    // sent.
    const bool valid = !u.name.trimmed().isEmpty() && u.name.size() <= choices::kUserNameMax &&
                       password.size() >= choices::kPasswordMin && password.size() <= choices::kPasswordMax &&
                       FitsAccount(u.realName, u.email, u.age, u.bio);
    if (!valid || store_.UserByName(u.name)) return Send(client, codes::kNewUser, {QStringLiteral("#F")});
    auto hash = std::make_shared<QString>();
    const HashCost cost = options_.hashCost;
    HashWorkers* hashers = hashers_.get();
    OffThread(client, 2, [hash, password, cost, hashers] { *hash = hashers->Hash(password, cost); },
              [this, hash, u](Client& c) mutable {
        // u is the lambda's own copy, hence mutable. An empty hash and a false from CreateUser
        // both give "#F".
        u.hash = *hash;
        if (u.hash.isEmpty() || !store_.CreateUser(u)) return Send(c, codes::kNewUser, {QStringLiteral("#F")});
        Log(QStringLiteral("connection %1 created user %2").arg(c.id).arg(u.name));
        Send(c, codes::kNewUser, {QStringLiteral("#S")});
    });
}

void OnlineServer::OwnUserInfo(Client& c, const QStringList& f) {
    if (f.size() != 1) return Drop(c, QStringLiteral("malformed request 4"));
    const auto u = store_.UserById(c.userId);
    if (!u) return Send(c, codes::kOwnUserInfo, {QStringLiteral("#F")});
    // Field order: marker, name, email, real name, age, public flag, bio, an empty field, last
    // login.
    Send(c, codes::kOwnUserInfo, {QStringLiteral("#S"), u->name, u->email, u->realName, u->age, Bool(u->isPublic), u->bio, QString(),
                u->lastLogin});
}

void OnlineServer::EditUser(Client& client, const QStringList& f) {
    // f[1] old password, f[2] new password, f[3] real name, f[4] email, f[5] age, f[6] public
    // flag, f[7] bio.
    if (f.size() != 8) return Drop(client, QStringLiteral("malformed request 5"));
    const QString oldPassword = f[1];
    const QString newPassword = f[2];
    if (!FitsAccount(f[3], f[4], f[5], f[7]) || newPassword.size() > choices::kPasswordMax)
        return Send(client, codes::kEditUser, {QStringLiteral("#F")});
    const auto user = store_.UserById(client.userId);
    if (!user) return Send(client, codes::kEditUser, {QStringLiteral("#F")});
    auto ok = std::make_shared<bool>(false);
    auto newHash = std::make_shared<QString>();
    const QString stored = user->hash;
    const HashCost cost = options_.hashCost;
    HashWorkers* hashers = hashers_.get();
    OffThread(client, 5, [=] {
        *ok = hashers->Verify(stored, oldPassword);
        if (*ok && newPassword.size() >= choices::kPasswordMin) *newHash = hashers->Hash(newPassword, cost);
    }, [this, ok, newHash, f](Client& c) {
        auto u = store_.UserById(c.userId);
        if (!*ok || !u) return Send(c, codes::kEditUser, {QStringLiteral("#F")});
        // An empty field leaves its value; a short new password is not taken.
        if (!newHash->isEmpty()) u->hash = *newHash;
        if (!f[3].isEmpty()) u->realName = f[3];
        if (!f[4].isEmpty()) u->email = f[4];
        if (!f[5].isEmpty()) u->age = f[5];
        if (!f[7].isEmpty()) u->bio = f[7];
        // Unlike the other fields, the public flag is set on every success: any field other than
        // "True" makes the user private.
        u->isPublic = f[6] == QLatin1String("True");
        store_.UpdateUser(*u);
        Send(c, codes::kEditUser, {QStringLiteral("#S")});
    });
}

}  // namespace server
