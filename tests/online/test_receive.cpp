// The receive side: chunks into whole messages, the queue and the
// dispatcher, with a socket the test drives.
#include "online_fakes.h"

#include "model/bmerror.h"

#include <QRandomGenerator>

namespace {
// The cuts are ascending offsets into the stream. N cuts split it into N+1 chunks.
struct ChunkCase {
    const char* name;
    std::vector<int> cuts;  // positions in the scrambled stream where a chunk ends
};

// Two notices as the server sends them, each scrambled on its own.
QByteArray TwoNotices(const QString& key) {
    return Scrambled(key, "0|first notice|EOF|") + Scrambled(key, "0|second|EOF|");
}
}  // namespace

TEST_F(OnlineTest, ChunksOfAnyCutGiveTheSameMessages) {
    const QByteArray stream = TwoNotices(key);
    // Scrambling keeps the length, so the plain length of the first message is also the offset
    // where the second scrambled message starts.
    const int firstLen = static_cast<int>(QByteArray("0|first notice|EOF|").size());
    const ChunkCase cases[] = {
        {"whole, both in one chunk", {}},
        {"each in a chunk of its own", {firstLen}},
        {"cut at a field boundary", {2}},
        {"cut inside a field", {7}},
        {"cut inside |EOF|", {firstLen - 3}},
        {"cut inside both", {5, firstLen + 4}},
    };
    for (const ChunkCase& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs again so each case starts with an empty view, queue and partial buffer.
        SetUp();
        int from = 0;
        for (int cut : c.cuts) {
            // For cuts {5, firstLen + 4} the chunks are bytes [0,5), then [5,firstLen+4), then the
            // rest.
            socket.Arrive(stream.mid(from, cut - from));
            from = cut;
        }
        socket.Arrive(stream.mid(from));
        EXPECT_EQ(view.Texts(), QStringList({QStringLiteral("first notice"), QStringLiteral("second")}));
        // Equal head and tail means every queued message was dispatched. An empty RecvPartial
        // means no fragment was left over.
        EXPECT_EQ(QueueHead, QueueTail);
        EXPECT_TRUE(RecvPartial.isEmpty());
    }
}

TEST_F(OnlineTest, AStreamFedAByteAtATimeGivesTheSameMessages) {
    const QByteArray stream = TwoNotices(key);
    for (char b : stream) socket.Arrive(QByteArray(1, b));
    EXPECT_EQ(view.Texts(), QStringList({QStringLiteral("first notice"), QStringLiteral("second")}));
}

TEST_F(OnlineTest, APartialMessageWaitsInRecvPartial) {
    socket.Arrive(Scrambled(key, "0|a notice|EO"));
    EXPECT_TRUE(view.lines.empty());
    // RecvPartial holds the incomplete message as plain text, unscrambled.
    EXPECT_EQ(RecvPartial, QStringLiteral("0|a notice|EO"));
}

TEST_F(OnlineTest, EmptyStringIsAnOrdinaryFieldAndEmptyFieldsCount) {
    // A user's chat line that reads "empty string" must not end the chunk.
    socket.Arrive(Scrambled(key, "0|empty string|EOF|") + Scrambled(key, "0||EOF|") + Scrambled(key, "0|after|EOF|"));
    // "0||EOF|" gives a notice whose text field is empty.
    EXPECT_EQ(view.Texts(), QStringList({QStringLiteral("empty string"), QString(), QStringLiteral("after")}));
}

TEST_F(OnlineTest, RepliesAreHandledOnlyWhenTheyMayComeUnaskedOrWereAskedFor) {
    const struct {
        const char* plain;
        bool asked;
        bool handled;
        bool droppedWithLine;
    } cases[] = {
        {"0|notice|EOF|", false, true, false},   // notices come unasked
        {"5|#S|EOF|", false, false, true},       // an edit reply nobody asked for
        {"5|#S|EOF|", true, true, false},        // the answer to request 5
        {"18|x|EOF|", true, false, false},       // no reply 18 is handled
        {"99|x|EOF|", false, false, false},      // not a code of the table
        {"05|#S|EOF|", true, false, false},      // leading zero: not a code
        {" 5|#S|EOF|", true, false, false},      // blank: not a code
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        SetUp();
        int ran = 0;
        // Handlers are registered for every tested code, so the counter shows only whether the
        // dispatcher chose to call one.
        for (int code : {0, 5, 18, 99})
            Online().SetReplyHandler(code, [&ran](const wire::Fields&) { ++ran; });
        socket.state = ISocketControl::kConnected;
        if (c.asked) {
            const QByteArray plain(c.plain);
            // Sends just the code and "EOF|", for example "5|EOF|", to make that request
            // outstanding before the reply arrives.
            Online().Send_Data(QString::fromLatin1(plain.left(plain.indexOf('|') + 1)) + QStringLiteral("EOF|"));
        }
        view.lines.clear();
        socket.Arrive(Scrambled(key, c.plain));
        EXPECT_EQ(ran, c.handled ? 1 : 0);
        // Only an unasked reply with a known code (5 here) leaves a red line. An unknown or
        // malformed code is dropped without one.
        EXPECT_EQ(view.lines.size(), c.droppedWithLine ? 1u : 0u);
        if (c.droppedWithLine) {
            EXPECT_EQ(view.lines[0].color, online::Red);
        }
        EXPECT_EQ(QueueHead, QueueTail);
    }
}

