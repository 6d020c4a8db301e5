#include "engine/ui.h"
#include <cctype>
#include "engine/scene.h"

namespace engine {

bool Button::press() {
    if (!interactable || !active_and_enabled()) return false;
    if (on_click) {
        auto fn = on_click;  // the handler may rebuild the button
        fn();
    }
    return true;
}

GameObject* find_path(const Scene& scene, const std::string& path) {
    std::size_t start = 0;
    GameObject* cur = nullptr;
    bool first = true;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty()) return nullptr;
        if (first) {
            cur = scene.find(part);
            first = false;
        } else {
            bool numeric = !part.empty();
            for (char ch : part) numeric &= std::isdigit(static_cast<unsigned char>(ch)) != 0;
            GameObject* next = cur->find_child(part);
            if (!next && numeric && part.size() < 9) next = cur->child(std::stoi(part));
            cur = next;
        }
        if (!cur) return nullptr;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return cur;
}

UiRect ui_rect(const GameObject* o) {
    if (!o) return {};
    auto* layout = o->get_component<RectLayout>();
    bool root = o->get_component<Canvas>() != nullptr || !o->parent();
    UiRect parent = root ? UiRect{} : ui_rect(o->parent());
    if (root && !layout) return parent;
    if (!layout) return parent;  // a plain container takes its parent's rectangle
    if (layout->stretch) return parent;
    UiRect r;
    r.w = layout->size.x;
    r.h = layout->size.y;
    float ax = parent.x + parent.w * layout->anchor.x + layout->position.x;
    float ay = parent.y + parent.h * layout->anchor.y + layout->position.y;
    r.x = ax - r.w * layout->pivot.x;
    r.y = ay - r.h * layout->pivot.y;
    return r;
}

bool is_ui_element(const GameObject* o) {
    for (; o; o = o->parent())
        if (o->get_component<Canvas>()) return true;
    return false;
}

}  // namespace engine
