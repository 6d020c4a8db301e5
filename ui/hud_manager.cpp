#include "ui/hud_manager.h"
#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include "core/game_manager.h"
#include "core/incremental_logic.h"
#include "core/tap_manager.h"
#include "core/upgrades_manager.h"
#include "engine/easing.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "services/ads_manager.h"
#include "scene/scene_manager.h"
#include "services/analytics.h"
#include "services/save_package.h"

namespace ui {

using core::game_manager;
using core::incremental_logic;
using core::tap_manager;
using core::upgrades_manager;

namespace {

// A missing element stops this frame's refresh; the next frame tries again.
struct missing_element : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string whole(float v) { return std::to_string(static_cast<long long>(std::nearbyint(v))); }

std::string shortest(float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string fixed2(float v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2f", double(v));
    return buf;
}

}  // namespace

// --- lookups ---

engine::GameObject& hud_manager::top(const char* name) const {
    engine::GameObject* o = scene().find(name);
    if (!o) throw missing_element(std::string("\"") + name + "\" is not an active element");
    return *o;
}

engine::GameObject& hud_manager::child(engine::GameObject& parent, const char* name) {
    engine::GameObject* o = parent.find_child(name);
    if (!o) throw missing_element("\"" + parent.name() + "\" has no child \"" + name + "\"");
    return *o;
}

engine::GameObject& hud_manager::child(engine::GameObject& parent, int index) {
    engine::GameObject* o = parent.child(index);
    if (!o) throw missing_element("\"" + parent.name() + "\" has no child " + std::to_string(index));
    return *o;
}

engine::TextLabel& hud_manager::text(engine::GameObject& o) {
    auto* t = o.get_component<engine::TextLabel>();
    if (!t) throw missing_element("\"" + o.name() + "\" is not a text");
    return *t;
}

engine::Image& hud_manager::image(engine::GameObject& o) {
    auto* t = o.get_component<engine::Image>();
    if (!t) throw missing_element("\"" + o.name() + "\" is not an image");
    return *t;
}

engine::Button& hud_manager::button(engine::GameObject& o) {
    auto* t = o.get_component<engine::Button>();
    if (!t) throw missing_element("\"" + o.name() + "\" is not a button");
    return *t;
}

engine::GameObject& hud_manager::panel(const engine::ObjectRef& ref, const char* field) const {
    engine::GameObject* o = ref.get();
    if (!o) throw missing_element(std::string("the panel ") + field + " is not set");
    return *o;
}

// --- lifecycle ---

void hud_manager::on_start() {
    repeat_every(0.01, [this] {
        try {
            strobeText();
        } catch (const missing_element&) {
            // reported by the frame refresh
        }
    });
    if (did_tutorial) {
        if (auto* t = scene().find("tutorial")) t->set_active(false);
    } else {
        start_routine(tutorial());
    }
}

void hud_manager::on_update() {
    try {
        update_game_canvas();
        update_load_canvas();
        update_upgrades_canvas();
        update_challenge_canvas();
    } catch (const missing_element& e) {
        engine::error_once(e.what(), "HUD: {}", e.what());
    }
}

void hud_manager::write_fields(nlohmann::json& out) const {
    out["challenge_was_success"] = challenge_was_success;
    out["hud_cash"] = hud_cash;
    out["challenge_mode_lock"] = challenge_mode_lock;
    out["rest_color"] = rest_color;
    out["did_tutorial"] = did_tutorial;
}

// --- number format ---

std::string hud_manager::stringify(float value) {
    struct Row {
        float threshold, divisor;
        const char* suffix;
        float scale;
    };
    static const Row rows[] = {
        {1000000000.f, 100000000.f, "C", 10.f}, {100000000.f, 100000000.f, "C", 100.f},
        {10000000.f, 1000000.f, "B", 10.f},     {1000000.f, 1000000.f, "B", 100.f},
        {100000.f, 10000.f, "AA", 10.f},        {10000.f, 10000.f, "AA", 100.f},
        {1000.f, 1000.f, "A", 100.f},
    };
    for (const Row& r : rows) {
        if (value >= r.threshold) {
            float q = value / r.divisor;
            float w = std::floor(q);
            float d = std::floor((q - w) * r.scale);
            return std::to_string(static_cast<long long>(w)) + r.suffix + std::to_string(static_cast<long long>(d));
        }
    }
    return std::to_string(static_cast<long long>(std::floor(value)));
}

// --- main HUD ---

void hud_manager::update_cash() {
    const float dt = delta_time();
    const float cash = game_manager::instance->current_cash;
    if (hud_cash < cash) hud_cash += std::max((cash - hud_cash) * dt * 3.f, 0.35f);
    hud_cash = std::min(hud_cash, cash);
}

void hud_manager::update_game_canvas() {
    auto* gm = game_manager::instance;
    auto* il = incremental_logic::instance;
    if (!gm || !il) throw missing_element("game_manager or incremental_logic is not in the scene");
    const float dt = delta_time();

    auto& reps_value = text(child(top("reps.text"), "value"));
    reps_value.text = std::to_string(gm->reps_count) + "/" + std::to_string(il->reps_per_set) + " reps";

    auto& counter = top("counter.bar");
    int level = static_cast<int>(std::floor(gm->current_level));
    auto& level_obj = child(counter, "level");
    text(child(level_obj, "text")).text = "lv." + std::to_string(level);
    image(child(level_obj, "fill")).fill = gm->current_level - float(level);

    update_cash();
    text(child(child(counter, "rings"), "text")).text = stringify(hud_cash);
    text(child(child(counter, "gems"), "text")).text = shortest(gm->current_gems);

    auto& stamina = top("stamina.bar");
    auto& stamina_value = text(child(stamina, "value"));
    auto& stamina_fill = image(child(stamina, "fill"));
    stamina_value.text = whole(gm->current_stamina);
    stamina_fill.fill = gm->current_stamina / il->get_stamina_max(il->lvl_stamina);
    stamina_fill.color = gm->stamina_critical ? RED : GREEN;

    rest_color = std::clamp(gm->resting ? rest_color + dt * 2.f : rest_color - dt * 3.f, 0.f, 1.f);
    text(top("resting.txt")).color = {0.f, rest_color, 0.f, rest_color};

    image(child(top("rage.bar"), "fill")).fill = gm->get_rage_percentage();

    text(top("boost.text")).text = gm->boost_mode ? "locked in" : "";
    text(top("rage.text")).text = gm->rage_mode ? "berserk" : "";

    auto& gold_fill = image(child(top("gold.button"), "fill"));
    gold_fill.fill = gm->gold_counter;
    gold_fill.color = gm->gold_counter < 1.f ? DIMMED : WHITE;

    if (gm->gold_mode) {
        reps_value.text = "";
        stamina_fill.fill = gm->gold_counter;
        stamina_fill.color = YELLOW;
        stamina_value.text = "";
    }

    auto& challenge_reps = text(top("challenge.reps.text"));
    auto& challenge_bar = top("challenge.bar");
    if (!gm->challenge_mode) {
        challenge_reps.text = "";
        image(child(challenge_bar, "fill")).fill = 0.f;
        text(child(challenge_bar, "value")).text = "";
        return;
    }
    if (challenge_mode_lock) challenge_reps.text = "READY";
    else if (gm->challenge_reps == 0) challenge_reps.text = "GO!";
    else challenge_reps.text = std::to_string(gm->challenge_reps);
    image(child(challenge_bar, "fill")).fill = gm->challenge_timer / 30.f;
    reps_value.text = fixed2(gm->challenge_timer) + " s";
}

void hud_manager::strobeText() {
    auto& t = text(top("boost.text"));
    t.enabled_flag = !t.enabled_flag;
}

// --- load and upgrade menus ---

void hud_manager::update_load_canvas() {
    auto* il = incremental_logic::instance;
    const int c = il->current_load_level;
    auto& lp = child(panel(load_menu, "load_menu"), "load.panel");
    text(child(lp, "value")).text = load_stack_desc.at(std::size_t(std::clamp(c, 0, 11)));
    button(child(lp, "button.minus")).interactable = c != 0;
    button(child(lp, "button.plus")).interactable = c != int(load_stack_desc.size()) - 1;
}

void hud_manager::update_upgrades_canvas() {
    auto* gm = game_manager::instance;
    auto* il = incremental_logic::instance;
    auto* um = upgrades_manager::instance;
    if (!um) throw missing_element("upgrades_manager is not in the scene");
    const float m = gm->current_cash;
    auto& list = child(panel(upgrades_menu, "upgrades_menu"), "upgrades.list");
    static const char* titles[] = {
        "", "POWER LV.", "STAMINA LV.", "STAMINA RECOVERY LV.", "LOCK IN MULTIPLIER LV.", "LOCK IN PROBABILITY LV."};
    const int levels[] = {
        0, il->lvl_power, il->lvl_stamina, il->lvl_stamina_reg, il->lvl_boost_mult, il->lvl_boost_prob};
    bool any_affordable = false;
    for (int r = 1; r <= 5; ++r) {
        const int l = levels[r];
        auto& row = child(list, r);
        text(child(row, "title.txt")).text = titles[r] + std::to_string(l + 1);
        auto cur = um->getCostValue(r, l);
        auto next = um->getCostValue(r, l + 1);
        std::string deets;
        if (r <= 3) deets = whole(cur.value) + " -> " + whole(next.value);
        else if (r == 4) deets = fixed2(cur.value) + "x -> " + fixed2(next.value) + "x";
        else deets = whole(cur.value * 100.f) + "% -> " + whole(next.value * 100.f) + "%";
        text(child(row, "deets.txt")).text = deets;
        text(child(row, "price.txt")).text = stringify(next.cost);
        bool affordable = m >= next.cost;
        button(child(row, "button")).interactable = affordable;
        any_affordable |= affordable;
    }
    auto& menus = child(panel(game_menu, "game_menu"), "menus");
    image(child(child(menus, "upgrade.button"), "dot")).color = any_affordable ? RED : TRANSPARENT;
    image(child(child(menus, "load.button"), "dot")).color =
        gm->challenges_completed > il->current_load_level ? RED : TRANSPARENT;
    const bool gated = gm->current_level < 4.f;
    child(list, 4).set_active(!gated);
    child(list, 5).set_active(!gated);
    text(child(list, "upgrade.notice")).text = gated ? "reach player level 4" : "";
}

void hud_manager::pressload(int plusminus) {
    auto* gm = game_manager::instance;
    auto* il = incremental_logic::instance;
    int& c = il->current_load_level;
    if (plusminus == -1) {
        c -= 1;
    } else if (plusminus == 1) {
        if (gm->challenges_completed > c) {
            services::Analytics::current().log_event("next_load", "load_level", double(c));
            c += 1;
        } else {
            toast("complete challenge first: " + load_stack_desc.at(std::size_t(std::clamp(c, 0, 11))));
        }
    }
    if (auto* s = engine::present<scene::scene_manager>("scene_manager")) s->swap_load(c);
    gm->reps_count = 0;
    services::request_save();
}

// The three menu panels stand over the same part of the screen: opening one closes the other two.
void hud_manager::close_panels_but(const engine::ObjectRef& keep) {
    for (const auto* ref : {&upgrades_menu, &load_menu, &challenge_menu})
        if (ref->get() != keep.get())
            if (auto* p = ref->get(); p && p->active_self()) p->set_active(false);
}

void hud_manager::load_menu_show(bool show) {
    auto& up = panel(upgrades_menu, "upgrades_menu");
    if (up.active_self()) up.set_active(false);
    if (show) close_panels_but(load_menu);
    panel(load_menu, "load_menu").set_active(show);
}

void hud_manager::press_upgrades_menu(bool show) {
    auto& lm = panel(load_menu, "load_menu");
    if (lm.active_self()) lm.set_active(false);
    if (show) close_panels_but(upgrades_menu);
    panel(upgrades_menu, "upgrades_menu").set_active(show);
}

void hud_manager::press_upgrade(int row) {
    auto* gm = game_manager::instance;
    auto* il = incremental_logic::instance;
    auto* um = upgrades_manager::instance;
    int* level = nullptr;
    switch (row) {
        case 1: level = &il->lvl_power; break;
        case 2: level = &il->lvl_stamina; break;
        case 3: level = &il->lvl_stamina_reg; break;
        case 4: level = &il->lvl_boost_mult; break;
        case 5: level = &il->lvl_boost_prob; break;
        default: return;
    }
    const float price = um->getCostValue(row, *level + 1).cost;
    // Only a purchase that was paid for raises the level: two presses in one frame, before the
    // button is refreshed, must not give the second level for free.
    const bool paid = price <= gm->current_cash;
    gm->spend_cash(price);
    if (paid) {
        *level += 1;
        services::request_save();
    }
}

void hud_manager::press_gold_button() {
    auto* gm = game_manager::instance;
    if (gm->gold_counter >= 1.f) gm->gold_mode_startend(true);
    else toast("gold rush is charging...");
}

// --- challenge menu, countdown and result screen ---

void hud_manager::update_challenge_canvas() {
    engine::GameObject* menu = challenge_menu.get();
    if (!menu || !menu->active_in_hierarchy()) return;
    const int c = incremental_logic::instance->current_load_level;
    text(child(*menu, "load.text")).text = load_stack_desc.at(std::size_t(std::clamp(c, 0, 11)));
}

void hud_manager::press_challenge_menu(bool open) {
    guarded([&] {
        const int c = incremental_logic::instance->current_load_level;
        // Only the highest unlocked load offers its challenge.
        if (game_manager::instance->challenges_completed > c) {
            toast("you already completed this challenge");
            return;
        }
        auto& menu = panel(challenge_menu, "challenge_menu");
        if (open) close_panels_but(challenge_menu);
        menu.set_active(open);
        if (c >= 0 && std::size_t(c) < load_icons.size())
            image(child(menu, "image")).picture = load_icons[std::size_t(c)];
        else engine::log_error("HUD: no load icon for load level {}", c);
    });
}

void hud_manager::press_challenge_start() {
    auto* ads = services::AdsManager::Instance();
    if (!ads) engine::warn_missing_once("AdsManager");
    // With an interstitial on screen the ad manager begins the challenge when it closes.
    if (!ads || !ads->ShowChallengeInterstitial()) challenge_start_callback(false);
}

void hud_manager::challenge_start_callback(bool) {
    auto* logic = incremental_logic::instance;
    services::Analytics::current().log_event("challenge_begin", "load_level", double(logic->current_load_level));
    press_challenge_menu(false);
    game_manager::instance->challenge_begin();
    start_routine(challenge_start_countdown());
}

engine::Routine hud_manager::challenge_start_countdown() {
    challenge_mode_lock = true;
    float t = 0.f;
    do {
        t += delta_time();
        co_await engine::next_frame();
    } while (t < COUNTDOWN_SECONDS);
    challenge_mode_lock = false;
}

void hud_manager::show_challenge_end(bool success) {
    guarded([&] {
        const float prize = incremental_logic::instance->get_set_reward_challenge();
        challenge_was_success = success;
        auto& screen = panel(challenge_end_screen, "challenge_end_screen");
        screen.set_active(true);
        auto& title = text(child(screen, "title.text"));
        auto& extra = text(child(screen, "extra.text"));
        auto& main_label = text(child(child(screen, "double.btn"), "text"));
        auto& second = child(screen, "no.btn");
        if (success) {
            title.text = "Challenge success";
            extra.text = "prize: " + stringify(prize);
            main_label.text = "double";
        } else {
            title.text = "Challenge fail";
            extra.text = "you can always try again";
            main_label.text = "OK";
        }
        second.set_active(success);
    });
}

void hud_manager::press_challenge_close(bool big_button) {
    guarded([&] {
        auto& screen = panel(challenge_end_screen, "challenge_end_screen");
        if (!big_button) {
            // "no.btn" only shows after a win; the prize of a lost challenge is never paid.
            if (challenge_was_success) game_manager::instance->challenge_end_screen_closed(false);
            screen.set_active(false);
            return;
        }
        if (!challenge_was_success) {
            screen.set_active(false);
            return;
        }
        auto* ads = services::AdsManager::Instance();
        if (!ads) engine::warn_missing_once("AdsManager");
        // The prize follows the video's reward; without a video the screen stays as it is.
        if (ads && ads->ShowRewarded(services::AdsManager::DOUBLE_PLACEMENT)) screen.set_active(false);
    });
}

// --- toasts, glows, tutorial ---

void hud_manager::toast(const std::string& message) {
    engine::GameObject* p = toast_menu.get();
    if (!p) {
        engine::log_error("HUD: the toast panel is not set");
        return;
    }
    auto labels = p->get_components_in_children<engine::TextLabel>(true);
    if (!labels.empty()) labels.front()->text = message;
    start_routine(animate_toast());
}

engine::Routine hud_manager::animate_toast() {
    engine::ObjectRef ref = toast_menu;
    if (!ref) co_return;
    ref->set_active(true);
    float t = 0.f;
    const float drop = 0.3f;
    do {
        t += delta_time();
        float y = engine::ease_out_bounce(0.f, -185.f, std::min(t / drop, 1.f));
        if (auto* p = ref.get())
            if (auto* r = p->get_component<engine::RectLayout>()) r->position = {0.f, y};
        co_await engine::next_frame();
    } while (t < drop);
    co_await engine::wait_seconds(2.0);
    if (auto* p = ref.get()) p->set_active(false);
}

// The presentation entry points are called from the game's own steps: a missing element is
// logged, never thrown into the caller.
template <typename F>
void hud_manager::guarded(F&& f) {
    try {
        f();
    } catch (const missing_element& e) {
        engine::log_error("HUD: {}", e.what());
    }
}

void hud_manager::toast_xp(float amount) {
    guarded([&] {
        auto& t = child(child(top("counter.bar"), "level"), "toast");
        text(t).text = "+" + stringify(amount);
        start_routine(toast_tiny_text(&t));
    });
}

void hud_manager::toast_coins(float amount) {
    guarded([&] {
        auto& t = child(child(top("counter.bar"), "rings"), "toast");
        text(t).text = "+" + stringify(amount);
        start_routine(toast_tiny_text(&t));
    });
}

engine::Routine hud_manager::toast_tiny_text(engine::ObjectRef target) {
    auto label = [&]() -> engine::TextLabel* {
        auto* o = target.get();
        return o ? o->get_component<engine::TextLabel>() : nullptr;
    };
    if (auto* l = label()) l->color = WHITE;
    co_await engine::wait_seconds(0.75);
    float t = 0.f;
    while (t < 0.5f) {
        t += delta_time();
        if (auto* l = label()) l->color = {1.f, 1.f, 1.f, 1.f - t / 0.5f};
        co_await engine::next_frame();
    }
    if (auto* l = label()) l->color = TRANSPARENT;
}

void hud_manager::trigger_glow_xp() {
    guarded([&] {
        auto& fill = child(child(top("counter.bar"), "level"), "fill");
        start_routine(glow_ui_image_co(&fill, 1.f));
    });
}

void hud_manager::trigger_glow_coin() {
    guarded([&] {
        auto& glow = child(child(top("counter.bar"), "rings"), "glow");
        if (coin_glow) {
            image(glow).color = TRANSPARENT;
            stop_routine(coin_glow);
        }
        coin_glow = start_routine(glow_ui_image_co(&glow, 0.2f));
    });
}

engine::Routine hud_manager::glow_ui_image_co(engine::ObjectRef target, float duration) {
    auto img = [&]() -> engine::Image* {
        auto* o = target.get();
        return o ? o->get_component<engine::Image>() : nullptr;
    };
    if (!img()) co_return;
    const engine::Color c0 = img()->color;
    float t = 0.f;
    while (t < duration) {
        float k = std::clamp(t / duration, 0.f, 1.f);
        if (auto* i = img()) i->color = WHITE + (c0 - WHITE) * k;
        t += delta_time();
        co_await engine::next_frame();
    }
    if (auto* i = img()) i->color = c0;
}

engine::Routine hud_manager::tutorial() {
    engine::GameObject* tut = scene().find("tutorial");
    if (!tut) {
        engine::log_error("HUD: \"tutorial\" is not an active element");
        co_return;
    }
    engine::ObjectRef tut_ref = tut;
    engine::ObjectRef value = tut->find_child("value");
    engine::ObjectRef picture = tut->find_child("image");
    int count = 0;
    static const char* prompts[] = {"TAP..", "TAP TAP..", "TAP TAP TAP.."};
    for (;;) {
        if (tap_manager::instance && tap_manager::instance->get_click_speed() >= 1.f) {
            did_tutorial = true;
            if (auto* t = tut_ref.get()) t->set_active(false);
            co_return;
        }
        co_await engine::wait_seconds(0.33);
        if (auto* p = picture.get()) p->set_active(false);
        co_await engine::wait_seconds(0.33);
        if (auto* p = picture.get()) p->set_active(true);
        count = (count + 1) % 3;
        if (auto* v = value.get())
            if (auto* l = v->get_component<engine::TextLabel>()) l->text = prompts[count];
    }
}

}  // namespace ui
