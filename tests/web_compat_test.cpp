// The web build's float and double to_chars (front/web/compat/) against the desktop's library:
// the HUD and the saved game write numbers with it, and must read the same in a browser.
#include <gtest/gtest.h>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include "front/web/compat/shortest_float.h"

namespace {

// The reference text: to_chars without a format gives the shortest digits that read back as the
// same value, in whichever of plain or exponent form is shorter. It writes no terminator, so the
// end comes from r.ptr; 64 characters are ample for a float or a double.
template <typename T>
std::string desktop(T f) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    return std::string(buf, r.ptr);
}

}  // namespace

TEST(WebCompat, ShortestFloatWritesWhatTheDesktopWrites) {
    // Both zeros, the limits of the type, the infinities, and values on either side of the change
    // of form: 100 stays "100" while 1e6 becomes "1e+06".
    const float edge[] = {0.f,
                          -0.f,
                          0.1f,
                          1.f / 3,
                          100.f,
                          1e6f,
                          1e7f,
                          123456792.f,
                          0.001f,
                          1e-5f,
                          -2.5f,
                          16777217.f,
                          std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::min(),
                          std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()};
    for (float f : edge) EXPECT_EQ(compat::shortest_float(f), desktop(f)) << f;
    // A fixed seed gives the same bit patterns in every run, so a failure can be repeated.
    std::mt19937 rng(17);
    int differ = 0;
    for (int i = 0; i < 100000; ++i) {
        std::uint32_t bits = rng();
        float f;
        // Random bits, not random values, spread the samples over all exponents, tiny and huge
        // alike.
        std::memcpy(&f, &bits, sizeof f);
        if (std::isnan(f)) continue;
        // Only the first nine mismatches are printed; the rest are just counted for the check
        // after the loop.
        if (compat::shortest_float(f) != desktop(f) && ++differ < 10) ADD_FAILURE() << desktop(f);
    }
    EXPECT_EQ(differ, 0);
}

TEST(WebCompat, ShortestDoubleWritesWhatTheDesktopWrites) {
    const double edge[] = {0.0,
                           -0.0,
                           0.1,
                           1.0 / 3,
                           100.0,
                           1e15,
                           1e16,
                           1e17,
                           123456789012345678.0,
                           134217728.0 + 5,
                           1e-5,
                           3.0000000149011612,
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::min(),
                           std::numeric_limits<double>::denorm_min()};
    for (double d : edge) EXPECT_EQ(compat::shortest(d), desktop(d)) << d;
    // The 64-bit generator fills a whole double with one draw.
    std::mt19937_64 rng(17);
    int differ = 0;
    for (int i = 0; i < 100000; ++i) {
        std::uint64_t bits = rng();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (std::isnan(d)) continue;
        if (compat::shortest(d) != desktop(d) && ++differ < 10) ADD_FAILURE() << desktop(d);
    }
    EXPECT_EQ(differ, 0);
}
