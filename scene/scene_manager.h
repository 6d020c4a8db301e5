// scene_manager: turns the game state into what the 3D scene shows. The load model for the current
// load, the character's body shape, the boost and rage effects, the reactions to repetitions and
// sets (reward pickups, chain lightning, the outline glow), the level-up effects, the demo cycle,
// the gold-rush scene switch and the challenge cups. Reads game_manager and incremental_logic; no
// value flows back into the game state. The scene owns every object, material and template named
// here; this component only holds references to them.
#pragma once
#include <cstdint>
#include "engine/component.h"
#include "engine/event.h"
#include "engine/lighting.h"
#include "engine/material.h"
#include "engine/object.h"
#include "engine/particles.h"
#include "engine/routine.h"

namespace core {
class game_manager;
}  // namespace core

namespace scene {

class scene_manager : public engine::Component, public engine::Singleton<scene_manager> {
public:
    static constexpr float GLOW_WIDTH = 0.055f;  // outline width at the start of a set's glow
    static constexpr float GLOW_SECONDS = 0.5f;
    static constexpr double DEMO_PERIOD = 2.66;  // seconds per load in the demo cycle
    static constexpr int CUPS_PER_PRIZE = 10;
    static constexpr float CUP_INTERVAL = 0.1f;  // seconds between two falling cups

    // A flying coin reached the cash counter (the HUD's counter glows).
    engine::Event coin_arrived;

    // --- data model, in declaration order; all set by the scene ---
private:
    engine::ObjectRef boost_effect_lightning;  // "boost.effect.lightning", found at start-up
    engine::ObjectRef boost_effect_particles;  // "boost.effect.particles"
    engine::ObjectRef rage_effect_volume;      // "rage.effect.volume"
    engine::ObjectRef rage_effect_particles;   // "rage.effect.particles"
public:
    engine::ObjectRef ring_pool;            // the object named "ring.pool"
    engine::ObjectRef challenge_mode_pool;  // parent of the challenge cups
    engine::ObjectRef load_stack;           // the object named "load.stack"
    engine::ObjectRef gold_stack;           // parent of the gold pile's inactive templates
    engine::MaterialPtr skybox_gold;        // sky during a gold rush
    engine::ObjectRef cup_prefab;           // template of a challenge cup
    engine::MaterialPtr player_glow_mat;    // the character's outline; "_OutlineWidth" is animated
    engine::ObjectRef ring_prefab;          // template of a reward ring

    // --- load stack and body shape ---
    // Shows the model of load level `tier` (0: none); 0 <= tier <= the number of models.
    void swap_load(int tier);
    // Body blend weights from the floor of the player level: "bodyThiner" 100 - L, "bodyThicker" L.
    void set_player_buff();

    // --- events of the workout loop ---
    void trigger_set();
    void trigger_rep();
    engine::Routine glow_player();
    void levelup_trigger();

    // --- demonstration ---
    void demo_mode();
    engine::Routine demo_routine();

    // --- mode effects, every frame ---
    void update_boost_effect();
    void update_rage_effect();

    // --- reward pickups, gold rush and challenge cups ---
    void spawn_rewards();
    void gold_mode_start(bool start);
    void spawn_challenge_rewards();
    engine::Routine interval_spawner(std::int32_t quant, float interval);
    // Started by game_manager on itself when the challenge result screen closes.
    engine::Routine challenge_collect_cups(float delay);

    // --- hooks ---
    void on_created() override;
    void on_start() override;
    void on_update() override;
    void on_destroy() override;

private:
    engine::GameObject* load_stack_object();
    void spawn_ring();
    void spawn_gold_piece(float rep);
    // One error per failing step until it works again; a per-frame failure does not flood the log.
    bool check(bool ok, bool& reported, const char* what);

    engine::Ref<core::game_manager> game_;  // the game_manager subscribed to
    engine::Event::Id set_subscription_ = 0;
    engine::Event::Id rep_subscription_ = 0;
    // The components on the four effect objects, found with them at start-up.
    engine::Ref<engine::ParticleSystem> boost_particles_;
    engine::Ref<engine::ParticleSystem> rage_particles_;
    engine::Ref<engine::PostVolume> rage_volume_;
    bool boost_reported_ = false;
    bool rage_reported_ = false;
};

}  // namespace scene
