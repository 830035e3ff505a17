// How the server reads a connection's first bytes under its default key:
// every start of a request sent with the right key reads, and a game whose
// key differs in any one letter (to any other byte) is found out once its
// request has come, whatever the request holds.
#include "server_fixture.h"
#include "protocol/wire.h"
#include "server/firstrequest.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

const QByteArray kKey = "Rk7qZ";

// First requests as games send them: logins and new users of several
// lengths (so that every letter of the key meets every kind of field),
// with texts beyond ASCII and a bio over two lines.
std::vector<QByteArray> FirstRequests() {
    std::vector<QStringList> logins = {
        {"wren", "secret1", "1.1.5", "0", "Hero"},
        {"ann", "secret1", "1.1.5", "0", "Aldric"},
        {"Bo", "pw12345", "1.1.5", "12", "Li"},
        {"x", "s\u00e9cr\u00eat-1", "10.20.300", "2147483647", "Sir Gawain of the Green"},
        {"longername20chars___", "p4ssw0rd", "1.1.5", "7", "A"},
        {"wren0", "secret1", "1.1.5", "0", "Hero"},
        {"q", "zzzzz", "1.1.5", "99", "Morgath"},
    };
    std::vector<QStringList> users = {
        {"dee", "secret1", "", "", "", "True", "", "1.1.5"},
        {"rowan", "secret1", "Rowan Ash", "rowan@example.org", "31", "False", "Likes maps.\nAnd boats.", "1.1.5"},
        {"ab", "12345", "R", "e@x", "9.5", "True", "b", "1.1.5"},
        {"wrenfield", "hunter22", "Wren Field", "w@f.org", "", "False", "", "1.1.5"},
    };
    std::vector<QByteArray> out;
    for (const QStringList& f : logins) out.push_back(*wire::Frame(1, f));
    for (const QStringList& f : users) out.push_back(*wire::Frame(2, f));
    return out;
}

// The bytes the server holds after the request came, read under its key:
// whole messages taken out, and the one still being assembled.
struct Read {
    int whole = 0;
    QByteArray partial;
};
Read ReadAsTheServer(const QByteArray& sent) {
    wire::Receiver rx;
    rx.SetKey(kKey);
    rx.Feed(sent);
    Read r;
    while (rx.Next()) ++r.whole;
    r.partial = rx.Partial();
    return r;
}

TEST(FirstRequest, EveryStartOfARequestUnderTheRightKeyReads) {
    for (const QByteArray& plain : FirstRequests()) {
        SCOPED_TRACE(plain.constData());
        // Cut anywhere, and even with nothing more to come yet: the rest
        // may still be on its way.
        for (qsizetype n = 0; n < plain.size(); ++n) {
            const Read r = ReadAsTheServer(wire::Scramble(kKey, plain.first(n)));
            ASSERT_EQ(r.whole, 0);
            EXPECT_TRUE(server::FirstRequestReadable(r.partial, false)) << n;
            EXPECT_TRUE(server::FirstRequestReadable(r.partial, true)) << n;
        }
        EXPECT_EQ(ReadAsTheServer(wire::Scramble(kKey, plain)).whole, 1);
    }
    // Any other request before a login is read whole; a part of one may
    // still be coming.
    for (const QByteArray& part : {QByteArray("13|"), QByteArray("3|10"), QByteArray("16|Ro")}) {
        EXPECT_TRUE(server::FirstRequestReadable(part, false)) << part.constData();
        EXPECT_FALSE(server::FirstRequestReadable(part, true)) << part.constData();
    }
}

