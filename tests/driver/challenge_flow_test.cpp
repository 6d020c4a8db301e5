// A first run through the headless driver: consent, a minute of lifting, a challenge behind an
// interstitial, the doubled prize, and the next load it unlocks.
#include <algorithm>
#include "tests/driver/driver_fixture.h"

using ChallengeFlow = Driver;

namespace {

// How many sets lead from level 0 to `level` (a set's experience, a float, summed in double).
int sets_for_level(double level) {
    double l = 0.0;
    for (int n = 0; n < 1000; ++n) {
        if (l == level) return n;
        const float whole = float(std::floor(l));
        l += 50.f / (100.f * (whole * whole + 1.f));
    }
    return -1;
}

}  // namespace

TEST_F(ChallengeFlow, FirstRunWinsTheFirstChallengeAndDoublesItsPrize) {
    std::string s = click(1, names::path::CONSENT_ACCEPT);
    s += steady_taps(40, 1840, 10);  // a minute of lifting: a few sets
    s += click(1900, names::path::CHALLENGE_BUTTON);
    s += click(1901, names::path::CHALLENGE_START);  // the interstitial shows
    s += line(1910, "ad", "event", "close");         // ...and the countdown begins
    s += steady_taps(1911, 1911 + 40 + 900, 8);      // ten push-ups in 30 s need about a tap every 8 frames
    s += click(2900, names::path::RESULT_DOUBLE);
    s += line(2905, "ad", "event", "reward");
    s += line(2906, "ad", "event", "close");
    s += click(2910, names::path::LOAD_BUTTON);
    s += click(2911, names::path::LOAD_PLUS);
    auto script = write("flow.jsonl", s);
    std::vector<std::string> args = {"--headless",
                                     "--data-dir",
                                     (dir / "data").string(),
                                     "--dump",
                                     (dir / "d.json").string(),
                                     "--clock",
                                     "2026-06-01T12:00:00",
                                     "--ads",
                                     "ready",
                                     "--frames",
                                     "2915",
                                     "--script",
                                     script.string()};
    ASSERT_EQ(run(args), 0);
    auto d = read_json(dir / "d.json");

    auto gm = d["game_manager"];
    EXPECT_EQ(gm["challenges_completed"], 1);
    EXPECT_EQ(gm["challenge_mode"], false);
    EXPECT_GT(gm["challenge_timer"].get<float>(), 0.f) << "won before the time ran out";
    const int sets = sets_for_level(gm["current_level"].get<double>());
    ASSERT_GE(sets, 1);
    EXPECT_EQ(gm["current_cash"].get<double>(), 5.0 * sets + 150.0) << sets << " sets and the doubled prize";

    struct Shown {
        const char* kind;
        nlohmann::json placement;
        const char* outcome;
        long frame;  // -1: whenever the client has initialised
    };
    const Shown expected[] = {
        {"banner", nullptr, "shown", -1},
        {"interstitial", nullptr, "shown", 1901},
        {"interstitial", nullptr, "closed", 1910},
        {"rewarded", "challenge_double", "shown", 2900},
        {"rewarded", "challenge_double", "rewarded", 2905},
        {"rewarded", "challenge_double", "closed", 2906},
    };
    auto ads = d["ads"];
    ASSERT_EQ(ads.size(), std::size(expected)) << ads.dump();
    for (std::size_t i = 0; i < ads.size(); ++i) {
        EXPECT_EQ(ads[i]["kind"], expected[i].kind) << i;
        EXPECT_EQ(ads[i]["placement"], expected[i].placement) << i;
        EXPECT_EQ(ads[i]["outcome"], expected[i].outcome) << i;
        if (expected[i].frame >= 0) {
            EXPECT_EQ(ads[i]["frame"], expected[i].frame) << i;
        }
    }

    auto analytics = d["analytics"];
    auto begin =
        std::find_if(analytics.begin(), analytics.end(), [](auto& e) { return e["event"] == "challenge_begin"; });
    ASSERT_NE(begin, analytics.end());
    EXPECT_EQ((*begin)["param"], "load_level");
    EXPECT_EQ((*begin)["value"], 0.0);

    // The win unlocked the next load.
    EXPECT_EQ(d["incremental_logic"]["current_load_level"], 1);
    EXPECT_EQ(d["ui"]["game.canvas/load.menu/load.panel/value"]["text"], "10Kg plates");
    for (auto& e : d["log"]) EXPECT_NE(e["level"], "error") << e["message"];
}
