/*
 * Runs two routines side by side on one object: pop_text() drives its scale and move_text() its
 * position, each stepping once a frame by delta_time(). The pop takes about 2 seconds (0.75 + 0.5
 * + 0.75) and the rise 3. So move_text() ends last and does the clean-up.
 */
#include "scene/text_behaviour.h"
#include "engine/easing.h"
#include "engine/object.h"
#include "services/game_services.h"

namespace scene {

void text_behaviour::animate() {
    start_routine(pop_text());
    start_routine(move_text());
}

engine::Routine text_behaviour::pop_text() {
    engine::GameObject& o = game_object();
    if (services::game_services().choices.reduce_motion) {
        // Still: shown whole for as long as it would pop, hold and shrink, then gone.
        o.set_local_scale(glm::vec3(1.f));
        co_await engine::wait_seconds(2.0 * double(POP_SECONDS) + HOLD_SECONDS);
        o.set_local_scale(glm::vec3(0.f));
        co_return;
    }
    float timer = 0.f;
    do {
        timer += delta_time();
        o.set_local_scale(glm::vec3(engine::ease_out_elastic(0.f, 1.f, timer / POP_SECONDS)));
        co_await engine::next_frame();
    } while (timer < POP_SECONDS);
    co_await engine::wait_seconds(HOLD_SECONDS);
    timer = 0.f;
    do {
        timer += delta_time();
        o.set_local_scale(glm::vec3(engine::ease_out_cubic(1.f, 0.f, timer / POP_SECONDS)));
        co_await engine::next_frame();
    } while (timer < POP_SECONDS);
}

engine::Routine text_behaviour::move_text() {
    engine::GameObject& o = game_object();
    const glm::vec3 start_pos = o.local_position();
    float timer = 0.f;
    do {
        const float dt = delta_time();
        timer += dt;
        // Read every frame, so a change of the choice stops or resumes the rise at once, while
        // pop_text() keeps the branch it started with.
        if (!services::game_services().choices.reduce_motion) o.set_local_position(o.local_position() + glm::vec3(0.f, RISE_SPEED, 0.f) * dt);
        co_await engine::next_frame();
    } while (timer < RISE_SECONDS);
    // Hidden in the same step as the move back, so the jump to start_pos is not seen.
    o.set_local_scale(glm::vec3(0.f));
    o.set_local_position(start_pos);
}

}  // namespace scene
