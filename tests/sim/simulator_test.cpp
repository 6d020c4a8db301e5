// The economy simulator: bots play the real game reproducibly, their strategies rank as a player
// would expect, a player who comes and goes gets the offline credit, sweeps answer a designer's
// question the same way whatever runs at once, the report, the CSV and the plot say the same, and
// the command line refuses bad input before any run.
#include <gtest/gtest.h>
#include <filesystem>
#include <csignal>
#include <fstream>
#include <map>
#include <set>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <unistd.h>
#include <sys/stat.h>
#include <thread>
#include "core/loads.h"
#include "driver/recording.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/random.h"
#include "sim/compare.h"
#include "sim/player.h"
#include "sim/plot.h"
#include "sim/simulator.h"
#include "sim/sweep.h"
#include "tests/driver/driver_fixture.h"

namespace fs = std::filesystem;

namespace {

sim::BotRun play(const char* bot, const sim::Schedule& schedule, std::uint64_t seed = 1) {
    const sim::Profile* p = sim::find_profile(bot);
    EXPECT_NE(p, nullptr) << bot;
    return sim::run_bot(driver::Options{}, *p, schedule, seed);
}

int run_cli(const std::vector<std::string>& args) {
    auto parsed = parse_args(args);
    return parsed.exit_code >= 0 ? parsed.exit_code : sim::run(parsed.options);
}

// A command line's exit status and what it printed.
struct Outcome {
    int code;
    std::string err, out;
};
Outcome run_captured(const std::vector<std::string>& args) {
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    const int code = run_cli(args);
    std::string err = ::testing::internal::GetCapturedStderr();
    return {code, std::move(err), ::testing::internal::GetCapturedStdout()};
}

// A folder of the test's own, removed at its end.
struct Folder {
    fs::path path = fs::temp_directory_path() / ("irontap-sim-test-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Folder() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

// The CSV as rows of named fields.
std::vector<std::map<std::string, std::string>> read_csv(const std::string& file) {
    std::istringstream in(*engine::read_file(file));
    std::vector<std::string> head;
    std::vector<std::map<std::string, std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::stringstream ls(line);
        for (std::string c; std::getline(ls, c, ',');) cells.push_back(c);
        if (head.empty()) {
            head = cells;
            continue;
        }
        std::map<std::string, std::string> row;
        for (std::size_t i = 0; i < head.size() && i < cells.size(); ++i) row[head[i]] = cells[i];
        rows.push_back(std::move(row));
    }
    return rows;
}

// The plotted medians: panel field -> series label -> (minute, value) pairs, from the SVG's data.
std::map<std::string, std::map<std::string, std::vector<std::pair<double, double>>>> plot_data(const std::string& svg) {
    std::map<std::string, std::map<std::string, std::vector<std::pair<double, double>>>> out;
    const std::regex panel(R"~(<g class="panel" data-field="(\w+)">)~");
    const std::regex line(R"~(<polyline class="median" data-series="([^"]+)" data-points="([^"]+)")~");
    std::string field;
    std::istringstream in(svg);
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (std::regex_search(l, m, panel)) field = m[1];
        if (!std::regex_search(l, m, line)) continue;
        std::istringstream pts(m[2].str());
        for (std::string p; pts >> p;) {
            const auto colon = p.find(':');
            out[field][m[1]].emplace_back(std::stod(p.substr(0, colon)), std::stod(p.substr(colon + 1)));
        }
    }
    return out;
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

TEST(Simulator, GrinderOutearnsIdleOverTwentyMinutesOfPlay) {
    const auto grinder = play("grinder", 20).summary();
    const auto idle = play("idle", sim::Schedule(20, 20, 0)).summary();  // here without its time away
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
    // Each load is reached after the win that unlocks it.
    const auto& m = s["milestones"];
    for (const auto& [load, minute] : m["load"].items())
        EXPECT_GE(minute.get<double>(), m["challenge"][load].get<double>()) << "load " << load;
    // The won prize went through the rewarded video: the cash earned covers more than the sets paid.
    EXPECT_GT(s["earned"].get<double>(), 5.0 * s["sets"].get<double>());
    // A row every minute, and the last at the end.
    ASSERT_EQ(run.rows.size(), 60u);
    EXPECT_EQ(run.rows.back().minute, 60.0);
}

// A new player who follows only the goal line under the repetitions wins the first challenge and
// buys an upgrade within the first minutes, and never opens a panel the line did not name.
TEST(Simulator, TheNewcomerFollowsTheGoalLineToAWinAndAPurchase) {
    engine::clear_captured_log();
    const auto run = play("newcomer", 5);
    const auto s = run.summary();
    const auto& m = s["milestones"];
    ASSERT_TRUE(m["challenge"].contains("1")) << s.dump();
    ASSERT_TRUE(m["power"].contains("2")) << s.dump();
    EXPECT_LT(m["challenge"]["1"].get<double>(), 1.0);
    EXPECT_LT(m["power"]["2"].get<double>(), 1.0);
    EXPECT_EQ(s["load"], 0) << "no goal names a load";
    // Every press it made found its button on screen and pressable.
    for (auto& e : engine::captured_log())
        EXPECT_EQ(e.message.find("DRIVER: click"), std::string::npos) << e.message;
}

TEST(Simulator, APlayerWhoComesAndGoesGetsTheOfflineCredit) {
    // Five minutes of play, twenty closed, five more: the gold meter fills while the game is closed.
    const auto away = play("grinder", sim::Schedule(10, 5, 20));
    const auto through = play("grinder", 10);
    EXPECT_EQ(away.starts, 2);
    EXPECT_EQ(through.starts, 1);
    ASSERT_EQ(away.rows.size(), 10u) << "a row every minute of play, across the restart";
    const auto summary = away.summary();
    const auto& rush = summary["milestones"]["gold_rush"];
    ASSERT_TRUE(rush.contains("1")) << summary.dump();
    EXPECT_GE(rush["1"].get<double>(), 5.0);
    EXPECT_LT(rush["1"].get<double>(), 6.0) << "spent soon after the return";
    EXPECT_TRUE(through.summary()["milestones"]["gold_rush"].empty()) << "the meter takes 15 minutes of play";
    // What was earned before closing is still there after the restart.
    EXPECT_GE(away.rows[5].earned, away.rows[4].earned);
    EXPECT_GE(away.rows[5].level, away.rows[4].level);

    // The idle bot comes and goes by itself.
    EXPECT_GT(play("idle", 12).starts, 1);
}

TEST(Simulator, CommandLineWritesTheTableAsCsvAndAReport) {
    Folder dir;
    const std::string csv = dir / "rows.csv", report = dir / "report.json";
    ASSERT_EQ(
        run_cli({"sim", "--bot", "idle,casual", "--minutes", "7", "--seed", "3", "--csv", csv, "--report", report}), 0);

    const auto rows = read_csv(csv);
    ASSERT_EQ(rows.size(), 14u) << "per bot, a row for each of the 7 minutes";
    EXPECT_EQ(rows[0].at("bot"), "idle");
    EXPECT_EQ(rows[0].at("seed"), "3");
    EXPECT_EQ(rows[0].at("minute"), "1");
    EXPECT_EQ(rows[13].at("bot"), "casual");
    EXPECT_EQ(rows[13].at("minute"), "7");
    // Numbers in their shortest exact form.
    for (const auto& r : rows) {
        EXPECT_EQ(sim::clean(sim::Level(std::stod(r.at("level")))), r.at("level"));
        EXPECT_EQ(sim::clean(sim::Cash(std::stod(r.at("cash")))), r.at("cash"));
    }

    const auto r = nlohmann::json::parse(*engine::read_file(report));
    EXPECT_EQ(r["seed"], 3);
    ASSERT_EQ(r["bots"].size(), 2u);
    EXPECT_EQ(r["bots"][1]["bot"], "casual");
    EXPECT_EQ(r["bots"][1]["rows"].size(), 7u);
    EXPECT_EQ(r["bots"][1]["cash"], r["bots"][1]["rows"][6]["cash"]);
    // Several bots play in processes of their own; each plays as it would alone.
    auto entry = r["bots"][1];
    for (const char* k : {"rows", "challenge_tries", "seed"}) entry.erase(k);
    EXPECT_EQ(entry, play("casual", 7, 3).summary());

    // --tuning reaches the game: ten times the cash per set.
    const std::string tuning = dir / "tuning.json";
    std::ofstream(tuning) << R"({"set_cash_mult": 50})";
    ASSERT_EQ(run_cli({"sim", "--bot", "casual", "--minutes", "5", "--tuning", tuning, "--report", report}), 0);
    const auto t = nlohmann::json::parse(*engine::read_file(report))["bots"][0];
    ASSERT_GT(t["sets"].get<long>(), 0);
    EXPECT_EQ(t["earned"].get<double>(), 50.0 * t["sets"].get<double>()) << t.dump();
}

// The level sums single-precision shares in a double: the CSV writes it as the game's floats have
// it (2.1, not 2.10000000149), and its whole part stays the report's, which the milestones read.
TEST(Simulator, TheCsvWritesTheLevelAtTheGamesPrecision) {
    Folder dir;
    const std::string csv = dir / "rows.csv", report = dir / "report.json";
    ASSERT_EQ(run_cli({"sim", "--bot", "grinder", "--minutes", "12", "--seed", "1", "--csv", csv, "--report", report}),
              0);
    const auto rows = read_csv(csv);
    const auto j = nlohmann::json::parse(*engine::read_file(report))["bots"][0]["rows"];
    ASSERT_EQ(rows.size(), j.size());
    std::set<std::string> seen;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string& text = rows[i].at("level");
        seen.insert(text);
        const double level = j[i]["level"].get<double>();
        EXPECT_EQ(text, sim::clean(float(std::stod(text)))) << "no more digits than a float keeps";
        EXPECT_NEAR(std::stod(text), level, 1e-6 * std::max(1.0, level));
        EXPECT_EQ(std::floor(std::stod(text)), std::floor(level)) << text << " against " << level;
    }
    EXPECT_TRUE(seen.count("2.1")) << "the grinder passes level 2.1 in its first minutes";
}

TEST(Simulator, MoreCashPerSetReachesTheCashMilestonesSoonerAndEveryOutputAgrees) {
    Folder dir;
    const std::string csv = dir / "rows.csv", report = dir / "report.json", svg = dir / "plot.svg";
    ASSERT_EQ(run_cli({"sim", "--bot", "challenger", "--minutes", "8", "--sweep", "set_cash_mult=5,10", "--seeds",
                       "1..2", "--csv", csv, "--report", report, "--plot", svg}),
              0);
    const auto r = nlohmann::json::parse(*engine::read_file(report));
    ASSERT_EQ(r["bots"].size(), 4u) << "two values, two seeds";
    ASSERT_EQ(r["medians"].size(), 2u);

    // Every cash-gated milestone the smaller value reaches, the larger reaches no later; one sooner.
    const auto &less = r["medians"][0], &more = r["medians"][1];
    ASSERT_EQ(less["tuning"]["set_cash_mult"], 5);
    ASSERT_EQ(more["tuning"]["set_cash_mult"], 10);
    int compared = 0, sooner = 0;
    for (const auto& kind : sim::milestone_kinds()) {
        if (!kind.cash_gated) continue;
        for (const auto& [n, minute] : less["milestones"][kind.name].items()) {
            const auto& other = more["milestones"][kind.name];
            ASSERT_TRUE(other.contains(n)) << kind.name << " " << n << " only with the smaller value";
            EXPECT_LE(other[n].get<double>(), minute.get<double>()) << kind.name << " " << n;
            ++compared;
            sooner += other[n].get<double>() < minute.get<double>();
        }
    }
    EXPECT_GE(compared, 3) << less.dump();
    EXPECT_GE(sooner, 1);

    // The CSV holds the report's rows, figure for figure.
    const auto rows = read_csv(csv);
    std::size_t k = 0;
    for (const auto& e : r["bots"])
        for (const auto& row : e["rows"]) {
            ASSERT_LT(k, rows.size());
            const auto& c = rows[k++];
            EXPECT_EQ(c.at("seed"), std::to_string(e["seed"].get<int>()));
            EXPECT_EQ(std::stod(c.at("set_cash_mult")), e["tuning"]["set_cash_mult"].get<double>());
            for (const char* f : {"minute", "cash", "earned", "level", "load", "power", "challenges_won"})
                EXPECT_EQ(std::stod(c.at(f)), row[f].get<double>()) << f << " at row " << k;
        }
    EXPECT_EQ(k, rows.size());

    // A milestone falls between the rows before and after it.
    for (const auto& e : r["bots"])
        for (const auto& [n, minute] : e["milestones"]["power"].items()) {
            for (const auto& row : e["rows"]) {
                const double m = row["minute"];
                if (m >= minute.get<double>()) EXPECT_GE(row["power"].get<int>(), std::stoi(n)) << "minute " << m;
                else EXPECT_LT(row["power"].get<int>(), std::stoi(n)) << "minute " << m;
            }
        }

    // The plot draws the median of the seeds of each row.
    const auto plotted = plot_data(*engine::read_file(svg));
    for (const char* field : {"level", "load", "earned"}) {
        for (const int value : {5, 10}) {
            const std::string label = "set_cash_mult=" + std::to_string(value);
            ASSERT_TRUE(plotted.count(field) && plotted.at(field).count(label)) << field << " " << label;
            const auto& points = plotted.at(field).at(label);
            ASSERT_EQ(points.size(), 8u);
            for (std::size_t i = 0; i < points.size(); ++i) {
                std::vector<double> v;
                for (const auto& c : rows)
                    if (std::stod(c.at("set_cash_mult")) == value && std::stod(c.at("minute")) == points[i].first)
                        v.push_back(std::stod(c.at(field)));
                ASSERT_EQ(v.size(), 2u);
                EXPECT_DOUBLE_EQ(points[i].second, sim::median(v)) << field << " " << label << " minute " << i + 1;
            }
        }
    }
}

TEST(Simulator, TheNumberOfSimulationsAtOnceChangesNothing) {
    Folder dir;
    std::string reports[2], csvs[2];
    for (int i = 0; i < 2; ++i) {
        const std::string jobs = i ? "4" : "1";
        reports[i] = dir / ("report-" + jobs + ".json");
        csvs[i] = dir / ("rows-" + jobs + ".csv");
        ASSERT_EQ(run_cli({"sim", "--bot", "casual,challenger", "--minutes", "3", "--sweep", "set_cash_mult=5,8",
                           "--seeds", "1..2", "--jobs", jobs, "--report", reports[i], "--csv", csvs[i]}),
                  0);
    }
    EXPECT_EQ(*engine::read_file(reports[0]), *engine::read_file(reports[1]));
    EXPECT_EQ(*engine::read_file(csvs[0]), *engine::read_file(csvs[1]));
}

// The sweep's simulations play on threads of one process; the report is the one recorded when
// each simulation had a process of its own (tests/sim/data/sweep-report.json), whatever --jobs.
// A deliberate change of the rules renews the recording, and its commit says why.
TEST(Simulator, ThreadsGiveTheReportOfOneProcessPerSimulation) {
    Folder dir;
    const auto recorded = engine::read_file(fs::path(IRONTAP_SOURCE_DIR) / "tests/sim/data/sweep-report.json");
    ASSERT_TRUE(recorded);
    for (const char* jobs : {"1", "3", "12"}) {
        SCOPED_TRACE(jobs);
        const std::string report = dir / (std::string("report-") + jobs + ".json");
        ASSERT_EQ(run_cli({"sim", "--bot", "casual,challenger,grinder", "--minutes", "4", "--sweep",
                           "set_cash_mult=5,8", "--seeds", "1..2", "--jobs", jobs, "--report", report}),
                  0);
        EXPECT_EQ(*engine::read_file(report), *recorded);
    }
}

// A sweep played in shares (--shard K/N, each its own run) and joined by 'sim merge' gives what one
// run gives, byte for byte: the report, the CSV and the milestone tables; a missing, repeated or
// foreign share is refused, naming it.
TEST(Simulator, SharesJoinedAreTheSingleRun) {
    Folder dir;
    const std::vector<std::string> sweep = {"sim",     "--bot",  "casual,grinder", "--minutes",   "3",
                                            "--seeds", "1..2",   "--sweep",        "set_cash_mult=5,8"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = sweep;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    const auto whole = run_captured(with({"--report", dir / "whole.json", "--csv", dir / "whole.csv"}));
    ASSERT_EQ(whole.code, 0);
    for (const char* k : {"1", "2", "3"})
        ASSERT_EQ(run_cli(with({"--shard", std::string(k) + "/3", "--report", dir / (std::string("share-") + k + ".json"),
                                "--jobs", k})),
                  0);
    const auto merged = run_captured({"sim", "merge", dir / "share-3.json", dir / "share-1.json", dir / "share-2.json",
                                      "--report", dir / "merged.json", "--csv", dir / "merged.csv"});
    ASSERT_EQ(merged.code, 0) << merged.err;
    EXPECT_EQ(*engine::read_file(dir / "merged.json"), *engine::read_file(dir / "whole.json"));
    EXPECT_EQ(*engine::read_file(dir / "merged.csv"), *engine::read_file(dir / "whole.csv"));
    EXPECT_EQ(merged.out, whole.out) << "the milestone tables";

    ASSERT_EQ(run_cli({"sim", "--bot", "idle", "--minutes", "2", "--shard", "1/1", "--report", dir / "other.json"}), 0);
    std::ofstream(dir / "torn.json") << R"({"shard": {"k": 1}})";
    const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
        {{dir / "share-1.json", dir / "share-2.json"}, "share 3 of 3"},
        {{dir / "share-1.json", dir / "share-1.json", dir / "share-2.json", dir / "share-3.json"}, "given twice"},
        {{dir / "share-1.json", dir / "other.json"}, "another sweep"},
        {{dir / "share-1.json", dir / "torn.json"}, "torn.json\": not the report of a share"},
        {{dir / "whole.json"}, "not the report of a share"},
    };
    for (const auto& [files, named] : refused) {
        std::vector<std::string> args = {"sim", "merge"};
        args.insert(args.end(), files.begin(), files.end());
        args.insert(args.end(), {"--report", dir / "refused.json"});
        const auto [code, err, out] = run_captured(args);
        EXPECT_EQ(code, 2) << named;
        EXPECT_NE(err.find(named), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(dir / "refused.json"));
    }
}

// --slurm DIR writes a job array of shares and its merge step; run task by task as Slurm would
// (here by the shell, with the task's number in SLURM_ARRAY_TASK_ID), they give the single run's
// report. A folder whose name would break the scripts' lines is refused.
TEST(Simulator, TheSlurmScriptsPlayTheSweepInShares) {
    Folder dir;
    fs::create_directories(dir / "job");
    const std::vector<std::string> sweep = {"sim", "--bot", "casual,grinder", "--minutes", "2", "--seeds", "1..2"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = sweep;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    ASSERT_EQ(run_cli(with({"--report", dir / "whole.json"})), 0);
    // Written by the program itself, which the scripts then name.
    std::string write = IRONTAP_BINARY;
    for (const auto& w : with({"--slurm", dir / "job", "--slurm-shares", "3", "--report", dir / "merged.json"}))
        write += " " + w;
    ASSERT_EQ(std::system((write + " > /dev/null").c_str()), 0) << write;
    const std::string array = *engine::read_file(dir / "job/sweep.sbatch");
    EXPECT_NE(array.find("#SBATCH --array=1-3\n"), std::string::npos) << array;
    EXPECT_FALSE(fs::exists(dir / "merged.json")) << "nothing plays until the jobs run";
    for (const char* k : {"1", "2", "3"}) {
        const std::string task = "SLURM_ARRAY_TASK_ID=" + std::string(k) + " sh " + dir / "job/sweep.sbatch" + " 2>/dev/null";
        ASSERT_EQ(std::system(task.c_str()), 0) << task;
    }
    ASSERT_EQ(std::system(("sh " + dir / "job/merge.sbatch").c_str()), 0);
    EXPECT_EQ(*engine::read_file(dir / "merged.json"), *engine::read_file(dir / "whole.json"));

    fs::create_directories(dir / "a b");
    const auto spaced = run_captured(with({"--slurm", dir / "a b"}));
    EXPECT_EQ(spaced.code, 2);
    EXPECT_NE(spaced.err.find("spaces"), std::string::npos) << spaced.err;
}

// Two tunings compared: each row of 'sim diff' is the two single runs' milestones taken seed by
// seed (B - A per seed, then its median and p10..p90 by linear interpolation); a milestone that
// some seeds miss reads "not reached (k of n)".
TEST(Simulator, TheDiffOfTwoReportsIsTakenSeedBySeed) {
    EXPECT_DOUBLE_EQ(sim::quantile({4, 1, 3, 2}, 0.1), 1.3);
    EXPECT_DOUBLE_EQ(sim::quantile({4, 1, 3, 2}, 0.5), 2.5);
    EXPECT_DOUBLE_EQ(sim::quantile({4, 1, 3, 2}, 0.9), 3.7);
    EXPECT_DOUBLE_EQ(sim::quantile({7}, 0.9), 7.0);
    EXPECT_TRUE(std::isnan(sim::quantile({}, 0.5)));

    Folder dir;
    std::ofstream(dir / "a.json.tuning") << R"({"set_cash_mult": 5})";
    std::ofstream(dir / "b.json.tuning") << R"({"set_cash_mult": 6})";
    for (const char* r : {"a.json", "b.json"})
        ASSERT_EQ(run_cli({"sim", "--bot", "casual", "--minutes", "20", "--seeds", "1..3", "--tuning",
                           dir / (std::string(r) + ".tuning"), "--report", dir / r}),
                  0);
    const auto out = run_captured({"sim", "diff", dir / "a.json", dir / "b.json", "--csv", dir / "diff.csv"});
    ASSERT_EQ(out.code, 0) << out.err;
    const auto a = nlohmann::json::parse(*engine::read_file(dir / "a.json"))["bots"];
    const auto b = nlohmann::json::parse(*engine::read_file(dir / "b.json"))["bots"];
    std::map<std::string, std::map<std::string, std::string>> rows;
    for (const auto& r : read_csv(dir / "diff.csv")) rows[r.at("milestone")] = r;
    auto two = [](double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f", v);
        return std::string(buf);
    };
    int checked = 0, missed = 0;
    for (const auto& [label, kind, n] : {std::tuple{"level 3", "level", "3"}, {"POWER 2", "power", "2"},
                                          {"level 4", "level", "4"}}) {
        ASSERT_TRUE(rows.count(label)) << label << "\n" << out.out;
        std::vector<double> diff;
        int a_missing = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const auto& ma = a[i]["milestones"][kind];
            const auto& mb = b[i]["milestones"][kind];
            a_missing += !ma.contains(n);
            if (ma.contains(n) && mb.contains(n)) diff.push_back(mb[n].get<double>() - ma[n].get<double>());
        }
        const auto& row = rows[label];
        EXPECT_EQ(row.at("seeds"), "3");
        if (a_missing) {
            ++missed;
            EXPECT_EQ(row.at("a_minute"), "not reached (" + std::to_string(a_missing) + " of 3)");
        }
        if (diff.empty()) continue;
        ++checked;
        EXPECT_EQ(row.at("difference_median"), two(sim::quantile(diff, 0.5))) << label;
        EXPECT_EQ(row.at("difference_p10"), two(sim::quantile(diff, 0.1))) << label;
        EXPECT_EQ(row.at("difference_p90"), two(sim::quantile(diff, 0.9))) << label;
        EXPECT_NE(out.out.find(label), std::string::npos);
    }
    EXPECT_GE(checked, 2);
    EXPECT_GE(missed, 1) << "level 4 is out of reach for some seeds in 20 minutes";

    // --tuning A --against B plays both and prints the same table.
    const auto against = run_captured({"sim", "--bot", "casual", "--minutes", "20", "--seeds", "1..3", "--tuning",
                                       dir / "a.json.tuning", "--against", dir / "b.json.tuning"});
    ASSERT_EQ(against.code, 0) << against.err;
    EXPECT_NE(against.out.find(out.out), std::string::npos) << against.out;

    EXPECT_EQ(run_captured({"sim", "diff", dir / "a.json", dir / "a.json.tuning"}).code, 2);
    EXPECT_EQ(run_captured({"sim", "diff", dir / "a.json", dir / "none.json"}).code, 2);
}

// A simulation that fails or throws is handed on as nothing and the others go on, in their order;
// one that crashes ends the process with a message naming it.
TEST(Simulator, AFailedSimulationStaysContainedAndACrashIsNamed) {
    std::vector<std::pair<std::size_t, bool>> seen;
    auto name = [](std::size_t i) { return "simulation " + std::to_string(i); };
    ::testing::internal::CaptureStderr();
    sim::run_in_threads(
        6, 3, name,
        [](std::size_t i) -> std::optional<nlohmann::json> {
            if (i == 2) throw std::runtime_error("no data directory");
            if (i == 4) return std::nullopt;
            return nlohmann::json{{"i", i}};
        },
        [&](std::size_t i, std::optional<nlohmann::json> r) {
            seen.emplace_back(i, r.has_value());
            if (r) {
                EXPECT_EQ((*r)["i"], i);
            }
        },
        false);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(seen, (std::vector<std::pair<std::size_t, bool>>{
                        {0, true}, {1, true}, {2, false}, {3, true}, {4, false}, {5, true}}));
    EXPECT_NE(err.find("simulation 2: no data directory"), std::string::npos) << err;

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(sim::run_in_threads(
                     4, 2, name,
                     [](std::size_t i) -> std::optional<nlohmann::json> {
                         if (i == 3) std::raise(SIGSEGV);
                         return nlohmann::json::object();
                     },
                     [](std::size_t, std::optional<nlohmann::json>) {}, false),
                 "crashed while playing simulation 3");
}

TEST(Simulator, BadArgumentsExitWithStatusTwoNamingThem) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
        {{"sim", "--bot", "nobody"}, "--bot"},
        {{"sim", "--bot", "idle,nobody"}, "--bot"},
        {{"sim", "--minutes", "0"}, "--minutes"},
        {{"sim", "--minutes", "-5"}, "--minutes"},
        {{"sim", "--minutes", "soon"}, "--minutes"},
        {{"sim", "--seed", "-1"}, "--seed"},
        {{"sim", "--seed", "18446744073709551616"}, "--seed"},
        {{"sim", "--frobnicate"}, "--frobnicate"},
        {{"sim", "stray"}, "stray"},
        {{"sim", "--tuning", "/no/such/tuning.json"}, "--tuning"},
        {{"sim", "--report", "/no/such/dir/report.json"}, "--report"},
        {{"sim", "--plot", "/no/such/dir/plot.svg"}, "--plot"},
        {{"sim", "--csv"}, "--csv"},
        {{"sim", "--seeds", "5..2"}, "--seeds"},
        {{"sim", "--seeds", "1..x"}, "--seeds"},
        {{"sim", "--seeds", "1-3"}, "--seeds"},
        {{"sim", "--seeds", "1..3", "--seed", "2"}, "--seed"},
        {{"sim", "--jobs", "0"}, "--jobs"},
        {{"sim", "--jobs", "two"}, "--jobs"},
        {{"sim", "--sweep", "set_cash_mult"}, "set_cash_mult"},
        {{"sim", "--sweep", "=5,6"}, "--sweep"},
        {{"sim", "--sweep", "set_cash_mult=5,,6"}, "set_cash_mult"},
        {{"sim", "--sweep", "set_cash_mult=5,six"}, "six"},
        {{"sim", "--sweep", "set_cash_mult=5", "--sweep", "set_cash_mult=6"}, "set_cash_mult"},
        {{"sim", "--session", "5"}, "--away"},
        {{"sim", "--away", "5"}, "--session"},
        {{"sim", "--session", "0", "--away", "5"}, "--session"},
        {{"sim", "--seeds", "0..99999", "--bot", "all"}, "simulations"},
        {{"sim", "--shard", "4/3", "--report", "r.json"}, "--shard"},
        {{"sim", "--shard", "0/3", "--report", "r.json"}, "--shard"},
        {{"sim", "--shard", "1/x", "--report", "r.json"}, "--shard"},
        {{"sim", "--shard", "1/3"}, "--report"},
        {{"sim", "--shard", "1/3", "--report", "r.json", "--csv", "r.csv"}, "--csv"},
        {{"sim", "merge"}, "reports"},
        {{"sim", "--slurm", "/no/such/dir"}, "--slurm"},
        {{"sim", "--slurm", "/tmp", "--shard", "1/2", "--report", "r.json"}, "--shard"},
        {{"sim", "--slurm-shares", "3"}, "--slurm"},
        {{"sim", "--against", "/no/such/tuning.json"}, "--against"},
        {{"sim", "merge", "/no/such/share.json", "--report", "r.json"}, "/no/such/share.json"},
    };
    for (const auto& [args, named] : bad) {
        std::string line;
        for (const auto& a : args) line += a + " ";
        const auto [code, err, out] = run_captured(args);
        EXPECT_EQ(code, 2) << line;
        EXPECT_NE((err + out).find(named), std::string::npos) << line << "\nsaid: " << err << out;
    }
    EXPECT_EQ(run_cli({"sim", "--help"}), 0);
}

