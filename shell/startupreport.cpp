#include "shell/startupreport.h"

#include <QByteArray>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace startupreport {
namespace {

double NowMs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Waits for the first paint of the window; the report follows once that
// paint is done (the event loop's next turn).
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget& window, std::function<void()> then) : QObject(&window), then_(std::move(then)) {
        window.installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                timespec mono{};
                clock_gettime(CLOCK_MONOTONIC, &mono);
                std::printf("startup: licence window shown %.1f ms after the process started (monotonic %lld ns)\n",
                            MsSinceProcessStart(),
                            static_cast<long long>(mono.tv_sec) * 1000000000LL + static_cast<long long>(mono.tv_nsec));
                std::fflush(stdout);
                if (then_) then_();
            });
        }
        return false;
    }

private:
    std::function<void()> then_;
    bool seen_ = false;
};

}  // namespace

bool Wanted() { return qEnvironmentVariableIsSet("BM_REPORT_STARTUP"); }

void Watch(QWidget& window, std::function<void()> then) { new FirstPaint(window, std::move(then)); }

double MsSinceProcessStart() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray line = stat.readAll();
    // The name in brackets may hold blanks: the fields count from its end.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0) return -1;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // Field 22 of the line (the start time, in clock ticks since boot) is
    // the 20th after the name.
    if (fields.size() < 20) return -1;
    bool ok = false;
    const double startTicks = fields[19].toDouble(&ok);
    const long hz = sysconf(_SC_CLK_TCK);
    if (!ok || hz <= 0) return -1;
    return NowMs(CLOCK_BOOTTIME) - startTicks * 1000.0 / static_cast<double>(hz);
}

}  // namespace startupreport
