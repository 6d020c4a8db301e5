/*
 * Plays the economy of the game with bots and turns what happened into tables, CSV, JSON, SVG and
 * HTML. The arguments are parsed into SimArgs, which jobs_of expands into a fixed list of
 * simulations; play_all runs them through play_job and run_bot, which samples the game's
 * singletons after each frame into rows and milestones. Each simulation ends as a JSON entry, and
 * the outputs are built from those entries. A sweep split into shares writes the entries with
 * their places in that list, and merge rebuilds the same outputs from them, so the order of
 * jobs_of must be the same in both.
 */
#include "sim/simulator.h"
#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <thread>
#include <utility>
#include <unistd.h>
#include "core/game_manager.h"
#include "core/incremental_logic.h"
#include "driver/game_app.h"
#include "driver/headless.h"
#include "engine/files.h"
#include "engine/log.h"
#include "content/scenes.h"
#include "engine/scene.h"
#include "sim/compare.h"
#include "sim/milestone_names.h"
#include "sim/player.h"
#include "sim/plot.h"
#include "sim/sweep.h"
#include "sim/tuning.h"

namespace sim {

namespace fs = std::filesystem;

namespace {

// Every bot starts on the same day, so that anything that follows the wall clock follows it alike.
constexpr const char* SIM_CLOCK = "2026-06-01T12:00:00";
// Comes to 10080 minutes, the upper bound minutes_check puts on --minutes, --session and --away
// alike.
constexpr double MAX_MINUTES = 7.0 * 24.0 * 60.0;  // a week of play
constexpr double RATE_MINUTES = 10.0;              // the cash per hour is measured over the last 10 minutes
// The same limit bounds N in --shard K/N and the simulation count merge accepts from a share's
// report.
constexpr std::size_t MAX_SIMULATIONS = 10000;     // a sweep larger than this is surely a typo
constexpr unsigned MAX_JOBS = 1024;                // processes at once; more is surely a typo

// The arguments go straight to snprintf, so each must match its conversion: a std::string has to
// be passed as c_str(). Text beyond 511 characters is cut off, not overrun.
std::string format(const char* fmt, auto... args) {
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

// to_chars writes the fewest digits that read back as the same value of type T, whatever the
// locale, so the type matters: 0.1f gives 0.1 as a float but 0.10000000149011612 once widened to
// double. The 64 characters hold any float or double in this form.
template <typename T>
std::string shortest(T v) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("nan");
}

}  // namespace

// A running total (cash, the level) is a double that sums float shares: to twelve significant
// digits, whole cash stays as it is and the level loses the noise of those shares.
double clean_json(double v) {
    // For example 0.1 + 0.2 is held as 0.30000000000000004; printed to twelve digits it is 0.3,
    // and strtod then gives the double nearest 0.3, which the JSON writer prints as 0.3.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.12g", v);
    return std::strtod(buf, nullptr);
}
// The double of the float's shortest decimal form: the report then writes that form.
double clean_json(float v) { return std::strtod(shortest(v).c_str(), nullptr); }
// The text forms for CSV and messages. The double overload rounds to twelve digits first and the
// float one does not, so casting an argument changes what is written.
std::string clean(double v) { return shortest(clean_json(v)); }
std::string clean(float v) { return shortest(v); }

// --- milestones ---

const std::vector<MilestoneKind>& milestone_kinds() {
    // Built once, on first use. A kind's position in this vector is also its index into
    // Milestones::reached, in see and in to_json, so the order must stay the same for as long as
    // any Milestones is in use.
    static const std::vector<MilestoneKind> kinds = [] {
        // The third and fourth members are the first and last number a milestone of the kind can
        // have. Level counts whole levels only: 4.97 is still level 4.
        std::vector<MilestoneKind> k = {
            {"level", "level", 1, INT32_MAX, false, [](const Row& r) { return int(std::floor(double(r.level))); }},
            {"load", "load", 1, core::LAST_LOAD, true, [](const Row& r) { return r.load; }},
        };
        // These names follow the order of Row::upgrades. The static_assert below checks only that
        // there are as many names as upgrade rows, so a reordering has to be carried over here by
        // hand.
        static const char* const names[] = {"power", "stamina", "stamina_recovery", "lock_in_multiplier",
                                            "lock_in_probability"};
        static const char* const labels[] = {"power", "stamina", "stamina recovery", "lock-in multiplier",
                                             "lock-in probability"};
        static_assert(std::size(names) == core::UPGRADE_ROWS.size());
        // Upgrade numbers start at 2, so an upgrade still at level 1 records no milestone, and the
        // first one recorded is the first step above it.
        k.push_back({names[0], labels[0], 2, INT32_MAX, true, [](const Row& r) { return r.upgrades[0]; }});
        k.push_back({names[1], labels[1], 2, INT32_MAX, true, [](const Row& r) { return r.upgrades[1]; }});
        k.push_back({names[2], labels[2], 2, INT32_MAX, true, [](const Row& r) { return r.upgrades[2]; }});
        k.push_back({names[3], labels[3], 2, INT32_MAX, true, [](const Row& r) { return r.upgrades[3]; }});
        k.push_back({names[4], labels[4], 2, INT32_MAX, true, [](const Row& r) { return r.upgrades[4]; }});
        // A challenge is won with the taps, but only with the upgrades that cash bought.
        k.push_back({"challenge", "challenge won", 1, INT32_MAX, true, [](const Row& r) { return r.challenges; }});
        // First and last are both 1, so only the first gold rush is a milestone; see clamps a
        // count of 2 or more down to 1 and finds nothing new.
        k.push_back({"gold_rush", "gold rush", 1, 1, false, [](const Row& r) { return r.gold_rushes; }});
        return k;
    }();
    return kinds;
}

// Records the first minute at which each number was reached. run_bot calls it after every frame
// with rows in time order, and a number already held is left alone, so a value that falls and
// rises again keeps its first minute.
void Milestones::see(const Row& row) {
    const auto& kinds = milestone_kinds();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        // Clamping to the kind's last number keeps the loop from adding entries past the end of
        // the range.
        const int top = std::min(kinds[i].value(row), kinds[i].last);
        // With levels up to 3 already held and a row at level 5, the loop starts at 4 and gives 4
        // and 5 the same minute. With nothing held it starts at the kind's first number, and a
        // value below that adds nothing.
        auto& got = reached[i];
        // Numbers are reached in order: the highest one seen so far is the last key.
        for (int n = got.empty() ? kinds[i].first : got.rbegin()->first + 1; n <= top; ++n) got.emplace(n, row.minute);
    }
}

// A kind with nothing reached still appears, as an empty object, so a reader finds the same kinds
// in every run. The numbers become text because JSON keys are strings.
nlohmann::json Milestones::to_json() const {
    nlohmann::json j = nlohmann::json::object();
    const auto& kinds = milestone_kinds();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        nlohmann::json k = nlohmann::json::object();
        for (const auto& [n, minute] : reached[i]) k[std::to_string(n)] = minute;
        j[kinds[i].name] = std::move(k);
    }
    return j;
}

// --- rows ---

namespace {

// Rounds to hundredths of a minute, which is 0.6 seconds of play: a third of a minute reads 0.33.
// Rows, events and the end of the printed table all take their minutes from here, so equal frame
// counts give exactly equal doubles.
double minute_of(long frames) { return std::round(double(frames) / (60.0 * SIM_FPS) * 100.0) / 100.0; }
// At least one frame, so that a tiny but positive length still plays something and yields a last
// row.
long frames_of(double minutes) { return std::max(1L, std::lround(minutes * 60.0 * SIM_FPS)); }

// Samples the running game. Without either singleton the row keeps its default values apart from
// the minute, the sets and the gold rushes, which come from the bot's tally and not from the game.
Row take_row(double minute, const Tally& t) {
    Row r;
    r.minute = minute;
    r.sets = t.sets;
    r.gold_rushes = t.gold_rushes;
    const auto* gm = core::game_manager::instance();
    const auto* il = core::incremental_logic::instance();
    if (!gm || !il) return r;
    r.cash = gm->current_cash;
    // Cash in hand plus all that was spent, so purchases do not lower it: 30 in hand after
    // spending 70 is 100 earned.
    r.earned = r.cash + Cash(t.spent);
    r.level = gm->current_level;
    r.load = il->current_load_level;
    // The upgrade table names a row by a number from 1 and the game's level field by a member
    // pointer; the array counts from 0, hence the minus one.
    for (const auto& u : core::UPGRADE_ROWS) r.upgrades[u.row - 1] = il->*u.level;
    r.challenges = gm->challenges_completed;
    r.gold_meter = gm->gold_counter;
    r.current_stamina = gm->current_stamina;
    return r;
}

// The columns of a row, in the order of the CSV and the report.
const char* const ROW_FIELDS[] = {"minute",
                                  "cash",
                                  "earned",
                                  "level",
                                  "load",
                                  "power",
                                  "stamina",
                                  "stamina_recovery",
                                  "lock_in_multiplier",
                                  "lock_in_probability",
                                  "sets",
                                  "challenges_won",
                                  "gold_rushes",
                                  "gold_meter",
                                  "current_stamina"};

std::string minute_text(double m) { return clean(m); }

// The level is a double that sums single-precision shares: written at a float's precision (2.1,
// not 2.10000000149), never rounded up across a whole level, whose floor the milestones take.
std::string level_text(double level) {
    // A level of 2.99999999999 rounds to 3 as a float, which would show a level whose milestone
    // was not reached. In that case the largest float below 3 is written instead, 2.9999998.
    const double whole = std::floor(level);
    float f = float(level);
    if (double(f) >= whole + 1.0) f = std::nextafter(float(whole + 1.0), 0.f);
    return shortest(f);
}

}  // namespace

