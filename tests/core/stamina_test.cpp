// Stamina: tap cost, regeneration (three times faster at rest or in rage), exhaustion and its
// hysteresis, and the drop to the bottom of the lift while exhausted.
#include "tests/core/workout_fixture.h"

namespace irontap_test {
namespace {

using Stamina = Workout;

TEST_F(Stamina, RegeneratesFasterAtRest) {
    gm->current_stamina = 50.f;
    frame();  // the first frame may still see resting from before
    const float start = gm->current_stamina;
    frames(30);
    EXPECT_TRUE(gm->resting);
    EXPECT_NEAR(gm->current_stamina - start, 7.5f, 1e-3f);
}

TEST_F(Stamina, RegeneratesAtBaseRateBetweenTaps) {
    gm->current_stamina = 50.f;
    press();
    frame();
    EXPECT_NEAR(gm->current_stamina, 50.f - 1.f + 2.5f / 30.f, 1e-4f);
    const float start = gm->current_stamina;
    frames(30);
    EXPECT_FALSE(gm->resting);
    EXPECT_NEAR(gm->current_stamina - start, 2.5f, 1e-3f);
}

TEST_F(Stamina, RageMakesTapsFreeAndTriplesRegeneration) {
    gm->current_stamina = 50.f;
    gm->rage_mode = true;
    gm->current_rage = 10.f;
    press();
    frame();
    const float start = gm->current_stamina;
    EXPECT_NEAR(start, 50.f + 7.5f / 30.f, 1e-4f);
    tap_for(30, 6);
    EXPECT_NEAR(gm->current_stamina - start, 7.5f, 1e-3f);
}

TEST_F(Stamina, RunningOutWipesTheTapsAndLastsUntilAboveATenth) {
    gm->current_stamina = 0.5f;
    press();
    frame();  // the tap drives it below 0; this frame's step clamps it
    EXPECT_EQ(gm->current_stamina, 0.f);
    EXPECT_TRUE(gm->stamina_critical);
    EXPECT_EQ(tap->get_click_speed(), 0.f);
    int frames_critical = 0;
    while (gm->stamina_critical) {
        EXPECT_LE(gm->current_stamina, 10.f);
        frame();
        ++frames_critical;
        ASSERT_LT(frames_critical, 300);
    }
    EXPECT_GT(gm->current_stamina, 10.f);
    EXPECT_LT(gm->current_stamina, 10.3f);
}

TEST_F(Stamina, ClampedToTheMaximumAndNeverRestingWhenFull) {
    gm->current_stamina = 150.f;
    frame();
    EXPECT_EQ(gm->current_stamina, 100.f);
    frames(60);
    EXPECT_FALSE(gm->resting);
}

TEST_F(Stamina, ZeroMaximumKeepsTheCharacterExhausted) {
    logic->lvl_stamina = 0;  // 0 ^ 1.8 x 100 = 0
    frames(30);
    EXPECT_EQ(gm->current_stamina, 0.f);
    EXPECT_TRUE(gm->stamina_critical);
}

// However the player keeps tapping, an exhausted lift sinks to the bottom (speed -2 steps 1/30 of a
// cycle, less than the 0.05 rest band) and never passes the middle again.
TEST_F(Stamina, ExhaustedCharacterStillTappedNeverCountsARepetition) {
    for (double start : {0.06, 0.2, 0.35, 0.49}) {
        build();
        settle();
        anim->play("lift", start);
        gm->current_stamina = 0.f;
        gm->stamina_critical = true;
        const int before = reps;
        for (int i = 0; i < 300; ++i) {
            press();
            frame();
            ASSERT_LT(gm->anim_time, 0.5f) << "from " << start << ", frame " << i;
        }
        EXPECT_EQ(reps, before) << "from " << start;
        EXPECT_TRUE(gm->stamina_critical);
        EXPECT_LT(gm->anim_time, 0.05f);
    }
}

}  // namespace
}  // namespace irontap_test
