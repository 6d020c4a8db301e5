// ikPlayer: in the IK pass of the player's Animator, drives both hands to target objects and turns
// the head towards a look target; while stamina is critical (game_manager) it uses a second set of
// targets (not in the push-up, whose hands stay on the floor). The goals go to the IkRig on the
// same object, which must come after this component.
#pragma once
#include "engine/animator.h"
#include "engine/component.h"
#include "engine/ik.h"
#include "engine/object.h"

namespace scene {

// Goals of one limb (or the look-at) from a target object; a limb is cleared at the start of each
// pass, so one left unset this pass is left to the clip, as the targets' absence says.
void drive_limb(engine::IkRig& rig, engine::IkGoal goal, const engine::GameObject& target);
void drive_look(engine::IkRig& rig, const engine::GameObject& target);
void clear_goals(engine::IkRig& rig, bool feet);
// A reference into a copied subtree follows the copy.
void follow_copy(engine::ObjectRef& ref, const engine::CopyMap& map);

class ikPlayer final : public engine::Copyable<ikPlayer> {
public:
    // --- data model, in declaration order ---
    engine::Ref<engine::Animator> animator;  // on this object, found at start-up
    engine::ObjectRef rightHandObj;          // normal state; also decides whether the right hand is driven
    engine::ObjectRef leftHandObj;           // normal state; also decides whether the left hand is driven
    engine::ObjectRef rightHandCritObj;      // while stamina is critical
    engine::ObjectRef leftHandCritObj;
    engine::ObjectRef lookCritObj;
    engine::ObjectRef lookObj;  // normal state; also decides whether the head looks

    static constexpr const char* PUSHUP_STATE = "pushup";  // the challenge's clip

    void on_start() override;
    void on_ik_pass(int layer) override;
    void remap_after_copy(const engine::CopyMap& map) override;

private:
    engine::IkRig* rig();
    bool warned_ = false;  // one error per critical spell for a missing critical target
};

}  // namespace scene
