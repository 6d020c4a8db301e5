// The command line of irontap, declared once (CLI11): every option with its default and help.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace driver {

struct Options {
    bool headless = false;
    std::string screenshot;        // --screenshot FILE: draw and write the last frame
    std::string size = "540x960";  // --size WxH for --screenshot
    bool sim = false;              // the `sim` subcommand
    std::vector<std::string> sim_args;
    long frames = -1;  // --frames N (required with --headless / --screenshot)
    int fps = 30;
    std::uint64_t seed = 1;
    std::string data_dir;  // default: $XDG_DATA_HOME/irontap or ~/.local/share/irontap
    std::string script;
    std::string dump;
    std::string clock;          // ISO local date-time, optionally with an offset; default: the real time
    std::string ads = "ready";  // ready | none | auto
    std::string remote_config;  // FILE or "fail"
    bool consented = false;
    std::string settings;  // --settings FILE
    bool demo = false;
    std::string record;  // --record FILE: the session as a recording (driver/recording.h)
    std::string replay;  // --replay FILE: play a recording again, comparing its checkpoints
    bool update = false; // --update: rewrite the replayed recording's checkpoints
    // Not on the command line: a replay starts the clock at the recorded instant, to the millisecond.
    std::optional<std::int64_t> clock_utc_ms;
    // Not on the command line: Escape with nothing to close quits (a page never quits itself).
    bool escape_quits = true;
    // Saves after each paid set and gold rush pay; not a command-line option (the simulator turns it off).
    bool pay_saves = true;
    // Not on the command line: the game scene without its 3D scenery and character (rules, HUD,
    // settings, ads, weather and saves as always), for the fuzzers, whose every input starts a game.
    bool short_game = false;
};

struct ParseResult {
    Options options;
    int exit_code = -1;  // >= 0: stop now with this status (help printed, or bad arguments)
};

ParseResult parse_command_line(int argc, const char* const* argv);
// The data directory the options name, or the platform default.
std::string resolve_data_dir(const Options& o);

}  // namespace driver
