/*
 * Works out which buttons a press would really reach, puts them in reading order and moves a
 * keyboard focus along that order. Candidates come from the pointer's own hit list and are tested
 * by routing a press at their centre, so focus and pointer agree. The order is rebuilt at each
 * call instead of being stored, which is how a focus on a button that has since been covered gets
 * dropped.
 */
#include "driver/focus.h"
#include <algorithm>
#include <cmath>
#include "driver/house_ads.h"
#include "services/ad_client.h"
#include "ui/hud_manager.h"

namespace driver {
namespace {

glm::vec2 centre(const engine::UiRect& r) { return {r.x + r.w * 0.5f, r.y + r.h * 0.5f}; }

// An object counts as within itself; a null object is within nothing.
bool within(const engine::GameObject* o, const engine::GameObject* top) {
    for (; o; o = o->parent())
        if (o == top) return true;
    return false;
}

}  // namespace

namespace {

struct Entry {
    engine::GameObject* button;
    glm::vec2 c;
};

// The buttons a press at their centre would reach (dimmed ones too with `dimmed_too`), unordered.
std::vector<Entry> reached(engine::Engine& engine, bool dimmed_too) {
    const engine::Scene* sp = engine.scene();
    if (!sp || services::AdClient::current().showing()) return {};
    const engine::Scene& scene = *sp;
    std::vector<Hit> hits;
    build_hits(scene, hits);
    std::vector<Entry> found;
    for (const Hit& h : hits) {
        engine::GameObject* b = h.button;
        // Several hits can lead to the same button, which is listed once.
        if (!b || std::any_of(found.begin(), found.end(), [&](const Entry& e) { return e.button == b; })) continue;
        auto* btn = b->get_component<engine::Button>();
        if (!btn || (!dimmed_too && !btn->interactable)) continue;
        const glm::vec2 c = centre(engine::ui_rect(b));
        if (c.x < 0.f || c.x > engine::Canvas::WIDTH || c.y < 0.f || c.y > engine::Canvas::HEIGHT) continue;
        // The centre must be free of the house ad and must route back to this very button; one
        // covered there by something else is left out.
        if (house_ads::at(c, engine) != house_ads::Part::none || route_press(scene, hits, c).button != b) continue;
        found.push_back({b, c});
    }
    return found;
}

std::vector<engine::GameObject*> reading_order(std::vector<Entry> found) {
    // Rows: from the top (y up), a button whose centre is within a row's reach of the row's first
    // joins it; then each row from the left.
    constexpr float ROW_REACH = 48.f;
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) { return a.c.y > b.c.y; });
    std::vector<engine::GameObject*> order;
    // Distance is measured from the row's first button, not its neighbour: with centres at y 900,
    // 870 and 840, 870 joins 900 (30 apart), but 840 is 60 away and starts a new row.
    for (std::size_t i = 0; i < found.size();) {
        std::size_t j = i + 1;
        while (j < found.size() && found[i].c.y - found[j].c.y <= ROW_REACH) ++j;
        // Stable, so buttons with the same x keep their order from the top.
        std::stable_sort(found.begin() + long(i), found.begin() + long(j),
                         [](const Entry& a, const Entry& b) { return a.c.x < b.c.x; });
        for (std::size_t k = i; k < j; ++k) order.push_back(found[k].button);
        i = j;
    }
    return order;
}

}  // namespace

std::vector<engine::GameObject*> focus_order(engine::Engine& engine) {
    std::vector<Entry> found = reached(engine, false);
    auto* hud = ui::hud_manager::instance();
    const engine::GameObject* panel = hud ? hud->open_panel() : nullptr;
    // An open panel keeps the focus, unless a card over it has the screen.
    if (panel && std::any_of(found.begin(), found.end(), [&](const Entry& e) { return within(e.button, panel); }))
        std::erase_if(found, [&](const Entry& e) { return !within(e.button, panel); });
    return reading_order(std::move(found));
}

std::vector<engine::GameObject*> reachable_buttons(engine::Engine& engine) {
    return reading_order(reached(engine, true));
}

void Focus::set(engine::GameObject* button) {
    focused_ = button;
    page_ = true;
}

void Focus::move(engine::Engine& engine, int step) {
    const auto order = focus_order(engine);
    if (order.empty()) {
        focused_ = {};
        return;
    }
    const long n = long(order.size());
    auto at = std::find(order.begin(), order.end(), focused_.get());
    // With no focus, or one not in the order, start just outside the list: -1 + 1 lands on the
    // first, n - 1 on the last.
    long i = at == order.end() ? (step > 0 ? -1 : n) : long(at - order.begin());
    // A remainder can be negative in C++, hence the added n: from 0 back one among 5, -1 becomes
    // 4.
    i = ((i + step) % n + n) % n;
    focused_ = order[std::size_t(i)];
    // From here the stricter keyboard order decides whether the focus is kept.
    page_ = false;
}

engine::GameObject* Focus::current(engine::Engine& engine) {
    engine::GameObject* f = focused_.get();
    if (!f) return nullptr;
    // A focus put by set() is checked against the wider list, so a dimmed button keeps it.
    const auto order = page_ ? reachable_buttons(engine) : focus_order(engine);
    if (std::find(order.begin(), order.end(), f) == order.end()) {
        focused_ = {};
        return nullptr;
    }
    return f;
}

bool Focus::clear() {
    const bool had = focused_.get() != nullptr;
    focused_ = {};
    return had;
}

bool Focus::press(engine::Engine& engine, Pointer& pointer) {
    // Checked again at the press, so a button covered since the last move isn't pressed.
    engine::GameObject* f = current(engine);
    if (!f) return false;
    pointer.press(centre(engine::ui_rect(f)));
    return true;
}

}  // namespace driver
