// hud_manager: puts the game state on the UI canvas every frame and receives the UI's presses:
// the main HUD, the load, upgrade and challenge menus, the challenge countdown and result screen,
// the gold button, the toasts, glows and the tutorial.
// Elements are found by name every frame (nothing cached); a missing one is logged once and stops
// this frame's refresh (or the press or presentation call that looked for it).
#pragma once
#include <array>
#include <string>
#include <vector>
#include "engine/component.h"
#include "ui/hud_elements.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/ui.h"
#include "core/upgrades_manager.h"
#include "services/fields.h"
#include "ui/settings_manager.h"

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
    engine::RoutineHandle result_fade;
    engine::RoutineHandle
        toast_routine;  // the newest toast's drop and hide  // the result card's buttons fading in; none once they are in
    // The load names are core::load_stack_desc (core/loads.h).
    double hud_cash = 0.0;             // the cash on screen; trails current_cash (a double, as the cash is)
    bool challenge_mode_lock = false;  // the challenge countdown (COUNTDOWN_SECONDS) is running
    float rest_color = 0.f;            // 0 to 1: fade of the resting notice
    bool did_tutorial = false;
    bool challenge_exhausted = false;  // the running (or last) challenge saw the character exhausted

    static constexpr engine::Color WHITE{1.f, 1.f, 1.f, 1.f};
    static constexpr engine::Color GREEN{0.f, 1.f, 0.f, 1.f};
    static constexpr engine::Color RED{1.f, 0.f, 0.f, 1.f};
    static constexpr engine::Color YELLOW{1.f, 0.92156863f, 0.015686275f, 1.f};
    static constexpr engine::Color DIMMED{0.7f, 0.7f, 0.7f, 0.7f};
    static constexpr engine::Color TRANSPARENT{0.f, 0.f, 0.f, 0.f};

    // --- number format and main HUD ---
    // An amount as the player's number format shows it (settings_manager::format()).
    static std::string stringify(float value);
    static std::string stringify(float value, NumberFormat format);
    // The notice over the character: exhaustion says what to do, resting only that it rests.
    static constexpr const char* RESTING_TEXT = "resting...";
    static constexpr const char* EXHAUSTED_TEXT = "exhausted: stop tapping to recover";
    // The refreshes return false when they stopped at a missing element.
    bool update_game_canvas();
    // The goal line under the repetition counter: the next step, in this order: a purchase the
    // player can afford now ("buy POWER 2"); the current load's challenge if it is not won; the
    // cheapest upgrade and how far it is ("POWER 2: 35 more"); the gold rush. Blank during a
    // challenge. Written without allocating.
    void write_goal(engine::TextLabel* goal) const;
    // Seconds of play (or of time away) until the gold meter is full.
    static float gold_seconds_left();
    // The cheapest row on the menu with a level left to buy, affordable now if asked; its price.
    static const core::UpgradeRow* cheapest_row(bool affordable_only, float* price);
    void update_cash();
    void strobeText();

    // --- load and upgrade menus ---
    bool update_load_canvas();
    bool update_upgrades_canvas();
    void pressload(int plusminus);
    void load_menu_show(bool show);
    void press_upgrades_menu(bool show);
    void press_upgrade(int row);
    // A press on a row that cannot be bought (too dear, or at its last level): its price flashes
    // red and the row nudges. A purchase pulses the row and says the level it reached.
    void upgrade_refused(int row);
    engine::Routine row_feedback(int row, bool bought);
    void start_row_feedback(int row, bool bought);
    static constexpr float NUDGE_SECONDS = 0.35f;
    static constexpr float FLASH_SECONDS = 0.6f;
    static constexpr float PULSE_SECONDS = 1.f;
    void press_gold_button();

    // --- challenge menu, countdown and result screen ---
    static constexpr float COUNTDOWN_SECONDS = 1.3f;
    bool update_challenge_canvas();
    void press_challenge_menu(bool open);
    // Whether a start would begin a challenge: not while a result screen is open, nor while
    // game_manager refuses (a challenge runs, or a won prize waits).
    bool challenge_can_start() const;
    // Starts the challenge through the ad manager's interstitial when one is ready.
    void press_challenge_start();
    // Begins the challenge (the argument is not used): at once, or when the interstitial closes.
    void challenge_start_callback(bool success);
    engine::Routine challenge_start_countdown();
    void show_challenge_end(bool success);
    // The loss card's one hint, from the state the challenge ended in.
    std::string loss_hint() const;
    // A result card's buttons fade in over its first RESULT_GUARD_SECONDS and take no press
    // meanwhile: the finger that was tapping at the middle of the screen must not press them.
    static constexpr float RESULT_GUARD_SECONDS = 0.6f;
    engine::Routine result_buttons_fade_in();
    // "double.btn" with true (the rewarded video after a win, "OK" after a loss), "no.btn" with false.
    void press_challenge_close(bool big_button);

    // --- toasts, glows, tutorial ---
    void toast(const std::string& message);
    engine::Routine animate_toast();
    void toast_xp(float amount);
    void toast_coins(float amount);
    engine::Routine toast_tiny_text(const HudElements::Toast* toast);
    void trigger_glow_xp();
    void trigger_glow_coin();
    engine::Routine glow_ui_image_co(engine::ObjectRef target, float duration);
    engine::Routine tutorial();

    // --- component hooks ---
    void on_created() override;
    // Finds the HUD's elements once, when the game scene is built (content does it); what is
    // missing, one name a line, or "".
    std::string bind_elements();
    // The countdown before a challenge: shown here, and the challenge's clock waits meanwhile.
    void hold_challenge(bool held);
    void on_start() override;
    void on_update() override;
    const char* kind() const override { return KIND; }
    void write_fields(nlohmann::json& out) const override;

