// Rows placed down the band at an offset, those wholly inside it shown (scroll_view.h).
#include "ui/scroll_view.h"
#include <algorithm>
#include <cmath>
#include "engine/scene.h"

namespace ui {

float scroll_view::content_height() const {
    float h = 0.f;
    for (const Row& r : rows) h += r.height;
    return h;
}

float scroll_view::most_offset() const { return std::max(0.f, content_height() - (bottom - top)); }

float scroll_view::step() const { return rows.empty() ? 0.f : rows.front().height; }

float scroll_view::last_stop() const {
    const float most = most_offset();
    float at = 0.f;
    for (const Row& r : rows) {
        if (at >= most) break;
        at += r.height;
    }
    return at;
}

void scroll_view::layout() {
    // Rows that changed height (another text size) may leave it past the end.
    offset = std::clamp(offset, 0.f, last_stop());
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
    if (units == 0.f) return false;
    // The list stops with a row at the band's top, the nearest to where it was sent on that side;
    // the last stop is the first row whose start shows the list's end.
    const float last = last_stop(), want = offset + units;
    float best = offset, at = 0.f;
    for (const Row& r : rows) {
        const bool ahead = units > 0.f ? at > offset : at < offset;
        if (ahead && (best == offset || std::abs(at - want) < std::abs(best - want))) best = at;
        if (at >= last) break;
        at += r.height;
    }
    if (best == offset) return false;
    offset = best;
    layout();
    return true;
}

bool scroll_view::want(const engine::GameObject* row, bool wanted) {
    for (Row& r : rows)
        if (r.row.get() == row) {
            if (r.wanted != wanted) {
                r.wanted = wanted;
                layout();
            }
            return true;
        }
    return false;
}

bool scroll_view::holds(const engine::GameObject* o) const {
    for (; o; o = o->parent())
        for (const Row& r : rows)
            if (r.row.get() == o) return true;
    return false;
}

bool show_row(engine::GameObject* row, bool wanted) {
    auto* list = row && row->parent() ? row->parent()->get_component<scroll_view>() : nullptr;
    return list && list->want(row, wanted);
}

scroll_view* open_scroll_view(const engine::Scene& scene) {
    for (auto* o : scene.objects())
        if (auto* s = o->get_component<scroll_view>(); s && o->active_in_hierarchy()) return s;
    return nullptr;
}

}  // namespace ui
