#include "engine/random.h"
#include <cmath>

namespace engine {

float Random::value() {
    // 24 random bits over 2^24 - 1 steps: every float step is reachable and both ends are included.
    return float(gen_() >> 40) / 16777215.0f;
}

int Random::range_int(int lo, int hi) {
    if (hi <= lo) return lo;
    std::uint64_t span = std::uint64_t(std::int64_t(hi) - lo);
    return int(std::int64_t(lo) + std::int64_t(gen_() % span));
}

glm::vec3 Random::inside_unit_sphere() {
    for (;;) {
        glm::vec3 p(range(-1.f, 1.f), range(-1.f, 1.f), range(-1.f, 1.f));
        if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.f) return p;
    }
}

glm::vec3 Random::on_unit_sphere() {
    for (;;) {
        glm::vec3 p = inside_unit_sphere();
        float len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        if (len > 1e-4f) return p / len;
    }
}

}  // namespace engine
