// Two games in one process, stepped in turn frame by frame, each give exactly the dump and the
// saved game that they give alone in a process of their own.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include "driver/game_app.h"
#include "driver/headless.h"
#include "engine/files.h"
#include "engine/log.h"
#include "services/save_package.h"

namespace fs = std::filesystem;

namespace {

// Plays two scripted games twice and compares the results: first each by itself through the built
// binary in a child process, then both inside this process, a frame of one and a frame of the
// other. A Game holds what both ways of running must share (seed, clock, script and frame count),
// because a difference in one of them could change the dump without any fault in the game. Each
// run has its own data directory, and game b's two directories are filled from one saved game
// before either run starts. State leaking between two live games would show as a difference in the
// dump or in save.json.
struct Game {
    std::string name;
    std::uint64_t seed;
    const char* clock;
    std::string script;  // JSON Lines
    long frames;
};

// Taps in bursts, a purchase, the menus, a pause, a clock jump: most of what a session touches.
std::string script_a() {
    std::string s = R"({"frame": 3, "action": "click", "target": "consent.canvas/accept.button"})"
                    "\n";
    // 287 entries, at frames 40, 43 and so on to 898, each of two presses, so the last tap lies
    // ahead of the first menu click at 910.
    for (int f = 40; f < 900; f += 3)
        s += R"({"frame": )" + std::to_string(f) +
             R"(, "action": "tap", "count": 2})"
             "\n";
    s += R"({"frame": 910, "action": "click", "target": "game.menu/menus/upgrade.button"})"
         "\n";
    s += R"({"frame": 915, "action": "click", "target": "upgrades.menu/upgrades.list/1/button"})"
         "\n";
    s += R"({"frame": 920, "action": "click", "target": "upgrades.menu/close.button"})"
         "\n";
    s += R"({"frame": 930, "action": "pause"})"
         "\n"
         R"({"frame": 960, "action": "resume"})"
         "\n";
    // The last tap falls at frame 1398, still within the 1400 frames that game a is given in the
    // test.
    for (int f = 970; f < 1400; f += 4)
        s += R"({"frame": )" + std::to_string(f) +
             R"(, "action": "tap"})"
             "\n";
    return s;
}

// Needs no consent click, unlike script_a, because the saved game that b starts from was made with
// consent given. It ends with taps up to frame 1198, inside b's 1200 frames.
std::string script_b() {
    // Half an hour after its saved game: the welcome-back card first.
    std::string s = R"({"frame": 3, "action": "click", "target": "welcome.card/ok.button"})"
                    "\n";
    for (int f = 5; f < 700; f += 2)
        s += R"({"frame": )" + std::to_string(f) +
             R"(, "action": "tap"})"
             "\n";
    // The jump of 1800 seconds is another half hour away in the middle of play, which is why the
    // script presses the welcome card's button a second time at frame 720.
    s += R"({"frame": 710, "action": "clock", "seconds": 1800})"
         "\n";
    s += R"({"frame": 720, "action": "click", "target": "welcome.card/ok.button"})"
         "\n";
    s += R"({"frame": 730, "action": "click", "target": "game.menu/menus/load.button"})"
         "\n";
    s += R"({"frame": 740, "action": "click", "target": "load.menu/close.button"})"
         "\n";
    s += R"({"frame": 750, "action": "click", "target": "game.menu/menus/challenge.button"})"
         "\n";
    s += R"({"frame": 760, "action": "click", "target": "challenge.menu/start.button"})"
         "\n";
    for (int f = 800; f < 1200; f += 2)
        s += R"({"frame": )" + std::to_string(f) +
             R"(, "action": "tap"})"
             "\n";
    return s;
}

// The process id in the directory name keeps test processes running at the same time apart, and
// SetUp clears what an earlier process with the same id may have left.
struct TwoGames : ::testing::Test {
    fs::path root = fs::temp_directory_path() / ("irontap-two-games-" + std::to_string(::getpid()));
    void SetUp() override {
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    // Gives for example root/a-alone and root/a-paired, so the two runs of one game never write to
    // the same save.json.
    fs::path data(const Game& g, const char* how) { return root / (g.name + "-" + how); }
    // A missing file becomes a text holding its own path. Two missing saves therefore compare
    // unequal, since their paths differ, and a missing dump fails to parse as JSON.
    std::string read(const fs::path& p) { return engine::read_file(p).value_or("(missing " + p.string() + ")"); }

    // The game alone, in a process of its own, as `irontap --headless` runs it.
    void alone(const Game& g, const fs::path& script) {
        // Passes the same seed, clock, script and frame count that the paired run sets through
        // Options and ScriptRun. The child's output is discarded; only its exit status, the dump
        // and the data directory are used.
        const std::string cmd = std::string(IRONTAP_BINARY) + " --headless --frames " + std::to_string(g.frames) +
                                " --seed " + std::to_string(g.seed) + " --clock " + g.clock + " --data-dir " +
                                data(g, "alone").string() + " --script " + script.string() + " --dump " +
                                (root / (g.name + "-alone.json")).string() + " > /dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
};

}  // namespace

TEST_F(TwoGames, SteppedInTurnEachGivesTheDumpAndSaveItGivesAlone) {
    const Game games[2] = {{"a", 3, "2026-06-01T12:00:00", script_a(), 1400},
                           {"b", 7, "2026-06-02T08:30:00", script_b(), 1200}};
    // Game b starts from a saved game of its own (consent given, a few sets made).
    {
        // Makes b's saved game with 200 taps, one on every second of 400 frames. The enclosing
        // block destroys this game before its directory is copied.
        driver::Options o;
        o.headless = true;
        o.consented = true;
        o.clock = "2026-06-02T08:00:00";
        o.data_dir = (root / "b-start").string();
        driver::GameApp start(o, true);
        for (int f = 0; f < 400; ++f) {
            if (f % 2 == 0) start.tap(1);
            start.frame(1.0 / 30);
        }
        start.quit();
    }
    // One copy for each run, because a run changes its data directory and the second would
    // otherwise start from where the first ended.
    for (const char* how : {"alone", "paired"}) fs::copy(root / "b-start", data(games[1], how));

    std::vector<driver::Action> actions[2];
    std::unique_ptr<driver::GameApp> apps[2];
    // Declared after the actions and the apps, so the runs are destroyed first and never outlive
    // the game they step.
    std::unique_ptr<driver::ScriptRun> runs[2];
    for (int i = 0; i < 2; ++i) {
        const fs::path script = root / (games[i].name + ".jsonl");
        // The unnamed stream is closed at the end of the statement, so the script is complete on
        // disk before the child process reads it.
        std::ofstream(script) << games[i].script;
        alone(games[i], script);
        ASSERT_TRUE(driver::load_script(script.string(), actions[i]));
    }
    // The dump carries the log, and the game that made b's save ran in this process. Its lines are
    // dropped before the paired games are built, as the child processes start without them.
    engine::clear_captured_log();
    for (int i = 0; i < 2; ++i) {
        driver::Options o;
        o.headless = true;
        o.seed = games[i].seed;
        o.clock = games[i].clock;
        o.data_dir = data(games[i], "paired").string();
        apps[i] = std::make_unique<driver::GameApp>(o, true);
        runs[i] = std::make_unique<driver::ScriptRun>(*apps[i], actions[i], 1.0 / 30);
    }
    // In turn, a frame each, until both have played all their frames.
    for (bool more = true; more;) {
        more = false;
        // After 1200 rounds b has played its frames and only a is stepped, up to 1400. A round in
        // which no step returns true ends the loop.
        for (int i = 0; i < 2; ++i)
            if (runs[i]->frames_run() < games[i].frames && !apps[i]->quitting()) more |= runs[i]->step();
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(games[i].name);
        apps[i]->quit();
        const nlohmann::json paired = apps[i]->dump();
        const nlohmann::json single = nlohmann::json::parse(read(root / (games[i].name + "-alone.json")));
        // Two games in which nothing happened would also be equal, so the comparison counts only
        // once some play is proven.
        EXPECT_GT(paired["statistics"]["repetitions"].get<double>(), 5.0) << "the game was played";
        EXPECT_EQ(paired, single);
        EXPECT_EQ(read(data(games[i], "paired") / "save.json"), read(data(games[i], "alone") / "save.json"));
    }
}
