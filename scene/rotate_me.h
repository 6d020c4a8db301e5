// Spins its object steadily about its own axes: rotateVector x rotateSpeed degrees a second.
// For decorative objects; with the initial values nothing turns.
#pragma once
#include <glm/vec3.hpp>
#include "engine/component.h"

namespace scene {

class rotate_me final : public engine::Copyable<rotate_me> {
public:
    glm::vec3 rotateVector{0.f};  // degrees a second about local x, y, z per unit of rotateSpeed
    float rotateSpeed = 0.f;

    void on_update() override;
};

}  // namespace scene
