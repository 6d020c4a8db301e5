// hud_manager: the HUD's frame refresh, the menus' presses and the presentation calls the game
// makes into the HUD. Sections:
//   number forms      whole, two decimals, shortest, an upgrade row's value
//   lookups           elements by name; a missing one reported once
//   lifecycle         start, the frame refresh, the dump
//   number format     stringify
//   main HUD          counters, bars, mode texts, the gold button, the challenge bar
//   load and upgrade menus, the gold button's press
//   challenge menu, countdown and result screen
//   toasts, glows, tutorial
#include "ui/hud_manager.h"
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include "core/game_manager.h"
#include "core/incremental_logic.h"
#include "core/loads.h"
#include "core/tap_manager.h"
#include "core/upgrades_manager.h"
#include "engine/easing.h"
#include "engine/engine.h"
#include "engine/follow.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "scene/scene_manager.h"
#include "services/ads_manager.h"
#include "services/analytics.h"
#include "services/save_package.h"
#include "ui/scene_names.h"

namespace ui {

using core::game_manager;
using core::incremental_logic;
using core::tap_manager;
using core::upgrades_manager;

namespace {

// --- number forms ---

// The whole number a value holds, in full digits, with no conversion to an integer type: from 2^63
// on it fits no 64-bit integer (cash reaches 1e28, a damaged level 2^31).
std::string digits(double whole_value) {
    char buf[400];                                                            // the largest double has 309 digits
    const int n = std::snprintf(buf, sizeof buf, "%.0f", whole_value + 0.0);  // + 0.0: no "-0"
    return std::string(buf, n > 0 ? std::min(std::size_t(n), sizeof buf - 1) : 0);
}

std::string whole(float v) { return digits(std::nearbyint(v)); }

std::string shortest(double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string fixed2(float v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2f", double(v));
    return buf;
}

// Writes a label's text only when it changed, through the label's own storage: a steady frame
// builds no text, and a line past the standard library's short-string buffer allocates only when
// it grows past the longest it has held.
template <typename... A>
void put(engine::TextLabel* t, const char* format, A... a) {
    char buf[160];
    const int n = std::clamp(std::snprintf(buf, sizeof buf, format, a...), 0, int(sizeof buf) - 1);
    if (t->text.size() != std::size_t(n) || t->text.compare(0, std::size_t(n), buf, std::size_t(n)) != 0)
        t->text.assign(buf, std::size_t(n));
}

// A time to come as the timers show it: "7:12", "1:02:03" from an hour on; whole seconds, rounded up.
struct ClockText {
    char text[24];
};
ClockText clock_text(float seconds) {
    ClockText c{};
    const long s = std::lround(std::ceil(std::clamp(double(seconds), 0.0, 3.6e8)));
    if (s >= 3600) std::snprintf(c.text, sizeof c.text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else std::snprintf(c.text, sizeof c.text, "%ld:%02ld", s / 60, s % 60);
    return c;
}

// An upgrade row's value in the row's form.
std::string upgrade_value(core::UpgradeFormat format, float v) {
    switch (format) {
        case core::UpgradeFormat::whole: return whole(v);
        case core::UpgradeFormat::multiplier: return fixed2(v) + "x";
        case core::UpgradeFormat::percent: return whole(v * 100.f) + "%";
    }
    return whole(v);
}

}  // namespace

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
    std::string missing = elements_.find(scene(), game_menu.get(), load_menu.get(), upgrades_menu.get(),
                                         challenge_menu.get());
    elements_bound_ = missing.empty();
    return missing;
}

template <typename T>
T* hud_manager::live(engine::GameObject* top, T* element) {
    if (top->active_in_hierarchy()) return element;
    missing("\"" + top->name() + "\" is not an active element");
    return nullptr;
}

void hud_manager::on_update() {
    if (!elements_bound_) {
        missing("the HUD's elements were never handed over (content::build_game_scene does it)");
        return;
    }
    // A refresh that stops at a missing element stops the ones after it too.
    update_game_canvas() && update_load_canvas() && update_upgrades_canvas() && update_challenge_canvas();
}

void hud_manager::write_fields(nlohmann::json& out) const { services::dump_fields(FIELDS, *this, out); }

// --- number format ---

std::string hud_manager::stringify(float value) { return stringify(value, settings_manager::format()); }

namespace {

// Two decimals cut, not rounded (as the letters cut theirs): 1059 is "1.05K".
std::string cut2(double mantissa) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2f", std::floor(mantissa * 100.0 + 1e-9) / 100.0);
    return buf;
}

std::string scientific(float value) {
    int e = int(std::floor(std::log10(double(value))));
    double m = double(value) / std::pow(10.0, e);
    if (m >= 10.0) m /= 10.0, ++e;  // log10 a hair short of a power of ten
    if (m < 1.0) m *= 10.0, --e;
    return cut2(m) + "e" + std::to_string(e);
}

std::string words(float value) {
    static const char* const suffix[] = {"", "K", "M", "B", "T", "Qa", "Qi", "Sx", "Sp", "Oc", "No", "Dc"};
    double m = value;
    std::size_t k = 0;
    while (m >= 1000.0 && k + 1 < std::size(suffix)) m /= 1000.0, ++k;
    if (m >= 1000.0) return scientific(value);  // past the last word
    return cut2(m) + suffix[k];
}

}  // namespace

std::string hud_manager::stringify(float value, NumberFormat format) {
    // Amounts on screen are never below 0: a negative amount, -0 and NaN show as 0.
    if (!(value > 0.f)) value = 0.f;
    if (std::isinf(value)) return "inf";
    // Under a thousand every format writes the whole amount.
    if (value >= 1000.f && format == NumberFormat::words) return words(value);
    if (value >= 1000.f && format == NumberFormat::scientific) return scientific(value);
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
            return digits(w) + r.suffix + digits(d);
        }
    }
    return digits(std::floor(value));
}

