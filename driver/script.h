// Headless scripts: JSON Lines of input actions, each applied at the start of its frame.
#pragma once
#include <optional>
#include <string>
#include <vector>
#include "services/ad_client.h"

namespace driver {

enum class ActionKind { tap, click, press, pause, resume, quit, clock, ad, import };

struct Action {
    long frame = 0;
    ActionKind kind = ActionKind::tap;
    int count = 1;                                         // tap
    std::string target;                                    // click; import: the code
    double x = 0, y = 0;                                   // press: canvas units, y up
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

}  // namespace driver
