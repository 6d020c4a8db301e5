// The web build's float to_chars (front/web/compat/) against the desktop's library: the HUD and
// the saved game write floats with it, and must read the same in a browser.
#include <gtest/gtest.h>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include "front/web/compat/shortest_float.h"

namespace {

std::string desktop(float f) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    return std::string(buf, r.ptr);
}

}  // namespace

TEST(WebCompat, ShortestFloatWritesWhatTheDesktopWrites) {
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
    std::mt19937 rng(17);
    int differ = 0;
    for (int i = 0; i < 100000; ++i) {
        std::uint32_t bits = rng();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        if (std::isnan(f)) continue;
        if (compat::shortest_float(f) != desktop(f) && ++differ < 10) ADD_FAILURE() << desktop(f);
    }
    EXPECT_EQ(differ, 0);
}
