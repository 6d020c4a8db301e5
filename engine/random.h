// One seedable generator per scene, so a seeded run is reproducible.
#pragma once
#include <cstdint>
#include <glm/vec3.hpp>
#include <random>

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) : gen_(seed) {}
    void seed(std::uint64_t s) { gen_.seed(s); }
    // Uniform in [0, 1], both ends included.
    float value();
    // Uniform float in [lo, hi], both ends included.
    float range(float lo, float hi) { return lo + (hi - lo) * value(); }
    // Uniform integer in [lo, hi): the upper bound is excluded (lo if hi <= lo).
    int range_int(int lo, int hi);
    glm::vec3 on_unit_sphere();
    glm::vec3 inside_unit_sphere();

private:
    std::mt19937_64 gen_;
};

}  // namespace engine
