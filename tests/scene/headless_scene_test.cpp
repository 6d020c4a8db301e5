// Ten minutes of play through the headless driver, with steady tapping and one gold rush: the
// scene reports no error, and every pickup that flew is gone.
#include <algorithm>
#include "tests/driver/driver_fixture.h"

using HeadlessScene = Driver;

namespace {

// The object's own name in a dump path: the last name, without its "#k".
std::string leaf(const std::string& path) {
    std::string name = path.substr(path.rfind('/') + 1);
    return name.substr(0, name.find('#'));
}
bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

TEST_F(HeadlessScene, TenMinutesWithAGoldRushLeaveNoPickupBehind) {
    // A first, short run leaves a saved game; an hour away fills the gold meter.
    auto first = base("data", "first.json");
    first.insert(first.end(), {"--frames", "60"});
    ASSERT_EQ(run(first), 0);

    constexpr long FRAMES = 30 * 600;
    std::string s = click(5, names::path::WELCOME_OK);  // back after an hour: the card first
    s += steady_taps(6, FRAMES - 900, 10);              // the last 30 s are idle: every flight lands
    s += click(3000, names::path::GOLD_BUTTON);
    auto script = write("play.jsonl", s);
    auto args = base("data", "d.json");
    *(std::find(args.begin(), args.end(), "--clock") + 1) = "2026-06-01T13:00:00";
    args.insert(args.end(), {"--frames", std::to_string(FRAMES), "--script", script.string()});
    ASSERT_EQ(run(args), 0);
    auto d = read_json(dir / "d.json");

    for (auto& e : d["log"]) EXPECT_NE(e["level"], "error") << e["message"];
    auto gm = d["game_manager"];
    EXPECT_GT(gm["current_cash"].get<float>(), 0.f);
    EXPECT_FALSE(gm["gold_mode"].get<bool>());
    EXPECT_GT(gm["gold_rep_counter"].get<float>(), 0.f);  // the rush counted repetitions
    EXPECT_LT(gm["gold_counter"].get<float>(), 0.9f);     // and drained the meter

    int in_pool = 0, gold_templates = 0;
    for (auto& [path, o] : d["objects"].items()) {
        const std::string name = leaf(path);
        if (name == "ring") {
            EXPECT_TRUE(starts_with(path, "ring.pool/") || starts_with(path, "templates/")) << path;
            in_pool += starts_with(path, "ring.pool/");
        } else if (name == "cup") {
            EXPECT_TRUE(starts_with(path, "templates/")) << path;
        } else if (name == "gold.bar") {
            EXPECT_TRUE(starts_with(path, "gold.stack/")) << path;
            EXPECT_FALSE(o["active"].get<bool>()) << path;
            ++gold_templates;
        }
    }
    EXPECT_EQ(gold_templates, 20);
    EXPECT_EQ(in_pool, gm["reps_count"].get<int>() % 10);  // only the rings of the unfinished set
}
