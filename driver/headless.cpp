/*
 * Plays scripted input on a game one frame at a time and turns the outcome into an exit status.
 * run_headless loads the actions, hands them to run_frames, quits the game and only then looks at
 * the save and writes the dump. run_frames steps a ScriptRun until the frame count, a quit or a
 * hook ends it.
 */
#include "driver/headless.h"
#include <iostream>
#include "driver/game_app.h"
#include "engine/files.h"
#include "engine/log.h"
#include "services/save_package.h"

namespace driver {

bool load_script(const std::string& file, std::vector<Action>& actions) {
    actions.clear();
    if (file.empty()) return true;
    // A script of a long bot run is a few megabytes at most.
    constexpr std::size_t MAX_SCRIPT_BYTES = 64u << 20;
    std::string why;
    auto text = engine::read_file(file, MAX_SCRIPT_BYTES, &why);
    if (!text) {
        std::cerr << "irontap: cannot read the script " << file << (why.empty() ? "" : " (" + why + ")") << "\n";
        return false;
    }
    auto parsed = parse_script(*text);
    if (!parsed.error.empty()) {
        std::cerr << "irontap: bad script " << file << ", " << parsed.error << "\n";
        return false;
    }
    actions = std::move(parsed.actions);
    return true;
}

bool ScriptRun::step(const FrameHooks& hooks) {
    // An action is matched by its exact frame number, which is why the list must be sorted: one
    // whose frame had already passed would hold back every action after it.
    const long f = frame_;
    while (next_ < actions_.size() && actions_[next_].frame == f && !game_.quitting()) game_.apply(actions_[next_++]);
    // An action may have just quit the game: the frame is then neither run nor counted.
    if (game_.quitting()) return false;
    if (hooks.before) hooks.before(f);
    game_.frame(dt_);
    ++frame_;
    if (hooks.after) hooks.after(f);
    return true;
}

long run_frames(GameApp& game, const std::vector<Action>& actions, long frames, double dt, const FrameHooks& hooks) {
    ScriptRun run(game, actions, dt);
    while (run.frames_run() < frames && !game.quitting()) {
        if (!run.step(hooks)) break;
        // frames_run() already counts the frame just run, so after the first it is 1 and until is
        // given 0.
        if (hooks.until && hooks.until(run.frames_run() - 1)) break;
    }
    return run.frames_run();
}

int run_headless(const Options& options) {
    std::vector<Action> actions;
    if (!load_script(options.script, actions)) return 2;
    engine::set_log_to_stderr_level(spdlog::level::err);
    engine::clear_captured_log();  // the dump reports this run only
    GameApp game(options, true);
    run_frames(game, actions, options.frames, 1.0 / options.fps);
    game.quit();
    int status = 0;
    if (auto* save = services::SaveSystem::current(); save && save->last_write_failed()) {
        std::cerr << "irontap: the game could not be saved at the end of the run (the error above says why)\n";
        // The dump is still written after a failed save, and the status stays 1.
        status = 1;
    }
    if (!options.dump.empty()) {
        // Replacing, not throwing: texts in the dump come from outside too (labels, log lines).
        const std::string text = game.dump().dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        if (!engine::write_output(options.dump, text, "DRIVER")) return 1;
    }
    return status;
}

}  // namespace driver
