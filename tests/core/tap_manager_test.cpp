// Tap input: one tap per frame at most, the 2-second window in float game-clock seconds, the bound.
#include "tests/core/workout_fixture.h"

namespace irontap_test {
namespace {

using TapWindow = Workout;

// A single tap is counted for 60 or 61 frames: its float stamp leaves in the first frame step in
// which (float) clock - stamp > 2.0, and that depends on how the stamp rounded.
TEST_F(TapWindow, SingleTapLeavesInTheFirstFrameMoreThanTwoSecondsOld) {
    std::set<int> spans;
    for (int gap : {0, 1, 2, 7, 29, 300}) {
        frames(gap);
        press();
        frame();
        const float stamp = float(eng.time().clock);
        int counted = 1;
        int expected = 1;
        for (;;) {
            const bool inside = tap->get_click_speed() == 0.5f;
            if (!inside) break;
            frame();
            ++counted;
            if (float(eng.time().clock) - stamp <= 2.0f) ++expected;
            ASSERT_LT(counted, 100);
        }
        --counted;  // the last frame stepped was the first without the tap
        EXPECT_EQ(counted, expected) << "tap after " << gap << " frames";
        EXPECT_TRUE(counted == 60 || counted == 61) << counted;
        spans.insert(counted);
    }
    EXPECT_EQ(spans.size(), 2u) << "the figures include both spans";
}

TEST_F(TapWindow, PressesBetweenFramesMakeOneTap) {
    int raised = 0;
    tap->trigger_tap.add([&] { ++raised; });
    press();
    press();
    frame();
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(tap->timestamp_count(), 1u);
    EXPECT_EQ(tap->get_click_speed(), 0.5f);
    frames(90);
    EXPECT_EQ(raised, 1) << "no tap, no event";
    EXPECT_EQ(tap->get_click_speed(), 0.f);
}

TEST_F(TapWindow, EventSeesTheSpeedWithoutItsOwnTap) {
    float seen = -1.f;
    tap->trigger_tap.add([&] { seen = tap->get_click_speed(); });
    press();
    frame();
    EXPECT_EQ(seen, 0.f);
}

TEST_F(TapWindow, SpeedIsBoundedByMaxClickSpeed) {
    // Stamina would run out long before 25 taps: rage makes taps free.
    gm->rage_mode = true;
    gm->current_rage = 10.f;
    tap_for(25, 1);
    EXPECT_EQ(tap->timestamp_count(), 25u);
    EXPECT_EQ(tap->get_click_speed(), 12.f);
    tap->MAX_CLICK_SPEED = 20.f;
    EXPECT_EQ(tap->get_click_speed(), 12.5f);
}

TEST_F(TapWindow, ResetDropsTheWindowButKeepsAPendingTap) {
    tap_for(10, 2);
    ASSERT_GT(tap->get_click_speed(), 0.f);
    press();
    tap->ResetClicks();
    EXPECT_EQ(tap->get_click_speed(), 0.f);
    frame();
    EXPECT_EQ(tap->timestamp_count(), 1u);
}

TEST_F(TapWindow, SetsTheTargetFrameRate) {
    eng.time().target_frame_rate = 60;
    build();  // a fresh scene: its tap_manager starts in the next frame
    frame();
    EXPECT_EQ(eng.time().target_frame_rate, 30);
}

}  // namespace
}  // namespace irontap_test