// --- main HUD ---

void hud_manager::update_cash() {
    const float dt = delta_time();
    const double cash = game_manager::instance()->current_cash;
    // The step in single precision, as ever; the sum in double, where a step of 0.35 still counts.
    if (hud_cash < cash) hud_cash += std::max(float(cash - hud_cash) * dt * 3.f, 0.35f);
    hud_cash = std::min(hud_cash, cash);
}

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
    if (gm->gold_mode || covered) put(gold_label, "%s", "GOLD");
    else if (gm->gold_counter >= 1.f) put(gold_label, "%s", "GOLD ready");
    else put(gold_label, "GOLD %s", clock_text(gold_seconds_left()).text);

    auto* goal = live(e.goal, e.goal_text);
    if (!goal) return false;
    if (covered) put(goal, "%s", "");
    else write_goal(goal);
    if (gm->challenge_mode && gm->stamina_critical) challenge_exhausted = true;

    if (gm->gold_mode) {
        reps_value->text = "";
        stamina_fill->fill = gm->gold_counter;
        stamina_fill->color = YELLOW;
        stamina_value->text = "";
    }

    auto* challenge_reps = live(e.challenge_reps, e.challenge_reps_text);
    if (!challenge_reps) return false;
    if (!live(e.challenge_bar, e.challenge_bar)) return false;
    if (!gm->challenge_mode) {
        challenge_reps->text = "";
        e.challenge_fill->fill = 0.f;
        e.challenge_value->text = "";
        return true;
    }
    if (challenge_mode_lock) challenge_reps->text = "READY";
    else if (gm->challenge_reps == 0) challenge_reps->text = "GO!";
    else challenge_reps->text = std::to_string(gm->challenge_reps);
    e.challenge_fill->fill = gm->challenge_timer / game_manager::CHALLENGE_SECONDS;
    reps_value->text = fixed2(gm->challenge_timer) + " s";
    return true;
}

float hud_manager::gold_seconds_left() {
    auto* gm = game_manager::instance();
    return (1.f - std::clamp(gm->gold_counter, 0.f, 1.f)) * gm->GOLD_MODE_FILL_TIME;
}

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

