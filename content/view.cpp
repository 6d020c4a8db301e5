/*
 * Turns a canvas point into a world point by building the camera's axes, mapping the point to
 * -1..1 and following the ray through it.
 */
#include "content/view.h"
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include "engine/ui.h"

namespace content::view {

glm::vec3 canvas_to_world(float x, float y, float depth) {
    const glm::vec3 forward = glm::normalize(CAMERA_LOOKS_AT - CAMERA_AT);
    const glm::vec3 right = glm::normalize(glm::cross(forward, glm::vec3(0.f, 1.f, 0.f)));
    const glm::vec3 up = glm::cross(right, forward);
    const float ndc_x = x / engine::Canvas::WIDTH * 2.f - 1.f;
    const float ndc_y = y / engine::Canvas::HEIGHT * 2.f - 1.f;
    const float half_h = std::tan(glm::radians(FOV_DEGREES) / 2.f);
    const glm::vec3 ray = forward + right * (ndc_x * half_h * SCREEN_ASPECT) + up * (ndc_y * half_h);
    // The ray's forward part is 1, so `depth` is measured along the view axis.
    return CAMERA_AT + ray * depth;
}

}  // namespace content::view
