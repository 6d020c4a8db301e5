#include "engine/lighting.h"
#include <algorithm>
#include <cmath>
#include "engine/scene.h"

namespace engine {

SceneEnvironment& SceneEnvironment::of(Scene& scene) {
    // Asked for every frame: the object it is made on is found through the name index first.
    if (auto* o = scene.find("scene.environment"))
        if (auto* e = o->get_component<SceneEnvironment>()) return *e;
    if (auto* e = scene.find_component<SceneEnvironment>()) return *e;
    return *scene.create("scene.environment")->add_component<SceneEnvironment>();
}

glm::vec3 DirectionalLight::direction() const { return game_object().world_rotation() * glm::vec3(0.f, 0.f, 1.f); }

glm::vec3 DirectionalLight::radiance() const {
    glm::vec3 c(color);
    if (use_color_temperature) c *= kelvin_to_rgb(color_temperature);
    return c * intensity;
}

// A fit to the black-body colours (after Tanner Helland), normalised so 6500 K is about white.
glm::vec3 kelvin_to_rgb(float kelvin) {
    float t = std::clamp(kelvin, 1000.f, 40000.f) / 100.f;
    float r, g, b;
    if (t <= 66.f) {
        r = 255.f;
        g = 99.4708025861f * std::log(t) - 161.1195681661f;
        b = t <= 19.f ? 0.f : 138.5177312231f * std::log(t - 10.f) - 305.0447927307f;
    } else {
        r = 329.698727446f * std::pow(t - 60.f, -0.1332047592f);
        g = 288.1221695283f * std::pow(t - 60.f, -0.0755148492f);
        b = 255.f;
    }
    auto unit = [](float v) { return std::clamp(v, 0.f, 255.f) / 255.f; };
    return {unit(r), unit(g), unit(b)};
}

}  // namespace engine