TEST(Simulator, RefusedTuningStopsBeforeAnyRunNamingTheKey) {
    Folder dir;
    const std::vector<std::pair<std::string, std::string>> files = {
        {"", "not JSON"},
        {"set_cash_mult = 6", "not JSON"},
        {R"({"set_cash_mult": 6)", "not JSON"},
        {"[5, 6]", "object"},
        {R"({"set_cash_mul": 6})", "set_cash_mul"},
        {R"({"set_cash_mult": "6"})", "set_cash_mult"},
        {R"({"set_cash_mult": null})", "set_cash_mult"},
        {R"({"set_cash_mult": true})", "set_cash_mult"},
        {R"({"set_cash_mult": 0})", "set_cash_mult"},
        {R"({"set_cash_mult": -5})", "set_cash_mult"},
        {R"({"l_mult": 5, "l_factor": 1e9})", "l_factor"},
        {R"({"reps_per_set": 10.5})", "reps_per_set"},
    };
    std::vector<std::pair<std::vector<std::string>, std::string>> cases;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string f = dir / ("tuning-" + std::to_string(i) + ".json");
        std::ofstream(f) << files[i].first;
        cases.push_back({{"sim", "--bot", "casual", "--minutes", "1", "--tuning", f}, files[i].second});
    }
    // Swept values meet the same rules.
    for (const auto& [sweep, named] : std::vector<std::pair<std::string, std::string>>{
             {"reps_per_set=10,12.5", "reps_per_set"}, {"set_cash_mult=0,5", "set_cash_mult"}, {"nokey=1", "nokey"}})
        cases.push_back({{"sim", "--bot", "casual", "--minutes", "1", "--sweep", sweep}, named});
    for (const auto& [args, named] : cases) {
        const std::string& what = args.back();
        const auto [code, err, out] = run_captured(args);
        EXPECT_EQ(code, 2) << what;
        EXPECT_NE(err.find(named), std::string::npos) << what << "\nsaid: " << err;
        EXPECT_EQ(out, "") << what << ": no run starts";
    }

    // The keys a file may hold, with their defaults and ranges, in the game's own words.
    const auto listed = run_captured({"sim", "--list-tuning"});
    EXPECT_EQ(listed.code, 0);
    const std::string& list = listed.out;
    for (const char* line : {"set_cash_mult", "cash per set at the first load", "reps_per_set", "a whole number"})
        EXPECT_NE(list.find(line), std::string::npos) << line << "\n" << list;
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 28) << "a title, a heading and a line a key";
}

