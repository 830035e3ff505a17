#pragma once
// The one shared random source of the game. It yields single-precision values
// in [0, 1); tests install a scripted source to make draws repeatable.
#include <cstdint>
#include <deque>
#include <initializer_list>

class IRandomSource {
public:
    virtual ~IRandomSource() = default;
    virtual float Next() = 0;
    // Re-seed from fresh entropy (the clock). A source must never restart an
    // earlier sequence because two re-seeds fell in the same second.
    virtual void Reseed(uint64_t entropy) = 0;
};

// A xoshiro-style generator that folds each new seed into its previous state.
class DefaultRandomSource : public IRandomSource {
public:
    DefaultRandomSource();
    float Next() override;
    void Reseed(uint64_t entropy) override;

private:
    uint64_t s_[4];
};

// Hands out the values it was given, in order; re-seeding changes nothing.
// Running dry is a test fault and throws std::logic_error.
class ScriptedRandomSource : public IRandomSource {
public:
    ScriptedRandomSource() = default;
    ScriptedRandomSource(std::initializer_list<float> values) : values_(values) {}
    void Push(float v) { values_.push_back(v); }
    void Push(std::initializer_list<float> vs) { values_.insert(values_.end(), vs); }
    float Next() override;
    void Reseed(uint64_t) override { ++reseeds_; }
    int Draws() const { return draws_; }
    int Reseeds() const { return reseeds_; }
    std::size_t Remaining() const { return values_.size(); }

private:
    std::deque<float> values_;
    int draws_ = 0;
    int reseeds_ = 0;
};

void SetRandomSource(IRandomSource* source);  // nullptr restores the default
// Uninstalls any source and starts the default one afresh, as at start-up.
void ResetRandomSource();
IRandomSource& RandomSource();

// One draw of the shared source.
float Rnd();
// A roll of 1..n: the whole part of r * n, plus 1.
int32_t Roll(int32_t n);
// A roll of 0..n-1: the whole part of r * n.
int32_t Roll0(int32_t n);
