// game_manager: the workout loop's frame steps and the operations the HUD and the scene call.
// Sections:
//   start-up and the frame               start, the frame's seven steps in order
//   animation clock                      updateAnimation: tap rate and cycle place to lift speed
//   repetitions and sets                 counting, a set's experience and cash, the end-of-set rings
//   stamina                              taps' cost, regeneration, exhaustion, resting
//   boost and rage                       the boost draw, the rage meter
//   gold rush and the offline credit
//   challenges                           begin, countdown and clock, finish, the result and its prize
//   presentation                         calls into the HUD and the scene, skipped when they are absent
//   headless dump
#include "core/game_manager.h"
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>
#include "core/incremental_logic.h"
#include "core/loads.h"
#include "core/statistics.h"
#include "core/tap_manager.h"
#include "engine/engine.h"
#include "engine/follow.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/scene.h"
#include "services/ads_manager.h"
#include "services/analytics.h"
#include "services/game_services.h"
#include "services/save_package.h"

namespace core {

// --- start-up and the frame ---

void game_manager::on_start() {
    // The "double" video's end pays the won prize.
    if (auto* ads = services::AdsManager::Instance())
        engine::follow(*this, *ads, &services::AdsManager::double_prize_due,
                       [this](bool rewarded) { challenge_end_screen_closed(rewarded); });
    calculate_offline_gold();
    // Won before the game was left, with its result screen open: the plain prize, once.
    if (challenge_prize > 0.f) {
        add_cash(std::exchange(challenge_prize, 0.f));
        services::request_save();
    }
    find_player();
    if (auto* tap = tap_manager::instance()) {
        tap_source_ = tap;
        tap_subscription_ = tap->trigger_tap.add([this] { trigger_tap(); });
    } else {
        engine::log_error("GAME: no tap_manager in the scene; taps cost no stamina");
    }
}

void game_manager::on_destroy() {
    if (auto* tap = tap_source_.get()) tap->trigger_tap.remove(tap_subscription_);
}

bool game_manager::find_player() {
    auto* player = scene().find_with_tag("player");
    auto* anim = player ? player->get_component<engine::Animator>() : nullptr;
    animator = anim;
    if (anim) speed_param_ = anim->parameter_id("anim.speed");
    return anim != nullptr;
}

void game_manager::on_update() {
    // The loop needs all of these; without one it skips the frame and looks again next frame.
    if (!tap_manager::instance() || !incremental_logic::instance() || (!animator && !find_player())) {
        engine::error_once("game_manager.needs",
                           "GAME: the workout loop needs tap_manager, incremental_logic and an Animator on "
                           "the object tagged \"player\"; frames are skipped until they exist");
        return;
    }
    updateAnimation();
    update_count_reps();
    update_stamina();
    update_boost();
    update_rage();
    gold_mode_update();
    challenge_update();
    engine().audio().set_loop(engine::Loop::rage, rage_mode);
    engine().audio().set_loop(engine::Loop::gold_rush, gold_mode);
}

// --- animation clock ---

void game_manager::updateAnimation() {
    engine::Animator* anim = animator.get();
    const incremental_logic* inc = incremental_logic::instance();
    // The state time is a double so that long runs do not drift; the phase is the game's float.
    const double t = anim->normalized_time(0);
    anim_time = float(t - std::floor(t));
    if (anim_time >= 1.f) anim_time = std::nextafter(1.f, 0.f);  // a hair below the cycle's end

    const float c = tap_manager::instance()->get_click_speed();
    float s = inc->get_anim_speed();
    if (anim_time >= TOP_PHASE) {
        if (SLOW_SPEED_MIN < s && s < SLOW_SPEED_MAX) s = SLOW_SPEED_FACTOR * s;
        else if (anim_time > MID_CYCLE) s = FINISH_SPEED_SCALE * s + FINISH_SPEED_ADD;
    }
    if (c < IDLE_CLICK_SPEED) {
        if (anim_time > MID_CYCLE) s = IDLE_FINISH_SPEED;
        else if (REST_PHASE < anim_time && anim_time < MID_CYCLE) s = IDLE_SINK_SPEED;
    }
    if (stamina_critical) {
        if (anim_time < REST_PHASE) s = 0.f;  // held at the bottom
        else if (anim_time > MID_CYCLE) s = EXHAUSTED_FINISH_SPEED;
        else if (REST_PHASE < anim_time && anim_time < MID_CYCLE) s = EXHAUSTED_SINK_SPEED;
    }
    if (demo_mode) s = DEMO_SPEED;
    if (boost_mode) s *= inc->get_boost_mult(inc->lvl_boost_mult);
    anim->set_float(speed_param_, s);
}

// --- repetitions and sets ---

void game_manager::update_count_reps() {
    const std::int32_t n = incremental_logic::instance()->reps_per_set;
    if (anim_time > SET_CLEAR_PHASE && reps_count == n && reps_cancount) reps_count = 0;
    if (anim_time < MID_CYCLE) reps_cancount = true;
    if (!(anim_time > MID_CYCLE && reps_cancount)) return;

    reps_cancount = false;
    trigger_rep.raise();
    engine().audio().play(engine::Sound::repetition);
    statistics::count(&statistics::repetitions);
    if (challenge_mode) {
        ++challenge_reps;
        if (gold_mode) gold_rep_counter += 1.f;
        return;
    }
    if (gold_mode) {
        gold_rep_counter += 1.f;
        return;
    }
    reps_count = reps_count + 1 > n ? 1 : reps_count + 1;
    if (reps_count == n) {
        trigger_set.raise();
        complete_normal_set();
        start_routine(reps_reset());
    }
}

void game_manager::complete_normal_set() {
    engine().audio().play(engine::Sound::set_paid);
    statistics::count(&statistics::sets);
    add_xp();
    add_cash(incremental_logic::instance() ? incremental_logic::instance()->get_set_reward() : 0.f);
    if (services::game_services().save_at_payments) services::request_save();
}

void game_manager::add_xp() {
    const float L = float(std::floor(current_level));
    current_level += BASE_XP_REWARD / (BASE_XP_TARGET * (L * L + 1.f));  // a float share, summed in double
    if (std::floor(current_level) > L) {
        services::Analytics::current().log_event("level_up", "player_level", current_level);
        engine().audio().play(engine::Sound::level_up);
        level_up.raise();
    }
    xp_added.raise(BASE_XP_REWARD);
}

engine::Routine game_manager::reps_reset() {
    co_await engine::wait_seconds(RINGS_DELAY);
    scene().send_message(scene().find("ring.pool"), "moveToTarget");
}

void game_manager::add_cash(float value) {
    cash_added.raise(value);
    current_cash += value;
    if (value > 0.f) statistics::count(&statistics::cash_earned, value);
}

void game_manager::spend_cash(float quant) {
    if (quant <= current_cash) current_cash -= quant;
}

// --- stamina ---

void game_manager::use_stamina_tap() {
    if (rage_mode) return;  // taps are free in rage
    if (auto* inc = incremental_logic::instance()) current_stamina -= inc->get_stamina_tap_spend();
}

void game_manager::update_stamina() {
    const incremental_logic* inc = incremental_logic::instance();
    tap_manager* tap = tap_manager::instance();
    const float dt = delta_time();
    const float M = inc->get_stamina_max(inc->lvl_stamina);
    const float R = inc->get_stamina_regen(inc->lvl_stamina_reg);
    float s = current_stamina + R * dt;
    current_stamina = s;
    if (resting || rage_mode) s += REST_REGEN_EXTRA * R * dt;
    if (s < 0.f) {
        current_stamina = 0.f;
        stamina_critical = true;
        tap->ResetClicks();
    } else {
        current_stamina = s > M ? M : s;
        if (current_stamina == 0.f) {
            stamina_critical = true;
            tap->ResetClicks();
        }
    }
    if (current_stamina > RECOVERED_SHARE * M) stamina_critical = false;
    resting = tap->get_click_speed() < RESTING_CLICK_SPEED && anim_time <= REST_PHASE && current_stamina < M;
}

// --- boost and rage ---

void game_manager::update_boost() {
    const incremental_logic* inc = incremental_logic::instance();
    boost_timer -= delta_time();
    if (boost_timer <= 0.f) {
        boost_mode = false;
        const float r = scene().random().value();
        if (r < inc->get_boost_prob(inc->lvl_boost_prob)) boost_mode = true;
        boost_timer = BOOST_DRAW_SECONDS;
    }
    if (tap_manager::instance()->get_click_speed() <= 0.f) boost_mode = false;
}

void game_manager::update_rage() {
    const float dt = delta_time();
    if (rage_mode) add_rage(-BASE_RAGE_TARGET / BASE_RAGE_DURATION * dt);
    else if (tap_manager::instance()->get_click_speed() > 0.f) add_rage(BASE_RAGE_TARGET * dt / BASE_RAGE_FILL_TIME);
}

void game_manager::add_rage(float value) {
    const bool was_raging = rage_mode;
    current_rage += value;
    if (!was_raging && current_rage > BASE_RAGE_TARGET) {
        current_rage = BASE_RAGE_TARGET;
        rage_mode = true;
    }
    if (was_raging && current_rage <= 0.f) {
        rage_mode = false;
        current_rage = 0.f;
    }
}

// --- gold rush and the offline credit ---

void game_manager::calculate_offline_gold() {
    if (close_time.is_never()) return;
    const engine::ZonedTime now = engine().clock().now_zoned();
    double away = 0.0;
    if (close_utc_offset != NO_UTC_OFFSET && std::abs(close_utc_offset) <= engine::MAX_UTC_OFFSET) {
        // Both ends in UTC: the real time away, whatever the offsets in force at either end.
        away = double(now.utc_ms() - engine::ZonedTime{close_time, close_utc_offset}.utc_ms()) / 1000.0;
    } else {
        if (close_utc_offset != NO_UTC_OFFSET)
            engine::log_warn(
                "SAVE: game_manager.close_utc_offset = {} is not an offset from UTC; the time away "
                "is measured on the local clock",
                close_utc_offset);
        away = now.local.seconds_since(close_time);
    }
    credit_away(away);
}

void game_manager::credit_away(double away) {
    const float before = std::clamp(gold_counter, 0.f, 1.f);
    gold_counter += static_cast<float>(away) / GOLD_MODE_FILL_TIME;  // clamped by the next frame step
    away_seconds = std::max(away, 0.0);
    offline_gold_gain = std::max(std::min(gold_counter, 1.f) - before, 0.f);
    ++away_count;
}

void game_manager::credit_gap() {
    const std::int64_t wall = engine().clock().utc_ms();
    const double clock = game_time();
    // The frames' own time charges the meter below; only what the wall clock ran ahead of them is
    // credited, and a clock set back takes nothing.
    if (last_wall_ms_ != 0) {
        const double gap = double(wall - last_wall_ms_) / 1000.0 - (clock - last_clock_);
        if (gap > AWAY_GAP_SECONDS) credit_away(gap);
    }
    last_wall_ms_ = wall;
    last_clock_ = clock;
}

void game_manager::gold_mode_update() {
    const float dt = delta_time();
    credit_gap();
    const engine::ZonedTime now = engine().clock().now_zoned();
    close_time = now.local;
    close_utc_offset = now.utc_offset;
    if (gold_mode) {
        gold_counter -= dt / BASE_GOLD_DURATION;
        if (gold_counter <= 0.f) {
            gold_mode = false;
            gold_mode_startend(false);
            auto* logic = incremental_logic::instance();
            add_cash(logic ? logic->get_rep_reward_gold(gold_rep_counter) : 0.f);
            if (services::game_services().save_at_payments) services::request_save();
        }
    } else {
        gold_counter += dt / GOLD_MODE_FILL_TIME;
    }
    gold_counter = std::clamp(gold_counter, 0.f, 1.f);
}

void game_manager::gold_mode_startend(bool gold_mode_activate) {
    gold_mode_changed.raise(gold_mode_activate);
    if (gold_mode_activate) {
        engine().audio().play(engine::Sound::gold_rush);
        statistics::count(&statistics::gold_rushes);
        gold_mode = true;
        gold_rep_counter = 0.f;
    }
}

// --- challenges ---

game_manager::LoadChange game_manager::change_load(int plusminus) {
    // Not the buttons alone: two presses in one frame come before their refresh.
    if (challenge_mode) return LoadChange::unchanged;
    auto* il = incremental_logic::instance();
    int& c = il->current_load_level;
    c = std::clamp(c, 0, LAST_LOAD);
    const int before = c;
    LoadChange out = LoadChange::unchanged;
    if (plusminus == -1) {
        c = std::max(c - 1, 0);
    } else if (plusminus == 1 && c < LAST_LOAD) {
        if (challenges_completed > c) {
            services::Analytics::current().log_event("next_load", "load_level", double(c));
            c += 1;
        } else {
            out = LoadChange::locked;
        }
    }
    if (c != before) out = LoadChange::changed;
    load_set.raise(c);
    // A refused change (locked, or already at the end) keeps the set in progress.
    if (c != before) reps_count = 0;
    services::request_save();
    return out;
}

bool game_manager::challenge_begin() {
    if (!challenge_can_begin()) return false;
    auto* logic = incremental_logic::instance();
    services::Analytics::current().log_event("challenge_begin", "load_level", double(logic->current_load_level));
    challenge_load = logic ? logic->current_load_level : 0;
    challenge_mode = true;
    rage_mode = false;  // the rage meter keeps its value
    challenge_timer = CHALLENGE_SECONDS;
    challenge_reps = 0;
    if (auto* pool = ring_pool.get()) pool->set_active(false);
    if (auto* anim = animator.get()) {
        anim->set_bool("challenge", true);  // holds the push-up until the challenge ends
        anim->play("pushup", 0.0, 0);
    }
    if (auto* tap = tap_manager::instance()) tap->ResetClicks();
    return true;
}

void game_manager::challenge_update() {
    if (!challenge_mode) return;
    if (challenge_clock_held_) {
        // The countdown: the clock waits and taps made meanwhile are thrown away.
        tap_manager::instance()->ResetClicks();
        return;
    }
    challenge_timer -= delta_time();
    // A tenth repetition in the frame the time runs out wins, and is the only result.
    if (challenge_reps >= CHALLENGE_REPS) challenge_finish(true);
    else if (challenge_timer <= 0.f) challenge_finish(false);
}

void game_manager::challenge_finish(bool success) {
    if (auto* pool = ring_pool.get()) pool->set_active(true);
    challenge_mode = false;
    if (auto* anim = animator.get()) anim->set_bool("challenge", false);
    if (success) {
        // The load the challenge was begun at: its win unlocks the next load and sets the prize.
        challenges_completed = std::max(challenges_completed, challenge_load + 1);
        auto* logic = incremental_logic::instance();
        challenge_prize = logic ? logic->get_set_reward_challenge(challenge_load) : 0.f;
        challenge_prize_shown.raise();
        present_scene_confetti();
        engine().audio().play(engine::Sound::win);
        statistics::count(&statistics::challenges_won);
        start_routine(challenge_end_screen_show(WIN_SCREEN_DELAY, true));
    } else {
        engine().audio().play(engine::Sound::loss);
        statistics::count(&statistics::challenges_lost);
        start_routine(challenge_end_screen_show(0.f, false));
    }
    services::request_save();
}

engine::Routine game_manager::challenge_end_screen_show(float delay, bool success) {
    co_await engine::wait_seconds(delay);
    challenge_ended.raise(success);
}

void game_manager::challenge_end_screen_closed(bool is_rewarded) {
    // The prize of the win, once. A challenge running meanwhile is left alone.
    if (!(challenge_prize > 0.f)) return;
    const float prize = std::exchange(challenge_prize, 0.f);
    if (is_rewarded) {
        challenge_prize_shown.raise();
        prize_collected.raise(DOUBLED_CUPS_DELAY);
        add_cash(VIDEO_PRIZE_EXTRA * prize);
    } else {
        prize_collected.raise(CUPS_DELAY);
    }
    add_cash(prize);
    services::request_save();
}

// --- presentation ---

void game_manager::present_scene_confetti() {
    auto* effect = scene().find("confetti.effect");
    auto* particles = effect ? effect->get_component<engine::ParticleSystem>() : nullptr;
    if (particles) particles->play();
    else engine::warn_missing_once("confetti.effect");
}

// --- headless dump ---

void game_manager::write_fields(nlohmann::json& out) const { services::dump_fields(FIELDS, *this, out); }

}  // namespace core
