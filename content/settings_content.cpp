// The player's own panels on the game canvas: the settings and the "?" buttons on the main screen,
// the settings panel, the statistics, the keyboard help, the welcome-back card and the quit card,
// every button bound to its settings_manager operation; and the statistics component.
#include "content/key_bindings.h"
#include "content/scenes.h"
#include "content/ui_builder.h"
#include "core/statistics.h"
#include "ui/hit_margin.h"
#include "ui/scroll_view.h"
#include "ui/scene_names.h"
#include "ui/settings_manager.h"

namespace content {

namespace {

using engine::GameObject;
using Shape = engine::ImageShape;
using ui::settings_manager;

constexpr engine::Color SOFT{0.8f, 0.8f, 0.9f, 1};
constexpr engine::Color GOLD_TEXT{1.f, 0.82f, 0.2f, 1};
constexpr float ROW_H = 140.f;
// The settings panel's rows: each as tall as its buttons (a fingertip's 132 units) and a little.
constexpr float SETTINGS_ROW_H = 138.f;
// Every button of a panel is at least this tall and wide: 44 CSS pixels on a 360-pixel-wide phone.
constexpr float TARGET = 132.f;
// From the settings panel's top to the middle of its first row.
constexpr float SETTINGS_TOP = 205.f;
constexpr float SETTINGS_H = 1530.f;

// Wraps an operation on the manager as a button's callback. The reference is looked up at each
// press, and a press does nothing once it yields null. The operation is copied into the closure,
// which outlives the builder, so what it captures must be held by value.
template <typename F>
std::function<void()> on_settings(engine::Ref<settings_manager> s, F f) {
    return [s, f] {
        if (auto* m = s.get()) f(*m);
    };
}

GameObject* labelled_button(const Ui& ui, GameObject* parent, const char* name, glm::vec2 anchor, glm::vec2 pos,
                            glm::vec2 size, const char* label, float font, engine::Color color,
                            std::function<void()> fn) {
    auto* b = ui.rect(parent, name, anchor, pos, size);
    Ui::image(b, color, Shape::rectangle, 24);
    Ui::button(b, std::move(fn));
    // A word on a button grows while it keeps a margin inside it.
    Ui::room(Ui::text(ui.fill_parent(b, "label"), label, font), font * 1.25f);
    return b;
}

// A row of a panel's list: its name on the left; `k` counts rows from the top.
GameObject* row(const Ui& ui, GameObject* panel, const char* name, int k, const char* label, float h = ROW_H,
                float top = 200.f) {
    auto* r = ui.rect(panel, name, {0.5f, 1}, {0, -top - h * float(k)}, {920, h - 12});
    Ui::image(r, {1, 1, 1, 0.07f}, Shape::rectangle, 22);
    // One line beside the row's buttons; larger text wraps it onto two (settings_manager).
    Ui::text(ui.rect(r, "name", {0, 0.5f}, {30, 0}, {520, 70}, {0, 0.5f}), label, 46, {1, 1, 1, 1},
             engine::TextAlign::left);
    return r;
}

// At the right of row `r`, a value between a "-" and a "+" button, each calling `step` with -1 or 1.
void stepper(const Ui& ui, GameObject* r, const char* value, engine::Ref<settings_manager> s,
             void (settings_manager::*step)(int)) {
    auto* minus = ui.rect(r, names::MINUS_BUTTON, {1, 0.5f}, {-350, 0}, {TARGET, TARGET});
    Ui::image(minus, BUTTON, Shape::disc, TARGET / 2);
    Ui::button(minus, on_settings(s, [step](settings_manager& m) { (m.*step)(-1); }));
    Ui::text(ui.fill_parent(minus, "label"), "-", 72);
    Ui::room(Ui::text(ui.rect(r, "value", {1, 0.5f}, {-215, 0}, {130, 70}), value, 44), 50);  // between its buttons
    auto* plus = ui.rect(r, names::PLUS_BUTTON, {1, 0.5f}, {-80, 0}, {TARGET, TARGET});
    Ui::image(plus, BUTTON, Shape::disc, TARGET / 2);
    Ui::button(plus, on_settings(s, [step](settings_manager& m) { (m.*step)(1); }));
    Ui::text(ui.fill_parent(plus, "label"), "+", 72);
}

void main_buttons(const Ui& ui, GameObject* canvas, engine::Ref<settings_manager> s) {
    // In the corners under the counter bar, either side of the repetition line, clear of the
    // challenge count, the level-up words and the resting notice; within the panels' width, so
    // that an open panel hides them whole.
    // Between the counter bar and the goal line there is room for 120 high: a margin of bare screen
    // round each takes the presses that a fingertip's 132 would.
    auto* settings = labelled_button(ui, canvas, names::SETTINGS_BUTTON, {0, 1}, {130, -284}, {180, 120}, "settings", 36,
                                     BUTTON_ALT, on_settings(s, [](settings_manager& m) { m.show_settings(true); }));
    auto* help = ui.rect(canvas, names::HELP_BUTTON, {1, 1}, {-130, -284}, {120, 120});
    Ui::image(help, BUTTON_ALT, Shape::disc, 60);
    settings->add_component<ui::hit_margin>();
    help->add_component<ui::hit_margin>();
    Ui::button(help, on_settings(s, [](settings_manager& m) { m.show_help(true); }));
    Ui::text(ui.fill_parent(help, "label"), "?", 60);
    // Among the HUD, under the panels and cards drawn after it.
    if (auto* gold = canvas->find_child(names::GOLD_BUTTON)) {
        settings->set_sibling_index(gold->sibling_index() + 1);
        help->set_sibling_index(gold->sibling_index() + 2);
    }
}

GameObject* settings_panel(const Ui& ui, GameObject* canvas, engine::Ref<settings_manager> s) {
    using services::Pref;
    using services::pref_decl;
    // Its rows as tall as their buttons: from under the counter bar down to the banner, over the
    // HUD's lines and the menu bar.
    auto* p = ui.panel(canvas, names::SETTINGS_MENU, "SETTINGS", {1000, SETTINGS_H});
    p->get_component<engine::RectLayout>()->position.y = 925.f - engine::Canvas::HEIGHT / 2;
    ui.close_button(p, on_settings(s, [](settings_manager& m) { m.show_settings(false); }));
    struct Toggle {
        const char* row;
        const char* label;
        void (settings_manager::*op)();
    };
    const Toggle toggles[] = {
        {names::SOUND_ROW, pref_decl(Pref::sound).label, &settings_manager::toggle_sound},
        {names::FLASHING_ROW, pref_decl(Pref::reduce_flashing).label, &settings_manager::toggle_reduce_flashing},
        {names::MOTION_ROW, pref_decl(Pref::reduce_motion).label, &settings_manager::toggle_reduce_motion},
        {names::TEXT_SIZE_ROW, pref_decl(Pref::text_size).label, &settings_manager::next_text_size},
        {names::NUMBERS_ROW, pref_decl(Pref::number_format).label, &settings_manager::next_number_format},
        {names::AUTO_TAP_ROW, pref_decl(Pref::auto_tap).label, &settings_manager::next_auto_tap},
        // Last: a page has no quit row, and leaves no gap.
        {names::QUIT_ROW, pref_decl(Pref::quit_asks_first).label, &settings_manager::toggle_quit_asks_first},
    };
    const int at[] = {0, 2, 3, 4, 5, 6, 7};
    for (int i = 0; i < 7; ++i) {
        auto* r = row(ui, p, toggles[i].row, at[i], toggles[i].label, SETTINGS_ROW_H, SETTINGS_TOP);
        auto op = toggles[i].op;
        const bool rated = toggles[i].row == names::AUTO_TAP_ROW;  // left of its rate
        labelled_button(ui, r, names::ROW_BUTTON, {1, 0.5f}, {rated ? -545.f : -150.f, 0}, {rated ? 200.f : 240.f, TARGET},
                        "", 44, BUTTON,
                        on_settings(s, [op](settings_manager& m) { (m.*op)(); }));
    }
    stepper(ui, row(ui, p, names::VOLUME_ROW, 1, pref_decl(Pref::volume).label, SETTINGS_ROW_H, SETTINGS_TOP), "80%", s,
            &settings_manager::change_volume);
    // Auto-tap's rate beside its choice: the value says what it is ("4/s").
    stepper(ui, p->find_child(names::AUTO_TAP_ROW), "4/s", s, &settings_manager::change_auto_tap_rate);
    auto* report = row(ui, p, names::REPORT_ROW, 8, "report a problem", SETTINGS_ROW_H, SETTINGS_TOP);
    labelled_button(ui, report, names::ROW_BUTTON, {1, 0.5f}, {-150, 0}, {240, TARGET}, "write", 44, BUTTON,
                    on_settings(s, [](settings_manager& m) { m.press_report(); }));
    // Larger text makes the rows taller (settings_manager): from under the title down to the
    // panel's two lower buttons they scroll.
    auto* list = p->add_component<ui::scroll_view>();
    list->top = SETTINGS_TOP - SETTINGS_ROW_H / 2;
    list->bottom = SETTINGS_H - (82 + TARGET / 2);
    for (const char* r : {names::SOUND_ROW, names::VOLUME_ROW, names::FLASHING_ROW, names::MOTION_ROW,
                          names::TEXT_SIZE_ROW, names::NUMBERS_ROW, names::AUTO_TAP_ROW, names::QUIT_ROW,
                          names::REPORT_ROW})
        list->rows.push_back({p->find_child(r), SETTINGS_ROW_H, SETTINGS_ROW_H});
    labelled_button(ui, p, names::STATS_BUTTON, {0.5f, 0}, {-230, 82}, {420, TARGET}, "statistics", 48, GO_BUTTON,
                    on_settings(s, [](settings_manager& m) { m.show_stats(true); }));
    labelled_button(ui, p, names::SAVES_BUTTON, {0.5f, 0}, {230, 82}, {420, TARGET}, "saved game", 48, GO_BUTTON,
                    on_settings(s, [](settings_manager& m) { m.show_saves(true); }));
    return p;
}

GameObject* saves_panel(const Ui& ui, GameObject* canvas, engine::Ref<settings_manager> s) {
    // As low as the menu bar's top, for backup rows as tall as their Restore.
    auto* p = ui.panel(canvas, names::SAVES_MENU, "SAVED GAME", {1000, 1190});
    p->get_component<engine::RectLayout>()->position.y = 965.f - engine::Canvas::HEIGHT / 2;
    ui.close_button(p, on_settings(s, [](settings_manager& m) { m.show_saves(false); }));
    labelled_button(ui, p, names::EXPORT_BUTTON, {0.5f, 1}, {-230, -215}, {420, TARGET}, "export", 48, BUTTON,
                    on_settings(s, [](settings_manager& m) { m.press_export(); }));
    labelled_button(ui, p, names::PASTE_BUTTON, {0.5f, 1}, {230, -215}, {420, TARGET}, "paste a code", 48, BUTTON,
                    on_settings(s, [](settings_manager& m) { m.press_paste(); }));
    labelled_button(ui, p, names::RESET_BUTTON, {0.5f, 1}, {0, -365}, {520, TARGET}, "reset the game", 44, BUTTON_ALT,
                    on_settings(s, [](settings_manager& m) { m.press_reset(); }));
    labelled_button(ui, p, names::KEEP_BUTTON, {0.5f, 1}, {230, -365}, {420, TARGET}, "keep for good", 44, BUTTON,
                    on_settings(s, [](settings_manager& m) { m.press_keep_storage(); }))
        ->set_active(false);  // a page's, while its browser may be asked
    // Below the buttons, clear of the spinning prop behind the panel's upper left.
    Ui::room(Ui::text(ui.rect(p, "message", {0.5f, 1}, {0, -480}, {920, 100}), "", 36), 45);
    auto* list = ui.rect(p, "backups", {0.5f, 1}, {0, -535}, {920, 650}, {0.5f, 1});
    Ui::text(ui.rect(list, "title", {0.5f, 1}, {0, -30}, {900, 60}), "backups", 44, SOFT);
    Ui::text(ui.rect(list, "none", {0.5f, 1}, {0, -110}, {900, 60}), "", 40);
    for (int k = 0; k < settings_manager::BACKUP_ROWS; ++k) {
        auto* r = ui.rect(list, "backup" + std::to_string(k), {0.5f, 1}, {0, -130.f - 136.f * float(k)}, {920, 128});
        Ui::image(r, {1, 1, 1, 0.07f}, Shape::rectangle, 18);
        Ui::text(ui.rect(r, "when", {0, 0.5f}, {24, 0}, {620, 60}, {0, 0.5f}), "", 38, {1, 1, 1, 1},
                 engine::TextAlign::left);
        labelled_button(ui, r, names::RESTORE_BUTTON, {1, 0.5f}, {-125, 0}, {230, TARGET}, "restore", 38, GO_BUTTON,
                        on_settings(s, [k](settings_manager& m) { m.press_restore(k); }));
        r->set_active(false);
    }
    // How many older backups there are beyond the rows.
    Ui::text(ui.rect(list, "more", {0.5f, 1}, {0, -625}, {900, 40}), "", 34, SOFT);
    return p;
}

GameObject* stats_panel(const Ui& ui, GameObject* canvas, engine::Ref<settings_manager> s) {
    auto* p = ui.panel(canvas, names::STATS_MENU, "STATISTICS", {1000, 1040});
    ui.close_button(p, on_settings(s, [](settings_manager& m) { m.show_stats(false); }));
    // Nine rows at a pitch of 90 fill the 810 exactly: the last starts at 720 and ends at 806. A
    // further row needs a taller list or a smaller pitch, and the list already ends 60 above the
    // panel's foot.
    auto* list = ui.rect(p, "stats.list", {0.5f, 1}, {0, -170}, {920, 810}, {0.5f, 1});
    const std::pair<const char*, const char*> rows[] = {
        {"time.row", "time played"},   {"taps.row", "taps"},
        {"reps.row", "repetitions"},   {"sets.row", "sets"},
        {"cash.row", "cash earned"},   {"level.row", "highest level"},
        {"won.row", "challenges won"}, {"lost.row", "challenges lost"},
        {"rush.row", "gold rushes"},
    };
    float y = 0;
    for (const auto& [name, label] : rows) {
        // Hung by the top edge, unlike the settings rows, so `y` is where the row begins and the
        // first one starts flush with the list.
        auto* r = ui.rect(list, name, {0.5f, 1}, {0, y}, {920, 86}, {0.5f, 1});
        Ui::text(ui.rect(r, "name", {0, 0.5f}, {20, 0}, {500, 64}, {0, 0.5f}), label, 44, SOFT,
                 engine::TextAlign::left);
        Ui::text(ui.rect(r, "value", {1, 0.5f}, {-20, 0}, {380, 64}, {1, 0.5f}), "0", 48, {1, 1, 1, 1},
                 engine::TextAlign::right);
        y -= 90;
    }
    return p;
}

const std::vector<KeyHelp>& touch_help() {
    static const std::vector<KeyHelp> lines{{"tap anywhere", "lift"},
                                            {"tap a button", "press it"},
                                            {"GOLD", "gold rush, when it glows"},
                                            {"X", "close a panel"}};
    return lines;
}

// Each shown row 128 apart from the top; both kinds together closer, to fit the panel.
void show_input_help(GameObject* panel, bool touch, bool keys) {
    if (auto* t = panel->find_child("title"))
        if (auto* label = t->get_component<engine::TextLabel>()) label->text = touch ? "HELP" : "KEYS";
    // The lines shown are the panel's scrolling list, tighter when both kinds show; larger text
    // gives each line two (settings_manager) and the list scrolls.
    auto* list = panel->get_component<ui::scroll_view>();
    const float pitch = touch && keys ? 90.f : 128.f;
    list->rows.clear();
    list->offset = 0.f;
    for (const auto& [prefix, shown] : {std::pair{"touch", touch}, std::pair{"key", keys}})
        for (int k = 0;; ++k) {
            auto* r = panel->find_child(prefix + std::to_string(k));
            if (!r) break;
            r->set_active(shown);
            if (shown) list->rows.push_back({r, pitch, pitch});
        }
    if (auto* s = settings_manager::instance()) s->layout_keys_rows();
    else list->layout();
}

GameObject* help_panel(const Ui& ui, GameObject* canvas, engine::Ref<settings_manager> s) {
    // As tall as the settings panel: room for each line to take two at a larger text size.
    auto* p = ui.panel(canvas, names::HELP_MENU, "KEYS", {1000, 1530});
    p->get_component<engine::RectLayout>()->position.y = 925.f - engine::Canvas::HEIGHT / 2;
    ui.close_button(p, on_settings(s, [](settings_manager& m) { m.show_help(false); }));
    // The gestures first, then the keys; show_input_help says which of them show and where.
    const auto row = [&](const std::string& name, const KeyHelp& line) {
        auto* r = ui.rect(p, name, {0.5f, 1}, {0, 0}, {920, 120});
        Ui::text(ui.rect(r, "keys", {0, 0.5f}, {20, 0}, {330, 64}, {0, 0.5f}), line.keys, 42, GOLD_TEXT,
                 engine::TextAlign::left);
        Ui::text(ui.rect(r, "what", {0, 0.5f}, {370, 0}, {540, 64}, {0, 0.5f}), line.what, 40, {1, 1, 1, 1},
                 engine::TextAlign::left);
    };
    int k = 0;
    for (const KeyHelp& line : touch_help()) row("touch" + std::to_string(k++), line);
    k = 0;
    for (const KeyHelp& line : key_bindings().help()) row("key" + std::to_string(k++), line);
    // The band runs to the panel's foot: every key's line at the smallest text, or the gestures
    // and the keys together, a little tighter.
    auto* list = p->add_component<ui::scroll_view>();
    list->top = 200 - 64;
    list->bottom = 1510;
    show_input_help(p, false, true);
    return p;
}

// The card has no close button, so OK is the one control built on it. The three lines under the
// title start empty.
GameObject* welcome_card(const Ui& ui, GameObject* canvas, engine::Ref<settings_manager> s) {
    auto* c = ui.card(canvas, names::WELCOME_CARD, {1000, 760});
    Ui::text(ui.rect(c, "title.text", {0.5f, 1}, {0, -110}, {900, 100}), "welcome back", 76);
    // One line each, 90 apart; larger text gives each two lines and the card grows (settings_manager).
    Ui::text(ui.rect(c, "away.text", {0.5f, 1}, {0, -240}, {920, 70}), "", 48);
    Ui::text(ui.rect(c, "gold.text", {0.5f, 1}, {0, -330}, {920, 70}), "", 48);
    Ui::text(ui.rect(c, "ready.text", {0.5f, 1}, {0, -420}, {920, 70}), "", 48, GOLD_TEXT);
    labelled_button(ui, c, names::OK_BUTTON, {0.5f, 0}, {0, 130}, {420, 140}, "OK", 64, GO_BUTTON,
                    on_settings(s, [](settings_manager& m) { m.close_welcome(); }));
    return c;
}

// A question before something that cannot be taken back: go on (QUIT_BUTTON) or not (STAY_BUTTON).
GameObject* question_card(const Ui& ui, GameObject* canvas, const char* name, const char* question, const char* note,
                          const char* go, const char* stay, engine::Ref<settings_manager> s,
                          void (settings_manager::*answer)(bool)) {
    auto* c = ui.card(canvas, name, {1000, 600});
    // Room below the question for it to take two lines at a larger text size.
    Ui::text(ui.rect(c, "title.text", {0.5f, 1}, {0, -110}, {900, 100}), question, 68);
    Ui::text(ui.rect(c, "note.text", {0.5f, 1}, {0, -270}, {900, 70}), note, 40, SOFT);
    labelled_button(ui, c, names::STAY_BUTTON, {0.5f, 0}, {-230, 150}, {420, 140}, stay, 52, GO_BUTTON,
                    on_settings(s, [answer](settings_manager& m) { (m.*answer)(false); }));
    labelled_button(ui, c, names::QUIT_BUTTON, {0.5f, 0}, {230, 150}, {420, 140}, go, 52, BUTTON_ALT,
                    on_settings(s, [answer](settings_manager& m) { (m.*answer)(true); }));
    return c;
}

}  // namespace

void show_input_help(bool touch, bool keyboard) {
    auto* s = settings_manager::instance();
    if (auto* panel = s ? s->help_menu.get() : nullptr) show_input_help(panel, touch, !touch || keyboard);
}

void add_settings_content(engine::Scene& scene, engine::GameObject* canvas) {
    Ui ui{scene};
    scene.create("statistics")->add_component<core::statistics>();
    auto* s = scene.create("settings")->add_component<settings_manager>();
    engine::Ref<settings_manager> ref(s);
    main_buttons(ui, canvas, ref);
    s->settings_menu = settings_panel(ui, canvas, ref);
    s->stats_menu = stats_panel(ui, canvas, ref);
    s->help_menu = help_panel(ui, canvas, ref);
    s->saves_menu = saves_panel(ui, canvas, ref);
    s->welcome_card = welcome_card(ui, canvas, ref);
    s->reset_card = question_card(ui, canvas, names::RESET_CARD, "start over?", "the game is backed up first", "reset",
                                  "keep it", ref, &settings_manager::answer_reset);
    s->quit_card = question_card(ui, canvas, names::QUIT_CARD, "quit the game?", "", "quit", "keep playing", ref,
                                 &settings_manager::answer_quit);
    s->give_up_card = question_card(ui, canvas, names::GIVE_UP_CARD, "give up the challenge?", "it counts as a loss",
                                    "give up", "keep going", ref, &settings_manager::answer_give_up);
}

}  // namespace content
