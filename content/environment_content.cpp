// The environment of the game scene: the camera that frames the character in the middle band of
// the portrait screen, the main light, fog, the night sky and the seven day skies, the rain, and
// weather_manager, which runs them through the day.
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>
#include "content/scenes.h"
#include "content/view.h"
#include "engine/camera.h"
#include "engine/lighting.h"
#include "engine/material.h"
#include "engine/particles.h"
#include "scene/weather_manager.h"

namespace content {

namespace {

using engine::Color;

// The character's feet sit a little above the lower HUD (about 37 % from the bottom), the top of an
// overhead lift below the upper one; the rings at (0, 1, -1.5) and the cups at (0, 2, 0) stay in view.
// Sunlight from above, the left and in front.
constexpr glm::vec3 SUN_DIRECTION{0.35f, -0.8f, -0.5f};

// A rotation whose forward (+z, or -z for the camera) points along `dir`.
glm::quat facing(glm::vec3 dir, glm::vec3 forward) { return glm::rotation(forward, glm::normalize(dir)); }

// The day tint runs from 0.5 at dawn to 1 at noon; the colours are set to look right at about 0.75
// and may burn out to haze at noon.
constexpr float SKY_GAIN = 1.3f;

engine::MaterialPtr sky(const char* name, Color zenith, Color horizon, engine::SkyPattern pattern) {
    auto m = engine::Material::make(name, engine::ShaderKind::sky);
    const Color gain{SKY_GAIN, SKY_GAIN, SKY_GAIN, 1.f};
    m->color = zenith * gain;
    m->sky_pattern = pattern;
    m->set_color("_HorizonColor", horizon * gain);
    m->set_color("_Tint", {1.f, 1.f, 1.f, 1.f});
    m->set_float("_Rotation", 0.f);
    return m;
}

}  // namespace

void add_environment_content(engine::Scene& scene) {
    auto* camera = scene.create("main.camera");
    camera->set_local_position(view::CAMERA_AT);
    camera->set_local_rotation(facing(view::CAMERA_LOOKS_AT - view::CAMERA_AT, {0.f, 0.f, -1.f}));
    camera->add_component<engine::Camera>()->fov_degrees = view::FOV_DEGREES;

    auto* sun = scene.create("main.light");
    sun->set_local_rotation(facing(SUN_DIRECTION, {0.f, 0.f, 1.f}));
    auto* light = sun->add_component<engine::DirectionalLight>();

    auto& env = engine::SceneEnvironment::of(scene);
    env.fog = true;
    env.fog_density = 0.03f;
    env.ambient_color = {0.36f, 0.38f, 0.45f, 1.f};

    // Day skies in the order they follow each other, one per sunset; rain falls under 3 and 6.
    constexpr auto CLOUDS = engine::SkyPattern::clouds;
    auto* weather_obj = scene.create("weather");
    auto* weather = weather_obj->add_component<scene::weather_manager>();
    weather->skybox_stack = {
        sky("sky.day.clear", {0.22f, 0.52f, 0.98f, 1.f}, {0.78f, 0.9f, 1.f, 1.f}, CLOUDS),
        sky("sky.day.morning", {0.36f, 0.5f, 0.92f, 1.f}, {1.f, 0.82f, 0.62f, 1.f}, CLOUDS),
        sky("sky.day.lagoon", {0.1f, 0.62f, 0.78f, 1.f}, {0.72f, 0.98f, 0.92f, 1.f}, CLOUDS),
        sky("sky.day.overcast", {0.5f, 0.55f, 0.62f, 1.f}, {0.76f, 0.78f, 0.8f, 1.f}, CLOUDS),
        sky("sky.day.lilac", {0.45f, 0.38f, 0.9f, 1.f}, {1.f, 0.76f, 0.9f, 1.f}, CLOUDS),
        sky("sky.day.summer", {0.28f, 0.56f, 0.95f, 1.f}, {1.f, 0.94f, 0.7f, 1.f}, CLOUDS),
        sky("sky.day.storm", {0.32f, 0.35f, 0.45f, 1.f}, {0.6f, 0.63f, 0.7f, 1.f}, CLOUDS),
    };
    weather->skybox_night =
        sky("sky.night", {0.05f, 0.07f, 0.22f, 1.f}, {0.22f, 0.2f, 0.4f, 1.f}, engine::SkyPattern::stars);
    weather->skybox_day = weather->skybox_stack.front();
    weather->mainLight = light;
    env.sky = weather->skybox_day;

    // Rain: streaks falling through the view from above the camera's frame.
    auto* rain_obj = scene.create("weather.rain");
    rain_obj->set_local_position({0.f, 4.2f, 1.f});
    auto* rain = rain_obj->add_component<engine::ParticleSystem>();
    rain->looping = true;
    rain->duration = 1.f;
    rain->rate = 320.f;
    rain->lifetime = 1.1f;
    rain->speed = 6.f;
    rain->direction = {0.f, -1.f, 0.f};
    rain->spread = 0.04f;
    rain->gravity = 0.4f;
    rain->shape_radius = 2.6f;
    rain->size = 0.012f;
    rain->stretch = 0.035f;  // streaks of a few centimetres along the fall
    rain->color = {0.7f, 0.8f, 1.f, 0.55f};
    rain->max_particles = 800;
    rain->material = engine::Material::make("rain.drop", engine::ShaderKind::particle);
    weather->rain = rain;
}

}  // namespace content
