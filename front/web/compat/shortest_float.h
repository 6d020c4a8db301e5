// The shortest decimal text of a float that reads back as the same float, written as the
// desktop's std::to_chars(first, last, float) writes it: fixed or scientific, whichever is
// shorter (fixed on a tie), a whole number with its exact digits. For the web build's C++
// library, which lacks it (compat/charconv); the desktop's tests hold it against the real one.
#pragma once
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace compat {

inline std::string shortest_float(float value) {
    std::string out;
    if (std::signbit(value)) out = "-";
    const float a = std::fabs(value);
    if (std::isnan(value)) return out.append("nan");
    if (std::isinf(value)) return out.append("inf");
    if (a == 0.f) return out.append("0");
    // The fewest significant digits that read back as the same float (at most 9).
    char sci[40];
    int p = 1;
    for (; p < 9; ++p) {
        std::snprintf(sci, sizeof sci, "%.*e", p - 1, double(a));
        if (std::strtof(sci, nullptr) == a) break;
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
        char whole[48];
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

}  // namespace compat
