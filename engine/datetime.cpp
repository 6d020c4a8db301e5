#include "engine/datetime.h"
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace engine {
namespace {
// Days from civil date (proleptic Gregorian), after H. Hinnant.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    // Years run from March, which puts the leap day last and lets one formula give the month
    // starts: January 2024 is month 10 of 2023.
    y -= m <= 2;
    // Rounds down for negative years too, keeping yoe within 0 to 399: year -1 falls in era -1
    // with yoe 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days; 719468 is the distance from 1 March of year 0 to 1
    // January 1970.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. For z = 0 on entry, doe is 135080, yoe 369
    // and doy 306, which ends as 1 January 1970.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    y += (m <= 2);
}

// A date-time's fields: the civil date and the milliseconds into its day.
struct Civil {
    std::int64_t y;
    unsigned m, d;
    int h, mi, s, milli;
};
Civil civil_of(std::int64_t t) {
    // Rounds down so that rem is never negative: t = -1 gives day -1 and rem 86399999, the last
    // millisecond of 1969.
    const std::int64_t days = t >= 0 ? t / 86400000 : -((-t + 86399999) / 86400000);
    const std::int64_t rem = t - days * 86400000;
    Civil c{};
    civil_from_days(days, c.y, c.m, c.d);
    c.h = int(rem / 3600000);
    c.mi = int(rem / 60000 % 60);
    c.s = int(rem / 1000 % 60);
    c.milli = int(rem % 1000);
    return c;
}
}  // namespace

DateTime DateTime::from_civil(int y, int mo, int d, int h, int mi, int s, int milli) {
    std::int64_t days = days_from_civil(y, unsigned(mo), unsigned(d));
    // Nothing is range-checked and excess time carries over: second 60, which parse_iso lets
    // through, becomes second 0 of the next minute.
    return DateTime{((days * 24 + h) * 60 + mi) * 60000 + std::int64_t(s) * 1000 + milli};
}

std::string DateTime::iso() const {
    if (is_never()) return "";
    const Civil c = civil_of(ms);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02d:%02d:%02d.%03d", (long long)c.y, c.m, c.d, c.h, c.mi, c.s,
                  c.milli);
    return buf;
}

std::optional<DateTime> DateTime::parse_iso(const std::string& s) {
    // Exactly "YYYY-MM-DDTHH:MM:SS": every field at its full width, as the game writes it.
    auto digits = [&](std::size_t at, std::size_t n, int& out) {
        out = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
            out = out * 10 + (s[i] - '0');
        }
        return true;
    };
    int y, mo, d, h, mi, sec;
    if (s.size() < 19 || !digits(0, 4, y) || s[4] != '-' || !digits(5, 2, mo) || s[7] != '-' || !digits(8, 2, d) ||
        s[10] != 'T' || !digits(11, 2, h) || s[13] != ':' || !digits(14, 2, mi) || s[16] != ':' || !digits(17, 2, sec))
        return std::nullopt;
    int milli = 0;
    std::size_t pos = 19;
    if (pos < s.size() && s[pos] == '.') {
        int digits = 0;
        ++pos;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
            if (digits < 3) milli = milli * 10 + (s[pos] - '0');
            ++digits;
            ++pos;
        }
        if (digits == 0) return std::nullopt;
        for (int i = digits; i < 3; ++i) milli *= 10;
    }
    if (pos != s.size()) return std::nullopt;
    static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // No year 0 (the clock's years are 1 to 9999) and no leap second: 12:00:60 is not 12:01:00.
    if (y < 1 || mo < 1 || mo > 12 || h > 23 || mi > 59 || sec > 59) return std::nullopt;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d < 1 || d > DAYS[mo - 1] + (mo == 2 && leap ? 1 : 0)) return std::nullopt;
    return from_civil(y, mo, d, h, mi, sec, milli);
}

std::optional<std::int64_t> DateTime::parse_iso_utc(const std::string& s) {
    // The offset, if any, is the text after the seconds (and their fraction).
    std::size_t cut = s.size();
    if (!s.empty() && (s.back() == 'Z' || s.back() == 'z')) {
        cut = s.size() - 1;
    } else if (s.size() > 6 && (s[s.size() - 6] == '+' || s[s.size() - 6] == '-') && s[s.size() - 3] == ':') {
        cut = s.size() - 6;
    }
    auto local = parse_iso(s.substr(0, cut));
    if (!local) return std::nullopt;
    // An untouched cut means no suffix, so the text is local time; one character cut means Z,
    // already UTC.
    if (cut == s.size()) return utc_from_local(*local);
    if (cut == s.size() - 1) return local->ms;
    // -100 outweighs any other digit, so a bad character always makes h or m negative: 9 and a
    // letter give 90 - 100 = -10.
    auto digit = [&](std::size_t i) { return s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -100; };
    const int h = digit(cut + 1) * 10 + digit(cut + 2), m = digit(cut + 4) * 10 + digit(cut + 5);
    if (h < 0 || m < 0 || h > 18 || m > 59) return std::nullopt;
    const std::int64_t offset = (std::int64_t(h) * 60 + m) * 60000 * (s[cut] == '-' ? -1 : 1);
    // A zone with a plus offset is ahead of UTC, so the offset is subtracted: 12:00+02:00 is 10:00
    // UTC.
    return local->ms - offset;
}

