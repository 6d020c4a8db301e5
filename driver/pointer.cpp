#include "driver/pointer.h"
#include <algorithm>
#include "driver/house_ads.h"
#include "engine/log.h"
#include "engine/ui.h"
#include "ui/hit_margin.h"
#include "ui/hud_manager.h"
#include "ui/scene_names.h"
#include "ui/settings_manager.h"

namespace driver {
namespace {

// The nearest button at or above the element, if any.
engine::GameObject* button_of(engine::GameObject* o) {
    for (; o; o = o->parent())
        if (o->get_component<engine::Button>()) return o;
    return nullptr;
}

std::string quoted(const engine::GameObject& o) {
    std::string q = "\"";
    q += engine::full_path(o);
    q += '"';
    return q;
}

}  // namespace

namespace {

// What of the draw list stays while nothing of the UI is created, reparented, shown or hidden (its
// generation, which changes elsewhere in the scene leave alone) and no canvas changes: the elements
// in order, each with the parts a press asks for and the place of its parent in the list. Kept
// between presses and frames, so that a press lays out the rectangles and reads the live state
// (texts, margins) and no more.
struct Bone {
    engine::GameObject* o;
    const engine::RectLayout* layout;
    engine::Image* image;
    engine::GameObject* button;  // the button it is a face of, if any (button_of)
    const engine::TextLabel* text;
    const ui::hit_margin* margin;  // only with a button and an image of its own
    int parent;                    // in the list; -1: lays out alone (a canvas, or no parent)
};

struct Skeleton {
    std::uint64_t serial = 0, generation = 0;
    std::vector<std::pair<const engine::Canvas*, std::pair<int, bool>>> canvases;  // order, culled
    std::vector<Bone> bones;

    bool current(const engine::Scene& scene) const {
        if (serial != scene.serial() || generation != engine::GameObject::ui_generation()) return false;
        for (auto& [c, was] : canvases)
            if (c->order != was.first || c->culled != was.second) return false;
        return true;
    }

