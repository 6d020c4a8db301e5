// hud_manager: the load and upgrade menus, their presses and the rows' answers, and the gold button's press.
#include "ui/hud_parts.h"
#include "ui/scroll_view.h"

namespace ui {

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
    // At load 0 the minus button is off and at LAST_LOAD the plus button is off, so neither offers
    // a step outside the range; a running challenge turns both off.
    e.load_minus->interactable = !held && c > 0;
    e.load_plus->interactable = !held && c < core::LAST_LOAD;
    return true;
}

// Returns false as soon as a manager or panel is missing. The rows are done before game_menu is
// asked for, so without that panel they are still up to date while the dots, marks and notice keep
// their last state.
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
    // True on the first frame in view only, because upgrades_were_shown_ takes this frame's state
    // after the comparison. With the two lines swapped it would never be true.
    const bool opened = in_view && !upgrades_were_shown_;
    upgrades_were_shown_ = in_view;
    for (const core::UpgradeRow& u : core::UPGRADE_ROWS) {
        // u.level is a pointer to a member of incremental_logic, so one loop reads the level of
        // whichever upgrade the row stands for.
        const int l = il->*u.level;
        // Row numbers start at 1 and the arrays at 0: row 1 uses index 0, here and in
        // upgrade_rows_shown_.
        const HudElements::Row& row = e.rows[std::size_t(u.row - 1)];
        auto* title = row.title;
        auto cur = um->getCostValue(u.row, l);
        auto next = um->getCostValue(u.row, core::next_level(l));
        auto* deets = row.deets;
        auto* price = row.price;
        auto& shown = upgrade_rows_shown_[u.row - 1];
        // Holds what the row's three texts depend on, the label's address included, so a different
        // title label is written even when the numbers are the same. Anything new that the texts
        // show must be added here and to the comparison, or the row goes stale. Cash is left out
        // because it affects the button alone, which is set every pass below.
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
        // Cash equal to the price is enough. At the last level the price is not looked at, so the
        // button stays off however much cash there is.
        bool affordable = !u.at_max(l) && m >= next.cost;
        buy->interactable = affordable;
        any_affordable |= affordable;
    }
    if (!panel(game_menu, "game_menu")) return false;
    any_affordable_ = any_affordable;
    // The dot is hidden by its colour, not by deactivating it, and the mark by an empty text.
    e.upgrade_dot->color = any_affordable ? RED : TRANSPARENT;
    e.upgrade_dot_rim->color = any_affordable ? WHITE : TRANSPARENT;
    // As counts of one character: g++ 12 misreads a ternary of two literals as an overlapping copy.
    e.upgrade_mark->text.assign(any_affordable ? 1u : 0u, '!');
    // A heavier load unlocked and not chosen; past the last load there is none.
    const bool heavier = std::min(gm->challenges_completed, core::LAST_LOAD) > il->current_load_level;
    // With 2 challenges completed and load 1 chosen the dot shows; choosing load 2 puts it out
    // (for a LAST_LOAD of 2 or more). A player on the last load gets no dot, since the count is
    // capped at LAST_LOAD.
    e.load_dot->color = heavier ? RED : TRANSPARENT;
    e.load_dot_rim->color = heavier ? WHITE : TRANSPARENT;
    e.load_mark->text.assign(heavier ? 1u : 0u, '!');
    // Ungated rows stop at u.gated and are left as they are. For a gated row set_active is the
    // fallback when show_row returns false.
    for (const core::UpgradeRow& u : core::UPGRADE_ROWS)
        if (auto* r = e.rows[std::size_t(u.row - 1)].row; u.gated && !show_row(r, u.shown_at(gm->current_level)))
            r->set_active(u.shown_at(gm->current_level));
    e.upgrade_notice->text = gm->current_level < core::UPGRADE_GATE_LEVEL ? "reach player level 4" : "";
    return true;
}

void hud_manager::pressload(int plusminus) {
    // Read before change_load, which may alter it: the message names the load the player stood on
    // when pressing. The clamp below keeps the index given to load_name within 0 to LAST_LOAD.
    const int at = incremental_logic::instance()->current_load_level;
    if (game_manager::instance()->change_load(plusminus) == game_manager::LoadChange::locked) {
        engine().audio().play(engine::Sound::locked);
        toast(std::string("complete challenge first: ") + core::load_name(std::clamp(at, 0, core::LAST_LOAD)));
    }
}

// Gives the first open panel in list order, the HUD's own menus before those of settings_manager,
// or null when none is open. The same seven panels are listed in close_panels_but; a new panel
// belongs in both, or it would count as open without being closed, or the reverse.
engine::GameObject* hud_manager::open_panel() const {
    for (const auto* ref : {&upgrades_menu, &load_menu, &challenge_menu})
        if (auto* p = ref->get(); p && p->active_self()) return p;
    if (auto* s = settings_manager::instance())
        for (const auto* ref : {&s->settings_menu, &s->stats_menu, &s->help_menu, &s->saves_menu})
            if (auto* p = ref->get(); p && p->active_self()) return p;
    return nullptr;
}

bool hud_manager::panel_open() const { return open_panel() != nullptr; }