// Tuning files and sweeps made to hurt: each exits 2 before any run, on one short line that names
// what is wrong and lets no control sequence through to the terminal. (A number past a double's
// range aborted, a 70,000-deep value overflowed the stack, a key given twice took the later value,
// 1e-300 passed "above 0" and became a free upgrade.)
TEST(Simulator, HostileTuningExitsTwoOnOneShortLine) {
    Folder dir;
    struct Case {
        std::string name;
        std::string text;  // of the tuning file; empty for a case of its own
        std::string named;
    };
    std::vector<Case> files = {
        {"overflow", R"({"l_mult": 1e309})", "\"l_mult\" is beyond a double's range"},
        {"long overflow", "{\"l_mult\": 1" + std::string(200000, '0') + "}", "\"l_mult\" is beyond a double's range"},
        {"deep", "{\"l_mult\": " + std::string(70000, '[') + std::string(70000, ']') + "}", "levels deep"},
        {"twice", R"({"l_mult": 1, "p_mult": 2, "l_mult": 3})", "\"l_mult\" is given twice"},
        {"too large", "{\"l_mult\": 1, \"pad\": \"" + std::string(2 << 20, 'x') + "\"}", "allowed"},
        {"escape in a key", "{\"\\u001b[2J\\u001b[31mred\": 1}", "is not a tuning key"},
        {"long key", "{\"" + std::string(5000, 'k') + "\": 1}", "is not a tuning key"},
        {"long text value", "{\"l_mult\": \"" + std::string(5000, 'v') + "\"}", "wants a number"},
    };
    for (const char* key : {"up_p_mult", "set_cash_mult", "l_mult", "click_demult_factor"})
        files.push_back({std::string("1e-300 ") + key, std::string("{\"") + key + "\": 1e-300}", key});
    std::vector<std::pair<std::vector<std::string>, Case>> cases;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string f = dir / ("tuning-" + std::to_string(i) + ".json");
        std::ofstream(f, std::ios::binary) << files[i].text;
        cases.push_back({{"sim", "--bot", "casual", "--minutes", "1", "--tuning", f}, files[i]});
    }
    const std::string fifo = dir / "fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    cases.push_back({{"sim", "--bot", "casual", "--minutes", "1", "--tuning", fifo}, {"fifo", "", "not a regular file"}});
    for (const auto& [sweep, named] : std::vector<std::pair<std::string, std::string>>{
             {"l_mult=1,1e309", "\"l_mult\": \"1e309\" is beyond a double's range"},
             {"up_p_mult=1e-300", "up_p_mult"},
             {"\x1b]0;title\x07l_mult=1", "is not a tuning key"},
             {"l_mult=" + std::string(5000, '9') + "x", "is not a number"}})
        cases.push_back({{"sim", "--bot", "casual", "--minutes", "1", "--sweep", sweep}, {"sweep", "", named}});
    cases.push_back({{"sim", "--jobs", "1025"}, {"jobs", "", "--jobs"}});
    cases.push_back({{"sim", "--bot", "\x1b[31mred"}, {"bot", "", "--bot"}});
    for (const auto& [args, c] : cases) {
        SCOPED_TRACE(c.name);
        const auto [code, err, out] = run_captured(args);
        EXPECT_EQ(code, 2);
        EXPECT_NE(err.find(c.named), std::string::npos) << err.substr(0, 400);
        EXPECT_EQ(out, "") << "no run starts";
        EXPECT_EQ(err.find('\x1b'), std::string::npos) << "a control sequence reached the terminal";
        if (c.name != "bot" && c.name != "jobs") {  // the parser's own message adds a line of help
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err.substr(0, 400);
            EXPECT_LT(err.size(), 400u) << err.substr(0, 400);
        }
    }
}