// The stored form of a row, read back by row_from_json: a key added or renamed here must change
// there too, and in ROW_FIELDS, which supplies the upgrade keys for reading.
nlohmann::json row_json(const Row& r) {
    return nlohmann::json{{"minute", r.minute},
                          {"cash", clean_json(r.cash)},
                          {"earned", clean_json(r.earned)},
                          {"level", clean_json(r.level)},
                          {"load", r.load},
                          {"power", r.upgrades[0]},
                          {"stamina", r.upgrades[1]},
                          {"stamina_recovery", r.upgrades[2]},
                          {"lock_in_multiplier", r.upgrades[3]},
                          {"lock_in_probability", r.upgrades[4]},
                          {"sets", r.sets},
                          {"challenges_won", r.challenges},
                          {"gold_rushes", r.gold_rushes},
                          {"gold_meter", clean_json(r.gold_meter)},
                          {"current_stamina", clean_json(r.current_stamina)}};
}

// The inverse of row_json, used on entries of this run and on those merged from shares. A missing
// key takes its default instead of failing; a value of the wrong type throws.
Row row_from_json(const nlohmann::json& j) {
    Row r;
    r.minute = j.value("minute", 0.0);
    r.cash = Cash(j.value("cash", 0.0));
    r.earned = Cash(j.value("earned", 0.0));
    r.level = Level(j.value("level", 0.0));
    r.load = j.value("load", 0);
    // ROW_FIELDS[5] is power, after minute, cash, earned, level and load, so 5 + i walks the five
    // upgrade columns. A column put before power moves this offset. An absent upgrade reads as
    // level 1.
    for (std::size_t i = 0; i < core::UPGRADE_ROWS.size(); ++i) r.upgrades[i] = j.value(ROW_FIELDS[5 + i], 1);
    r.sets = j.value("sets", 0L);
    r.challenges = j.value("challenges_won", 0);
    r.gold_rushes = j.value("gold_rushes", 0);
    r.gold_meter = j.value("gold_meter", 0.f);
    r.current_stamina = j.value("current_stamina", 0.f);
    return r;
}

// --- the command line ---

namespace {

// A file the run will write: its directory must exist, so that a typo fails before the run, not after it.
// Text for the terminal: each line escaped (no control sequence gets through), lines kept.
std::string terminal_safe(const std::string& text) {
    // Splitting at line feeds before escaping keeps messages of several lines readable, since the
    // feeds are put back by hand. A last line without a feed gets none, and empty text stays
    // empty.
    std::string out;
    std::size_t from = 0;
    while (from < text.size()) {
        const auto nl = text.find('\n', from);
        const auto end = nl == std::string::npos ? text.size() : nl;
        out += engine::escaped(std::string_view(text).substr(from, end - from), 4000);
        if (nl == std::string::npos) break;
        out += '\n';
        from = nl + 1;
    }
    return out;
}

// Checked before any run, so a long sweep does not end in an output it cannot write. "-" is
// standard output, for the outputs that take it.
bool writable_target(const std::string& file, const char* option, bool dash) {
    // An empty name means the option was not given. A dash is let through only where the caller
    // says the option can write to standard output; elsewhere it is checked like any other file
    // name.
    if (file.empty() || (dash && file == "-")) return true;
    if (auto why = engine::refuse_target(file); !why.empty()) {
        std::cerr << "irontap sim: " << option << " " << engine::quoted(file, 400) << ": will not write it: " << why
                  << "\n";
        return false;
    }
    // A bare file name has no parent and means the current directory, so there is nothing to look
    // up. The error code keeps is_directory from throwing; a directory that cannot be examined
    // counts as absent.
    const fs::path parent = fs::path(file).parent_path();
    std::error_code ec;
    if (!parent.empty() && !fs::is_directory(parent, ec)) {
        std::cerr << "irontap sim: " << option << " " << engine::quoted(file, 400)
                  << ": no such directory to write it in\n";
        return false;
    }
    return true;
}

// "K/N" with 1 <= K <= N <= MAX_SIMULATIONS.
bool parse_shard(const std::string& text, unsigned& k, unsigned& n) {
    const auto slash = text.find('/');
    if (slash == std::string::npos) return false;
    // from_chars takes no sign, blank or trailing text for an unsigned number, and the end pointer
    // must be at the end of the piece. So 2/8 gives 2 and 8, while 2/8x, +2/8 and /8 are refused.
    auto whole = [](std::string_view t, unsigned& out) {
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
        return ec == std::errc() && end == t.data() + t.size() && !t.empty();
    };
    // 0/4 and 5/4 fail here. The two numbers may already be written by then, so a caller must not
    // use them after false.
    return whole(std::string_view(text).substr(0, slash), k) && whole(std::string_view(text).substr(slash + 1), n) &&
           k >= 1 && k <= n && n <= MAX_SIMULATIONS;
}

CLI::Validator minutes_check(const char* what, bool zero_allowed) {
    // A validator accepts by returning an empty string and refuses by returning the message. NaN
    // fails each comparison and infinity the upper bound, so neither gets through. With zero not
    // allowed, -3 gives: wants minutes of play above 0 to 10080, not -3.
    return CLI::Validator(
        [what, zero_allowed](std::string& v) -> std::string {
            double m = 0.0;
            if (CLI::detail::lexical_cast(v, m) && (m > 0.0 || (zero_allowed && m == 0.0)) && m <= MAX_MINUTES)
                return {};
            return std::string("wants ") + what + (zero_allowed ? " from 0" : " above 0") + " to " +
                   format("%g", MAX_MINUTES) + ", not " + v;
        },
        "");
}

}  // namespace

// Parses `args` after the program name `name`; -1 when parsed, else the exit status (0 after help, 2
// for bad arguments, the parser's message printed). The parser quotes what it was given: escaped,
// so that no argument speaks to the terminal.
int parse_cli(CLI::App& cli, const char* name, const std::vector<std::string>& args) {
    // The array points into the strings of args, which must therefore stay alive and unchanged
    // until the parse is done.
    std::vector<const char*> argv = {name};
    for (const auto& s : args) argv.push_back(s.c_str());
    try {
        cli.parse(int(argv.size()), argv.data());
    } catch (const CLI::ParseError& e) {
        std::ostringstream out, err;
        // CLI11 reports a request for help as a ParseError too, with code 0. Writing into streams
        // of our own keeps the help text for standard output as it is and lets the error text be
        // escaped first.
        const int code = cli.exit(e, out, err);
        std::cout << out.str();
        std::cerr << terminal_safe(err.str());
        return code == 0 ? 0 : 2;
    }
    return -1;
}

