// hud_manager: the challenge menu, the countdown and the result card.
#include "ui/hud_parts.h"

namespace ui {

// --- challenge menu, countdown and result screen ---

bool hud_manager::update_challenge_canvas() {
    engine::GameObject* menu = challenge_menu.get();
    if (!menu || !menu->active_in_hierarchy()) return true;
    const int c = incremental_logic::instance()->current_load_level;
    const HudElements& e = elements_;
    e.challenge_load->text = core::load_name(c);
    put(e.challenge_prize, "prize: %s", stringify(incremental_logic::instance()->get_set_reward_challenge(c)).c_str());
    if (c < core::LAST_LOAD) put(e.challenge_unlock, "unlocks: %s", core::load_name(c + 1));
    else put(e.challenge_unlock, "%s", "the heaviest load");
    auto* start = e.challenge_start;
    if (!start) return false;
    start->interactable = challenge_can_start();
    return true;
}

bool hud_manager::challenge_can_start() const {
    const engine::GameObject* screen = challenge_end_screen.get();
    return !(screen && screen->active_self()) && game_manager::instance()->challenge_can_begin();
}

void hud_manager::press_challenge_menu(bool open) {
    if (held_by_challenge(open)) return;
    const int c = incremental_logic::instance()->current_load_level;
    // Only the highest unlocked load offers its challenge.
    if (game_manager::instance()->challenges_completed > c) {
        engine().audio().play(engine::Sound::locked);
        toast("you already completed this challenge");
        return;
    }
    auto* menu = panel(challenge_menu, "challenge_menu");
    if (!menu) return;
    if (open) close_panels_but(challenge_menu);
    menu->set_active(open);
    if (c >= 0 && std::size_t(c) < load_icons.size()) {
        if (auto* picture = image(child(menu, "image"))) picture->picture = load_icons[std::size_t(c)];
    } else {
        engine::log_error("HUD: no load icon for load level {}", c);
    }
}

void hud_manager::press_challenge_start() {
    if (!challenge_can_start()) return;  // and shows no interstitial for nothing
    auto* ads = services::AdsManager::Instance();
    if (!ads) engine::warn_missing_once("AdsManager");
    // With an interstitial on screen the ad manager begins the challenge when it closes.
    if (!ads || !ads->ShowChallengeInterstitial()) challenge_start_callback(false);
}

void hud_manager::challenge_start_callback(bool) {
    // Also after the interstitial: the state may have changed while it showed.
    if (!challenge_can_start()) return;
    press_challenge_menu(false);
    challenge_exhausted = false;
    game_manager::instance()->challenge_begin();
    start_routine(challenge_start_countdown());
}

void hud_manager::hold_challenge(bool held) {
    challenge_mode_lock = held;
    if (auto* gm = game_manager::instance()) gm->hold_challenge_clock(held);
}

engine::Routine hud_manager::challenge_start_countdown() {
    engine().audio().play(engine::Sound::countdown);
    hold_challenge(true);
    float t = 0.f;
    do {
        t += delta_time();
        co_await engine::next_frame();
    } while (t < COUNTDOWN_SECONDS);
    hold_challenge(false);
}

void hud_manager::show_challenge_end(bool success) {
    auto* gm = game_manager::instance();
    // A loss shown a frame late over a challenge begun meanwhile would only stand in its way.
    if (!success && gm->challenge_mode) return;
    const float prize = gm->challenge_prize;  // fixed at the win
    challenge_was_success = success;
    auto* screen = panel(challenge_end_screen, "challenge_end_screen");
    if (!screen) return;
    screen->set_active(true);
    auto* title = text(child(screen, "title.text"));
    if (!title) return;
    auto* extra = text(child(screen, "extra.text"));
    if (!extra) return;
    auto* main_label = text(child(child(screen, names::DOUBLE_BUTTON), "text"));
    if (!main_label) return;
    auto* hint = text(child(screen, "hint.text"));
    if (!hint) return;
    auto* second = child(screen, names::NO_BUTTON);
    if (!second) return;
    if (success) {
        title->text = "Challenge success";
        extra->text = "prize: " + stringify(prize);
        hint->text = "";
        main_label->text = "double";
    } else {
        title->text = "Challenge fail";
        // How far it got, and what would help next time.
        extra->text = std::to_string(gm->challenge_reps) + "/" + std::to_string(game_manager::CHALLENGE_REPS) + " reps";
        hint->text = loss_hint();
        main_label->text = "OK";
    }
    second->set_active(success);
    if (result_fade) stop_routine(result_fade);
    result_fade = start_routine(result_buttons_fade_in());
}

engine::Routine hud_manager::result_buttons_fade_in() {
    engine::GameObject* screen = challenge_end_screen.get();
    if (!screen) co_return;
    const engine::ObjectRef buttons[] = {screen->find_child(names::DOUBLE_BUTTON),
                                         screen->find_child(names::NO_BUTTON)};
    // The buttons and their labels are opaque; the fade sets their alpha alone.
    auto show = [&](float alpha, bool pressable) {
        for (const auto& ref : buttons) {
            auto* b = ref.get();
            if (!b) continue;
            if (auto* press = b->get_component<engine::Button>()) press->interactable = pressable;
            if (auto* im = b->get_component<engine::Image>()) im->color.a = alpha;
            for (auto* label : b->get_components_in_children<engine::TextLabel>(true)) label->color.a = alpha;
        }
    };
    float t = 0.f;
    while (t < RESULT_GUARD_SECONDS) {
        show(t / RESULT_GUARD_SECONDS, false);
        co_await engine::next_frame();
        t += delta_time();
    }
    show(1.f, true);
}

std::string hud_manager::loss_hint() const {
    auto* gm = game_manager::instance();
    auto* il = incremental_logic::instance();
    auto* um = upgrades_manager::instance();
    // Still exhausted at the end: the taps went into a spent character.
    if (challenge_exhausted && gm->stamina_critical) return "rest when exhausted: stamina comes back";
    // Tired on the way: more stamina; never tired: more power.
    const core::UpgradeRow& u = *core::upgrade_row(challenge_exhausted ? 2 : 1);
    const int l = il->*u.level;
    if (!um || u.at_max(l)) return "rest, then try again";
    return std::string(u.name) + " " + std::to_string(std::int64_t(l) + 1) +
           " would help: " + stringify(um->getCostValue(u.row, core::next_level(l)).cost);
}

void hud_manager::press_challenge_close(bool big_button) {
    auto* screen = panel(challenge_end_screen, "challenge_end_screen");
    if (!screen) return;
    if (!big_button) {
        // NO_BUTTON only shows after a win; the prize of a lost challenge is never paid.
        if (challenge_was_success) game_manager::instance()->challenge_end_screen_closed(false);
        screen->set_active(false);
        return;
    }
    if (!challenge_was_success) {
        screen->set_active(false);
        return;
    }
    auto* ads = services::AdsManager::Instance();
    if (!ads) engine::warn_missing_once("AdsManager");
    // The prize follows the video's reward; without a video the screen stays as it is.
    if (ads && ads->ShowRewarded(services::AdsManager::DOUBLE_PLACEMENT)) screen->set_active(false);
}

}  // namespace ui
