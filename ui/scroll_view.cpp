// Rows placed down the band at an offset, those wholly inside it shown (scroll_view.h).
#include "ui/scroll_view.h"
#include <algorithm>
#include "engine/scene.h"

namespace ui {

float scroll_view::content_height() const {
    float h = 0.f;
    for (const Row& r : rows) h += r.height;
    return h;
}

float scroll_view::most_offset() const { return std::max(0.f, content_height() - (bottom - top)); }

float scroll_view::step() const { return rows.empty() ? 0.f : rows.front().height; }

void scroll_view::layout() {
    offset = std::clamp(offset, 0.f, most_offset());
    const float band = bottom - top;
    float at = 0.f;  // the slot's top, down from the band's top, unscrolled
    for (const Row& r : rows) {
        if (auto* o = r.row.get()) {
            if (auto* rect = o->get_component<engine::RectLayout>()) rect->position.y = -(top + at + r.height / 2.f - offset);
            // Half a unit of slack for the sums' rounding.
            const bool inside = at - offset >= -0.5f && at + r.height - offset <= band + 0.5f;
            if (o->active_self() != (r.wanted && inside)) o->set_active(r.wanted && inside);
        }
        at += r.height;
    }
}

bool scroll_view::scroll_by(float units) {
    const float was = offset;
    offset = std::clamp(offset + units, 0.f, most_offset());
    if (offset == was) return false;
    layout();
    return true;
}

bool scroll_view::holds(const engine::GameObject* o) const {
    for (; o; o = o->parent())
        for (const Row& r : rows)
            if (r.row.get() == o) return true;
    return false;
}

scroll_view* open_scroll_view(const engine::Scene& scene) {
    for (auto* o : scene.objects())
        if (auto* s = o->get_component<scroll_view>(); s && o->active_in_hierarchy()) return s;
    return nullptr;
}

}  // namespace ui
