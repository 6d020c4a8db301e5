#include "content/scenes.h"
#include <cstdio>
#include <cstdlib>
#include "engine/ui.h"
#include "ui/hud_manager.h"
#include "services/save_point.h"

namespace content {
void build_game_scene(engine::Scene& scene) {
    auto* canvas_obj = scene.create("game.canvas");
    canvas_obj->add_component<engine::Canvas>();
    auto* rect = canvas_obj->add_component<engine::RectLayout>();
    rect->size = {engine::Canvas::WIDTH, engine::Canvas::HEIGHT};
    add_workout_content(scene, canvas_obj);
    add_hud_content(scene, canvas_obj);
    add_settings_content(scene, canvas_obj);
    add_ads_content(scene);
    add_scene_content(scene);
    add_character_content(scene);
    add_environment_content(scene);
    // Saves on pause, on quit and every 30 s of play.
    scene.create("save.point")->add_component<services::save_point>();
    // The HUD reaches its elements through handles found here, once: a HUD built without one of
    // them is a mistake of this folder, and the build says which.
    if (auto* hud = scene.find_component<ui::hud_manager>())
        if (const std::string missing = hud->bind_elements(); !missing.empty()) {
            std::fprintf(stderr, "irontap: the game scene's HUD was built without:\n%s", missing.c_str());
            std::abort();
        }
}

void register_scenes(engine::Engine& engine) {
    engine.register_scene(GATE_SCENE, build_gate_scene);
    engine.register_scene(GAME_SCENE, build_game_scene);
}

}  // namespace content
