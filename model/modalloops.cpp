#include "model/modalloops.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <utility>
#include <vector>

namespace modal {

namespace {

using Work = std::vector<std::function<void()>>;

void Run(Work& work) {
    for (auto& release : std::exchange(work, {})) {
        try {
            release();
        } catch (...) {
        }
    }
}

// Carries the work of the loops that have returned to the event loop the
// outermost one was opened from: its deferred deletion is delivered there,
// never inside a loop opened later by the same handler.
class Carrier : public QObject {
public:
    explicit Carrier(Work work) : work_(std::move(work)) {}
    ~Carrier() override { Run(work_); }

private:
    Work work_;
};

int g_running = 0;
Work g_waiting;
std::vector<QPointer<Carrier>> g_posted;

}  // namespace

Loop::Loop() { ++g_running; }

Loop::~Loop() {
    if (--g_running > 0 || g_waiting.empty()) return;
    auto* carrier = new Carrier(std::exchange(g_waiting, {}));
    if (!QCoreApplication::instance()) {
        delete carrier;
        return;
    }
    std::erase_if(g_posted, [](const QPointer<Carrier>& c) { return c.isNull(); });
    g_posted.emplace_back(carrier);
    carrier->deleteLater();
}

int Running() { return g_running; }

void AfterLoops(std::function<void()> release) {
    if (!release) return;
    if (g_running == 0) {
        Work now{std::move(release)};
        Run(now);
        return;
    }
    g_waiting.push_back(std::move(release));
}

void ReleaseWaiting() {
    if (g_running != 0) return;
    for (const QPointer<Carrier>& c : std::exchange(g_posted, {})) delete c.data();
    Run(g_waiting);
}

}  // namespace modal
