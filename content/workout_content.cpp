#include "content/scenes.h"
#include "engine/ui.h"

namespace content {

void add_workout_content(engine::Scene& scene, engine::GameObject* canvas) {
    // The full-screen tap control under the HUD.
    auto* tap = scene.create("tap.area", canvas);
    auto* r = tap->add_component<engine::RectLayout>();
    r->stretch = true;
    tap->add_component<engine::Button>();
    scene.create("ring.pool");
}

} // namespace content
