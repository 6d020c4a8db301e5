// The game scene's UI tree: the main HUD, the menu bar, the panels, the toast and the tutorial,
// laid out for a portrait 9:16 canvas, with every button bound to its hud_manager operation.
#include <array>
#include "content/scenes.h"
#include "content/ui_builder.h"
#include "ui/hud_manager.h"
#include "ui/scene_names.h"
#include "ui/scroll_view.h"

namespace content {

using Shape = engine::ImageShape;
namespace {

using ui::hud_manager;

using engine::Color;
using engine::GameObject;
constexpr Color BAR_BACK{0.f, 0.f, 0.f, 0.55f};
constexpr Color GOLD{1.f, 0.78f, 0.1f, 1.f};
constexpr Color XP{0.35f, 0.85f, 1.f, 1.f};
constexpr Color RAGE{0.95f, 0.15f, 0.1f, 1.f};
// The rage word: a red light enough to stand out from its dark rim without red vision too.
constexpr Color RAGE_WORD{1.f, 0.42f, 0.32f, 1.f};
constexpr Color GOAL{1.f, 0.95f, 0.7f, 1.f};
// A dark rim round a text that stands over the 3D picture or over a fill of its own brightness
// (the full gold meter, the stamina bar, the coin glow): the text reads on anything.
constexpr Color RIM{0.03f, 0.03f, 0.08f, 0.9f};
constexpr float RIM_WIDTH = 5.f;
// The dark track stands this far round a bar's fill, so that the fill meets only the track,
// whatever the 3D picture behind the bar.
constexpr float TRACK_RIM = 8.f;
// Dark enough under any sky that each fill stands 3 : 1 from it, seen with any colour vision.
constexpr Color TRACK{0.f, 0.f, 0.f, 0.82f};
// The rim round a price button: white, apart from the green of a price within reach and from the
// dimmed one out of reach alike.
constexpr float PRICE_RIM = 6.f;

// Changes the label in place and gives back the same pointer, so it can wrap a Ui::text call
// without a variable for the label.
engine::TextLabel* rimmed(engine::TextLabel* t) {
    t->outline = RIM;
    t->outline_width = RIM_WIDTH;
    return t;
}

// Presses reach the HUD only while it lives.
template <typename F>
std::function<void()> on_hud(engine::Ref<hud_manager> hud, F f) {
    // Captures by value: the button keeps this callback long after the builder has returned. The
    // reference is resolved on each press, not once at binding.
    return [hud, f] {
        if (auto* h = hud.get()) f(*h);
    };
}

// The small pictures that say what a meter or an amount is, made of the renderer's shapes. They
// take no press: a press on one is a tap on the screen behind.
enum class Icon { coin, level, stamina, rage };

// `alpha` 0 makes it hidden, for a toast that shows it with its text.
GameObject* icon(const Ui& ui, GameObject* parent, const char* name, Icon kind, glm::vec2 anchor, glm::vec2 pos,
                 float size, float alpha = 1.f) {
    auto* o = ui.rect(parent, name, anchor, pos, {size, size});
    auto part = [&](const char* n, glm::vec2 at, glm::vec2 wh, Color c, Shape shape, float radius = 0.f) {
        c.a = alpha;
        Ui::image(ui.rect(o, n, {0.5f, 0.5f}, at * size, wh * size), c, shape, radius * size)->blocks_pointer = false;
    };
    switch (kind) {
        case Icon::coin: part("coin", {0, 0}, {1, 1}, GOLD, Shape::ring, 0.5f); break;
        case Icon::level:  // an arrow up
            part("head", {0, 0.18f}, {0.96f, 0.64f}, XP, Shape::diamond);
            part("stem", {0, -0.22f}, {0.36f, 0.56f}, XP, Shape::rectangle, 0.04f);
            break;
        case Icon::stamina:  // a heart
            part("left", {-0.21f, 0.14f}, {0.5f, 0.5f}, hud_manager::GREEN, Shape::disc);
            part("right", {0.21f, 0.14f}, {0.5f, 0.5f}, hud_manager::GREEN, Shape::disc);
            part("point", {0, -0.08f}, {0.92f, 0.84f}, hud_manager::GREEN, Shape::diamond);
            break;
        case Icon::rage:  // a flame
            part("base", {0, -0.2f}, {0.62f, 0.62f}, RAGE, Shape::disc);
            part("tip", {0, 0.16f}, {0.56f, 0.86f}, RAGE, Shape::diamond);
            part("core", {0, -0.22f}, {0.3f, 0.3f}, hud_manager::YELLOW, Shape::disc);
            break;
    }
    return o;
}

void main_hud(const Ui& ui, GameObject* canvas, engine::Ref<hud_manager> hud) {
    auto* counter = ui.rect(canvas, "counter.bar", {0.5f, 1}, {0, -110}, {1040, 170});
    Ui::image(counter, BAR_BACK, Shape::rectangle, 30);
    auto* level = ui.rect(counter, "level", {0, 0.5f}, {200, 0}, {360, 140});
    Ui::text(ui.rect(level, "text", {0.5f, 1}, {0, -35}, {340, 60}), "lv.0", 52);
    auto* back = ui.rect(level, "back", {0.5f, 0}, {0, 40}, {320, 34});
    Ui::image(back, {1, 1, 1, 0.2f}, Shape::rectangle, 17);
    Ui::image(ui.rect(level, "fill", {0.5f, 0}, {0, 40}, {320, 34}), XP, Shape::rectangle, 17)->fill = 0;
    // The "+N" after a set, with the picture of what it adds (the level's arrow, the coin).
    // Right of the settings button below it.
    auto* xp_toast = ui.rect(level, "toast", {0.5f, 0}, {150, -40}, {280, 60});
    rimmed(Ui::text(xp_toast, "", 48, hud_manager::TRANSPARENT, engine::TextAlign::left));
    icon(ui, xp_toast, "icon", Icon::level, {0, 0.5f}, {-26, 0}, 44, 0.f);

    auto* rings = ui.rect(counter, "rings", {0.5f, 0.5f}, {60, 0}, {340, 140});
    Ui::image(ui.rect(rings, "glow", {0.5f, 0.5f}, {0, 0}, {340, 130}), hud_manager::TRANSPARENT, Shape::rectangle, 30);
    Ui::image(ui.rect(rings, "icon", {0, 0.5f}, {45, 0}, {72, 72}), GOLD, Shape::ring, 36);
    // The coin glow flashes white behind the figure.
    rimmed(Ui::text(ui.rect(rings, "text", {0.5f, 0.5f}, {40, 0}, {250, 80}), "0", 64, {1, 1, 1, 1},
                    engine::TextAlign::left));
    auto* cash_toast = ui.rect(rings, "toast", {0.5f, 0}, {40, -40}, {260, 60});
    rimmed(Ui::text(cash_toast, "", 48, hud_manager::TRANSPARENT, engine::TextAlign::left));
    icon(ui, cash_toast, "icon", Icon::coin, {0, 0.5f}, {-26, 0}, 44, 0.f);

    auto* gems = ui.rect(counter, "gems", {1, 0.5f}, {-115, 0}, {200, 120});
    Ui::image(ui.rect(gems, "icon", {0, 0.5f}, {35, 0}, {56, 56}), {0.4f, 1, 0.6f, 1}, Shape::diamond, 10);
    Ui::text(ui.rect(gems, "text", {0.5f, 0.5f}, {30, 0}, {130, 70}), "0", 52, {1, 1, 1, 1}, engine::TextAlign::left);

    // The lines over the 3D picture: the sky, the wall and the character behind them change.
    rimmed(Ui::text(ui.rect(ui.rect(canvas, "reps.text", {0.5f, 1}, {0, -290}, {760, 120}), "value", {0.5f, 0.5f},
                            {0, 0}, {760, 120}),
                    "0/10 reps", 88));
    Ui::room(canvas->find_child("reps.text")->find_child("value")->get_component<engine::TextLabel>(), 110);
    // The next step, always in sight (hud_manager writes it).
    rimmed(Ui::text(ui.rect(canvas, names::GOAL_TEXT, {0.5f, 1}, {0, -368}, {900, 56}), "", 40, GOAL));
    rimmed(Ui::text(ui.rect(canvas, "boost.text", {0.5f, 1}, {0, -432}, {700, 70}), "", 58, hud_manager::YELLOW));
    rimmed(Ui::text(ui.rect(canvas, "rage.text", {0.5f, 1}, {0, -498}, {700, 66}), "", 56, RAGE_WORD));

    auto* cbar = ui.rect(canvas, "challenge.bar", {0.5f, 1}, {0, -550}, {820, 44});
    // The track shows only during a challenge (hud_manager fills it).
    Ui::image(ui.rect(cbar, "back", {0.5f, 0.5f}, {0, 0}, {820 + 2 * TRACK_RIM, 44 + 2 * TRACK_RIM}), TRACK,
              Shape::rectangle, 22 + TRACK_RIM)
        ->fill = 0;
    Ui::image(ui.rect(cbar, "fill", {0.5f, 0.5f}, {0, 0}, {820, 44}), {1, 0.45f, 0.1f, 1}, Shape::rectangle, 22)->fill =
        0;
    Ui::text(ui.rect(cbar, "value", {0.5f, 0.5f}, {0, 0}, {820, 44}), "", 36);
    Ui::room(rimmed(Ui::text(ui.rect(canvas, "challenge.reps.text", {0.5f, 0.5f}, {0, 330}, {800, 220}), "", 170)), 212);
    // Its green fades in over the character's shirt.
    rimmed(Ui::text(ui.rect(canvas, "resting.txt", {0.5f, 0.5f}, {0, 170}, {700, 80}), "resting...", 60,
                    hud_manager::TRANSPARENT));

    auto* gold = ui.rect(canvas, names::GOLD_BUTTON, {1, 0.5f}, {-115, 260}, {170, 170});
    Ui::image(gold, {0.15f, 0.12f, 0.05f, 0.85f}, Shape::disc, 85);
    Ui::button(gold, on_hud(hud, [](hud_manager& h) { h.press_gold_button(); }));
    auto* gfill =
        Ui::image(ui.rect(gold, "fill", {0.5f, 0.5f}, {0, 0}, {150, 150}), hud_manager::DIMMED, Shape::disc, 75);
    gfill->fill = 0;
    gfill->fill_horizontal = false;
    // The full meter is white, as the label.
    // "GOLD" and, below it, the time to full or "ready" (hud_manager writes it).
    rimmed(Ui::text(ui.rect(gold, "label", {0.5f, 0.5f}, {0, 0}, {160, 110}), "GOLD", 38));

    auto* stamina = ui.rect(canvas, "stamina.bar", {0.5f, 0}, {0, 470}, {820, 60});
    Ui::image(ui.rect(stamina, "back", {0.5f, 0.5f}, {0, 0}, {820 + 2 * TRACK_RIM, 60 + 2 * TRACK_RIM}), TRACK,
              Shape::rectangle, 30 + TRACK_RIM);
    Ui::image(ui.rect(stamina, "fill", {0.5f, 0.5f}, {0, 0}, {820, 60}), hud_manager::GREEN, Shape::rectangle, 30);
    rimmed(Ui::text(ui.rect(stamina, "value", {0.5f, 0.5f}, {0, 0}, {300, 60}), "100", 44));
    rimmed(Ui::text(ui.rect(stamina, "label", {0, 0.5f}, {24, 0}, {220, 60}, {0, 0.5f}), "stamina", 34, {1, 1, 1, 1},
                    engine::TextAlign::left));
    icon(ui, stamina, "icon", Icon::stamina, {0, 0.5f}, {-52, 0}, 60);
    auto* rage = ui.rect(canvas, "rage.bar", {0.5f, 0}, {0, 405}, {820, 34});
    Ui::image(ui.rect(rage, "back", {0.5f, 0.5f}, {0, 0}, {820 + 2 * TRACK_RIM, 34 + 2 * TRACK_RIM}), TRACK,
              Shape::rectangle, 17 + TRACK_RIM);
    // The light red of the rage word: the deep red of the flame is too near the track without red vision.
    Ui::image(ui.rect(rage, "fill", {0.5f, 0.5f}, {0, 0}, {820, 34}), RAGE_WORD, Shape::rectangle, 17)->fill = 0;
    rimmed(Ui::text(ui.rect(rage, "label", {0, 0.5f}, {24, 0}, {220, 34}, {0, 0.5f}), "rage", 28, {1, 1, 1, 1},
                    engine::TextAlign::left));
    icon(ui, rage, "icon", Icon::rage, {0, 0.5f}, {-52, 0}, 52);
}

GameObject* menu_bar(const Ui& ui, GameObject* canvas, engine::Ref<hud_manager> hud) {
    auto* menu = ui.rect(canvas, names::GAME_MENU, {0.5f, 0}, {0, 270}, {1040, 190});
    auto* menus = ui.fill_parent(menu, names::MENUS);
    struct Entry {
        const char* name;
        const char* label;
        float x;
        bool dot;
        std::function<void()> fn;
    };
    const Entry entries[] = {
        {names::UPGRADE_BUTTON, "UPGRADE", -345, true,
         on_hud(hud, [](hud_manager& h) { h.press_upgrades_menu(true); })},
        {names::LOAD_BUTTON, "LOAD", 0, true, on_hud(hud, [](hud_manager& h) { h.load_menu_show(true); })},
        {names::CHALLENGE_BUTTON, "CHALLENGE", 345, false,
         on_hud(hud, [](hud_manager& h) { h.press_challenge_menu(true); })},
    };
    for (const auto& e : entries) {
        auto* b = ui.rect(menus, e.name, {0.5f, 0.5f}, {e.x, 0}, {320, 170});
        Ui::image(b, BUTTON, Shape::rectangle, 28);
        Ui::button(b, e.fn);
        Ui::room(Ui::text(ui.fill_parent(b, "label"), e.label, 46), 48);  // "CHALLENGE" fills its button at 48
        if (e.dot) {
            // A dot and its mark: the mark says it where red alone would not; a white rim parts the
            // red from the button's blue.
            Ui::image(ui.rect(b, "dot.rim", {1, 1}, {-22, -22}, {58, 58}), hud_manager::TRANSPARENT, Shape::disc, 29);
            auto* dot = ui.rect(b, "dot", {1, 1}, {-22, -22}, {46, 46});
            Ui::image(dot, hud_manager::TRANSPARENT, Shape::disc, 23);
            rimmed(Ui::text(ui.fill_parent(dot, "mark"), "", 38));
        }
    }
    return menu;
}

GameObject* upgrade_panel(const Ui& ui, GameObject* canvas, engine::Ref<hud_manager> hud) {
    auto* p = ui.panel(canvas, names::UPGRADES_MENU, "UPGRADES", {1000, 1340});
    ui.close_button(p, on_hud(hud, [](hud_manager& h) { h.press_upgrades_menu(false); }));
    auto* list = ui.rect(p, names::UPGRADES_LIST, {0.5f, 0.5f}, {0, -50}, {960, 1160});
    Ui::text(ui.rect(list, "header", {0.5f, 1}, {0, -20}, {900, 40}), "spend cash to get stronger", 36,
             {0.8f, 0.8f, 0.9f, 1});
    static const char* rows[] = {"power.row", "stamina.row", "recovery.row", "multiplier.row", "probability.row"};
    for (int r = 1; r <= 5; ++r) {
        auto* row = ui.rect(list, rows[r - 1], {0.5f, 1}, {0, -60.f - 190.f * float(r) + 80.f}, {940, 175});
        Ui::image(row, {1, 1, 1, 0.07f}, Shape::rectangle, 22);
        // Three lines in the height of the row, beside its price; larger text gives the title and
        // what it does two lines each in a taller row (settings_manager), and the list scrolls.
        Ui::text(ui.rect(row, "title.txt", {0, 1}, {40, -34}, {620, 50}, {0, 0.5f}), "", 42, {1, 1, 1, 1},
                 engine::TextAlign::left);
        Ui::text(ui.rect(row, "what.txt", {0, 0.5f}, {40, 4}, {620, 40}, {0, 0.5f}), core::UPGRADE_ROWS[r - 1].what,
                 32, {0.8f, 0.8f, 0.9f, 1}, engine::TextAlign::left);
        Ui::text(ui.rect(row, "deets.txt", {0, 0}, {40, 40}, {620, 46}, {0, 0.5f}), "", 38, {0.75f, 0.9f, 1, 1},
                 engine::TextAlign::left);
        Ui::image(ui.rect(row, "price.rim", {1, 0.5f}, {-140, 0}, {240 + 2 * PRICE_RIM, 140 + 2 * PRICE_RIM}),
                  {1, 1, 1, 1}, Shape::rectangle, 24 + PRICE_RIM);
        // Under the button, so that a dimmed one shows dark within its rim.
        Ui::image(ui.rect(row, "price.back", {1, 0.5f}, {-140, 0}, {240, 140}), PANEL, Shape::rectangle, 24);
        auto* buy = ui.rect(row, "button", {1, 0.5f}, {-140, 0}, {240, 140});
        Ui::image(buy, GO_BUTTON, Shape::rectangle, 24);
        Ui::button(buy, on_hud(hud, [r](hud_manager& h) { h.press_upgrade(r); }))->on_refused =
            on_hud(hud, [r](hud_manager& h) { h.upgrade_refused(r); });
        Ui::text(ui.rect(row, "price.txt", {1, 0.5f}, {-140, 0}, {230, 60}), "", 48);
    }
    Ui::text(ui.rect(list, "upgrade.notice", {0.5f, 0}, {0, 230}, {900, 60}), "", 44, hud_manager::YELLOW);
    // Under the header down to the list's foot.
    auto* scroll = list->add_component<ui::scroll_view>();
    scroll->top = 75;
    scroll->bottom = 1150;
    for (const char* r : rows) scroll->rows.push_back({list->find_child(r), 190, 190});
    return p;
}

GameObject* load_panel(const Ui& ui, GameObject* canvas, engine::Ref<hud_manager> hud) {
    auto* p = ui.panel(canvas, names::LOAD_MENU, "LOAD", {1000, 640});
    ui.close_button(p, on_hud(hud, [](hud_manager& h) { h.load_menu_show(false); }));
    auto* lp = ui.rect(p, names::LOAD_PANEL, {0.5f, 0.5f}, {0, -40}, {940, 300});
    Ui::text(ui.rect(lp, "value", {0.5f, 0.5f}, {0, 20}, {560, 100}), "zero Kg", 64);
    Ui::text(ui.rect(lp, "pay.text", {0.5f, 0.5f}, {0, -70}, {560, 56}), "", 40, {0.8f, 0.8f, 0.9f, 1});
    auto* minus = ui.rect(lp, names::MINUS_BUTTON, {0, 0.5f}, {110, 0}, {170, 170});
    Ui::image(minus, BUTTON, Shape::disc, 85);
    Ui::button(minus, on_hud(hud, [](hud_manager& h) { h.pressload(-1); }));
    Ui::text(ui.fill_parent(minus, "label"), "-", 100);
    auto* plus = ui.rect(lp, names::PLUS_BUTTON, {1, 0.5f}, {-110, 0}, {170, 170});
    Ui::image(plus, BUTTON, Shape::disc, 85);
    Ui::button(plus, on_hud(hud, [](hud_manager& h) { h.pressload(1); }));
    Ui::text(ui.fill_parent(plus, "label"), "+", 100);
    return p;
}

GameObject* challenge_panels(const Ui& ui, GameObject* canvas, engine::Ref<hud_manager> hud, GameObject*& end_screen) {
    // Its top edge stays under the repetition line.
    auto* p = ui.panel(canvas, names::CHALLENGE_MENU, "CHALLENGE", {1000, 1040});
    ui.close_button(p, on_hud(hud, [](hud_manager& h) { h.press_challenge_menu(false); }));
    // The picture of the load on offer: hud_manager sets it from its load_icons.
    Ui::image(ui.rect(p, "image", {0.5f, 0.5f}, {0, 200}, {360, 360}), {1, 1, 1, 1}, Shape::rectangle, 30)
        ->placeholder = "no load";
    Ui::text(ui.rect(p, "load.text", {0.5f, 0.5f}, {0, -30}, {900, 76}), "", 58);
    Ui::text(ui.rect(p, "rules", {0.5f, 0.5f}, {0, -106}, {900, 56}), "10 reps in 30 seconds", 42,
             {0.8f, 0.8f, 0.9f, 1});
    // What a win brings (hud_manager writes them).
    Ui::text(ui.rect(p, "prize.text", {0.5f, 0.5f}, {0, -170}, {900, 52}), "", 40, hud_manager::YELLOW);
    Ui::text(ui.rect(p, "unlock.text", {0.5f, 0.5f}, {0, -228}, {900, 52}), "", 40, {0.8f, 0.8f, 0.9f, 1});
    auto* start = ui.rect(p, names::START_BUTTON, {0.5f, 0}, {0, 130}, {520, 150});
    Ui::image(start, GO_BUTTON, Shape::rectangle, 30);
    Ui::button(start, on_hud(hud, [](hud_manager& h) { h.press_challenge_start(); }));
    Ui::text(ui.fill_parent(start, "label"), "START", 64);

    // The result holds the game until it is closed: a dark backdrop over the whole screen takes
    // every press outside the panel, which is drawn over it.
    end_screen = ui.card(canvas, names::CHALLENGE_END_SCREEN, {1000, 900});
    Ui::text(ui.rect(end_screen, "title.text", {0.5f, 1}, {0, -150}, {900, 100}), "", 76);
    Ui::text(ui.rect(end_screen, "extra.text", {0.5f, 0.5f}, {0, 90}, {900, 80}), "", 56);
    // After a loss, one hint from the state (hud_manager writes it).
    Ui::text(ui.rect(end_screen, "hint.text", {0.5f, 0.5f}, {0, 10}, {900, 60}), "", 40, {0.8f, 0.8f, 0.9f, 1});
    auto* dbl = ui.rect(end_screen, names::DOUBLE_BUTTON, {0.5f, 0}, {0, 300}, {520, 150});
    Ui::image(dbl, GO_BUTTON, Shape::rectangle, 30);
    Ui::button(dbl, on_hud(hud, [](hud_manager& h) { h.press_challenge_close(true); }));
    Ui::text(ui.fill_parent(dbl, "text"), "double", 64);
    auto* no = ui.rect(end_screen, names::NO_BUTTON, {0.5f, 0}, {0, 120}, {420, 132});
    Ui::image(no, BUTTON_ALT, Shape::rectangle, 26);
    Ui::button(no, on_hud(hud, [](hud_manager& h) { h.press_challenge_close(false); }));
    Ui::text(ui.fill_parent(no, "label"), "no thanks", 48);
    return p;
}

// Where the toast hangs from: it drops 185 units from there, to rest between the repetition line and
// the challenge bar, clear of the counters and of the panels' titles.
constexpr float TOAST_ANCHOR_Y = 1577.f;

GameObject* toast_panel(const Ui& ui, GameObject* canvas) {
    // Its top edge at rest stays under the goal line.
    auto* t = ui.rect(canvas, names::TOAST_MENU, {0.5f, TOAST_ANCHOR_Y / engine::Canvas::HEIGHT}, {0, 0}, {940, 120},
                      {0.5f, 0});
    Ui::image(t, {0.1f, 0.1f, 0.12f, 0.92f}, Shape::rectangle, 30);
    Ui::text(ui.rect(t, "text", {0.5f, 0.5f}, {0, 0}, {900, 104}), "", 46);
    t->set_active(false);
    return t;
}

void tutorial(const Ui& ui, GameObject* canvas) {
    // Below the character, above the stamina bar; presses go through it to the tap control.
    auto* t = ui.rect(canvas, "tutorial", {0.5f, 0.5f}, {0, -330}, {800, 200});
    // Without this the picture would catch the presses that land on it, right where the player is
    // told to tap.
    Ui::image(ui.rect(t, "image", {0, 0.5f}, {90, 0}, {130, 130}), {1, 1, 1, 0.85f}, Shape::bullseye)->blocks_pointer =
        false;
    rimmed(Ui::text(ui.rect(t, "value", {0.5f, 0.5f}, {60, 0}, {600, 100}), "TAP TO LIFT", 72));
}

}  // namespace

// The manager lives on its own object, not under the canvas. The reference must be made before the
// builders run, since their callbacks copy it. The order of the calls is also the order of the
// children under the canvas, with the panels after the main HUD and the toast last.
void add_hud_content(engine::Scene& scene, engine::GameObject* canvas) {
    Ui ui{scene};
    auto* hud = scene.create("hud")->add_component<ui::hud_manager>();
    engine::Ref<ui::hud_manager> ref(hud);
    main_hud(ui, canvas, ref);
    tutorial(ui, canvas);
    hud->game_menu = menu_bar(ui, canvas, ref);
    hud->upgrades_menu = upgrade_panel(ui, canvas, ref);
    hud->load_menu = load_panel(ui, canvas, ref);
    // Null only until challenge_panels fills it in, so the field must be set after that call.
    GameObject* end_screen = nullptr;
    hud->challenge_menu = challenge_panels(ui, canvas, ref, end_screen);
    hud->challenge_end_screen = end_screen;
    hud->toast_menu = toast_panel(ui, canvas);
}

}  // namespace content
