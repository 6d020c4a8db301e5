// The light of a scene: its environment (sky, fog, ambient), its directional light, and
// post-processing volumes. Values only; render/ draws with them.
#pragma once
#include <glm/vec3.hpp>
#include "engine/material.h"
#include "engine/object.h"

namespace engine {

class Scene;

// The scene's sky and fog. One per scene; `of` finds it, or makes it on an object named
// "scene.environment" when the scene has none yet.
class SceneEnvironment final : public Component {
public:
    static SceneEnvironment& of(Scene& scene);

    MaterialPtr sky;                         // a ShaderKind::sky material; none: plain ambient colour
    Color fog_color{0.5f, 0.5f, 0.5f, 1.f};  // alpha scales how much fog there is
    float fog_density = 0.02f;               // exponential fog, per metre
    bool fog = true;
    Color ambient_color{0.35f, 0.35f, 0.4f, 1.f};
};

// Sunlight: shines along the object's forward axis (+z of its rotation).
class DirectionalLight final : public Component {
public:
    Color color{1.f, 1.f, 1.f, 1.f};
    float color_temperature = 6500.f;  // kelvin; tints `color` when use_color_temperature
    bool use_color_temperature = true;
    float intensity = 1.f;  // not clamped; 1 is plain daylight

    // The light's colour with the temperature applied, times the intensity: what the shader adds.
    glm::vec3 radiance() const;
    glm::vec3 direction() const;
};

// RGB of a black body at `kelvin` (1000 to 40000), about 1 at 6500 K; a colour to multiply with.
glm::vec3 kelvin_to_rgb(float kelvin);

// A post-processing volume covering the whole view: its grade is blended in by `weight`.
class PostVolume final : public Component {
public:
    // 0 to 1; values outside are clamped.
    void set_weight(float w) { weight_ = w < 0.f ? 0.f : (w > 1.f ? 1.f : w); }
    float weight() const { return weight_; }

    Color tint{1.f, 1.f, 1.f, 1.f};  // multiplies the picture at full weight

private:
    float weight_ = 1.f;
};

}  // namespace engine
