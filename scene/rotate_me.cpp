#include "scene/rotate_me.h"
#include "engine/object.h"

namespace scene {

void rotate_me::on_update() {
    const glm::vec3 step = rotateVector * rotateSpeed * delta_time();
    if (step == glm::vec3(0.f)) return;
    engine::GameObject& o = game_object();
    // About the object's own axes: the step's rotation goes on the right.
    o.set_local_rotation(glm::normalize(o.local_rotation() * engine::quat_from_euler_degrees(step)));
}

}  // namespace scene
