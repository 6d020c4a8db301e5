// The HUD's elements, found once by name when the game scene is built (content/ hands them to the
// HUD), so that the frame refresh reaches them with no lookup. Owned by the scene; valid while the
// HUD lives. A top-level element counts only while it is active in the hierarchy, as a lookup
// among the scene's active objects would: under an inactive one the refresh stops there.
#pragma once
#include <array>
#include <string>
#include <vector>
#include "core/upgrades_manager.h"
#include "engine/object.h"
#include "engine/ui.h"

namespace ui {

struct HudElements {
    // Top-level elements.
    engine::GameObject *reps = nullptr, *counter = nullptr, *stamina = nullptr, *resting = nullptr, *rage_bar = nullptr,
                       *boost = nullptr, *rage_text = nullptr, *settings_button = nullptr, *help_button = nullptr,
                       *gold = nullptr, *goal = nullptr, *challenge_reps = nullptr, *challenge_bar = nullptr;
    // Under them.
    engine::TextLabel *reps_value = nullptr, *level_text = nullptr, *cash_text = nullptr, *gems_text = nullptr,
                      *stamina_value = nullptr, *resting_text = nullptr, *boost_text = nullptr, *rage_label = nullptr,
                      *gold_label = nullptr, *goal_text = nullptr, *challenge_reps_text = nullptr,
                      *challenge_value = nullptr;
    engine::Image *level_fill = nullptr, *stamina_fill = nullptr, *rage_fill = nullptr, *gold_fill = nullptr,
                  *challenge_fill = nullptr, *rings_glow = nullptr;
    // The rising "+N" of a set: its text, and the pictures of its icon (a coin, a level).
    struct Toast {
        engine::GameObject* object = nullptr;
        engine::TextLabel* label = nullptr;
        std::vector<engine::Image*> icon;
    };
    Toast xp_toast, cash_toast;
    // The game menu's three buttons, then settings and help: dimmed while a challenge runs.
    std::array<engine::Button*, 5> held_buttons{};
    engine::Image *upgrade_dot = nullptr, *load_dot = nullptr;
    // The white round each dot: red alone stands too near the button's blue without red vision.
    engine::Image* challenge_back = nullptr;  // the challenge bar's track, shown during a challenge
    engine::Image *upgrade_dot_rim = nullptr, *load_dot_rim = nullptr;
    engine::TextLabel *upgrade_mark = nullptr, *load_mark = nullptr;  // "!" on a dot that shows
    // The load panel.
    engine::TextLabel *load_value = nullptr, *load_pay = nullptr;
    engine::Button *load_minus = nullptr, *load_plus = nullptr;
    // The upgrade rows, by row number - 1, and the gate's notice.
    struct Row {
        engine::GameObject* row = nullptr;
        engine::TextLabel *title = nullptr, *deets = nullptr, *price = nullptr;
        engine::Button* buy = nullptr;
    };
    std::array<Row, core::UPGRADE_ROWS.size()> rows{};
    engine::GameObject* upgrade_list = nullptr;
    engine::TextLabel* upgrade_notice = nullptr;
    // The challenge menu.
    engine::TextLabel *challenge_load = nullptr, *challenge_prize = nullptr, *challenge_unlock = nullptr;
    engine::Button* challenge_start = nullptr;

    // Finds every element in `scene` (just built) under the HUD's panels. Returns what is
    // missing, one name a line; "" when every element is there.
    std::string find(engine::Scene& scene, engine::GameObject* game_menu, engine::GameObject* load_menu,
                     engine::GameObject* upgrades_menu, engine::GameObject* challenge_menu);
};

}  // namespace ui
