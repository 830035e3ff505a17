#pragma once
// Whole numbers of fixed width. Statistics are computed in double precision
// and stored into 16- or 32-bit fields; leaving a field's range is an
// overflow error, never a wrap. Conversions round half to even; Int() is the
// floor.
#include "model/bmerror.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

using Int16 = int16_t;
using Int32 = int32_t;

namespace num {

// Round to the nearest whole number, halves to the even neighbour.
inline double RoundHalfEven(double v) { return std::nearbyint(v); }

inline double Int(double v) { return std::floor(v); }

inline Int16 CInt(double v) {
    if (std::isnan(v)) throw BMError::Overflow();
    const double r = RoundHalfEven(v);
    if (r < -32768.0 || r > 32767.0) throw BMError::Overflow();
    return static_cast<Int16>(r);
}

inline Int32 CLng(double v) {
    if (std::isnan(v)) throw BMError::Overflow();
    const double r = RoundHalfEven(v);
    if (r < -2147483648.0 || r > 2147483647.0) throw BMError::Overflow();
    return static_cast<Int32>(r);
}

// Checked arithmetic for values held in fixed-width fields.
inline Int16 Add16(double a, double b) { return CInt(a + b); }
inline Int32 Add32(double a, double b) { return CLng(a + b); }
inline Int16 Sub16(double a, double b) { return CInt(a - b); }
inline Int32 Sub32(double a, double b) { return CLng(a - b); }
inline Int16 Mul16(double a, double b) { return CInt(a * b); }
inline Int32 Mul32(double a, double b) { return CLng(a * b); }

// Floating division as the game's formulas use it.
inline double Div(double a, double b) {
    if (b == 0.0) throw BMError::DivisionByZero();
    return a / b;
}

inline Int32 Mod(double a, double b) {
    const double ra = RoundHalfEven(a), rb = RoundHalfEven(b);
    if (rb == 0.0) throw BMError::DivisionByZero();
    return CLng(std::fmod(ra, rb));
}

// A number on its way into a field of type F: one that does not fit raises
// the overflow error. Whole numbers keep their value; floating ones are
// rounded half to even first, as CInt and CLng do.
template <typename F, typename T>
F Fit(T v) {
    if constexpr (std::is_floating_point_v<T>) {
        if constexpr (std::is_same_v<F, Int16>)
            return CInt(static_cast<double>(v));
        else
            return CLng(static_cast<double>(v));
    } else if constexpr (std::is_enum_v<T>) {
        return Fit<F>(static_cast<std::underlying_type_t<T>>(v));
    } else if constexpr (std::is_same_v<T, bool>) {
        return static_cast<F>(v);
    } else if constexpr (std::is_same_v<T, char> || std::is_same_v<T, wchar_t> || std::is_same_v<T, char8_t> ||
                         std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t>) {
        return Fit<F>(static_cast<long long>(v));
    } else {
        if (!std::in_range<F>(v)) throw BMError::Overflow();
        return static_cast<F>(v);
    }
}

// The argument of the model's 16- and 32-bit field setters. Any number
// converts to it (an int sum, a 64-bit count, a double), and one that does
// not fit the field raises the overflow error (BMError 6) while the argument
// is made, so the field keeps what it held: narrowing never passes silently.
template <typename F>
class Checked {
public:
    template <typename T>
        requires(std::is_arithmetic_v<T> || std::is_enum_v<T>)
    Checked(T v) : v_(Fit<F>(v)) {}
    operator F() const { return v_; }
    F Value() const { return v_; }

private:
    F v_;
};
using In16 = Checked<Int16>;
using In32 = Checked<Int32>;

// Flags stored or compared as numbers.
constexpr Int16 True = -1;
constexpr Int16 False = 0;
inline Int16 Flag(bool b) { return b ? True : False; }

}  // namespace num
