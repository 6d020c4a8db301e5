// Easing curves for presentation tweens, each f(start, end, t) with t the elapsed fraction.
// Only `ease_linear` clamps t; the others take t slightly past 1 unchanged, as the tweens that
// step them by frame time expect. Single precision throughout.
#pragma once
#include <algorithm>
#include <cmath>

namespace engine {

inline float ease_linear(float start, float end, float t) {
    t = std::clamp(t, 0.f, 1.f);
    return start + (end - start) * t;
}

inline float ease_out_cubic(float start, float end, float t) {
    float u = t - 1.f;
    return start + (end - start) * (u * u * u + 1.f);
}

// Four parabolic hops, each lower than the last.
inline float ease_out_bounce(float start, float end, float t) {
    if (t == 1.f) return end;  // the formula lands a rounding step short of 1
    float b;
    if (t < 1.f / 2.75f) {
        b = 7.5625f * t * t;
    } else if (t < 2.f / 2.75f) {
        float u = t - 1.5f / 2.75f;
        b = 7.5625f * u * u + 0.75f;
    } else if (t < 2.5f / 2.75f) {
        float u = t - 2.25f / 2.75f;
        b = 7.5625f * u * u + 0.9375f;
    } else {
        float u = t - 2.625f / 2.75f;
        b = 7.5625f * u * u + 0.984375f;
    }
    return start + (end - start) * b;
}

// Period 0.3: overshoots the end a few times and settles within about half of t.
inline float ease_out_elastic(float start, float end, float t) {
    if (t == 0.f) return start;
    if (t == 1.f) return end;
    constexpr float TWO_PI = 6.28318530718f;
    float e = 1.f + std::pow(2.f, -10.f * t) * std::sin((t - 0.075f) * TWO_PI / 0.3f);
    return start + (end - start) * e;
}

}  // namespace engine