    void build(const engine::Scene& scene) {
        thread_local std::vector<engine::GameObject*> drawn;
        engine::ui_draw_list(scene, drawn);
        bones.clear();
        canvases.clear();
        for (auto* root : scene.objects())
            if (auto* c = root->parent() ? nullptr : root->get_component<engine::Canvas>())
                canvases.push_back({c, {c->order, c->culled}});
        // Each parent is in the list before its children, and the parents on the way down are a stack.
        thread_local std::vector<int> open;
        open.clear();
        for (engine::GameObject* o : drawn) {
            while (!open.empty() && drawn[std::size_t(open.back())] != o->parent()) open.pop_back();
            const bool alone = o->get_component<engine::Canvas>() || !o->parent();
            auto* image = o->get_component<engine::Image>();
            const bool own_button = o->get_component<engine::Button>() != nullptr;
            bones.push_back({o, o->get_component<engine::RectLayout>(), image, button_of(o),
                             o->get_component<engine::TextLabel>(),
                             own_button && image ? o->get_component<ui::hit_margin>() : nullptr,
                             alone ? -1 : open.empty() ? -2 : open.back()});
            open.push_back(int(bones.size() - 1));
        }
        serial = scene.serial();
        generation = engine::GameObject::ui_generation();
    }
};

}  // namespace

void build_hits(const engine::Scene& scene, std::vector<Hit>& out) {
    engine::GameObject* tap_area = scene.find(names::TAP_AREA);
    // Kept for its storage: a press allocates nothing.
    thread_local Skeleton skeleton;
    thread_local std::vector<engine::UiRect> rects;
    if (!skeleton.current(scene)) skeleton.build(scene);
    const std::vector<Bone>& bones = skeleton.bones;
    // Each rectangle as ui_rect gives it, each parent laid out once.
    rects.clear();
    for (const Bone& b : bones)
        rects.push_back(b.parent >= 0   ? engine::layout_in(b.layout, rects[std::size_t(b.parent)])
                        : b.parent == -1 ? engine::layout_in(b.layout, engine::UiRect{})
                                         : engine::ui_rect(b.o));
    out.clear();
    for (std::size_t i = bones.size(); i-- > 0;) {
        const Bone& b = bones[i];
        if (b.o == tap_area) continue;
        // The element takes the press only where it draws something (the shape of its picture, as
        // far as it is filled), and only if it is a button or blocks the pointer. What a button
        // holds (its label's backing, its icon, its fill, its badge) is the button's own face.
        if (!b.image || (!b.button && !b.image->blocks_pointer)) continue;
        out.push_back({b.o, b.image, rects[i], b.button});
    }
    const std::size_t faces = out.size();
    for (std::size_t i = 0; i < bones.size(); ++i) {
        if (const engine::TextLabel* t = bones[i].text; t && t->enabled_flag && t->color.a > 0.f && !t->text.empty())
            out.push_back({bones[i].o, nullptr, rects[i], nullptr, Hit::Kind::text});
    }
    // A margin only round a button the player sees: one that a press at its centre reaches.
    for (std::size_t i = 0; i < bones.size(); ++i) {
        const Bone& b = bones[i];
        if (!b.margin || !engine::draws(*b.image)) continue;
        const engine::UiRect r = rects[i];
        const glm::vec2 c{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
        const Hit* top = nullptr;
        for (std::size_t j = 0; j < faces && !top; ++j)
            if (engine::on_image(out[j].rect, *out[j].image, c)) top = &out[j];
        if (!top || top->button != b.o) continue;
        out.push_back({b.o, b.image, r, b.o, Hit::Kind::margin, std::clamp(b.margin->units, 0.f, ui::hit_margin::MOST)});
    }
}

PressTarget route_press(const engine::Scene& scene, const std::vector<Hit>& hits, glm::vec2 p) {
    PressTarget t;
    for (const Hit& h : hits) {
        if (h.kind != Hit::Kind::face || !engine::on_image(h.rect, *h.image, p)) continue;
        t.element = h.element;
        t.button = h.button;
        return t;
    }
    engine::GameObject* tap_area = scene.find(names::TAP_AREA);
    t.tap = tap_area && tap_area->active_in_hierarchy() && engine::ui_rect(tap_area).contains(p.x, p.y);
    if (!t.tap || p.x < 0.f || p.y < 0.f || p.x > engine::Canvas::WIDTH || p.y > engine::Canvas::HEIGHT) return t;
    // Bare screen: a text there keeps it a tap; else the nearest margin that holds it takes it.
    const Hit* nearest = nullptr;
    float best = 0.f;
    for (const Hit& h : hits) {
        if (h.kind == Hit::Kind::text && h.rect.contains(p.x, p.y)) return t;
        if (h.kind != Hit::Kind::margin) continue;
        const float dx = std::max({h.rect.x - p.x, 0.f, p.x - (h.rect.x + h.rect.w)});
        const float dy = std::max({h.rect.y - p.y, 0.f, p.y - (h.rect.y + h.rect.h)});
        const float d = std::max(dx, dy);
        if (d > h.margin || (nearest && d >= best)) continue;
        nearest = &h;
        best = d;
    }
    if (nearest) {
        t.tap = false;
        t.element = nearest->element;
        t.button = nearest->button;
    }
    return t;
}

PressTarget route_press(const engine::Scene& scene, glm::vec2 p) {
    thread_local std::vector<Hit> hits;
    build_hits(scene, hits);
    return route_press(scene, hits, p);
}

PressTarget Pointer::route(const engine::Scene& scene, glm::vec2 p) {
    // Within a frame the hits stand until a button acts or the UI itself changes.
    const std::int64_t frame = engine_.time().frame;
    const std::uint64_t generation = engine::GameObject::ui_generation();
    if (!hits_valid_ || hits_scene_ != scene.serial() || hits_frame_ != frame || hits_generation_ != generation) {
        build_hits(scene, hits_);
        hits_valid_ = true;
        hits_scene_ = scene.serial();
        hits_frame_ = frame;
        hits_generation_ = generation;
    }
    return route_press(scene, hits_, p);
}

// Only a press on a button (or the ad's close button) takes over what is held: a tap with one
// finger leaves the button another one holds.
void Pointer::down(glm::vec2 p, std::int64_t id) {
    auto hold = [&](engine::GameObject* button, bool ad_close) {
        held_ = button;
        held_ad_close_ = ad_close;
        held_id_ = id;
    };
    switch (house_ads::at(p, engine_)) {
        case house_ads::Part::close: hold(nullptr, true); return;
        case house_ads::Part::screen:
        case house_ads::Part::banner: return;
        case house_ads::Part::none: break;
    }
    engine::Scene* s = engine_.scene();
    if (!s) return;
    auto t = route(*s, p);
    if (t.tap) {
        press_tap_control();
        tap_pressed(id);
    } else if (t.button) {
        hold(t.button, false);
    }
}

bool Pointer::up(glm::vec2 p, std::int64_t id) {
    auto_tap_.released(id);
    if (id != held_id_) return false;
    engine::GameObject* b = held_.get();
    const bool ad_close = held_ad_close_;
    held_ = {};
    held_ad_close_ = false;
    if (ad_close) {
        // The ad may have gone meanwhile (the script's own `ad` action, say).
        if (house_ads::at(p, engine_) != house_ads::Part::close) return false;
        services::AdClient::current().report(services::AdReport::close);
        acted();
        return true;
    }
    engine::Scene* s = engine_.scene();
    if (!b || !s || house_ads::at(p, engine_) != house_ads::Part::none) return false;
    // A press counts where it ends on the button it began on.
    if (route(*s, p).button != b) return false;
    auto* btn = b->get_component<engine::Button>();
    if (!btn || !btn->press()) return false;
    acted();
    return true;
}

bool Pointer::press(glm::vec2 p) {
    down(p, MOUSE);
    return up(p, MOUSE);
}

std::string Pointer::describe(glm::vec2 p) const {
    switch (house_ads::at(p, engine_)) {
        case house_ads::Part::close: return "the ad's close button";
        case house_ads::Part::screen: return "the ad on screen";
        case house_ads::Part::banner: return "the banner ad";
        case house_ads::Part::none: break;
    }
    engine::Scene* s = engine_.scene();
    if (!s) return "nothing";
    auto t = route_press(*s, p);
    if (t.tap) return "the tap control";
    if (t.button) return quoted(*t.button);
    if (t.element) return quoted(*t.element);
    return "nothing";
}

bool Pointer::click(const std::string& path) {
    engine::Scene* s = engine_.scene();
    engine::GameObject* o = s ? engine::find_path(*s, path) : nullptr;
    if (!o) {
        engine::log_warn("DRIVER: click on \"{}\" found nothing", path);
        return false;
    }
    if (!o->active_in_hierarchy() || !engine::is_ui_element(o)) {
        engine::log_warn("DRIVER: click on \"{}\": it is hidden", path);
        return false;
    }
    const engine::UiRect r = engine::ui_rect(o);
    const glm::vec2 centre{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    if (centre.x < 0.f || centre.x > engine::Canvas::WIDTH || centre.y < 0.f || centre.y > engine::Canvas::HEIGHT) {
        engine::log_warn("DRIVER: click on \"{}\": it is off the screen", path);
        return false;
    }
    auto* button = o->get_component<engine::Button>();
    const bool tap_target = o->name() == names::TAP_AREA;
    bool reaches = false;
    if (house_ads::at(centre, engine_) == house_ads::Part::none) {
        auto t = route(*s, centre);
        reaches = tap_target ? t.tap : t.button == o;
    }
    if (!button) engine::log_warn("DRIVER: click on \"{}\" found no button", path);
    else if (!reaches)
        engine::log_warn("DRIVER: click on \"{}\": {} covers it and takes the press", path, describe(centre));
    const bool acted = press(centre);
    if (button && reaches && !tap_target && !acted)
        engine::log_warn("DRIVER: click on \"{}\": the button is not interactable", path);
    return button && reaches && (acted || tap_target);
}

std::optional<glm::vec2> Pointer::tap_point() {
    engine::Scene* s = engine_.scene();
    engine::GameObject* area = s ? s->find(names::TAP_AREA) : nullptr;
    // A full-screen ad leaves nothing of it to be seen.
    if (!area || services::AdClient::current().showing()) return std::nullopt;
    auto visible = [&](glm::vec2 p) {
        return house_ads::at(p, engine_) == house_ads::Part::none && route(*s, p).tap;
    };
    if (tap_point_ && visible(*tap_point_)) return tap_point_;
    // Rows from the middle of the tap area outwards, each from its middle outwards: the first
    // point where nothing stands over it.
    const engine::UiRect r = engine::ui_rect(area);
    constexpr float STEP = 40.f;
    const glm::vec2 mid{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    const int rows = int(r.h / 2.f / STEP), cols = int(r.w / 2.f / STEP);
    for (int j = 0; j <= rows; ++j)
        for (int sy : {1, -1})
            for (int i = 0; i <= cols; ++i)
                for (int sx : {1, -1}) {
                    glm::vec2 p{mid.x + float(sx * i) * STEP, mid.y + float(sy * j) * STEP};
                    if (!visible(p)) continue;
                    tap_point_ = p;
                    return p;
                }
    return std::nullopt;
}

bool Pointer::tap_if_seen() { return tap_point() && tap(1); }

bool Pointer::tap(int count) {
    auto p = tap_point();
    if (!p) {
        engine::Scene* s = engine_.scene();
        if (s && s->find(names::TAP_AREA)) engine::log_warn("DRIVER: tap, but nothing of the tap control can be seen");
        else engine::log_warn("DRIVER: tap with no tap control on screen");
        return false;
    }
    // tap_point has just routed a press at p to the tap control: the first press goes down on it
    // without being routed a second time (the bots' every tap); a press may change what stands
    // there, so the others are routed as usual.
    press_tap_control();
    tap_pressed(MOUSE);
    up(*p, MOUSE);
    for (int i = 1; i < count; ++i) press(*p);
    return true;
}

void Pointer::press_tap_control() {
    if (auto* control = engine_.scene()->find(names::TAP_AREA)->get_component<engine::Button>(); control && control->press())
        acted();
}

namespace {
services::AutoTapMode auto_tap_mode() {
    auto* s = ui::settings_manager::instance();
    return s ? s->auto_tap : services::AutoTapMode::off;
}
}  // namespace

void Pointer::tap_pressed(std::int64_t id) {
    const services::AutoTapMode mode = auto_tap_mode();
    const bool was = auto_tap_.running();
    auto_tap_.pressed(id, mode);
    // A switch's press has no hand on the screen to say it: the toast does.
    if (mode == services::AutoTapMode::on_off && was != auto_tap_.running())
        if (auto* hud = ui::hud_manager::instance()) hud->toast(auto_tap_.running() ? "auto-tap on" : "auto-tap off");
}

bool Pointer::tap_key_down() {
    auto p = tap_point();
    if (!p) return false;
    press_tap_control();
    tap_pressed(KEYS);
    return true;
}

void Pointer::tap_key_up() { auto_tap_.released(KEYS); }

void Pointer::auto_taps(double dt) {
    const services::AutoTapMode mode = auto_tap_mode();
    if (mode == services::AutoTapMode::off && !auto_tap_.running()) return;
    auto* s = ui::settings_manager::instance();
    auto* hud = ui::hud_manager::instance();
    // A card or a dialog over the tap control leaves no point of it to be seen.
    const bool waiting = services::AdClient::current().showing() || (hud && hud->panel_open()) || !tap_point();
    const int rate = s ? s->auto_tap_rate : services::pref_decl(services::Pref::auto_tap_rate).default_value;
    for (int n = auto_tap_.due(dt, mode, rate, waiting); n > 0; --n) press_tap_control();
}

}  // namespace driver