// --- time zone: the C library's, from TZ ---
// The zone is read once: with TZ unset, every tzset() looks at the system's zone file again and
// allocates. The zone's rules then give localtime_r each instant's offset, daylight saving included.

// localtime_r takes the C library's one zone lock: games on many threads, each asking every
// frame, queued on it. Each thread keeps the last whole second's answer, which holds for every
// instant of that second, until the zone changes.
namespace {
std::atomic<std::uint64_t> zone_generation{1};
}

void time_zone_changed() {
    ::tzset();
    zone_generation.fetch_add(1, std::memory_order_relaxed);
}

ZonedTime local_from_utc(std::int64_t utc_ms) {
    static const bool zone_read = (time_zone_changed(), true);
    (void)zone_read;
    const std::int64_t whole = utc_ms >= 0 ? utc_ms / 1000 : -((-utc_ms + 999) / 1000);
    const int milli = int(utc_ms - whole * 1000);
    struct Kept {
        std::uint64_t zone = 0;
        std::int64_t whole = 0;
        bool placed = false;  // false: outside the C library's years, read as UTC
        std::int64_t local_whole_ms = 0;
    };
    thread_local Kept kept;
    const std::uint64_t zone = zone_generation.load(std::memory_order_relaxed);
    if (kept.zone != zone || kept.whole != whole) {
        const std::time_t tt = static_cast<std::time_t>(whole);
        std::tm lt{};
        kept = {zone, whole, localtime_r(&tt, &lt) != nullptr, 0};
        if (kept.placed)
            kept.local_whole_ms = DateTime::from_civil(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour,
                                                       lt.tm_min, lt.tm_sec, 0)
                                      .ms;
    }
    if (!kept.placed) return {DateTime{utc_ms}, 0};
    const DateTime local{kept.local_whole_ms + milli};
    return {local, std::int32_t((local.ms - utc_ms) / 1000)};
}

std::int64_t utc_from_local(DateTime local) {
    const Civil c = civil_of(local.ms);
    std::tm lt{};
    lt.tm_year = int(c.y - 1900);
    lt.tm_mon = int(c.m) - 1;
    lt.tm_mday = int(c.d);
    lt.tm_hour = c.h;
    lt.tm_min = c.mi;
    lt.tm_sec = c.s;
    lt.tm_isdst = -1;  // let the zone's rules say
    ::tzset();
    const std::time_t tt = std::mktime(&lt);
    if (tt == std::time_t(-1)) return local.ms;  // not a time the C library can place: read as UTC
    // mktime returns whole seconds, so the milliseconds are put back here.
    return std::int64_t(tt) * 1000 + c.milli;
}

DateTime DateTime::real_now() { return local_from_utc(Clock{}.utc_ms()).local; }

namespace {
std::int64_t within_clock_years(double ms) {
    // Both limits are tested before the cast, because converting an out-of-range double to an
    // integer is undefined.
    if (!(ms >= double(MIN_CLOCK_UTC_MS))) return MIN_CLOCK_UTC_MS;  // NaN too
    if (ms > double(MAX_CLOCK_UTC_MS)) return MAX_CLOCK_UTC_MS;
    return std::int64_t(ms);
}
}  // namespace

void Clock::shift(double seconds) {
    // Summed as doubles and brought back within the years: no conversion or sum can overflow.
    constexpr double SPAN = double(MAX_CLOCK_UTC_MS - MIN_CLOCK_UTC_MS);
    const double ms = std::nearbyint(double(offset_ms_) + seconds * 1000.0);
    // Shifts add up, held within SPAN either way; the negated test also catches NaN, which lands
    // on -SPAN.
    offset_ms_ = !(ms >= -SPAN) ? std::int64_t(-SPAN) : ms > SPAN ? std::int64_t(SPAN) : std::int64_t(ms);
}

std::int64_t Clock::utc_ms() const {
    double base;
    if (!fixed_) {
        using namespace std::chrono;
        base = double(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
    } else {
        // Fixed time advances only with game_time_: 2.25 s after the start it reads 2250 ms more,
        // before the offset.
        base = double(start_utc_ms_) + std::nearbyint((game_time_ - start_game_time_) * 1000.0);
    }
    // Within 2^53 every millisecond of the years 1 to 9999 is exact in a double.
    return within_clock_years(base + double(offset_ms_));
}

void Clock::set_fixed_utc(std::int64_t start_utc_ms, double game_time) {
    fixed_ = true;
    start_utc_ms_ = start_utc_ms;
    start_game_time_ = game_time;
    game_time_ = game_time;
    // Earlier shifts are dropped, so a shift meant for the fixed clock must come after this call.
    offset_ms_ = 0;
}

}  // namespace engine
