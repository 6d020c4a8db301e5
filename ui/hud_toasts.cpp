// hud_manager: toasts, the rising "+N", the counters' glows and the tutorial.
#include "ui/hud_parts.h"

namespace ui {

// --- toasts, glows, tutorial ---

void hud_manager::toast(const std::string& message) {
    engine::GameObject* p = toast_menu.get();
    // The message goes to the panel's first label; a panel without one still drops in with the
    // text it has.
    if (!p) {
        missing("the toast panel is not set");
        return;
    }
    auto labels = p->get_components_in_children<engine::TextLabel>(true);
    if (!labels.empty()) labels.front()->text = message;
    // The panel is the newest toast's: the one before it no longer hides it.
    if (toast_routine) stop_routine(toast_routine);
    toast_routine = start_routine(animate_toast());
}

engine::Routine hud_manager::animate_toast() {
    // A reference of its own, asked again after each wait, since the panel may be destroyed while
    // the toast stands.
    engine::ObjectRef ref = toast_menu;
    if (!ref) co_return;
    ref->set_active(true);
    float t = 0.f;
    const float drop = 0.3f;
    // Reduced motion: it stands where the drop would have ended, for as long.
    const bool still = settings_manager::motion_reduced();
    // The time advances before the position is set, so the last pass has t at or past the drop
    // time. Capped at 1, it places the panel exactly at the end of the drop, even if one long
    // frame covers it all.
    do {
        t += delta_time();
        float y = still ? -185.f : engine::ease_out_bounce(0.f, -185.f, std::min(t / drop, 1.f));
        if (auto* p = ref.get())
            if (auto* r = p->get_component<engine::RectLayout>()) r->position = {0.f, y};
        co_await engine::next_frame();
    } while (t < drop);
    co_await engine::wait_seconds(2.0);
    if (auto* p = ref.get()) p->set_active(false);
}

void hud_manager::toast_xp(float amount) {
    if (!elements_bound_ || !live(elements_.counter, elements_.xp_toast.label)) return;
    elements_.xp_toast.label->text = stringify(amount).insert(0, 1, '+');
    start_routine(toast_tiny_text(&elements_.xp_toast));
}

void hud_manager::toast_coins(float amount) {
    if (!elements_bound_ || !live(elements_.counter, elements_.cash_toast.label)) return;
    elements_.cash_toast.label->text = stringify(amount).insert(0, 1, '+');
    start_routine(toast_tiny_text(&elements_.cash_toast));
}

// Full for 0.75 s, then gone over 0.5 s: 0.25 s into the fade the opacity is 0.5. The routine
// holds a pointer, so the Toast must outlive it.
engine::Routine hud_manager::toast_tiny_text(const HudElements::Toast* toast) {
    // The text and its icon (what it adds: a coin, a level) fade together.
    auto show = [toast](float alpha) {
        toast->label->color = {1.f, 1.f, 1.f, alpha};
        for (auto* im : toast->icon) im->color.a = alpha;
    };
    show(1.f);
    co_await engine::wait_seconds(0.75);
    float t = 0.f;
    while (t < 0.5f) {
        t += delta_time();
        show(1.f - t / 0.5f);
        co_await engine::next_frame();
    }
    // The last step of the loop can go below 0, or be cut short of it by nothing but this write:
    // the opacity ends at exactly 0.
    show(0.f);
    toast->label->color = TRANSPARENT;
}

void hud_manager::trigger_glow_xp() {
    if (!elements_bound_ || !live(elements_.counter, elements_.level_fill)) return;
    start_routine(glow_ui_image_co(&elements_.level_fill->game_object(), 1.f));
}

void hud_manager::trigger_glow_coin() {
    if (!elements_bound_ || !live(elements_.counter, elements_.rings_glow)) return;
    engine::GameObject* glow = &elements_.rings_glow->game_object();
    if (coin_glow) {
        // glow_ui_image_co takes the colour it finds at its start as the one to return to. Without
        // this reset, a coin arriving during a glow would leave the rings partly lit for good.
        elements_.rings_glow->color = TRANSPARENT;
        stop_routine(coin_glow);
    }
    coin_glow = start_routine(glow_ui_image_co(glow, 0.2f));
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
        // Goes from white at k = 0 to the image's own colour at k = 1. The time is added after the
        // colour is set, so the first frame is fully white.
        if (auto* i = img()) i->color = WHITE + (c0 - WHITE) * k;
        t += delta_time();
        co_await engine::next_frame();
    }
    // The loop ends before k reaches 1, so the starting colour is put back here.
    if (auto* i = img()) i->color = c0;
}

engine::Routine hud_manager::tutorial() {
    engine::GameObject* tut = scene().find("tutorial");
    if (!tut) {
        missing("\"tutorial\" is not an active element");
        co_return;
    }
    engine::ObjectRef tut_ref = tut;
    engine::ObjectRef value = tut->find_child("value");
    engine::ObjectRef picture = tut->find_child("image");
    int count = 0;
    static const char* prompts[] = {"TAP..", "TAP TAP..", "TAP TAP TAP.."};
    for (;;) {
        // Checked once per blink, so tapping is noticed up to about 0.66 s late. This is the
        // loop's only way out.
        if (tap_manager::instance() && tap_manager::instance()->get_click_speed() >= 1.f) {
            did_tutorial = true;
            if (auto* t = tut_ref.get()) t->set_active(false);
            co_return;
        }
        co_await engine::wait_seconds(0.33);
        if (auto* p = picture.get()) p->set_active(false);
        co_await engine::wait_seconds(0.33);
        if (auto* p = picture.get()) p->set_active(true);
        // Advanced before the text is written, so the first prompt set is "TAP TAP.."; until then
        // the label keeps the scene's text.
        count = (count + 1) % 3;
        if (auto* v = value.get())
            if (auto* l = v->get_component<engine::TextLabel>()) l->text = prompts[count];
    }
}

}  // namespace ui
