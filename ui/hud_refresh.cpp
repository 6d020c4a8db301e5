// hud_manager: the main HUD's frame refresh: counters, bars, mode texts, the gold button, the goal line, the challenge bar.
#include "ui/hud_parts.h"

namespace ui {

// --- main HUD ---

void hud_manager::update_cash() {
    const float dt = delta_time();
    // The shown cash closes in on the real cash, quickly over a wide gap and slower near the end:
    // a gap of 100 at 0.02 s a frame steps by 100 * 0.02 * 3 = 6. A gap of 1 would give 0.06, so
    // the minimum of 0.35 a frame applies and the count does finish.
    const double cash = game_manager::instance()->current_cash;
    // The step in single precision, as ever; the sum in double, where a step of 0.35 still counts.
    if (hud_cash < cash) hud_cash += std::max(float(cash - hud_cash) * dt * 3.f, 0.35f);
    // Stops the minimum step from overshooting, and makes the counter drop at once when cash is
    // spent; only gains are animated.
    hud_cash = std::min(hud_cash, cash);
}

// Stops with false at the first missing element, leaving those after it as they were. The order
// matters: the normal texts and bars are written first, then gold mode and after it the challenge
// overwrite some of them.
bool hud_manager::update_game_canvas() {
    auto* gm = game_manager::instance();
    auto* il = incremental_logic::instance();
    if (!gm || !il) {
        missing("game_manager or incremental_logic is not in the scene");
        return false;
    }
    const float dt = delta_time();
    const HudElements& e = elements_;

    auto* reps_value = live(e.reps, e.reps_value);
    if (!reps_value) return false;
    reps_value->text = std::to_string(gm->reps_count) + "/" + std::to_string(il->reps_per_set) + " reps";

    // The level carries its progress as a fraction: 7.25 shows as "lv.7" with the bar a quarter
    // full.
    const double level = std::floor(gm->current_level);
    auto* level_text = live(e.counter, e.level_text);
    if (!level_text) return false;
    level_text->text = "lv." + digits(level);
    e.level_fill->fill = float(gm->current_level - level);

    update_cash();
    e.cash_text->text = stringify(float(hud_cash));
    // The game's own letters leave the gems and the stamina as they always showed; another number
    // format applies to every counter.
    const NumberFormat format = settings_manager::format();
    e.gems_text->text =
        format == NumberFormat::letters ? shortest(gm->current_gems) : stringify(float(gm->current_gems), format);

    auto* stamina_value = live(e.stamina, e.stamina_value);
    if (!stamina_value) return false;
    auto* stamina_fill = e.stamina_fill;
    stamina_value->text =
        format == NumberFormat::letters ? whole(gm->current_stamina) : stringify(gm->current_stamina, format);
    stamina_fill->fill = gm->current_stamina / il->get_stamina_max(il->lvl_stamina);
    stamina_fill->color = gm->stamina_critical ? RED : GREEN;

    // Fades in over half a second and out over a third. The value serves as both green and
    // opacity, so at 0 the text is invisible.
    rest_color = std::clamp(gm->resting ? rest_color + dt * 2.f : rest_color - dt * 3.f, 0.f, 1.f);
    auto* resting = live(e.resting, e.resting_text);
    if (!resting) return false;
    resting->color = {0.f, rest_color, 0.f, rest_color};
    // While exhausted, shown at once and kept: a tapping player is not resting.
    if (gm->stamina_critical) resting->color = {0.f, 1.f, 0.f, 1.f};
    resting->text = gm->stamina_critical ? EXHAUSTED_TEXT : RESTING_TEXT;

    auto* rage_fill = live(e.rage_bar, e.rage_fill);
    if (!rage_fill) return false;
    rage_fill->fill = gm->get_rage_percentage();

    auto* boost_text = live(e.boost, e.boost_text);
    if (!boost_text) return false;
    boost_text->text = gm->boost_mode ? "locked in" : "";
    auto* rage_text = live(e.rage_text, e.rage_label);
    if (!rage_text) return false;
    rage_text->text = gm->rage_mode ? "berserk" : "";

    const bool held = gm->challenge_mode;
    // These checks come before the loop because it dereferences all the held buttons.
    if (!panel(game_menu, "game_menu") || !live(e.settings_button, e.held_buttons[3]) ||
        !live(e.help_button, e.held_buttons[4]))
        return false;
    for (auto* press : e.held_buttons) press->interactable = !held;

    auto* gold_fill = live(e.gold, e.gold_fill);
    if (!gold_fill) return false;
    gold_fill->fill = gm->gold_counter;
    gold_fill->color = gm->gold_counter < 1.f ? DIMMED : WHITE;
    auto* gold_label = e.gold_label;
    // Under an open panel the timer and the goal line wait: the panel has the player's eyes.
    const bool covered = panel_open();
    // Gold mode and an open panel are tested first, so a full counter does not read "GOLD ready"
    // during either.
    if (gm->gold_mode || covered) put(gold_label, "%s", "GOLD");
    else if (gm->gold_counter >= 1.f) put(gold_label, "%s", "GOLD ready");
    else put(gold_label, "GOLD %s", clock_text(gold_seconds_left()).text);

    auto* goal = live(e.goal, e.goal_text);
    if (!goal) return false;
    if (covered) put(goal, "%s", "");
    else write_goal(goal);
    // Latched: set here when stamina runs out during a challenge, and not cleared in this refresh
    // when stamina returns.
    if (gm->challenge_mode && gm->stamina_critical) challenge_exhausted = true;

    // Must follow the normal stamina and reps writes, which would otherwise undo it. The stamina
    // bar is borrowed to show the gold counter.
    if (gm->gold_mode) {
        reps_value->text = "";
        stamina_fill->fill = gm->gold_counter;
        stamina_fill->color = YELLOW;
        stamina_value->text = "";
    }

    auto* challenge_reps = live(e.challenge_reps, e.challenge_reps_text);
    if (!challenge_reps) return false;
    if (!live(e.challenge_bar, e.challenge_bar)) return false;
    // Outside a challenge its elements are emptied, not hidden, and the refresh ends here.
    if (!gm->challenge_mode) {
        challenge_reps->text = "";
        e.challenge_fill->fill = 0.f;
        e.challenge_back->fill = 0.f;
        e.challenge_value->text = "";
        return true;
    }
    // The lock is tested before the count, so "READY" shows while it is on, whatever the count;
    // then "GO!" until the first rep.
    if (challenge_mode_lock) challenge_reps->text = "READY";
    else if (gm->challenge_reps == 0) challenge_reps->text = "GO!";
    else challenge_reps->text = std::to_string(gm->challenge_reps);
    e.challenge_fill->fill = gm->challenge_timer / game_manager::CHALLENGE_SECONDS;
    e.challenge_back->fill = 1.f;
    // Replaces the reps text written above, and the empty one of gold mode if both modes are on.
    reps_value->text = fixed2(gm->challenge_timer) + " s";
    return true;
}

float hud_manager::gold_seconds_left() {
    auto* gm = game_manager::instance();
    // A counter at 0.25 leaves 0.75 of GOLD_MODE_FILL_TIME. The clamp keeps a counter above 1 from
    // giving a negative time.
    return (1.f - std::clamp(gm->gold_counter, 0.f, 1.f)) * gm->GOLD_MODE_FILL_TIME;
}

// Looks at rows that are shown and not at their last level. Of equal prices the earlier row wins.
// The price is 0 when no row fits, but is left unwritten when upgrades_manager is missing, so
// callers set it beforehand.
const core::UpgradeRow* hud_manager::cheapest_row(bool affordable_only, float* price) {
    auto* gm = game_manager::instance();
    auto* il = incremental_logic::instance();
    auto* um = upgrades_manager::instance();
    const core::UpgradeRow* best = nullptr;
    float best_price = 0.f;
    if (!um) return nullptr;
    for (const core::UpgradeRow& u : core::UPGRADE_ROWS) {
        const int l = il->*u.level;
        if (!u.shown_at(gm->current_level) || u.at_max(l)) continue;
        const float p = um->getCostValue(u.row, core::next_level(l)).cost;
        if (affordable_only && !(gm->current_cash >= p)) continue;
        if (!best || p < best_price) best = &u, best_price = p;
    }
    if (price) *price = best_price;
    return best;
}

// The first goal that applies wins: an upgrade that can be bought now, this load's challenge, the
// cheapest upgrade still to save for, then the gold rush.
void hud_manager::write_goal(engine::TextLabel* goal) const {
    auto* gm = game_manager::instance();
    auto* il = incremental_logic::instance();
    // A running challenge is the goal; the line stands aside for it.
    if (gm->challenge_mode) return put(goal, "%s", "");
    float price = 0.f;
    if (const core::UpgradeRow* u = cheapest_row(true, &price))
        return put(goal, "buy %s %lld", u->name, static_cast<long long>(il->*u->level) + 1);
    // Holds while the challenge of the chosen load is not yet completed: on load 2 with 2
    // completed it does, with 3 it does not.
    if (gm->challenges_completed <= il->current_load_level && gm->challenge_can_begin())
        return put(goal, "challenge: %d reps in %d s", int(game_manager::CHALLENGE_REPS),
                   int(game_manager::CHALLENGE_SECONDS));
    // Reached only when no shown row is affordable, so the amount missing is not negative.
    if (const core::UpgradeRow* u = cheapest_row(false, &price))
        return put(goal, "%s %lld: %s more", u->name, static_cast<long long>(il->*u->level) + 1,
                   stringify(price - float(gm->current_cash)).c_str());
    if (gm->gold_counter >= 1.f) return put(goal, "%s", "gold rush ready");
    put(goal, "gold rush in %s", clock_text(gold_seconds_left()).text);
}

void hud_manager::strobeText() {
    // Quietly skipped without the text: the frame refresh reports it.
    if (auto* t = elements_.boost && elements_.boost->active_in_hierarchy() ? elements_.boost_text : nullptr)
        t->enabled_flag = settings_manager::flashing_reduced() || !t->enabled_flag;
}

}  // namespace ui
