// The characters: the player's IK targets switching with critical stamina, the chest springs, the
// lift and push-up key poses with the hands on the bar, and noi appearing with load 7.
#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <algorithm>
#include <cmath>
#include <string>
#include "core/loads.h"
#include "engine/ik.h"
#include "engine/pose.h"
#include "engine/skeleton.h"
#include "scene/boob_physics.h"
#include "scene/ik_noi.h"
#include "scene/ik_player.h"
#include "tests/core/workout_fixture.h"

namespace {

using engine::HumanBone;
using engine::IkGoal;
using scene::boobPhysics;
using scene::ikPlayer;

struct Characters : irontap_test::Workout {
    engine::GameObject* player = nullptr;
    ikPlayer* ik = nullptr;
    engine::IkRig* rig = nullptr;
    engine::Skeleton* sk = nullptr;

    Characters() { run_first_frame = false; }
    void SetUp() override {
        Workout::SetUp();
        content::add_character_content(*scene);
        player = scene->find_with_tag("player");
        ik = player->get_component<ikPlayer>();
        rig = player->get_component<engine::IkRig>();
        sk = player->get_component<engine::Skeleton>();
        settle();
    }
    glm::vec3 at(HumanBone b) const { return sk->bone(b)->world_position(); }
    boobPhysics& spring(HumanBone b) const { return *sk->bone(b)->get_component<boobPhysics>(); }
    // Holds the clip at `phase`: without taps the lift stands still at its rest band and its top.
    void hold(const char* state, double phase) {
        anim->play(state, phase);
        frame();
    }
};

float distance(glm::vec3 a, glm::vec3 b) { return glm::length(a - b); }

TEST_F(Characters, CriticalStaminaSendsTheHandsAndGazeToTheirOwnTargets) {
    struct Case {
        float stamina;  // set before the frame; below 0 is clamped to 0 and makes stamina critical
        bool critical;
    };
    for (Case c : {Case{100.f, false}, Case{-1.f, true}, Case{5.f, true}, Case{50.f, false}}) {
        SCOPED_TRACE(c.stamina);
        gm->current_stamina = c.stamina;
        frame();
        ASSERT_EQ(gm->stamina_critical, c.critical);
        engine::GameObject* right = (c.critical ? ik->rightHandCritObj : ik->rightHandObj).get();
        engine::GameObject* left = (c.critical ? ik->leftHandCritObj : ik->leftHandObj).get();
        engine::GameObject* look = (c.critical ? ik->lookCritObj : ik->lookObj).get();
        EXPECT_EQ(rig->goal(IkGoal::right_hand).position, right->world_position());
        EXPECT_EQ(rig->goal(IkGoal::left_hand).position, left->world_position());
        EXPECT_EQ(rig->look_at().position, look->world_position());
        EXPECT_EQ(rig->look_at().weight, 1.f);
        // The hands get there, and the two sets of targets are far enough apart to be seen.
        EXPECT_LT(distance(at(HumanBone::right_hand), right->world_position()), 0.01f);
        EXPECT_LT(distance(at(HumanBone::left_hand), left->world_position()), 0.01f);
        EXPECT_GT(distance(ik->rightHandObj->world_position(), ik->rightHandCritObj->world_position()), 0.5f);
    }
}

TEST_F(Characters, AMissingCriticalTargetStopsThePassAtThatLimbWithAnError) {
    ik->rightHandCritObj = {};
    gm->current_stamina = -1.f;
    frames(3);
    ASSERT_TRUE(gm->stamina_critical);
    EXPECT_TRUE(logged("error", "critical-stamina right-hand"));
    const auto log = engine::captured_log();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](auto& e) { return e.message.find("critical-stamina") != std::string::npos; }),
              1)
        << "once per critical spell, not every frame";
    EXPECT_EQ(rig->look_at().weight, 1.f) << "the look comes before the hands";
    EXPECT_EQ(rig->goal(IkGoal::right_hand).position_weight, 0.f);
    EXPECT_EQ(rig->goal(IkGoal::left_hand).position_weight, 0.f) << "the pass stops there";

    // A limb whose normal target is empty is left to the clip in both states.
    ik->leftHandObj = {};
    ik->rightHandCritObj = ik->leftHandCritObj;
    frame();
    EXPECT_EQ(rig->goal(IkGoal::right_hand).position_weight, 1.f);
    EXPECT_EQ(rig->goal(IkGoal::left_hand).position_weight, 0.f);
}