// More simulations at once than processors runs, with a note; the processors shared change nothing.
TEST(Simulator, MoreJobsThanProcessorsRunsWithANote) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const auto r = run_captured({"sim", "--bot", "idle", "--minutes", "0.05", "--jobs", std::to_string(cores + 1)});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("note: --jobs"), std::string::npos) << r.err;
}

// Each start of a bot that comes and goes is a new run of the program: its game draws other
// random numbers than the first start's, and the same seed gives the same starts again.
TEST(Simulator, EachRestartDrawsOtherNumbers) {
    const auto run = play("casual", sim::Schedule(0.3, 0.1, 1), 5);
    ASSERT_EQ(run.starts, 3);
    ASSERT_EQ(run.start_seeds.size(), 3u);
    EXPECT_EQ(run.start_seeds[0], 5u) << "the first start plays the seed asked for";
    std::set<std::uint64_t> distinct(run.start_seeds.begin(), run.start_seeds.end());
    EXPECT_EQ(distinct.size(), 3u) << "a restart reused a seed";
    std::set<float> first_draws;
    for (auto s : run.start_seeds) first_draws.insert(engine::Random(s).value());
    EXPECT_EQ(first_draws.size(), 3u);
    EXPECT_EQ(play("casual", sim::Schedule(0.3, 0.1, 1), 5).start_seeds, run.start_seeds);
}