// Parses and checks everything that can be known before a game starts, so that a long sweep does
// not stop halfway on a bad argument. Callers go on only while exit_code is negative. The order
// matters: the seeds, sweep and bots must be settled before the simulations are counted, and the
// count is needed by --record and --slurm. The same function runs again inside merge, on the
// arguments kept in a share's report.
ArgsResult parse_sim_args(const std::vector<std::string>& args, std::uint64_t base_seed) {
    ArgsResult r;
    SimArgs& a = r.args;
    std::string bots_help = "bots to run, comma-separated, or 'all':";
    std::vector<std::string> names = {"all"};
    for (const auto& p : profiles()) {
        names.push_back(p.name);
        bots_help += std::string("\n  ") + p.name + ": " + p.summary;
    }
    // Starts as all, so running without --bot picks every built-in bot; names given on the command
    // line replace this default.
    std::vector<std::string> chosen = {"all"};
    std::vector<std::string> player_specs;
    std::vector<std::string> sweeps;
    std::string seeds;
    CLI::App cli{"irontap sim: bot players run the real game headless and report how far the economy takes them",
                 "irontap sim"};
    auto* bot_opt =
        cli.add_option("--bot", chosen, bots_help)->delimiter(',')->check(CLI::IsMember(names))->type_name("NAME");
    cli.add_option("--player", player_specs,
                   "a player composed of choices: a preset with some changed (casual,challenges=yes) or a "
                   "FILE.json of them; again for more (see --list-players)")
        ->type_name("SPEC");
    cli.add_flag("--list-players", a.list_players, "print the choices a player is made of and the presets");
    cli.add_option("--minutes", a.minutes, "minutes of play per bot")
        ->check(minutes_check("minutes of play", false))
        ->type_name("M")
        ->capture_default_str();
    // parse_seeds also understands ranges, so the check refuses any text with two dots: a range
    // belongs to --seeds, which excludes this option.
    auto* seed = cli.add_option("--seed", a.seed_first,
                                "seed of the game's and the bots' random numbers (default: the program's --seed)")
                     ->check(CLI::Validator(
                         [](std::string& v) -> std::string {
                             std::uint64_t n = 0, m = 0;
                             std::string error;
                             if (v.find("..") == std::string::npos && parse_seeds(v, n, m, error)) return {};
                             return "wants a whole number from 0 to 2^64 - 1, not " + v;
                         },
                         ""))
                     ->type_name("S");
    auto* seeds_opt = cli.add_option("--seeds", seeds, "run every seed from A to B and show the median and range")
                          ->type_name("A..B")
                          ->excludes(seed);
    // take_all collects the values of repeated --sweep options, and allow_extra_args(false) makes
    // each one take a single word, so the word after it is not swallowed as another value.
    cli.add_option("--sweep", sweeps,
                   "run once for each value of a tuning key (more than one --sweep: every combination)")
        ->type_name("KEY=V1,V2,...")
        ->take_all()
        ->allow_extra_args(false);
    cli.add_option("--jobs", a.jobs, "simulations at once, each in a process of its own (default: one per processor)")
        ->check(CLI::Range(1u, MAX_JOBS))
        ->type_name("N");
    auto* session = cli.add_option("--session", a.session,
                                   "play this many minutes, then close the game for --away minutes, and again "
                                   "(default: each bot's habit; the idle bot comes and goes)")
                        ->check(minutes_check("minutes of play", false))
                        ->type_name("MINUTES");
    auto* away = cli.add_option("--away", a.away, "minutes the game stays closed between sessions")
                     ->check(minutes_check("minutes away", true))
                     ->type_name("MINUTES");
    // Each needs the other, so a session length cannot be given without saying how long the game
    // then stays closed.
    session->needs(away);
    away->needs(session);
    cli.add_option("--report", a.report, "write a JSON report to FILE ('-': standard output)")->type_name("FILE");
    cli.add_option("--csv", a.csv, "write a row a minute as CSV to FILE ('-': standard output)")->type_name("FILE");
    cli.add_option("--record", a.record,
                   "record the one simulation's game into FILE, which 'irontap --replay FILE' plays again and "
                   "checks (a bot that plays in one go)")
        ->type_name("FILE");
    cli.add_option("--events", a.events,
                   "write every purchase, set, challenge, gold rush, quit and return as CSV to FILE ('-': "
                   "standard output)")
        ->type_name("FILE.csv");
    cli.add_option("--plot", a.plot, "draw level, load and cash against time as SVG to FILE")->type_name("FILE.svg");
    cli.add_option("--html", a.html, "write one page with the plots, the milestones and the tuning to FILE")
        ->type_name("FILE");
    cli.add_option("--tuning", a.tuning, "serve the remote tuning values from FILE (default: the build's source)")
        ->check(CLI::ExistingFile)
        ->type_name("FILE");
    cli.add_flag("--list-tuning", a.list_tuning, "print the tuning keys with their defaults and allowed values");
    cli.add_option("--milestones", a.milestones,
                   "the milestones the tables show, in this order, e.g. \"first purchase,level 10,challenge 3,"
                   "load 30Kg plates,POWER 2,first gold rush\" (default: the first purchase, levels 5, 10 "
                   "and 20, each challenge won and the first gold rush)")
        ->type_name("NAMES");
    cli.add_flag("--full", a.full,
                 "run what only draws too (ring and pickup physics, IK, springs, particles, lightning, weather), "
                 "which the simulator leaves out by default; the rules play the same either way");
    cli.add_option("--against", a.against,
                   "play the same simulations under the tuning of FILE too, and compare them with --tuning's, "
                   "milestone by milestone and seed by seed")
        ->check(CLI::ExistingFile)
        ->type_name("FILE");
    std::string shard;
    auto* shard_opt =
        cli.add_option("--shard", shard,
                       "run only the K-th of N shares of the simulations, into --report (join them with 'sim merge')")
            ->type_name("K/N");
    auto* slurm_opt = cli.add_option("--slurm", a.slurm,
                                     "play nothing here: write into DIR a Slurm job array of the sweep's shares and "
                                     "the step that merges them (DIR/submit.sh submits both)")
                          ->type_name("DIR")
                          ->excludes(shard_opt);
    cli.add_option("--slurm-shares", a.slurm_shares, "tasks of the --slurm job array (default: one per 10 simulations)")
        ->check(CLI::Range(1u, unsigned(MAX_SIMULATIONS)))
        ->needs(slurm_opt)
        ->type_name("N");

    if (const int code = parse_cli(cli, "sim", args); code >= 0) {
        r.exit_code = code;
        return r;
    }
    // Prints the reason and hands back the result with status 2, so a check can report and leave
    // in one return statement.
    auto fail = [&](const std::string& option, const std::string& why) {
        std::cerr << "irontap sim: " << option << " " << terminal_safe(why) << "\n";
        r.exit_code = 2;
        return r;
    };
    // The listings play nothing, so they leave before the bots, seeds and files are worked out;
    // run prints them from the flags.
    if (a.list_tuning || a.list_players) return r;
    if (const unsigned cores = std::thread::hardware_concurrency(); cores > 0 && a.jobs > cores)
        std::cerr << "irontap sim: note: --jobs " << a.jobs << " is more than the " << cores
                  << " processors here; the runs share them\n";
    // Without --seed the program's own seed counts. The last seed equals the first unless --seeds
    // widens the range just below.
    if (!seed->count()) a.seed_first = base_seed;
    a.seed_last = a.seed_first;
    std::string error;
    if (seeds_opt->count() && !parse_seeds(seeds, a.seed_first, a.seed_last, error)) return fail("--seeds", error);
    for (const auto& s : sweeps) {
        SweepKey k;
        if (!parse_sweep(s, k, error)) return fail("--sweep", error);
        // A key swept twice would give a combination two values for one setting, with one of them
        // lost when the tuning is written.
        for (const auto& other : a.sweep)
            if (other.key == k.key) return fail("--sweep", k.key + " is swept twice");
        // Each value is checked against its key now, as a refused one would otherwise show up only
        // when its simulations are reached.
        for (double v : k.values)
            if (auto why = tuning_value_error(k.key, v); !why.empty()) return fail("--sweep", why);
        a.sweep.push_back(std::move(k));
    }
    if (!a.milestones.empty()) {
        std::vector<MilestonePick> picks;
        // Parsed only to refuse a bad name before any run; the picks are dropped here, and the
        // text itself stays in the arguments.
        if (!parse_milestones(a.milestones, picks, error)) return fail("--milestones", error);
    }
    if (!a.tuning.empty()) {
        auto values = read_tuning_file(a.tuning, error);
        if (!values) return fail("--tuning", engine::quoted(a.tuning) + ": " + error);
        // The values are kept, not only the file name, because play_all lays the swept values over
        // them and the report includes them.
        a.tuning_values = std::move(*values);
    }
    // --player alone runs only the players; with --bot, the bots first.
    if (bot_opt->count() || player_specs.empty())
        for (const auto& name : chosen) {
            // The word all expands to every built-in profile, in the order profiles() gives them,
            // which is then the order of the simulations.
            if (name == "all") {
                for (const auto& p : profiles()) a.bots.push_back(p.name);
            } else {
                a.bots.push_back(name);
            }
        }
    for (const auto& spec : player_specs) {
        Profile p;
        if (!compose_player(spec, p, error)) return fail("--player", error);
        // Jobs carry a bot's name and profile_for looks the profile up by it, so a second player
        // under a name already in the list could not be told from the first.
        if (std::find(a.bots.begin(), a.bots.end(), p.name) != a.bots.end())
            return fail("--player", engine::quoted(p.name) + " runs already");
        a.bots.push_back(p.name);
        a.players.push_back(std::move(p));
    }
    // The span is compared before one is added, because the full range 0 to 2^64 - 1 would wrap to
    // zero. Three bots with seeds 1..5 make 15 simulations. A range too wide counts as one more
    // than the limit, enough to be refused below.
    std::size_t count =
        a.bots.size() * (a.seed_last - a.seed_first < MAX_SIMULATIONS ? std::size_t(a.seed_last - a.seed_first + 1)
                                                                      : MAX_SIMULATIONS + 1);
    // Capping after each key keeps the product from overflowing however many keys are swept, while
    // a count over the limit stays over it. The 15 above with a key of four values make 60.
    for (const auto& k : a.sweep) count = std::min(count * k.values.size(), MAX_SIMULATIONS + 1);
    if (count > MAX_SIMULATIONS)
        return fail("--sweep",
                    "with --seeds and --bot asks for more than " + std::to_string(MAX_SIMULATIONS) + " simulations");
    if (!a.record.empty()) {
        // A recording holds one game from its start: one simulation, of a bot that does not come and go.
        if (count != 1 || !a.against.empty() || shard_opt->count() || slurm_opt->count())
            return fail("--record", "records one simulation; this run would play " +
                                        (count > MAX_SIMULATIONS ? "more than " + std::to_string(MAX_SIMULATIONS)
                                                                 : std::to_string(count * (a.against.empty() ? 1 : 2))) +
                                        " (one --bot or --player, one --seed, no --sweep, --against or shares)");
        // A habit may draw session lengths between session_minutes and session_most; the shortest
        // is the one to compare, since any draw is at least that long. Zero means the bot plays in
        // one go. With a session of 20 minutes, --minutes 20 can be recorded and 21 cannot.
        const Profile* p = profile_for(a, a.bots[0]);
        const double session = a.session > 0.0 ? a.session : p->session_minutes;
        if (session > 0.0 && session < a.minutes)
            return fail("--record", "records one start of the game; the " + p->name + " bot closes it after " +
                                        clean(session) + " of the " + clean(a.minutes) +
                                        " minutes (give --minutes no longer than a session)");
    }
    if (!a.against.empty()) {
        if (shard_opt->count() || slurm_opt->count()) return fail("--against", "plays here only, not in shares");
        auto values = read_tuning_file(a.against, error);
        if (!values) return fail("--against", engine::quoted(a.against) + ": " + error);
        // Read before the first half is played, so a bad second file does not cost a finished run.
        a.against_values = std::move(*values);
    }
    if (!a.slurm.empty()) {
        if (!a.events.empty()) return fail("--events", "is written by a run that plays every simulation, not by a share");
        std::error_code ec;
        if (!fs::is_directory(a.slurm, ec)) return fail("--slurm", engine::quoted(a.slurm) + " is not a directory");
        // The scripts' #SBATCH lines take the folder as it is, unquoted.
        if (std::any_of(a.slurm.begin(), a.slurm.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; }))
            return fail("--slurm", engine::quoted(a.slurm) + " has spaces or control characters; name another folder");
        // One share for each ten simulations, rounded up, and at most 1000: 45 simulations give 5
        // shares.
        if (a.slurm_shares == 0) a.slurm_shares = unsigned(std::clamp<std::size_t>((count + 9) / 10, 1, 1000));
        // More shares than simulations would leave tasks with nothing to play.
        a.slurm_shares = unsigned(std::min<std::size_t>(a.slurm_shares, count));
    }
    if (shard_opt->count()) {
        if (!parse_shard(shard, a.shard, a.shards))
            return fail("--shard",
                        "wants K/N with 1 <= K <= N <= " + std::to_string(MAX_SIMULATIONS) + ", not " + shard);
        // merge opens the shares' reports by name, so standard output will not do here.
        if (a.report.empty() || a.report == "-") return fail("--shard", "needs --report FILE, which 'sim merge' joins");
        if (!a.csv.empty() || !a.plot.empty() || !a.html.empty())
            return fail("--shard", "writes only --report (not --csv, --plot or --html); 'sim merge' writes those");
        if (!a.events.empty()) return fail("--events", "is written by a run that plays every simulation, not by a share");
    }
    // The loop goes on after a refusal, so every output that cannot be written is named in one go.
    // The third argument is false for --plot, --html and --record, which must name a file.
    for (auto [file, option] :
         {std::pair{&a.report, "--report"}, {&a.csv, "--csv"}, {&a.events, "--events"}, {&a.plot, "--plot"},
          {&a.html, "--html"}, {&a.record, "--record"}})
        if (!writable_target(*file, option, file != &a.plot && file != &a.html && file != &a.record)) r.exit_code = 2;
    return r;
}