// The kept panel is left as it is, open or not; the caller activates it. If keep refers to
// nothing, every open panel in the lists is closed.
void hud_manager::close_panels_but(const engine::ObjectRef& keep) {
    auto close = [&](const engine::ObjectRef& ref) {
        if (ref.get() != keep.get())
            if (auto* p = ref.get(); p && p->active_self()) p->set_active(false);
    };
    for (const auto* ref : {&upgrades_menu, &load_menu, &challenge_menu}) close(*ref);
    if (auto* s = settings_manager::instance())
        for (const auto* ref : {&s->settings_menu, &s->stats_menu, &s->help_menu, &s->saves_menu}) close(*ref);
}

// Only opening is held back. A close request gets false, so a menu can still be closed while a
// challenge runs.
bool hud_manager::held_by_challenge(bool opening) {
    return opening && game_manager::instance() && game_manager::instance()->challenge_mode;
}

// Mirror of press_upgrades_menu. The upgrades menu is closed on both show and hide, but the other
// panels are closed only on show. Without the upgrades menu nothing happens at all.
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

// A paid purchase gets the green pulse and any other result the red flash, except nothing_to_buy,
// which gets no feedback.
void hud_manager::press_upgrade(int row) {
    const auto bought = upgrades_manager::instance()->buy(row);
    if (bought != upgrades_manager::Purchase::nothing_to_buy)
        start_row_feedback(row, bought == upgrades_manager::Purchase::paid);
}

void hud_manager::upgrade_refused(int row) { start_row_feedback(row, false); }

void hud_manager::start_row_feedback(int row, bool bought) {
    // Turns away numbers that have no upgrade row before they are used as an index: row 0 would
    // wrap round to a huge one. row_feedback relies on this and dereferences upgrade_row(row)
    // unchecked.
    if (!core::upgrade_row(row)) return;
    auto& handle = row_feedback_[std::size_t(row - 1)];
    // Two routines on one row would both write its position and colours frame by frame, so the
    // earlier one is stopped first.
    if (handle) stop_routine(handle);
    handle = start_routine(row_feedback(row, bought));
}

engine::Routine hud_manager::row_feedback(int row, bool bought) {
    const std::size_t i = std::size_t(row - 1);
    engine::GameObject* list = child(panel(upgrades_menu, "upgrades_menu"), names::UPGRADES_LIST);
    // Kept as a reference, not a pointer, because the row may be gone after a co_await; the
    // components are looked up again on each frame for the same reason.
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
    // A shake stopped halfway leaves the row off its place, and this puts it back before the new
    // feedback starts.
    r->position = home.position;
    const engine::Color price_color = home.price_color;
    const engine::Color row_color = home.row_color;
    const core::UpgradeRow& u = *core::upgrade_row(row);
    if (bought) {
        // The row lights up and says the level it reached.
        if (auto* w = label(what)) {
            // press_upgrade buys before it starts this routine, so the level read here is already
            // the new one.
            w->text = std::string("now level ") + std::to_string(incremental_logic::instance()->*u.level);
            w->color = GREEN;
        }
        float t = 0.f;
        while (t < PULSE_SECONDS) {
            const float k = 1.f - t / PULSE_SECONDS;
            // The green holds while the opacity runs from 0.4 to the row's own as k falls from 1
            // to 0: for a row at 0.2, half time gives 0.2 + 0.2 * 0.5 = 0.3.
            if (auto* b = back(row_ref)) b->color = {0.3f, 1.f, 0.4f, row_color.a + (0.4f - row_color.a) * k};
            co_await engine::next_frame();
            t += delta_time();
        }
    } else {
        float t = 0.f;
        while (t < FLASH_SECONDS) {
            // Red, white, red: three beats; the row shakes over the first of them.
            const bool red = int(t / FLASH_SECONDS * 5.f) % 2 == 0;
            // The flash is cut into five equal slices: 0, 2 and 4 are red, 1 and 3 show the
            // price's own colour. Halfway through, int(0.5 * 5) is 2, so red.
            if (auto* p = label(price)) p->color = red ? RED : price_color;
            if (auto* rr = row_ref ? row_ref->get_component<engine::RectLayout>() : nullptr) {
                // Starts at zero offset, swings by at most 18 units and dies away linearly,
                // reaching zero at NUDGE_SECONDS.
                const float shake = t < NUDGE_SECONDS ? 18.f * std::sin(t * 60.f) * (1.f - t / NUDGE_SECONDS) : 0.f;
                // Set from the home position and not added to the current one, so the offsets
                // cannot pile up.
                rr->position = home.position + glm::vec2{shake, 0.f};
            }
            co_await engine::next_frame();
            t += delta_time();
        }
    }
    // Both branches end here. The loops stop at whatever frame passes their time, so the resting
    // look is written out exactly.
    if (auto* p = label(price)) p->color = price_color;
    if (auto* b = back(row_ref)) b->color = row_color;
    if (auto* w = label(what)) {
        w->text = u.what;
        // This colour is a constant, not taken from the scene as the price's is: a new colour for
        // the label in the scene must be repeated here, or the first feedback replaces it.
        w->color = {0.8f, 0.8f, 0.9f, 1.f};
    }
    if (auto* rr = row_ref ? row_ref->get_component<engine::RectLayout>() : nullptr) rr->position = home.position;
}

void hud_manager::press_gold_button() {
    auto* gm = game_manager::instance();
    // The same threshold at which the refresh writes "GOLD ready", so label and button agree.
    if (gm->gold_counter >= 1.f) {
        gm->gold_mode_startend(true);
    } else {
        engine().audio().play(engine::Sound::locked);
        toast("gold rush is charging...");
    }
}

}  // namespace ui