// Milestones are read by the names a designer uses, in the order asked for, each with the median
// and p10 .. p90 over the seeds as the report's own minutes give them (its keys unchanged); without
// --milestones the short default set shows, and a name that is no milestone is refused.
TEST(Simulator, MilestonesByNameWithTheirSpreadOverSeeds) {
    Folder dir;
    const std::string names = "challenge 2,first purchase,load 10Kg plates,POWER 2,level 40";
    const auto out = run_captured({"sim", "--bot", "challenger", "--minutes", "6", "--seeds", "1..3", "--milestones",
                                   names, "--report", dir / "r.json"});
    ASSERT_EQ(out.code, 0) << out.err;
    const auto entries = nlohmann::json::parse(*engine::read_file(dir / "r.json"))["bots"];
    ASSERT_EQ(entries.size(), 3u);
    // The report's minutes of each named milestone, seed by seed (NaN: never reached).
    auto minutes = [&](const std::function<double(const nlohmann::json&)>& of) {
        std::vector<double> v;
        for (const auto& e : entries) v.push_back(of(e["milestones"]));
        return v;
    };
    auto key = [](const char* kind, const char* n) {
        return [=](const nlohmann::json& m) {
            return m[kind].contains(n) ? m[kind][n].get<double>() : std::nan("");
        };
    };
    auto first_purchase = [](const nlohmann::json& m) {
        double first = std::nan("");
        for (const char* row : {"power", "stamina", "stamina_recovery", "lock_in_multiplier", "lock_in_probability"})
            if (m[row].contains("2") && !(m[row]["2"].get<double>() >= first)) first = m[row]["2"].get<double>();
        return first;
    };
    const std::vector<std::pair<std::string, std::vector<double>>> rows = {
        {"challenge 2", minutes(key("challenge", "2"))},
        {"first purchase", minutes(first_purchase)},
        {"load 10Kg plates", minutes(key("load", "1"))},
        {"POWER 2", minutes(key("power", "2"))},
        {"level 40", minutes(key("level", "40"))},
    };
    std::size_t at = 0;
    for (const auto& [name, v] : rows) {
        const std::string cell = sim::spread_cell(v);
        const std::regex line("\n" + name + " +" + std::regex_replace(cell, std::regex(R"([.()])"), R"(\$&)") + "\n");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(out.out.cbegin() + long(at), out.out.cend(), m, line)) << name << "\n" << out.out;
        at += std::size_t(m.position(0)) + 1;  // the rows come in the order asked for
    }
    EXPECT_EQ(sim::spread_cell(rows[1].second).find('('), 5u) << "several seeds give a spread";
    EXPECT_EQ(sim::spread_cell({std::nan(""), std::nan("")}), "-");
    EXPECT_EQ(sim::spread_cell({1.0, 2.0, std::nan("")}), "2.00 (1.20 .. -)");
    EXPECT_EQ(sim::spread_cell({1.0, std::nan(""), std::nan("")}), "not reached (2 of 3)");
    EXPECT_NE(out.out.find("cash per hour over the last 10 minutes"), std::string::npos);
    EXPECT_NE(out.out.find("cash per hour over the whole run"), std::string::npos);
    for (const char* kind : {"level", "load", "power", "challenge", "gold_rush"})
        EXPECT_TRUE(entries[0]["milestones"].contains(kind)) << "the report keeps its keys";

    // The default set: no upgrade levels, no loads.
    const auto plain = run_captured({"sim", "--bot", "challenger", "--minutes", "6", "--seeds", "1..3"});
    ASSERT_EQ(plain.code, 0);
    EXPECT_NE(plain.out.find("\nfirst purchase "), std::string::npos) << plain.out;
    EXPECT_NE(plain.out.find("\nchallenge 1 "), std::string::npos) << plain.out;
    EXPECT_EQ(plain.out.find("POWER"), std::string::npos) << plain.out;
    EXPECT_EQ(plain.out.find("\nload "), std::string::npos) << plain.out;

    for (const char* bad : {"level 0", "load 5Kg", "POWER 1", "first purchase,,level 2", "everything"}) {
        const auto refused = run_captured({"sim", "--bot", "casual", "--minutes", "1", "--milestones", bad});
        EXPECT_EQ(refused.code, 2) << bad;
        EXPECT_NE(refused.err.find("names no milestone"), std::string::npos) << refused.err;
    }
}

