// hud_manager: the HUD component itself: its element lookups and its lifecycle. Its other parts
// are files of their own: number_format.cpp (stringify), hud_refresh.cpp (the frame refresh),
// hud_menus.cpp (load and upgrade menus), hud_challenge.cpp (challenge menu, countdown, result
// card), hud_toasts.cpp (toasts, glows, tutorial); hud_text.h holds their shared text forms.
#include "ui/hud_parts.h"

namespace ui {

// --- lookups ---
// A missing element is reported once (the next frames look again and stay quiet) and its caller
// stops: a refresh for this frame, a press or a presentation call for this time. A missing parent
// has been reported already, so each lookup passes nullptr on.

void hud_manager::missing(const std::string& what) { engine::error_once(what, "HUD: {}", what); }

engine::GameObject* hud_manager::top(const char* name) const {
    engine::GameObject* o = scene().find(name);
    if (!o) missing(std::string("\"") + name + "\" is not an active element");
    return o;
}

engine::GameObject* hud_manager::child(engine::GameObject* parent, const char* name) {
    engine::GameObject* o = parent ? parent->find_child(name) : nullptr;
    if (parent && !o) missing("\"" + parent->name() + "\" has no child \"" + name + "\"");
    return o;
}

engine::GameObject* hud_manager::child(engine::GameObject* parent, int index) {
    engine::GameObject* o = parent ? parent->child(index) : nullptr;
    if (parent && !o) missing("\"" + parent->name() + "\" has no child " + std::to_string(index));
    return o;
}

template <typename C>
C* hud_manager::element(engine::GameObject* o, const char* what) {
    C* c = o ? o->get_component<C>() : nullptr;
    if (o && !c) missing("\"" + o->name() + "\" is not " + what);
    return c;
}

engine::TextLabel* hud_manager::text(engine::GameObject* o) { return element<engine::TextLabel>(o, "a text"); }
engine::Image* hud_manager::image(engine::GameObject* o) { return element<engine::Image>(o, "an image"); }
engine::Button* hud_manager::button(engine::GameObject* o) { return element<engine::Button>(o, "a button"); }

engine::GameObject* hud_manager::panel(const engine::ObjectRef& ref, const char* field) const {
    engine::GameObject* o = ref.get();
    if (!o) missing(std::string("the panel ") + field + " is not set");
    return o;
}

// --- lifecycle ---

void hud_manager::on_created() {
    register_instance(this);
    // What the rules say, shown; the game manager is made before the HUD.
    if (auto* gm = game_manager::instance()) {
        engine::follow(*this, *gm, &game_manager::cash_added, [this](float v) { toast_coins(v); });
        engine::follow(*this, *gm, &game_manager::xp_added, [this](float v) {
            trigger_glow_xp();
            toast_xp(v);
        });
        engine::follow(*this, *gm, &game_manager::challenge_ended, [this](bool won) { show_challenge_end(won); });
    }
}

void hud_manager::on_start() {
    // The interstitial in front of a challenge begins it when it closes.
    if (auto* ads = services::AdsManager::Instance())
        engine::follow(*this, *ads, &services::AdsManager::challenge_interstitial_closed,
                       [this] { challenge_start_callback(false); });
    if (auto* sm = scene::scene_manager::instance())
        engine::follow(*this, *sm, &scene::scene_manager::coin_arrived, [this] { trigger_glow_coin(); });
    repeat_every(0.01, [this] { strobeText(); });
    if (did_tutorial) {
        if (auto* t = scene().find("tutorial")) t->set_active(false);
    } else {
        start_routine(tutorial());
    }
}

std::string hud_manager::bind_elements() {
    std::string missing =
        elements_.find(scene(), game_menu.get(), load_menu.get(), upgrades_menu.get(), challenge_menu.get());
    elements_bound_ = missing.empty();
    return missing;
}

void hud_manager::on_update() {
    if (!elements_bound_) {
        missing("the HUD's elements were never handed over (content::build_game_scene does it)");
        return;
    }
    // A refresh that stops at a missing element stops the ones after it too.
    update_game_canvas() && update_load_canvas() && update_upgrades_canvas() && update_challenge_canvas();
    sound_cues();
}

void hud_manager::write_fields(nlohmann::json& out) const { services::dump_fields(FIELDS, *this, out); }

}  // namespace ui
