// Challenges, loads and the prize under presses in an order nobody planned, through the headless
// driver's scripts and the same press routing as a mouse: one row per order, each a few short
// scripts and the state they must end in.
#include <functional>
#include <optional>
#include "core/game_manager.h"
#include "core/incremental_logic.h"
#include "core/loads.h"
#include "driver/game_app.h"
#include "engine/animator.h"
#include "engine/scene.h"
#include "services/analytics.h"
#include "tests/driver/driver_fixture.h"
#include "ui/hud_manager.h"

using PressOrder = Driver;

namespace {

namespace path = names::path;
core::game_manager& gm() { return *core::game_manager::instance(); }
core::incremental_logic& il() { return *core::incremental_logic::instance(); }

// One part of a row: a script whose frame 0 is the frame after the part before, run for at most
// `frames` frames or until `until` holds after a frame; or, with `restart`, a quit as the player
// quits and a new start of the program on the same data.
struct Part {
    std::string script;
    long frames;
    std::function<bool()> until = {};
    bool restart = false;
};

// The start of a challenge from the menu bar and ten push-ups' worth of taps; over once it is won.
Part win() {
    std::string s = Driver::click(0, path::CHALLENGE_BUTTON) + Driver::click(1, path::CHALLENGE_START);
    s += Driver::steady_taps(2, 900, 3);
    return {s, 900, [] { return gm().challenge_prize > 0.f; }};
}
bool result_open() { return ui::hud_manager::instance()->challenge_end_screen->active_self(); }
// Open, and its buttons faded in (0.6 s after it opened) so that they take presses.
bool result_ready() {
    auto* screen = ui::hud_manager::instance()->challenge_end_screen.get();
    return screen->active_self() &&
           screen->find_child(names::DOUBLE_BUTTON)->get_component<engine::Button>()->interactable;
}
// The result screen comes 1.5 s after the win: this part is the time between the two, and the
// fade-in of its buttons.
Part before_the_result(std::string script) { return {std::move(script), 90, result_ready}; }
Part then(std::string script, long frames, std::function<bool()> until = {}) {
    return {std::move(script), frames, std::move(until)};
}
Part restart() { return {"", 0, {}, true}; }

std::string player_state() {
    auto* p = engine::Engine::current()->scene()->find_with_tag("player");
    return p->get_component<engine::Animator>()->current_state();
}

bool warned(const std::string& needle) {
    for (auto& e : engine::captured_log())
        if (e.level == "warning" && e.message.find(needle) != std::string::npos) return true;
    return false;
}

int challenge_begins() {
    int n = 0;
    for (auto& e : services::Analytics::current().events()) n += e.event == "challenge_begin";
    return n;
}

}  // namespace

