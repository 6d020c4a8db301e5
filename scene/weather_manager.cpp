/*
 * Turns a wrapping clock into one daylight level each frame and derives the scene's look from it.
 * update_skybox() must run before the other two: it computes day_color_loop, which update_lights()
 * reads, and may step skybox_stack_index, which update_rain() reads. The light and the rain are
 * optional; without one, its step does nothing.
 */
#include "scene/weather_manager.h"
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include "core/game_manager.h"
#include "engine/log.h"
#include "engine/scene.h"

namespace scene {

namespace {
float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
engine::Color grey(float v) { return {v, v, v, 1.f}; }
}  // namespace

void weather_manager::on_start() {
    if (core::game_manager::instance() && core::game_manager::instance()->demo_mode) timer_multiplier *= DEMO_SPEED;
}

void weather_manager::on_update() {
    time_of_day = std::fmod(time_of_day + (timer_multiplier * delta_time()) / DAY_SECONDS, 1.f);
    update_skybox();
    update_lights();
    update_rain();
}

void weather_manager::update_skybox() {
    // 3.14, not pi: the cycle's seam at midnight jumps a little, as it always has.
    day_color_loop = std::sin((time_of_day * 3.14f) * 2.f) + 0.5f;
    // The level peaks at 1.5 near phase 0.25 and bottoms at -0.5 near 0.75, so the night tint
    // never passes half grey. Both tints are black at level 0, which hides the swap of env.sky
    // below.
    if (skybox_day) skybox_day->set_color("_Tint", grey(clamp01(day_color_loop)));
    if (skybox_night) skybox_night->set_color("_Tint", grey(clamp01(-day_color_loop)));

    auto& env = engine::SceneEnvironment::of(scene());
    const bool gold = core::game_manager::instance() && core::game_manager::instance()->gold_mode;
    if (!gold) env.sky = day_color_loop < 0.f ? skybox_night : skybox_day;

    rotation = std::fmod(rotation + delta_time() / TURN_SECONDS, 1.f);
    if (skybox_day) skybox_day->set_float("_Rotation", rotation * 360.f);
    if (skybox_night) skybox_night->set_float("_Rotation", rotation * 360.f);

    const float f = clamp01(day_color_loop);
    env.fog_color = {0.f, 0.83f * f, f, f};

    // True only in the frame where the level falls through 0. trigger_previous starts at 0, so the
    // first update cannot step the sky, even at night.
    if (day_color_loop < 0.f && trigger_previous > 0.f) {
        if (skybox_stack.empty()) {
            engine::error_once("weather_manager.no_skies",
                               "SCENE: weather_manager has no day skies; the day sky stays as it is");
        } else {
            skybox_stack_index = (skybox_stack_index + 1) % std::int32_t(skybox_stack.size());
            skybox_day = skybox_stack[std::size_t(skybox_stack_index)];
        }
    }
    trigger_previous = day_color_loop;
}

void weather_manager::update_lights() {
    auto* light = mainLight.get();
    if (!light) return;
    const float v = day_color_loop;
    // Capped at 1, so a level of 1.5 still gives 5800 K; a level of 0.5 gives 9200 K.
    light->color_temperature = v < 0.f ? KELVIN_DUSK : KELVIN_DUSK + KELVIN_DAY_DROP * std::min(v, 1.f);
    light->intensity = std::max(v, 0.f) * 0.72f + 0.4f;
}

void weather_manager::update_rain() {
    auto* r = rain.get();
    if (!r) return;
    const bool wet = skybox_stack_index == 3 || skybox_stack_index == 6;
    // Asks is_playing() first, so play() and stop() are called on a change, not every frame.
    if (wet && !r->is_playing()) r->play();
    else if (!wet && r->is_playing()) r->stop();
}

void weather_manager::write_fields(nlohmann::json& out) const { services::dump_fields(FIELDS, *this, out); }

}  // namespace scene