// The event log says what the milestones say, on the same clock: each purchase at the minute its
// upgrade level was reached, the k-th challenge won at "challenge k", the first rush at the first
// gold rush; its sets, prices and pays add up to the report's; every start ends with a quit and
// each later one begins with a return that the game credited for the time away. The per-minute CSV
// carries the gold meter and the stamina.
TEST(Simulator, TheEventLogAgreesWithTheMilestones) {
    Folder dir;
    ASSERT_EQ(run_cli({"sim", "--bot", "challenger,grinder", "--minutes", "10", "--session", "4", "--away", "10",
                       "--seeds", "1..2", "--events", dir / "events.csv", "--report", dir / "r.json", "--csv",
                       dir / "rows.csv"}),
              0);
    const auto entries = nlohmann::json::parse(*engine::read_file(dir / "r.json"))["bots"];
    const auto events = read_csv(dir / "events.csv");
    const std::map<std::string, std::string> row_kind = {{"POWER", "power"},
                                                         {"STAMINA", "stamina"},
                                                         {"STAMINA RECOVERY", "stamina_recovery"},
                                                         {"LOCK IN MULTIPLIER", "lock_in_multiplier"},
                                                         {"LOCK IN PROBABILITY", "lock_in_probability"}};
    int purchases = 0, wins = 0, rushes = 0, returns = 0;
    for (const auto& e : entries) {
        const std::string bot = e["bot"], seed = std::to_string(e["seed"].get<int>());
        SCOPED_TRACE(bot + " " + seed);
        const auto& m = e["milestones"];
        long sets = 0, starts_seen = 0, returns_seen = 0, won = 0, begun = 0;
        double spent = 0.0, gold = 0.0;
        for (const auto& ev : events) {
            if (ev.at("bot") != bot || ev.at("seed") != seed) continue;
            const std::string kind = ev.at("event");
            const double minute = std::stod(ev.at("minute")), amount = std::stod(ev.at("amount"));
            if (kind == "purchase") {
                ++purchases;
                spent += amount;
                const auto& reached = m[row_kind.at(ev.at("what"))];
                ASSERT_TRUE(reached.contains(ev.at("number"))) << ev.at("what") << " " << ev.at("number");
                EXPECT_DOUBLE_EQ(reached[ev.at("number")].get<double>(), minute) << ev.at("what");
            } else if (kind == "set") {
                EXPECT_EQ(std::stol(ev.at("number")), ++sets);
            } else if (kind == "challenge begun") {
                ++begun;
            } else if (kind == "challenge won") {
                ++wins;
                EXPECT_GT(amount, 0.0) << "a win has its prize";
                EXPECT_DOUBLE_EQ(m["challenge"][std::to_string(++won)].get<double>(), minute);
            } else if (kind == "gold rush begun") {
                if (ev.at("number") == "1") {
                    EXPECT_DOUBLE_EQ(m["gold_rush"]["1"].get<double>(), minute);
                }
                ++rushes;
            } else if (kind == "gold rush paid") {
                gold += amount;
            } else if (kind == "quit") {
                ++starts_seen;
            } else if (kind == "return") {
                ++returns_seen;
                ++returns;
                EXPECT_EQ(ev.at("minutes_away"), "10");
                EXPECT_GT(amount, 0.f);
                // The meter fills in 15 minutes; the game measures from its last frame (a second's slack).
                EXPECT_LE(amount, (10.0 * 60.0 + 1.0) / 900.0);
            }
        }
        EXPECT_EQ(sets, e["sets"].get<long>());
        EXPECT_EQ(begun, e["challenges_started"].get<long>());
        EXPECT_NEAR(spent, e["spent"].get<double>(), 1e-6 * std::max(1.0, spent));
        EXPECT_NEAR(gold, e["gold_cash"].get<double>(), 1e-6 * std::max(1.0, gold));
        EXPECT_EQ(starts_seen, e["starts"].get<long>());
        EXPECT_EQ(returns_seen, e["starts"].get<long>() - 1);
    }
    EXPECT_GT(purchases, 0);
    EXPECT_GT(wins, 0);
    EXPECT_GT(rushes, 0);
    EXPECT_GT(returns, 0);
    for (const auto& r : read_csv(dir / "rows.csv")) {
        const float meter = std::stof(r.at("gold_meter")), stamina = std::stof(r.at("current_stamina"));
        EXPECT_TRUE(meter >= 0.f && meter <= 1.f) << meter;
        EXPECT_GE(stamina, 0.f);
    }
    // A share writes only its report.
    EXPECT_EQ(run_captured({"sim", "--bot", "casual", "--minutes", "1", "--shard", "1/2", "--report", dir / "s.json",
                            "--events", dir / "e.csv"})
                  .code,
              2);
}

