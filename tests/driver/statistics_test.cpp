// The statistics over a scripted session and across a restart, an older saved game without them,
// and a headless run that stays silent: no device, and not a word about sound in the log.
#include "tests/driver/driver_fixture.h"

using Statistics = Driver;

TEST_F(Statistics, ASessionCountsAndARestartKeepsTheCount) {
    constexpr long FRAMES = 30 * 60;
    constexpr long FROM = 4, TO = FRAMES - 150, EVERY = 4;  // from the game scene's first frames on
    auto script = write("play.jsonl", steady_taps(FROM, TO, EVERY));
    auto first = base("data", "first.json");
    first.insert(first.end(), {"--frames", std::to_string(FRAMES), "--script", script.string()});
    ASSERT_EQ(run(first), 0);
    const auto d = read_json(dir / "first.json");
    const auto st = d["statistics"];
    const auto gm = d["game_manager"];
    EXPECT_EQ(st["taps"].get<double>(), double((TO - FROM + EVERY - 1) / EVERY)) << "every tap of the script";
    EXPECT_GT(st["repetitions"].get<double>(), 10.0);
    EXPECT_EQ(st["sets"].get<double>(), std::floor(st["repetitions"].get<double>() / 10.0));
    EXPECT_EQ(st["cash_earned"].get<double>(), gm["current_cash"].get<double>()) << "nothing was spent";
    EXPECT_EQ(st["highest_level"].get<int>(), int(std::floor(gm["current_level"].get<double>())));
    EXPECT_NEAR(st["time_played"].get<double>(), FRAMES / 30.0, 1.0);
    for (const char* k : {"challenges_won", "challenges_lost", "gold_rushes"}) EXPECT_EQ(st[k].get<double>(), 0.0) << k;
    // Headless there is no device: silence, and not a word about sound in the log.
    EXPECT_EQ(d["settings_manager"]["sound_device_open"], false);
    for (auto& e : d["log"]) {
        const std::string m = e["message"];
        EXPECT_EQ(m.find("audio"), std::string::npos) << m;
        EXPECT_EQ(m.find("sound"), std::string::npos) << m;
    }

    // Two more minutes later: the counts go on from where they stood.
    auto second = base("data", "second.json");
    *(std::find(second.begin(), second.end(), "--clock") + 1) = "2026-06-01T12:05:00";
    second.insert(second.end(), {"--frames", "60"});
    ASSERT_EQ(run(second), 0);
    const auto st2 = read_json(dir / "second.json")["statistics"];
    EXPECT_EQ(st2["taps"], st["taps"]);
    EXPECT_EQ(st2["sets"], st["sets"]);
    EXPECT_EQ(st2["cash_earned"], st["cash_earned"]);
    EXPECT_NEAR(st2["time_played"].get<double>(), st["time_played"].get<double>() + 2.0, 0.5) << "away is not play";
}

TEST_F(Statistics, AnOlderSavedGameStartsThemAtZeroAndADamagedFigureIsBroughtIntoRange) {
    fs::create_directories(dir / "data");
    write("data/save.json", R"({"format":1,"components":{"game_manager":{"current_cash":50,"current_level":3.5}}})");
    auto args = base("data", "d.json");
    args.insert(args.end(), {"--frames", "3"});
    ASSERT_EQ(run(args), 0);
    auto d = read_json(dir / "d.json");
    EXPECT_EQ(d["statistics"]["taps"].get<double>(), 0.0);
    EXPECT_EQ(d["statistics"]["highest_level"].get<int>(), 3) << "the level reached shows at once";
    for (auto& e : d["log"]) EXPECT_NE(e["level"], "error") << e["message"];

    write("data/save.json", R"({"format":1,"components":{"statistics":{"taps":-40,"sets":12}}})");
    ASSERT_EQ(run(args), 0);
    d = read_json(dir / "d.json");
    EXPECT_EQ(d["statistics"]["taps"].get<double>(), 0.0);
    EXPECT_EQ(d["statistics"]["sets"].get<double>(), 12.0);
}

// Several presses between two frames make one tap of the rules, but the statistics count each.
TEST_F(Statistics, EveryPressCountsThoughAFrameRecordsOneTap) {
    auto script = write("presses.jsonl", "{\"frame\":45,\"action\":\"tap\",\"count\":5}\n"
                                         "{\"frame\":50,\"action\":\"tap\"}\n"
                                         "{\"frame\":55,\"action\":\"tap\",\"count\":1000}\n");
    auto args = base("data", "d.json");
    args.insert(args.end(), {"--frames", "60", "--script", script.string()});
    ASSERT_EQ(run(args), 0);
    const auto d = read_json(dir / "d.json");
    EXPECT_EQ(d["statistics"]["taps"].get<double>(), 1006.0);
    EXPECT_EQ(d["tap_manager"]["clickTimestamps"], 3) << "one tap of the rules a frame";
}
