// The HUD's forms of numbers and texts, shared by its parts: whole digits, two decimals, the
// shortest form, a timer's clock, an upgrade row's value, and a label written without allocating.
#pragma once
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <initializer_list>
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

namespace detail {

// What put writes itself: strings and integers, for %s, %d and %lld.
struct Piece {
    Piece(const char* s) : text(s), is_text(true) {}  // NOLINT: as printf takes them
    Piece(int v) : number(v) {}                        // NOLINT
    Piece(long long v) : number(v) {}                  // NOLINT
    std::string_view text;
    long long number = 0;
    bool is_text = false;
};

// The format with its pieces, as snprintf would write it, cut as it would be; false, writing
// nothing of use, when the format asks for anything but %s, %d and %lld of the right kind.
inline bool join(char* buf, std::size_t size, std::size_t& n, const char* format, std::initializer_list<Piece> pieces) {
    n = 0;
    auto add = [&](std::string_view s) {
        const std::size_t room = size - 1 - n;
        s = s.substr(0, std::min(s.size(), room));
        std::copy(s.begin(), s.end(), buf + n);
        n += s.size();
    };
    const Piece* next = pieces.begin();
    for (const char* f = format; *f; ++f) {
        if (*f != '%') {
            if (n < size - 1) buf[n++] = *f;
            continue;
        }
        const bool text = f[1] == 's', number = f[1] == 'd' || (f[1] == 'l' && f[2] == 'l' && f[3] == 'd');
        if ((!text && !number) || next == pieces.end() || next->is_text != text) return false;
        if (text) {
            add(next->text);
        } else {
            char digits[24];
            add({digits, std::size_t(std::to_chars(digits, digits + sizeof digits, next->number).ptr - digits)});
        }
        f += f[1] == 'l' ? 3 : 1;
        ++next;
    }
    return next == pieces.end();
}

}  // namespace detail

// Writes a label's text only when it changed, through the label's own storage: a steady frame
// builds no text, and a line past the standard library's short-string buffer allocates only when
// it grows past the longest it has held. The formats of the HUD's lines (strings and whole
// numbers) are written without printf, a tenth of a simulated hour at a few lines a frame.
template <typename... A>
inline void put(engine::TextLabel* t, const char* format, A... a) {
    char buf[160];
    std::size_t n = 0;
    if (!detail::join(buf, sizeof buf, n, format, {detail::Piece(a)...}))
        n = std::size_t(std::clamp(std::snprintf(buf, sizeof buf, format, a...), 0, int(sizeof buf) - 1));
    if (t->text.size() != n || t->text.compare(0, n, buf, n) != 0) t->text.assign(buf, n);
}

// A time to come as the timers show it: "7:12", "1:02:03" from an hour on; whole seconds, rounded up.
struct ClockText {
    char text[24];
};
inline ClockText clock_text(float seconds) {
    ClockText c{};
    const long s = std::lround(std::ceil(std::clamp(double(seconds), 0.0, 3.6e8)));
    char* p = c.text;
    auto two = [&](long v) {
        *p++ = char('0' + v / 10);
        *p++ = char('0' + v % 10);
    };
    // As "%ld:%02ld:%02ld" and "%ld:%02ld" would write it.
    if (s >= 3600) {
        p = std::to_chars(p, c.text + sizeof c.text, s / 3600).ptr;
        *p++ = ':';
        two(s / 60 % 60);
    } else {
        p = std::to_chars(p, c.text + sizeof c.text, s / 60).ptr;
    }
    *p++ = ':';
    two(s % 60);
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
