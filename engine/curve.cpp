#include "engine/curve.h"
#include <algorithm>

namespace engine {

FloatCurve::FloatCurve(std::initializer_list<Key> keys) {
    for (const Key& k : keys) add_key(k.time, k.value);
}

void FloatCurve::add_key(float time, float value) {
    // After any keys of equal time, so a step can be written as two keys at one time.
    auto pos = std::upper_bound(keys_.begin(), keys_.end(), time, [](float t, const Key& k) { return t < k.time; });
    keys_.insert(pos, Key{time, value});
}

float FloatCurve::evaluate(float time) const {
    if (keys_.empty()) return 0.f;
    if (time <= keys_.front().time) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;
    auto hi = std::upper_bound(keys_.begin(), keys_.end(), time, [](float t, const Key& k) { return t < k.time; });
    auto lo = hi - 1;
    float span = hi->time - lo->time;
    if (span <= 0.f) return hi->value;
    float f = (time - lo->time) / span;
    return lo->value + (hi->value - lo->value) * f;
}

}  // namespace engine
