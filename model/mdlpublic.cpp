#include "model/mdlpublic.h"

#include "model/clock.h"
#include "model/random.h"

#include <QTimeZone>

#include <cmath>

double RandomSeed = 0.0;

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
    const QDateTime now = Clock().Now();
    const QDateTime noon(now.date(), QTime(12, 0, 0), now.timeZone());
    const double seconds = std::fabs(static_cast<double>(noon.msecsTo(now)) / 1000.0);
    const uint64_t entropy = Clock().HighResolutionTicks() ^
                             (static_cast<uint64_t>(now.toMSecsSinceEpoch()) * 0x9E3779B97F4A7C15ull);
    RandomSource().Reseed(entropy);
    return std::floor(seconds) / 100000.0;
}

}  // namespace mdlPublic