TEST_F(PressOrder, ChallengesLoadsAndPrizesHoldWhateverIsPressed) {
    std::vector<double> saved_prizes;  // what the saved game holds at each quit of a restart
    struct Row {
        const char* name;
        std::string saved;  // the saved game's game_manager and incremental_logic, "" for a first run
        const char* ads;
        std::vector<Part> parts;
        std::function<void()> expect;
    };
    const Row rows[] = {
        {"win at load 0, move to load 1, no thanks: the prize of the won load",
         "",
         "none",
         {win(), before_the_result(click(1, path::LOAD_BUTTON) + click(2, path::LOAD_PLUS)),
          then(click(0, path::RESULT_NO), 5)},
         [] {
             EXPECT_EQ(il().current_load_level, 1);
             EXPECT_EQ(gm().current_cash, 50.0) << "not the 200 of load 1";
             EXPECT_EQ(gm().challenge_prize, 0.f);
             auto* extra = ui::hud_manager::instance()->challenge_end_screen->find_child("extra.text");
             EXPECT_EQ(extra->get_component<engine::TextLabel>()->text, "prize: 50") << "as the screen said";
         }},
        {"win at load 0, move to load 1, the video: twice the prize, then the prize",
         "",
         "ready",
         {win(), before_the_result(click(1, path::LOAD_BUTTON) + click(2, path::LOAD_PLUS)),
          then(click(0, path::RESULT_DOUBLE) + line(2, "ad", "event", "reward") + line(3, "ad", "event", "close"), 6)},
         [] { EXPECT_EQ(gm().current_cash, 150.0) << "not the 600 of load 1"; }},
        {"win, start the next challenge before the result, close the old screen, start again",
         R"("game_manager":{"current_stamina":1800},"incremental_logic":{"lvl_power":5,"lvl_stamina":5})",
         "none",
         {win(),
          // The menu opens and its start is pressed in one frame, before any refresh could dim it.
          before_the_result(click(1, path::LOAD_BUTTON) + click(2, path::LOAD_PLUS) + click(3, path::CHALLENGE_BUTTON) +
                            click(3, path::CHALLENGE_START)),
          then(click(0, path::RESULT_NO) + click(2, path::CHALLENGE_BUTTON) + click(3, path::CHALLENGE_START) +
                   steady_taps(4, 1100, 3),
               1100, [] { return gm().challenges_completed == 2; }),
          then("", 60)},
         [] {
             EXPECT_EQ(challenge_begins(), 2) << "the start under the coming result began nothing";
             EXPECT_EQ(gm().current_cash, 50.0);
             EXPECT_EQ(gm().challenge_prize, 200.f) << "the new win's prize, at load 1";
             EXPECT_FALSE(gm().challenge_mode);
             EXPECT_EQ(player_state(), "lift") << "the push-up ended with its challenge";
             EXPECT_TRUE(engine::Engine::current()->scene()->find("ring.pool"));
         }},
        {"minus three times during the load 3 challenge",
         R"("game_manager":{"challenges_completed":3,"current_stamina":6000},
            "incremental_logic":{"current_load_level":3,"lvl_power":30,"lvl_stamina":10})",
         "none",
         {// In the frame of the start, before the buttons are refreshed, then on the dimmed button.
          then(click(0, path::CHALLENGE_BUTTON) + click(1, path::CHALLENGE_START) + click(1, path::LOAD_BUTTON) +
                   click(1, path::LOAD_MINUS) + click(1, path::LOAD_MINUS) + click(1, path::LOAD_MINUS) +
                   click(60, path::LOAD_BUTTON) + click(60, path::LOAD_MINUS) + steady_taps(2, 900, 3),
               900, [] { return gm().challenge_prize > 0.f; }),
          before_the_result(""), then(click(0, path::RESULT_NO), 5)},
         [] {
             // The menus open nothing during a challenge, in its first frame as later.
             EXPECT_TRUE(warned("\"load.menu/load.panel/button.minus\" found nothing"));
             EXPECT_TRUE(warned("\"game.menu/menus/load.button\": the button is not interactable"))
                 << "dimmed while the challenge runs";
             EXPECT_EQ(il().current_load_level, 3);
             EXPECT_EQ(gm().challenges_completed, 4) << "the won load unlocks the next one, and only that";
             EXPECT_EQ(gm().current_cash, 3200.0) << "the prize of load 3";
         }},
        {"two minus presses in one frame at load 1",
         R"("game_manager":{"challenges_completed":1},"incremental_logic":{"current_load_level":1})",
         "none",
         {then(click(2, path::LOAD_BUTTON) + click(4, path::LOAD_MINUS) + click(4, path::LOAD_MINUS), 8)},
         [] { EXPECT_EQ(il().current_load_level, 0); }},
        {"two plus presses in one frame at load 10, every challenge won",
         R"("game_manager":{"challenges_completed":)" + std::to_string(core::LOAD_COUNT) +
             R"(},"incremental_logic":{"current_load_level":10})",
         "none",
         {then(click(2, path::LOAD_BUTTON) + click(4, path::LOAD_PLUS) + click(4, path::LOAD_PLUS), 8)},
         [] {
             EXPECT_EQ(il().current_load_level, core::LAST_LOAD);
             auto* scene = engine::Engine::current()->scene();
             EXPECT_FALSE(engine::find_path(*scene, path::LOAD_PLUS)->get_component<engine::Button>()->interactable);
             EXPECT_EQ(engine::find_path(*scene, std::string(path::LOAD_BUTTON) + "/dot")
                           ->get_component<engine::Image>()
                           ->color,
                       ui::hud_manager::TRANSPARENT)
                 << "nothing heavier left to choose";
         }},
        {"win, quit with the result screen open, start again, and again",
         "",
         "none",
         {win(), before_the_result(""), restart(), then("", 5), restart(), then("", 5)},
         [&] {
             EXPECT_EQ(gm().current_cash, 50.0) << "the plain prize, once";
             EXPECT_EQ(gm().challenge_prize, 0.f);
             EXPECT_FALSE(result_open());
             EXPECT_EQ(saved_prizes, (std::vector<double>{50.0, 0.0})) << "kept until paid";
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        engine::clear_captured_log();
        fs::remove_all(dir / "data");
        fs::create_directories(dir / "data");
        if (!row.saved.empty()) write("data/save.json", R"({"format":1,"components":{)" + row.saved + "}}");
        auto args = base("data", "unused.json");
        args.insert(args.end(), {"--ads", row.ads, "--frames", "0"});
        const driver::Options options = parse_args(args).options;
        auto start = [&] {
            auto g = std::make_unique<driver::GameApp>(options, true);
            driver::run_frames(*g, {}, 3, 1.0 / 30);  // the consent gate hands over to the game
            return g;
        };
        auto game = start();
        for (const Part& part : row.parts) {
            if (part.restart) {
                game->quit();
                saved_prizes.push_back(
                    read_json(dir / "data" / "save.json")["components"]["game_manager"]["challenge_prize"]);
                game.reset();
                game = start();
                continue;
            }
            auto script = driver::parse_script(part.script);
            ASSERT_TRUE(script.error.empty()) << script.error;
            driver::FrameHooks hooks;
            if (part.until) hooks.until = [&](long) { return part.until(); };
            const long ran = driver::run_frames(*game, script.actions, part.frames, 1.0 / 30, hooks);
            if (part.until) {
                ASSERT_LT(ran, part.frames) << "the part never got where it leads";
            }
        }
        row.expect();
        for (auto& e : engine::captured_log()) {
            if (e.message.find("covers it") != std::string::npos) ADD_FAILURE() << e.message;
        }
    }
}
