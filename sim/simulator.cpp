#include "sim/simulator.h"
#include <CLI/CLI.hpp>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include "driver/game_app.h"
#include "driver/headless.h"
#include "core/game_manager.h"
#include "core/incremental_logic.h"
#include "engine/files.h"
#include "engine/log.h"

namespace sim {

namespace fs = std::filesystem;

namespace {

// Every bot starts on the same day, so that anything that follows the wall clock follows it alike.
constexpr const char* SIM_CLOCK = "2026-06-01T12:00:00";
constexpr double MAX_MINUTES = 7.0 * 24.0 * 60.0;  // a week of play

// A float as the double of its shortest decimal form: reads back as the same float, prints short.
double readable(float f) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", double(f));
    return std::strtod(buf, nullptr);
}
// A running total (cash, the level) to twelve significant digits: whole cash as it is, the level
// without the noise of the float shares it sums.
double readable(double d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.12g", d);
    return std::strtod(buf, nullptr);
}

std::string format(const char* fmt, auto... args) {
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

// A directory that only this run uses: made with mkdtemp, removed when the bot's game is over.
struct ScratchDir {
    fs::path path;
    ScratchDir() {
        std::string t = (fs::temp_directory_path() / "irontap-sim-XXXXXX").string();
        if (::mkdtemp(t.data())) path = t;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

Row take_row(double minute, const Tally& t) {
    Row r;
    r.minute = minute;
    r.sets = t.sets;
    r.gold_rushes = t.gold_rushes;
    const auto* gm = core::game_manager::instance;
    const auto* il = core::incremental_logic::instance;
    if (!gm || !il) return r;
    r.cash = gm->current_cash;
    r.level = gm->current_level;
    r.load = il->current_load_level;
    for (const auto& u : core::UPGRADE_ROWS) r.upgrades[u.row - 1] = il->*u.level;
    r.challenges = gm->challenges_completed;
    return r;
}

nlohmann::json row_json(const Row& r) {
    return {{"minute", r.minute},
            {"cash", readable(r.cash)},
            {"level", readable(r.level)},
            {"load", r.load},
            {"power", r.upgrades[0]},
            {"stamina", r.upgrades[1]},
            {"stamina_recovery", r.upgrades[2]},
            {"lock_in_multiplier", r.upgrades[3]},
            {"lock_in_probability", r.upgrades[4]},
            {"sets", r.sets},
            {"challenges_won", r.challenges},
            {"gold_rushes", r.gold_rushes}};
}

std::string minute_text(double m) { return format("%g", m); }

// A file the run will write: its directory must exist, so that a typo fails before the run, not after it.
bool writable_target(const std::string& file, const char* option) {
    if (file.empty()) return true;
    const fs::path parent = fs::path(file).parent_path();
    std::error_code ec;
    if (fs::is_directory(file, ec) || (!parent.empty() && !fs::is_directory(parent, ec))) {
        std::cerr << "irontap sim: " << option << " " << file << ": no such directory to write it in\n";
        return false;
    }
    return true;
}

}  // namespace

ArgsResult parse_sim_args(const std::vector<std::string>& args, std::uint64_t base_seed) {
    ArgsResult r;
    SimArgs& a = r.args;
    std::string bots_help = "bots to run, comma-separated, or 'all':";
    std::vector<std::string> names = {"all"};
    for (const auto& p : profiles()) {
        names.push_back(p.name);
        bots_help += std::string("\n  ") + p.name + ": " + p.summary;
    }
    std::vector<std::string> chosen = {"all"};
    CLI::App cli{"irontap sim: bot players run the real game headless and report how far the economy takes them",
                 "irontap sim"};
    cli.add_option("--bot", chosen, bots_help)->delimiter(',')->check(CLI::IsMember(names))->type_name("NAME");
    cli.add_option("--minutes", a.minutes, "game time per bot, minutes")
        ->check(CLI::Validator(
            [](std::string& v) -> std::string {
                double m = 0.0;
                if (CLI::detail::lexical_cast(v, m) && m > 0.0 && m <= MAX_MINUTES) return {};
                return "wants minutes of game time above 0 and at most " + format("%g", MAX_MINUTES) + ", not " + v;
            },
            ""))
        ->type_name("M")
        ->capture_default_str();
    auto* seed = cli.add_option("--seed", a.seed,
                                "seed of the game's and the bots' random numbers (default: the program's --seed)")
                     ->check(CLI::Validator(
                         [](std::string& v) -> std::string {
                             std::uint64_t n = 0;
                             const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
                             const bool whole = !v.empty() && ec == std::errc() && end == v.data() + v.size();
                             return whole ? std::string() : "wants a whole number from 0 to 2^64 - 1, not " + v;
                         },
                         ""))
                     ->type_name("S");
    cli.add_option("--report", a.report, "write a JSON summary to FILE")->type_name("FILE");
    cli.add_option("--csv", a.csv, "write the table rows as CSV to FILE")->type_name("FILE");
    cli.add_option("--tuning", a.tuning, "serve the remote tuning values from FILE (default: the build's source)")
        ->check(CLI::ExistingFile)
        ->type_name("FILE");

    std::vector<const char*> argv = {"sim"};
    for (const auto& s : args) argv.push_back(s.c_str());
    try {
        cli.parse(int(argv.size()), argv.data());
    } catch (const CLI::ParseError& e) {
        const int code = cli.exit(e);
        r.exit_code = code == 0 ? 0 : 2;
        return r;
    }
    if (!seed->count()) a.seed = base_seed;
    for (const auto& name : chosen) {
        if (name == "all") {
            for (const auto& p : profiles()) a.bots.push_back(p.name);
        } else {
            a.bots.push_back(name);
        }
    }
    if (!writable_target(a.report, "--report") || !writable_target(a.csv, "--csv")) r.exit_code = 2;
    return r;
}

nlohmann::json BotRun::summary() const {
    const Row last = rows.empty() ? Row{} : rows.back();
    nlohmann::json s = row_json(last);
    s.erase("minute");
    s["bot"] = bot;
    s["minutes"] = last.minute;
    s["challenges_started"] = tally.challenges_started;
    s["gold_cash"] = readable(tally.gold_cash);
    s["taps"] = tally.taps;
    s["purchases"] = tally.purchases;
    s["spent"] = readable(tally.spent);
    s["earned"] = readable(last.cash + tally.spent);  // every game starts with no cash
    s["exhausted_minutes"] = std::round(tally.exhausted_seconds / 60.0 * 100.0) / 100.0;
    s["last_purchase_minute"] = tally.last_purchase_seconds < 0.0
                                    ? nlohmann::json(nullptr)
                                    : nlohmann::json(std::round(tally.last_purchase_seconds / 60.0 * 100.0) / 100.0);
    return s;
}

BotRun run_bot(const driver::Options& base, const Profile& profile, double minutes, std::uint64_t seed,
               const std::function<void(const Row&)>& on_row) {
    BotRun run;
    run.bot = profile.name;
    ScratchDir dir;
    if (dir.path.empty()) {
        engine::log_error("SIM: cannot make a temporary data directory");
        return run;
    }
    driver::Options o = base;
    o.headless = true;
    o.sim = false;
    o.sim_args.clear();
    o.frames = -1;
    o.fps = SIM_FPS;
    o.seed = seed;
    o.data_dir = dir.path.string();
    o.script.clear();
    o.dump.clear();
    o.screenshot.clear();
    o.clock = SIM_CLOCK;
    o.ads = "auto";  // ads end by themselves, the rewarded one with its reward
    o.consented = true;
    o.demo = false;
    engine::clear_captured_log();

    driver::GameApp game(o, true);
    {
        Bot bot(game, profile, seed);
        const double dt = 1.0 / SIM_FPS;
        const long frames = std::max(1L, std::lround(minutes * 60.0 * SIM_FPS));
        const long per_row = std::lround(ROW_MINUTES * 60.0 * SIM_FPS);
        driver::FrameHooks hooks;
        hooks.before = [&](long f) { bot.before_frame(f, dt); };
        hooks.after = [&](long f) {
            bot.after_frame(dt);
            const long done = f + 1;
            if (done % per_row == 0 || done == frames) {
                run.rows.push_back(take_row(double(done) / (60.0 * SIM_FPS), bot.tally()));
                if (on_row) on_row(run.rows.back());
            }
        };
        driver::run_frames(game, {}, frames, dt, hooks);
        run.tally = bot.tally();
        game.quit();
    }
    return run;
}

void print_table_header(std::ostream& out, const std::string& bot, double minutes, std::uint64_t seed) {
    out << bot << " (" << minute_text(minutes) << " minutes, seed " << seed << ")\n"
        << format("%6s %14s %7s %4s %5s %5s %5s %5s %5s %7s %5s %6s\n", "min", "cash", "level", "load", "power", "stam",
                  "recov", "mult", "prob", "sets", "wins", "rushes");
}

void print_table_row(std::ostream& out, const Row& r) {
    out << format("%6s %14.0f %7.2f %4d %5d %5d %5d %5d %5d %7ld %5d %6d\n", minute_text(r.minute).c_str(),
                  double(r.cash), double(r.level), r.load, r.upgrades[0], r.upgrades[1], r.upgrades[2], r.upgrades[3],
                  r.upgrades[4], r.sets, r.challenges, r.gold_rushes);
}

std::string csv_header() {
    return "bot,minute,cash,level,load,power,stamina,stamina_recovery,lock_in_multiplier,lock_in_probability,"
           "sets,challenges_won,gold_rushes\n";
}

std::string csv_row(const std::string& bot, const Row& r) {
    return bot + "," + minute_text(r.minute) +
           format(",%.9g,%.9g,%d,%d,%d,%d,%d,%d,%ld,%d,%d\n", double(r.cash), double(r.level), r.load, r.upgrades[0],
                  r.upgrades[1], r.upgrades[2], r.upgrades[3], r.upgrades[4], r.sets, r.challenges, r.gold_rushes);
}

namespace {

// What one bot's run adds to the outputs: its table, its CSV rows and its entry in the report.
struct BotOutput {
    std::string table;
    std::string csv;
    nlohmann::json entry;
};

// Plays one bot and formats what it did; `stream` (if any) sees the table as it grows.
std::optional<BotOutput> play_bot(const driver::Options& base, const std::string& name, const SimArgs& a,
                                  std::ostream* stream) {
    BotOutput out;
    std::ostringstream table;
    print_table_header(table, name, a.minutes, a.seed);
    if (stream) *stream << table.str() << std::flush;
    BotRun run = run_bot(base, *find_profile(name), a.minutes, a.seed, [&](const Row& r) {
        std::ostringstream line;
        print_table_row(line, r);
        table << line.str();
        if (stream) *stream << line.str() << std::flush;
    });
    if (run.rows.empty()) return std::nullopt;
    const Tally& t = run.tally;
    const std::string footer = format(
        "  earned %.0f, taps %ld, purchases %ld (spent %.0f), exhausted %.1f min, gold rush pay %.0f, "
        "challenges won %d of %d\n\n",
        double(run.rows.back().cash + t.spent), t.taps, t.purchases, double(t.spent), t.exhausted_seconds / 60.0,
        double(t.gold_cash), run.rows.back().challenges, t.challenges_started);
    table << footer;
    if (stream) *stream << footer << std::flush;
    out.table = table.str();
    for (const auto& r : run.rows) out.csv += csv_row(name, r);
    out.entry = run.summary();
    out.entry["rows"] = nlohmann::json::array();
    for (const auto& r : run.rows) out.entry["rows"].push_back(row_json(r));
    out.entry["challenge_tries"] = nlohmann::json::array();
    for (const auto& c : t.challenges)
        out.entry["challenge_tries"].push_back({{"minute", std::round(c.minute * 100.0) / 100.0},
                                                {"load", c.load},
                                                {"pace", readable(c.pace)},
                                                {"exhausted", c.exhausted},
                                                {"reps", c.reps},
                                                {"won", c.won}});
    return out;
}

// Several bots play at once, one child process each (the game's singletons allow one game per
// process), at most one per processor. Each child leaves its output in a file of `dir`; the
// results are handed to `ready` in the order the bots were named, each as soon as it and all
// before it are done, as a sequential run would give them.
std::vector<std::optional<BotOutput>> play_in_parallel(const driver::Options& base, const SimArgs& a,
                                                       const fs::path& dir,
                                                       const std::function<void(const BotOutput&)>& ready) {
    const std::size_t n = a.bots.size();
    std::vector<std::optional<BotOutput>> results(n);
    std::vector<bool> finished(n, false);
    std::size_t handed = 0;
    auto hand_on = [&] {
        for (; handed < n && finished[handed]; ++handed)
            if (results[handed]) ready(*results[handed]);
    };
    std::vector<pid_t> pids(n, -1);
    const std::size_t slots = std::max(1u, std::thread::hardware_concurrency());
    std::size_t next = 0, running = 0;
    auto file_of = [&](std::size_t i) { return dir / ("bot-" + std::to_string(i) + ".json"); };
    std::cout.flush();
    std::cerr.flush();
    while (next < n || running > 0) {
        if (next < n && running < slots) {
            const std::size_t i = next++;
            const pid_t pid = ::fork();
            if (pid == 0) {
                auto out = play_bot(base, a.bots[i], a, nullptr);
                bool ok = out.has_value();
                if (ok) {
                    nlohmann::json j{{"table", out->table}, {"csv", out->csv}, {"entry", out->entry}};
                    ok = engine::write_file_atomic(file_of(i), j.dump(), "SIM");
                }
                std::_Exit(ok ? 0 : 1);  // no exit handlers: they belong to the parent
            }
            if (pid < 0) {
                results[i] = play_bot(base, a.bots[i], a, nullptr);  // no process to spare: play it here
                finished[i] = true;
                hand_on();
            } else {
                pids[i] = pid;
                ++running;
            }
            continue;
        }
        int status = 0;
        const pid_t done = ::waitpid(-1, &status, 0);
        if (done < 0 && errno == EINTR) continue;
        if (done < 0) break;
        for (std::size_t i = 0; i < n; ++i) {
            if (pids[i] != done) continue;
            --running;
            pids[i] = -1;
            finished[i] = true;
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
                auto text = engine::read_file(file_of(i));
                auto j = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
                if (j.is_object()) results[i] = BotOutput{j["table"], j["csv"], j["entry"]};
            }
        }
        hand_on();
    }
    return results;
}

}  // namespace

int run(const driver::Options& options) {
    auto parsed = parse_sim_args(options.sim_args, options.seed);
    if (parsed.exit_code >= 0) return parsed.exit_code;
    const SimArgs& a = parsed.args;
    engine::set_log_to_stderr_level(spdlog::level::err);

    driver::Options base = options;
    if (!a.tuning.empty()) base.remote_config = a.tuning;
    std::vector<std::optional<BotOutput>> results;
    if (a.bots.size() == 1) {
        results.push_back(play_bot(base, a.bots[0], a, &std::cout));  // one bot: its table as it goes
    } else {
        ScratchDir dir;
        if (dir.path.empty()) {
            std::cerr << "irontap sim: cannot make a temporary directory\n";
            return 1;
        }
        results = play_in_parallel(base, a, dir.path, [](const BotOutput& o) { std::cout << o.table << std::flush; });
    }

    std::string csv = csv_header();
    nlohmann::json bots = nlohmann::json::array();
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (!results[i]) {
            std::cerr << "irontap sim: the " << a.bots[i] << " bot could not run (see the log)\n";
            return 1;
        }
        csv += results[i]->csv;
        bots.push_back(std::move(results[i]->entry));
    }
    if (!a.csv.empty() && !engine::write_file_atomic(a.csv, csv, "SIM")) return 1;
    if (!a.report.empty()) {
        nlohmann::json report{{"minutes", a.minutes}, {"seed", a.seed}, {"fps", SIM_FPS}, {"bots", bots}};
        if (!a.tuning.empty()) report["tuning"] = a.tuning;
        if (!engine::write_file_atomic(a.report, report.dump(2) + "\n", "SIM")) return 1;
    }
    return 0;
}

}  // namespace sim
