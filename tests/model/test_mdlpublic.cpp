#include "model/clock.h"
#include "model/keyedcollection.h"
#include "model/leadingnumber.h"
#include "model/mdlpublic.h"
#include "model/numeric.h"
#include "model/random.h"
#include "support/qt_print.h"

#include <QTimeZone>
#include <gtest/gtest.h>
#include <ctime>
#include <limits>
#include <optional>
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

// Sets TZ for one test and puts back what was there.
class ZoneScope {
public:
    ZoneScope() : had_(qEnvironmentVariableIsSet("TZ")), old_(qgetenv("TZ")) {}
    ~ZoneScope() {
        if (had_) qputenv("TZ", old_);
        else qunsetenv("TZ");
        tzset();
    }
    void Set(const char* tz) {
        qputenv("TZ", tz);
        tzset();
    }

private:
    bool had_;
    QByteArray old_;
};

// The local day is worked out once and kept; each reading must still count
// from noon of its own day, across midnight, the days the clocks change and
// a change of TZ.
TEST(RandomSeed, CountsFromNoonOfEachReadingsOwnLocalDay) {
    ZoneScope zone;
    const char* berlin = "CET-1CEST,M3.5.0,M10.5.0/3";  // a rule: no zone file needed
    struct Case {
        const char* tz;
        QDateTime at;
        double want;
    };
    const Case cases[] = {
        {berlin, QDateTime(QDate(2026, 3, 28), QTime(12, 0, 0)), 0.0},
        {berlin, QDateTime(QDate(2026, 3, 28), QTime(23, 59, 59)), 0.43199},
        // The clocks go forward at 02:00: midnight is 11 hours before noon.
        {berlin, QDateTime(QDate(2026, 3, 29), QTime(0, 0, 0)), 0.396},
        {berlin, QDateTime(QDate(2026, 3, 29), QTime(1, 59, 59)), 0.32401},
        {berlin, QDateTime(QDate(2026, 3, 29), QTime(3, 0, 0)), 0.324},
        {berlin, QDateTime(QDate(2026, 3, 29), QTime(23, 0, 0)), 0.396},
        {berlin, QDateTime(QDate(2026, 3, 30), QTime(0, 0, 0)), 0.432},
        // Back at 03:00: midnight is 13 hours before noon.
        {berlin, QDateTime(QDate(2026, 10, 25), QTime(0, 0, 0)), 0.468},
        {berlin, QDateTime(QDate(2026, 10, 25), QTime(4, 0, 0)), 0.288},
        {berlin, QDateTime(QDate(2026, 10, 25), QTime(23, 59, 59)), 0.43199},
        // A reading earlier than the last one.
        {berlin, QDateTime(QDate(2026, 10, 24), QTime(23, 59, 59)), 0.43199},
        // The same moment, 10:00 UTC, as the clock reads it under other zones.
        {"UTC", QDateTime(QDate(2026, 12, 15), QTime(10, 0, 0)), 0.072},
        {"JST-9", QDateTime(QDate(2026, 12, 15), QTime(19, 0, 0)), 0.252},
        {"UTC", QDateTime(QDate(2026, 12, 15), QTime(10, 0, 0)), 0.072},
    };
    FixedClock clock{QDateTime()};
    SetClock(&clock);
    for (const Case& c : cases) {
        zone.Set(c.tz);
        // The reading is local time as the zone just set reads it.
        clock.t_ = QDateTime(c.at.date(), c.at.time());
        EXPECT_NEAR(mdlPublic::Random_Seed(), c.want, 1e-9) << c.tz << " " << c.at.toString(Qt::ISODate).toStdString();
    }
    SetClock(nullptr);
}

// The generator takes the same seed from the same reading of the clock:
// what a fresh source draws after one re-seed at a fixed moment.
TEST(RandomSeed, SeedsTheGeneratorFromTheMomentAndTheCounter) {
    FixedClock clock(QDateTime(QDate(2026, 12, 15), QTime(10, 0, 0), Qt::UTC));
    SetClock(&clock);
    ResetRandomSource();
    mdlPublic::Random_Seed();
    const float want[] = {0.0345838666f, 0.514580548f, 0.684807539f};
    for (float w : want) EXPECT_FLOAT_EQ(Rnd(), w);
    SetClock(nullptr);
    ResetRandomSource();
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

// One reading of "the number a text starts with" for every box and field
// of the game: the bank, the temple, the wimpy box and the online replies.
TEST(LeadingNumber, IsTheSignedDecimalTheTextStartsWithAfterItsBlanks) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* text;
        std::optional<double> want;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"  42 gold", 42},
        {"\t7", 7},
        {"-5", -5},
        {"+3", 3},
        {"12.5", 12.5},
        {"7.", 7},
        {".5", 0.5},
        {"-.25x", -0.25},
        {"1e3", 1},        // a letter ends the number
        {"1,000", 1},
        {"3000000000", 3e9},
        {"0x1F", 0},
        {"- 5", std::nullopt},
        {".", std::nullopt},
        {"+", std::nullopt},
        {"x5", std::nullopt},
        {"\n5", std::nullopt},  // only spaces and tabs are blanks
        {"\xef\xbc\x95", std::nullopt},  // a full-width digit is no digit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(mdlPublic::LeadingNumber(QString::fromUtf8(c.text)), c.want);
        EXPECT_EQ(mdlPublic::LeadingValue(QString::fromUtf8(c.text)), c.want.value_or(0.0));
    }
    // Beyond a double it stands for the infinity of its sign, which no field
    // takes: a conversion into one is the overflow error.
    EXPECT_EQ(mdlPublic::LeadingNumber(QString(400, QLatin1Char('9'))), inf);
    EXPECT_EQ(mdlPublic::LeadingNumber(QLatin1Char('-') + QString(400, QLatin1Char('9'))), -inf);
    EXPECT_THROW(num::CLng(mdlPublic::LeadingValue(QString(400, QLatin1Char('9')))), BMError);
}
