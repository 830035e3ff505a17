#include "model/mdlpublic.h"

#include "model/clock.h"
#include "model/random.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

double RandomSeed = 0.0;

namespace {

constexpr qint64 kDayMs = 86400000;
// A zone whose file is replaced while the game runs (the machine's zone
// changed) is seen again within this time.
constexpr qint64 kRecheckMs = 60000;

// Noon of a local day, and the moments whose local day it is. A conversion
// to local time makes the C library look at the zone file again, and a map's
// build re-seeds for every monster and item it draws: the day is worked out
// once and kept while it lasts, under the TZ it was worked out with.
struct LocalDay {
    qint64 from = 0, to = 0;  // the moments [from, to) since the epoch, in ms
    qint64 noon = 0;
    bool tzSet = false;
    std::string tz;

    bool Holds(qint64 t) const {
        const char* env = std::getenv("TZ");
        return t >= from && t < to && tzSet == (env != nullptr) && (!env || tz == env);
    }
};

qint64 FloorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

LocalDay WorkOutDay(qint64 t) {
    LocalDay d;
    if (const char* env = std::getenv("TZ")) {
        d.tzSet = true;
        d.tz = env;
    }
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(t, Qt::LocalTime);
    const QTimeZone zone = local.timeZone();
    d.noon = QDateTime(local.date(), QTime(12, 0, 0), zone).toMSecsSinceEpoch();
    // Unless the zone's rules tell how long the day lasts, it holds for this
    // moment alone.
    d.from = t;
    d.to = t + 1;
    if (!zone.isValid()) return d;
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(t, Qt::UTC);
    const int offset = local.offsetFromUtc();
    if (zone.offsetFromUtc(at) != offset) return d;

    // Between the zone's transitions around t the offset stays, and so does
    // the local day's span.
    qint64 from = std::numeric_limits<qint64>::min();
    qint64 to = std::numeric_limits<qint64>::max();
    if (zone.hasTransitions()) {
        const QTimeZone::OffsetData next = zone.nextTransition(at);
        if (next.atUtc.isValid()) to = next.atUtc.toMSecsSinceEpoch();
        const QTimeZone::OffsetData last = zone.previousTransition(at.addMSecs(1));
        if (last.atUtc.isValid()) {
            if (last.offsetFromUtc != offset) return d;
            from = last.atUtc.toMSecsSinceEpoch();
        }
    }
    const qint64 offsetMs = static_cast<qint64>(offset) * 1000;
    const qint64 dayStart = FloorDiv(t + offsetMs, kDayMs) * kDayMs;
    if (QDateTime::fromMSecsSinceEpoch(dayStart, Qt::UTC).date() != local.date()) return d;
    d.from = std::max(from, dayStart - offsetMs);
    d.to = std::min({to, dayStart + kDayMs - offsetMs, t + kRecheckMs});
    return d;
}

// Noon of the local day of moment t, in ms since the epoch.
qint64 LocalNoon(qint64 t) {
    thread_local LocalDay day;
    if (!day.Holds(t)) day = WorkOutDay(t);
    return day.noon;
}

}  // namespace

namespace mdlPublic {

QString Get_Field(const QString& text, int16_t n, const QString& delimiter) {
    static const QString kEmpty = QStringLiteral("empty string");
    if (n <= 0 || delimiter.isEmpty()) return kEmpty;
    qsizetype last = -1;  // position of the last delimiter found
    qsizetype start = 0;
    for (int i = 1; i <= n; ++i) {
        start = last + 1;
        last = text.indexOf(delimiter, start, Qt::CaseSensitive);
        if (last < 0) return kEmpty;
    }
    return text.mid(start, last - start);
}

double Random_Seed() {
    const qint64 now = Clock().MSecsSinceEpoch();
    const uint64_t entropy =
        Clock().HighResolutionTicks() ^ (static_cast<uint64_t>(now) * 0x9E3779B97F4A7C15ull);
    RandomSource().Reseed(entropy);
    const double seconds = std::fabs(static_cast<double>(now - LocalNoon(now)) / 1000.0);
    return std::floor(seconds) / 100000.0;
}

}  // namespace mdlPublic
