#include "sim/bot.h"
#include <algorithm>
#include <cmath>
#include "driver/game_app.h"
#include "core/game_manager.h"
#include "core/incremental_logic.h"
#include "core/loads.h"
#include "core/tap_manager.h"
#include "core/upgrades_manager.h"
#include "engine/ui.h"
#include "services/ad_client.h"
#include "ui/hud_manager.h"
#include "ui/scene_names.h"

namespace sim {

using core::game_manager;
using core::incremental_logic;
using core::tap_manager;
using core::upgrades_manager;
using ui::hud_manager;

const std::vector<Profile>& profiles() {
    static const std::vector<Profile> all = {
        {"casual", "taps 3 a second in bursts with rests, buys the cheapest affordable upgrade", TapStyle::bursts,
         BuyPolicy::cheapest, false, false},
        {"grinder", "taps as fast as it counts; once exhausted, rests to a full bar; buys power first",
         TapStyle::steady, BuyPolicy::power_first, true, false},
        {"masher", "taps as fast as it counts and stops only while exhausted; buys power first", TapStyle::mash,
         BuyPolicy::power_first, true, false},
        {"idle",
         "taps a little now and then, spends every full gold meter on a rush; plays 5 minutes, then closes "
         "the game for 30",
         TapStyle::rare, BuyPolicy::cheapest, true, false, 5.0, 30.0},
        {"challenger", "a grinder that takes every challenge offered and moves up a load after each win",
         TapStyle::steady, BuyPolicy::power_first, true, true},
        {"newcomer", "a new player: taps, and presses only what the goal line under the repetitions names",
         TapStyle::steady, BuyPolicy::cheapest, false, false, 0.0, 0.0, true},
    };
    return all;
}

const Profile* find_profile(std::string_view name) {
    for (const auto& p : profiles())
        if (name == p.name) return &p;
    return nullptr;
}

namespace {

// Power first: another upgrade is bought only when it costs at most this share of the next power level.
constexpr float SIDE_UPGRADE_SHARE = 0.25f;
// Seconds a won challenge's result screen may take to open before the bot stops waiting for it.
constexpr double RESULT_WAIT = 3.0;

}  // namespace

Bot::Bot(const Profile& profile, std::uint64_t seed)
    : profile_(profile), rng_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}

void Bot::attach(driver::GameApp& game, double played_seconds) {
    game_ = &game;
    played_before_ = played_seconds;
    // Drawn only for a range: a fixed rate leaves the bot's later draws where they were.
    start_rate_ = profile_.tap_rate_most > profile_.tap_rate ? random_between(profile_.tap_rate, profile_.tap_rate_most)
                                                             : profile_.tap_rate;
    rate_ = 0.f;
    tap_phase_ = 0.0;
    pattern_until_ = 0.0;
    pattern_on_ = false;
    subscribed_ = false;
    pressed_double_ = false;
    awaiting_result_ = false;
    recovering_ = false;
    was_gold_ = false;
    was_challenge_ = false;
}

double Bot::now() const { return played_before_ + game_->engine().time().clock; }

float Bot::random_between(float lo, float hi) {
    // splitmix64: the same numbers on every platform, unlike the standard distributions.
    std::uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    const double u = double(z >> 11) * (1.0 / 9007199254740992.0);
    return lo + float(u) * (hi - lo);
}

bool Bot::open(const char* panel) const {
    const engine::Scene* s = game_->engine().scene();
    return s && engine::find_path(*s, panel) != nullptr;
}

bool Bot::press(const std::string& path) {
    const engine::Scene* s = game_->engine().scene();
    engine::GameObject* o = s ? engine::find_path(*s, path) : nullptr;
    auto* b = o ? o->get_component<engine::Button>() : nullptr;
    // Look before pressing, as a player does: a press on nothing would only be a warning in the log.
    if (!b || !b->interactable || !b->active_and_enabled()) return false;
    // As a script's action: a game that records keeps it.
    driver::Action a;
    a.kind = driver::ActionKind::click;
    a.target = path;
    return game_->apply(a);
}

