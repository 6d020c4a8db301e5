/*
 * Connects the game state to the scene in two ways. Events from game_manager run one-off reactions
 * such as rewards, the level-up effect, the gold switch and the cups, while on_update() reads the
 * boost and rage flags every frame and sets the matching effects. Objects are found by name or
 * through references set in the scene, and a step that lacks one logs an error and stops. Longer
 * effects run as routines. Rewards gather under pools, and one message to a pool later sends its
 * pickups flying.
 */
#include "scene/scene_manager.h"
#include "engine/follow.h"
#include <algorithm>
#include <cmath>
#include "core/game_manager.h"
#include "core/incremental_logic.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/renderer.h"
#include "engine/scene.h"
#include "scene/lightning_system_chain.h"
#include "scene/ring_behaviour.h"
#include "scene/text_behaviour.h"
#include "services/game_services.h"

namespace scene {

using core::game_manager;
using core::incremental_logic;

namespace {

const glm::vec3 RING_SPAWN{0.f, 1.f, -1.5f};
const glm::vec3 CUP_SPAWN{0.f, 2.f, 0.f};

// Errors of operations run on events: each failure is logged.
engine::GameObject* required(engine::Scene& s, const char* name, const char* step) {
    // The lookup finds active objects only, so a hidden object counts as absent here; callers must
    // stop on null.
    engine::GameObject* o = s.find(name);
    if (!o) engine::log_error("SCENE: no active object \"{}\"; {} stops", name, step);
    return o;
}

// Play and stop only on a change: a system is never restarted while it plays.
void play_while(engine::ParticleSystem& ps, bool on) {
    if (on) {
        if (!ps.is_playing()) ps.play();
    } else if (ps.is_playing()) {
        ps.stop();
    }
}

}  // namespace

// The caller owns one flag per step, so the boost and rage checks stay independent. Three failing
// frames, a good one and another failing one give two log lines, because success clears the flag.
bool scene_manager::check(bool ok, bool& reported, const char* what) {
    if (ok) {
        reported = false;
        return true;
    }
    if (!reported) {
        reported = true;
        engine::log_error("SCENE: {}; tried again every frame", what);
    }
    return false;
}

// --- start-up and the frame ---

void scene_manager::on_created() {
    register_instance(this);
    // What the rules say, shown in the scene; the game manager is made before this.
    if (auto* gm = game_manager::instance()) {
        // These handlers are tied to this component through follow(), while the repetition and set
        // handlers in on_start() keep ids and are removed by hand in on_destroy().
        engine::follow(*this, *gm, &game_manager::level_up, [this] { levelup_trigger(); });
        engine::follow(*this, *gm, &game_manager::gold_mode_changed, [this](bool on) { gold_mode_start(on); });
        engine::follow(*this, *gm, &game_manager::challenge_prize_shown, [this] { spawn_challenge_rewards(); });
        engine::follow(*this, *gm, &game_manager::load_set, [this](int c) { swap_load(c); });
        // The cups' flight is a routine of the game manager, as the prize it pays is.
        engine::follow(*this, *gm, &game_manager::prize_collected,
                       [this](float delay) { game_manager::instance()->start_routine(challenge_collect_cups(delay)); });
    }
}

void scene_manager::on_start() {
    if (auto* gm = game_manager::instance()) {
        // Remembers which manager holds the two subscriptions, so that on_destroy() removes the
        // ids from that same one.
        game_ = gm;
        set_subscription_ = gm->trigger_set.add([this] { trigger_set(); });
        rep_subscription_ = gm->trigger_rep.add([this] { trigger_rep(); });
    } else {
        engine::log_error("SCENE: no game_manager to follow; repetitions and sets show nothing");
    }
    engine::Scene& s = scene();
    // Looked up once and kept: update_boost_effect() deactivates the lightning object, and from
    // then on a search by name would no longer find it.
    boost_effect_lightning = s.find("boost.effect.lightning");
    boost_effect_particles = s.find("boost.effect.particles");
    rage_effect_volume = s.find("rage.effect.volume");
    rage_effect_particles = s.find("rage.effect.particles");
    if (boost_effect_particles) boost_particles_ = boost_effect_particles->get_component<engine::ParticleSystem>();
    if (rage_effect_particles) rage_particles_ = rage_effect_particles->get_component<engine::ParticleSystem>();
    if (rage_effect_volume) rage_volume_ = rage_effect_volume->get_component<engine::PostVolume>();
    // load_set reports later loads; the one already in force has to be fetched here.
    if (auto* il = incremental_logic::instance()) swap_load(il->current_load_level);
    else engine::log_error("SCENE: no incremental_logic; the load stack shows what the scene made");
    set_player_buff();
    demo_mode();
}

void scene_manager::on_destroy() {
    // Empty if there was no manager at start-up or it has gone since; then there is nothing to
    // unsubscribe from.
    if (auto* gm = game_.get()) {
        gm->trigger_set.remove(set_subscription_);
        gm->trigger_rep.remove(rep_subscription_);
    }
}

void scene_manager::on_update() {
    update_boost_effect();
    update_rage_effect();
}

// --- load stack ---

engine::GameObject* scene_manager::load_stack_object() {
    if (auto* o = scene().find("load.stack")) return o;
    // Hidden during a gold rush, when the name finds nothing; the load menu still works then.
    if (auto* o = load_stack.get(); o && o->name() == "load.stack") return o;
    engine::log_error("SCENE: no object \"load.stack\"; the load model is not changed");
    return nullptr;
}

// Hides the whole stack first, so at most one model shows whatever was visible before. Tiers count
// from 1 and children from 0: tier 3 shows child 2, and tier 0 leaves the stack empty.
void scene_manager::swap_load(int tier) {
    engine::GameObject* stack = load_stack_object();
    if (!stack) return;
    for (auto* child : stack->children()) child->set_active(false);
    if (tier == 0) return;
    if (auto* model = stack->child(tier - 1)) model->set_active(true);
    else engine::log_error("SCENE: \"load.stack\" has no model for load level {}", tier);
}

engine::Routine scene_manager::demo_routine() {
    for (;;) {
        co_await engine::wait_seconds(DEMO_PERIOD);
        engine::GameObject* stack = load_stack_object();
        // The wait stands at the top of the loop, so a missing stack is tried again one period
        // later instead of spinning within a frame.
        if (!stack) continue;
        int last = 0;
        for (auto* child : stack->children()) {
            if (!child->active_self()) continue;
            last = child->sibling_index();
            child->set_active(false);
        }
        const int next = last + 1;
        // With five models, leaving child 2 shows child 3. Leaving child 4 gives 5, which equals
        // the count, so no model is shown for that period and no child past the end is asked for.
        if (next != stack->child_count()) stack->child(next)->set_active(true);
    }
}

void scene_manager::demo_mode() {
    // The flag is read once, at start-up; the routine has no exit of its own, so changing the flag
    // later does not stop the cycle.
    if (auto* gm = game_manager::instance(); gm && gm->demo_mode) start_routine(demo_routine());
}

// --- body shape ---

void scene_manager::set_player_buff() {
    engine::GameObject* player = scene().find_with_tag("player");
    if (!player) {
        engine::log_error("SCENE: no object tagged \"player\"; the body shape is not set");
        return;
    }
    const auto meshes = player->get_components_in_children<engine::SkinnedMesh>(true);
    if (meshes.empty()) return;
    auto* gm = game_manager::instance();
    if (!gm) return;
    // Whole levels only: 12.7 becomes 12, which gives "bodyThiner" 88 and "bodyThicker" 12. The
    // shape therefore changes only when a full level is passed, which is why start-up and level-up
    // are the places that call this.
    const float L = float(std::floor(gm->current_level));
    for (auto* mesh : meshes) {
        const int n = mesh->blend_shape_count();
        for (int i = 0; i < n; ++i) {
            // Matched by name because the index of a shape may differ between meshes; other shapes
            // keep their weights.
            const std::string& name = mesh->blend_shape_name(i);
            if (name == "bodyThiner") mesh->set_blend_shape_weight(i, 100.f - L);
            else if (name == "bodyThicker") mesh->set_blend_shape_weight(i, L);
        }
    }
}

// --- events of the workout loop ---

void scene_manager::trigger_set() {
    engine::GameObject* fx = required(scene(), "xp.effect.lightning", "the set's lightning");
    if (!fx) return;
    auto* chain = fx->get_component<LightningSystemChain>();
    if (!chain) {
        engine::log_error("SCENE: \"xp.effect.lightning\" has no chain lightning; the set's lightning stops");
        return;
    }
    // This only arms the chain. The strike comes from the chain's own frame step once its clock is
    // due, so it may start later than the glow below.
    chain->manual_trigger();
    start_routine(glow_player());
}

void scene_manager::trigger_rep() {
    auto* gm = game_manager::instance();
    // Challenge repetitions earn no pickup here; their cups come from spawn_challenge_rewards()
    // when the prize is shown.
    if (gm && !gm->challenge_mode) spawn_rewards();
}

engine::Routine scene_manager::glow_player() {
    engine::MaterialPtr mat = player_glow_mat;  // kept alive for the routine's half second
    if (!mat) {
        engine::log_error("SCENE: no player_glow_mat; the set's glow stops");
        co_return;
    }
    float timer = 0.f;
    do {
        const float t = timer / GLOW_SECONDS;
        // Written before the timer advances, so the first frame shows the full 0.055; 0.25 seconds
        // in, t is 0.5 and the width 0.0275.
        mat->set_float("_OutlineWidth", GLOW_WIDTH - std::min(t, 1.f) * GLOW_WIDTH);
        timer += delta_time();
        co_await engine::next_frame();
    } while (timer < GLOW_SECONDS);
}

// The steps run in order: particles, words, body shape. A missing object ends the method at that
// point, so the later steps are left out too.
void scene_manager::levelup_trigger() {
    engine::Scene& s = scene();
    engine::GameObject* burst = required(s, "levelup.effect.particles", "the level-up effect");
    if (!burst) return;
    auto* ps = burst->get_component<engine::ParticleSystem>();
    if (!ps) {
        engine::log_error("SCENE: \"levelup.effect.particles\" has no particle system; the level-up effect stops");
        return;
    }
    ps->play();
    engine::GameObject* words = required(s, "3d.text.effect", "the level-up effect");
    if (!words) return;
    auto* text = words->get_component<text_behaviour>();
    if (!text) {
        engine::log_error("SCENE: \"3d.text.effect\" has no text_behaviour; the level-up effect stops");
        return;
    }
    text->animate();
    set_player_buff();
}

// --- mode effects ---

void scene_manager::update_boost_effect() {
    auto* gm = game_manager::instance();
    engine::GameObject* lightning = boost_effect_lightning.get();
    engine::ParticleSystem* ps = boost_particles_.get();
    // Must come before the pointers are used: the references can be empty at any frame, and
    // check() returns false if one is.
    if (!check(gm && lightning && ps, boost_reported_,
               "the boost effect needs \"boost.effect.lightning\" and a particle system on \"boost.effect.particles\""))
        return;
    // Set from the flag every frame, so the effect follows the mode without needing an event for
    // its start or end.
    lightning->set_active(gm->boost_mode);
    play_while(*ps, gm->boost_mode);
}

void scene_manager::update_rage_effect() {
    auto* gm = game_manager::instance();
    engine::PostVolume* volume = rage_volume_.get();
    engine::ParticleSystem* ps = rage_particles_.get();
    if (!check(gm && volume && ps, rage_reported_,
               "the rage effect needs a post volume on \"rage.effect.volume\" and a particle system on "
               "\"rage.effect.particles\""))
        return;
    // With reduced flashing the weight moves by the frame time and is capped at the target: at
    // 0.02 seconds a frame, 0.30 becomes 0.32 and 0.99 becomes 1. Once there, it holds, since the
    // max() branch returns the target.
    const float target = gm->rage_mode ? 1.f : 0.f;
    // Reduced flashing: the tint comes and goes over a second instead of at once.
    if (services::game_services().choices.reduce_flashing)
        volume->set_weight(target > volume->weight() ? std::min(target, volume->weight() + delta_time())
                                                     : std::max(target, volume->weight() - delta_time()));
    else volume->set_weight(target);
    play_while(*ps, gm->rage_mode);
}

// --- reward pickups ---

void scene_manager::spawn_rewards() {
    auto* gm = game_manager::instance();
    if (!gm) return;
    // The repetition counter chooses which piece of the pile appears.
    if (gm->gold_mode) spawn_gold_piece(gm->gold_rep_counter);
    else spawn_ring();
}

void scene_manager::spawn_ring() {
    engine::GameObject* prefab = ring_prefab.get();
    if (!prefab) {
        engine::log_error("SCENE: no ring_prefab; the repetition makes no ring");
        return;
    }
    engine::GameObject* pool = required(scene(), "ring.pool", "the repetition's ring");
    if (!pool) return;
    engine::GameObject* ring = scene().copy(prefab);
    ring->set_parent(pool, true);
    // Set after the parenting and in world space, so where the pool stands does not shift the
    // spawn point.
    ring->set_world_position(RING_SPAWN);
    if (auto* b = ring->get_component<ring_behaviour>()) b->spawn();
    else engine::log_error("SCENE: the ring template has no ring_behaviour; the ring stays where it falls");
}

void scene_manager::spawn_gold_piece(float rep) {
    engine::GameObject* stack = gold_stack.get();
    if (!stack) {
        engine::log_error("SCENE: no gold_stack; the gold repetition makes no piece");
        return;
    }
    // A copy goes to the end of the list; count the pieces as they were before it.
    const int n = stack->child_count();
    // The counter is a float compared exactly with the sibling index: 2.0 copies child 2. A
    // fractional value or one beyond the pile matches nothing, and no piece is made.
    for (int i = 0; i < n; ++i) {
        engine::GameObject* spot = stack->child(i);
        if (float(spot->sibling_index()) != rep) continue;
        // The copy is switched on because its template is inactive. It becomes a child of the
        // stack, where the message at the end of the gold rush reaches it.
        scene().copy(spot, stack)->set_active(true);
        return;
    }
}

void scene_manager::gold_mode_start(bool start) {
    engine::GameObject* pool = ring_pool.get();
    engine::GameObject* gold = gold_stack.get();
    engine::GameObject* load = load_stack.get();
    // The objects to switch are checked here and below before the first change, so a missing one
    // leaves the scene in its old mode instead of half switched.
    if (!pool || !gold || !load) {
        engine::log_error("SCENE: the gold rush needs ring_pool, gold_stack and load_stack; the scene is not switched");
        return;
    }
    engine::GameObject* backgrounds = required(scene(), "backgrounds", "the gold rush's scene switch");
    if (!backgrounds) return;
    if (backgrounds->child_count() < 2) {
        engine::log_error("SCENE: \"backgrounds\" needs a normal and a gold backdrop; the scene is not switched");
        return;
    }
    if (start) {
        // Rings still in the pool are hidden with it and show again when the gold rush ends.
        pool->set_active(false);
        backgrounds->child(0)->set_active(false);
        backgrounds->child(1)->set_active(true);
        if (skybox_gold) engine::SceneEnvironment::of(scene()).sky = skybox_gold;
        else engine::log_error("SCENE: no skybox_gold; the sky stays as it is");
        gold->set_active(true);
        load->set_active(false);
    } else {
        backgrounds->child(0)->set_active(true);
        backgrounds->child(1)->set_active(false);
        load->set_active(true);
        pool->set_active(true);
        // Sent while the stack is still active. Pickups detach from their parent as they take off,
        // so hiding the stack on the next line does not stop those in flight.
        scene().send_message(gold, pickup::MOVE_MESSAGE);
        gold->set_active(false);
    }
}

// --- challenge cups ---

void scene_manager::spawn_challenge_rewards() { start_routine(interval_spawner(CUPS_PER_PRIZE, CUP_INTERVAL)); }

// Ten cups at 0.1 seconds apart take about a second. The references are read again for each cup
// because the routine sleeps in between and either object may be gone by then; in that case the
// remaining cups are dropped.
engine::Routine scene_manager::interval_spawner(std::int32_t quant, float interval) {
    for (std::int32_t i = 0; i < quant; ++i) {
        engine::GameObject* prefab = cup_prefab.get();
        engine::GameObject* pool = challenge_mode_pool.get();
        if (!prefab || !pool) {
            engine::log_error("SCENE: the challenge cups need cup_prefab and challenge_mode_pool; no cups fall");
            co_return;
        }
        engine::GameObject* cup = scene().copy(prefab, pool);
        cup->set_world_position(CUP_SPAWN);
        if (auto* body = cup->get_component<engine::RigidBody>())
            body->add_torque(scene().presentation_random().on_unit_sphere() * 100.f);
        else engine::log_error("SCENE: the cup template has no rigid body; the cup does not spin");
        // One draw for all three axes, so cups vary between half and full size but keep their
        // proportions.
        cup->set_local_scale(glm::vec3(scene().presentation_random().range(0.5f, 1.f)));
        co_await engine::wait_seconds(interval);
    }
}

engine::Routine scene_manager::challenge_collect_cups(float delay) {
    co_await engine::wait_seconds(delay);
    // Read after the delay, so the pool is the one present when the cups leave. The message makes
    // a cup with a ring_behaviour start its flight, and arrivals raise coin_arrived as for rings.
    if (engine::GameObject* pool = challenge_mode_pool.get()) scene().send_message(pool, pickup::MOVE_MESSAGE);
    else engine::log_error("SCENE: no challenge_mode_pool; the cups stay");
}

}  // namespace scene
