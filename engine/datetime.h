// Local wall-clock date-time with millisecond resolution, and the settable clock that serves it.
// The offline gold credit measures real time between runs through this clock; tests and the
// headless driver set it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace engine {

// A local civil date-time (no zone), as milliseconds since 1970-01-01T00:00:00.000.
// `never()` is the minimum value and stands for "no time recorded".
struct DateTime {
    std::int64_t ms = INT64_MIN;

    static constexpr DateTime never() { return DateTime{INT64_MIN}; }
    bool is_never() const { return ms == INT64_MIN; }
    // Seconds from `earlier` to this (0 if either is never).
    double seconds_since(DateTime earlier) const {
        if (is_never() || earlier.is_never()) return 0.0;
        return double(ms - earlier.ms) / 1000.0;
    }
    DateTime plus_ms(std::int64_t d) const { return is_never() ? *this : DateTime{ms + d}; }
    auto operator<=>(const DateTime&) const = default;

    // "2026-06-01T12:00:00.000"; "" for never.
    std::string iso() const;
    // Accepts "YYYY-MM-DDTHH:MM:SS" with optional ".mmm"; nullopt if malformed.
    static std::optional<DateTime> parse_iso(const std::string& s);
    static DateTime from_civil(int y, int mo, int d, int h, int mi, int s, int milli = 0);
    // The machine's real local time.
    static DateTime real_now();
};

// The wall clock the game reads. Real by default; the headless driver pins it to a start time
// and advances it with the game clock, so a run is reproducible.
class Clock {
public:
    DateTime now() const;
    // Pin to `start` at game-clock time `game_time`; afterwards now() = start + (game clock - game_time).
    void set_fixed(DateTime start, double game_time);
    void set_real() { fixed_ = false; }
    // Move the clock by `seconds` (negative goes back).
    void shift(double seconds) { offset_ms_ += std::int64_t(seconds * 1000.0 + (seconds >= 0 ? 0.5 : -0.5)); }
    void set_game_time(double t) { game_time_ = t; }
    bool fixed() const { return fixed_; }

private:
    bool fixed_ = false;
    DateTime start_{0};
    double start_game_time_ = 0.0;
    double game_time_ = 0.0;
    std::int64_t offset_ms_ = 0;
};

}  // namespace engine
