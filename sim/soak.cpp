/*
 * Plays hours of game time headless with one bot on a single data directory, closing and
 * restarting the game between sessions, and collects what goes wrong as a list of problems.
 * run_soak drives the loop: start() opens the game and compares the restored scene with the save
 * on disk, then two frame hooks roll pauses and clock jumps, let the bot act and run the periodic
 * checks. One Checks object writes into the shared SoakResult, whose frame and start counters also
 * time the messages and pick the seeds. The bot, the dice and the `wall` offset outlive the
 * individual games, so a session carries on where the last one ended. soak_main wraps this as a
 * command-line program and turns the result into an exit status.
 */
#include "sim/soak.h"
#include <CLI/CLI.hpp>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include "core/game_manager.h"
#include "core/incremental_logic.h"
#include "core/loads.h"
#include "core/tap_manager.h"
#include "driver/game_app.h"
#include "driver/headless.h"
#include "engine/files.h"
#include "engine/log.h"
#include "scene/weather_manager.h"
#include "services/ads_manager.h"
#include "services/save_package.h"
#include "sim/bot.h"
#include "sim/simulator.h"
#include "sim/sweep.h"
#include "ui/hud_manager.h"

namespace sim {

namespace {

constexpr double DT = 1.0 / SIM_FPS;
// 1800 frames; the total, the session lengths, the check interval and the odds in run_soak are all
// built from it.
constexpr long PER_MINUTE = 60L * SIM_FPS;
constexpr int MAX_PROBLEMS = 50;  // the first ones tell the story

// The soak's own choices (when to pause, quit, jump), apart from the bot's, so both stay seeded.
class Dice {
public:
    // The bot is given the plain seed, so the XOR starts this generator from a different state for
    // the same run seed.
    explicit Dice(std::uint64_t seed) : s_(seed ^ 0x5DEECE66Dull) {}
    double uniform(double lo, double hi) {
        // The state is a plain counter and the lines below scramble a copy of it. Each draw moves
        // it one step, so adding or removing a draw shifts all later choices of a seeded run.
        std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // The top 53 bits are what a double holds exactly; divided by 2^53 they give a fraction
        // from 0 up to but not including 1, which is then stretched over lo to hi.
        return lo + double(z >> 11) * (1.0 / 9007199254740992.0) * (hi - lo);
    }
    bool chance(double p) { return uniform(0.0, 1.0) < p; }

private:
    std::uint64_t s_;
};

long rss_kb() {
    std::ifstream in("/proc/self/status");
    // Linux lists the resident size here as text such as "VmRSS:   51200 kB"; stol skips the
    // blanks and stops at the unit.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    // Reached where the file cannot be opened or has no such line; soak_main prints a negative
    // first-hour figure as "-".
    return -1;
}

// Frames are counted over all starts, so 2700 reads "1.5 min" of the whole soak, not of the
// current session.
std::string when(long frame) {
    std::ostringstream s;
    s.precision(1);
    s << std::fixed << double(frame) / double(PER_MINUTE) << " min";
    return s.str();
}

class Checks {
public:
    // Keeps a reference, so the result must outlive this object.
    explicit Checks(SoakResult& r) : r_(r) {}
    void problem(const std::string& what) {
        // Problems past the limit are dropped silently, so the length of the list is a count only
        // while it is below MAX_PROBLEMS.
        if (int(r_.problems.size()) < MAX_PROBLEMS) r_.problems.push_back(what);
    }

    // Every field of a kind's table: finite if a float, and within its bounds if it has them.
    template <typename T>
    void fields(const engine::Scene& scene, long frame) {
        const T* c = scene.find_component<T>();
        // A scene without this component has nothing to check, which is no problem in itself.
        if (!c) return;
        std::apply([&](const auto&... f) { (field(*c, f, frame), ...); }, T::FIELDS);
    }