TEST_F(OnlineTest, AHandlerForACodeOfItsOwnGetsTheRepliesToItsRequests) {
    // A code the wire's table does not name yet, as a new feature brings.
    constexpr int kNew = 60;
    std::vector<QString> got;
    Online().SetReplyHandler(kNew, [&got](const wire::Fields& r) { got.push_back(r.Text(2)); });
    socket.state = ISocketControl::kConnected;
    // Sending request 60 makes exactly one reply 60 expected. The second reply is dropped with no
    // line, as the empty view shows.
    ASSERT_TRUE(Online().Send_Request(kNew, {QStringLiteral("ask")}));
    socket.Arrive(Scrambled(key, "60|answer|EOF|") + Scrambled(key, "60|unasked|EOF|"));
    EXPECT_EQ(got, std::vector<QString>{QStringLiteral("answer")});
    EXPECT_TRUE(view.lines.empty());
    EXPECT_EQ(QueueHead, QueueTail);
}

TEST_F(OnlineTest, AnAnsweredRequestIsAnsweredOnce) {
    // One request 5 is outstanding, so the first reply is handled and the second is reported as
    // unasked.
    ConnectAndAsk(5);
    socket.Arrive(Scrambled(key, "5|#S|EOF|") + Scrambled(key, "5|#S|EOF|"));
    EXPECT_EQ(view.Texts(), QStringList({QStringLiteral("User Successfully Updated."),
                                         QStringLiteral("A reply 5 from the server that was not asked for was ignored.")}));
}

TEST_F(OnlineTest, QueueIndexesWrapFrom100To0) {
    // Slot 100 is the last one. A message stored there moves the tail on to 0, and the head
    // follows once it is dispatched.
    QueueHead = QueueTail = 100;
    socket.Arrive(Scrambled(key, "0|wrapped|EOF|"));
    EXPECT_EQ(view.Texts(), QStringList{QStringLiteral("wrapped")});
    EXPECT_EQ(RecvQueue[100], QStringLiteral("0|wrapped|"));
    EXPECT_EQ(QueueTail, 0);
    EXPECT_EQ(QueueHead, 0);
}

TEST_F(OnlineTest, AFullQueueRefusesTheNextMessageWithALine) {
    QueueHead = 0;
    // With head 0 and tail 100, the next slot after the tail wraps to the head, so the queue is
    // full.
    QueueTail = 100;  // slots 0 to 99 wait
    Dispatching = num::True;  // the dispatcher is held up in a box
    Online().Queue_Receive("0|one too many|");
    // The refused message does not move the tail or fill slot 100.
    EXPECT_EQ(QueueTail, 100);
    ASSERT_EQ(view.lines.size(), 1u);
    EXPECT_EQ(view.lines[0].text, QStringLiteral("queue overflow error 1"));
    EXPECT_TRUE(RecvQueue[100].isEmpty());
}

TEST_F(OnlineTest, AFailingHandlerPrintsOneLineAndTheNextMessageStillRuns) {
    // The thrown BMError must be caught by the dispatcher, reported as one red line, and
    // Dispatching reset, so the next message still runs.
    Online().SetReplyHandler(14, [](const wire::Fields& r) {
        bool ok = false;
        r.Text(2).toInt(&ok);
        if (!ok) throw BMError::TypeMismatch();
    });
    socket.Arrive(Scrambled(key, "14|not a number|EOF|") + Scrambled(key, "0|still here|EOF|"));
    ASSERT_EQ(view.lines.size(), 2u);
    EXPECT_EQ(view.lines[0].color, online::Red);
    EXPECT_TRUE(view.lines[0].text.startsWith(QStringLiteral("A reply from the server could not be read")));
    EXPECT_EQ(view.lines[1].text, QStringLiteral("still here"));
    EXPECT_EQ(Dispatching, num::False);
}

