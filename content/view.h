// The one view of the game scene: where the camera stands, and where a canvas point of the HUD
// lands in the world (the reward rings fly to the cash counter through it).
#pragma once
#include <glm/vec3.hpp>

namespace content::view {

// A little off the z axis, for depth; the fixed positions the game uses stay in view.
constexpr glm::vec3 CAMERA_AT{1.2f, 1.15f, 6.35f};
constexpr glm::vec3 CAMERA_LOOKS_AT{0.f, 0.68f, 0.f};
constexpr float FOV_DEGREES = 44.f;          // vertical
constexpr float SCREEN_ASPECT = 9.f / 16.f;  // width over height

// The world point at `depth` metres from the eye that the view shows at canvas point (x, y) of
// the 1080 x 1920 canvas (y up).
glm::vec3 canvas_to_world(float x, float y, float depth);

}  // namespace content::view