    // Every number of the dump (fields, UI, objects) is finite.
    void finite(const nlohmann::json& j, const std::string& path, long frame) {
        // Has to look at the values in memory: once written out as JSON text, a NaN or infinity
        // becomes null and could no longer be told apart.
        if (j.is_number_float() && !std::isfinite(j.get<double>())) {
            problem(when(frame) + ": " + path + " is " + std::to_string(j.get<double>()));
        } else if (j.is_object()) {
            // Builds paths such as "a.b[2]"; the empty root path gets no leading dot.
            for (auto& [k, v] : j.items()) finite(v, path.empty() ? k : path + "." + k, frame);
        } else if (j.is_array()) {
            for (std::size_t i = 0; i < j.size(); ++i) finite(j[i], path + "[" + std::to_string(i) + "]", frame);
        }
    }

    // The log since the last look: errors are problems, warnings are counted.
    void log(long frame) {
        for (auto& e : engine::captured_log()) {
            if (e.level == "error") problem(when(frame) + ": error logged: " + e.message);
            else ++r_.warnings;
        }
        // Without this the next look would report the same errors and count the same warnings
        // again.
        engine::clear_captured_log();
    }

private:
    template <typename T, typename F>
    void field(const T& c, const F& f, long frame) {
        using V = std::decay_t<decltype(c.*f.member)>;
        // Strings, lists and other non-numeric members are skipped at compile time.
        if constexpr (std::is_arithmetic_v<V>) {
            const V v = c.*f.member;
            const std::string name = std::string(T::KIND) + "." + f.key;
            // Returning here matters: NaN makes both range comparisons below false and would pass
            // as within bounds, and an infinity would be reported twice.
            if constexpr (std::is_floating_point_v<V>)
                if (!std::isfinite(v)) return problem(when(frame) + ": " + name + " is " + std::to_string(v));
            // The upper bound is asked of the component itself, so it may depend on its other
            // fields.
            if (f.range.on && (v < f.range.lo || f.range.upper(c) < v))
                problem(when(frame) + ": " + name + " = " + std::to_string(v) + " is outside " +
                        std::to_string(f.range.lo) + " to " + std::to_string(f.range.upper(c)));
        }
    }
    SoakResult& r_;
};

void check_scene(Checks& checks, const engine::Scene& scene, long frame) {
    // The rules tie fields together or hold without a declared range; the table checks below take
    // each field on its own.
    for (const auto& broken : soak_rules_broken(scene)) checks.problem(when(frame) + ": " + broken);
    checks.fields<core::game_manager>(scene, frame);
    checks.fields<core::incremental_logic>(scene, frame);
    checks.fields<core::tap_manager>(scene, frame);
    checks.fields<ui::hud_manager>(scene, frame);
    checks.fields<scene::weather_manager>(scene, frame);
    checks.fields<services::AdsManager>(scene, frame);
}

// What the restored game scene would save at once, against what the last quit saved.
void compare_restore(Checks& checks, const services::SaveDoc& saved, const services::SaveDoc& now, long frame) {
    for (const auto& d : restore_differences(saved, now)) checks.problem(when(frame) + ": " + d);
}

driver::Action action(driver::ActionKind kind, double seconds = 0.0) {
    driver::Action a;
    a.kind = kind;
    a.seconds = seconds;
    return a;
}

// A start of the program on the soak's directory, with the wall clock `wall` seconds on, that holds
// its restored game scene against what the last quit saved.
std::unique_ptr<driver::GameApp> start(const driver::Options& o, double wall, Checks& checks, SoakResult& r) {
    // Read before the game is created, while the file still holds what the last quit wrote. Stays
    // empty on a fresh directory, and then nothing is compared.
    std::optional<services::SaveDoc> saved;
    const auto file = std::filesystem::path(o.data_dir) / services::SaveSystem::FILE_NAME;
    if (auto text = engine::read_file(file)) {
        // The last argument makes bad text come back as a discarded value instead of an exception,
        // so the soak can record it and go on.
        saved = services::SaveDoc::parse(*text, nullptr, false);
        if (saved->is_discarded()) {
            checks.problem(when(r.frames) + ": the last quit left a save that does not parse");
            saved.reset();
        }
    }
    auto game = std::make_unique<driver::GameApp>(o, true);
    ++r.starts;
    // The save is captured by value because the local is gone when this function returns; `checks`
    // and `r` are references and must outlive the game. Scenes without a game_manager are passed
    // over, so restores_checked need not equal starts.
    game->engine().on_scene_created.push_back([saved, &checks, &r](engine::Scene& scene) {
        if (!saved || !scene.find_component<core::game_manager>()) return;
        compare_restore(checks, *saved, services::SaveSystem::current()->build_document(scene), r.frames);
        ++r.restores_checked;
    });
    // Each start begins at the same fixed clock from the options, so the whole offset gathered so
    // far is applied again, not just the latest change.
    if (wall != 0.0) game->apply(action(driver::ActionKind::clock, wall));
    return game;
}

}  // namespace

std::vector<std::string> restore_differences(const nlohmann::ordered_json& saved,
                                             const nlohmann::ordered_json& restored) {
    std::vector<std::string> out;
    // Throws if either document has no "components".
    const auto& want = saved.at("components");
    const auto& got = restored.at("components");
    // Walks the saved side only: a kind or key that exists just in the restored document is not
    // reported.
    for (auto& [kind, fields] : want.items()) {
        if (!got.contains(kind)) {
            // The `continue` is needed, since indexing a const JSON object by an absent key is
            // undefined; the contains test on the key below guards the same way.
            out.push_back("restart lost " + kind);
            continue;
        }
        for (auto& [key, value] : fields.items()) {
            const auto& g = got[kind];
            if (!g.contains(key) || g[key] != value)
                out.push_back("restart restored " + kind + "." + key + " = " +
                              (g.contains(key) ? g[key].dump() : "nothing") + ", saved " + value.dump());
        }
    }
    return out;
}

std::vector<std::string> soak_rules_broken(const engine::Scene& scene) {
    std::vector<std::string> out;
    auto rule = [&](bool holds, const std::string& field, double value, const std::string& wants) {
        // NaN breaks every rule: each comparison with it is false.
        if (!holds) out.push_back(field + " = " + clean(value) + ", wants " + wants);
    };
    const auto* gm = scene.find_component<core::game_manager>();
    const auto* il = scene.find_component<core::incremental_logic>();
    if (gm) {
        rule(gm->current_cash >= 0.0, "game_manager.current_cash", gm->current_cash, "0 or more");
        rule(gm->gold_counter >= 0.f && gm->gold_counter <= 1.f, "game_manager.gold_counter", gm->gold_counter,
             "0 to 1");
        rule(gm->current_level >= 0.0, "game_manager.current_level", gm->current_level, "0 or more");
        rule(gm->current_rage >= 0.f, "game_manager.current_rage", gm->current_rage, "0 or more");
    }
    if (il) {
        const std::pair<const char*, std::int32_t> levels[] = {
            {"lvl_power", il->lvl_power},           {"lvl_stamina", il->lvl_stamina},
            {"lvl_stamina_reg", il->lvl_stamina_reg}, {"lvl_boost_mult", il->lvl_boost_mult},
            {"lvl_boost_prob", il->lvl_boost_prob}};
        for (auto [name, level] : levels)
            rule(level >= 1, std::string("incremental_logic.") + name, level, "a whole number from 1");
        rule(il->current_load_level >= 0 && il->current_load_level <= core::LAST_LOAD,
             "incremental_logic.current_load_level", il->current_load_level,
             "a whole number from 0 to " + std::to_string(core::LAST_LOAD));
    }
    // The stamina limit depends on the upgrade level held by the other component, so this rule
    // needs both.
    if (gm && il) {
        const float most = il->get_stamina_max(il->lvl_stamina);
        rule(gm->current_stamina >= 0.f && gm->current_stamina <= most, "game_manager.current_stamina",
             gm->current_stamina, "0 to its maximum " + clean(most));
    }
    return out;
}

SoakResult run_soak(const SoakArgs& args, std::ostream* progress) {
    SoakResult r;
    Checks checks(r);
    const auto started = std::chrono::steady_clock::now();
    ScratchDir scratch;
    driver::Options o;
    o.headless = true;
    o.fps = SIM_FPS;
    // A directory given by the caller may already hold a save; the first start then checks its
    // restore too.
    o.data_dir = args.data_dir.empty() ? scratch.path.string() : args.data_dir;
    o.clock = "2026-06-01T12:00:00";
    o.ads = "auto";  // ads end by themselves, the rewarded one with its reward
    o.consented = true;
    o.seed = args.seed;
    ::setenv("TZ", ":/etc/localtime", 0);  // read the zone once (sim/simulator.cpp says why)
    engine::set_log_to_stderr_level(spdlog::level::err);
    // Messages logged before the soak began must not count against it.
    engine::clear_captured_log();

    // Two hours give 2 × 60 × 1800 = 216000 frames.
    const long total = std::lround(args.hours * 60.0 * double(PER_MINUTE));
    Dice dice(args.seed);
    // One bot plays all sessions, so its tally adds up over the restarts; attach() hands it each
    // new game.
    Bot bot(*find_profile("challenger"), args.seed);
    double wall = 0.0;  // seconds the wall clock is ahead of the first start
    long next_check = 10 * PER_MINUTE;

    while (r.frames < total) {
        // start() raises r.starts, so the first session gets the seed itself, the next seed + 1
        // and so on: sessions differ, yet a run can be repeated.
        o.seed = args.seed + std::uint64_t(r.starts);
        auto app = start(o, wall, checks, r);
        driver::GameApp& game = *app;
        bot.attach(game, double(r.frames) * DT);

        // A session of 5 to 90 minutes; within it, pauses and clock jumps now and then.
        const long session = std::min(total - r.frames, std::lround(dice.uniform(5.0, 90.0) * double(PER_MINUTE)));
        // The frame at which the current pause ends, in the numbering the hook receives; -1 while
        // not paused.
        long paused_until = -1;
        driver::FrameHooks hooks;
        hooks.before = [&](long f) {
            if (paused_until >= 0) {
                // The bot gets no turn while paused, but the after hook still counts the frame, so
                // pauses use up soak time and move the clock.
                if (f < paused_until) return;
                game.apply(action(driver::ActionKind::resume));
                paused_until = -1;
            }
            // Rolled on each unpaused frame: a chance of 1 in 36000 at 1800 frames a minute comes
            // up once in 20 minutes on average.
            if (dice.chance(1.0 / (20.0 * PER_MINUTE))) {  // about every 20 minutes
                game.apply(action(driver::ActionKind::pause));
                // Half a second to two minutes, so 15 to 3600 frames.
                paused_until = f + std::lround(dice.uniform(0.5, 120.0) * SIM_FPS);
                ++r.pauses;
                return;
            }
            if (dice.chance(1.0 / (30.0 * PER_MINUTE))) {  // about every 30 minutes
                // Forward and back are equally likely: one minute to 8 hours ahead, or one minute
                // to 3 hours back.
                const double jump = dice.chance(0.5) ? dice.uniform(60.0, 8 * 3600.0) : -dice.uniform(60.0, 3 * 3600.0);
                game.apply(action(driver::ActionKind::clock, jump));
                // Remembered outside the session so that the next start opens at the shifted time
                // as well.
                wall += jump;
                ++(jump > 0 ? r.jumps_forward : r.jumps_back);
            }
            bot.before_frame(f, DT);
        };
        hooks.after = [&](long) {
            bot.after_frame(DT);
            ++r.frames;
            wall += DT;
            // The counter rises by one, so equality hits exactly once; a run shorter than an hour
            // never takes this reading.
            if (r.frames == 60 * PER_MINUTE) r.rss_after_hour_kb = rss_kb();
            // Measured in frames of the whole soak, so the ten-minute rhythm carries on across
            // restarts.
            if (r.frames >= next_check) {
                next_check += 10 * PER_MINUTE;
                if (auto* scene = game.engine().scene()) check_scene(checks, *scene, r.frames);
                checks.finite(game.dump(), "", r.frames);
                checks.log(r.frames);
                if (progress) *progress << "  " << when(r.frames) << ", " << r.starts << " starts\n" << std::flush;
            }
        };
        const long ran = driver::run_frames(game, {}, session, DT, hooks);
        game.quit();
        // Looks at the scene once more after the quit, and the log check below picks up what was
        // logged since the last periodic check, the quit included.
        if (auto* scene = game.engine().scene()) check_scene(checks, *scene, r.frames);
        checks.log(r.frames);
        // With no frame played r.frames would not advance, and the loop could restart the game
        // forever.
        if (ran == 0) {
            checks.problem(when(r.frames) + ": the game quit before its first frame");
            break;
        }
        // Some time closed, now and then with the clock set back.
        wall += dice.chance(0.2) ? -dice.uniform(60.0, 2 * 3600.0) : dice.uniform(0.0, 4 * 3600.0);
    }
    // A last start checks the last save too.
    {
        auto game = start(o, wall, checks, r);
        // Two frames without hooks: they bring the game up but are not added to r.frames, and the
        // bot does not play.
        driver::run_frames(*game, {}, 2, DT);
        if (auto* scene = game->engine().scene()) check_scene(checks, *scene, r.frames);
        checks.finite(game->dump(), "", r.frames);
        game->quit();
        checks.log(r.frames);
    }
    const Tally& t = bot.tally();
    r.taps = t.taps;
    r.purchases = t.purchases;
    // Challenges begun, whether won or not.
    r.challenges = t.challenges_started;
    r.gold_rushes = t.gold_rushes;
    r.rss_end_kb = rss_kb();
    // Real time from a steady clock, unrelated to `wall`, which is the game's simulated offset.
    r.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return r;
}

int soak_main(int argc, const char* const* argv) {
    SoakArgs a;
    CLI::App cli{"irontap_soak: hours of game time on one data directory, with quits, restarts and clock jumps"};
    cli.add_option("--hours", a.hours, "hours of game time")->check(CLI::Range(0.01, 1000.0))->capture_default_str();
    cli.add_option("--seed", a.seed, "seed of the bot and of the soak's choices")->capture_default_str();
    cli.add_option("--data-dir", a.data_dir, "play on this directory (default: a fresh temporary one)");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help exits with 0 and any parse error with 2, which keeps 1 for a soak that ran and
        // found problems.
        return cli.exit(e) == 0 ? 0 : 2;
    }
    std::cout << "soak: " << a.hours << " hours of game time, seed " << a.seed << "\n" << std::flush;
    const SoakResult r = run_soak(a, &std::cout);
    std::cout << "soak: " << r.frames << " frames in " << std::lround(r.wall_seconds) << " s; " << r.starts
              << " starts (" << r.restores_checked << " restores checked), " << r.pauses << " pauses, "
              << r.jumps_forward << " clock jumps forward and " << r.jumps_back << " back\n"
              << "  bot: " << r.taps << " taps, " << r.purchases << " purchases, " << r.challenges << " challenges, "
              << r.gold_rushes << " gold rushes; " << r.warnings << " warnings logged\n"
              << "  memory (RSS): "
              << (r.rss_after_hour_kb < 0 ? std::string("-") : std::to_string(r.rss_after_hour_kb / 1024) + " MB")
              << " after the first hour, " << r.rss_end_kb / 1024 << " MB at the end\n";
    for (auto& p : r.problems) std::cout << "  PROBLEM " << p << "\n";
    std::cout << (r.ok() ? "soak: held\n" : "soak: FAILED\n");
    return r.ok() ? 0 : 1;
}

}  // namespace sim
