#include "model/clock.h"
#include "model/keyedcollection.h"
#include "model/mdlpublic.h"
#include "model/numeric.h"
#include "model/random.h"
#include "support/qt_print.h"

#include <QTimeZone>
#include <gtest/gtest.h>
#include <set>

namespace {

TEST(GetField, FieldsAreCountedOnlyWhenADelimiterFollows) {
    struct Case {
        const char* text;
        int n;
        const char* delim;
        const char* want;
    };
    const Case cases[] = {
        {"Alpha|Beta|", 1, "|", "Alpha"},
        {"Alpha|Beta|", 2, "|", "Beta"},
        {"Alpha|Beta|", 3, "|", "empty string"},
        {"Alpha|Beta", 2, "|", "empty string"},  // the last field lacks its delimiter
        {"Alpha||Gamma|", 2, "|", ""},
        {"Alpha||Gamma|", 3, "|", "Gamma"},
        {"Alpha|Beta|", 0, "|", "empty string"},
        {"Alpha|Beta|", -1, "|", "empty string"},
        {"", 1, "|", "empty string"},
        {"Long Sword\t150\t", 1, "\t", "Long Sword"},
        {"Long Sword\t150\t", 2, "\t", "150"},
        {"a|b|", 1, "B", "empty string"},  // the search is case-sensitive
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mdlPublic::Get_Field(QString::fromUtf8(c.text), static_cast<int16_t>(c.n), QString::fromUtf8(c.delim)),
                  QString::fromUtf8(c.want))
            << c.text << " field " << c.n;
    }
}

class FixedClock : public IClock {
public:
    explicit FixedClock(QDateTime t) : t_(std::move(t)) {}
    QDateTime Now() const override { return t_; }
    uint64_t HighResolutionTicks() const override { return ticks_; }
    QDateTime t_;
    uint64_t ticks_ = 42;
};

TEST(RandomSeed, IsTheDistanceFromNoonInHundredThousandSeconds) {
    const QDate day(2026, 12, 15);
    struct Case { QTime time; double want; };
    const Case cases[] = {{QTime(12, 0, 0), 0.0}, {QTime(0, 0, 0), 0.432}, {QTime(13, 0, 0), 0.036},
                          {QTime(11, 0, 0), 0.036}, {QTime(23, 59, 59), 0.43199}};
    for (const Case& c : cases) {
        FixedClock clock(QDateTime(day, c.time));
        SetClock(&clock);
        EXPECT_NEAR(mdlPublic::Random_Seed(), c.want, 1e-9) << c.time.toString().toStdString();
    }
}

TEST(RandomSeed, TwoReseedsInTheSameSecondNeverRepeatASequence) {
    // The clock stands still: the same second and the same counter value.
    FixedClock clock(QDateTime(QDate(2026, 12, 15), QTime(12, 0, 0)));
    SetClock(&clock);
    std::set<std::vector<float>> seen;
    for (int run = 0; run < 50; ++run) {
        mdlPublic::Random_Seed();
        std::vector<float> draws;
        for (int i = 0; i < 8; ++i) draws.push_back(Rnd());
        EXPECT_TRUE(seen.insert(draws).second) << "sequence repeated at run " << run;
    }
}

TEST(RandomSource, DrawsLieInTheHalfOpenUnitRangeAndRollsInTheirBands) {
    for (int i = 0; i < 20000; ++i) {
        const float r = Rnd();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
    }
    ScriptedRandomSource src{0.0f, 0.999999f, 0.5f, 0.0f, 0.999999f};
    SetRandomSource(&src);
    EXPECT_EQ(Roll(100), 1);
    EXPECT_EQ(Roll(100), 100);
    EXPECT_EQ(Roll(1000), 501);
    EXPECT_EQ(Roll0(6), 0);
    EXPECT_EQ(Roll0(6), 5);
    EXPECT_THROW(Rnd(), std::logic_error);
}

TEST(Numbers, ConversionsRoundHalfToEvenAndOverflowInsteadOfWrapping) {
    struct Case { double v; int want; };
    const Case toInt[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {2.4999, 2},
                          {32767.4, 32767}, {-32768.5, -32768}};
    for (const Case& c : toInt) EXPECT_EQ(num::CInt(c.v), c.want) << c.v;
    for (double bad : {32767.5, 32768.0, -32768.6, -40000.0}) EXPECT_THROW(num::CInt(bad), BMError) << bad;
    EXPECT_EQ(num::CLng(2147483647.0), 2147483647);
    EXPECT_EQ(num::CLng(-2147483648.5), -2147483648LL);
    try {
        num::CLng(2147483647.5);
        FAIL();
    } catch (const BMError& e) {
        EXPECT_EQ(e.Number(), 6);
        EXPECT_EQ(e.Description(), QStringLiteral("Overflow"));
    }
    EXPECT_EQ(num::Int(-2.5), -3.0);
    EXPECT_EQ(num::Int(2.9), 2.0);
    EXPECT_THROW(num::Div(1, 0), BMError);
    EXPECT_THROW(num::Add16(32767, 1), BMError);
}

TEST(KeyedCollection, KeepsInsertionOrderAndRefusesADuplicateKey) {
    KeyedCollection<int> c;
    c.Add(30, QStringLiteral("-2"));
    c.Add(10, QStringLiteral("-3"));
    c.Add(20, QStringLiteral("-4"));
    EXPECT_EQ(c.At(1), 30);
    EXPECT_EQ(c.At(3), 20);
    EXPECT_EQ(c.Item(QStringLiteral("-3")), 10);
    try {
        c.Add(99, QStringLiteral("-3"));
        FAIL();
    } catch (const BMError& e) {
        EXPECT_EQ(e.Number(), 457);
    }
    c.Remove(QStringLiteral("-2"));
    EXPECT_EQ(c.At(1), 10);
    EXPECT_EQ(c.Count(), 2);
    EXPECT_THROW(c.Item(QStringLiteral("-2")), BMError);
}

// Keys are found exactly as the case-insensitive text comparison finds them,
// plain letters and numbers or not.
TEST(KeyedCollection, FindsKeysAsTheCaseInsensitiveComparisonDoes) {
    const struct {
        const char16_t* held;
        const char16_t* asked;
    } cases[] = {{u"Sword", u"sWORD"}, {u"500123", u"500123"}, {u"500123", u"500124"}, {u"ab", u"abc"},
                 {u"a[", u"A{"}, {u"K", u"\u212A"}, {u"s", u"\u017F"}, {u"\u00C9t\u00E9", u"\u00E9T\u00C9"},
                 {u"\U00010400", u"\U00010428"}, {u"", u""}, {u"@", u"`"}};
    for (const auto& c : cases) {
        const QString held = QString::fromUtf16(c.held), asked = QString::fromUtf16(c.asked);
        KeyedCollection<int> k;
        k.Add(1, held);
        EXPECT_EQ(k.Contains(asked), held.compare(asked, Qt::CaseInsensitive) == 0)
            << held.toStdString() << " / " << asked.toStdString();
    }
}

}  // namespace