TEST_F(Characters, ChestSpringKicksDecayWithTheirTimeConstant) {
    boobPhysics& s = spring(HumanBone::left_breast);
    EXPECT_FLOAT_EQ(s.angular_frequency(), 80.f / 7.f);
    EXPECT_FLOAT_EQ(s.kick_v(), 0.0245f);
    EXPECT_FLOAT_EQ(s.tau(), 1.1f);
    const glm::vec3 rest = s.rest_position();

    s.PingV();
    float amp = s.kick_v();
    const float dt = float(irontap_test::DT);
    // Each step swings by the amplitude before its decay, along the parent's x, phased by the clock.
    for (int i = 0; i < 33; ++i) {
        frame();
        const float swing = float(std::sin(eng.time().clock * double(s.angular_frequency()))) * amp;
        EXPECT_NEAR(sk->bone(HumanBone::left_breast)->local_position().x, rest.x + swing, 1e-6f);
        EXPECT_LE(std::abs(swing), 0.0245f);
        amp /= 1.f + dt / 1.1f;
    }
    EXPECT_NEAR(s.amplitude_v() / s.kick_v(), 0.373f, 0.001f) << "about 1/e after 1.1 s";
    EXPECT_FLOAT_EQ(s.amplitude_h(), 0.f);
    EXPECT_EQ(sk->bone(HumanBone::left_breast)->local_position().z, rest.z);

    // Horizontal: no sign before the first horizontal kick; `ping` becomes a kick with a fresh sign.
    s.ShakeHContinuous();
    EXPECT_EQ(s.amplitude_h(), 0.f);
    s.ping = true;
    frame();
    EXPECT_FALSE(s.ping);
    ASSERT_NE(s.last_sign(), 0.f);
    EXPECT_FLOAT_EQ(s.amplitude_h(), s.last_sign() * s.kick_h());
    frames(10);
    s.ShakeHContinuous();
    EXPECT_FLOAT_EQ(s.amplitude_h(), s.last_sign() * s.kick_h()) << "the last sign again";
}

TEST_F(Characters, ClipsKickTheSpringsAndRepetitionsKickThemApart) {
    boobPhysics& l = spring(HumanBone::left_breast);
    boobPhysics& r = spring(HumanBone::right_breast);
    gm->demo_mode = true;  // the lift runs forward at speed 1 without taps
    hold("lift", 0.49);    // passes 0.5: "PingV"
    EXPECT_FLOAT_EQ(l.amplitude_v(), l.kick_v());
    EXPECT_FLOAT_EQ(r.amplitude_v(), r.kick_v());

    l.PingH();
    frames(5);
    hold("pushup", 0.49);  // passes 0.5: "ShakeHContinuous"
    EXPECT_FLOAT_EQ(l.amplitude_h(), l.last_sign() * l.kick_h());

    // Every repetition kicks each spring with a draw of its own: vertical or horizontal by chance.
    gm->demo_mode = false;
    std::string left, right;
    for (int i = 0; i < 16; ++i) {
        frame();  // decays what the last kick set
        gm->trigger_rep.raise();
        left += l.amplitude_v() == l.kick_v() ? 'V' : 'H';
        right += r.amplitude_v() == r.kick_v() ? 'V' : 'H';
    }
    EXPECT_NE(left, right);
    EXPECT_NE(left.find('V'), std::string::npos);
    EXPECT_NE(left.find('H'), std::string::npos);
}

TEST_F(Characters, TheLiftRaisesTheBarOverheadWithTheHandsOnIt) {
    auto* bar = player->find_child("lift.bar");
    ASSERT_NE(bar, nullptr);
    struct Case {
        double phase;
        float min_hand_y, max_hand_y;
    };
    // Bottom: the bar on its stands by the thighs; top: above the head.
    for (Case c : {Case{0.0, 0.7f, 1.0f}, Case{0.03, 0.7f, 1.0f}, Case{0.25, 1.2f, 1.6f}, Case{0.5, 1.8f, 2.1f},
                   Case{0.75, 1.2f, 1.6f}, Case{0.9, 0.8f, 1.4f}}) {
        SCOPED_TRACE(c.phase);
        hold("lift", c.phase);
        for (auto hand : {HumanBone::left_hand, HumanBone::right_hand}) {
            EXPECT_GT(at(hand).y, c.min_hand_y);
            EXPECT_LT(at(hand).y, c.max_hand_y);
            EXPECT_LT(std::abs(at(hand).y - bar->world_position().y), 0.1f) << "holding the bar";
        }
    }
    hold("lift", 0.0);
    const float bottom = at(HumanBone::right_hand).y;
    hold("lift", 0.5);
    EXPECT_GT(at(HumanBone::right_hand).y, at(HumanBone::head).y);
    EXPECT_GT(at(HumanBone::right_hand).y - bottom, 0.9f);
}

