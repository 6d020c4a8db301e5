// Whole-game flows through the headless driver, as a bot or a bug report drives them.
#include "core/upgrades_manager.h"
#include "tests/driver/driver_fixture.h"
#include "ui/scene_names.h"

using Flow = Driver;

TEST_F(Flow, TwoMinutesOfSteadyTappingPayForTheSets) {
    auto script = write("taps.jsonl", steady_taps(1, 3600, 10));  // three taps a second
    auto args = base("data", "d.json");
    args.insert(args.end(), {"--frames", "3600", "--script", script.string()});
    ASSERT_EQ(run(args), 0);
    auto d = read_json(dir / "d.json");
    auto gm = d["game_manager"];
    double level = gm["current_level"].get<double>();
    double cash = gm["current_cash"].get<double>();
    int sets = int(cash / 5.0);
    EXPECT_GE(sets, 3);
    EXPECT_EQ(cash, 5.0 * sets);  // 5 a set at the first load
    // The level those sets give: 2 sets per level at 0, 4 at 1, 10 at 2 (float shares, a double sum).
    double expect_level = 0.0;
    for (int i = 0; i < sets; ++i) {
        float l = float(std::floor(expect_level));
        expect_level += 50.f / (100.f * (l * l + 1.f));
    }
    EXPECT_EQ(level, expect_level);
    int level_ups = 0;
    for (auto& e : d["analytics"])
        if (e["event"] == "level_up") {
            ++level_ups;
            EXPECT_EQ(e["param"], "player_level");
        }
    EXPECT_EQ(level_ups, int(std::floor(level)));
    for (auto& e : d["log"]) EXPECT_NE(e["level"], "error") << e["message"];
}

TEST_F(Flow, WithoutTapsTheLiftSinksBackAndNothingCounts) {
    auto script = write("taps.jsonl", steady_taps(1, 12, 5));  // a push that stops short of the top
    auto args = base("data", "d.json");
    args.insert(args.end(), {"--frames", "600", "--script", script.string()});
    ASSERT_EQ(run(args), 0);
    auto gm = read_json(dir / "d.json")["game_manager"];
    EXPECT_EQ(gm["reps_count"], 0);
    EXPECT_EQ(gm["current_cash"], 0.0);
    EXPECT_LE(gm["anim_time"].get<float>(), 0.05f);
}

TEST_F(Flow, EarnTapOpenTheUpgradeMenuAndBuyPower) {
    // About fourteen sets pay for the first power level.
    std::string s = steady_taps(1, 18000, 10);
    s += click(18000, names::path::UPGRADE_BUTTON);
    s += click(18001, names::upgrade_buy_button(1));
    auto script = write("buy.jsonl", s);
    auto args = base("data", "d.json");
    args.insert(args.end(), {"--frames", "18003", "--script", script.string()});
    ASSERT_EQ(run(args), 0);
    auto d = read_json(dir / "d.json");
    auto ui = d["ui"];
    const std::string row = "game.canvas/upgrades.menu/upgrades.list/power.row/";
    EXPECT_TRUE(ui["game.canvas/upgrades.menu"]["active"].get<bool>());
    EXPECT_EQ(ui[row + "title.txt"]["text"], "POWER LV.3");
    EXPECT_EQ(ui[row + "deets.txt"]["text"], "2 -> 3");
    EXPECT_EQ(d["incremental_logic"]["lvl_power"], 2);
    EXPECT_NE(ui[row + "price.txt"]["text"], "69");
    float cash = d["game_manager"]["current_cash"].get<float>();
    EXPECT_EQ(ui["game.canvas/counter.bar/rings/text"]["text"].get<std::string>(),
              std::to_string(int(cash)));  // the counter has caught up with the lower cash
    for (auto& e : d["log"]) EXPECT_NE(e["level"], "error") << e["message"];
}
