// Boost draws from the scene's seeded generator, and the rage meter.
#include "tests/core/workout_fixture.h"

namespace irontap_test {
namespace {

using Modes = Workout;

TEST_F(Modes, BoostDrawsEveryThreeSecondsAgainstTheLevelsChance) {
    struct Case {
        int level;
        int min_on, max_on;  // of 1000 draws
    };
    // Levels 1 and 5 have chances near 0.1 and 0.5, so about 100 and 500 successes are expected,
    // with some slack. From level 10 the chance is at least 1 and every draw succeeds.
    for (const Case& c : {Case{1, 70, 130}, Case{5, 450, 550}, Case{10, 1000, 1000}, Case{11, 1000, 1000}}) {
        logic->lvl_boost_prob = c.level;
        press();
        frame();  // a recent tap keeps a drawn boost
        // Seeding comes after the frame, because a frame may draw too and would put the scene's
        // generator out of step with the twin below.
        scene->random().seed(42);
        engine::Random same(42);
        int on = 0;
        for (int i = 0; i < 1000; ++i) {
            // An expired timer makes the next update draw at once. No frame runs inside this loop,
            // so the clock stands still and the tap stays in the window.
            gm->boost_timer = 0.f;
            gm->update_boost();
            const float r = same.value();
            ASSERT_EQ(gm->boost_mode, r < logic->get_boost_prob(c.level)) << "draw " << i;
            // The timer restarts at 3 whether the draw succeeded or failed.
            EXPECT_EQ(gm->boost_timer, 3.f);
            on += gm->boost_mode;
        }
        EXPECT_GE(on, c.min_on) << "level " << c.level;
        EXPECT_LE(on, c.max_on) << "level " << c.level;
    }
}

TEST_F(Modes, BoostEndsInTheFrameTheTapsRunOut) {
    logic->lvl_boost_prob = 11;  // every draw succeeds
    press();
    frame();
    gm->boost_timer = 0.f;
    frame();
    ASSERT_TRUE(gm->boost_mode);
    int frames_on = 1;
    while (tap->get_click_speed() > 0.f) {
        EXPECT_TRUE(gm->boost_mode);
        frame();
        ++frames_on;
    }
    EXPECT_FALSE(gm->boost_mode) << "the frame that emptied the window";
    // One tap is counted for 60 or 61 frames and the boost began in the second of them, so the
    // count ends at 60 or 61. The 3-second timer cannot bring another draw before that.
    EXPECT_LT(frames_on, 62);
}

TEST_F(Modes, RageFillsInAbout200SecondsOfTappingAndLasts13) {
    gm->current_stamina = 100.f;
    int frames_to_fill = 0;
    while (!gm->rage_mode) {
        if (frames_to_fill % 15 == 0) press();  // 2 taps a second: within what stamina allows
        frame();
        ++frames_to_fill;
        // A cap of about 233 seconds, so that a meter that stops filling fails the test instead of
        // looping forever.
        ASSERT_LT(frames_to_fill, 7000);
    }
    EXPECT_NEAR(frames_to_fill * DT, 199.8, 0.1);
    EXPECT_EQ(gm->current_rage, 10.f);
    EXPECT_EQ(gm->get_rage_percentage(), 1.f);

    int frames_raging = 0;
    while (gm->rage_mode) {
        const float before = gm->current_stamina;
        // Tapping every frame would cost far more stamina than regeneration returns, so a charge
        // for taps in rage would show up as a drop.
        press();
        frame();
        ++frames_raging;
        EXPECT_GE(gm->current_stamina, std::min(before, 100.f)) << "taps are free in rage";
        ASSERT_LT(frames_raging, 500);
    }
    EXPECT_NEAR(frames_raging * DT, 13.0, 2 * DT);
    EXPECT_EQ(gm->current_rage, 0.f);
    EXPECT_EQ(gm->get_rage_percentage(), 0.f);
}

TEST_F(Modes, RageMeterOnlyMovesWithTapsOrInRage) {
    gm->current_rage = 5.f;
    frames(90);
    EXPECT_EQ(gm->current_rage, 5.f) << "no taps: the meter neither fills nor drains";
    // A full meter alone does not start rage; it takes a further fill, which here comes from the
    // tap.
    gm->current_rage = 10.f;  // as restored from a save: full but not raging
    press();
    frame();
    EXPECT_TRUE(gm->rage_mode) << "any fill passes 10";
}

TEST_F(Modes, AddRageDecidesOnTheModeItStartedWith) {
    // Starting out of rage, the overshoot to 10.5 switches rage on and is cut back to 10. The next
    // call starts in rage, so reaching 0 ends it.
    gm->add_rage(10.5f);
    EXPECT_TRUE(gm->rage_mode);
    EXPECT_EQ(gm->current_rage, 10.f);
    gm->add_rage(-10.f);
    EXPECT_FALSE(gm->rage_mode);
    EXPECT_EQ(gm->current_rage, 0.f);
    gm->add_rage(-1.f);  // not raging: no floor
    EXPECT_EQ(gm->current_rage, -1.f);
}

}  // namespace
}  // namespace irontap_test