TEST_F(Characters, PushUpsLieAlongTheFloorWithThePalmsDown) {
    for (double phase : {0.0, 0.5}) {
        SCOPED_TRACE(phase);
        hold("pushup", phase);
        EXPECT_LT(at(HumanBone::head).y, 0.9f) << "lying down, not standing";
        EXPECT_GT(at(HumanBone::head).x - at(HumanBone::left_foot).x, 1.2f) << "lengthwise across the view";
        for (auto hand : {HumanBone::left_hand, HumanBone::right_hand}) EXPECT_LT(at(hand).y, 0.06f);
    }
    hold("pushup", 0.0);
    const float low = at(HumanBone::chest).y;
    hold("pushup", 0.5);
    EXPECT_GT(at(HumanBone::chest).y - low, 0.2f) << "the arms push the chest up";
}

// Out of breath in the push-up: the hands carry the body and stay on the floor, below the
// shoulders; the standing out-of-breath targets (hands to the head) would send them up through the back.
TEST_F(Characters, ExhaustedInThePushUpTheHandsStayOnTheFloor) {
    for (double phase : {0.0, 0.3, 0.5}) {
        SCOPED_TRACE(phase);
        gm->current_stamina = -1.f;
        hold("pushup", phase);
        ASSERT_TRUE(gm->stamina_critical);
        for (auto hand : {HumanBone::left_hand, HumanBone::right_hand}) {
            EXPECT_LT(at(hand).y, 0.06f) << "on the floor";
            EXPECT_LT(at(hand).y, at(HumanBone::chest).y);
        }
        EXPECT_EQ(rig->goal(IkGoal::right_hand).position, ik->rightHandObj->world_position());
    }
    // Standing again, out of breath: the hands go to the head.
    gm->current_stamina = -1.f;
    hold("lift", 0.0);
    EXPECT_EQ(rig->goal(IkGoal::right_hand).position, ik->rightHandCritObj->world_position());
}

TEST_F(Characters, NoiStandsByTheWasherOnlyWithLoadSeven) {
    auto* noi = scene->find("noi.stand")->find_child("noi");
    frame();
    EXPECT_FALSE(noi->active_self()) << "no load stack: hidden";
    EXPECT_FALSE(logged("warning", "load.stack")) << "a missing stack is scene_manager's to report";

    auto* stack = scene->create("load.stack");
    for (int i = 0; i < core::LAST_LOAD; ++i) scene->create("load", stack);
    // As the load menu does: load level k shows the stack's child k - 1.
    for (int level = 0; level <= core::LAST_LOAD; ++level) {
        SCOPED_TRACE(level);
        for (int i = 0; i < core::LAST_LOAD; ++i) stack->child(i)->set_active(i == level - 1);
        frame();
        EXPECT_EQ(noi->active_self(), level == 7);
    }
    for (int i = 0; i < core::LAST_LOAD; ++i) stack->child(i)->set_active(i == 6);
    stack->set_active(false);
    frame();
    EXPECT_FALSE(noi->active_self()) << "a hidden stack hides its models";
    stack->set_active(true);
    frames(12);
    ASSERT_TRUE(noi->active_in_hierarchy());

    // Her feet stay planted by IK while she bounces; her gaze follows the player's head.
    auto* nsk = noi->get_component<engine::Skeleton>();
    auto* nik = noi->get_component<scene::ikNoi>();
    for (int i = 0; i < 20; ++i) {
        frame();
        EXPECT_LT(distance(nsk->bone(HumanBone::left_foot)->world_position(), nik->leftFootObj->world_position()),
                  0.01f);
        EXPECT_LT(distance(nsk->bone(HumanBone::right_hand)->world_position(), nik->rightHandObj->world_position()),
                  0.01f);
    }
    EXPECT_EQ(noi->get_component<engine::IkRig>()->look_at().position, at(HumanBone::head));
}

}  // namespace
