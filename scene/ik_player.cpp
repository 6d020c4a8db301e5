/*
 * Feeds an IkRig with look and hand goals taken from target objects, once per IK pass. Each pass
 * first zeroes the look and hand weights, then raises them again for the limbs whose normal-state
 * target is set, so no weight carries over from the pass before. The free functions keep no state
 * of their own; on_ik_pass chooses between the normal and critical targets and calls them.
 */
#include "scene/ik_player.h"
#include "core/game_manager.h"
#include "engine/log.h"
#include "engine/object.h"

namespace scene {

// A reference whose object is not in the map stays as it was, so the copy shares that target with
// the original.
void follow_copy(engine::ObjectRef& ref, const engine::CopyMap& map) {
    auto it = map.find(ref.get());
    if (it != map.end()) ref = it->second;
}

void drive_limb(engine::IkRig& rig, engine::IkGoal goal, const engine::GameObject& target) {
    rig.set_ik_position_weight(goal, 1.f);
    rig.set_ik_rotation_weight(goal, 1.f);
    rig.set_ik_position(goal, target.world_position());
    rig.set_ik_rotation(goal, target.world_rotation());
}

void drive_look(engine::IkRig& rig, const engine::GameObject& target) {
    rig.set_look_at_weight(1.f, 0.f, 1.f, 0.f, 0.5f);
    rig.set_look_at_position(target.world_position());
}

// With feet false the foot weights are not written, so whatever was set for the feet stays.
void clear_goals(engine::IkRig& rig, bool feet) {
    rig.set_look_at_weight(0.f);
    for (auto g : {engine::IkGoal::left_hand, engine::IkGoal::right_hand, engine::IkGoal::left_foot,
                   engine::IkGoal::right_foot}) {
        if (!feet && (g == engine::IkGoal::left_foot || g == engine::IkGoal::right_foot)) continue;
        rig.set_ik_position_weight(g, 0.f);
        rig.set_ik_rotation_weight(g, 0.f);
    }
}

void ikPlayer::on_start() {
    animator = game_object().get_component<engine::Animator>();
    if (!animator)
        engine::log_error("SCENE: ikPlayer on \"{}\" needs the Animator on the same object", game_object().name());
}

engine::IkRig* ikPlayer::rig() { return game_object().get_component<engine::IkRig>(); }

void ikPlayer::on_ik_pass(int /*layer*/) {
    engine::IkRig* r = rig();
    if (!r) return;
    clear_goals(*r, false);
    // The out-of-breath targets are a standing pose (hands to the head): in the push-up the hands
    // carry the body and stay on the floor, and the gaze stays ahead.
    const engine::Animator* anim = animator.get();
    const bool pushup = anim && anim->current_state() == PUSHUP_STATE;
    const bool crit = core::game_manager::instance() && core::game_manager::instance()->stamina_critical && !pushup;
    // Entering the push-up also ends the critical state here, so a missing target can be logged
    // again afterwards.
    if (!crit) warned_ = false;
    // The normal-state field decides whether a limb is driven; the critical one only stands in.
    auto pick = [&](const engine::ObjectRef& normal, const engine::ObjectRef& critical,
                    const char* what) -> engine::GameObject* {
        // The callers check the normal target first, so a null result here can only come from the
        // critical set.
        engine::GameObject* t = crit ? critical.get() : normal.get();
        if (!t && !warned_) {
            warned_ = true;
            engine::log_error("SCENE: ikPlayer on \"{}\" has no critical-stamina {} target", game_object().name(),
                              what);
        }
        return t;
    };
    if (lookObj) {
        auto* t = pick(lookObj, lookCritObj, "look");
        // Returning ends the whole pass: without a critical look target both hands also stay at
        // zero weight, while a missing left-hand target leaves the look and right hand driven.
        if (!t) return;
        drive_look(*r, *t);
    }
    if (rightHandObj) {
        auto* t = pick(rightHandObj, rightHandCritObj, "right-hand");
        if (!t) return;
        drive_limb(*r, engine::IkGoal::right_hand, *t);
    }
    if (leftHandObj) {
        auto* t = pick(leftHandObj, leftHandCritObj, "left-hand");
        if (!t) return;
        drive_limb(*r, engine::IkGoal::left_hand, *t);
    }
}

void ikPlayer::remap_after_copy(const engine::CopyMap& map) {
    for (auto* ref : {&rightHandObj, &leftHandObj, &rightHandCritObj, &leftHandCritObj, &lookCritObj, &lookObj})
        follow_copy(*ref, map);
}

}  // namespace scene
