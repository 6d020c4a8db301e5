// The animation clock, repetition and set counting, and the set reward.
#include <cmath>
#include "tests/core/workout_fixture.h"

namespace irontap_test {
namespace {

using Loop = Workout;

// Taps enough for `stamps` time stamps in the window, then one quiet frame.
void fill_window(Workout& w, int stamps) {
    for (int i = 0; i < stamps; ++i) {
        w.anim->play("lift", 0.0);
        w.press();
        w.frame();
    }
}

struct SpeedCase {
    const char* what;
    double phase;
    int stamps;  // taps in the window: 0 none, 1 gives a slow lift, 5 a speed inside (0.4, 0.5)
    bool critical, demo, boost;
    float (*expected)(float s0, float boost);
};

TEST_F(Loop, AnimationClockShapesTheSpeedByPhase) {
    const SpeedCase cases[] = {
        {"first half follows taps", 0.2, 1, false, false, false, [](float s, float) { return s; }},
        {"from 0.4 a speed in (0.4, 0.5) doubles", 0.45, 5, false, false, false,
         [](float s, float) { return 2.f * s; }},
        {"... also past the middle", 0.7, 5, false, false, false, [](float s, float) { return 2.f * s; }},
        {"0.4 to 0.5, slow speed unchanged", 0.45, 1, false, false, false, [](float s, float) { return s; }},
        {"second half speeds up", 0.7, 1, false, false, false, [](float s, float) { return 0.15f * s + 1.2f; }},
        {"no taps, second half finishes", 0.7, 0, false, false, false, [](float, float) { return 0.33f; }},
        {"no taps, first half sinks", 0.3, 0, false, false, false, [](float, float) { return -1.f; }},
        {"no taps, rest band holds", 0.03, 0, false, false, false, [](float, float) { return 0.f; }},
        {"no taps, exactly 0.5", 0.5, 0, false, false, false, [](float, float) { return 0.f; }},
        {"exhausted at the bottom holds", 0.03, 1, true, false, false, [](float, float) { return 0.f; }},
        {"exhausted in the first half drops", 0.3, 1, true, false, false, [](float, float) { return -2.f; }},
        {"exhausted in the second half finishes", 0.7, 1, true, false, false, [](float, float) { return 2.f; }},
        {"exhausted at exactly 0.05 keeps", 0.05, 1, true, false, false, [](float s, float) { return s; }},
        {"demo runs at 1", 0.3, 0, false, true, false, [](float, float) { return 1.f; }},
        {"boost multiplies a sinking lift", 0.3, 0, false, false, true, [](float, float b) { return -1.f * b; }},
        {"boost multiplies the exhausted finish", 0.7, 1, true, false, true, [](float, float b) { return 2.f * b; }},
        {"boost multiplies demo", 0.7, 0, false, true, true, [](float, float b) { return 1.f * b; }},
    };
    for (const auto& c : cases) {
        build();
        settle();
        fill_window(*this, c.stamps);
        gm->stamina_critical = c.critical;
        gm->demo_mode = c.demo;
        gm->boost_mode = c.boost;
        const float s0 = logic->get_anim_speed();
        if (c.stamps == 5) {
            ASSERT_TRUE(s0 > 0.4f && s0 < 0.5f) << s0;
        }
        frame_at(c.phase);
        EXPECT_EQ(anim->get_float("anim.speed"), c.expected(s0, logic->get_boost_mult(logic->lvl_boost_mult)))
            << c.what;
    }
}

TEST_F(Loop, PhaseIsTheFractionOfTheStateTime) {
    anim->play("lift", 7.25);
    frame();
    EXPECT_EQ(gm->anim_time, 0.25f);
    anim->play("lift", -0.25);  // played backwards past the start
    frame();
    EXPECT_EQ(gm->anim_time, 0.75f);
    anim->play("lift", -1e-12);  // the fraction rounds to 1 in float: stays just below
    frame();
    EXPECT_LT(gm->anim_time, 1.f);
    EXPECT_GT(gm->anim_time, 0.5f);
}

// One lift cycle as the detector sees it: low, past 0.1, high.
void cycle(Workout& w) {
    for (double p : {0.02, 0.2, 0.3, 0.7}) w.frame_at(p);
}

TEST_F(Loop, TenRepetitionsMakeASetThatStaysFullUntilPastTenthOfNextCycle) {
    ASSERT_EQ(logic->reps_per_set, 10);
    for (int i = 1; i <= 10; ++i) {
        cycle(*this);
        EXPECT_EQ(gm->reps_count, i);
    }
    EXPECT_EQ(reps, 10);
    EXPECT_EQ(sets, 1);
    EXPECT_EQ(gm->current_cash, 5.f);
    EXPECT_EQ(gm->current_level, 0.5f);
    frame_at(0.05);  // arms
    EXPECT_EQ(gm->reps_count, 10);
    frame_at(0.2);  // past 0.1 while armed and full
    EXPECT_EQ(gm->reps_count, 0);
    frame_at(0.7);
    EXPECT_EQ(gm->reps_count, 1);
    EXPECT_EQ(sets, 1);
}

TEST_F(Loop, RepetitionStraightAfterAFullSetStartsTheNext) {
    gm->reps_count = 10;
    frame_at(0.05);
    frame_at(0.6);  // armed below 0.1: the full set is not cleared first
    EXPECT_EQ(gm->reps_count, 1);
    EXPECT_EQ(sets, 0);
}

TEST_F(Loop, ExactMiddleNeitherArmsNorCounts) {
    frame_at(0.7);  // counts (the first frame armed it) and disarms
    const int before = reps;
    frame_at(0.5);
    frame_at(0.7);
    EXPECT_EQ(reps, before);
    frame_at(0.499);
    frame_at(0.501);
    EXPECT_EQ(reps, before + 1);
}

TEST_F(Loop, SinkingBackWithinTheFirstHalfCountsNothing) {
    for (double p : {0.1, 0.3, 0.45, 0.2, 0.05, 0.3, 0.49}) frame_at(p);
    EXPECT_EQ(reps, 0);
    frame_at(0.6);
    frame_at(0.9);
    frame_at(0.6);
    EXPECT_EQ(reps, 1);
}

TEST_F(Loop, ChangedRepsPerSet) {
    struct Case {
        int reps_per_set, reps_count;
        int expect_count;
        int expect_sets;
    };
    const Case cases[] = {
        {5, 8, 1, 0},  // lowered below the count: back to 1, no set
        {1, 8, 1, 1},  // ... unless a set is one repetition
        {0, 0, 1, 0},  // before the tuning arrives: always 1, never a set
        {0, 1, 1, 0}, {12, 10, 11, 0}, {12, 11, 12, 1},
    };
    for (const auto& c : cases) {
        build();
        settle();
        logic->reps_per_set = c.reps_per_set;
        gm->reps_count = c.reps_count;
        frame_at(0.2);
        frame_at(0.7);
        EXPECT_EQ(gm->reps_count, c.expect_count) << c.reps_per_set << "/" << c.reps_count;
        EXPECT_EQ(sets, c.expect_sets) << c.reps_per_set << "/" << c.reps_count;
    }
}

TEST_F(Loop, RushAndChallengeRepetitionsDoNotBuildSets) {
    gm->gold_mode = true;
    gm->gold_counter = 1.f;  // a full meter, so the rush outlasts these cycles
    cycle(*this);
    EXPECT_EQ(gm->gold_rep_counter, 1.f);
    gm->challenge_mode = true;
    gm->challenge_timer = 30.f;  // a running challenge; at 0 s it would end in its first frame
    cycle(*this);
    EXPECT_EQ(gm->challenge_reps, 1);
    EXPECT_EQ(gm->gold_rep_counter, 2.f);
    gm->gold_mode = false;
    cycle(*this);
    EXPECT_EQ(gm->challenge_reps, 2);
    EXPECT_EQ(gm->gold_rep_counter, 2.f);
    EXPECT_EQ(reps, 3);
    EXPECT_EQ(gm->reps_count, 0);
    EXPECT_EQ(sets, 0);
}

TEST_F(Loop, EventsComeBeforeTheCountersChange) {
    gm->reps_count = 9;
    int seen_count = -1;
    float seen_cash = -1.f;
    gm->trigger_rep.add([&] { seen_count = gm->reps_count; });
    gm->trigger_set.add([&] { seen_cash = gm->current_cash; });
    cycle(*this);
    EXPECT_EQ(seen_count, 9);
    EXPECT_EQ(seen_cash, 0.f);
    EXPECT_EQ(gm->current_cash, 5.f);
}

TEST_F(Loop, LevelSumsFloatSharesInDoublePrecision) {
    auto& analytics = services::Analytics::current();
    struct Step {
        int sets;
        double level;
        std::size_t level_ups;
    };
    // Exact figures: each share is a float (0.1 is a hair above a tenth), the sum a double, so ten
    // of them reach 3 (in a float sum they fell short of it until the 17th set).
    const Step steps[] = {
        {1, 0.5, 0}, {2, 1.0, 1}, {6, 2.0, 2}, {16, 2.0 + 10 * double(0.1f), 3}, {17, 3.0500000156462193, 3}};
    int done = 0;
    for (const auto& s : steps) {
        for (; done < s.sets; ++done) gm->complete_normal_set();
        EXPECT_EQ(gm->current_level, s.level) << s.sets << " sets";
        EXPECT_EQ(analytics.events().size(), s.level_ups) << s.sets << " sets";
    }
    const auto& last = analytics.events().back();
    EXPECT_EQ(last.event, "level_up");
    EXPECT_EQ(last.param, "player_level");
    EXPECT_EQ(last.value, 2.0 + 10 * double(0.1f));
    EXPECT_EQ(gm->current_cash, 17 * 5.f);
}

TEST_F(Loop, SetsPaidThroughTheLoopRaiseLevelUpAndSendTheRingsFlying) {
    struct RingCatcher : engine::Component {
        int arrived = 0;
        bool on_message(std::string_view name) override {
            if (name != "moveToTarget") return false;
            ++arrived;
            return true;
        }
    };
    auto* ring = scene->create("ring", scene->find("ring.pool"))->add_component<RingCatcher>();
    for (int i = 0; i < 10; ++i) cycle(*this);
    EXPECT_EQ(ring->arrived, 0) << "the routine waits 0.01 s";
    frame_at(0.8);
    EXPECT_EQ(ring->arrived, 1);
    for (int i = 0; i < 10; ++i) cycle(*this);
    frame_at(0.8);
    EXPECT_EQ(sets, 2);
    EXPECT_EQ(ring->arrived, 2);
    EXPECT_EQ(gm->current_level, 1.f);
    ASSERT_EQ(services::Analytics::current().events().size(), 1u);
    EXPECT_EQ(services::Analytics::current().events()[0].value, 1.0);
}

TEST_F(Loop, CashOperations) {
    gm->add_cash(0.f);
    gm->add_cash(-3.f);  // no check of sign
    EXPECT_EQ(gm->current_cash, -3.f);
    gm->current_cash = 50.f;
    gm->spend_cash(60.f);
    EXPECT_EQ(gm->current_cash, 50.f);
    gm->spend_cash(50.f);
    EXPECT_EQ(gm->current_cash, 0.f);
}

TEST_F(Loop, SteadyTappingLiftsAndCountsRepetitionsByItself) {
    // 2.5 taps a second is what the base stamina recovery pays for.
    tap_for(120 * 30, 12);
    EXPECT_FALSE(gm->stamina_critical);
    EXPECT_GT(reps, 20);
    EXPECT_EQ(sets, reps / 10);
    EXPECT_EQ(gm->current_cash, 5.f * float(sets));
}

TEST_F(Loop, WithoutAPlayerTheLoopWaitsAndSaysSo) {
    build();
    engine::GameObject& player = anim->game_object();
    player.set_active(false);  // before game_manager's start: it finds no player
    gm->current_stamina = 50.f;
    frames(3);
    EXPECT_TRUE(logged("error", "tagged \"player\""));
    EXPECT_EQ(gm->current_stamina, 50.f);
    player.set_active(true);
    frame();
    EXPECT_GT(gm->current_stamina, 50.f);
}

}  // namespace
}  // namespace irontap_test
