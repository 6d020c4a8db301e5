// Where a press on the screen goes: the topmost element under the pointer that takes presses.
// A button (interactable or dimmed) or any element that blocks the pointer (a panel, a bar)
// owns the press; only a press that meets nothing but the screen's tap control is a tap.
#pragma once
#include <glm/vec2.hpp>
#include "engine/scene.h"

namespace driver {

struct PressTarget {
    engine::GameObject* button = nullptr;  // the button pressed, if any (may be dimmed)
    bool tap = false;                      // the press reaches the tap control
};

// `p` in canvas units, y up.
PressTarget route_press(const engine::Scene& scene, glm::vec2 p);

}  // namespace driver