int Bot::choose_row() const {
    const auto* gm = game_manager::instance();
    const auto* il = incremental_logic::instance();
    const auto* um = upgrades_manager::instance();
    const double cash = gm->current_cash;
    // Only the rows on the menu: the gated ones wait for the player level.
    float price[core::UPGRADE_ROWS.size() + 1] = {};
    for (const auto& u : core::UPGRADE_ROWS)
        if (u.shown_at(gm->current_level))
            price[u.row] = u.at_max(il->*u.level) ? INFINITY : um->getCostValue(u.row, il->*u.level + 1).cost;
    // The row bought first; one not yet on the menu (a gated row) leaves the others to the cash.
    const int first = profile_.first_row;
    const float anchor = price[first] > 0.f ? price[first] : INFINITY;
    if (profile_.buys == BuyPolicy::power_first && anchor <= cash) return first;
    int best = 0;
    for (const auto& u : core::UPGRADE_ROWS) {
        const int r = u.row;
        if (!u.shown_at(gm->current_level) || (profile_.buys == BuyPolicy::power_first && r == first)) continue;
        if (price[r] > cash) continue;
        if (profile_.buys == BuyPolicy::power_first && price[r] > SIDE_UPGRADE_SHARE * anchor) continue;
        if (!best || price[r] < price[best]) best = r;
    }
    return best;
}

bool Bot::shop() {
    const int row = choose_row();
    return row && buy(row);
}

void Bot::note(GameEvent e) {
    if (keep_events_) tally_.events.push_back(std::move(e));
}

void Bot::stamp_events(double minute) {
    for (; stamped_ < tally_.events.size(); ++stamped_)
        if (tally_.events[stamped_].minute < 0.0) tally_.events[stamped_].minute = minute;
}

bool Bot::buy(int row) {
    const double cash = game_manager::instance()->current_cash;
    if (!press(names::upgrade_buy_button(row))) return false;
    ++tally_.purchases;
    const double price = cash - game_manager::instance()->current_cash;
    tally_.spent += price;
    if (keep_events_) {
        const auto& u = core::UPGRADE_ROWS[std::size_t(row - 1)];
        note({-1.0, "purchase", u.name, double(incremental_logic::instance()->*u.level), price});
    }
    tally_.last_purchase_seconds = now();
    retry_needs_upgrade_ = false;
    paces_tried_.clear();  // stronger now: every pace is worth another try
    return true;
}

float Bot::tapping_rate(double now) {
    switch (profile_.taps) {
        case TapStyle::steady:
        case TapStyle::mash:
            return start_rate_ > 0.f ? start_rate_ : tap_manager::instance()->MAX_CLICK_SPEED;
        case TapStyle::bursts:
            if (now >= pattern_until_) {
                pattern_on_ = !pattern_on_;
                pattern_until_ = now + (pattern_on_ ? random_between(10.f, 30.f) : random_between(5.f, 20.f));
            }
            return pattern_on_ ? (start_rate_ > 0.f ? start_rate_ : 3.f) : 0.f;
        case TapStyle::rare:
            if (now >= pattern_until_) {
                pattern_on_ = !pattern_on_;
                pattern_until_ = now + (pattern_on_ ? random_between(2.f, 6.f) : random_between(30.f, 90.f));
            }
            return pattern_on_ ? (start_rate_ > 0.f ? start_rate_ : 4.f) : 0.f;
    }
    return 0.f;
}

