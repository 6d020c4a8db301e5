#include "driver/pointer.h"
#include <algorithm>
#include "engine/ui.h"

namespace driver {
namespace {

// Children are drawn after their parents and later siblings over earlier ones, so the topmost
// element is found by walking children last to first, before the element itself.
engine::GameObject* hit(engine::GameObject* o, glm::vec2 p, engine::GameObject* tap_area) {
    if (!o->active_self()) return nullptr;
    const auto& kids = o->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (auto* h = hit(*it, p, tap_area)) return h;
    if (o == tap_area) return nullptr;
    engine::UiRect r = engine::ui_rect(o);
    if (!r.contains(p.x, p.y)) return nullptr;
    if (o->get_component<engine::Button>()) return o;
    if (auto* im = o->get_component<engine::Image>(); im && im->blocks_pointer && im->color.a > 0.f) return o;
    return nullptr;
}

}  // namespace

PressTarget route_press(const engine::Scene& scene, glm::vec2 p) {
    PressTarget t;
    engine::GameObject* tap_area = scene.find("tap.area");
    std::vector<std::pair<int, engine::GameObject*>> canvases;
    for (auto* root : scene.roots()) {
        auto* c = root->get_component<engine::Canvas>();
        if (c && !c->culled && root->active_in_hierarchy()) canvases.push_back({c->order, root});
    }
    std::stable_sort(canvases.begin(), canvases.end(), [](auto& a, auto& b) { return a.first > b.first; });
    for (auto& [order, root] : canvases) {
        if (auto* h = hit(root, p, tap_area)) {
            if (h->get_component<engine::Button>()) t.button = h;
            return t;
        }
    }
    t.tap = tap_area && tap_area->active_in_hierarchy() && engine::ui_rect(tap_area).contains(p.x, p.y);
    return t;
}

}  // namespace driver