// Players from the command line come before the built-in profiles, so a composed player that has a
// preset's name is the one found. The pointer may lead into a.players and must not outlive or
// survive a change of the arguments.
const Profile* profile_for(const SimArgs& a, const std::string& name) {
    for (const auto& p : a.players)
        if (p.name == name) return &p;
    return find_profile(name);
}

// --- one bot's run ---

nlohmann::json BotRun::summary() const {
    // The totals are those of the last row, with the counts of the bot added. With no rows a
    // default row stands in, so the keys are there all the same.
    const Row last = rows.empty() ? Row{} : rows.back();
    nlohmann::json s = row_json(last);
    // The last row's minute is given again as minutes, the length of the run, next to the totals
    // it belongs to.
    s.erase("minute");
    s["bot"] = bot;
    s["minutes"] = last.minute;
    s["starts"] = starts;
    s["challenges_started"] = tally.challenges_started;
    s["gold_cash"] = clean_json(tally.gold_cash);
    s["taps"] = tally.taps;
    s["purchases"] = tally.purchases;
    s["spent"] = clean_json(tally.spent);
    s["exhausted_minutes"] = std::round(tally.exhausted_seconds / 60.0 * 100.0) / 100.0;
    // A negative time marks a bot that has not bought anything; it is written as null so that no
    // reader takes it for a minute.
    s["last_purchase_minute"] = tally.last_purchase_seconds < 0.0
                                    ? nlohmann::json(nullptr)
                                    : nlohmann::json(std::round(tally.last_purchase_seconds / 60.0 * 100.0) / 100.0);
    s["cash_per_hour"] = clean_json(cash_per_hour);
    s["milestones"] = milestones.to_json();
    return s;
}