void Bot::decide(double now) {
    rate_ = 0.f;
    auto* gm = game_manager::instance();
    auto* il = incremental_logic::instance();
    auto* hud = hud_manager::instance();
    if (!gm || !il || !hud || !upgrades_manager::instance() || !tap_manager::instance()) return;  // still at the gate
    if (!subscribed_) {
        gm->trigger_set.add([this] {
            ++tally_.sets;
            if (keep_events_)
                note({-1.0, "set", core::load_name(incremental_logic::instance()->current_load_level),
                      double(tally_.sets)});
        });
        subscribed_ = true;
    }
    if (services::AdClient::current().showing()) return;  // the ad has the screen until it ends
    if (open(names::WELCOME_CARD)) {                      // back from time away: read, and closed
        press(names::path::WELCOME_OK);
        return;
    }

    const float max_rate = tap_manager::instance()->MAX_CLICK_SPEED;
    const bool exhausted = gm->stamina_critical;

    if (open(names::CHALLENGE_END_SCREEN)) {
        awaiting_result_ = false;
        // "double" plays the rewarded video; if none is available the screen stays and "no thanks" takes the prize.
        if (!pressed_double_ && press(names::path::RESULT_DOUBLE)) pressed_double_ = true;
        else press(names::path::RESULT_NO);
        return;
    }
    pressed_double_ = false;
    if (profile_.follows_goal) return follow_goal(exhausted, max_rate);
    if (gm->challenge_mode) {
        if (!hud->challenge_mode_lock && !exhausted) rate_ = challenge_rate_;  // taps in the countdown are thrown away
        return;
    }
    if (awaiting_result_ && now - awaiting_since_ < RESULT_WAIT) return;
    awaiting_result_ = false;

    const int load = il->current_load_level;
    if (challenge_rate_ <= 0.f) challenge_rate_ = max_rate;
    if (paced_load_ != load) {
        paced_load_ = load;
        paces_tried_.clear();
    }
    const bool unlocked_above = gm->challenges_completed > load && load < core::LAST_LOAD;
    const bool offered = gm->challenges_completed <= load;
    const bool stamina_full = gm->current_stamina >= il->get_stamina_max(il->lvl_stamina);
    const bool challenge_ready = profile_.challenges && offered && !retry_needs_upgrade_ && stamina_full;

    // Panels left open from the last decision: carry on with what they were opened for.
    if (open(names::UPGRADES_MENU)) {
        if (!shop()) press(names::path::UPGRADES_CLOSE);
        return;
    }
    if (open(names::LOAD_MENU)) {
        if (!(profile_.challenges && unlocked_above && press(names::path::LOAD_PLUS))) press(names::path::LOAD_CLOSE);
        return;
    }
    if (open(names::CHALLENGE_MENU)) {
        if (!(challenge_ready && press(names::path::CHALLENGE_START))) press(names::path::CHALLENGE_CLOSE);
        return;
    }

    if (gm->gold_mode) {
        if (!exhausted) rate_ = max_rate;
        return;
    }
    if (profile_.gold_rushes && gm->gold_counter >= 1.f) {
        // The rush lasts 13 seconds whatever the stamina: it is worth a full bar first.
        if (stamina_full) press(names::path::GOLD_BUTTON);
        return;
    }
    if (profile_.challenges && unlocked_above && press(names::path::LOAD_BUTTON)) return;
    if (choose_row() && press(names::path::UPGRADE_BUTTON)) return;
    if (profile_.challenges) {
        if (challenge_ready && press(names::path::CHALLENGE_BUTTON)) return;
        if (offered && !retry_needs_upgrade_) return;  // rests for a full stamina bar before the challenge
    }
    if (!exhausted && !recovering_) rate_ = std::min(tapping_rate(now), max_rate);
}

void Bot::follow_goal(bool exhausted, float max_rate) {
    auto* gm = game_manager::instance();
    if (gm->challenge_mode) {
        if (!hud_manager::instance()->challenge_mode_lock && !exhausted) rate_ = max_rate;
        return;
    }
    // A panel it opened for the goal: do the errand, then close it. The goal line waits under it.
    if (open(names::UPGRADES_MENU)) {
        if (!(goal_row_ && buy(goal_row_))) press(names::path::UPGRADES_CLOSE);
        goal_row_ = 0;
        return;
    }
    if (open(names::CHALLENGE_MENU)) {
        if (!(goal_challenge_ && press(names::path::CHALLENGE_START))) press(names::path::CHALLENGE_CLOSE);
        goal_challenge_ = false;
        return;
    }
    if (open(names::LOAD_MENU)) {
        press(names::path::LOAD_CLOSE);
        return;
    }
    if (gm->gold_mode) {
        if (!exhausted) rate_ = max_rate;
        return;
    }
    const engine::Scene* s = game_->engine().scene();
    const engine::GameObject* line = s ? s->find(names::GOAL_TEXT) : nullptr;
    const auto* label = line ? line->get_component<engine::TextLabel>() : nullptr;
    const std::string goal = label ? label->text : "";
    if (goal.rfind("buy ", 0) == 0) {
        for (const auto& u : core::UPGRADE_ROWS) {
            const std::string named = std::string("buy ") + u.name + " ";
            if (goal.rfind(named, 0) == 0 && goal.find(' ', named.size()) == std::string::npos &&
                press(names::path::UPGRADE_BUTTON)) {
                goal_row_ = u.row;
                return;
            }
        }
    } else if (goal.rfind("challenge:", 0) == 0) {
        if (press(names::path::CHALLENGE_BUTTON)) {
            goal_challenge_ = true;
            return;
        }
    } else if (goal == "gold rush ready") {
        if (press(names::path::GOLD_BUTTON)) return;
    }
    // Anything else ("POWER 2: 35 more", the gold rush to come) asks for lifting.
    if (!exhausted && !recovering_) rate_ = std::min(tapping_rate(now()), max_rate);
}

