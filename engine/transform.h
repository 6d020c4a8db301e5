// Transform helpers that the object itself does not offer.
#pragma once
#include <glm/common.hpp>
#include <glm/vec3.hpp>
#include "engine/object.h"

namespace engine {

// The object's scale in the world: the product of its own and its parents' local scales
// (exact while no parent is rotated against a non-uniform scale; close enough otherwise).
inline glm::vec3 lossy_scale(const GameObject& o) {
    glm::vec3 s = o.local_scale();
    for (const GameObject* p = o.parent(); p; p = p->parent()) s *= p->local_scale();
    return s;
}

}  // namespace engine