TEST(FirstRequest, WhatCannotBeAFirstRequestDoesNotRead) {
    struct Case {
        const char* what;
        const char* decoded;
    };
    const Case cases[] = {
        {"a code no request has", "0|"},
        {"a code of letters", "1x"},
        {"a code too long", "130"},
        {"an empty code", "|"},
        {"a version of two numbers", "1|wren|secret1|1.1|"},
        {"a version of letters", "1|wren|secret1|1.a"},
        {"an online id with a letter", "1|wren|secret1|1.1.5|0x"},
        {"an empty online id", "1|wren|secret1|1.1.5||"},
        {"a control character in a name", "1|wr\x15n"},
        {"a delete in a password", "1|wren|sec\x7f"},
        {"a negative online id", "1|wren|secret1|1.1.5|-"},
        {"an online id past 32 bits", "1|wren|secret1|1.1.5|2147483648"},
        {"a vertical tab in a bio", "2|dee|secret1||||True|Up\vdown"},
        {"a field more than a login has", "1|wren|secret1|1.1.5|0|Hero|x"},
        {"no EOF after the login's fields", "1|wren|secret1|1.1.5|0|Hero|EoF"},
        {"a flag that is no word", "2|dee|secret1||||tRUE|"},
        {"a new user's version cut by its EOF", "2|dee|secret1||||True||1.1.5\\EOF|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(server::FirstRequestReadable(QByteArray(c.decoded), false));
    }
}

// The handlers read a login or a new user as its first bytes are judged:
// one the handler takes reads at every cut, and one it closes the
// connection for does not read once all but its "EOF" has come.
const struct Opening {
    const char* what;
    int code;
    QStringList fields;
    bool reads;
} kOpenings[] = {
    {"a login", 1, {"wren", "secret1", "1.1.5", "0", "Hero"}, true},
    {"a login of a character whose name ends in EOF", 1, {"wren", "secret1", "1.1.5", "0", "HeroEOF"}, true},
    {"a login with the highest online id", 1, {"wren", "secret1", "1.1.5", "2147483647", "Hero"}, true},
    {"a login with a negative online id", 1, {"wren", "secret1", "1.1.5", "-5", "Hero"}, false},
    {"a login whose online id is minus nought", 1, {"wren", "secret1", "1.1.5", "-0", "Hero"}, false},
    {"a login with an online id past 32 bits", 1, {"wren", "secret1", "1.1.5", "2147483648", "Hero"}, false},
    {"a login with a version of letters", 1, {"wren", "secret1", "1.x.5", "0", "Hero"}, false},
    {"a login with a version of two numbers", 1, {"wren", "secret1", "1.1", "0", "Hero"}, false},
    {"a login with a delete in its password", 1, {"wren", "sec\x7fret", "1.1.5", "0", "Hero"}, false},
    {"a new user with a bio over two lines", 2, {"dee", "secret1", "Dee", "d@x", "31", "True", "One\r\nTwo\tthree", "1.1.5"}, true},
    {"a new user with a bio beyond ASCII", 2, {"dee", "secret1", "", "", "", "False", "Gr\u00fc\u00dfe", "1.1.5"}, true},
    {"a new user with a vertical tab in its bio", 2, {"dee", "secret1", "", "", "", "True", "Up\vdown", "1.1.5"}, false},
    {"a new user with a bell in its real name", 2, {"dee", "secret1", "Ring\a", "", "", "True", "", "1.1.5"}, false},
    {"a new user whose flag is no word", 2, {"dee", "secret1", "", "", "", "Yes", "", "1.1.5"}, false},
    {"a new user with a version of two numbers", 2, {"dee", "secret1", "", "", "", "True", "", "1.1"}, false},
    {"a new user with a field too few", 2, {"dee", "secret1", "", "", "True", "", "1.1.5"}, false},
};

TEST(FirstRequest, TheHandlersReadingAndTheJudgementOfTheFirstBytesAgree) {
    for (const Opening& o : kOpenings) {
        SCOPED_TRACE(o.what);
        const QStringList asHandled = QStringList{QString::number(o.code)} + o.fields;
        EXPECT_EQ(server::OpeningRequestReads(asHandled), o.reads);
        const QByteArray plain = *wire::Frame(o.code, o.fields);
        const QByteArray beforeEof = plain.chopped(4);
        if (o.reads) {
            for (qsizetype n = 0; n < plain.size(); ++n)
                EXPECT_TRUE(server::FirstRequestReadable(plain.first(n), true)) << n;
        } else {
            EXPECT_FALSE(server::FirstRequestReadable(beforeEof, true));
        }
    }
}

// Against the real server: each opening request is answered, or its
// connection closed, alike whether it comes in one piece or in two, the
// first of them read and judged alone before the second (its "EOF") comes.
TEST(FirstRequest, ARequestIsAnsweredOrClosedAlikeWholeAndInTwoPieces) {
    srvtest::ServerFixture fx;
    fx.CreateUser(QStringLiteral("wren"));
    const auto accepted = [&] { return fx.log.filter(QStringLiteral(" from ")).size(); };
    const auto outcome = [&](const Opening& o, bool inPieces) -> std::string {
        // Only this request's connection is open, so that the server's count
        // of silent connections tells when it has read the first piece.
        EXPECT_TRUE(srvtest::WaitFor([&] { return fx.server->ConnectionCount() == 0; }));
        const qsizetype before = accepted();
        srvtest::Peer p(fx.Port());
        const QByteArray sent = p.Scrambled(o.code, o.fields);
        if (inPieces) {
            const qsizetype cut = sent.size() - 4;
            p.SendRaw(sent.first(cut));
            EXPECT_TRUE(p.Delivered());
            // Accepted with the piece already there, and then read: closed,
            // or silent with nothing more to read.
            EXPECT_TRUE(srvtest::WaitFor([&] {
                return accepted() > before &&
                       (fx.server->ConnectionCount() == 0 || fx.server->UnauthenticatedCount() == 1);
            }));
            if (fx.server->ConnectionCount() != 0) p.SendRaw(sent.sliced(cut));
        } else {
            p.SendRaw(sent);
        }
        return p.Wait(o.code) ? "answered" : "closed";
    };
    for (const Opening& o : kOpenings) {
        SCOPED_TRACE(o.what);
        const std::string whole = outcome(o, false);
        EXPECT_EQ(whole, o.reads ? "answered" : "closed");
        EXPECT_EQ(outcome(o, true), whole);
    }
}

// Every one-letter typo of the key, to any other byte: the request never
// comes whole under the server's key, and once it has come what the server
// holds does not read.
TEST(FirstRequest, AKeyThatDiffersInOneLetterIsFoundOut) {
    for (const QByteArray& plain : FirstRequests()) {
        SCOPED_TRACE(plain.constData());
        for (int letter = 0; letter < kKey.size(); ++letter) {
            for (int d = 1; d < 256; ++d) {
                QByteArray typo = kKey;
                typo[letter] = static_cast<char>(typo[letter] ^ d);
                const Read r = ReadAsTheServer(wire::Scramble(typo, plain));
                EXPECT_EQ(r.whole, 0) << typo.toHex().constData();
                EXPECT_FALSE(server::FirstRequestReadable(r.partial, true))
                    << typo.toHex().constData() << " read " << r.partial.toHex().constData();
            }
        }
        // Keys that differ more, or in length.
        for (const QByteArray& other : {QByteArray("Zz9Qp"), QByteArray("Rk7qZx"), QByteArray("Rk7q"),
                                        QByteArray("rK7Qz")}) {
            const Read r = ReadAsTheServer(wire::Scramble(other, plain));
            EXPECT_FALSE(r.whole == 0 && server::FirstRequestReadable(r.partial, true)) << other.constData();
        }
    }
}

}  // namespace
