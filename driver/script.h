// Headless scripts: JSON Lines of input actions, each applied at the start of its frame.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace driver {

struct Action {
    long frame = 0;
    std::string kind;    // tap, click, pause, resume, quit, clock, ad
    int count = 1;       // tap
    std::string target;  // click
    double seconds = 0;  // clock
    std::string event;   // ad: close | reward
    int line = 0;
};

struct ScriptResult {
    std::vector<Action> actions;  // sorted by frame, file order kept within a frame
    std::string error;            // "line N: ..." when the script is bad
};

ScriptResult parse_script(const std::string& text);

}  // namespace driver
