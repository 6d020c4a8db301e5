// One game run without a window: the frame loop that the headless driver, the screenshot mode and
// the simulator share, script loading, and `irontap --headless` itself.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include "driver/options.h"
#include "driver/script.h"

namespace driver {

class GameApp;

// Reads and checks the --script file; on failure prints why on standard error and returns false.
// No file named leaves `actions` empty and succeeds.
bool load_script(const std::string& file, std::vector<Action>& actions);

struct FrameHooks {
    std::function<void(long frame)> before;  // input between frames, after the script's actions
    std::function<void(long frame)> after;   // once the frame has run
    std::function<bool(long frame)> until;   // once the frame has run: true ends the run there
};

// Plays a script on a game one frame at a time: several games can be stepped in turn.
class ScriptRun {
public:
    // `actions` sorted by frame (as parse_script gives them), kept by reference.
    ScriptRun(GameApp& game, const std::vector<Action>& actions, double dt) : game_(game), actions_(actions), dt_(dt) {}
    // Applies the actions of the next frame, then runs it (with the hooks' before and after).
    // False, with no frame run, once the game quits.
    bool step(const FrameHooks& hooks = {});
    long frames_run() const { return frame_; }

private:
    GameApp& game_;
    const std::vector<Action>& actions_;
    double dt_;
    std::size_t next_ = 0;
    long frame_ = 0;
};

// Runs frames 0 .. frames - 1 of `dt` seconds (game time), each after the actions of its frame
// (`actions` sorted by frame, as parse_script gives them). Stops early once the game quits or
// `until` says so. Returns how many frames ran.
long run_frames(GameApp& game, const std::vector<Action>& actions, long frames, double dt,
                const FrameHooks& hooks = {});

// Runs to --frames or a quit; returns the exit status (0 clean, 2 bad script, 1 dump not written).
int run_headless(const Options& options);

}  // namespace driver
