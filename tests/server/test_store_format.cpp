// A copy of a store written by the released server of each earlier format
// (tests/server/stores/, whose README says what each holds) opens, is
// brought to this server's format step by step, keeps its accounts,
// characters, listings and messages, and answers for every transfer it
// holds as the server that wrote it left it: what waits still waits, what
// went stays gone, and each token the games hold is told where it stands.
#include "server_fixture.h"
#include "server/storeformat.h"
#include "support/qt_print.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace srvtest;
using server::transfers::Stage;

namespace {
QString StoreFile(int format) {
    return QStringLiteral(BM_SOURCE_DIR "/tests/server/stores/format-%1.db").arg(format);
}

struct Step {
    const char* what;
    const char* user;
    int code;           // the request
    const char* field;  // its one field: a token, or a digest (then "0" follows)
    const char* marker;
    qint64 number;  // the transfer whose stage is then
    Stage stage;
};

const char* Password(const char* user) {
    const QString u = QString::fromLatin1(user);
    return u == QStringLiteral("alder") ? "secret1" : u == QStringLiteral("birch") ? "secret2" : "secret3";
}

// The digests of the files' transfers, as their README gives them.
#define F1_WREN "2b283d8585134c44dea983f30a4523e6c695aa14586c4d694f1d1a41e3c1642b"
#define F1_BRIAR "42d8e0ff4b120f81343f9d39e63784c951e3b2894b486eef7e632b9a3205ea5d"
#define F2_WREN "d6acfc247089796c2cbe890787018a39c3d6054b7d0def7140e6029d337387ae"
#define F2_BRAM "174e31f14a1a94fc423d4d4b5bc937bb0cd7eeaaa15394f82f73b044fafc97c4"
#define F2_BRIAR "86d19ba79f362408415915b960e4ba683e44adbc698062cbbabbbc0c4da8df73"
#define F3_WREN "768febc7c952097b03e4c36b0d84fd61b4fb5bf540ed4e057215736acda619c7"
#define F3_BRAM "43c4e5406f9ac9bccf97db6685d6a515135d27063877bb23a960a2d6e11cc5a4"
#define F3_BRIAR "ab6c82b22f01a4e0339beb6b3c09f3687f5bb3e9625a8144c85f3144f0964387"
#define F3_CYRA "91e225288531ce1e04b50816b98d5af6f0792797921bf1e2f66436d2fdac8b57"
#define F4_WREN "ea779dc7b6bdb9912b9327c2aedf7020610058a592dc38c7389f86a118885c76"
#define F4_BRAM "6b99dd173004c5ae180920a0939ac6a0693c504deea72bde96453a11fad8acb4"
#define F4_BRIAR "42d8e0ff4b120f81343f9d39e63784c951e3b2894b486eef7e632b9a3205ea5d"
#define F4_CYRA "1d2cdf9309e8c444c48caef8674111563ede03d950941a7368c8123f37f29247"

const struct {
    int format;
    std::vector<Step> steps;
} kFiles[] = {
    {1,
     {
         {"a waiting transfer gets its number and its digest", "alder", 39, F1_WREN, "#S", 1, Stage::Waiting},
         {"a token of the earlier form takes it, never handed out here", "alder", 41, "1-" F1_WREN, "#S", 1,
          Stage::Settled},
         {"and again", "alder", 41, "1-" F1_WREN, "#S", 1, Stage::Settled},
         {"the second is handed out here", "birch", 40, "", "#S", 2, Stage::Kept},
         {"then the earlier form names nothing of it", "birch", 41, "2-" F1_BRIAR, "#F3", 2, Stage::Kept},
     }},
    {2,
     {
         {"one confirmed there: let go", "alder", 41, "1-" F2_WREN, "#S", 1, Stage::Settled},
         {"one waiting, handed out here", "alder", 40, "", "#S", 2, Stage::Kept},
         {"one its plain retrieval took: let go", "birch", 41, "3-" F2_BRAM, "#S", 3, Stage::Settled},
         {"one handed out there, its confirm takes it", "birch", 41, "4-" F2_BRIAR, "#S", 4, Stage::Settled},
         {"one whose release was never written still waits", "cedar", 37, "", "#F", 5, Stage::Waiting},
     }},
    {3,
     {
         {"the hand-out confirmed", "alder", 41, "1-" F3_WREN "-2", "#S", 1, Stage::Settled},
         {"the other, lost", "alder", 41, "1-" F3_WREN "-1", "#F2", 1, Stage::Settled},
         {"the earlier form of a transfer handed out there", "alder", 41, "1-" F3_WREN, "#F3", 1, Stage::Settled},
         {"a plain hand-out's number", "birch", 41, "3-" F3_BRAM "-3", "#F3", 3, Stage::Settled},
         {"a fifth kept one, the four newest young", "birch", 40, "", "#F", 4, Stage::Kept},
         {"the oldest of five, past the bound: withdrawn", "birch", 41, "4-" F3_BRIAR "-4", "#F4", 4, Stage::Kept},
         {"one of the four takes it", "birch", 41, "4-" F3_BRIAR "-6", "#S", 4, Stage::Settled},
         {"another of them then: lost", "birch", 41, "4-" F3_BRIAR "-5", "#F2", 4, Stage::Settled},
         {"one an earlier form's token took", "cedar", 41, "5-" F3_CYRA, "#S", 5, Stage::Settled},
         {"one found undelivered still waits", "cedar", 37, "", "#F", 6, Stage::Waiting},
     }},
    {4,
     {
         {"the hand-out confirmed", "alder", 41, "1-" F4_WREN "-2", "#S", 1, Stage::Settled},
         {"the other, whose row that server removed: lost", "alder", 41, "1-" F4_WREN "-1", "#F2", 1, Stage::Settled},
         {"the earlier form", "alder", 41, "1-" F4_WREN, "#F3", 1, Stage::Settled},
         {"a plain hand-out's number", "birch", 41, "3-" F4_BRAM "-3", "#F3", 3, Stage::Settled},
         {"one handed out there, its confirm takes it", "birch", 41, "4-" F4_BRIAR "-4", "#S", 4, Stage::Settled},
         {"one that server withdrew", "cedar", 41, "5-" F4_CYRA "-5", "#F4", 5, Stage::Kept},
         {"its newest takes it", "cedar", 41, "5-" F4_CYRA "-9", "#S", 5, Stage::Settled},
         {"an older one then: lost", "cedar", 41, "5-" F4_CYRA "-6", "#F2", 5, Stage::Settled},
     }},
};
}  // namespace

