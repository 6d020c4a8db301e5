// The animator: state time and its wrapping, clip events, the exit rule, and the IK pass.
#include <cmath>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace irontap_test {
namespace {

// Sits on the same object as the animator and notes what reaches it: clip events by name, and the
// animator's time at the moment of each IK pass.
struct Recorder : engine::Component {
    std::vector<std::string> messages;
    std::vector<double> ik_times;
    // Not owned, and read without a null check in on_ik_pass, so it must be set before the first
    // frame runs.
    engine::Animator* anim = nullptr;
    bool on_message(std::string_view name) override {
        messages.emplace_back(name);
        return true;
    }
    void on_ik_pass(int layer) override {
        EXPECT_EQ(layer, 0);
        ik_times.push_back(anim->normalized_time());
    }
};

class AnimatorTest : public ::testing::Test {
protected:
    engine::Engine eng;
    engine::Animator* anim = nullptr;
    Recorder* rec = nullptr;

    void SetUp() override {
        engine::set_log_to_stderr_level(spdlog::level::off);
        auto& scene = eng.make_test_scene();
        auto* obj = scene.create("player");
        anim = obj->add_component<engine::Animator>();
        // Event positions are fractions of the cycle: in this 2 s clip, 0.25 falls at 0.5 s and
        // 0.75 at 1.5 s.
        anim->add_state({"lift", 2.0, {{0.25, "PingV"}, {0.75, "ShakeHContinuous"}}, "", ""});
        // A 1 s state without events that goes back to "lift" once the bool "challenge" is false.
        anim->add_state({"pushup", 1.0, {}, "lift", "challenge"});
        anim->set_speed_parameter("anim.speed");
        rec = obj->add_component<Recorder>();
        rec->anim = anim;
        eng.frame(0.0);  // start hooks
        // The start frame may already have recorded something; clearing lets each test count from
        // zero.
        rec->messages.clear();
        rec->ik_times.clear();
    }
    // Moves normalized time by speed * dt / length: in "lift", speed 1 and 0.05 s give 0.05 / 2 =
    // 0.025.
    void step(float speed, double dt) {
        anim->set_float("anim.speed", speed);
        eng.frame(dt);
    }
};

TEST_F(AnimatorTest, StateTimeAndPhaseWrapBothWays) {
    struct Case {
        double start;
        float speed;
        double dt;
        int steps;
        double time, phase;
    };
    // Time runs on unwrapped while the phase is its part above the floor: 0.25 - 100 * 0.05 / 2 =
    // -2.25, and -2.25 + 3 = 0.75.
    const Case cases[] = {
        {0.0, 1.f, 0.05, 10, 0.25, 0.25},                                      // 2 s cycle: 0.5 s is a quarter
        {0.9, 1.f, 0.05, 10, 1.15, 0.15},                                      // over the end of a cycle
        {0.02, -1.f, 0.05, 1, -0.005, 0.995},                                  // backwards over the start
        {0.1, -2.f, 0.05, 10, -0.4, 0.6},     {0.3, 0.f, 0.05, 10, 0.3, 0.3},  // held
        {0.0, 100.f, 0.05, 1, 2.5, 0.5},                                       // one step over more than a cycle
        {0.25, -100.f, 0.05, 1, -2.25, 0.75}, {5.5, 1.f, 0.05, 0, 5.5, 0.5},
    };
    for (const Case& c : cases) {
        anim->play("lift", c.start);
        for (int i = 0; i < c.steps; ++i) step(c.speed, c.dt);
        EXPECT_NEAR(anim->normalized_time(), c.time, 1e-6) << c.start << " at " << c.speed;
        EXPECT_NEAR(anim->cycle_phase(), c.phase, 1e-6) << c.start << " at " << c.speed;
        EXPECT_GE(anim->cycle_phase(), 0.0);
        EXPECT_LT(anim->cycle_phase(), 1.0);
    }
    // Adding 1 to so small a negative rounds to exactly 1.0 in a double, so plain wrapping would
    // break the rule that the phase stays below 1.
    anim->play("lift", -1e-18);
    EXPECT_LT(anim->cycle_phase(), 1.0);
}

// The exhausted drop (speed -2) of a 2 s cycle at 30 fps steps 1/30 of a cycle, less than the
// 0.05 rest band: from anywhere in the first half it lands in the band and never wraps.
TEST_F(AnimatorTest, DropAtDoubleSpeedCannotStepOverTheRestBand) {
    // Starts at 0.051, just above the band, and goes up to 0.499.
    for (int k = 51; k < 500; ++k) {
        anim->play("lift", k / 1000.0);
        int n = 0;
        while (anim->cycle_phase() > 0.05) {
            step(-2.f, 1.0 / 30);
            ASSERT_GE(anim->normalized_time(), 0.0) << "wrapped from " << k / 1000.0;
            // From 0.499 the band is 14 steps away, so 30 only ends a drop that never lands.
            ASSERT_LT(++n, 30);
        }
    }
    EXPECT_LT(1.0 / 30, 0.05);
}

TEST_F(AnimatorTest, ClipEventsFireWhenPassedInEitherDirection) {
    anim->play("lift", 0.2);
    step(1.f, 0.05);  // 0.2 -> 0.225
    EXPECT_TRUE(rec->messages.empty());
    step(1.f, 0.05);  // -> 0.25 (inclusive end)
    EXPECT_EQ(rec->messages, (std::vector<std::string>{"PingV"}));
    step(1.f, 0.05);
    // The start of a step is exclusive, so the step that leaves 0.25 does not fire the event
    // again.
    EXPECT_EQ(rec->messages.size(), 1u) << "once per pass";
    rec->messages.clear();
    anim->play("lift", 0.8);
    // -40 * 0.05 / 2 is one whole cycle back. It meets 0.75 before 0.25, so the events come in
    // reverse order.
    step(-40.f, 0.05);  // back a whole cycle: 0.8 -> -0.2
    EXPECT_EQ(rec->messages, (std::vector<std::string>{"ShakeHContinuous", "PingV"}));
    rec->messages.clear();
    anim->play("lift", 0.0);
    // Runs from 0 to 2.5 and passes 0.25, 0.75, 1.25, 1.75 and 2.25: five events, none merged.
    step(100.f, 0.05);  // 2.5 cycles in one step
    EXPECT_EQ(rec->messages,
              (std::vector<std::string>{"PingV", "ShakeHContinuous", "PingV", "ShakeHContinuous", "PingV"}));
}

TEST_F(AnimatorTest, PushupReturnsToTheLiftAtTheEndOfACycleOnceItsBoolIsFalse) {
    anim->set_bool("challenge", true);
    anim->play("pushup", 0.0);
    for (int i = 0; i < 60; ++i) step(1.f, 1.0 / 30);  // two 1 s cycles
    EXPECT_EQ(anim->current_state(), "pushup");
    anim->play("pushup", 0.3);
    anim->set_bool("challenge", false);
    step(1.f, 0.05);
    EXPECT_EQ(anim->current_state(), "pushup") << "finishes its cycle first";
    while (anim->current_state() == "pushup") {
        step(1.f, 0.05);
        // While the state is still "pushup" its time may not go past 1, so the exit has to come at
        // the first cycle end.
        ASSERT_LT(anim->normalized_time(), 1.0 + 1e-9);
    }
    EXPECT_EQ(anim->current_state(), "lift");
    // Exactly 0: what the last step ran past the cycle end is not carried into the lift.
    EXPECT_EQ(anim->normalized_time(), 0.0);
    anim->play("pushup", 0.5);
    // 0.5 - 0.6 = -0.1 crosses a cycle boundary with the bool still false, so only the direction
    // holds back the exit.
    step(-1.f, 0.05 * 12);  // backwards through the start: no exit
    EXPECT_EQ(anim->current_state(), "pushup");
}

TEST_F(AnimatorTest, IkPassFollowsTheAdvance) {
    anim->play("lift", 0.0);
    step(2.f, 0.05);
    ASSERT_EQ(rec->ik_times.size(), 1u);
    // 2 * 0.05 / 2 = 0.05; a pass that ran before the advance would have noted 0.
    EXPECT_NEAR(rec->ik_times[0], 0.05, 1e-9) << "the pass sees the new time";
}

TEST_F(AnimatorTest, WildSpeedsAndUnknownStatesAreHarmless) {
    anim->play("lift", 0.4);
    step(std::numeric_limits<float>::infinity(), 0.05);
    step(std::nanf(""), 0.05);
    // Neither step may move the time at all: once infinity or NaN got into it, later additions
    // could not bring it back.
    EXPECT_EQ(anim->normalized_time(), 0.4);
    anim->play("no such state", 0.7);
    // An unknown name leaves the current state playing.
    EXPECT_EQ(anim->current_state(), "lift");
    EXPECT_EQ(anim->get_float("never set"), 0.f);
}

}  // namespace
}  // namespace irontap_test
