// Small helpers for laying out UI elements on the 1080 x 1920 portrait canvas (y up).
#pragma once
#include <functional>
#include <string>
#include "engine/scene.h"
#include "engine/ui.h"

namespace content {

// The green of the buttons that go on (accept, buy, start): dark enough for white labels.
inline constexpr engine::Color GO_BUTTON{0.1f, 0.55f, 0.22f, 1.f};
// All but opaque: the HUD lines it hides, rimmed to stand out, must not show through.
inline constexpr engine::Color PANEL{0.09f, 0.10f, 0.16f, 0.99f};
inline constexpr engine::Color BACKDROP{0.02f, 0.02f, 0.05f, 0.8f};
// Deep enough that white on it stays above 3 : 1 seen with any of the colour-vision deficiencies.
inline constexpr engine::Color BUTTON{0.13f, 0.38f, 0.85f, 1.f};
inline constexpr engine::Color BUTTON_ALT{0.35f, 0.35f, 0.42f, 1.f};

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

    // A text that grows with the player's text size only up to `most` canvas units: where the
    // layout has no more room for it (ui::text_room).
    static engine::TextLabel* room(engine::TextLabel* t, float most);

    // The panels' red round close button, top right.
    engine::GameObject* close_button(engine::GameObject* panel, std::function<void()> fn) const;
    // A menu panel centred over the middle of the screen, with its title; made hidden.
    engine::GameObject* panel(engine::GameObject* canvas, const char* name, const char* title, glm::vec2 size) const;
    // A card that holds the game until it is closed: a dark backdrop over the whole screen takes
    // every press outside the card, which is drawn over it. Made hidden.
    engine::GameObject* card(engine::GameObject* canvas, const char* name, glm::vec2 size) const;
};

}  // namespace content