// Plays one bot for the scheduled minutes, over as many starts of the game as its sessions need.
// The bot, the row list and the frame count live outside the loop and go on across starts, while
// the game is built anew for each. An empty row list is how the caller learns that the run failed.
BotRun run_bot(const driver::Options& base, const Profile& profile, const Schedule& schedule, std::uint64_t seed,
               const std::function<void(const Row&)>& on_row, const RunWith& with) {
    // With TZ unset the C library looks at /etc/localtime again on every read of the local time (a
    // file system call each frame); named, the same zone is read once. Once per process, before
    // any simulation's game is made, as the environment is no place to write beside other threads.
    static std::once_flag zone_named;
    // The last argument, 0, leaves a TZ the user has already set as it is.
    std::call_once(zone_named, [] { ::setenv("TZ", ":/etc/localtime", 0); });
    BotRun run;
    run.bot = profile.name;
    run.seed = seed;
    // One directory serves all starts of the run, so a later start finds the data the earlier one
    // left. It is declared before the loop and outlives every game made in it.
    ScratchDir dir;
    if (dir.path.empty()) {
        engine::log_error("SIM: cannot make a temporary data directory");
        return run;
    }
    // Starts from the caller's options, so the tuning file chosen by play_all carries over, then
    // replaces what would make runs differ or stop early: the script, the clock, the frame limit
    // and the data directory.
    driver::Options o = base;
    o.pay_saves = false;  // the data directory is thrown away: a save after each pay would only cost time
    o.headless = true;
    o.sim = false;
    o.sim_args.clear();
    o.frames = -1;
    o.fps = SIM_FPS;
    o.data_dir = dir.path.string();
    o.script.clear();
    o.dump.clear();
    o.screenshot.clear();
    o.clock = SIM_CLOCK;
    o.ads = "auto";  // ads end by themselves, the rewarded one with its reward
    o.consented = true;
    o.demo = false;
    engine::clear_captured_log();

    const double dt = 1.0 / SIM_FPS;
    const long per_minute = 60L * SIM_FPS;
    // Time is counted in whole frames from here on, so the end of the run and the minute marks can
    // be tested with exact comparisons.
    const long frames = frames_of(schedule.minutes);
    // --session and --away, else the player's habit: fixed, or drawn evenly for each start from a
    // generator of its own (the bot's choices keep theirs).
    const bool own_habit = !(schedule.session > 0.0);
    // Where the lower and upper ends are equal the length is fixed. The max keeps a profile
    // without an upper end, or with one below its lower end, at the lower value.
    const double session_lo = own_habit ? profile.session_minutes : schedule.session;
    const double away_lo = own_habit ? profile.away_minutes : schedule.away;
    const double session_hi = own_habit ? std::max(profile.session_most, session_lo) : session_lo;
    const double away_hi = own_habit ? std::max(profile.away_most, away_lo) : away_lo;
    // Derived from the seed alone, so a seed repeats the same sessions and absences, and drawing
    // them does not shift the bot's own random numbers.
    std::uint64_t habit_rng = seed ^ 0xD1B54A32D192ED03ull;
    auto between = [&](double lo, double hi) {
        // A fixed length is returned without advancing the generator.
        if (!(hi > lo)) return lo;
        std::uint64_t z = (habit_rng += 0x9E3779B97F4A7C15ull);  // splitmix64
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // The top 53 bits divided by 2^53 give an even fraction from 0 up to but not including 1.
        // With 10 to 30 minutes and a fraction of 0.25 the result is 15.
        return lo + double(z >> 11) * (1.0 / 9007199254740992.0) * (hi - lo);
    };
    // For a 60 minute run this is the frame at minute 50. For a run of exactly 10 minutes it is 0,
    // a frame count the hook does not see, so the earnings at that point stay 0 and the whole run
    // is measured.
    const long rate_from = frames - std::lround(RATE_MINUTES * double(per_minute));  // < 0: a short run
    Cash earned_at_rate_from = 0;
    // Made once, so its tally, choices and random numbers run on over all starts; attach only
    // points it at the new game.
    Bot bot(profile, seed);
    if (with.events) bot.keep_events();
    bool returning = false;  // the first frame of a later start notes the return
    long done = 0;
    double away_seconds = 0.0;
    // Each pass is one start of the game: set the clock, attach the bot, play a session, quit. The
    // game object is destroyed at the end of the pass, before the next one opens the same
    // directory.
    while (done < frames) {
        // A later start is the program started again on the same data directory, with the wall clock
        // moved on by the time played and the time away: the offline credit is the game's own.
        o.seed = run.starts == 0 ? seed : seed ^ (std::uint64_t(run.starts) * 0x9E3779B97F4A7C15ull);
        // Only the first start is recorded; parse_sim_args has already refused a --record run that
        // would need a second one.
        o.record = run.starts == 0 ? with.record : std::string();
        driver::GameApp game(o, true);
        // The clock is moved on from SIM_CLOCK before the first frame, so the game meets the new
        // time as it starts. After 20 minutes played and 60 away it is 4800 seconds ahead.
        driver::Action clock;
        clock.kind = driver::ActionKind::clock;
        clock.seconds = double(done) * dt + away_seconds;
        if (clock.seconds > 0.0) game.apply(clock);
        // Counted after the seed and the recording were chosen, which need the number from 0; the
        // events below give it from 1.
        ++run.starts;
        run.start_seeds.push_back(game.engine().seed());
        bot.attach(game, double(done) * dt);
        run.start_rates.push_back(bot.start_rate());
        // Lean: the game scene, each time it is built, loses what only draws before its first frame;
        // its copies made later (thrown rings, pickups) are born without it.
        if (with.drawing == Drawing::lean)
            game.engine().register_scene(content::GAME_SCENE, [](engine::Scene& s) {
                // The full scene has to be built first, as there is nothing to take out of it
                // before that.
                content::build_game_scene(s);
                leave_out_drawing(s);
            });
        driver::FrameHooks hooks;
        hooks.before = [&](long f) { bot.before_frame(f, dt); };
        // Counts the frame before sampling, so a row's minute is the time at the end of its frame.
        // The bot's after_frame comes first because the row takes its sets, rushes and spending
        // from the tally.
        hooks.after = [&](long) {
            bot.after_frame(dt);
            ++done;
            if (with.on_frame) with.on_frame(done);
            // A row is taken on every frame, though few are kept: milestones and events are dated
            // by the frame they happen in and not by the next whole minute.
            const Row now = take_row(minute_of(done), bot.tally());
            bot.stamp_events(now.minute);
            // What the start found, once the game has started: its own measure of the time away and
            // the gold meter's credit for it.
            if (const auto* gm = core::game_manager::instance(); returning && gm && gm->started()) {
                // Cleared so that the return is noted once for each later start, on the first
                // frame where the game reports that it has started.
                returning = false;
                bot.note({now.minute, "return", "", double(run.starts), double(gm->offline_gold_gain),
                          gm->away_seconds / 60.0});
            }
            run.milestones.see(now);
            if (done == rate_from) earned_at_rate_from = now.earned;
            // Keeps a row at each whole minute and one at the end: 2.5 minutes give rows at 1, 2
            // and 2.5. A run of whole minutes meets both conditions on its last frame and still
            // adds one row.
            if (done % per_minute == 0 || done == frames) {
                run.rows.push_back(now);
                if (on_row) on_row(now);
            }
        };
        const double session_minutes = between(session_lo, session_hi);
        // No session length means playing to the end in one go. Otherwise the length is at least
        // one frame, so every pass can make progress.
        const long per_session =
            session_minutes > 0.0 ? std::max(1L, std::lround(session_minutes * double(per_minute))) : frames;
        // The smaller of the session and what is left, so the last session stops at the scheduled
        // end. The count returned can be lower when the game ends by itself; the loop then starts
        // it again.
        const long ran = driver::run_frames(game, {}, std::min(per_session, frames - done), dt, hooks);
        driver::Action quit;
        quit.kind = driver::ActionKind::quit;
        game.apply(quit);
        if (ran > 0) bot.note({minute_of(done), "quit", "", double(run.starts)});
        returning = true;
        if (ran == 0) break;  // a game that quits by itself before its first frame would never end the run
        // The absence is drawn after the session, so the two take turns on the habit generator.
        // The sum counts only towards the wall clock; done, and with it the minutes in the rows,
        // holds play alone.
        away_seconds += between(away_lo, away_hi) * 60.0;
    }
    run.tally = bot.tally();
    if (!run.rows.empty()) {
        // With 10 minutes or more, what was gained since rate_from is divided by a sixth of an
        // hour: 500 gained is 3000 per hour. A shorter run divides all it earned by its own
        // length.
        const Cash gained = run.rows.back().earned - earned_at_rate_from;
        const double hours = rate_from >= 0 ? RATE_MINUTES / 60.0 : run.rows.back().minute / 60.0;
        run.cash_per_hour = Cash(double(gained) / hours);
    }
    return run;
}

// --- what is printed and written ---

void print_table_header(std::ostream& out, const std::string& bot, double minutes, std::uint64_t seed) {
    out << bot << " (" << minute_text(minutes) << " minutes, seed " << seed << ")\n"
        << format("%6s %14s %7s %4s %5s %5s %5s %5s %5s %7s %5s %6s\n", "min", "cash", "level", "load", "power", "stam",
                  "recov", "mult", "prob", "sets", "wins", "rushes");
}

// The widths repeat those of the header above, column by column, so one cannot be changed without
// the other.
void print_table_row(std::ostream& out, const Row& r) {
    out << format("%6s %14.0f %7.2f %4d %5d %5d %5d %5d %5d %7ld %5d %6d\n", minute_text(r.minute).c_str(),
                  double(r.cash), double(r.level), r.load, r.upgrades[0], r.upgrades[1], r.upgrades[2], r.upgrades[3],
                  r.upgrades[4], r.sets, r.challenges, r.gold_rushes);
}

