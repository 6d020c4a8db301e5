// The HUD's forms of numbers and texts, shared by its parts: whole digits, two decimals, the
// shortest form, a timer's clock, an upgrade row's value, and a label written without allocating.
#pragma once
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include "core/upgrades_manager.h"
#include "engine/ui.h"

namespace ui::hud_text {

// The whole number a value holds, in full digits, with no conversion to an integer type: from 2^63
// on it fits no 64-bit integer (cash reaches 1e28, a damaged level 2^31).
inline std::string digits(double whole_value) {
    // A whole number below 2^53 is an exact integer: its digits without printf, which took a
    // twentieth of a simulated hour at a few counters a frame. The same text either way.
    if (std::fabs(whole_value) < 9007199254740992.0 && whole_value == std::floor(whole_value)) {
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(whole_value));
        return std::string(buf, r.ptr);
    }
    char buf[400];                                                            // the largest double has 309 digits
    const int n = std::snprintf(buf, sizeof buf, "%.0f", whole_value + 0.0);  // + 0.0: no "-0"
    return std::string(buf, n > 0 ? std::min(std::size_t(n), sizeof buf - 1) : 0);
}

inline std::string whole(float v) { return digits(std::nearbyint(v)); }

inline std::string shortest(double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

inline std::string fixed2(float v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2f", double(v));
    return buf;
}

// Writes a label's text only when it changed, through the label's own storage: a steady frame
// builds no text, and a line past the standard library's short-string buffer allocates only when
// it grows past the longest it has held.
template <typename... A>
inline void put(engine::TextLabel* t, const char* format, A... a) {
    char buf[160];
    const int n = std::clamp(std::snprintf(buf, sizeof buf, format, a...), 0, int(sizeof buf) - 1);
    if (t->text.size() != std::size_t(n) || t->text.compare(0, std::size_t(n), buf, std::size_t(n)) != 0)
        t->text.assign(buf, std::size_t(n));
}

// A time to come as the timers show it: "7:12", "1:02:03" from an hour on; whole seconds, rounded up.
struct ClockText {
    char text[24];
};
inline ClockText clock_text(float seconds) {
    ClockText c{};
    const long s = std::lround(std::ceil(std::clamp(double(seconds), 0.0, 3.6e8)));
    if (s >= 3600) std::snprintf(c.text, sizeof c.text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else std::snprintf(c.text, sizeof c.text, "%ld:%02ld", s / 60, s % 60);
    return c;
}

// An upgrade row's value in the row's form.
inline std::string upgrade_value(core::UpgradeFormat format, float v) {
    switch (format) {
        case core::UpgradeFormat::whole: return whole(v);
        case core::UpgradeFormat::multiplier: return fixed2(v) + "x";
        case core::UpgradeFormat::percent: return whole(v * 100.f) + "%";
    }
    return whole(v);
}

}  // namespace ui::hud_text
