/*
 * Turns bones so that limbs reach goals and the chest and head face a target. IkRig::apply()
 * handles the look first, then solves each arm and leg as a pair of bones, and blends the rotation
 * of its foot or hand last. Each step reads the world pose the step before it left, so the order
 * matters. A weight of 0 changes nothing, and weights above 1 count as 1.
 */
#include "engine/ik.h"
#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtx/quaternion.hpp>
#include "engine/skeleton.h"

namespace engine {

namespace {

constexpr float EPS = 1e-6f;

// Turns the bone about its own origin by a rotation given in world space.
void turn(GameObject& bone, glm::quat world_delta) { bone.set_world_rotation(world_delta * bone.world_rotation()); }

glm::quat between(glm::vec3 from, glm::vec3 to) { return glm::rotation(glm::normalize(from), glm::normalize(to)); }

// A unit vector across `dir`, for a limb held perfectly straight with no hint.
glm::vec3 any_across(glm::vec3 dir) {
    // This product shrinks to nothing when dir lies almost along x, so z serves as the second
    // reference.
    glm::vec3 c = glm::cross(dir, glm::vec3(1.f, 0.f, 0.f));
    if (glm::length(c) < 1e-3f) c = glm::cross(dir, glm::vec3(0.f, 0.f, 1.f));
    return glm::normalize(c);
}

}  // namespace

void solve_two_bone_ik(GameObject& upper, GameObject& mid, const GameObject& end, glm::vec3 goal, float weight,
                       std::optional<glm::vec3> hint) {
    weight = std::min(weight, 1.f);
    // Written as a negation so that a NaN weight returns here too.
    if (!(weight > 0.f)) return;
    const glm::vec3 a = upper.world_position(), b = mid.world_position(), c = end.world_position();
    const float lab = glm::length(b - a), lbc = glm::length(c - b);
    if (lab < EPS || lbc < EPS) return;

    // The goal is blended before solving: at weight 0.5 the limb reaches for the point halfway
    // between its end and the goal.
    const glm::vec3 target = c + (goal - c) * weight;
    glm::vec3 d = target - a;
    float dist = glm::length(d);
    const glm::vec3 dir = dist > EPS ? d / dist : glm::normalize(c - a);
    // Out of reach: straight towards the goal; too close: folded as far as the bones allow.
    dist = std::clamp(dist, std::abs(lab - lbc) + 1e-5f, lab + lbc - 1e-5f);

    // The bend plane holds the root, the goal and the pole (the hint, else the current middle joint).
    glm::vec3 pole = (hint ? *hint : b) - a;
    // Keeps only the part of the pole at right angles to dir. A hint on the line from root to goal
    // leaves nothing, so the current middle joint is tried instead.
    pole -= dir * glm::dot(pole, dir);
    if (glm::length(pole) < EPS) {
        pole = b - a;
        pole -= dir * glm::dot(pole, dir);
    }
    pole = glm::length(pole) < EPS ? any_across(dir) : glm::normalize(pole);

    // Law of cosines for the angle at the root. With bones of 3 and 4 and a distance of 5, cos_a
    // is (9 + 25 - 16) / 30 = 0.6 and sin_a is 0.8, so the middle joint lands 1.8 along dir and
    // 2.4 along the pole.
    const float cos_a = std::clamp((lab * lab + dist * dist - lbc * lbc) / (2.f * lab * dist), -1.f, 1.f);
    const float sin_a = std::sqrt(std::max(0.f, 1.f - cos_a * cos_a));
    const glm::vec3 mid_goal = a + dir * (lab * cos_a) + pole * (lab * sin_a);
    const glm::vec3 end_goal = a + dir * dist;

    turn(upper, between(b - a, mid_goal - a));
    // Turning the upper bone carries the joints below it, so both positions are read again before
    // the second turn.
    const glm::vec3 b2 = mid.world_position(), c2 = end.world_position();
    turn(mid, between(c2 - b2, end_goal - b2));
}

void look_at_bone(GameObject& bone, glm::vec3 target, float weight, float max_degrees) {
    weight = std::min(weight, 1.f);
    if (!(weight > 0.f)) return;
    const glm::vec3 to = target - bone.world_position();
    if (glm::length(to) < EPS) return;
    const glm::vec3 fwd = bone.world_rotation() * glm::vec3(0.f, 0.f, 1.f);
    glm::vec3 axis = glm::cross(fwd, to);
    if (glm::length(axis) < EPS) {
        if (glm::dot(fwd, to) > 0.f) return;                      // already looking there
        axis = bone.world_rotation() * glm::vec3(0.f, 1.f, 0.f);  // right behind: turn about up
    }
    const float angle = std::acos(std::clamp(glm::dot(glm::normalize(fwd), glm::normalize(to)), -1.f, 1.f));
    // The cap applies before the weight: an angle of 120 degrees with a cap of 90 and a weight of
    // 0.5 turns the bone by 45.
    const float limited = std::min(angle, glm::radians(std::max(max_degrees, 0.f))) * weight;
    turn(bone, glm::angleAxis(limited, glm::normalize(axis)));
}

void IkRig::apply() {
    auto* sk = game_object().get_component<Skeleton>();
    if (!sk) return;
    if (look_.weight > 0.f) {
        // A clamp_weight of 0.5 allows each bone 90 degrees, and 1 allows none.
        const float range = (1.f - std::clamp(look_.clamp_weight, 0.f, 1.f)) * 180.f;
        if (auto* chest = sk->bone(HumanBone::chest); chest && look_.body_weight > 0.f)
            look_at_bone(*chest, look_.position, look_.weight * look_.body_weight, range);
        if (auto* head = sk->bone(HumanBone::head); head && look_.head_weight > 0.f)
            look_at_bone(*head, look_.position, look_.weight * look_.head_weight, range);
    }
    struct Chain {
        IkGoal goal;
        HumanBone upper, mid, end;
    };
    static constexpr Chain CHAINS[] = {
        {IkGoal::left_foot, HumanBone::left_thigh, HumanBone::left_shin, HumanBone::left_foot},
        {IkGoal::right_foot, HumanBone::right_thigh, HumanBone::right_shin, HumanBone::right_foot},
        {IkGoal::left_hand, HumanBone::left_upper_arm, HumanBone::left_forearm, HumanBone::left_hand},
        {IkGoal::right_hand, HumanBone::right_upper_arm, HumanBone::right_forearm, HumanBone::right_hand},
    };
    for (const Chain& ch : CHAINS) {
        const Limb& l = goal(ch.goal);
        GameObject *u = sk->bone(ch.upper), *m = sk->bone(ch.mid), *e = sk->bone(ch.end);
        if (!u || !m || !e) continue;
        if (l.position_weight > 0.f) solve_two_bone_ik(*u, *m, *e, l.position, l.position_weight, l.hint);
        // Follows the limb solve, which swings the end bone along with those above it.
        if (l.rotation_weight > 0.f)
            e->set_world_rotation(glm::slerp(e->world_rotation(), l.rotation, std::min(l.rotation_weight, 1.f)));
    }
}

void IkRig::on_ik_pass(int /*layer*/) { apply(); }

}  // namespace engine
