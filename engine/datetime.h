// Local wall-clock date-time with millisecond resolution, and the settable clock that serves it.
// The clock keeps an instant in UTC; local time comes from the system's time zone as the C library
// reads it (TZ: a zone name, or a POSIX rule such as "CET-1CEST,M3.5.0,M10.5.0/3", which needs no
// zone files). The offline gold credit measures real time between runs through this clock; tests
// and the headless driver set it.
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
    // The same, then an optional "Z" or "+HH:MM" / "-HH:MM": the instant as milliseconds since the
    // Unix epoch. Without a suffix the local time is read in the system's time zone.
    static std::optional<std::int64_t> parse_iso_utc(const std::string& s);
    static DateTime from_civil(int y, int mo, int d, int h, int mi, int s, int milli = 0);
    // The machine's real local time.
    static DateTime real_now();
};

// A local date-time with the offset from UTC in force at that moment.
struct ZonedTime {
    DateTime local;
    std::int32_t utc_offset = 0;  // seconds east of UTC (local - UTC): 3600 in CET, 7200 in CEST

    std::int64_t utc_ms() const { return local.ms - std::int64_t(utc_offset) * 1000; }
};

// The local time of a UTC instant (milliseconds since the Unix epoch) in the system's time zone,
// as read at the first call or at the last time_zone_changed().
ZonedTime local_from_utc(std::int64_t utc_ms);
// Reads TZ and the zone it names again; whoever changes TZ in the process calls it.
void time_zone_changed();
// The UTC instant of a local time; an hour skipped or repeated by a change of offset resolves as
// the C library's mktime resolves it.
std::int64_t utc_from_local(DateTime local);
// The first and the last instant the clock gives (UTC): 0001-01-01T00:00:00 and 9999-12-31T23:59:59.999,
// a day inside each end so that the local time stays within the years too.
inline constexpr std::int64_t MIN_CLOCK_UTC_MS = -62135596800000 + 86400000;
inline constexpr std::int64_t MAX_CLOCK_UTC_MS = 253402300799999 - 86400000;

// The offsets the rules of the world allow, in seconds (UTC-12 to UTC+14, with room to spare).
inline constexpr std::int32_t MAX_UTC_OFFSET = 18 * 3600;

// The wall clock the game reads. Real by default; the headless driver pins it to a start time
// and advances it with the game clock, so a run is reproducible. Inside it keeps UTC, so a change
// of offset (daylight saving, a new time zone) moves the local time and never the instant.
class Clock {
public:
    DateTime now() const { return now_zoned().local; }
    ZonedTime now_zoned() const { return local_from_utc(utc_ms()); }
    std::int64_t utc_ms() const;  // milliseconds since the Unix epoch
    // Pin to the local time `start` at game-clock time `game_time`; afterwards the instant is
    // start + (game clock - game_time).
    void set_fixed(DateTime start, double game_time) { set_fixed_utc(utc_from_local(start), game_time); }
    void set_fixed_utc(std::int64_t start_utc_ms, double game_time);
    void set_real() { fixed_ = false; }
    // Move the clock by `seconds` (negative goes back). The clock never leaves the years 1 to 9999,
    // so every date it gives can be written and read back.
    void shift(double seconds);
    void set_game_time(double t) { game_time_ = t; }
    bool fixed() const { return fixed_; }

private:
    bool fixed_ = false;
    std::int64_t start_utc_ms_ = 0;
    double start_game_time_ = 0.0;
    double game_time_ = 0.0;
    std::int64_t offset_ms_ = 0;
};

}  // namespace engine
