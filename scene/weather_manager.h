// weather_manager: the day and night cycle. A 180-second day clock (30 times faster in demo mode)
// fades a day sky and a night sky, turns both slowly, tints the fog, sets the main light's colour
// temperature and brightness, moves to the next day sky after every sunset and lets it rain under
// the skies at indexes 3 and 6. During a gold rush the scene's sky is left to the rush.
// Its clock, rotation and sky index are saved (FIELDS).
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>
#include "engine/component.h"
#include "engine/lighting.h"
#include "engine/material.h"
#include "engine/particles.h"
#include "services/fields.h"

namespace scene {

class weather_manager final : public engine::Copyable<weather_manager> {
public:
    static constexpr float DAY_SECONDS = 180.f;   // one day at timer_multiplier 1
    static constexpr float TURN_SECONDS = 600.f;  // one turn of the skies
    static constexpr float DEMO_SPEED = 30.f;
    static constexpr float KELVIN_DUSK = 12600.f;
    static constexpr float KELVIN_DAY_DROP = -6800.f;  // 12600 - 6800 = 5800 K in full daylight

    // --- data model, in declaration order (the private ones below) ---
    engine::MaterialPtr skybox_night;               // ShaderKind::sky, "_Tint", "_Rotation"
    engine::MaterialPtr skybox_day;                 // the current day sky; replaced at each sunset
    std::vector<engine::MaterialPtr> skybox_stack;  // the day skies, in order, cyclically
    engine::Ref<engine::ParticleSystem> rain;
    engine::Ref<engine::DirectionalLight> mainLight;

    void update_skybox();
    void update_lights();
    void update_rain();

    // Read-only views of the private fields, for tests and tools.
    float get_time_of_day() const { return time_of_day; }
    float get_rotation() const { return rotation; }
    std::int32_t get_skybox_stack_index() const { return skybox_stack_index; }
    float get_day_color_loop() const { return day_color_loop; }
    float get_timer_multiplier() const { return timer_multiplier; }

    void on_start() override;
    void on_update() override;
    const char* kind() const override { return KIND; }
    void write_fields(nlohmann::json& out) const override;

private:
    friend struct weather_access;  // tests set the clock directly

    float time_of_day = 0.f;              // phase of the day, 0 to 1
    float rotation = 0.f;                 // phase of the sky rotation, 0 to 1
    float trigger_previous = 0.f;         // last frame's day_color_loop, to see the sunset
    std::int32_t skybox_stack_index = 0;  // the current day sky in skybox_stack
    float day_color_loop = 0.f;           // daylight, sin-shaped, -0.5 to 1.5, not clamped
    float timer_multiplier = 1.f;         // speed of the day clock

    static std::int32_t last_sky(const weather_manager& w) {
        return std::max<std::int32_t>(std::int32_t(w.skybox_stack.size()) - 1, 0);
    }

public:
    static constexpr const char* KIND = "weather_manager";
    // Saved, then only dumped. Not saved: the daylight level and last frame's (recomputed in the
    // first frame), the clock's speed, and the current day sky, which the scene sets until the
    // first sunset.
    static constexpr std::tuple FIELDS{
        services::saved("time_of_day", &weather_manager::time_of_day, 0.f, 1.f),
        services::saved("rotation", &weather_manager::rotation, 0.f, 1.f),
        services::saved("skybox_stack_index", &weather_manager::skybox_stack_index, 0, &weather_manager::last_sky),
        services::dumped("trigger_previous", &weather_manager::trigger_previous),
        services::dumped("day_color_loop", &weather_manager::day_color_loop),
        services::dumped("timer_multiplier", &weather_manager::timer_multiplier),
    };
};

}  // namespace scene