namespace {

// One simulation of the command line: a bot, a seed and one combination of swept values.
struct Job {
    std::string bot;
    std::uint64_t seed;
    std::size_t combination;
};

// The table, as a run prints it: every fifth minute and the end, then what the bot counted.
struct TablePrinter {
    std::ostringstream text;
    std::ostream* stream;
    // The text is kept for the job's result and, when there is a stream, shown at once and flushed
    // so that a long run can be followed. Jobs played side by side pass no stream, as their lines
    // would mix.
    void put(const std::string& s) {
        text << s;
        if (stream) *stream << s << std::flush;
    }
};

// The event log's columns after the bot, the seed and the swept keys.
constexpr const char* EVENT_FIELDS = "minute,event,what,number,amount,minutes_away";

// A simulation's lines of the event log.
std::string events_text(const Job& job, const Combination& combination, const std::vector<GameEvent>& events) {
    // Every line begins with the bot, the seed and the swept values, in the combination's own
    // order; that order must be the sweep's for the values to stand under the names of
    // events_header.
    std::string lead = job.bot + "," + std::to_string(job.seed);
    for (const auto& kv : combination) lead += "," + clean(kv.second);
    std::string out;
    for (const GameEvent& e : events) {
        // The names the game shows hold no comma or quote; a load's "+" is plain text.
        // A return's share of the gold meter is a float of the game's; cash is a double.
        const std::string amount = std::string_view(e.kind) == "return" ? clean(float(e.amount)) : clean(e.amount);
        // A second start of the casual bot under seed 7, at minute 20 after an hour away with 0.5
        // of the gold meter credited, reads casual,7,20,return,,2,0.5,60. The empty field is the
        // what column.
        out += lead + "," + minute_text(e.minute) + "," + e.kind + "," + e.what + "," + clean(e.number) + "," +
               amount + "," + clean(std::round(e.minutes_away * 100.0) / 100.0) + "\n";
    }
    return out;
}

std::string events_header(const std::vector<SweepKey>& sweep) {
    std::string out = "bot,seed";
    for (const auto& k : sweep) out += "," + k.key;
    return out + "," + EVENT_FIELDS + "\n";
}

// Plays one job and gives its table and its entry in the report; nothing if the bot could not run.
std::optional<nlohmann::json> play_job(const driver::Options& base, const Job& job, const SimArgs& a,
                                       const Combination& combination, std::ostream* stream) {
    TablePrinter table{{}, stream};
    std::ostringstream head;
    print_table_header(head, job.bot, a.minutes, job.seed);
    table.put(head.str());
    const long every = TABLE_EVERY;
    // Worked out through the same two functions as the run's last row, so the exact comparison of
    // doubles below holds for the end row.
    const double end = minute_of(frames_of(a.minutes));
    BotRun run =
        run_bot(
            base, *profile_for(a, job.bot), Schedule(a.minutes, a.session, a.away), job.seed,
            [&](const Row& r) {
                // Rows fall on whole minutes except perhaps the last, which is shown whatever its
                // minute: a run of 7.5 minutes prints 5 and 7.5.
                if (std::lround(r.minute) % every != 0 && r.minute != end) return;
                std::ostringstream line;
                print_table_row(line, r);
                table.put(line.str());
            },
            RunWith{a.full ? Drawing::full : Drawing::lean, !a.events.empty(), a.record, {}});
    // A run without rows did not play; the caller reports which bot and seed it was.
    if (run.rows.empty()) return std::nullopt;
    const Tally& t = run.tally;
    // The text about restarts is a temporary whose characters stay valid until the whole call to
    // put has ended, which is long enough for format to copy them.
    table.put(
        format("  earned %.0f, taps %ld, purchases %ld (spent %.0f), exhausted %.1f min, gold rush pay %.0f, "
               "challenges won %d of %d, cash per hour over the last 10 minutes %.0f (over the whole run %.0f)%s\n\n",
               double(run.rows.back().earned), t.taps, t.purchases, double(t.spent), t.exhausted_seconds / 60.0,
               double(t.gold_cash), run.rows.back().challenges, t.challenges_started, double(run.cash_per_hour),
               average_cash_per_hour(run.rows), run.starts > 1 ? (", started " + std::to_string(run.starts) + " times").c_str() : ""));
    nlohmann::json entry = run.summary();
    entry["seed"] = job.seed;
    // The swept values are stored with the entry, so that csv_text can fill its columns from the
    // entries alone, also when they come from a share's report.
    if (!combination.empty()) {
        entry["tuning"] = nlohmann::json::object();
        for (const auto& [k, v] : combination) entry["tuning"][k] = v;
    }
    entry["rows"] = nlohmann::json::array();
    for (const auto& r : run.rows) entry["rows"].push_back(row_json(r));
    entry["challenge_tries"] = nlohmann::json::array();
    for (const auto& c : t.challenges)
        entry["challenge_tries"].push_back({{"minute", std::round(c.minute * 100.0) / 100.0},
                                            {"load", c.load},
                                            {"pace", clean_json(c.pace)},
                                            {"exhausted", c.exhausted},
                                            {"reps", c.reps},
                                            {"won", c.won}});
    // The table and the event lines travel beside the entry, not in it: play_all prints or joins
    // them and passes only the entry on to the report.
    nlohmann::json out{{"table", table.text.str()}, {"entry", std::move(entry)}};
    if (!a.events.empty()) out["events"] = events_text(job, combination, t.events);
    return out;
}

std::string csv_text(const std::vector<nlohmann::json>& entries, const std::vector<SweepKey>& sweep) {
    std::string out = "bot,seed";
    for (const auto& k : sweep) out += "," + k.key;
    for (const char* f : ROW_FIELDS) out += std::string(",") + f;
    out += "\n";
    for (const auto& e : entries) {
        std::string lead = e["bot"].get<std::string>() + "," + std::to_string(e["seed"].get<std::uint64_t>());
        // Each entry must hold a value for every swept key, since a lookup in a const JSON object
        // has no fallback for a missing one. play_job writes them for each combination that is not
        // empty.
        for (const auto& k : sweep) lead += "," + clean(e["tuning"][k.key].get<double>());
        for (const auto& rj : e["rows"]) {
            // Rows are read back from their JSON form, so a merged sweep and one played here go
            // through the same numbers and the same formatting.
            const Row r = row_from_json(rj);
            out += lead + "," + minute_text(r.minute) + "," + clean(r.cash) + "," + clean(r.earned) + "," +
                   level_text(double(r.level)) + "," + std::to_string(r.load);
            for (int u : r.upgrades) {
                out += ',';
                out += std::to_string(u);
            }
            out += "," + std::to_string(r.sets) + "," + std::to_string(r.challenges) + "," +
                   std::to_string(r.gold_rushes) + "," + clean(r.gold_meter) + "," + clean(r.current_stamina) + "\n";
        }
    }
    return out;
}

}  // namespace

namespace {

// The entries go in whole under bots, with what is needed to read them: the tuning, sweep and
// sessions appear only when they were given. A single seed is written as seed, a range as seeds
// with its first and last.
nlohmann::json report_json(const std::vector<nlohmann::json>& entries, const Results& results, const SimArgs& a) {
    nlohmann::json report{{"minutes", a.minutes}, {"fps", SIM_FPS}, {"bots", entries}};
    if (a.seed_first == a.seed_last) report["seed"] = a.seed_first;
    else report["seeds"] = {a.seed_first, a.seed_last};
    if (!a.tuning.empty()) {
        report["tuning_file"] = a.tuning;
        report["tuning"] = a.tuning_values;
    }
    if (!a.sweep.empty()) {
        report["sweep"] = nlohmann::json::object();
        for (const auto& k : a.sweep) report["sweep"][k.key] = k.values;
    }
    if (a.session > 0.0) report["session"] = {{"minutes", a.session}, {"away", a.away}};
    report["medians"] = medians_json(results);
    return report;
}

// The outputs of a whole sweep, from its entries in the order of the simulations.
int write_outputs(const std::vector<nlohmann::json>& entries, const std::vector<Combination>& combos, const SimArgs& a,
                  bool tables) {
    // Called for a run played here and for a merged one. It stops at the first output that cannot
    // be written and returns 1; those written before it stay.
    const Results results = gather(entries, combos, a);
    // When the run has already printed its minute table, the milestones are added only if they
    // were asked for by name.
    if (!tables || !a.milestones.empty()) std::cout << milestone_tables_text(results);
    if (!a.csv.empty() && !engine::write_output(a.csv, csv_text(entries, a.sweep), "SIM")) return 1;
    if (!a.report.empty() && !engine::write_output(a.report, report_json(entries, results, a).dump(2) + "\n", "SIM"))
        return 1;
    if (!a.plot.empty() && !engine::write_file_atomic(a.plot, plot_svg(results), "SIM")) return 1;
    if (!a.html.empty() && !engine::write_file_atomic(a.html, html_page(results), "SIM")) return 1;
    return 0;
}

// Every simulation of a run, in order: by combination, then seed, then bot.
std::vector<Job> jobs_of(const SimArgs& a, std::size_t combos) {
    // A simulation's index in this list is its identity across shares. With two combinations,
    // seeds 1..2 and two bots there are eight, and index 5 is the second combination, seed 1,
    // second bot.
    std::vector<Job> jobs;
    for (std::size_t c = 0; c < combos; ++c)
        for (std::uint64_t s = a.seed_first;; ++s) {
            for (const auto& b : a.bots) jobs.push_back({b, s, c});
            // Tested after the work and before the increment, so a range that ends at the largest
            // 64-bit number stops there and does not wrap round to 0.
            if (s == a.seed_last) break;
        }
    return jobs;
}

// The simulator's arguments without the ones that name one share, its file and how many it plays at
// once: what every share of a sweep has alike, and what 'sim merge' reads the sweep from.
std::vector<std::string> sweep_args(const std::vector<std::string>& args) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& s = args[i];
        if (s == "--shard" || s == "--report" || s == "--jobs") {
            // Steps over the value as well, which is a word of its own in this form; the form with
            // an equals sign below is a single word.
            ++i;
            continue;
        }
        if (s.rfind("--shard=", 0) == 0 || s.rfind("--report=", 0) == 0 || s.rfind("--jobs=", 0) == 0) continue;
        out.push_back(s);
    }
    return out;
}

