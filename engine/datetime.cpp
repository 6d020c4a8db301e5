#include "engine/datetime.h"
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace engine {
namespace {
// Days from civil date (proleptic Gregorian), after H. Hinnant.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    y += (m <= 2);
}
}  // namespace

DateTime DateTime::from_civil(int y, int mo, int d, int h, int mi, int s, int milli) {
    std::int64_t days = days_from_civil(y, unsigned(mo), unsigned(d));
    return DateTime{((days * 24 + h) * 60 + mi) * 60000 + std::int64_t(s) * 1000 + milli};
}

std::string DateTime::iso() const {
    if (is_never()) return "";
    std::int64_t t = ms;
    std::int64_t days = t >= 0 ? t / 86400000 : -((-t + 86399999) / 86400000);
    std::int64_t rem = t - days * 86400000;
    std::int64_t y;
    unsigned m, d;
    civil_from_days(days, y, m, d);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02d:%02d:%02d.%03d", (long long)y, m, d, int(rem / 3600000),
                  int(rem / 60000 % 60), int(rem / 1000 % 60), int(rem % 1000));
    return buf;
}

std::optional<DateTime> DateTime::parse_iso(const std::string& s) {
    int y, mo, d, h, mi, sec, n = 0;
    if (std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &sec, &n) != 6) return std::nullopt;
    int milli = 0;
    std::size_t pos = std::size_t(n);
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
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 60 || h < 0 || mi < 0 || sec < 0)
        return std::nullopt;
    return from_civil(y, mo, d, h, mi, sec, milli);
}

DateTime DateTime::real_now() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t tt = system_clock::to_time_t(now);
    std::tm lt{};
    localtime_r(&tt, &lt);
    int milli = int(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return from_civil(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec, milli);
}

DateTime Clock::now() const {
    if (!fixed_) return DateTime::real_now().plus_ms(offset_ms_);
    double elapsed = game_time_ - start_game_time_;
    return start_.plus_ms(std::int64_t(std::llround(elapsed * 1000.0)) + offset_ms_);
}

void Clock::set_fixed(DateTime start, double game_time) {
    fixed_ = true;
    start_ = start;
    start_game_time_ = game_time;
    game_time_ = game_time;
    offset_ms_ = 0;
}

}  // namespace engine
