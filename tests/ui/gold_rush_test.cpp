// The gold meter: charging in play and while away, the rush from the gold button and its pay.
#include "tests/ui/game_scene_fixture.h"

using GoldRush = GameScene;

TEST_F(GoldRush, MeterFillsInFifteenMinutesOfPlay) {
    // 30 frames × 450 s is half of the 900 s a full charge takes, hence 0.5.
    frames(30 * 450);
    EXPECT_NEAR(gm().gold_counter, 0.5f, 1e-3f);
    // The extra second absorbs rounding in the summed steps; the exact 1 below shows that the
    // meter stops at full.
    frames(30 * 450 + 30);
    EXPECT_EQ(gm().gold_counter, 1.f);
    EXPECT_EQ(gm().close_time, engine->clock().now());
}

// Builds its own engine because close_time must be set after the scene loads but before the first
// frame, which the fixture's SetUp has already run.
TEST(GoldRushOffline, AnAbsenceIsCreditedAtStart) {
    struct Case {
        double away;  // seconds since close_time; NaN for never
        float expect;
    };
    for (Case c : {Case{450, 0.5f}, Case{900, 1.f}, Case{5000, 1.f}, Case{-300, 0.f}, Case{-1, 0.f}}) {
        engine::Engine e;
        e.clock().set_fixed(*engine::DateTime::parse_iso("2026-06-01T12:00:00"), 0.0);
        content::register_scenes(e);
        e.load_scene_now(content::GAME_SCENE);
        auto& gm = *core::game_manager::instance();
        // An absence of 450 s gives 450 / 900 = 0.5, and 5000 s is capped at 1. For -300
        // close_time lies five minutes ahead of the clock and earns nothing; -1 leaves close_time
        // untouched.
        if (c.away >= 0 || c.away == -300) gm.close_time = e.clock().now().plus_ms(std::int64_t(-c.away * 1000));
        e.frame(1.0 / 30);
        EXPECT_NEAR(gm.gold_counter, c.expect, 1e-4f) << c.away;
    }
}

TEST_F(GoldRush, TheButtonRefusesAMeterBelowFull) {
    gm().gold_counter = 0.999f;
    hud().press_gold_button();
    EXPECT_FALSE(gm().gold_mode);
    auto labels = hud().toast_menu->get_components_in_children<engine::TextLabel>(true);
    EXPECT_EQ(labels.front()->text, "gold rush is charging...");
}

TEST_F(GoldRush, ARushPaysForItsRepetitions) {
    // Pay is not proportional: one repetition earns 5, but six earn 45 rather than 30.
    for (auto [reps, pay] : {std::pair{0.f, 0.f}, {1.f, 5.f}, {6.f, 45.f}}) {
        gm().gold_counter = 1.f;
        gm().current_cash = 0.f;
        hud().press_gold_button();
        ASSERT_TRUE(gm().gold_mode);
        EXPECT_EQ(gm().gold_rep_counter, 0.f);
        // Set after the press, since starting a rush zeroes the counter.
        gm().gold_rep_counter = reps;
        int n = 0;
        // The cap ends the loop if the rush never does, and the count below then fails.
        while (gm().gold_mode && n < 1000) {
            frames(1);
            ++n;
        }
        EXPECT_NEAR(n, 400, 2);  // 13.33 s
        EXPECT_EQ(gm().current_cash, pay) << reps;
        std::string want = "+";
        want += ui::hud_manager::stringify(pay);
        EXPECT_EQ(text("counter.bar/rings/toast"), want);
    }
}