private:
    // What each upgrade row's texts were last made from: they are made again only when it changes,
    // so a steady frame builds no text.
    struct UpgradeRowShown {
        const engine::TextLabel* title = nullptr;  // another element is a new row: made again
        int level = 0;
        float value = 0.f, next_value = 0.f, next_cost = 0.f;
        NumberFormat format = NumberFormat::letters;  // the prices are written in it
    };
    std::array<UpgradeRowShown, core::UPGRADE_ROWS.size()> upgrade_rows_shown_{};
    // Each row's flash or pulse, and where the row rests (a nudge returns it there).
    std::array<engine::RoutineHandle, core::UPGRADE_ROWS.size()> row_feedback_{};
    struct RowHome {
        glm::vec2 position{};
        engine::Color price_color{}, row_color{};
        bool known = false;
    };
    std::array<RowHome, core::UPGRADE_ROWS.size()> row_home_{};
    bool upgrades_were_shown_ = false;  // a menu coming into view is written afresh
    // Sound cues for what a player may not see (hud_cues.cpp): an upgrade becoming affordable,
    // the gold rush becoming ready, each of a challenge's last five seconds. The first frame only
    // looks: a game opened with cash in hand does not chime.
    void sound_cues();
    bool any_affordable_ = false;  // as the upgrades' refresh found it this frame
    struct Cued {
        bool started = false, affordable = false, gold_ready = false;
        int second = 0;  // the challenge's whole seconds left when last ticked
    } cued_;
    // Lookups: nullptr for a missing element, reported once; nullptr in gives nullptr out.
    static void missing(const std::string& what);
    engine::GameObject* top(const char* name) const;
    static engine::GameObject* child(engine::GameObject* parent, const char* name);
    static engine::GameObject* child(engine::GameObject* parent, int index);
    template <typename C>
    static C* element(engine::GameObject* o, const char* what);
    static engine::TextLabel* text(engine::GameObject* o);
    static engine::Image* image(engine::GameObject* o);
    static engine::Button* button(engine::GameObject* o);
    engine::GameObject* panel(const engine::ObjectRef& ref, const char* field) const;
    // `element` while its top-level object `top` is active in the hierarchy, else nullptr (reported once).
    template <typename T>
    static T* live(engine::GameObject* top, T* element) {
        if (top->active_in_hierarchy()) return element;
        missing("\"" + top->name() + "\" is not an active element");
        return nullptr;
    }
    HudElements elements_;
    bool elements_bound_ = false;

public:
    // The panels stand over the same part of the screen: opening one closes the others (the
    // three menus and settings_manager's panels).
    void close_panels_but(const engine::ObjectRef& keep);
    // Whether one of those panels is open.
    bool panel_open() const;
    engine::GameObject* open_panel() const;  // that panel, or nullptr
    // A running challenge is the one thing on screen: the menus, settings and "?" are dimmed and
    // open nothing (GOLD stays). Not the buttons alone: a press in the frame of the start comes
    // before their refresh. Whether a panel about to open must wait.
    static bool held_by_challenge(bool opening);

    static constexpr const char* KIND = "hud_manager";
    // Saved, then only dumped. Not saved: the trailing cash on screen and the resting fade (both
    // start from 0).
    static constexpr std::tuple FIELDS{
        services::saved("did_tutorial", &hud_manager::did_tutorial),
        services::dumped("challenge_was_success", &hud_manager::challenge_was_success),
        services::dumped("hud_cash", &hud_manager::hud_cash),
        services::dumped("challenge_mode_lock", &hud_manager::challenge_mode_lock),
        services::dumped("rest_color", &hud_manager::rest_color),
    };
};

}  // namespace ui
