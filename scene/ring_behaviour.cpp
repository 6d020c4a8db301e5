/*
 * Gives a ring its two phases. spawn() pushes the rigid body and starts two separate one-second
 * routines, one on the outline material and one on the scale. The move message starts Move(),
 * which recolours the outline and hands over to the shared fly(), and that calls back let_go()
 * before it moves the ring.
 */
#include "scene/ring_behaviour.h"
#include "engine/easing.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/renderer.h"
#include "engine/scene.h"

namespace scene {

bool ring_behaviour::on_message(std::string_view name) {
    if (name != MOVE_MESSAGE) return false;
    moveToTarget();
    return true;
}

engine::MaterialPtr ring_behaviour::outline_material(const char* step) {
    auto* r = game_object().get_component<engine::Renderer>();
    if (r && r->materials().size() >= 2) return r->materials()[1];
    engine::log_error("SCENE: the ring \"{}\" has no second (outline) material; {} stops", game_object().name(), step);
    return nullptr;
}

void ring_behaviour::spawn() {
    auto* body = game_object().get_component<engine::RigidBody>();
    if (!body) {
        engine::log_error("SCENE: the ring \"{}\" has no rigid body; it gets no burst", game_object().name());
    } else {
        engine::Random& rnd = scene().presentation_random();
        body->add_torque(rnd.inside_unit_sphere() * 10.f);
        body->add_force(rnd.on_unit_sphere() * 50.f);
        body->add_force({0.f, 50.f, 0.f});
    }
    start_routine(spawn_routine_outline());
    start_routine(spawn_routine_size());
}

engine::Routine ring_behaviour::spawn_routine_outline() {
    // Undrawn, the fade is skipped and the material keeps its values; the physics burst in spawn()
    // still applies.
    if (!scene().drawn()) co_return;
    engine::MaterialPtr m = outline_material("its outline fade");
    if (!m) co_return;
    m->set_color("_WireColor", {1.f, 1.f, 1.f, 1.f});
    float timer = 0.f;
    const float duration = SPAWN_SECONDS;
    do {
        timer += delta_time();
        // The timer advances first, so the last step can pass 1; the exact 0 is written after the
        // loop.
        m->set_float("_OutlineWidth", engine::ease_linear(SPAWN_OUTLINE, 0.f, timer / duration));
        co_await engine::next_frame();
    } while (timer < duration);
    m->set_float("_OutlineWidth", 0.f);
}

engine::Routine ring_behaviour::spawn_routine_size() {
    if (!scene().drawn()) co_return;
    engine::GameObject& o = game_object();
    // Taken before the first step shrinks the ring, so the pop-in ends at the size the ring was
    // given.
    const glm::vec3 full = o.local_scale();
    float timer = 0.f;
    const float duration = SPAWN_SECONDS;
    do {
        timer += delta_time();
        o.set_local_scale(full * engine::ease_out_elastic(0.3f, 1.f, timer / duration));
        co_await engine::next_frame();
    } while (timer < duration);
    o.set_local_scale(full);
}

void ring_behaviour::moveToTarget() { start_routine(Move()); }

engine::Routine ring_behaviour::Move() {
    detach();
    engine::MaterialPtr m = outline_material("its flight");
    if (!m) co_return;
    m->set_color("_WireColor", FLIGHT_WIRE);
    m->set_float("_OutlineWidth", FLIGHT_OUTLINE);
    // A draw of 0.5 gives 0.325 seconds; differing draws spread out the arrivals of rings sent
    // together.
    const float duration = 0.15f + 0.35f * scene().presentation_random().value();
    co_await fly(duration);
}

// Physics must release the ring first, or it would work against the positions fly() writes.
// Without an anchor this is not reached, and the ring keeps its body.
void ring_behaviour::let_go() {
    if (auto* body = game_object().get_component<engine::RigidBody>()) body->remove();
    if (auto* col = game_object().get_component<engine::Collider>()) col->set_enabled(false);
}

}  // namespace scene
