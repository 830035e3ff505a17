/*
 * Holds the shared random source and clock, each falling back to a built-in default while none is
 * installed. Rnd draws from the current source, and Roll and Roll0 scale that draw to whole
 * numbers; the default source is a four-word generator whose state SplitMix fills from a fixed
 * seed.
 */
#include "model/random.h"

#include "model/clock.h"

#include <chrono>
#include <cmath>
#include <stdexcept>

namespace {
// Expands one 64-bit counter into well-mixed words; each call advances x, so consecutive calls
// give different words.
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

class SystemClock : public IClock {
public:
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
    qint64 MSecsSinceEpoch() const override { return QDateTime::currentMSecsSinceEpoch(); }
    uint64_t HighResolutionTicks() const override {
        return static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    }
};
SystemClock g_systemClock;
// Null means the system clock; SetClock(nullptr) restores it.
IClock* g_clock = nullptr;

IRandomSource* g_source = nullptr;
DefaultRandomSource& DefaultSource() {
    static DefaultRandomSource s;
    return s;
}
}  // namespace

void SetClock(IClock* clock) { g_clock = clock; }
IClock& Clock() { return g_clock ? *g_clock : g_systemClock; }

DefaultRandomSource::DefaultRandomSource() {
    uint64_t x = 0x2545F4914F6CDD1Dull;
    for (auto& s : s_) s = SplitMix(x);
}

void DefaultRandomSource::Reseed(uint64_t entropy) {
    // The previous state stays in the mix, so equal entropy never restarts
    // a sequence that was already handed out.
    uint64_t x = entropy ^ Rotl(s_[0], 17) ^ s_[3];
    for (auto& s : s_) s ^= SplitMix(x);
    // An all-zero state would stay zero and yield only zeros, so one bit is forced on.
    if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

float DefaultRandomSource::Next() {
    // The output comes from s_[1] before the state steps on.
    const uint64_t result = Rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 45);
    // 24 bits give every float in [0, 1) on a uniform grid, never 1.0.
    return static_cast<float>(result >> 40) * (1.0f / 16777216.0f);
}

float ScriptedRandomSource::Next() {
    if (values_.empty()) throw std::logic_error("scripted random source ran dry");
    ++draws_;
    const float v = values_.front();
    values_.pop_front();
    return v;
}

void SetRandomSource(IRandomSource* source) { g_source = source; }
void ResetRandomSource() {
    g_source = nullptr;
    // Assigning a freshly built source restarts the fixed-seed sequence, as at start-up.
    DefaultSource() = DefaultRandomSource();
}
IRandomSource& RandomSource() { return g_source ? *g_source : DefaultSource(); }

float Rnd() { return RandomSource().Next(); }

// With r = 0.5 and n = 6, floor(3.0) + 1 gives 4; since r stays below 1, the result never exceeds
// n.
int32_t Roll(int32_t n) { return static_cast<int32_t>(std::floor(static_cast<double>(Rnd()) * n)) + 1; }
int32_t Roll0(int32_t n) { return static_cast<int32_t>(std::floor(static_cast<double>(Rnd()) * n)); }
