#include "driver/headless.h"
#include <iostream>
#include "driver/game_app.h"
#include "engine/files.h"
#include "engine/log.h"

namespace driver {

bool load_script(const std::string& file, std::vector<Action>& actions) {
    actions.clear();
    if (file.empty()) return true;
    auto text = engine::read_file(file);
    if (!text) {
        std::cerr << "irontap: cannot read the script " << file << "\n";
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

long run_frames(GameApp& game, const std::vector<Action>& actions, long frames, double dt, const FrameHooks& hooks) {
    std::size_t next = 0;
    long f = 0;
    for (; f < frames && !game.quitting(); ++f) {
        while (next < actions.size() && actions[next].frame == f && !game.quitting()) game.apply(actions[next++]);
        if (game.quitting()) break;
        if (hooks.before) hooks.before(f);
        game.frame(dt);
        if (hooks.after) hooks.after(f);
        if (hooks.until && hooks.until(f)) return f + 1;
    }
    return f;
}

int run_headless(const Options& options) {
    std::vector<Action> actions;
    if (!load_script(options.script, actions)) return 2;
    engine::set_log_to_stderr_level(spdlog::level::err);
    engine::clear_captured_log();  // the dump reports this run only
    GameApp game(options, true);
    run_frames(game, actions, options.frames, 1.0 / options.fps);
    game.quit();
    if (!options.dump.empty()) {
        if (!engine::write_file_atomic(options.dump, game.dump().dump(2) + "\n", "DRIVER")) return 1;
    }
    return 0;
}

}  // namespace driver
