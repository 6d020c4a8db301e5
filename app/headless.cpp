/*
 * Replays scripted actions against a fixed frame time without a window, and picks the mode a
 * command line starts. The arguments are checked first, then one mode takes over and its result is
 * the exit status. A headless run reads its whole script before building the game, so a bad script
 * creates none.
 */
#include "app/headless.h"
#include <fstream>
#include <iostream>
#include "app/game_app.h"
#include "engine/datetime.h"
#include "engine/files.h"
#include "engine/log.h"
#include "sim/simulator.h"

namespace app {

int run_headless(const Options& options) {
    std::vector<Action> actions;
    if (!options.script.empty()) {
        auto text = engine::read_file(options.script);
        if (!text) {
            std::cerr << "irontap: cannot read the script " << options.script << "\n";
            return 2;
        }
        auto parsed = parse_script(*text);
        if (!parsed.error.empty()) {
            std::cerr << "irontap: bad script " << options.script << ", " << parsed.error << "\n";
            return 2;
        }
        actions = std::move(parsed.actions);
    }
    engine::set_log_to_stderr_level(spdlog::level::err);
    engine::clear_captured_log();  // the dump reports this run only
    GameApp game(options, true);
    const double dt = 1.0 / options.fps;
    std::size_t next = 0;
    // Actions for frame f run before that frame is stepped. Only the head of the queue is
    // compared, so the list must be in frame order: with f at 5, an entry for frame 3 would hold
    // back all the rest.
    for (long f = 0; f < options.frames && !game.quitting(); ++f) {
        while (next < actions.size() && actions[next].frame == f && !game.quitting()) game.apply(actions[next++]);
        if (game.quitting()) break;
        game.frame(dt);
    }
    game.quit();
    // Dumped after quit(), so the file shows the state it leaves; a failed write exits with 1.
    if (!options.dump.empty()) {
        if (!engine::write_file_atomic(options.dump, game.dump().dump(2) + "\n", "DRIVER")) return 1;
    }
    return 0;
}

int main_with(int argc, const char* const* argv, FrontEnd windowed, FrontEnd screenshot) {
    auto parsed = parse_command_line(argc, argv);
    // A negative code means carry on.
    if (parsed.exit_code >= 0) return parsed.exit_code;
    const Options& o = parsed.options;
    if (!o.clock.empty() && !engine::DateTime::parse_iso(o.clock)) {
        std::cerr << "irontap: --clock wants a local date-time like 2026-06-01T12:00:00, not \"" << o.clock << "\"\n";
        return 2;
    }
    // The first match wins: headless goes before screenshot, then sim.
    if (o.headless) return run_headless(o);
    if (!o.screenshot.empty()) {
        if (!screenshot) {
            std::cerr << "irontap: this build has no renderer; --screenshot is not available\n";
            return 1;
        }
        return screenshot(o);
    }
    if (o.sim) return sim::run(o);
    if (!windowed) {
        std::cerr << "irontap: this build has no window yet; use --headless --frames N (see --help)\n";
        return 1;
    }
    return windowed(o);
}

} // namespace app