// A player is a preset with choices changed: each preset named as a player gives its bot's report
// byte for byte; a casual player who takes challenges wins some; a player file is read by the strict
// reader; a malformed choice is refused before any run.
TEST(Simulator, PlayersComposedOfChoices) {
    Folder dir;
    const std::vector<std::string> common = {"--minutes", "3", "--seeds", "1..2", "--session", "2", "--away", "20"};
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "sim");
        args.insert(args.end(), common.begin(), common.end());
        return args;
    };
    ASSERT_EQ(run_cli(with({"--bot", "all", "--report", dir / "bots.json", "--csv", dir / "bots.csv"})), 0);
    std::vector<std::string> players;
    for (const auto& p : sim::profiles()) players.insert(players.end(), {"--player", p.name});
    players.insert(players.end(), {"--report", dir / "players.json", "--csv", dir / "players.csv"});
    ASSERT_EQ(run_cli(with(players)), 0);
    EXPECT_EQ(*engine::read_file(dir / "players.json"), *engine::read_file(dir / "bots.json"));
    EXPECT_EQ(*engine::read_file(dir / "players.csv"), *engine::read_file(dir / "bots.csv"));

    // The casual player, who never takes a challenge, takes them when told to; and from a file.
    std::ofstream(dir / "keen.json") << R"({"preset": "casual", "challenges": "yes", "name": "keen casual",
                                           "session": "2..3", "away": 20})";
    const auto composed = run_captured(with({"--player", "casual,challenges=yes", "--player", dir / "keen.json",
                                             "--report", dir / "composed.json"}));
    ASSERT_EQ(composed.code, 0) << composed.err;
    const auto entries = nlohmann::json::parse(*engine::read_file(dir / "composed.json"))["bots"];
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0]["bot"], "casual challenges=yes");
    EXPECT_EQ(entries[1]["bot"], "keen casual");
    for (const auto& e : entries) EXPECT_GT(e["challenges_started"].get<int>(), 0) << e["bot"];
    EXPECT_NE(composed.out.find("challenge 1"), std::string::npos) << composed.out;

    const auto listed = run_captured({"sim", "--list-players"});
    EXPECT_EQ(listed.code, 0);
    for (const auto& p : sim::profiles()) EXPECT_NE(listed.out.find("  " + p.name + ": taps="), std::string::npos);
    EXPECT_NE(listed.out.find("challenges=yes|no"), std::string::npos);
    EXPECT_NE(listed.out.find("rate=N|A..B"), std::string::npos);

    std::ofstream(dir / "twice.json") << R"({"preset": "casual", "challenges": "yes", "challenges": "no"})";
    std::ofstream(dir / "unknown.json") << R"({"preset": "casual", "speed": 3})";
    std::ofstream(dir / "nopreset.json") << R"({"challenges": "yes"})";
    std::ofstream(dir / "backwards.json") << R"({"preset": "casual", "rate": "5..1"})";
    std::ofstream(dir / "listed.json") << R"({"preset": "casual", "rate": [1, 2]})";
    for (const std::string& bad : {std::string("casual,challenges=maybe"), std::string("casual,speed=3"),
                                   std::string("casual,rate=3..2"), std::string("casual,rate=0..4"),
                                   std::string("casual,rate=2..31"), std::string("casual,rate=2..x"),
                                   dir / "backwards.json", dir / "listed.json",
                                   std::string("nobody"), std::string("casual,session=30..5"),
                                   std::string("casual,buys=gems-first"), std::string("casual,rate"),
                                   dir / "twice.json", dir / "unknown.json", dir / "nopreset.json",
                                   dir / "missing.json", std::string("casual")}) {
        SCOPED_TRACE(bad);
        const auto refused = run_captured({"sim", "--bot", "casual", "--minutes", "1", "--player", bad});
        EXPECT_EQ(refused.code, 2);
        EXPECT_NE(refused.err.find("--player"), std::string::npos) << refused.err;
    }
}

// A tap rate given as a range is drawn for each start, within it, from the bot's seeded generator:
// the same seed draws the same rates, starts draw different ones, and the bot taps at what it drew.
TEST(Simulator, ARangedTapRateIsDrawnForEachStart) {
    Folder dir;
    std::ofstream(dir / "slow.json") << R"({"preset": "casual", "taps": "steady", "rate": "1..1.5"})";
    sim::Profile slow, fast;
    std::string error;
    ASSERT_TRUE(sim::compose_player(dir / "slow.json", slow, error)) << error;
    ASSERT_TRUE(sim::compose_player("casual,taps=steady,rate=2.5..3", fast, error)) << error;
    const sim::Schedule comes_and_goes(0.4, 0.1, 1);
    const auto run = sim::run_bot(driver::Options{}, slow, comes_and_goes, 3);
    ASSERT_EQ(run.start_rates.size(), 4u);
    for (float r : run.start_rates) {
        EXPECT_GE(r, 1.f);
        EXPECT_LE(r, 1.5f);
    }
    EXPECT_GT(std::set<float>(run.start_rates.begin(), run.start_rates.end()).size(), 1u) << "one rate for every start";
    const auto again = sim::run_bot(driver::Options{}, slow, comes_and_goes, 3);
    EXPECT_EQ(again.start_rates, run.start_rates);
    EXPECT_EQ(again.tally.taps, run.tally.taps);
    EXPECT_NE(sim::run_bot(driver::Options{}, slow, comes_and_goes, 4).start_rates, run.start_rates);
    const auto quick = sim::run_bot(driver::Options{}, fast, comes_and_goes, 3);
    EXPECT_GT(quick.tally.taps, run.tally.taps * 3 / 2) << "taps at the rate it drew";
}

// One simulation recorded as a game is recorded: the player's replay (the full game, drawing and
// all) matches it frame by frame; a run of several simulations, or of a bot that closes the game
// before the end, is refused with a message.
TEST(Simulator, ASimulationRecordedReplays) {
    Folder dir;
    std::ofstream(dir / "tuning.json") << R"({"set_cash_mult": 6})";
    const auto recorded = run_captured({"sim", "--bot", "challenger", "--minutes", "2", "--tuning", dir / "tuning.json",
                                        "--record", dir / "sim.jsonl"});
    ASSERT_EQ(recorded.code, 0) << recorded.err;
    EXPECT_NE(recorded.err.find("--remote-config"), std::string::npos) << recorded.err;
    driver::Options o;
    o.headless = true;
    o.replay = dir / "sim.jsonl";
    o.remote_config = dir / "tuning.json";
    ::testing::internal::CaptureStdout();
    const int status = driver::run_replay(o);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.rfind("replay matches the recording (3600 frames)", 0), 0u) << out;

    for (const std::vector<std::string>& several :
         {std::vector<std::string>{"--bot", "casual,grinder"}, {"--bot", "casual", "--seeds", "1..2"},
          {"--bot", "casual", "--sweep", "set_cash_mult=5,6"}, {"--bot", "idle", "--minutes", "6"}}) {
        std::vector<std::string> args = {"sim", "--record", dir / "no.jsonl"};
        if (several[1] != "idle") args.insert(args.end(), {"--minutes", "1"});
        args.insert(args.end(), several.begin(), several.end());
        const auto refused = run_captured(args);
        EXPECT_EQ(refused.code, 2) << several[1];
        EXPECT_NE(refused.err.find("--record"), std::string::npos) << refused.err;
        EXPECT_FALSE(fs::exists(dir / "no.jsonl"));
    }
}

