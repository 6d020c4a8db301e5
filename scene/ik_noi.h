// ikNoi: in the IK pass of the second character's Animator, turns the head towards a look target
// and drives both hands and both feet to target objects; a target left empty leaves that limb to
// the clip. The goals go to the IkRig on the same object, which must come after this component.
//
// shown_with_load: shows one object exactly while a given child of "load.stack" is shown (the
// sister stands by the washer only with load 7, the load stack's child at index 6). It sits on an
// object that stays active, the parent of the one it shows, and reads the stack every frame.
#pragma once
#include "engine/animator.h"
#include "engine/component.h"
#include "engine/object.h"

namespace scene {

class ikNoi final : public engine::Copyable<ikNoi> {
public:
    // --- data model, in declaration order ---
    engine::Ref<engine::Animator> animator;  // on this object, found at start-up
    engine::ObjectRef rightHandObj;
    engine::ObjectRef leftHandObj;
    engine::ObjectRef rightFootObj;
    engine::ObjectRef leftFootObj;
    engine::ObjectRef lookObj;

    void on_start() override;
    void on_ik_pass(int layer) override;
    void remap_after_copy(const engine::CopyMap& map) override;
};

class shown_with_load final : public engine::Copyable<shown_with_load> {
public:
    static constexpr const char* LOAD_STACK = "load.stack";
    int load_child = 6;       // index among the children of "load.stack"
    engine::ObjectRef shown;  // what follows that child

    void on_update() override;
    void remap_after_copy(const engine::CopyMap& map) override;

private:
    engine::ObjectRef stack_;  // found by name; kept, since a hidden stack is not found by name
};

}  // namespace scene
