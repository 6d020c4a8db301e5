// The pieces every panel and card of the game is made of (ui_builder.h).
#include "content/ui_builder.h"
#include "ui/scene_names.h"
#include "ui/text_room.h"

namespace content {

using Shape = engine::ImageShape;

// The limit sits in a component beside the label, and the same label is returned so the call can
// wrap text().
engine::TextLabel* Ui::room(engine::TextLabel* t, float most) {
    t->game_object().add_component<ui::text_room>()->most_size = most;
    return t;
}

engine::GameObject* Ui::close_button(engine::GameObject* panel, std::function<void()> fn) const {
    // The centre lies 74 in from both edges and half of 132 is 66, which leaves a margin of 8.
    auto* b = rect(panel, names::CLOSE_BUTTON, {1, 1}, {-74, -74}, {132, 132});
    image(b, {0.8f, 0.2f, 0.2f, 1}, Shape::disc, 66);
    button(b, std::move(fn));
    text(fill_parent(b, "label"), "X", 56);
    return b;
}

engine::GameObject* Ui::panel(engine::GameObject* canvas, const char* name, const char* title, glm::vec2 size) const {
    auto* p = rect(canvas, name, {0.5f, 0.5f}, {0, 80}, size);
    image(p, PANEL, Shape::rectangle, 36);
    text(rect(p, "title", {0.5f, 1}, {0, -80}, {size.x - 240, 90}), title, 64);
    p->set_active(false);
    return p;
}

engine::GameObject* Ui::card(engine::GameObject* canvas, const char* name, glm::vec2 size) const {
    auto* c = rect(canvas, name, {0.5f, 0.5f}, {0, 80}, size);
    // The -80 cancels the card's own offset of 80, so the backdrop is centred on the canvas;
    // change the two together.
    image(rect(c, "backdrop", {0.5f, 0.5f}, {0, -80}, {engine::Canvas::WIDTH, engine::Canvas::HEIGHT}), BACKDROP);
    // A child made after the backdrop, since the frame has to be drawn over it.
    image(fill_parent(c, "frame"), PANEL, Shape::rectangle, 36);
    c->set_active(false);
    return c;
}

}  // namespace content
