// weather_manager: the day and night cycle. A 180-second day clock (30 times faster in demo mode)
// fades a day sky and a night sky, turns both slowly, tints the fog, sets the main light's colour
// temperature and brightness, moves to the next day sky after every sunset and lets it rain under
// the skies at indexes 3 and 6. During a gold rush the scene's sky is left to the rush.
// Its clock, rotation and sky index are saved (core/save_handlers.cpp).
#pragma once
#include <cstdint>
#include <vector>
#include "engine/component.h"
#include "engine/lighting.h"
#include "engine/material.h"
#include "engine/particles.h"

namespace services {
class SaveSystem;
}  // namespace services
namespace core {
void register_save_handlers(services::SaveSystem& save);
}  // namespace core

namespace scene {

class weather_manager : public engine::Copyable<weather_manager> {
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
    const char* kind() const override { return "weather_manager"; }
    void write_fields(nlohmann::json& out) const override;

private:
    friend void core::register_save_handlers(services::SaveSystem& save);
    friend struct weather_access;  // tests set the clock directly

    float time_of_day = 0.f;              // saved; phase of the day, 0 to 1
    float rotation = 0.f;                 // saved; phase of the sky rotation, 0 to 1
    float trigger_previous = 0.f;         // last frame's day_color_loop, to see the sunset
    std::int32_t skybox_stack_index = 0;  // saved; the current day sky in skybox_stack
    float day_color_loop = 0.f;           // daylight, sin-shaped, -0.5 to 1.5, not clamped
    float timer_multiplier = 1.f;         // speed of the day clock

};

}  // namespace scene
