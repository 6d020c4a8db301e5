// hud_manager: the number formats of every amount shown (the simulator writes with them too).
#include <charconv>
#include "ui/hud_parts.h"

namespace ui {

// --- number format ---

std::string hud_manager::stringify(float value) { return stringify(value, settings_manager::format()); }

namespace {

// Two decimals cut, not rounded (as the letters cut theirs): 1059 is "1.05K".
std::string cut2(double mantissa) {
    const double hundredths = std::floor(mantissa * 100.0 + 1e-9);
    // In the letters' range (1 to 1000) the hundredths are a small integer, and k / 100 printed to
    // two places is k's own digits: written without printf, the same text.
    if (hundredths >= 0.0 && hundredths < 1e15) {
        const auto k = static_cast<long long>(hundredths);
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf - 3, k / 100);
        *r.ptr++ = '.';
        *r.ptr++ = char('0' + k % 100 / 10);
        *r.ptr++ = char('0' + k % 10);
        return std::string(buf, r.ptr);
    }
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2f", hundredths / 100.0);
    return buf;
}

std::string scientific(float value) {
    int e = int(std::floor(std::log10(double(value))));
    double m = double(value) / std::pow(10.0, e);
    if (m >= 10.0) m /= 10.0, ++e;  // log10 a hair short of a power of ten
    if (m < 1.0) m *= 10.0, --e;
    return cut2(m) + "e" + std::to_string(e);
}

std::string words(float value) {
    static const char* const suffix[] = {"", "K", "M", "B", "T", "Qa", "Qi", "Sx", "Sp", "Oc", "No", "Dc"};
    double m = value;
    std::size_t k = 0;
    while (m >= 1000.0 && k + 1 < std::size(suffix)) m /= 1000.0, ++k;
    if (m >= 1000.0) return scientific(value);  // past the last word
    return cut2(m) + suffix[k];
}

}  // namespace

std::string hud_manager::stringify(float value, NumberFormat format) {
    // Amounts on screen are never below 0: a negative amount, -0 and NaN show as 0.
    if (!(value > 0.f)) value = 0.f;
    if (std::isinf(value)) return "inf";
    // Under a thousand every format writes the whole amount.
    if (value >= 1000.f && format == NumberFormat::words) return words(value);
    if (value >= 1000.f && format == NumberFormat::scientific) return scientific(value);
    struct Row {
        float threshold, divisor;
        const char* suffix;
        float scale;
    };
    static const Row rows[] = {
        {1000000000.f, 100000000.f, "C", 10.f}, {100000000.f, 100000000.f, "C", 100.f},
        {10000000.f, 1000000.f, "B", 10.f},     {1000000.f, 1000000.f, "B", 100.f},
        {100000.f, 10000.f, "AA", 10.f},        {10000.f, 10000.f, "AA", 100.f},
        {1000.f, 1000.f, "A", 100.f},
    };
    for (const Row& r : rows) {
        if (value >= r.threshold) {
            float q = value / r.divisor;
            float w = std::floor(q);
            float d = std::floor((q - w) * r.scale);
            return digits(w) + r.suffix + digits(d);
        }
    }
    return digits(std::floor(value));
}

}  // namespace ui
