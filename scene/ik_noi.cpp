/*
 * Resets the rig's goals on every IK pass and sets again only those whose target resolves, through
 * helpers shared with ikPlayer. A second component polls a named stack and toggles its object only
 * when the state has changed. Both redirect their object references after a copy.
 */
#include "scene/ik_noi.h"
#include "engine/ik.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "scene/ik_player.h"

namespace scene {

void ikNoi::on_start() {
    animator = game_object().get_component<engine::Animator>();
    if (!animator)
        engine::log_error("SCENE: ikNoi on \"{}\" needs the Animator on the same object", game_object().name());
}

void ikNoi::on_ik_pass(int /*layer*/) {
    auto* rig = game_object().get_component<engine::IkRig>();
    if (!rig) return;
    // Clearing comes first, or a weight of 1 from an earlier pass would go on holding a limb whose
    // target has since gone.
    clear_goals(*rig, true);
    if (auto* t = lookObj.get()) drive_look(*rig, *t);
    if (auto* t = rightHandObj.get()) drive_limb(*rig, engine::IkGoal::right_hand, *t);
    if (auto* t = leftHandObj.get()) drive_limb(*rig, engine::IkGoal::left_hand, *t);
    if (auto* t = rightFootObj.get()) drive_limb(*rig, engine::IkGoal::right_foot, *t);
    if (auto* t = leftFootObj.get()) drive_limb(*rig, engine::IkGoal::left_foot, *t);
}

void ikNoi::remap_after_copy(const engine::CopyMap& map) {
    for (auto* ref : {&rightHandObj, &leftHandObj, &rightFootObj, &leftFootObj, &lookObj}) follow_copy(*ref, map);
}

void shown_with_load::on_update() {
    engine::GameObject* target = shown.get();
    if (!target) return;
    if (!stack_) stack_ = scene().find(LOAD_STACK);
    engine::GameObject* stack = stack_.get();
    engine::GameObject* model = stack ? stack->child(load_child) : nullptr;
    // A scene without the stack is scene_manager's to report; a stack without this model is ours.
    if (stack && !model)
        engine::warn_once("shown_with_load." + target->name(), "SCENE: \"{}\" has no child {}; \"{}\" stays hidden",
                          LOAD_STACK, load_child, target->name());
    // A missing stack or model counts as hidden. The hierarchy test matters too: hiding the whole
    // stack hides the target even while the child's own flag is on.
    const bool show = model && model->active_in_hierarchy();
    if (target->active_self() != show) target->set_active(show);
}

void shown_with_load::remap_after_copy(const engine::CopyMap& map) { follow_copy(shown, map); }

}  // namespace scene
