// A float-to-float curve given by keys, evaluated by straight lines between them and held flat
// outside the first and last key. Used for rates that vary over a cycle.
#pragma once
#include <vector>

namespace engine {

class FloatCurve {
public:
    struct Key {
        float time;
        float value;
    };

    FloatCurve() = default;
    // Keys in any order; they are kept sorted by time.
    FloatCurve(std::initializer_list<Key> keys);
    static FloatCurve constant(float value) { return FloatCurve{{0.f, value}}; }

    void add_key(float time, float value);
    const std::vector<Key>& keys() const { return keys_; }

    // No keys: 0. Before the first key its value, after the last key its value.
    float evaluate(float time) const;

private:
    std::vector<Key> keys_;
};

}  // namespace engine