// A word for the shell, whatever it holds: in single quotes.
std::string shell_word(const std::string& w) {
    std::string out = "'";
    // A quote cannot stand inside single quotes, so each one closes the string, adds an escaped
    // quote and opens it again: a'b becomes 'a'\''b'.
    for (char c : w) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Tidies dots in the path as text, without following links. If the current directory cannot be
// read, the path comes back as given.
std::string absolute(const std::string& p) {
    std::error_code ec;
    const fs::path a = fs::absolute(p, ec);
    return ec ? p : a.lexically_normal().string();
}

// --slurm DIR: the sweep as a job array (a share a task, each into DIR/share-K.json), the merge step
// that joins them into the outputs asked for (DIR/report.json when none), and submit.sh for both.
int write_slurm(const driver::Options& options, const SimArgs& a) {
    std::error_code ec;
    // The link names the program that is running, so the tasks start the same one. Where it cannot
    // be read, irontap in the current directory is assumed.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) exe = fs::absolute("irontap");
    const std::string dir = absolute(a.slurm);
    std::vector<std::string> args;
    for (std::size_t i = 0; i < options.sim_args.size(); ++i) {
        const std::string& w = options.sim_args[i];
        // These are left out of the task's command with their values: each task gets its own
        // --report and --jobs, and the other outputs belong to the merge step.
        const bool valued = w == "--slurm" || w == "--slurm-shares" || w == "--report" || w == "--csv" ||
                            w == "--plot" || w == "--html" || w == "--jobs";
        if (valued) {
            ++i;
            continue;
        }
        if (w.rfind("--slurm", 0) == 0 || w.rfind("--report=", 0) == 0 || w.rfind("--csv=", 0) == 0 ||
            w.rfind("--plot=", 0) == 0 || w.rfind("--html=", 0) == 0 || w.rfind("--jobs=", 0) == 0)
            continue;
        // A tuning or player file is read where the task runs: named absolutely.
        if ((w == "--tuning" || (w == "--player" && i + 1 < options.sim_args.size() &&
                                  options.sim_args[i + 1].ends_with(".json"))) &&
            i + 1 < options.sim_args.size()) {
            args.insert(args.end(), {w, absolute(options.sim_args[++i])});
            continue;
        }
        args.push_back(w);
    }
    // The task's command holds only the simulator's words, not a seed given to the program before
    // them, so the seed in use is written out when neither option is among the words.
    if (std::find(args.begin(), args.end(), "--seed") == args.end() &&
        std::find(args.begin(), args.end(), "--seeds") == args.end())
        args.insert(args.end(), {"--seed", std::to_string(a.seed_first)});
    std::string command = shell_word(exe.string()) + " sim";
    for (const auto& w : args) command += " " + shell_word(w);
    const std::string n = std::to_string(a.slurm_shares);
    // Task numbers run from 1 to n, matching K in --shard K/N, and each task names its report
    // after its number. The variables are left outside the single quotes so that the shell of the
    // task fills them in.
    const std::string array =
        "#!/bin/sh\n"
        "#SBATCH --job-name=irontap-sim\n"
        "#SBATCH --array=1-" +
        n +
        "\n"
        "#SBATCH --cpus-per-task=1\n"
        "#SBATCH --output=" +
        dir +
        "/share-%a.log\n"
        "exec " +
        command + " --shard \"$SLURM_ARRAY_TASK_ID\"/" + n + " --jobs \"${SLURM_CPUS_PER_TASK:-1}\" --report " +
        shell_word(dir) + "/share-\"$SLURM_ARRAY_TASK_ID\".json\n";
    std::string outputs;
    // The merge step requires a report, so one is named in the folder when none was asked for. A
    // dash stays a dash, since it means standard output and not a file.
    const std::string report = a.report.empty() ? dir + "/report.json" : a.report == "-" ? "-" : absolute(a.report);
    outputs += " --report " + shell_word(report);
    for (auto [value, option] : {std::pair{&a.csv, "--csv"}, {&a.plot, "--plot"}, {&a.html, "--html"}})
        if (!value->empty())
            outputs += std::string(" ") + option + " " + shell_word(*value == "-" ? "-" : absolute(*value));
    std::string shares;
    // The names must be those the array script gives its reports.
    for (unsigned k = 1; k <= a.slurm_shares; ++k)
        shares += " " + shell_word(dir + "/share-" + std::to_string(k) + ".json");
    const std::string merge =
        "#!/bin/sh\n"
        "#SBATCH --job-name=irontap-sim-merge\n"
        "#SBATCH --output=" +
        dir +
        "/merge.log\n"
        "exec " +
        shell_word(exe.string()) + " sim merge" + shares + outputs + "\n";
    // sbatch --parsable may print the job number followed by a semicolon and the cluster; the
    // shell expansion cuts that off, so 1234;main becomes 1234. With afterok the merge waits until
    // all tasks have succeeded.
    const std::string submit =
        "#!/bin/sh\n"
        "# Submits the sweep's job array, then its merge once every task has ended well.\n"
        "set -e\n"
        "job=$(sbatch --parsable " +
        shell_word(dir + "/sweep.sbatch") +
        ")\n"
        "sbatch --parsable --dependency=afterok:\"${job%%;*}\" " +
        shell_word(dir + "/merge.sbatch") + "\n";
    for (auto [name, text] : {std::pair{"sweep.sbatch", &array}, {"merge.sbatch", &merge}, {"submit.sh", &submit}}) {
        const fs::path f = fs::path(dir) / name;
        if (!engine::write_file_atomic(f, *text, "SIM")) return 1;
        // Adds the execute bits to whatever permissions the file has. A failure here is not
        // reported, and the scripts can still be passed to sh or sbatch by name.
        fs::permissions(f, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::add, ec);
    }
    std::cout << "irontap sim: " << n << " shares of " << jobs_of(a, combinations(a.sweep).size()).size()
              << " simulations; submit with " << dir << "/submit.sh\n";
    return 0;
}

// sim merge SHARD_REPORTS... --report OUT [--csv F] [--plot F] [--html F]
int merge(const driver::Options& options) {
    // Puts the shares' entries back into their places in the sweep, checks that none is missing or
    // double, then parses the sweep's own arguments again and writes the outputs as a run in one
    // piece would.
    std::vector<std::string> files;
    std::vector<std::string> outputs;
    std::string report, csv, plot, html;
    CLI::App cli{"irontap sim merge: join the reports of a sweep's shares (--shard K/N) into the outputs of one run",
                 "irontap sim merge"};
    cli.add_option("reports", files, "the shares' reports, in any order")->required()->type_name("SHARD_REPORT");
    cli.add_option("--report", report, "write the joined JSON report to FILE ('-': standard output)")
        ->required()
        ->type_name("FILE");
    cli.add_option("--csv", csv, "write a row a minute as CSV to FILE")->type_name("FILE");
    cli.add_option("--plot", plot, "draw the plots as SVG to FILE")->type_name("FILE.svg");
    cli.add_option("--html", html, "write the page to FILE")->type_name("FILE");
    // The first word is merge itself, so parsing begins after it.
    if (const int code = parse_cli(cli, "sim merge", {options.sim_args.begin() + 1, options.sim_args.end()}); code >= 0)
        return code;
    auto fail = [](const std::string& why) {
        std::cerr << "irontap sim merge: " << terminal_safe(why) << "\n";
        return 2;
    };
    nlohmann::json first;
    std::vector<std::optional<nlohmann::json>> entries;
    for (const auto& f : files) {
        const auto text = engine::read_file(f);
        if (!text) return fail(engine::quoted(f) + ": cannot be read");
        // With exceptions off, text that is not JSON gives a discarded value, which is not an
        // object and so falls to the shape check below.
        nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
        // Not const: a missing key then reads as null, where a const lookup of one is undefined.
        nlohmann::json* sh = j.is_object() && j.contains("shard") ? &j["shard"] : nullptr;
        // Tests the types of all fields read later, so the conversions further on do not throw.
        // The equal sizes matter because the i-th entry belongs to the i-th index in jobs.
        const bool shaped =
            sh && sh->is_object() && (*sh)["k"].is_number_unsigned() && (*sh)["n"].is_number_unsigned() &&
            (*sh)["simulations"].is_number_unsigned() && (*sh)["jobs"].is_array() && (*sh)["args"].is_array() &&
            (*sh)["seed"].is_number_unsigned() && j["bots"].is_array() && j["bots"].size() == (*sh)["jobs"].size();
        if (!shaped) return fail(engine::quoted(f) + ": not the report of a share (--shard K/N)");
        if (first.is_null()) {
            first = *sh;
            // Checked before the resize, so a wrong number in a file cannot ask for a huge table.
            if (first["simulations"].get<std::size_t>() > MAX_SIMULATIONS)
                return fail(engine::quoted(f) + ": more simulations than a sweep holds");
            entries.resize(first["simulations"].get<std::size_t>());
        } else {
            // The first file sets the sweep and the others must agree with it. Different arguments
            // or base seed would mean that the same index stands for another simulation.
            for (const char* k : {"n", "simulations", "args", "seed"})
                if ((*sh)[k] != first[k])
                    return fail(engine::quoted(f) + ": a share of another sweep (its " + k + " differs)");
        }
        for (std::size_t i = 0; i < j["bots"].size(); ++i) {
            const nlohmann::json& at = (*sh)["jobs"][i];
            if (!at.is_number_unsigned() || at.get<std::size_t>() >= entries.size())
                return fail(engine::quoted(f) + ": names a simulation the sweep does not have");
            auto& slot = entries[at.get<std::size_t>()];
            // A filled slot means that this simulation was already delivered, by the same share
            // given again.
            if (slot) return fail(engine::quoted(f) + ": share " + sh->at("k").dump() + " is given twice");
            slot = std::move(j["bots"][i]);
        }
    }
    // Run gives simulation i to share i % n + 1, and the message uses the same sum: with 4 shares,
    // an empty slot at index 6 is simulation 7 and belongs to share 3.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!entries[i])
            return fail("the share that plays simulation " + std::to_string(i + 1) + " of " +
                        std::to_string(entries.size()) + " is missing (share " +
                        std::to_string(i % first["n"].get<std::size_t>() + 1) + " of " + first["n"].dump() + ")");

    std::vector<std::string> args = first["args"].get<std::vector<std::string>>();
    for (auto [value, option] : {std::pair{&report, "--report"}, {&csv, "--csv"}, {&plot, "--plot"}, {&html, "--html"}})
        if (!value->empty()) args.insert(args.end(), {option, *value});
    // The stored arguments are checked as for a fresh run, so a tuning or player file they name
    // must be readable from here too. The stored base seed stands in for this program's own.
    const auto parsed = parse_sim_args(args, first["seed"].get<std::uint64_t>());
    if (parsed.exit_code >= 0) return parsed.exit_code;
    const SimArgs& a = parsed.args;
    const std::vector<Combination> combos = combinations(a.sweep);
    // The entries are matched to bots, seeds and combinations by position, so the sweep rebuilt
    // from the arguments has to have the same size.
    if (jobs_of(a, combos.size()).size() != entries.size())
        return fail("the shares' count of simulations is not their sweep's");
    std::vector<nlohmann::json> all;
    all.reserve(entries.size());
    for (auto& e : entries) all.push_back(std::move(*e));
    return write_outputs(all, combos, a, combos.size() == 1 && a.seed_first == a.seed_last);
}

}  // namespace

