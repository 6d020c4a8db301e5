#include "engine/ui.h"
#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>
#include <cmath>
#include <glm/common.hpp>
#include "engine/engine.h"
#include "engine/scene.h"

namespace engine {

bool Button::press() {
    if (!active_and_enabled()) return false;
    if (!interactable) {
        // A dimmed button says that it is locked, not that the press was lost.
        if (auto* e = Engine::current()) e->audio().play(Sound::locked);
        if (on_refused) {
            auto fn = on_refused;
            fn();
        }
        return false;
    }
    if (on_click) {
        auto fn = on_click;  // the handler may rebuild the button
        fn();
    }
    return true;
}

GameObject* find_path(const Scene& scene, const std::string& path) {
    // Read in place: bots and scripts ask for paths every frame.
    const std::string_view whole = path;
    std::size_t start = 0;
    GameObject* cur = nullptr;
    bool first = true;
    while (start <= whole.size()) {
        const std::size_t slash = whole.find('/', start);
        const std::string_view part = whole.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty()) return nullptr;
        if (first) {
            cur = scene.find(part);
            first = false;
        } else {
            bool numeric = true;
            for (char ch : part) numeric &= std::isdigit(static_cast<unsigned char>(ch)) != 0;
            GameObject* next = cur->find_child(part);
            if (!next && numeric && part.size() < 9) {
                int index = 0;
                std::from_chars(part.data(), part.data() + part.size(), index);
                next = cur->child(index);
            }
            cur = next;
        }
        if (!cur) return nullptr;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return cur;
}

namespace {
// A canvas, or an object with no parent, lays out in the whole canvas (no parent rectangle).
bool lays_out_alone(const GameObject* o) { return o->get_component<Canvas>() != nullptr || !o->parent(); }

UiRect rect_in(const GameObject* o, const UiRect& parent) { return layout_in(o->get_component<RectLayout>(), parent); }
}  // namespace

UiRect layout_in(const RectLayout* layout, const UiRect& parent) {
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

UiRect ui_rect(const GameObject* o) {
    if (!o) return {};
    return rect_in(o, lays_out_alone(o) ? UiRect{} : ui_rect(o->parent()));
}

void ui_rects(const std::vector<GameObject*>& drawn, std::vector<UiRect>& out) {
    // A draw list holds each parent before its children: the parents on the way down are a stack,
    // and each rectangle is its parent's, laid out once, as ui_rect would lay it out again.
    thread_local std::vector<std::pair<const GameObject*, UiRect>> open;
    open.clear();
    out.clear();
    for (const GameObject* o : drawn) {
        while (!open.empty() && open.back().first != o->parent()) open.pop_back();
        UiRect r;
        if (lays_out_alone(o)) r = rect_in(o, UiRect{});
        else if (!open.empty()) r = rect_in(o, open.back().second);
        else r = ui_rect(o);
        out.push_back(r);
        open.emplace_back(o, r);
    }
}

bool is_ui_element(const GameObject* o) {
    for (; o; o = o->parent())
        if (o->get_component<Canvas>()) return true;
    return false;
}

namespace {
// Testing the object's own switch is enough: the root was checked in the hierarchy, and the walk
// stops at an inactive object together with its subtree.
void push_drawn(GameObject* o, std::vector<GameObject*>& out) {
    if (!o->active_self()) return;
    out.push_back(o);
    for (auto* c : o->children()) push_drawn(c, out);
}
}  // namespace

std::vector<GameObject*> ui_draw_list(const Scene& scene) {
    std::vector<GameObject*> out;
    ui_draw_list(scene, out);
    return out;
}

void ui_draw_list(const Scene& scene, std::vector<GameObject*>& out) {
    // A handful of canvases: an insertion sort keeps ties in scene order without stable_sort's buffer.
    thread_local std::vector<std::pair<int, GameObject*>> canvases;
    // The buffer keeps its storage between calls, but its pointers belong to the previous call and
    // must go.
    canvases.clear();
    for (auto* root : scene.objects()) {
        if (root->parent()) continue;
        auto* c = root->get_component<Canvas>();
        if (!c || c->culled || !root->active_in_hierarchy()) continue;
        auto at = canvases.end();
        while (at != canvases.begin() && std::prev(at)->first > c->order) --at;
        canvases.insert(at, {c->order, root});
    }
    out.clear();
    for (auto& [order, root] : canvases) push_drawn(root, out);
}

// The lower-left corner stays put, so a fill of 0.25 on a width of 200 keeps the left 50 units, or
// the bottom quarter when vertical.
UiRect filled_rect(const UiRect& r, const Image& im) {
    UiRect f = r;
    const float k = std::clamp(im.fill, 0.f, 1.f);
    if (im.fill_horizontal) f.w *= k;
    else f.h *= k;
    return f;
}

bool draws(const Image& im) { return im.color.a > 0.f && im.fill > 0.f; }

bool on_image(const GameObject* o, const Image& im, glm::vec2 p) { return draws(im) && on_image(ui_rect(o), im, p); }

bool on_image(const UiRect& r, const Image& im, glm::vec2 p) {
    if (!draws(im)) return false;
    if (!filled_rect(r, im).contains(p.x, p.y)) return false;
    // The same shapes the renderer draws, in coordinates from the rectangle's centre.
    const glm::vec2 half{r.w * 0.5f, r.h * 0.5f};
    const glm::vec2 d = glm::abs(p - glm::vec2(r.x, r.y) - half);
    const float m = std::min(half.x, half.y);
    switch (im.shape) {
        case ImageShape::rectangle: {
            const float rad = std::min(im.corner_radius, m);
            const glm::vec2 q = glm::max(d - half + glm::vec2(rad), glm::vec2(0.f));
            return std::sqrt(q.x * q.x + q.y * q.y) <= rad;
        }
        case ImageShape::disc:
        case ImageShape::ring:  // the hole of a ring is part of its face
        case ImageShape::bullseye: return d.x * d.x + d.y * d.y <= m * m;
        case ImageShape::diamond: return d.x / std::max(half.x, 1e-6f) + d.y / std::max(half.y, 1e-6f) <= 1.f;
    }
    return true;
}

}  // namespace engine
