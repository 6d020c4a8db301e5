// Two-bone IK and look-at on the humanoid skeleton, and the rig that applies them in the IK pass.
#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include "engine/engine.h"
#include "engine/ik.h"
#include "engine/skeleton.h"

using namespace engine;

namespace {

// Checks the two-bone solver by calling it directly on an arm and a leg, then through IkRig, which
// also turns the head. The fixture's members are initialised in the order written, and each needs
// the one before it: engine, scene, character, skeleton. The tests measure joints in world space
// before solving, since the solver changes the pose they are compared with, and call reset_pose
// between cases so that none starts from the last one's result.
struct Ik : ::testing::Test {
    Engine engine;
    Scene& scene = engine.make_test_scene();
    GameObject* character = scene.create("player");
    Skeleton& sk = build_humanoid(scene, *character);
    GameObject& bone(HumanBone b) { return *sk.bone(b); }
    glm::vec3 at(HumanBone b) { return sk.bone(b)->world_position(); }
    float length(HumanBone a, HumanBone b) { return glm::length(at(b) - at(a)); }
};

TEST_F(Ik, ArmReachesAReachableGoalAndPointsAtAnUnreachableOne) {
    character->set_local_position({0.3f, 0.f, -0.2f});  // away from the origin, turned
    character->set_euler_angles({0.f, 30.f, 0.f});
    // Bone lengths measured in the untouched pose are the reference: the solver may turn bones but
    // not stretch them.
    const float upper = length(HumanBone::right_upper_arm, HumanBone::right_forearm);
    const float lower = length(HumanBone::right_forearm, HumanBone::right_hand);
    const glm::vec3 shoulder = at(HumanBone::right_upper_arm);

    struct Case {
        glm::vec3 goal;
        bool reachable;
    };
    // The goals lie about 0.40, 0.37, 2.0 and 1.41 units from the shoulder; the last two are
    // farther than the arm is long.
    for (Case c :
         {Case{shoulder + glm::vec3(0.1f, -0.3f, 0.25f), true}, Case{shoulder + glm::vec3(-0.2f, 0.3f, 0.1f), true},
          Case{shoulder + glm::vec3(0.f, 0.f, 2.f), false}, Case{shoulder + glm::vec3(-1.f, 1.f, 0.f), false}}) {
        SCOPED_TRACE(c.goal.x);
        sk.reset_pose();
        solve_two_bone_ik(bone(HumanBone::right_upper_arm), bone(HumanBone::right_forearm), bone(HumanBone::right_hand),
                          c.goal, 1.f);
        EXPECT_NEAR(glm::length(at(HumanBone::right_upper_arm) - shoulder), 0.f, 1e-5f);
        EXPECT_NEAR(length(HumanBone::right_upper_arm, HumanBone::right_forearm), upper, 1e-4f);
        EXPECT_NEAR(length(HumanBone::right_forearm, HumanBone::right_hand), lower, 1e-4f);
        glm::vec3 hand = at(HumanBone::right_hand);
        if (c.reachable) {
            EXPECT_NEAR(glm::length(hand - c.goal), 0.f, 1e-4f);
        } else {
            // The hand can be the full sum of both lengths away from the shoulder only if the
            // elbow is straight.
            EXPECT_NEAR(glm::length(hand - shoulder), upper + lower, 1e-3f);  // straight
            // A dot product above 0.99999 allows about a quarter of a degree between the arm and
            // the direction of the goal.
            EXPECT_GT(glm::dot(glm::normalize(hand - shoulder), glm::normalize(c.goal - shoulder)), 0.99999f);
        }
    }
}

TEST_F(Ik, WeightBlendsTheGoalAndTheHintPicksTheBend) {
    const glm::vec3 hip = at(HumanBone::left_thigh);
    // Taken before the solve, because weight 0.5 must put the foot halfway between where it stood
    // and the goal.
    const glm::vec3 foot = at(HumanBone::left_foot);
    const glm::vec3 goal = hip + glm::vec3(0.f, -0.6f, 0.2f);
    solve_two_bone_ik(bone(HumanBone::left_thigh), bone(HumanBone::left_shin), bone(HumanBone::left_foot), goal, 0.5f);
    EXPECT_NEAR(glm::length(at(HumanBone::left_foot) - (foot + goal) * 0.5f), 0.f, 1e-4f);

    // Hip, goal and bone lengths leave the knee free to lie anywhere on a circle around the
    // hip-foot line. The same goal with hints on opposite sides shows that the hint decides.
    for (float side : {1.f, -1.f}) {
        sk.reset_pose();
        glm::vec3 hint = hip + glm::vec3(0.f, -0.4f, side);
        solve_two_bone_ik(bone(HumanBone::left_thigh), bone(HumanBone::left_shin), bone(HumanBone::left_foot), goal,
                          1.f, hint);
        // The knee stands off the hip-foot line towards the hint.
        glm::vec3 line = glm::normalize(goal - hip);
        glm::vec3 knee = at(HumanBone::left_shin) - hip;
        // Removes the part of the knee's offset that runs along the line, leaving only how far it
        // stands off it.
        glm::vec3 off = knee - line * glm::dot(knee, line);
        EXPECT_GT(glm::dot(off, glm::vec3(0.f, 0.f, side)), 0.05f) << side;
    }
}

TEST_F(Ik, RigLooksAtTheTargetWithinItsClampAndPlacesTheHands) {
    auto* rig = character->add_component<IkRig>();
    const glm::vec3 head = at(HumanBone::head);
    // This direction is about 48 degrees from straight ahead, so the clamp does not come into play
    // yet.
    rig->set_look_at_position(head + glm::vec3(1.f, 0.5f, 1.f));
    rig->set_look_at_weight(1.f);
    const glm::vec3 grip = at(HumanBone::left_upper_arm) + glm::vec3(-0.1f, -0.2f, 0.3f);
    rig->set_ik_position(IkGoal::left_hand, grip);
    rig->set_ik_position_weight(IkGoal::left_hand, 1.f);
    const glm::quat palm = glm::angleAxis(glm::radians(40.f), glm::vec3(1, 0, 0));
    rig->set_ik_rotation(IkGoal::left_hand, palm);
    rig->set_ik_rotation_weight(IkGoal::left_hand, 1.f);
    rig->on_ik_pass(0);  // as the animator calls it

    // The head's local +z axis is taken as the direction it faces.
    glm::vec3 fwd = bone(HumanBone::head).world_rotation() * glm::vec3(0, 0, 1);
    EXPECT_GT(glm::dot(fwd, glm::normalize(glm::vec3(1.f, 0.5f, 1.f))), 0.9999f);
    EXPECT_NEAR(glm::length(at(HumanBone::left_hand) - grip), 0.f, 1e-4f);
    // A quaternion and its negative are the same rotation, hence the absolute value.
    EXPECT_GT(std::abs(glm::dot(bone(HumanBone::left_hand).world_rotation(), palm)), 0.99999f);
    // Compared exactly: a limb without a weight must not be written at all, not even with a nearly
    // equal rotation.
    EXPECT_EQ(bone(HumanBone::right_forearm).local_rotation(), glm::quat(1, 0, 0, 0));  // untouched limbs stay

    // Right behind the head: clamp 0.5 lets it turn 90 degrees at most.
    sk.reset_pose();
    rig->set_look_at_position(head + glm::vec3(0.f, 0.f, -3.f));
    // With the hand's weights back at zero, this second pass concerns only the head.
    rig->set_ik_position_weight(IkGoal::left_hand, 0.f);
    rig->set_ik_rotation_weight(IkGoal::left_hand, 0.f);
    rig->apply();
    fwd = bone(HumanBone::head).world_rotation() * glm::vec3(0, 0, 1);
    // A dot product of 0 means the head turned the full 90 degrees allowed and no more; which way
    // it turned is left open.
    EXPECT_NEAR(glm::dot(fwd, glm::vec3(0, 0, 1)), 0.f, 1e-5f);
}

}  // namespace
