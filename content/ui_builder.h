// Small helpers for laying out UI elements on the 1080 x 1920 portrait canvas (y up).
#pragma once
#include <functional>
#include <string>
#include "engine/scene.h"
#include "engine/ui.h"

namespace content {

// The green of the buttons that go on (accept, buy, start): dark enough for white labels.
inline constexpr engine::Color GO_BUTTON{0.1f, 0.55f, 0.22f, 1.f};

struct Ui {
    engine::Scene& scene;

    // An element anchored at `anchor` of its parent, its centre `pos` away from it.
    engine::GameObject* rect(engine::GameObject* parent, const std::string& name, glm::vec2 anchor, glm::vec2 pos,
                             glm::vec2 size, glm::vec2 pivot = {0.5f, 0.5f}) const {
        auto* o = scene.create(name, parent);
        auto* r = o->add_component<engine::RectLayout>();
        r->anchor = anchor;
        r->position = pos;
        r->size = size;
        r->pivot = pivot;
        return o;
    }
    engine::GameObject* fill_parent(engine::GameObject* parent, const std::string& name) const {
        auto* o = scene.create(name, parent);
        o->add_component<engine::RectLayout>()->stretch = true;
        return o;
    }
    static engine::TextLabel* text(engine::GameObject* o, const std::string& s, float font_size,
                                   engine::Color color = {1, 1, 1, 1},
                                   engine::TextAlign align = engine::TextAlign::center) {
        auto* t = o->add_component<engine::TextLabel>();
        t->text = s;
        t->font_size = font_size;
        t->color = color;
        t->align = align;
        return t;
    }
    static engine::Image* image(engine::GameObject* o, engine::Color color,
                                engine::ImageShape shape = engine::ImageShape::rectangle, float radius = 0.f) {
        auto* i = o->add_component<engine::Image>();
        i->color = color;
        i->shape = shape;
        i->corner_radius = radius;
        return i;
    }
    static engine::Button* button(engine::GameObject* o, std::function<void()> fn) {
        auto* b = o->add_component<engine::Button>();
        b->on_click = std::move(fn);
        return b;
    }
};

}  // namespace content