namespace {

// CIE L*a*b* of an sRGB "#rrggbb" (D65), for the distance of two colours as the eye sees it.
std::array<double, 3> lab_of(const std::string& hex) {
    const unsigned v = unsigned(std::stoul(hex.substr(1), nullptr, 16));
    double c[3] = {double(v >> 16) / 255.0, double((v >> 8) & 255) / 255.0, double(v & 255) / 255.0};
    for (double& x : c) x = x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    const double xyz[3] = {(0.4124 * c[0] + 0.3576 * c[1] + 0.1805 * c[2]) / 0.95047,
                           0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2],
                           (0.0193 * c[0] + 0.1192 * c[1] + 0.9505 * c[2]) / 1.08883};
    double f[3];
    for (int i = 0; i < 3; ++i) f[i] = xyz[i] > 0.008856 ? std::cbrt(xyz[i]) : 7.787 * xyz[i] + 16.0 / 116.0;
    return {116.0 * f[1] - 16.0, 500.0 * (f[0] - f[1]), 200.0 * (f[1] - f[2])};
}

double delta_e(const std::string& a, const std::string& b) {
    const auto p = lab_of(a), q = lab_of(b);
    return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
}

std::vector<std::string> all_of(const std::string& text, const std::string& pattern) {
    std::vector<std::string> out;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

}  // namespace

// The plots scale with the sweep: past eight values of one key, each milestone's minute against the
// value (its median at each value as the report's seeds give it); two keys, a heat map of each
// milestone's median minute; a panel flat for every line is left out with a note; the legend's
// entries are all inside the picture and read apart, and neighbouring colours differ by ΔE 10 or
// more, ordered or not; many lines are named at their ends too, apart.
TEST(Simulator, PlotsThatScaleWithTheSweep) {
    for (bool ordered : {true, false})
        for (std::size_t n = 2; n <= 12; ++n) {
            const auto c = sim::series_colours(n, ordered);
            ASSERT_EQ(c.size(), n);
            for (std::size_t i = 1; i < n; ++i) EXPECT_GE(delta_e(c[i - 1], c[i]), 10.0) << n << " colours, " << i;
        }

    Folder dir;
    std::string values;
    for (int i = 0; i < 10; ++i) values += (i ? "," : "") + std::to_string(4 + i);
    ASSERT_EQ(run_cli({"sim", "--bot", "casual", "--minutes", "14", "--seeds", "1..2", "--sweep",
                       "set_cash_mult=" + values, "--plot", dir / "many.svg", "--report", dir / "many.json"}),
              0);
    const std::string many = *engine::read_file(dir / "many.svg");
    EXPECT_EQ(many.find("class=\"panel\""), std::string::npos) << "no line per value past eight";
    const auto groups = all_of(many, R"~(class="milestone-by-value" data-milestone="([^"]+)")~");
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups[0], "first purchase");
    // Its plotted medians, value by value, are the seeds' median minutes of the report.
    const auto points = all_of(many, R"~(data-milestone="first purchase">[\s\S]*?data-points="([^"]*)")~");
    ASSERT_EQ(points.size(), 1u);
    const auto entries = nlohmann::json::parse(*engine::read_file(dir / "many.json"))["bots"];
    std::istringstream pts(points[0]);
    int checked = 0;
    for (std::string p; pts >> p; ++checked) {
        const double value = std::stod(p.substr(0, p.find(':'))), minute = std::stod(p.substr(p.find(':') + 1));
        std::vector<double> v;
        for (const auto& e : entries) {
            if (e["tuning"]["set_cash_mult"].get<double>() != value) continue;
            sim::Milestones m = sim::milestones_from_json(e["milestones"]);
            v.push_back(sim::minute_of(m, {sim::MilestonePick::FIRST_PURCHASE, 0}));
        }
        ASSERT_EQ(v.size(), 2u);
        EXPECT_NEAR(minute, sim::quantile(v, 0.5), 1e-9) << value;
    }
    EXPECT_GE(checked, 5);

    ASSERT_EQ(run_cli({"sim", "--bot", "casual", "--minutes", "3", "--sweep", "set_cash_mult=4,8", "--sweep",
                       "l_mult=0.5,1,2", "--milestones", "level 1,level 2", "--plot", dir / "two.svg"}),
              0);
    const std::string two = *engine::read_file(dir / "two.svg");
    EXPECT_EQ(all_of(two, R"~(class="heat-map" data-bot="casual" data-milestone="([^"]+)")~"),
              (std::vector<std::string>{"level 1", "level 2"}));
    EXPECT_EQ(all_of(two, R"~(<rect class="(cell)")~").size(), 12u) << "a cell for each pair of values";

    // Lines against minutes: the casual bot never leaves the first load.
    ASSERT_EQ(run_cli({"sim", "--bot", "casual", "--minutes", "3", "--seeds", "1..2", "--sweep",
                       "set_cash_mult=4,5,6,7,8,9,10,11", "--plot", dir / "lines.svg"}),
              0);
    const std::string lines = *engine::read_file(dir / "lines.svg");
    EXPECT_EQ(lines.find("data-field=\"load\""), std::string::npos);
    EXPECT_NE(lines.find("load: 0 throughout for every line, left out"), std::string::npos);
    EXPECT_NE(lines.find("data-field=\"income\""), std::string::npos);
    EXPECT_NE(lines.find("minutes to the next purchase: nothing to draw, left out"), std::string::npos)
        << "no purchase in its first 3 minutes";
    const double width = std::stod(all_of(lines, R"~(<svg [^>]*width="([0-9.]+)")~").at(0));
    const double height = std::stod(all_of(lines, R"~(<svg [^>]*height="([0-9.]+)")~").at(0));
    const std::regex entry(R"~(<text class="entry" x="([0-9.]+)" y="([0-9.]+)" data-colour="([^"]+)">([^<]+)<)~");
    std::set<std::string> texts;
    std::vector<std::string> colours;
    for (auto it = std::sregex_iterator(lines.begin(), lines.end(), entry); it != std::sregex_iterator(); ++it) {
        const auto& m = *it;
        const std::string text = m[4];
        EXPECT_TRUE(texts.insert(text).second) << "two entries read alike: " << text;
        EXPECT_LE(std::stod(m[1]) + 7.6 * double(text.size()), width) << text;
        EXPECT_LE(std::stod(m[2]), height) << text;
        colours.push_back(m[3]);
    }
    EXPECT_EQ(texts.size(), 8u);
    for (std::size_t i = 1; i < colours.size(); ++i) EXPECT_GE(delta_e(colours[i - 1], colours[i]), 10.0);

    // Eight lines a panel: each one's name at its end as well, inside the picture, apart from the others.
    const std::regex label(R"~(<text class="direct-label" x="([0-9.]+)" y="([0-9.]+)"[^>]*>([^<]+)<)~");
    const auto panels = all_of(lines, R"~(<g class="panel" data-field="\w+">([\s\S]*?)</g>\n</g>)~");
    ASSERT_EQ(panels.size(), 3u) << "level, cash earned, cash per minute";
    for (const auto& panel : panels) {
        std::set<std::string> named;
        std::vector<double> ys;
        for (auto it = std::sregex_iterator(panel.begin(), panel.end(), label); it != std::sregex_iterator(); ++it) {
            const auto& m = *it;
            named.insert(m[3]);
            ys.push_back(std::stod(m[2]));
            EXPECT_LE(std::stod(m[1]) + 7.6 * double(m[3].length()), width) << m[3];
            EXPECT_LE(std::stod(m[2]), height) << m[3];
        }
        EXPECT_EQ(named, texts);
        std::sort(ys.begin(), ys.end());
        for (std::size_t i = 1; i < ys.size(); ++i) EXPECT_GE(ys[i] - ys[i - 1], 14.0) << "two names overlap";
    }
}
