// The time away counts whenever the game is away, not only when it starts: a wall clock that ran
// ahead of the frames (a hidden page, a phone's screen off, a suspended laptop) is credited to the
// gold meter as a start after that long would credit it, and nothing else of a start happens.
#include "driver/script.h"
#include "engine/files.h"
#include "tests/driver/game_fixture.h"
#include "ui/hud_manager.h"
#include "ui/scene_names.h"
#include "ui/settings_manager.h"

using TimeAway = GameFixture;

namespace {
constexpr double DT = 1.0 / 30;
constexpr float FILL = 900.f;  // seconds that fill the meter

void move_clock(driver::GameApp& g, double seconds) {
    driver::Action a;
    a.kind = driver::ActionKind::clock;
    a.seconds = seconds;
    g.apply(a);
}
bool card_open() {
    auto* c = ui::settings_manager::instance()->welcome_card.get();
    return c && c->active_self();
}
std::string card_text(const char* name) {
    return ui::settings_manager::instance()->welcome_card->find_child(name)->get_component<engine::TextLabel>()->text;
}
}  // namespace

TEST_F(TimeAway, AGapInTheFramesIsCreditedOnceAsAtAStart) {
    start();
    auto& g = gm();
    g.gold_counter = 0.1f;
    g.reps_count = 4;
    frames(1);
    // 5 minutes with no frame: the meter as after 5 minutes closed, no card.
    float before = g.gold_counter;
    move_clock(*game, 300.0);
    frames(1);
    EXPECT_NEAR(g.gold_counter, before + 300.f / FILL + float(DT) / FILL, 1e-5f);
    EXPECT_NEAR(g.away_seconds, 300.0, 0.01);
    EXPECT_EQ(g.reps_count, 4) << "nothing else of a start";
    frames(1);
    EXPECT_FALSE(card_open());

    // 20 minutes: the meter fills as after a start 20 minutes later, and the welcome back shows.
    g.gold_counter = 0.2f;
    frames(1);
    move_clock(*game, 1200.0);
    frames(2);
    EXPECT_EQ(g.gold_counter, 1.f);
    ASSERT_TRUE(card_open());
    EXPECT_EQ(card_text("away.text"), "you were away 20 min");
    EXPECT_EQ(card_text("gold.text"), "the gold meter gained 80%");
    EXPECT_EQ(g.reps_count, 4);
    EXPECT_FALSE(g.gold_mode) << "no rush begins by itself";
    EXPECT_TRUE(game->click(names::path::WELCOME_OK));

    // A clock set back credits nothing and takes nothing; frames that ran charge only their time.
    g.gold_counter = 0.3f;
    frames(1);
    before = g.gold_counter;
    move_clock(*game, -3600.0);
    frames(30);
    EXPECT_NEAR(g.gold_counter, before + 30.f * float(DT) / FILL, 1e-5f);
    EXPECT_FALSE(card_open());

    // Quit and start again at once: nothing of it is credited twice.
    before = g.gold_counter;
    game->quit();
    game.reset();
    driver::Options o;
    o.data_dir = (root / "data").string();
    o.consented = true;
    game = std::make_unique<driver::GameApp>(o, true);
    // Where the quit left the wall clock: the saved close time.
    const auto saved = nlohmann::json::parse(*engine::read_file(root / "data" / "save.json"));
    game->engine().clock().set_fixed(*engine::DateTime::parse_iso(saved["components"]["game_manager"]["close_time"]),
                                     0.0);
    frames(40);
    EXPECT_LT(gm().away_seconds, 1.0);
    EXPECT_NEAR(gm().gold_counter, before + 40.f * float(DT) / FILL, 1e-4f) << "40 frames at the gate and after";
    EXPECT_FALSE(card_open());
}
