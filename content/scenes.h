// Builds the application's two scenes: build index 0, the consent gate; 1, the game.
#pragma once
#include "engine/engine.h"

namespace content {

constexpr int GATE_SCENE = 0;
constexpr int GAME_SCENE = 1;

void register_scenes(engine::Engine& engine);

// The consent gate.
void build_gate_scene(engine::Scene& scene);
// The pieces of the game scene, each in its own file.
void build_game_scene(engine::Scene& scene);
// The workout loop: managers, the player with its animator, the tap control, "ring.pool".
void add_workout_content(engine::Scene& scene, engine::GameObject* canvas);
// The HUD: hud_manager and the whole UI tree of the game scene.
void add_hud_content(engine::Scene& scene, engine::GameObject* canvas);
// The settings and "?" buttons, the settings, statistics and keys panels, the welcome-back and quit
// cards (settings_manager), and the statistics.
void add_settings_content(engine::Scene& scene, engine::GameObject* canvas);
// The help panel after the player's last input: the gestures after a touch, and the keys unless
// the last input was a touch on a device whose keyboard was never used.
void show_input_help(bool touch, bool keyboard);
// The ad manager (kept across scene loads).
void add_ads_content(engine::Scene& scene);
// The 3D presentation: scene_manager, the load models, pickups' templates, effects and props.
void add_scene_content(engine::Scene& scene);
// The program's --demo: game scenes built from now on start in demonstration mode.
void set_demo_mode(engine::Engine& engine, bool on);
// The characters: the player's body, rig, bar and clips (on the object tagged "player"), and "noi".
void add_character_content(engine::Scene& scene);
// The camera, the main light, fog, skies, rain and weather_manager.
void add_environment_content(engine::Scene& scene);

}  // namespace content
