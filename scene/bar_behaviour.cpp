/*
 * Answers one message by starting a routine that detaches the object, then flies it; a random draw
 * of 0.5 gives 0.375 seconds.
 */
#include "scene/bar_behaviour.h"
#include "engine/scene.h"

namespace scene {

bool bar_behaviour::on_message(std::string_view name) {
    if (name != MOVE_MESSAGE) return false;
    moveToTarget();
    return true;
}

void bar_behaviour::moveToTarget() { start_routine(Move()); }

engine::Routine bar_behaviour::Move() {
    detach();
    const float duration = 0.2f + 0.35f * scene().presentation_random().value();
    co_await fly(duration);
}

}  // namespace scene
