// hud_manager: puts the game state on the UI canvas every frame and receives the UI's presses:
// the main HUD, the load, upgrade and challenge menus, the challenge countdown and result screen,
// the gold button, the toasts, glows and the tutorial.
// Elements are found by name every frame (nothing cached); a missing one stops this frame's refresh.
#pragma once
#include <array>
#include <string>
#include <vector>
#include "engine/component.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/ui.h"

namespace ui {

class hud_manager : public engine::Component, public engine::Singleton<hud_manager> {
public:
    // --- data model ---
    engine::ObjectRef game_menu;
    engine::ObjectRef upgrades_menu;
    engine::ObjectRef load_menu;
    engine::ObjectRef challenge_menu;
    engine::ObjectRef challenge_end_screen;
    engine::ObjectRef toast_menu;
    // One picture per load level: the model the challenge menu's image shows (none for load 0).
    std::vector<engine::ObjectRef> load_icons;
    bool challenge_was_success = false;
    engine::RoutineHandle coin_glow;  // the coin glow started last; none before the first
    std::array<std::string, 12> load_stack_desc = {
        "zero Kg",     "10Kg plates",   "30Kg plates",   "tv",
        "tree stump",  "hay stack",     "washer",        "washer + sister noi",
        "win-a-prize", "ton of bricks", "wodden buddha", "bronze buddha"};
    float hud_cash = 0.f;              // the cash on screen; trails current_cash
    bool challenge_mode_lock = false;  // the 1.3 s challenge countdown is running
    float rest_color = 0.f;            // 0 to 1: fade of the resting notice
    bool did_tutorial = false;         // saved

    static constexpr engine::Color WHITE{1.f, 1.f, 1.f, 1.f};
    static constexpr engine::Color GREEN{0.f, 1.f, 0.f, 1.f};
    static constexpr engine::Color RED{1.f, 0.f, 0.f, 1.f};
    static constexpr engine::Color YELLOW{1.f, 0.92156863f, 0.015686275f, 1.f};
    static constexpr engine::Color DIMMED{0.7f, 0.7f, 0.7f, 0.7f};
    static constexpr engine::Color TRANSPARENT{0.f, 0.f, 0.f, 0.f};

    // --- number format and main HUD ---
    static std::string stringify(float value);
    void update_game_canvas();
    void update_cash();
    void strobeText();

    // --- load and upgrade menus ---
    void update_load_canvas();
    void update_upgrades_canvas();
    void pressload(int plusminus);
    void load_menu_show(bool show);
    void press_upgrades_menu(bool show);
    void press_upgrade(int row);
    void press_gold_button();

    // --- challenge menu, countdown and result screen ---
    static constexpr float COUNTDOWN_SECONDS = 1.3f;
    void update_challenge_canvas();
    void press_challenge_menu(bool open);
    // Starts the challenge through the ad manager's interstitial when one is ready.
    void press_challenge_start();
    // Begins the challenge (the argument is not used): at once, or when the interstitial closes.
    void challenge_start_callback(bool success);
    engine::Routine challenge_start_countdown();
    void show_challenge_end(bool success);
    // "double.btn" with true (the rewarded video after a win, "OK" after a loss), "no.btn" with false.
    void press_challenge_close(bool big_button);

    // --- toasts, glows, tutorial ---
    void toast(const std::string& message);
    engine::Routine animate_toast();
    void toast_xp(float amount);
    void toast_coins(float amount);
    engine::Routine toast_tiny_text(engine::ObjectRef target);
    void trigger_glow_xp();
    void trigger_glow_coin();
    engine::Routine glow_ui_image_co(engine::ObjectRef target, float duration);
    engine::Routine tutorial();

    // --- component hooks ---
    void on_created() override { register_instance(this); }
    void on_start() override;
    void on_update() override;
    const char* kind() const override { return "hud_manager"; }
    void write_fields(nlohmann::json& out) const override;

private:
    template <typename F>
    void guarded(F&& f);
    engine::GameObject& top(const char* name) const;
    static engine::GameObject& child(engine::GameObject& parent, const char* name);
    static engine::GameObject& child(engine::GameObject& parent, int index);
    static engine::TextLabel& text(engine::GameObject& o);
    static engine::Image& image(engine::GameObject& o);
    static engine::Button& button(engine::GameObject& o);
    engine::GameObject& panel(const engine::ObjectRef& ref, const char* field) const;
    void close_panels_but(const engine::ObjectRef& keep);
};

}  // namespace ui
