// The view of a scene: the object holding it places the eye (looking along its -z axis).
#pragma once
#include "engine/component.h"

namespace engine {

class Camera final : public Component {
public:
    float fov_degrees = 60.f;  // vertical
    float near_plane = 0.1f;   // metres
    float far_plane = 200.f;
};

}  // namespace engine
