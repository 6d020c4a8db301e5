// `irontap sim`: the economy simulator. Runs bot players (sim/bot.h) through the whole game, headless
// at 30 frames per second in a fresh temporary data directory, and reports how far each gets: a
// table every 5 minutes of game time, optionally as CSV, and a JSON summary.
#pragma once
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>
#include "core/upgrades_manager.h"
#include "driver/options.h"
#include "sim/bot.h"

namespace sim {

constexpr int SIM_FPS = 30;
constexpr double ROW_MINUTES = 5.0;  // a table row every 5 minutes of game time

struct SimArgs {
    std::vector<std::string> bots;  // names, in run order
    double minutes = 60.0;          // game time per bot
    std::uint64_t seed = 1;
    std::string report;  // JSON summary file, "" for none
    std::string csv;     // CSV of the rows, "" for none
    std::string tuning;  // remote tuning values file, "" for the build's source
};

struct ArgsResult {
    SimArgs args;
    int exit_code = -1;  // >= 0: stop now (0 after help, 2 for bad arguments; the message is printed)
};
// `base_seed`: the program's --seed, used when the simulator's own is not given.
ArgsResult parse_sim_args(const std::vector<std::string>& args, std::uint64_t base_seed);

// The state of one bot's game at one moment.
struct Row {
    double minute = 0.0;
    double cash = 0.0;
    double level = 0.0;
    int load = 0;
    // The levels of the upgrade rows 1 to 5: power, stamina, stamina recovery, lock-in multiplier and
    // lock-in probability.
    int upgrades[core::UPGRADE_ROWS.size()] = {};
    long sets = 0;
    int challenges = 0;  // won
    int gold_rushes = 0;
};

struct BotRun {
    std::string bot;
    std::vector<Row> rows;  // every 5 minutes, and at the end
    Tally tally;
    nlohmann::json summary() const;
};

// Runs one bot for `minutes` of game time. `base` carries the program's settings; the data
// directory, consent, ads, clock, frame rate and seed are the simulator's. `on_row` sees each row
// as it is taken.
BotRun run_bot(const driver::Options& base, const Profile& profile, double minutes, std::uint64_t seed,
               const std::function<void(const Row&)>& on_row = {});

void print_table_header(std::ostream& out, const std::string& bot, double minutes, std::uint64_t seed);
void print_table_row(std::ostream& out, const Row& row);
std::string csv_header();
std::string csv_row(const std::string& bot, const Row& row);

// The `sim` mode of the program: parses Options::sim_args, runs the bots, writes the outputs.
int run(const driver::Options& options);

}  // namespace sim