void hud_manager::write_goal(engine::TextLabel* goal) const {
    auto* gm = game_manager::instance();
    auto* il = incremental_logic::instance();
    // A running challenge is the goal; the line stands aside for it.
    if (gm->challenge_mode) return put(goal, "%s", "");
    float price = 0.f;
    if (const core::UpgradeRow* u = cheapest_row(true, &price))
        return put(goal, "buy %s %lld", u->name, static_cast<long long>(il->*u->level) + 1);
    if (gm->challenges_completed <= il->current_load_level && gm->challenge_can_begin())
        return put(goal, "challenge: %d reps in %d s", int(game_manager::CHALLENGE_REPS),
                   int(game_manager::CHALLENGE_SECONDS));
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

// --- load and upgrade menus ---

bool hud_manager::update_load_canvas() {
    auto* il = incremental_logic::instance();
    const int c = il->current_load_level;
    if (!panel(load_menu, "load_menu")) return false;
    const HudElements& e = elements_;
    e.load_value->text = core::load_name(c);
    put(e.load_pay, "pay per set: %s", stringify(il->get_set_reward()).c_str());
    // The load is held while a challenge runs (it credits the load it was begun at).
    const bool held = game_manager::instance()->challenge_mode;
    e.load_minus->interactable = !held && c > 0;
    e.load_plus->interactable = !held && c < core::LAST_LOAD;
    return true;
}

bool hud_manager::update_upgrades_canvas() {
    auto* gm = game_manager::instance();
    auto* il = incremental_logic::instance();
    auto* um = upgrades_manager::instance();
    if (!um) {
        missing("upgrades_manager is not in the scene");
        return false;
    }
    const double m = gm->current_cash;
    if (!panel(upgrades_menu, "upgrades_menu")) return false;
    const HudElements& e = elements_;
    engine::GameObject* list = e.upgrade_list;
    bool any_affordable = false;
    // A menu coming into view is written afresh (a change of number format shows there at once).
    const bool in_view = list && list->active_in_hierarchy();
    const bool opened = in_view && !upgrades_were_shown_;
    upgrades_were_shown_ = in_view;
    for (const core::UpgradeRow& u : core::UPGRADE_ROWS) {
        const int l = il->*u.level;
        const HudElements::Row& row = e.rows[std::size_t(u.row - 1)];
        auto* title = row.title;
        auto cur = um->getCostValue(u.row, l);
        auto next = um->getCostValue(u.row, core::next_level(l));
        auto* deets = row.deets;
        auto* price = row.price;
        auto& shown = upgrade_rows_shown_[u.row - 1];
        const UpgradeRowShown now{title, l, cur.value, next.value, next.cost, settings_manager::format()};
        if (opened || shown.title != now.title || shown.level != now.level || shown.value != now.value ||
            shown.next_value != now.next_value || shown.next_cost != now.next_cost || shown.format != now.format) {
            // The level a purchase reaches; at the last level, that level.
            title->text = u.title + std::to_string(std::int64_t(l) + (u.at_max(l) ? 0 : 1));
            if (u.at_max(l)) {
                deets->text = upgrade_value(u.format, cur.value);
                price->text = "max";
            } else {
                deets->text = upgrade_value(u.format, cur.value) + " -> " + upgrade_value(u.format, next.value);
                price->text = stringify(next.cost);
            }
            shown = now;
        }
        auto* buy = row.buy;
        bool affordable = !u.at_max(l) && m >= next.cost;
        buy->interactable = affordable;
        any_affordable |= affordable;
    }
    if (!panel(game_menu, "game_menu")) return false;
    e.upgrade_dot->color = any_affordable ? RED : TRANSPARENT;
    // A heavier load unlocked and not chosen; past the last load there is none.
    e.load_dot->color =
        std::min(gm->challenges_completed, core::LAST_LOAD) > il->current_load_level ? RED : TRANSPARENT;
    for (const core::UpgradeRow& u : core::UPGRADE_ROWS)
        if (u.gated) e.rows[std::size_t(u.row - 1)].row->set_active(u.shown_at(gm->current_level));
    e.upgrade_notice->text = gm->current_level < core::UPGRADE_GATE_LEVEL ? "reach player level 4" : "";
    return true;
}

void hud_manager::pressload(int plusminus) {
    const int at = incremental_logic::instance()->current_load_level;
    if (game_manager::instance()->change_load(plusminus) == game_manager::LoadChange::locked) {
        engine().audio().play(engine::Sound::locked);
        toast(std::string("complete challenge first: ") + core::load_name(std::clamp(at, 0, core::LAST_LOAD)));
    }
}

bool hud_manager::panel_open() const {
    auto open = [](const engine::ObjectRef& ref) {
        const auto* p = ref.get();
        return p && p->active_self();
    };
    if (open(upgrades_menu) || open(load_menu) || open(challenge_menu)) return true;
    auto* s = settings_manager::instance();
    return s && (open(s->settings_menu) || open(s->stats_menu) || open(s->help_menu) || open(s->saves_menu));
}

void hud_manager::close_panels_but(const engine::ObjectRef& keep) {
    auto close = [&](const engine::ObjectRef& ref) {
        if (ref.get() != keep.get())
            if (auto* p = ref.get(); p && p->active_self()) p->set_active(false);
    };
    for (const auto* ref : {&upgrades_menu, &load_menu, &challenge_menu}) close(*ref);
    if (auto* s = settings_manager::instance())
        for (const auto* ref : {&s->settings_menu, &s->stats_menu, &s->help_menu, &s->saves_menu}) close(*ref);
}

bool hud_manager::held_by_challenge(bool opening) {
    return opening && game_manager::instance() && game_manager::instance()->challenge_mode;
}

void hud_manager::load_menu_show(bool show) {
    if (held_by_challenge(show)) return;
    auto* up = panel(upgrades_menu, "upgrades_menu");
    if (!up) return;
    if (up->active_self()) up->set_active(false);
    if (show) close_panels_but(load_menu);
    if (auto* lm = panel(load_menu, "load_menu")) lm->set_active(show);
}

void hud_manager::press_upgrades_menu(bool show) {
    if (held_by_challenge(show)) return;
    auto* lm = panel(load_menu, "load_menu");
    if (!lm) return;
    if (lm->active_self()) lm->set_active(false);
    if (show) close_panels_but(upgrades_menu);
    if (auto* up = panel(upgrades_menu, "upgrades_menu")) up->set_active(show);
}

void hud_manager::press_upgrade(int row) {
    const auto bought = upgrades_manager::instance()->buy(row);
    if (bought != upgrades_manager::Purchase::nothing_to_buy) start_row_feedback(row, bought == upgrades_manager::Purchase::paid);
}

void hud_manager::upgrade_refused(int row) { start_row_feedback(row, false); }

void hud_manager::start_row_feedback(int row, bool bought) {
    if (!core::upgrade_row(row)) return;
    auto& handle = row_feedback_[std::size_t(row - 1)];
    if (handle) stop_routine(handle);
    handle = start_routine(row_feedback(row, bought));
}

engine::Routine hud_manager::row_feedback(int row, bool bought) {
    const std::size_t i = std::size_t(row - 1);
    engine::GameObject* list = child(panel(upgrades_menu, "upgrades_menu"), names::UPGRADES_LIST);
    engine::ObjectRef row_ref = child(list, row);
    auto* r = row_ref ? row_ref->get_component<engine::RectLayout>() : nullptr;
    if (!r) co_return;
    engine::ObjectRef price = row_ref->find_child("price.txt");
    engine::ObjectRef what = row_ref->find_child("what.txt");
    auto label = [](const engine::ObjectRef& o) { return o ? o->get_component<engine::TextLabel>() : nullptr; };
    auto back = [](const engine::ObjectRef& o) { return o ? o->get_component<engine::Image>() : nullptr; };
    // How the row looks at rest, taken before any feedback changed it: one cut short by the next
    // press returns it there first.
    RowHome& home = row_home_[i];
    if (!home.known) {
        home = {r->position, label(price) ? label(price)->color : WHITE, back(row_ref) ? back(row_ref)->color : WHITE,
                true};
    }
    r->position = home.position;
    const engine::Color price_color = home.price_color;
    const engine::Color row_color = home.row_color;
    const core::UpgradeRow& u = *core::upgrade_row(row);
    if (bought) {
        // The row lights up and says the level it reached.
        if (auto* w = label(what)) {
            w->text = std::string("now level ") + std::to_string(incremental_logic::instance()->*u.level);
            w->color = GREEN;
        }
        float t = 0.f;
        while (t < PULSE_SECONDS) {
            const float k = 1.f - t / PULSE_SECONDS;
            if (auto* b = back(row_ref)) b->color = {0.3f, 1.f, 0.4f, row_color.a + (0.4f - row_color.a) * k};
            co_await engine::next_frame();
            t += delta_time();
        }
    } else {
        float t = 0.f;
        while (t < FLASH_SECONDS) {
            // Red, white, red: three beats; the row shakes over the first of them.
            const bool red = int(t / FLASH_SECONDS * 5.f) % 2 == 0;
            if (auto* p = label(price)) p->color = red ? RED : price_color;
            if (auto* rr = row_ref ? row_ref->get_component<engine::RectLayout>() : nullptr) {
                const float shake = t < NUDGE_SECONDS ? 18.f * std::sin(t * 60.f) * (1.f - t / NUDGE_SECONDS) : 0.f;
                rr->position = home.position + glm::vec2{shake, 0.f};
            }
            co_await engine::next_frame();
            t += delta_time();
        }
    }
    if (auto* p = label(price)) p->color = price_color;
    if (auto* b = back(row_ref)) b->color = row_color;
    if (auto* w = label(what)) {
        w->text = u.what;
        w->color = {0.8f, 0.8f, 0.9f, 1.f};
    }
    if (auto* rr = row_ref ? row_ref->get_component<engine::RectLayout>() : nullptr) rr->position = home.position;
}

void hud_manager::press_gold_button() {
    auto* gm = game_manager::instance();
    if (gm->gold_counter >= 1.f) {
        gm->gold_mode_startend(true);
    } else {
        engine().audio().play(engine::Sound::locked);
        toast("gold rush is charging...");
    }
}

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
    const engine::ObjectRef buttons[] = {screen->find_child(names::DOUBLE_BUTTON), screen->find_child(names::NO_BUTTON)};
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

// --- toasts, glows, tutorial ---

void hud_manager::toast(const std::string& message) {
    engine::GameObject* p = toast_menu.get();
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
        if (auto* i = img()) i->color = WHITE + (c0 - WHITE) * k;
        t += delta_time();
        co_await engine::next_frame();
    }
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
        if (tap_manager::instance() && tap_manager::instance()->get_click_speed() >= 1.f) {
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
