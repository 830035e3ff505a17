// The wire codec: scrambling, framing, field splitting and the receiver that
// rebuilds messages from the chunks a socket hands over.
#include "protocol/wire.h"
#include "support/qt_print.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <gtest/gtest.h>
#include <vector>

using namespace wire;

namespace {
QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

// Takes every message the receiver has finished at this moment and stops at the first empty
// Next(). A message refused for its size stands as "<too long>", so a test can compare one list of
// byte arrays.
std::vector<QByteArray> Drain(Receiver& r) {
    std::vector<QByteArray> out;
    while (auto item = r.Next()) {
        out.push_back(item->kind == Receiver::Kind::TooLong ? QByteArray("<too long>") : item->text);
    }
    return out;
}
}  // namespace

// Each case is checked three ways: against fixed scrambled bytes, by scrambling those bytes again
// with the same key to get the plain text back, and by appending the result to a buffer that
// already holds text.
TEST(Wire, ScrambleFixedVectors) {
    struct Case { const char* key; QByteArray plain; QByteArray wire; };
    const Case cases[] = {
        {"ABCDE", "8|EOF|", Hex("7a3f010a073e")},
        {"K", "13|EOF|", Hex("7a78370e040d37")},
        // The first byte uses the key's second character, the seventh byte
        // (a multiple of the length) the first.
        {"abcdefg", QByteArray(8, '\0'), "bcdefgab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Scramble(c.key, c.plain), c.wire);
        EXPECT_EQ(Scramble(c.key, c.wire), c.plain);  // its own inverse
        // Put after what a buffer holds, the key starts again at the text.
        QByteArray out("held");
        ScrambleOnto(c.key, c.plain, out);
        EXPECT_EQ(out, QByteArray("held") + c.wire);
    }
}

// Frame writes the code, then each field followed by "|", then "EOF|". The expected bytes for ü, ß
// and € show the text goes out as windows-1252. A field holding "|", or one that is exactly "EOF",
// gives no frame, since the receiver would cut the message there. "EOFX" only starts with it, so
// it passes.
TEST(Wire, FrameJoinsCodeFieldsAndEndAndRefusesUnsendableFields) {
    EXPECT_EQ(Frame(8, {}), QByteArray("8|EOF|"));
    EXPECT_EQ(Frame(8, {"#HC"}), QByteArray("8|#HC|EOF|"));
    EXPECT_EQ(Frame(1, {"", "b c"}), QByteArray("1||b c|EOF|"));
    EXPECT_EQ(Frame(14, {QString::fromUtf8("Gr\u00fc\u00df \u20ac")}),
              QByteArray("14|Gr\xfc\xdf \x80|EOF|"));
    EXPECT_FALSE(Frame(2, {"a|b"}).has_value());
    EXPECT_FALSE(Frame(2, {"EOF"}).has_value());
    EXPECT_TRUE(Frame(2, {"EOFX"}).has_value());
}

// The code counts as field 1, so in "20|empty string||last|" the first text is field 2 and the
// count is four. Index 0, or one past the count, gives nothing rather than an empty string.
TEST(Wire, FieldsAreNumberedFromOneAndEndOutOfBand) {
    const Fields f(QByteArray("20|empty string||last|"));
    EXPECT_EQ(f.Count(), 4);
    EXPECT_EQ(f.Code(), 20);
    EXPECT_EQ(f.Field(2), QString("empty string"));  // an ordinary field
    EXPECT_EQ(f.Field(3), QString(""));
    EXPECT_EQ(f.Field(4), QString("last"));
    EXPECT_FALSE(f.Field(5).has_value());
    EXPECT_FALSE(f.Field(0).has_value());
    EXPECT_EQ(Fields(QByteArray("1|trailing")).Count(), 1);  // no "|" behind it: not a field
}

// Code() accepts only plain digits with no sign, space or leading zero, in a value that fits. "0|"
// gives 0, while "08|", "+8|" and 9999999999 give -1, the same as a missing code.
TEST(Wire, CodeIsAPlainDecimalNumber) {
    const struct { const char* msg; int code; } cases[] = {
        {"0|", 0}, {"38|x|", 38}, {"08|", -1}, {" 8|", -1}, {"8 |", -1},
        {"+8|", -1}, {"-1|", -1}, {"|", -1}, {"", -1}, {"9999999999|", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(Fields(QByteArray(c.msg)).Code(), c.code) << c.msg;
}

TEST(Wire, ReceiverSplitsCoalescedAndCutChunksAtEveryByte) {
    const QByteArray key = "ABCDE";
    const QByteArray plain = QByteArray("8|EOF|") + "20|Ann|empty string|EOF|" + "13|EOF|";
    QByteArray stream;
    // Each message is scrambled on its own, so the key restarts at each message's first byte.
    // Decoding the joined stream shows that the receiver restarts it at every message boundary
    // too.
    for (const QByteArray& m : {QByteArray("8|EOF|"), QByteArray("20|Ann|empty string|EOF|"),
                                QByteArray("13|EOF|")})
        stream += Scramble(key, m);
    const std::vector<QByteArray> want = {"8|", "20|Ann|empty string|", "13|"};

    // The cut runs from before the first byte to after the last, so it falls inside every message
    // and every "EOF|" once. The three messages must still come out whole, in order, with "EOF|"
    // dropped and nothing left pending.
    for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        Receiver r;
        r.SetKey(key);
        r.Feed(QByteArrayView(stream).first(cut));
        std::vector<QByteArray> got = Drain(r);
        r.Feed(QByteArrayView(stream).sliced(cut));
        for (QByteArray& m : Drain(r)) got.push_back(m);
        EXPECT_EQ(got, want);
        EXPECT_EQ(r.Pending(), 0);
    }
    // One byte at a time.
    Receiver r;
    r.SetKey(key);
    std::vector<QByteArray> got;
    for (char c : stream) {
        r.Feed(QByteArrayView(&c, 1));
        for (QByteArray& m : Drain(r)) got.push_back(m);
    }
    EXPECT_EQ(got, want);
}

// Both messages arrive in one Feed, yet a key set between the two Next() calls decodes the second.
// The receiver must not descramble past the message it hands out.
TEST(Wire, KeySetBetweenTwoMessagesOfOneChunkAppliesToTheSecond) {
    const QByteArray chunk = Scramble("ABCDE", "1|#S|secret|EOF|") + Scramble("xyz", "13|EOF|");
    Receiver r;
    r.SetKey("ABCDE");
    r.Feed(chunk);
    auto first = r.Next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text, QByteArray("1|#S|secret|"));
    r.SetKey("xyz");
    auto second = r.Next();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->text, QByteArray("13|"));
}

