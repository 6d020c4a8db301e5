#include "scene/pickup.h"
#include <algorithm>
#include <utility>
#include <vector>
#include "engine/log.h"
#include "engine/object.h"
#include "engine/scene.h"
#include "engine/renderer.h"
#include "scene/scene_manager.h"
#include "services/game_services.h"

namespace scene {

void pickup::floor_clamp() {
    engine::GameObject& o = game_object();
    glm::vec3 p = o.world_position();
    if (p.y <= 0.f) {
        p.y = 0.f;
        o.set_world_position(p);
    }
}

void pickup::on_update() {
    if (scene().drawn()) floor_clamp();
}

void pickup::detach() { game_object().set_parent(nullptr, true); }

engine::Routine pickup::fly(float duration) {
    engine::GameObject& o = game_object();
    engine::GameObject* anchor = scene().find("ring.anchor");
    if (!anchor) {
        engine::log_error("SCENE: no \"ring.anchor\" to fly to; the pickup stays where it is");
        co_return;
    }
    const glm::vec3 start_pos = o.world_position();
    const glm::vec3 end_pos = anchor->world_position();  // read once: the anchor does not move
    const glm::vec3 start_scale = o.local_scale();
    let_go();
    const glm::vec3 rand_rotate = scene().presentation_random().on_unit_sphere() * 10000.f;  // degrees per second
    // Reduced motion: it fades where it is instead of flying (its own copies of the materials).
    const bool still = services::game_services().choices.reduce_motion;
    std::vector<std::pair<engine::Material*, float>> fading;
    if (still)
        for (auto* r : o.get_components_in_children<engine::Renderer>(true))
            for (const auto& m : r->materials()) fading.emplace_back(m.get(), m->color.a);
    float timer = 0.f;
    for (;;) {
        if (timer >= duration) {
            if (auto* sm = scene_manager::instance()) sm->coin_arrived.raise();
            scene().destroy(&o);
            co_return;
        }
        const float dt = delta_time();
        timer += dt;
        const float f = timer / duration;  // not clamped: the last step may pass the anchor a little
        // Unseen, the flight keeps its time and its arrival, no more.
        if (!scene().drawn()) {
            co_await engine::next_frame();
            continue;
        }
        if (still) {
            for (auto& [m, a] : fading) m->color.a = a * std::max(0.f, 1.f - f);
            co_await engine::next_frame();
            continue;
        }
        o.set_world_position(start_pos + (end_pos - start_pos) * f);
        o.set_euler_angles(o.euler_angles() + rand_rotate * dt);
        o.set_local_scale(start_scale * (1.f - 0.5f * f));
        co_await engine::next_frame();
    }
}

}  // namespace scene
