// The shortest decimal text of a float (or a double) that reads back as the same value, written
// as the desktop's std::to_chars(first, last, value) writes it: fixed or scientific, whichever is
// shorter (fixed on a tie), a whole number with its exact digits. For the web build's C++
// library, which lacks it (compat/charconv); the desktop's tests hold it against the real one.
#pragma once
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

namespace compat {

template <typename T>
std::string shortest(T value) {
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, double>);
    constexpr int MAX_DIGITS = std::is_same_v<T, float> ? 9 : 17;
    std::string out;
    if (std::signbit(value)) out = "-";
    const T a = std::fabs(value);
    if (std::isnan(value)) return out.append("nan");
    if (std::isinf(value)) return out.append("inf");
    if (a == T(0)) return out.append("0");
    // The fewest significant digits that read back as the same value.
    char sci[40];
    int p = 1;
    for (; p < MAX_DIGITS; ++p) {
        std::snprintf(sci, sizeof sci, "%.*e", p - 1, double(a));
        if (T(std::strtod(sci, nullptr)) == a && (std::is_same_v<T, double> || std::strtof(sci, nullptr) == a)) break;
    }
    std::snprintf(sci, sizeof sci, "%.*e", p - 1, double(a));
    std::string digits(1, sci[0]);
    const char* e = std::strchr(sci, 'e');
    for (const char* c = sci + 2; p > 1 && c < e; ++c) digits += *c;
    const int x = std::atoi(e + 1);
    // Built by appending: g++ 12 warns falsely (-Wrestrict) on some string sums.
    std::string fixed;
    if (x >= p - 1) {
        // A whole number: its exact digits.
        char whole[400];
        std::snprintf(whole, sizeof whole, "%.0f", double(a));
        fixed = whole;
    } else if (x >= 0) {
        fixed.append(digits, 0, std::size_t(x) + 1).append(".").append(digits, std::size_t(x) + 1);
    } else {
        fixed.append("0.").append(std::size_t(-x - 1), '0').append(digits);
    }
    std::string scientific(digits, 0, 1);
    if (p > 1) scientific.append(".").append(digits, 1);
    scientific.append(e);
    return out.append(fixed.size() <= scientific.size() ? fixed : scientific);
}

inline std::string shortest_float(float value) { return shortest(value); }

}  // namespace compat