TEST(Wire, ReceiverEndsAMessageOnlyAtAnEofField) {
    Receiver r;
    r.SetKey("K");
    // "xEOF" and "EOFy" only contain the three letters; a message ends only at a field that is
    // exactly EOF.
    r.Feed(Scramble("K", "14|xEOF|EOFy|EOF|"));
    EXPECT_EQ(Drain(r), std::vector<QByteArray>{"14|xEOF|EOFy|"});
    r.Feed(Scramble("K", "EOF|"));  // an empty message
    EXPECT_EQ(Drain(r), std::vector<QByteArray>{""});
}

// An oversized message comes out as one TooLong item, and reading picks up again after its end. In
// fits, 3 bytes of code, kMaxMessageBytes - 8 of text and 5 of "|EOF|" add up to exactly the
// limit. Next() returns 4 bytes fewer, because "EOF|" is dropped.
TEST(Wire, ReceiverSkipsAMessageOverTheLimitAndGoesOn) {
    const QByteArray key = "ABCDE";
    QByteArray big = "20|" + QByteArray(kMaxMessageBytes, 'x') + "|EOF|";
    QByteArray fits = "20|" + QByteArray(kMaxMessageBytes - 8, 'y') + "|EOF|";
    ASSERT_EQ(fits.size(), kMaxMessageBytes);
    Receiver r;
    r.SetKey(key);
    for (const QByteArray& m : {big, fits, QByteArray("13|EOF|")}) {
        const QByteArray s = Scramble(key, m);
        // The 1000-byte slices make the big message span many Feed calls before its end appears.
        for (qsizetype i = 0; i < s.size(); i += 1000) r.Feed(QByteArrayView(s).sliced(i, qMin<qsizetype>(1000, s.size() - i)));
    }
    const std::vector<QByteArray> got = Drain(r);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], QByteArray("<too long>"));
    EXPECT_EQ(got[1].size(), kMaxMessageBytes - 4);
    EXPECT_EQ(got[2], QByteArray("13|"));
}

TEST(Wire, ResetForgetsAPartialMessage) {
    Receiver r;
    r.SetKey("K");
    r.Feed(Scramble("K", "20|half"));
    EXPECT_FALSE(r.Next());
    // Pending counts bytes held with no finished message: "20|half" is 7. Reset drops them, so the
    // next message is not read as their continuation.
    EXPECT_EQ(r.Pending(), 7);
    r.Reset();
    r.Feed(Scramble("K", "13|EOF|"));
    EXPECT_EQ(Drain(r), std::vector<QByteArray>{"13|"});
}

// Each ToWire or FromWire result must equal that of a new windows-1252 codec. Any converter the
// wire code keeps between calls must therefore carry no state from one call into the next.
TEST(Wire, KeptConvertersGiveWhatFreshOnesGive) {
    // In this order: a text that ends inside a surrogate pair must not
    // change the next one.
    const QString texts[] = {
        QString(),
        QStringLiteral("plain ASCII 0123 |~"),
        QString::fromUtf8("Gr\u00fc\u00df \u20ac \u2019quoted\u2019 \u0160"),
        QString::fromUtf8("outside the code page: \u0416 \u4e2d"),
        QStringLiteral("open pair ") + QChar(0xD83D),
        QStringLiteral("after an open pair"),
        QString::fromUtf8("é open again ") + QChar(0xD83D),
        QChar(0xDE00) + QStringLiteral(" closes nothing"),
        QString::fromUtf8("a whole pair \U0001F600 then \u00e9"),
        QStringLiteral("ASCII again"),
    };
    for (const QString& t : texts) {
        SCOPED_TRACE(t.toStdString());
        QStringEncoder fresh("windows-1252");
        EXPECT_EQ(ToWire(t), QByteArray(fresh.encode(t)));
    }
    QByteArray every;
    for (int b = 0; b < 256; ++b) every.append(static_cast<char>(b));
    // Decoding covers all 256 byte values, each half alone, and bytes from the 0x80–0x9F range,
    // where windows-1252 leaves some values unassigned.
    for (const QByteArray& bytes : {every, every.mid(0, 128), every.mid(128), QByteArray("\x80\x81\x9f")}) {
        QStringDecoder fresh("windows-1252");
        EXPECT_EQ(FromWire(bytes), QString(fresh.decode(bytes)));
    }
}