TEST_F(OnlineTest, AMessageOverTheLimitIsSkippedWithOneLine) {
    // A message longer than kMaxMessageBytes is skipped with a red line, and the message behind it
    // is still read.
    QByteArray huge = "0|" + QByteArray(wire::kMaxMessageBytes, 'x') + "|EOF|";
    socket.Arrive(Scrambled(key, huge) + Scrambled(key, "0|next|EOF|"));
    ASSERT_EQ(view.lines.size(), 2u);
    EXPECT_EQ(view.lines[0].color, online::Red);
    EXPECT_EQ(view.lines[1].text, QStringLiteral("next"));
}

TEST_F(OnlineTest, AHandlerThatReadsAgainDoesNotSplitTheNextChunkInsideIt) {
    // Data that comes while a handler waits is taken up after it, in order.
    QStringList order;
    Online().SetReplyHandler(0, [&](const wire::Fields& r) {
        order << QStringLiteral("start ") + r.Text(2);
        // Data arriving inside a handler is queued, not dispatched there, so "two" starts only
        // after "one" ends.
        if (r.Text(2) == QLatin1String("one")) socket.Arrive(Scrambled(key, "0|two|EOF|"));
        order << QStringLiteral("end ") + r.Text(2);
    });
    socket.Arrive(Scrambled(key, "0|one|EOF|"));
    EXPECT_EQ(order, QStringList({QStringLiteral("start one"), QStringLiteral("end one"), QStringLiteral("start two"),
                                  QStringLiteral("end two")}));
}

TEST_F(OnlineTest, RandomAndMutatedChunksNeverCrashOrHang) {
    // A fixed seed makes every run produce the same chunks, so a failing round can be repeated.
    QRandomGenerator rng(20261215);
    const QByteArray seeds[] = {"0|notice|EOF|", "1|#S|key|x|hi|3|#none|EOF|", "2|#F|EOF|", "5|#S|EOF|",
                                "1|#F1|no|EOF|", "14|a|b|EOF|"};
    for (int round = 0; round < 400; ++round) {
        QByteArray chunk;
        const int parts = rng.bounded(1, 4);
        for (int p = 0; p < parts; ++p) {
            QByteArray m = seeds[rng.bounded(static_cast<int>(std::size(seeds)))];
            for (int flips = rng.bounded(0, 4); flips > 0; --flips)
                m[rng.bounded(static_cast<int>(m.size()))] = static_cast<char>(rng.bounded(256));
            if (rng.bounded(4) == 0) m = m.left(rng.bounded(static_cast<int>(m.size())));
            // A mutated seed can still log in and change the key, so each part is scrambled with
            // whatever key the receiver uses at that moment.
            chunk += Scrambled(LoggedIn ? SessionKey : key, m);
        }
        if (rng.bounded(3) == 0) {
            QByteArray noise(rng.bounded(1, 64), Qt::Uninitialized);
            for (char& b : noise) b = static_cast<char>(rng.bounded(256));
            chunk += noise;
        }
        socket.state = ISocketControl::kConnected;
        // Requests 1, 2 and 5 are made outstanding, so replies with those codes are accepted
        // rather than dropped as unasked.
        for (int code : {1, 2, 5}) Online().Send_Request(code, {});
        socket.Arrive(chunk);
        // After each round the dispatcher must be idle and the queue drained, whatever the chunk
        // held.
        EXPECT_EQ(Dispatching, num::False);
        EXPECT_EQ(QueueHead, QueueTail);
    }
}

TEST(ScrambleText, KeepsTheLengthAndIsItsOwnInverse) {
    // The text includes non-ASCII characters and a NUL, so both must come back unchanged.
    const QString text = QStringLiteral("8|#HC|\u00e9\u00ff|EOF|") + QChar(0);
    for (const QString& key : {QStringLiteral("K"), QStringLiteral("Rk7qZ"), QStringLiteral("abcdefg")}) {
        const QString once = mdlPublic::Scramble_Text(key, text);
        EXPECT_EQ(once.size(), text.size());
        EXPECT_NE(once, text);
        EXPECT_EQ(mdlPublic::Scramble_Text(key, once), text);
        // The first character uses the key's second one (the only one of "K").
        EXPECT_EQ(once[0].unicode(), '8' ^ key[1 % key.size()].unicode());
    }
}