namespace {

// Plays `jobs` under the tuning of `a` (its file's values with each combination's swept ones over
// them); nothing when one could not run. `tables`: the one simulation prints its table as it goes.
std::optional<std::vector<nlohmann::json>> play_all(const driver::Options& options, const SimArgs& a,
                                                    const std::vector<Combination>& combos,
                                                    const std::vector<Job>& jobs, bool tables,
                                                    std::string* events = nullptr) {
    // Holds the tuning files for as long as the simulations read them, which is until this
    // function returns.
    ScratchDir dir;
    if (dir.path.empty()) {
        std::cerr << "irontap sim: cannot make a temporary directory\n";
        return std::nullopt;
    }
    // Each combination's tuning: the file's values with the swept ones over them, served from a file
    // of its own.
    std::vector<std::string> tuning_files;
    for (std::size_t c = 0; c < combos.size(); ++c) {
        // With neither a tuning file nor swept values the job keeps the options it was given. The
        // empty name is still added, so that the list can be indexed by combination.
        if (a.tuning.empty() && combos[c].empty()) {
            tuning_files.push_back("");
            continue;
        }
        nlohmann::json values = a.tuning_values;
        // Swept values are written last and so win over the file's value for the same key.
        for (const auto& [k, v] : combos[c]) values[k] = v;
        const fs::path f = dir.path / ("tuning-" + std::to_string(c) + ".json");
        if (!engine::write_file_atomic(f, values.dump(2) + "\n", "SIM")) return std::nullopt;
        tuning_files.push_back(f.string());
    }
    auto job_options = [&](const Job& j) {
        driver::Options o = options;
        if (!tuning_files[j.combination].empty()) o.remote_config = tuning_files[j.combination];
        return o;
    };

    std::vector<nlohmann::json> entries;
    bool failed = false;
    // Appends results as they are handed over, so the calls must come in the order of jobs: run
    // pairs the n-th entry with the n-th index when it writes a share. A failure is reported and
    // remembered while the rest play on.
    auto take = [&](std::size_t i, std::optional<nlohmann::json> out) {
        if (!out) {
            const std::string combo = combination_text(combos[jobs[i].combination]);
            std::cerr << "irontap sim: the " << jobs[i].bot << " bot (seed " << jobs[i].seed
                      << (combo.empty() ? "" : ", " + combo) << ") could not run\n";
            failed = true;
            return;
        }
        // A lone simulation has already printed its table as it went, so only several print theirs
        // here, each in one piece.
        if (tables && jobs.size() > 1) std::cout << (*out)["table"].get<std::string>() << std::flush;
        if (events && out->contains("events")) *events += (*out)["events"].get<std::string>();
        entries.push_back(std::move((*out)["entry"]));
    };
    // A lone simulation outside a share plays right here with its table on standard output,
    // whatever tables says. One job implies one combination, so the first is its own.
    if (jobs.size() == 1 && a.shards == 0) {
        take(0, play_job(job_options(jobs[0]), jobs[0], a, combos[0], &std::cout));
    } else {
        // Without --jobs there is one for each processor; a system that cannot tell its number
        // reports 0, which becomes 1.
        const unsigned at_once = a.jobs ? a.jobs : std::max(1u, std::thread::hardware_concurrency());
        run_in_threads(
            jobs.size(), at_once,
            [&](std::size_t i) {
                const std::string combo = combination_text(combos[jobs[i].combination]);
                return "the " + jobs[i].bot + " bot, seed " + std::to_string(jobs[i].seed) +
                       (combo.empty() ? "" : ", " + combo);
            },
            [&](std::size_t i) {
                return play_job(job_options(jobs[i]), jobs[i], a, combos[jobs[i].combination], nullptr);
            },
            take, ::isatty(STDERR_FILENO) == 1);
    }
    // One failure withholds the whole result, so no output is written from an incomplete sweep.
    if (failed) return std::nullopt;
    return entries;
}

}  // namespace

// Picks the command and gives the program's exit status: 0 when all went well, 1 when a simulation
// could not run or an output could not be written, 2 for bad arguments. The listings and --slurm
// return before any game is played.
int run(const driver::Options& options) {
    if (!options.sim_args.empty() && options.sim_args[0] == "merge") return merge(options);
    if (!options.sim_args.empty() && options.sim_args[0] == "diff")
        return diff_command({options.sim_args.begin() + 1, options.sim_args.end()});
    auto parsed = parse_sim_args(options.sim_args, options.seed);
    if (parsed.exit_code >= 0) return parsed.exit_code;
    const SimArgs& a = parsed.args;
    if (a.list_tuning) {
        std::cout << tuning_list_text();
        return 0;
    }
    if (a.list_players) {
        std::cout << players_text();
        return 0;
    }
    if (!a.slurm.empty()) return write_slurm(options, a);
    engine::set_log_to_stderr_level(spdlog::level::err);

    const std::vector<Combination> combos = combinations(a.sweep);
    const std::vector<Job> all_jobs = jobs_of(a, combos.size());
    // A share takes every N-th simulation, so that each share holds some of every combination.
    std::vector<std::size_t> mine;
    // With 10 simulations and 3 shares, share 2 takes the indices 1, 4, 7. The indices are kept,
    // not just the jobs, because the share's report must say where its entries belong.
    for (std::size_t i = 0; i < all_jobs.size(); ++i)
        if (a.shards == 0 || i % a.shards == a.shard - 1) mine.push_back(i);
    std::vector<Job> jobs;
    for (std::size_t i : mine) jobs.push_back(all_jobs[i]);
    // Tables are printed for one combination and one seed; a sweep prints its milestones instead.
    const bool tables = combos.size() == 1 && a.seed_first == a.seed_last && a.shards == 0 && a.against.empty();
    // The header is made in every case, but the log is written only when --events names a file.
    std::string events = events_header(a.sweep);
    const auto played = play_all(options, a, combos, jobs, tables, &events);
    if (!played) return 1;
    const std::vector<nlohmann::json>& entries = *played;
    if (!a.events.empty() && !engine::write_output(a.events, events, "SIM")) return 1;
    if (!a.record.empty())
        std::cerr << "irontap sim: recorded into " << engine::quoted(a.record, 400)
                  << "; it plays again with: irontap --headless --replay " << shell_word(a.record)
                  << (a.tuning.empty() ? "" : " --remote-config " + shell_word(a.tuning)) << "\n";

    if (a.shards > 0) {
        // All that merge needs to put the sweep together again: the places of the entries, the
        // common arguments and the program's base seed, which matters when the arguments name no
        // seed.
        const nlohmann::json share{{"k", a.shard},
                                   {"n", a.shards},
                                   {"simulations", all_jobs.size()},
                                   {"jobs", mine},
                                   {"args", sweep_args(options.sim_args)},
                                   {"seed", options.seed}};
        const nlohmann::json report{{"shard", share}, {"bots", entries}};
        return engine::write_output(a.report, report.dump(2) + "\n", "SIM") ? 0 : 1;
    }
    if (a.against.empty()) return write_outputs(entries, combos, a, tables);
    // --against B: the same simulations under B, then the two side by side.
    if (const int code = write_outputs(entries, combos, a, false); code != 0) return code;
    // Only the tuning file and its values change; the bots, seeds and swept values stay the same,
    // so each simulation of B has its partner in A. The swept values lie over B's file too.
    SimArgs b = a;
    b.tuning = a.against;
    b.tuning_values = a.against_values;
    // No event text is asked for, so the event log holds A's simulations only, as do the other
    // output files.
    const auto played_b = play_all(options, b, combos, jobs, false);
    if (!played_b) return 1;
    std::string error;
    // The comparison works on reports, so both sides are brought into that form in memory; B's is
    // not written to a file.
    const nlohmann::json ra = report_json(entries, gather(entries, combos, a), a);
    const nlohmann::json rb = report_json(*played_b, gather(*played_b, combos, b), b);
    std::cout << "\nA: " << (a.tuning.empty() ? "the build's tuning" : a.tuning) << ", B: " << b.tuning << "\n"
              << compare_reports(ra, rb, false, error, gather(entries, combos, a).chosen);
    return 0;
}

}  // namespace sim
