/*
 * Turns the command line into Options and settles where the game's data lives. parse_command_line
 * first lets CLI11 check each option by itself, then checks the combinations that one option alone
 * cannot show, and last the files to be written. A problem sets the exit code and prints its
 * reason on standard error, before any game is set up. resolve_data_dir is separate: it reads the
 * environment only when no directory was named.
 */
#include "driver/options.h"
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>
#include "engine/datetime.h"
#include "engine/files.h"
#include "engine/log.h"

namespace driver {

ParseResult parse_command_line(int argc, const char* const* argv) {
    ParseResult r;
    Options& o = r.options;
    CLI::App cli{"irontap: an idle workout game. Tap to lift; sets pay cash; cash buys upgrades."};
    cli.add_flag("--headless", o.headless, "run without a window at a fixed frame time (tests, bots, bug reports)");
    cli.add_option("--screenshot", o.screenshot, "draw with the renderer and write the last frame as a PNG");
    cli.add_option("--size", o.size, "picture size for --screenshot, WxH")->capture_default_str();
    // The range admits no negative count, so a value below zero after parsing can only mean that
    // the option was left out; the check for a missing --frames relies on that.
    cli.add_option("--frames", o.frames, "number of frames to run (headless and screenshot)")
        ->check(CLI::Range(0LL, 1LL << 40));
    // The lower bound also keeps 1.0 / fps, the frame time used by the runs, well defined: from
    // 1/240 of a second up to 0.05.
    cli.add_option("--fps", o.fps, "frames per second of game time")->check(CLI::Range(20, 240))->capture_default_str();
    cli.add_option("--seed", o.seed, "seed of the scene's random numbers")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    // The option is kept because its count tells an empty name that was given from no name at all;
    // the string is empty in both cases.
    auto* data_dir = cli.add_option("--data-dir", o.data_dir, "where the saved game and preferences live");
    cli.add_option("--script", o.script, "JSON Lines file of input actions")->check(CLI::ExistingFile);
    cli.add_option("--dump", o.dump, "write the final state as JSON to this file ('-': standard output)");
    cli.add_option("--clock", o.clock,
                   "start the wall clock at this ISO local date-time (2026-06-01T12:00:00, read in the time "
                   "zone of TZ), or at the instant it names with an offset (2026-06-01T12:00:00+02:00)");
    cli.add_option("--ads", o.ads, "ads in a headless run: ready, none or auto")
        ->check(CLI::IsMember({"ready", "none", "auto"}))
        ->capture_default_str();
    cli.add_option("--remote-config", o.remote_config, "serve remote tuning from FILE, or 'fail' to fail the fetch");
    cli.add_flag("--consented", o.consented, "store the consent flag before the run");
    cli.add_option("--settings", o.settings, "build settings file (default: settings.json beside the program)");
    cli.add_flag("--demo", o.demo, "turn on the demonstration mode");
    cli.add_option("--record", o.record, "write the session as a recording (JSON Lines) to FILE");
    cli.add_option("--replay", o.replay, "play a recording again and compare its checkpoints (headless: exit 3 when it departs)")
        ->check(CLI::ExistingFile);
    cli.add_flag("--update", o.update, "with --replay: rewrite the recording's checkpoints from this replay");
    auto* sim = cli.add_subcommand("sim", "run the economy simulator");
    // Arguments this parser does not know are kept for the simulator instead of ending in a parse
    // error; they are handed on in sim_args.
    sim->allow_extras();
    sim->set_help_flag();  // the simulator's own parser answers --help with its options
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports a request for help as a ParseError too: exit prints the text and returns 0
        // for it. Its various codes for real errors all become 2, the status of a bad command
        // line.
        int code = cli.exit(e);
        r.exit_code = code == 0 ? 0 : 2;
        return r;
    }
    o.sim = sim->parsed();
    if (o.sim) o.sim_args = sim->remaining();
    // The checks from here on form one chain, so only the first problem is reported and the output
    // files are looked at only when the rest is in order.
    if (o.update && o.replay.empty()) {
        std::cerr << "irontap: --update rewrites the checkpoints of a --replay FILE\n";
        r.exit_code = 2;
    } else if (!o.replay.empty() && !o.record.empty()) {
        std::cerr << "irontap: a --replay is not recorded again (leave --record out)\n";
        r.exit_code = 2;
    } else if ((o.headless || !o.screenshot.empty()) && o.frames < 0 && o.replay.empty()) {
        std::cerr << "irontap: --frames N is needed with --headless and --screenshot\n";
        r.exit_code = 2;
    } else if (!o.clock.empty() && !engine::DateTime::parse_iso_utc(o.clock)) {
        // GameApp dereferences the result of this same parse without testing it, so a text that
        // does not parse has to be stopped here.
        std::cerr << "irontap: --clock wants a local date-time like 2026-06-01T12:00:00, with an offset such as "
                     "+02:00 or Z if you like, not "
                  << engine::quoted(o.clock) << "\n";
        r.exit_code = 2;
    } else if (data_dir->count() && o.data_dir.empty()) {
        // An empty name would fall back to the player's own save folder.
        std::cerr << "irontap: --data-dir wants a directory, not an empty name\n";
        r.exit_code = 2;
    } else {
        // Outputs the user named are checked before the run, not after it.
        for (auto [file, option] :
             {std::pair{&o.dump, "--dump"}, {&o.screenshot, "--screenshot"}, {&o.record, "--record"}}) {
            // A dash means standard output for --dump alone; with --record or --screenshot it is
            // checked like any other file name.
            if (file->empty() || (*file == "-" && std::string_view(option) == "--dump")) continue;
            if (auto why = engine::refuse_target(*file); !why.empty()) {
                std::cerr << "irontap: " << option << " " << engine::quoted(*file, 400) << ": will not write it: " << why
                          << "\n";
                r.exit_code = 2;
                break;
            }
        }
    }
    return r;
}

std::string resolve_data_dir(const Options& o) {
    // The first non-empty source wins: the option, then XDG_DATA_HOME, then HOME. With
    // HOME=/home/player and nothing else set, the result is /home/player/.local/share/irontap. A
    // variable that is set but empty counts as unset, or the path would start at the root. The
    // last resort is relative to the working directory.
    if (!o.data_dir.empty()) return o.data_dir;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/irontap";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/irontap";
    return "irontap-data";
}

}  // namespace driver
