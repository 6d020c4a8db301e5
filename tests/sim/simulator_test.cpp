// The economy simulator: bots play the real game reproducibly, their strategies rank as a player
// would expect, the challenger gets through a challenge, and the command line refuses bad input.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>
#include "core/loads.h"
#include "tests/driver/driver_fixture.h"
#include "engine/files.h"
#include "sim/simulator.h"

namespace fs = std::filesystem;

namespace {

sim::BotRun play(const char* bot, double minutes, std::uint64_t seed = 1) {
    const sim::Profile* p = sim::find_profile(bot);
    EXPECT_NE(p, nullptr) << bot;
    return sim::run_bot(driver::Options{}, *p, minutes, seed);
}

int run_cli(const std::vector<std::string>& args) {
    auto parsed = parse_args(args);
    return parsed.exit_code >= 0 ? parsed.exit_code : sim::run(parsed.options);
}

}  // namespace

TEST(Simulator, SameSeedSameRunAndTheSeedMatters) {
    // The challenger goes through menus, ads, challenges and load changes: all of it must repeat.
    const auto a = play("challenger", 10, 7).summary();
    const auto b = play("challenger", 10, 7).summary();
    EXPECT_EQ(a, b);
    EXPECT_GT(a["challenges_started"].get<int>(), 0);

    // The casual bot's bursts and rests come from its seed.
    EXPECT_NE(play("casual", 10, 1).summary(), play("casual", 10, 2).summary());
}

TEST(Simulator, GrinderOutearnsIdleOverTwentyMinutes) {
    const auto grinder = play("grinder", 20).summary();
    const auto idle = play("idle", 20).summary();
    EXPECT_GT(grinder["earned"].get<double>(), idle["earned"].get<double>()) << grinder.dump() << "\n" << idle.dump();
    EXPECT_GT(grinder["sets"].get<long>(), idle["sets"].get<long>());
    EXPECT_GE(idle["gold_rushes"].get<int>(), 1) << "the meter fills in 15 minutes and idle spends it";
}

TEST(Simulator, ChallengerWinsAndMovesUpALoad) {
    const auto run = play("challenger", 60);
    const auto s = run.summary();
    const int won = s["challenges_won"];
    ASSERT_GE(won, 1) << s.dump();
    // After each win it takes the next load; the last win may still be on its result screen.
    EXPECT_GE(s["load"].get<int>(), std::min(won, core::LAST_LOAD) - 1);
    EXPECT_GE(s["load"].get<int>(), 1);
    // The won prize went through the rewarded video: the cash earned covers more than the sets paid.
    EXPECT_GT(s["earned"].get<double>(), 5.0 * s["sets"].get<double>());
    // A row every 5 minutes, and the last at the end.
    ASSERT_EQ(run.rows.size(), 12u);
    EXPECT_EQ(run.rows.back().minute, 60.0);
}

TEST(Simulator, CommandLineWritesTheTableAsCsvAndAReport) {
    const fs::path dir = fs::temp_directory_path() / ("irontap-sim-test-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string csv = (dir / "rows.csv").string(), report = (dir / "report.json").string();
    ASSERT_EQ(
        run_cli({"sim", "--bot", "idle,casual", "--minutes", "7", "--seed", "3", "--csv", csv, "--report", report}), 0);

    std::vector<std::string> lines;
    std::istringstream in(*engine::read_file(csv));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 5u) << "a header and, per bot, the rows at 5 and 7 minutes";
    EXPECT_EQ(lines[1].rfind("idle,5,", 0), 0u) << lines[1];
    EXPECT_EQ(lines[4].rfind("casual,7,", 0), 0u) << lines[4];

    const auto r = nlohmann::json::parse(*engine::read_file(report));
    EXPECT_EQ(r["seed"], 3);
    ASSERT_EQ(r["bots"].size(), 2u);
    EXPECT_EQ(r["bots"][1]["bot"], "casual");
    EXPECT_EQ(r["bots"][1]["rows"].size(), 2u);
    EXPECT_EQ(r["bots"][1]["cash"], r["bots"][1]["rows"][1]["cash"]);
    // Several bots play in processes of their own; each plays as it would alone.
    auto entry = r["bots"][1];
    entry.erase("rows");
    entry.erase("challenge_tries");
    EXPECT_EQ(entry, play("casual", 7, 3).summary());

    // --tuning reaches the game: ten times the cash per set.
    const std::string tuning = (dir / "tuning.json").string();
    std::ofstream(tuning) << R"({"set_cash_mult": 50})";
    ASSERT_EQ(run_cli({"sim", "--bot", "casual", "--minutes", "5", "--tuning", tuning, "--report", report}), 0);
    const auto t = nlohmann::json::parse(*engine::read_file(report))["bots"][0];
    ASSERT_GT(t["sets"].get<long>(), 0);
    EXPECT_EQ(t["earned"].get<double>(), 50.0 * t["sets"].get<double>()) << t.dump();
    fs::remove_all(dir);
}

TEST(Simulator, BadArgumentsExitWithStatusTwo) {
    const std::vector<std::vector<std::string>> bad = {
        {"sim", "--bot", "nobody"},
        {"sim", "--bot", "idle,nobody"},
        {"sim", "--minutes", "0"},
        {"sim", "--minutes", "-5"},
        {"sim", "--minutes", "soon"},
        {"sim", "--seed", "-1"},
        {"sim", "--seed", "18446744073709551616"},
        {"sim", "--frobnicate"},
        {"sim", "stray"},
        {"sim", "--tuning", "/no/such/tuning.json"},
        {"sim", "--report", "/no/such/dir/report.json"},
        {"sim", "--csv"},
    };
    for (const auto& args : bad) {
        std::string line;
        for (const auto& a : args) line += a + " ";
        EXPECT_EQ(run_cli(args), 2) << line;
    }
    EXPECT_EQ(run_cli({"sim", "--help"}), 0);
}
