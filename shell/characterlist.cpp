#include "shell/characterlist.h"

#include <map>

namespace charlist {
namespace {

// The characters whose transfer or retrieval is not settled, by number.
std::map<Int32, clsBMDB::TransferState> Unsettled(clsBMDB& db) {
    std::map<Int32, clsBMDB::TransferState> out;
    try {
        for (const auto& s : db.TransferStates())
            if (s.Unsettled()) out.emplace(s.PlayerNum, s);
    } catch (const BMError&) {
        // A file whose marks cannot be read shows none; it loads no
        // character either.
    }
    return out;
}

QString WhatWaits(const clsBMDB::TransferState& s) {
    return s.Marked() ? QStringLiteral("its transfer") : QStringLiteral("its retrieval");
}

// "Cy waits for the online server to confirm its transfer and cannot be
// loaded", and the question that offers the login.
QString Refusal(const Entry& e, const QString& action, const QString& why) {
    const QString user = e.Waiting->SettleUser();
    QString text = QStringLiteral("%1 waits for the online server to confirm %2 and cannot be %3%4.")
                       .arg(e.Called, WhatWaits(*e.Waiting), action, why);
    if (!user.isEmpty()) text += QStringLiteral(" Log in online as %1 now to settle it?").arg(user);
    return text;
}

}  // namespace

std::vector<Entry> Entries(clsBMDB& db) {
    const auto waiting = Unsettled(db);
    std::vector<Entry> out;
    for (const auto& c : db.StoredCharacters()) {
        Entry e;
        e.PlayerNum = c.PlayerNum;
        e.Name = c.PlayerName.trimmed().isEmpty() ? QStringLiteral("(no name)") : c.PlayerName;
        e.Called = clsBMDB::Called(c.PlayerName);
        e.Damage = c.Damage;
        e.Repeat = c.Repeat;
        e.NumberHolder = c.NumberHolder;
        e.Numberless = c.Numberless;
        e.Row = e.Name + QLatin1Char('\t') + c.Level;
        // The number's marks are the first row's: a later row is damaged.
        const auto it = c.Repeat == 0 && !c.Numberless ? waiting.find(c.PlayerNum) : waiting.end();
        if (it != waiting.end()) {
            e.Waiting = it->second;
            const QString user = e.Waiting->SettleUser();
            e.Row += QStringLiteral(" (waiting for the online server to confirm %1)").arg(WhatWaits(*e.Waiting));
            e.Reason = (e.Waiting->Marked()
                            ? QStringLiteral("%1 was sent for transfer under the online user %2 and waits for the "
                                             "online server's answer.")
                            : QStringLiteral("%1 was retrieved under the online user %2 and waits for the online "
                                             "server to confirm it."))
                           .arg(e.Called, user) +
                       QStringLiteral(" Log in online as %1 to settle it.").arg(user);
        } else if (!e.Damage.isEmpty()) {
            e.Row += QStringLiteral(" (damaged: it cannot be loaded)");
            e.Reason = QStringLiteral("%1 cannot be loaded: %2.").arg(e.Called, e.Damage);
        }
        out.push_back(std::move(e));
    }
    return out;
}

const Entry* Find(const std::vector<Entry>& entries, Int32 playerNum, int repeat) {
    for (const Entry& e : entries)
        if (e.PlayerNum == playerNum && e.Repeat == repeat) return &e;
    return nullptr;
}

bool OffersLogin(const Entry& e) { return e.Waiting && !e.Waiting->SettleUser().isEmpty(); }

QString LoadRefusal(const Entry& e) {
    // Settled first: the answer may remove the character or leave it whole.
    if (e.Waiting) return Refusal(e, QStringLiteral("loaded"), QString());
    if (!e.Damage.isEmpty()) return clsBMDB::CannotLoadWords(e.Called, e.Damage);
    return QString();
}

QString DeleteRefusal(const Entry& e) {
    if (e.Numberless)
        return QStringLiteral("%1 cannot be deleted: %2, and a character is deleted by its number. The data file "
                              "keeps it as it is.")
            .arg(e.Called, e.Damage);
    if (e.Repeat > 0) {
        const QString holder = e.NumberHolder.trimmed().isEmpty() ? QStringLiteral("the character listed above it")
                                                                   : e.NumberHolder;
        return QStringLiteral("%1 cannot be deleted: its number, %2, is also that of %3, and a deletion by that "
                              "number would delete %3. The data file keeps both as they are.")
            .arg(e.Called, QString::number(e.PlayerNum), holder);
    }
    if (!e.Waiting) return QString();
    // A transfer the server may never have stored leaves this the only copy.
    return Refusal(e, QStringLiteral("deleted"),
                   e.Waiting->Marked()
                       ? QStringLiteral(": should the transfer not have reached the server, deleting it would lose it")
                       : QStringLiteral(" until that is settled"));
}

}  // namespace charlist
