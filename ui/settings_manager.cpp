// settings_manager: the settings and their store, the panels' presses and refreshes, the
// welcome-back card and the quit card. Sections:
//   settings     the store, the sound, the presses that change a setting
//   panels       opening and closing, one panel at a time with the HUD's menus
//   refresh      the settings rows and the statistics, each frame a panel is open
//   cards        welcome back, quit
//   saved game   export, paste, reset, the backups
#include "ui/settings_manager.h"
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <utility>
#include "core/game_manager.h"
#include "services/game_services.h"
#include "core/statistics.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/ui.h"
#include "ui/hud_manager.h"
#include "ui/scene_names.h"
#include "ui/scroll_view.h"
#include "ui/text_room.h"

namespace ui {

namespace {

// The element at `names` under `root` (each a child of the one before); nullptr, reported once,
// when one is missing.
engine::GameObject* under(engine::GameObject* root, std::initializer_list<const char*> names) {
    // Once a step finds nothing, o stays null through the remaining names, so only the first
    // missing name is reported. A null root gives null with no report at all.
    engine::GameObject* o = root;
    for (const char* n : names) {
        engine::GameObject* next = o ? o->find_child(n) : nullptr;
        if (o && !next)
            engine::error_once(std::string("settings.") + n, "HUD: \"{}\" has no child \"{}\"", o->name(), n);
        o = next;
    }
    return o;
}

// The result says whether there was a label to write to. The refresh methods chain these calls or
// stop at the first false, so one missing element leaves the ones after it unwritten.
bool set_text(engine::GameObject* root, std::initializer_list<const char*> names, const std::string& text) {
    engine::GameObject* o = under(root, names);
    auto* t = o ? o->get_component<engine::TextLabel>() : nullptr;
    if (t) t->text = text;
    return t != nullptr;
}

const char* on_off(bool on) { return on ? "on" : "off"; }

// off shares the final return with a value outside the enum, so a mode that has no case here also
// reads "off".
const char* auto_tap_label(services::AutoTapMode m) {
    switch (m) {
        case services::AutoTapMode::while_held: return "while held";
        case services::AutoTapMode::on_off: return "on/off";
        case services::AutoTapMode::off: break;
    }
    return "off";
}

// Each label is a sample of its own format: hud_manager::stringify writes 1059 as "1A5", "1.05K"
// or "1.05e3". If a format's output changes there, its sample here has to change with it.
const char* format_label(NumberFormat f) {
    switch (f) {
        case NumberFormat::words: return "1.05K";
        case NumberFormat::scientific: return "1.05e3";
        case NumberFormat::letters: break;
    }
    return "1A5";
}

// A count in full digits (the statistics are whole numbers kept in doubles).
std::string count_text(double v) { return hud_manager::stringify(float(v)); }

}  // namespace

// --- settings ---

void settings_manager::on_created() {
    register_instance(this);
#ifdef __EMSCRIPTEN__
    can_quit = false;  // a page cannot close itself
#endif
    // Taken and emptied in one step, so the words tool_done left before the reload are picked up
    // by one instance only. on_update shows them once there is a HUD.
    notice_ = std::exchange(services::game_services().notice_after_reload, "");
    load();
    // Without the panel, the scene shows what a new player gets.
    add_cleanup([this] {
        // After a reload a newer instance may already have registered and published its choices.
        // The test keeps the old one's cleanup from wiping them.
        if (instance() == this) services::game_services().choices = {};
    });
}

// Fills the fields from the stored preferences, then passes on the sound and the published
// choices. The text size is only read here: applying it needs the scene's labels, so that waits
// for on_start.
void settings_manager::load() {
    const engine::Prefs& p = engine().prefs();
    using services::Pref;
    sound = services::read_pref(p, Pref::sound) != 0;
    volume = services::read_pref(p, Pref::volume);
    reduce_flashing = services::read_pref(p, Pref::reduce_flashing) != 0;
    // Until the player chooses, what the system asks for (a page follows the browser's wish).
    reduce_motion = p.has_key(services::pref_key(Pref::reduce_motion))
                        ? services::read_pref(p, Pref::reduce_motion) != 0
                        : services::game_services().system_reduce_motion;
    number_format = NumberFormat(services::read_pref(p, Pref::number_format));
    quit_asks_first = services::read_pref(p, Pref::quit_asks_first) != 0;
    auto_tap = services::AutoTapMode(services::read_pref(p, Pref::auto_tap));
    auto_tap_rate = services::read_pref(p, Pref::auto_tap_rate);
    // The preference holds an index into TEXT_SIZES while the field holds the percentage itself.
    // next_text_size stores the index in the same way.
    text_size = services::TEXT_SIZES[std::size_t(services::read_pref(p, Pref::text_size))];
    apply_sound();
    publish();
}

// The caller sets the field first: publish reads the fields, not `value`, so a store made before
// the change would publish the old choice.
void settings_manager::store(services::Pref p, int value) {
    services::write_pref(engine().prefs(), p, value);
    publish();
}

// Only these two settings are copied out to game_services. on_created's cleanup puts the defaults
// back when this panel goes away.
void settings_manager::publish() const {
    services::game_services().choices.reduce_flashing = reduce_flashing;
    services::game_services().choices.reduce_motion = reduce_motion;
}

void settings_manager::apply_sound() {
    engine().audio().set_enabled(sound);
    // The setting is a percentage from 0 to 100 and the audio takes a fraction, so 70 becomes 0.7.
    engine().audio().set_volume(float(volume) / 100.f);
}

void settings_manager::toggle_sound() {
    sound = !sound;
    store(services::Pref::sound, sound);
    apply_sound();
    refresh_settings();
}

void settings_manager::change_volume(int steps) {
    // `steps` is signed. At either end the clamp holds the value, so a further press stores the
    // same volume again and still plays the sample.
    volume = std::clamp(volume + steps * VOLUME_STEP, 0, 100);
    store(services::Pref::volume, volume);
    // Has to come before the sample, or the tap would play at the old level.
    apply_sound();
    engine().audio().play(engine::Sound::tap);  // a sample of the new level
    refresh_settings();
}

void settings_manager::toggle_reduce_flashing() {
    reduce_flashing = !reduce_flashing;
    store(services::Pref::reduce_flashing, reduce_flashing);
    refresh_settings();
}

void settings_manager::toggle_reduce_motion() {
    reduce_motion = !reduce_motion;
    store(services::Pref::reduce_motion, reduce_motion);
    refresh_settings();
}

void settings_manager::next_number_format() {
    // Steps through the formats by their enum values, the third wrapping to the first (2 + 1 = 3,
    // and 3 % 3 = 0). The 3 is the number of formats: a new one needs it raised, and a label in
    // format_label.
    number_format = NumberFormat((int(number_format) + 1) % 3);
    store(services::Pref::number_format, int(number_format));
    refresh_settings();
}

void settings_manager::toggle_quit_asks_first() {
    quit_asks_first = !quit_asks_first;
    store(services::Pref::quit_asks_first, quit_asks_first);
    refresh_settings();
}

void settings_manager::next_auto_tap() {
    // The same cycle by enum value as the number formats, with a 3 that has to match the number of
    // modes.
    auto_tap = services::AutoTapMode((int(auto_tap) + 1) % 3);
    store(services::Pref::auto_tap, int(auto_tap));
    refresh_settings();
}

void settings_manager::change_auto_tap_rate(int steps) {
    // The limits come from the preference's own declaration, so the buttons and the store share
    // one range.
    const auto& d = services::pref_decl(services::Pref::auto_tap_rate);
    auto_tap_rate = std::clamp(auto_tap_rate + steps, d.min, d.max);
    store(services::Pref::auto_tap_rate, auto_tap_rate);
    refresh_settings();
}

void settings_manager::next_text_size() {
    const auto at = std::find(services::TEXT_SIZES.begin(), services::TEXT_SIZES.end(), text_size);
    // The last size wraps to the first: in a table of three, index 2 gives 3 % 3 = 0. The index is
    // what is stored, as load expects.
    const std::size_t next = (std::size_t(at - services::TEXT_SIZES.begin()) + 1) % services::TEXT_SIZES.size();
    text_size = services::TEXT_SIZES[next];
    store(services::Pref::text_size, int(next));
    apply_text_size();
    refresh_settings();
}

// --- panels ---

namespace {
// Opening goes through the HUD so that the other panels close first and one stands at a time.
// Closing touches this panel alone. With no HUD in the scene the panel still opens.
void show_panel(const engine::ObjectRef& ref, bool show) {
    engine::GameObject* p = ref.get();
    if (!p) {
        engine::error_once("settings.panel", "HUD: a panel of the settings is not set");
        return;
    }
    if (show)
        if (auto* hud = hud_manager::instance()) hud->close_panels_but(ref);
    p->set_active(show);
}
}  // namespace

void settings_manager::open_from_settings(const engine::ObjectRef& panel, bool show) {
    // One step back: a panel opened from the settings returns there when it is closed.
    auto* from = settings_menu.get();
    auto* p = panel.get();
    // Read before show_panel changes it. Closing a panel that was not open must not bring up the
    // settings, and must leave back_to_settings_ as it is.
    const bool was_open = p && p->active_self();
    // Noted before show_panel, since opening the new panel closes the others and the settings
    // would no longer show as open.
    if (show) back_to_settings_ = from && from->active_self();
    show_panel(panel, show);
    // The exchange clears the flag as it is used, so one opening from the settings gives one
    // return to them.
    if (!show && was_open && std::exchange(back_to_settings_, false)) show_settings(true);
}

void settings_manager::show_saves(bool show) {
    // on_update does not refresh this panel, so its contents are read on opening, and each action
    // that changes its message calls refresh_saves itself.
    open_from_settings(saves_menu, show);
    if (show) {
        saves_message.clear();
        refresh_saves();
    }
}

namespace {
// While a challenge runs the game is that one thing: its panels wait (their buttons are dimmed too).
bool challenge_running() { return core::game_manager::instance() && core::game_manager::instance()->challenge_mode; }
}  // namespace

void settings_manager::show_settings(bool show) {
    // Only opening is refused during a challenge; a request to close goes through.
    if (show && challenge_running()) return;
    show_panel(settings_menu, show);
    if (show) refresh_settings();  // never a frame of empty rows
}
void settings_manager::show_stats(bool show) {
    open_from_settings(stats_menu, show);
    if (show) refresh_stats();
}
void settings_manager::show_help(bool show) {
    // As with the settings, a running challenge blocks opening but not closing.
    if (show && challenge_running()) return;
    show_panel(help_menu, show);
}

// --- refresh ---

void settings_manager::on_start() { apply_text_size(); }

// Scales the UI's labels from their sizes as built, never from their current ones, so repeated
// changes do not add up: a label built at 40 is 60 at 150% and exactly 40 again at 100%. Labels
// made after the first call are not in the list and are not scaled here.
void settings_manager::apply_text_size() {
    // The sizes as built, taken once: the scene's UI is all made by now.
    if (text_bases_.empty())
        for (auto* o : scene().objects())
            if (auto* t = o->get_component<engine::TextLabel>(); t && engine::is_ui_element(o))
                text_bases_.push_back({engine::ObjectRef(o), t->font_size});
    const float k = float(text_size) / 100.f;
    for (auto& [ref, base] : text_bases_)
        if (auto* o = ref.get())
            if (auto* t = o->get_component<engine::TextLabel>()) {
                // A label with a text_room stops growing at most_size, but the cap never shrinks
                // it below its built size. Built at 40 with most_size 50, 150% gives min(60, 50) =
                // 50; with most_size 30 the cap is 40, so it stays at 40.
                const auto* room = o->get_component<text_room>();
                t->font_size = room ? std::min(base * k, std::max(base, room->most_size)) : base * k;
            }
    // The layouts below work out row heights from the labels' font sizes, so they run after all
    // the labels are scaled.
    layout_settings_rows();
    layout_welcome_card();
    layout_upgrade_rows();
    layout_keys_rows();
    layout_stats_rows();
}

// At the smallest text size every height goes back to its built value, so choosing that size again
// undoes the larger layouts. The other layout methods follow the same pattern.
void settings_manager::layout_keys_rows() {
    engine::GameObject* m = help_menu.get();
    auto* sv = m ? m->get_component<scroll_view>() : nullptr;
    if (!sv) return;
    const bool larger = text_size > services::TEXT_SIZES.front();
    constexpr float GAP = 8.f, TEXT_H = 64.f;
    for (auto& r : sv->rows) {
        engine::GameObject* row = r.row.get();
        auto* rect = row ? row->get_component<engine::RectLayout>() : nullptr;
        if (!rect) continue;
        float most = 0.f;
        for (auto* c : row->children())
            if (auto* t = c->get_component<engine::TextLabel>()) most = std::max(most, t->font_size);
        r.height = larger ? std::max(r.least, 2.f * 1.2f * most + GAP) : r.least;
        rect->size.y = r.height - GAP;
        for (auto* c : row->children())
            if (auto* cr = c->get_component<engine::RectLayout>()) cr->size.y = larger ? r.height - GAP : TEXT_H;
    }
    // Placed once all the heights are known: a row's position depends on the rows above it, and
    // the offset may have to be pulled back if the list became shorter.
    sv->layout();
}

// This list does not scroll: its rows are stacked here by hand, and the panel grows when they need
// more room than it was built with.
void settings_manager::layout_stats_rows() {
    engine::GameObject* m = stats_menu.get();
    engine::GameObject* list = m ? m->find_child("stats.list") : nullptr;
    auto* panel = m ? m->get_component<engine::RectLayout>() : nullptr;
    auto* list_rect = list ? list->get_component<engine::RectLayout>() : nullptr;
    if (!panel || !list_rect) return;
    // As built: rows 90 apart, 86 high, their texts 64; the list 810 high in a panel of 1040, 80
    // above the middle.
    constexpr float SLOT = 90.f, GAP = 4.f, TEXT_H = 64.f, LIST_H = 810.f, PANEL_H = 1040.f, PANEL_Y = 80.f;
    const bool larger = text_size > services::TEXT_SIZES.front();
    float y = 0.f;
    for (auto* row : list->children()) {
        auto* rect = row->get_component<engine::RectLayout>();
        if (!rect) continue;
        float most = 0.f;
        for (auto* c : row->children())
            if (auto* t = c->get_component<engine::TextLabel>()) most = std::max(most, t->font_size);
        // The time played is in words ("2 d 7 h 33 min"), which may take two lines; the others are
        // one number each.
        const float lines = row->name() == std::string("time.row") ? 2.f : 1.f;
        // At font 60, one line needs 72 + 10 = 82 and the slot stays at 90, while the two lines of
        // the time played need 144 + 10 = 154.
        const float h = larger ? std::max(SLOT, lines * 1.2f * most + GAP + 6.f) : SLOT;
        rect->position.y = 0.f - y;  // +0 for the first, as built
        rect->size.y = h - GAP;
        for (auto* c : row->children())
            if (auto* cr = c->get_component<engine::RectLayout>()) cr->size.y = larger ? h - GAP : TEXT_H;
        y += h;
    }
    list_rect->size.y = std::max(LIST_H, y);
    // Taller, it takes the settings panel's place, from the counter bar to the banner, so that it
    // hides the HUD's lines whole rather than half of one.
    const engine::GameObject* settings = settings_menu.get();
    const auto* whole = settings ? settings->get_component<engine::RectLayout>() : nullptr;
    // The nine rows refresh_stats fills take 9 x 90 = 810, just LIST_H, so a single taller slot is
    // enough to pass it.
    if (larger && whole && y > LIST_H) {
        panel->size.y = whole->size.y;
        panel->position.y = whole->position.y;
    } else {
        // Reached at the smallest text too, which brings back the built panel after a larger size
        // moved it.
        panel->size.y = PANEL_H;
        panel->position.y = PANEL_Y;
    }
}

// The upgrade list belongs to the HUD's menu, so it is reached through hud_manager; with no HUD or
// no list this does nothing.
void settings_manager::layout_upgrade_rows() {
    auto* hud = hud_manager::instance();
    engine::GameObject* menu = hud ? hud->upgrades_menu.get() : nullptr;
    engine::GameObject* list = menu ? menu->find_child(names::UPGRADES_LIST) : nullptr;
    auto* sv = list ? list->get_component<scroll_view>() : nullptr;
    if (!sv) return;
    const bool larger = text_size > services::TEXT_SIZES.front();
    // As built: the title 34 under the row's top, what it does 4 above its middle, the figures 40
    // above its foot; 15 between rows.
    constexpr float GAP = 15.f, EDGE = 9.f, FOOT = 12.f, SPACE = 8.f;
    for (auto& r : sv->rows) {
        engine::GameObject* row = r.row.get();
        // Gives a pair of nulls when the row or the child is missing, so one test below covers
        // every part.
        auto part = [row](const char* n) -> std::pair<engine::RectLayout*, engine::TextLabel*> {
            auto* o = row ? row->find_child(n) : nullptr;
            if (!o) return {nullptr, nullptr};
            return {o->get_component<engine::RectLayout>(), o->get_component<engine::TextLabel>()};
        };
        const auto [title, title_text] = part("title.txt");
        const auto [what, what_text] = part("what.txt");
        const auto [deets, deets_text] = part("deets.txt");
        auto* rect = row ? row->get_component<engine::RectLayout>() : nullptr;
        // A row lacking any of its parts keeps the height and layout it had; the other rows are
        // still laid out.
        if (!rect || !title || !what || !deets || !title_text || !what_text || !deets_text) continue;
        if (!larger) {
            r.height = r.least;
            title->position.y = -34.f, title->size.y = 50.f;
            what->position.y = 4.f, what->size.y = 40.f;
            deets->position.y = 40.f, deets->size.y = 46.f;
        } else {
            // The title and the description may wrap onto a second line; the figures get one.
            const float title_h = 2.f * 1.2f * title_text->font_size, what_h = 2.f * 1.2f * what_text->font_size,
                        deets_h = 1.2f * deets_text->font_size;
            // With fonts of 40, 30 and 30 the parts are 96, 72 and 36 high, and inner is 9 + 96 +
            // 8 + 72 + 8 + 36 + 12 = 241. The slot is then 256 with the gap, unless the built
            // height is more.
            const float inner = EDGE + title_h + SPACE + what_h + SPACE + deets_h + FOOT;
            r.height = std::max(r.least, inner + GAP);
            title->position.y = -(EDGE + title_h / 2.f), title->size.y = title_h;
            // This text is placed from the row's middle, so its distance from the top is taken
            // from half the row's height: in the example 120.5 - (9 + 96 + 8 + 36) = -28.5, below
            // the middle. In a row kept taller by `least`, the spare room falls between this text
            // and the figures.
            what->position.y = (r.height - GAP) / 2.f - (EDGE + title_h + SPACE + what_h / 2.f), what->size.y = what_h;
            deets->position.y = FOOT + deets_h / 2.f, deets->size.y = deets_h;
        }
        rect->size.y = r.height - GAP;
    }
    sv->layout();
}

void settings_manager::layout_welcome_card() {
    engine::GameObject* c = welcome_card.get();
    auto* card = c ? c->get_component<engine::RectLayout>() : nullptr;
    if (!card) return;
    // As built: 760 high, the lines' middles 90 apart from 240 under the top, each 70 high.
    constexpr float HEIGHT = 760.f, FIRST = 195.f, SLOT = 90.f, LINE_H = 70.f, GAP = 12.f;
    const bool larger = text_size > services::TEXT_SIZES.front();
    const char* const lines[] = {"away.text", "gold.text", "ready.text"};
    // The three lines share one slot height, set by the largest of their fonts, so they stay
    // evenly spaced.
    float slot = SLOT;
    for (const char* n : lines)
        if (auto* t = c->find_child(n) ? c->find_child(n)->get_component<engine::TextLabel>() : nullptr; t && larger)
            slot = std::max(slot, 2.f * 1.2f * t->font_size + GAP);
    int k = 0;
    for (const char* n : lines) {
        if (auto* r = c->find_child(n) ? c->find_child(n)->get_component<engine::RectLayout>() : nullptr) {
            // As built the middles fall at 195 + 45 = 240, then 330 and 420 below the top.
            r->position.y = -(FIRST + slot * float(k) + slot / 2.f);
            r->size.y = larger ? slot - GAP : LINE_H;
        }
        // Counted for a missing line too, so the lines after it keep their places.
        ++k;
    }
    // The card grows by what its three slots gained. At font 50 a slot is 2 x 60 + 12 = 132, so
    // the card is 760 + 3 x 42 = 886 high.
    card->size.y = HEIGHT + 3.f * (slot - SLOT);
}

void settings_manager::layout_settings_rows() {
    engine::GameObject* m = settings_menu.get();
    auto* sv = m ? m->get_component<scroll_view>() : nullptr;
    if (!sv) return;
    const bool larger = text_size > services::TEXT_SIZES.front();
    constexpr float GAP = 12.f, NAME_H = 70.f, BUTTON_H = 132.f;
    for (auto& r : sv->rows) {
        engine::GameObject* row = r.row.get();
        auto* name = row ? row->find_child("name") : nullptr;
        auto* label = name ? name->get_component<engine::TextLabel>() : nullptr;
        auto* name_rect = name ? name->get_component<engine::RectLayout>() : nullptr;
        if (!label || !name_rect) continue;
        // The height of one line of text, taken as 1.2 times the font size.
        const float line = label->font_size * 1.2f;
        // A name too long for its line wraps onto a second; one that shares its row's left with a
        // button (auto-tap's) takes a line of its own above the row's buttons.
        const bool above = row->name() == std::string(names::AUTO_TAP_ROW);
        float controls_y = 0.f;
        if (!larger) {
            r.height = r.least;
            name_rect->size.y = NAME_H;
            name_rect->position.y = 0.f;
        } else if (above) {
            // At font 60 the line is 72 and the row 72 + 132 + 36 = 240, so inner is 228. The
            // name's middle is then at 114 - 6 - 36 = 72 and the buttons' at -114 + 6 + 66 = -42,
            // which leaves 12 between them.
            r.height = std::max(r.least, line + BUTTON_H + 3.f * GAP);
            const float inner = r.height - GAP;
            name_rect->size.y = line;
            name_rect->position.y = inner / 2.f - GAP / 2.f - line / 2.f;
            controls_y = -inner / 2.f + GAP / 2.f + BUTTON_H / 2.f;
        } else {
            r.height = std::max(r.least, 2.f * line + 2.f * GAP);
            name_rect->size.y = 2.f * line;
            name_rect->position.y = 0.f;
        }
        if (auto* rect = row->get_component<engine::RectLayout>()) rect->size.y = r.height - GAP;
        // Runs at every size: at the smallest, controls_y is 0 and the buttons return to the row's
        // middle. The name is left out because it was placed above.
        if (above)
            for (auto* c : row->children())
                if (c != name)
                    if (auto* cr = c->get_component<engine::RectLayout>()) cr->position.y = controls_y;
    }
    sv->layout();
}

void settings_manager::on_update() {
    open_card_if_away();
    // A challenge that ended while the question stood (its time ran out) leaves nothing to give up.
    if (auto* c = give_up_card.get(); c && c->active_self())
        if (auto* gm = core::game_manager::instance(); !gm || !gm->challenge_mode) c->set_active(false);
    // The notice waits, frame by frame, until a HUD exists to show it. Emptying it in the same
    // step makes it one toast.
    if (!notice_.empty())
        if (auto* hud = hud_manager::instance()) hud->toast(std::exchange(notice_, ""));
    // Only a panel that is open is refreshed.
    if (auto* m = settings_menu.get(); m && m->active_self()) refresh_settings();
    if (auto* m = stats_menu.get(); m && m->active_self()) refresh_stats();
}

bool settings_manager::refresh_settings() {
    engine::GameObject* m = settings_menu.get();
    // The row that asks before quitting is hidden where the game cannot quit. Inside a scrolling
    // list show_row does this, as the list also hides rows out of view; set_active is only for a
    // row outside such a list.
    if (auto* q = under(m, {names::QUIT_ROW}))
        if (!show_row(q, can_quit) && q->active_self() != can_quit) q->set_active(can_quit);
    // True when every label was found. The chain stops at the first missing one, and the rows
    // after it keep their old text.
    return set_text(m, {names::SOUND_ROW, "button", "label"}, on_off(sound)) &&
           set_text(m, {names::VOLUME_ROW, "value"}, std::to_string(volume) + "%") &&
           set_text(m, {names::FLASHING_ROW, "button", "label"}, on_off(reduce_flashing)) &&
           set_text(m, {names::MOTION_ROW, "button", "label"}, on_off(reduce_motion)) &&
           set_text(m, {names::NUMBERS_ROW, "button", "label"}, format_label(number_format)) &&
           set_text(m, {names::QUIT_ROW, "button", "label"}, on_off(quit_asks_first)) &&
           set_text(m, {names::AUTO_TAP_ROW, "button", "label"}, auto_tap_label(auto_tap)) &&
           set_text(m, {names::AUTO_TAP_ROW, "value"}, std::to_string(auto_tap_rate) + "/s") &&
           set_text(m, {names::TEXT_SIZE_ROW, "button", "label"}, std::to_string(text_size) + "%");
}

// Cuts to whole minutes and takes a negative time as 0. 200000 seconds are 3333 minutes: 2 days,
// 55 % 24 = 7 hours and 33 minutes, so "2 d 7 h 33 min".
std::string settings_manager::away_text(double seconds) {
    const long minutes = long(std::max(seconds, 0.0) / 60.0);
    const long days = minutes / 1440, hours = minutes / 60 % 24, mins = minutes % 60;
    std::string s;
    if (days > 0) s += std::to_string(days) + " d ";
    // With days shown the hours are written even at 0, so exactly one day reads "1 d 0 h 0 min".
    if (days > 0 || hours > 0) s += std::to_string(hours) + " h ";
    return s + std::to_string(mins) + " min";
}

bool settings_manager::refresh_stats() {
    auto* st = core::statistics::instance();
    if (!st) {
        engine::error_once("settings.statistics", "HUD: no statistics in the scene; the panel stays as it is");
        return false;
    }
    engine::GameObject* list = under(stats_menu.get(), {"stats.list"});
    // The counts pass through hud_manager::stringify, so from 1000 up they follow the chosen
    // number format. The level is written in full, and the time played goes through away_text.
    const std::pair<const char*, std::string> rows[] = {
        {"time.row", away_text(st->time_played)},    {"taps.row", count_text(st->taps)},
        {"reps.row", count_text(st->repetitions)},   {"sets.row", count_text(st->sets)},
        {"cash.row", count_text(st->cash_earned)},   {"level.row", std::to_string(st->highest_level)},
        {"won.row", count_text(st->challenges_won)}, {"lost.row", count_text(st->challenges_lost)},
        {"rush.row", count_text(st->gold_rushes)},
    };
    for (const auto& [row, value] : rows)
        if (!set_text(list, {row, "value"}, value)) return false;
    return true;
}

// --- cards ---

void settings_manager::open_card_if_away() {
    // After each measure of the time away: game_manager's start, and a return to a game that was
    // kept running (measured in its frame step, so seen here in the next frame at the latest).
    auto* gm = core::game_manager::instance();
    // away_count tells one measure of the time away from the next. While it equals the value last
    // handled there is nothing new, so a closed card does not open again.
    if (!gm || gm->away_count == welcome_checked_) return;
    // Marked as handled before the tests below, so a short absence or a missing card is looked at
    // once and not in every frame.
    welcome_checked_ = gm->away_count;
    if (gm->away_seconds < WELCOME_AFTER) return;
    engine::GameObject* card = welcome_card.get();
    if (!card) {
        engine::error_once("settings.welcome", "HUD: the welcome-back card is not set");
        return;
    }
    // The gain is a fraction: 0.254 becomes 25.
    const long percent = std::lround(double(gm->offline_gold_gain) * 100.0);
    set_text(card, {"away.text"}, "you were away " + away_text(gm->away_seconds));
    set_text(card, {"gold.text"}, "the gold meter gained " + std::to_string(percent) + "%");
    // A meter at 1 is full. Otherwise the line is emptied, so that words from an earlier absence
    // do not stay on the card.
    set_text(card, {"ready.text"}, gm->gold_counter >= 1.f ? "your gold rush is ready" : "");
    card->set_active(true);
}

void settings_manager::close_welcome() {
    if (auto* c = welcome_card.get()) c->set_active(false);
}

// True means the card is up and the decision comes later through answer_quit. False means nothing
// was asked and the caller goes on by itself.
bool settings_manager::ask_quit() {
    if (!can_quit || !quit_asks_first) return false;
    engine::GameObject* card = quit_card.get();
    if (!card) return false;  // nothing to ask with: quit as before
    card->set_active(true);
    return true;
}

// True when the question is now on screen; false when no challenge runs or there is no card to ask
// with. The challenge itself goes on until answer_give_up.
bool settings_manager::ask_give_up() {
    auto* gm = core::game_manager::instance();
    engine::GameObject* card = give_up_card.get();
    if (!gm || !gm->challenge_mode || !card) return false;
    card->set_active(true);
    return true;
}

void settings_manager::answer_give_up(bool give_up) {
    if (auto* c = give_up_card.get()) c->set_active(false);
    auto* gm = core::game_manager::instance();
    // The challenge may have ended while the card stood, so the mode is tested again before it is
    // finished as a loss.
    if (give_up && gm && gm->challenge_mode) gm->challenge_finish(false);
}

void settings_manager::answer_quit(bool quit) {
    if (auto* c = quit_card.get()) c->set_active(false);
    if (quit) engine().quit();
}

// --- saved game ---

std::string settings_manager::age_text(double seconds) {
    // A backup dated ahead of the clock gives a negative age, which counts as 0 and reads "just
    // now".
    const double m = std::max(seconds, 0.0) / 60.0;
    if (m < 1.0) return "just now";
    if (m < 60.0) return std::to_string(long(m)) + " min ago";
    // Hours run up to 48, so an age in days starts at 2. Each unit is cut, not rounded: 90 minutes
    // read "1 h ago".
    if (m < 48 * 60.0) return std::to_string(long(m / 60.0)) + " h ago";
    return std::to_string(long(m / 1440.0)) + " d ago";
}

bool settings_manager::refresh_saves() {
    engine::GameObject* m = saves_menu.get();
    if (!m) return false;
    // Read afresh each time and kept, because press_restore uses a row's number as an index into
    // this same list.
    backups_ = services::list_backups();
    // The newest ones have rows; the rest are counted, so that none goes unmentioned.
    const std::size_t more = backups_.size() > std::size_t(BACKUP_ROWS) ? backups_.size() - BACKUP_ROWS : 0;
    // Cut only after `more` has been counted. If BACKUP_ROWS is 4, six backups leave four rows and
    // "2 more, older".
    if (more) backups_.resize(std::size_t(BACKUP_ROWS));
    set_text(m, {"backups", "more"}, more ? std::to_string(more) + " more, older" : "");
    const engine::DateTime now = engine().clock().now();
    for (int k = 0; k < BACKUP_ROWS; ++k) {
        engine::GameObject* row = under(m, {"backups", ("backup" + std::to_string(k)).c_str()});
        if (!row) return false;
        const bool there = std::size_t(k) < backups_.size();
        // Rows without a backup are hidden, and return when there is one for them.
        if (row->active_self() != there) row->set_active(there);
        if (there) {
            const auto& b = backups_[std::size_t(k)];
            set_text(row, {"when"}, b.kind + ", " + age_text(now.seconds_since(b.taken)));
        }
    }
    set_text(m, {"backups", "none"}, backups_.empty() ? "no backups yet" : "");
    // Beside the reset, on a page that may ask to keep its storage.
    const bool keep = bool(services::game_services().ask_keep_storage);
    // Acts only when the button's state has to change; otherwise the reset button stays where it
    // is.
    if (auto* b = under(m, {names::KEEP_BUTTON}); b && b->active_self() != keep) {
        b->set_active(keep);
        if (auto* reset = under(m, {names::RESET_BUTTON}))
            if (auto* r = reset->get_component<engine::RectLayout>()) {
                // With the keep button shown the reset moves left and narrows to make room;
                // without it, it is centred at its full width.
                r->position.x = keep ? -230.f : 0.f;
                r->size.x = keep ? 420.f : 520.f;
            }
    }
    return set_text(m, {"message"}, saves_message);
}

// The common end of import, restore and reset: the result is shown in the panel, heard as a sound,
// and kept for the next instance if it succeeded.
void settings_manager::tool_done(const services::ToolResult& r) {
    // A tool that worked reloads the game at the end of this frame: its word goes with it.
    if (r.ok) services::game_services().notice_after_reload = r.message;
    // Shown in the panel as well: after a failure nothing reloads, and this is where the reason is
    // read.
    saves_message = r.message;
    engine().audio().play(r.ok ? engine::Sound::purchase : engine::Sound::locked);
    refresh_saves();
}

void settings_manager::press_report() {
    // The hook may be unset; a fixed sentence then stands in for its answer.
    auto& hook = services::game_services().report_problem;
    const std::string said = hook ? hook() : "this run keeps no recording to report";
    show_settings(false);  // the toast hangs beneath the panels
    if (auto* hud = hud_manager::instance()) hud->toast(said);
}

void settings_manager::press_export() {
    // An empty code means there is no saved game, and the clipboard is left untouched.
    const std::string code = services::export_code();
    if (code.empty()) {
        saves_message = "There is no saved game to export here.";
    } else {
        const bool copied = engine().clipboard().write(code);
        // The whole code is in the clipboard; the panel shows its ends, enough to tell two apart.
        const std::string shown = code.size() > 40 ? code.substr(0, 24) + "..." + code.substr(code.size() - 12) : code;
        // A code of 100 characters is shown as its first 24, three dots and its last 12; one of up
        // to 40 is shown whole. The clipboard was given the full code either way.
        saves_message = (copied ? "Copied to the clipboard: " : "The clipboard refused it: ") + shown;
    }
    refresh_saves();
}

void settings_manager::press_keep_storage() {
    // With no hook set the press does nothing; refresh_saves hides the button in that case.
    if (auto& ask = services::game_services().ask_keep_storage) ask();
}

void settings_manager::storage_answer(bool kept) {
    saves_message = kept ? "The browser will keep the saved game."
                         : "The browser refused: it may clear the saved game when space runs low.";
    refresh_saves();
}

void settings_manager::copy_refused() {
    saves_message = "The browser did not allow the copy: press export again.";
    refresh_saves();
}

void settings_manager::press_paste() {
    // The callback holds this reference and not a bare `this`: if the scene closes before the
    // reply, get() gives null and the reply is dropped.
    engine::Ref<settings_manager> self(this);
    // The reply may come frames later (a browser asks the player), or never on a closed scene.
    engine().clipboard().read([self](std::optional<std::string> text) {
        settings_manager* s = self.get();
        if (!s) return;
        // No text and an empty text are treated alike: nothing is imported and the saved game
        // stays as it is.
        if (!text || text->empty()) {
            s->saves_message = "The clipboard holds no code.";
            s->refresh_saves();
            return;
        }
        s->tool_done(services::import_code(*text));
    });
}

void settings_manager::press_reset() {
    // Only opens the question. The reset itself happens in answer_reset, and only on a yes.
    if (auto* c = reset_card.get()) c->set_active(true);
}

void settings_manager::answer_reset(bool reset) {
    if (auto* c = reset_card.get()) c->set_active(false);
    if (reset) tool_done(services::reset_game());
}

void settings_manager::press_restore(int row) {
    // backups_ is the list as refresh_saves last read it, cut to the rows shown. A row with no
    // backup behind it, or a negative number, does nothing.
    if (row < 0 || std::size_t(row) >= backups_.size()) return;
    tool_done(services::restore_backup(backups_[std::size_t(row)]));
}

void settings_manager::write_fields(nlohmann::json& out) const {
    // FIELDS covers the plain members; the two enums are added below as their numeric values.
    services::dump_fields(FIELDS, *this, out);
    out["number_format"] = int(number_format);
    out["auto_tap"] = int(auto_tap);
    out["sound_device_open"] = engine().audio().device_open();  // whether a front-end plays the sound
}

}  // namespace ui