TEST(StoreFormats, AStoreOfEachEarlierFormatOpensWithAllItHeld) {
    for (const auto& file : kFiles) {
        SCOPED_TRACE(file.format);
        ASSERT_TRUE(QFile::exists(StoreFile(file.format)));
        // Past every hand-out the files hold, the youngest of them under an hour.
        ServerFixture fx({}, StoreFile(file.format), QDateTime(QDate(2026, 12, 18), QTime(3, 0), Qt::UTC));
        EXPECT_TRUE(fx.opened.contains(
            QStringLiteral("store upgraded from format %1 to %2").arg(file.format).arg(server::storeformat::kFormat)))
            << fx.opened.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(server::storeformat::FormatOf(fx.store.Conn()), server::storeformat::kFormat);
        EXPECT_EQ(fx.store.Conn().Query(QStringLiteral("PRAGMA integrity_check")).rows.at(0).at(0).toString(),
                  QStringLiteral("ok"));
        const auto aldric = fx.store.Character(1);
        ASSERT_TRUE(aldric);
        EXPECT_EQ(aldric->name, QStringLiteral("Aldric"));
        EXPECT_EQ(aldric->owner, QStringLiteral("alder"));
        EXPECT_EQ(fx.store.OpenListingCount(1), 1);
        EXPECT_EQ(fx.store.StoredMessageCount(fx.store.UserByName(QStringLiteral("cedar"))->id), 1);

        for (const Step& step : file.steps) {
            SCOPED_TRACE(step.what);
            Peer p(fx.Port());
            const auto login = p.Login(QString::fromLatin1(step.user), QString::fromLatin1(Password(step.user)));
            ASSERT_TRUE(login);
            ASSERT_EQ(login->Text(2), QStringLiteral("#S"));
            QStringList fields;
            if (step.code == 39) fields = {QString::fromLatin1(step.field), QStringLiteral("0")};
            else if (step.code == 41) fields = {QString::fromLatin1(step.field)};
            p.Send(step.code, fields);
            const auto r = p.Wait(step.code);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->Text(2), QString::fromLatin1(step.marker));
            EXPECT_EQ(fx.store.StageOf(step.number), step.stage);
        }
    }
}

// What the steps wrote is this format's own: a store opened again finds
// nothing to bring up; and one of a format newer than this server's is not
// opened at all.
TEST(StoreFormats, AStoreIsUpgradedOnceAndOneOfANewerFormatIsRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("store.db"));
    ASSERT_TRUE(QFile::copy(StoreFile(3), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    {
        server::Store s;
        EXPECT_FALSE(s.Open(path).isEmpty());
        s.Close();
    }
    {
        server::Store s;
        EXPECT_TRUE(s.Open(path).isEmpty());
        s.Conn().Execute(QStringLiteral("PRAGMA user_version = %1").arg(server::storeformat::kFormat + 1));
        s.Close();
    }
    server::Store s;
    EXPECT_THROW(s.Open(path), BMError);
}
