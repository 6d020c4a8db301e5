// Headless scripts: JSON Lines of input actions, each applied at the start of its frame.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include <nlohmann/json_fwd.hpp>
#include "services/ad_client.h"

namespace driver {

// `down` and `up` are the two halves of a press (a window's pointer, recorded), `move` that pointer
// moving while down (it drags a panel's list); `key` is a key of
// the game's keyboard, by its name ("Escape", or a key binding's); `toast` a front-end's own notice
// on the HUD (a window's "picture saved"), which stands over what is pressed beneath it.
enum class ActionKind { tap, click, press, pause, resume, quit, clock, ad, import, down, up, key, toast, move };

struct Action {
    long frame = 0;
    ActionKind kind = ActionKind::tap;
    int count = 1;                                         // tap
    std::string target;                                    // click; import: the code; key: its name; toast: its text
    double x = 0, y = 0;                                   // press, down, up, move: canvas units, y up
    std::int64_t pointer = -1;                             // down, up, move: the mouse (-1) or a finger
    double seconds = 0;                                    // clock
    services::AdReport event = services::AdReport::close;  // ad
    int line = 0;                                          // in the script, from 1
};

struct ScriptResult {
    std::vector<Action> actions;  // sorted by frame, file order kept within a frame
    std::string error;            // "line N: ..." when the script is bad
};

// The largest clock shift one action may ask for: 100 years of 365.25 days.
inline constexpr double MAX_CLOCK_SHIFT_SECONDS = 100 * 365.25 * 86400;

// Presses of one tap action: far more than fingers make between two frames.
inline constexpr long MAX_TAP_COUNT = 1000;

ScriptResult parse_script(const std::string& text);
// One line's action from its JSON object; "" or why the line is bad. `a.line` is left to the caller.
std::string parse_action(const nlohmann::json& j, Action& a);
// The action's line of a script (without its newline) at `frame`, as parse_action reads it back.
void write_action(const Action& a, long frame, std::string& out);

}  // namespace driver