void Bot::learn_from_loss() {
    const float max_rate = tap_manager::instance()->MAX_CLICK_SPEED;
    // Out of stamina: slower taps spend less of it per repetition. Out of time with stamina to
    // spare: faster. A pace already tried since the last upgrade would fail the same way again.
    // Steps of half a tap a second, the resolution of the click speed.
    const float step = exhausted_in_challenge_ ? std::min(-0.5f, std::round(challenge_rate_ * -0.25f * 2.f) / 2.f)
                                               : std::max(0.5f, std::round(challenge_rate_ * 0.2f * 2.f) / 2.f);
    challenge_rate_ = std::clamp(challenge_rate_ + step, 1.f, max_rate);
    retry_needs_upgrade_ = std::find(paces_tried_.begin(), paces_tried_.end(), challenge_rate_) != paces_tried_.end();
}

void Bot::before_frame(long frame, double dt) {
    if (frame % DECIDE_EVERY == 0) decide(now());
    // At most one tap a frame: several presses between two frames make one tap.
    tap_phase_ = std::min(tap_phase_ + double(rate_) * dt, 1.0);
    if (rate_ > 0.f && tap_phase_ >= 1.0) {
        tap_phase_ -= 1.0;
        driver::Action a;
        a.kind = driver::ActionKind::tap;
        game_->apply(a);
        ++tally_.taps;
    }
    if (auto* gm = game_manager::instance()) cash_before_ = gm->current_cash;
}

void Bot::after_frame(double dt) {
    auto* gm = game_manager::instance();
    if (!gm) return;
    if (gm->stamina_critical) {
        tally_.exhausted_seconds += dt;
        if (profile_.taps != TapStyle::mash) recovering_ = true;
        if (gm->challenge_mode) exhausted_in_challenge_ = true;
    }
    if (recovering_ && incremental_logic::instance() &&
        gm->current_stamina >=
            incremental_logic::instance()->get_stamina_max(incremental_logic::instance()->lvl_stamina))
        recovering_ = false;
    if (gm->gold_mode && !was_gold_) {
        ++tally_.gold_rushes;
        note({-1.0, "gold rush begun", "", double(tally_.gold_rushes)});
    }
    if (!gm->gold_mode && was_gold_) {
        const double pay = gm->current_cash - cash_before_;  // the rush's pay
        tally_.gold_cash += pay;
        note({-1.0, "gold rush paid", "", double(tally_.gold_rushes), pay});
    }
    if (gm->challenge_mode && !was_challenge_) {
        ++tally_.challenges_started;
        note({-1.0, "challenge begun", core::load_name(gm->challenge_load), double(tally_.challenges_started)});
        completed_before_ = gm->challenges_completed;
        paces_tried_.push_back(challenge_rate_);
        exhausted_in_challenge_ = false;
    }
    if (!gm->challenge_mode && was_challenge_) {
        const bool won = gm->challenges_completed > completed_before_;
        tally_.challenges.push_back({now() / 60.0, incremental_logic::instance()->current_load_level, challenge_rate_,
                                     exhausted_in_challenge_, gm->challenge_reps, won});
        note({-1.0, won ? "challenge won" : "challenge lost", core::load_name(gm->challenge_load),
              double(gm->challenge_reps), won ? double(gm->challenge_prize) : 0.0});
        if (won) {
            awaiting_result_ = true;
            awaiting_since_ = now();
        } else if (profile_.challenges) {
            learn_from_loss();
        }
    }
    was_gold_ = gm->gold_mode;
    was_challenge_ = gm->challenge_mode;
}

}  // namespace sim
