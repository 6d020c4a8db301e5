// `irontap sim`: the economy simulator. Runs bot players (sim/bot.h) through the whole game, headless
// at 30 frames per second in a fresh temporary data directory, and reports how far each gets: a
// row every minute of play (a printed table shows every fifth, CSV and the JSON report all of them)
// and the moment each milestone was first reached. Sweeps over tuning values and seeds run one
// simulation per combination, in parallel (sim/sweep.h); sim/plot.h draws the results.
#pragma once
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>
#include "core/game_manager.h"
#include "core/upgrades_manager.h"
#include "driver/options.h"
#include "sim/bot.h"
#include "sim/lean.h"

namespace CLI {
class App;
}

namespace sim {

constexpr int SIM_FPS = 30;
constexpr int TABLE_EVERY = 5;  // the printed table shows every 5th minute

// A game quantity as the game holds it (single or double precision).
using Cash = decltype(core::game_manager::current_cash);
using Level = decltype(core::game_manager::current_level);

// One tuning key swept over values; a sweep over several keys runs their product.
struct SweepKey {
    std::string key;
    std::vector<double> values;
};

struct SimArgs {
    std::vector<std::string> bots;  // names, in run order
    double minutes = 60.0;          // minutes of play per bot
    std::uint64_t seed_first = 1;   // --seed S, or --seeds A..B
    std::uint64_t seed_last = 1;
    std::string report;                                       // JSON report file, "" for none
    std::string csv;                                          // CSV of the rows, "" for none
    std::string plot;                                         // SVG file, "" for none
    std::string html;                                         // HTML page, "" for none
    std::string tuning;                                       // tuning values file, "" for the build's source
    nlohmann::json tuning_values = nlohmann::json::object();  // what that file holds, checked
    std::vector<SweepKey> sweep;
    unsigned jobs = 0;     // simulations at once; 0 for one per processor
    double session = 0.0;  // minutes of play before the game is closed, 0 for each bot's own habit
    double away = 0.0;     // minutes closed before the next start
    bool list_tuning = false;
    unsigned shard = 0, shards = 0;  // --shard K/N: the K-th share of the simulations (0/0: all of them)
    std::string against;                                       // --against B: a second tuning to compare with
    nlohmann::json against_values = nlohmann::json::object();  // what that file holds, checked
    std::string slurm;               // --slurm DIR: write a job array and its merge step there, run nothing
    unsigned slurm_shares = 0;       // --slurm-shares N: the array's tasks (0: one per 10 simulations)
    std::vector<Profile> players;    // --player SPEC: composed players, run after the --bot ones
    bool list_players = false;
    std::string record;              // --record FILE: the one simulation's game as a recording
    std::string events;              // --events FILE.csv: the event log, "" for none
    std::string milestones;          // --milestones NAMES: what the tables show ("": the short default)
    bool full = false;               // --full: the games draw too (lean leaves out what only draws)
};

struct ArgsResult {
    SimArgs args;
    int exit_code = -1;  // >= 0: stop now (0 after help, 2 for bad arguments; the message is printed)
};
// `base_seed`: the program's --seed, used when the simulator's own is not given.
ArgsResult parse_sim_args(const std::vector<std::string>& args, std::uint64_t base_seed);
// The player a run's bot name names: a composed one of `a`, else a preset.
const Profile* profile_for(const SimArgs& a, const std::string& name);

// The state of one bot's game at one moment.
struct Row {
    double minute = 0.0;  // of play
    Cash cash = 0;
    Cash earned = 0;  // cash plus what upgrades cost: every game starts with none
    Level level = 0;
    int load = 0;
    // The levels of the upgrade rows 1 to 5: power, stamina, stamina recovery, lock-in multiplier and
    // lock-in probability.
    int upgrades[core::UPGRADE_ROWS.size()] = {};
    long sets = 0;
    int challenges = 0;  // won
    int gold_rushes = 0;
    float gold_meter = 0.f;       // the gold meter, 0 to 1
    float current_stamina = 0.f;  // stamina points, as the bar shows them
};

// The kinds of milestone, in the order the tables list them: a player level, a load, a level of
// each upgrade row, a challenge won, the first gold rush. `value` reads the row's count of it.
struct MilestoneKind {
    const char* name;   // in the report: "level", "load", "power", ..., "challenge", "gold_rush"
    const char* label;  // in the tables: "level", "load", "power", ..., "challenge won", "gold rush"
    int first;          // the first number that counts (a game starts at level 0, power level 1, ...)
    int last;           // the last number that counts (the first gold rush only)
    bool cash_gated;    // reached by spending cash
    int (*value)(const Row&);
};
const std::vector<MilestoneKind>& milestone_kinds();

// Minutes of play at which each milestone was first reached, by kind (in milestone_kinds order)
// and number.
struct Milestones {
    std::vector<std::map<int, double>> reached = std::vector<std::map<int, double>>(milestone_kinds().size());
    void see(const Row& row);  // `row.minute` is the moment
    nlohmann::json to_json() const;
};

// When a bot plays: `minutes` of play in all, in sessions of `session` minutes with `away` minutes
// closed between them (session 0: in one go). Time away counts for the game's wall clock only.
struct Schedule {
    // Not explicit: a plain number of minutes is a run in one go.
    Schedule(double minutes_ = 60.0, double session_ = 0.0, double away_ = 0.0)
        : minutes(minutes_), session(session_), away(away_) {}
    double minutes;
    double session;
    double away;
};

struct BotRun {
    std::string bot;
    std::uint64_t seed = 1;
    std::vector<Row> rows;  // every minute of play, and at the end
    Tally tally;
    Milestones milestones;
    Cash cash_per_hour = 0;  // cash earned in the last 10 minutes × 6 (in a shorter run, over all of it)
    int starts = 0;          // the program was started this many times
    std::vector<std::uint64_t> start_seeds;  // the seed each start's game was given
    std::vector<float> start_rates;          // each start's taps a second outside the modes (0: the style's own)
    nlohmann::json summary() const;
};

// How a bot's run is played and what it keeps beside its rows.
struct RunWith {
    Drawing drawing = Drawing::lean;
    bool events = false;  // the event log, in BotRun::tally.events
    std::string record;   // the game recorded into this file (driver/recording.h); one start only
    // Called after every frame of play, with that game current (frames counted over all starts).
    std::function<void(long frame)> on_frame;
};

// Runs one bot. `base` carries the program's settings; the data directory, consent, ads, clock,
// frame rate and seed are the simulator's. `on_row` sees each row as it is taken.
BotRun run_bot(const driver::Options& base, const Profile& profile, const Schedule& schedule, std::uint64_t seed,
               const std::function<void(const Row&)>& on_row = {}, const RunWith& with = {});

// Numbers written as short as they can be and still read back as the same number (a double to
// twelve significant digits first).
std::string clean(double v);
std::string clean(float v);
double clean_json(double v);
double clean_json(float v);

void print_table_header(std::ostream& out, const std::string& bot, double minutes, std::uint64_t seed);
void print_table_row(std::ostream& out, const Row& row);
nlohmann::json row_json(const Row& r);
Row row_from_json(const nlohmann::json& j);

// Parses `args` after the program name `name`; -1 when parsed, else the exit status (0 after help,
// 2 for bad arguments, the parser's message printed, escaped).
int parse_cli(CLI::App& cli, const char* name, const std::vector<std::string>& args);

// The `sim` mode of the program: parses Options::sim_args, runs the bots, writes the outputs.
// `sim merge SHARD_REPORTS... --report OUT` joins the reports of a sweep's shares (--shard K/N)
// into the outputs a single run gives.
int run(const driver::Options& options);

}  // namespace sim
