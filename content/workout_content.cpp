// The workout loop's part of the game scene: the managers, the player and its animator, the tap
// control and the pool of reward rings.
#include "content/scenes.h"
#include "core/game_manager.h"
#include "core/incremental_logic.h"
#include "core/tap_manager.h"
#include "core/upgrades_manager.h"
#include "engine/animator.h"
#include "engine/ui.h"
#include "ui/scene_names.h"

namespace content {

// The lift clip: a 2-second cycle at speed 1, at rest from 0 to 0.05, at the top at 0.5. At 30 fps
// even the exhausted drop (speed -2) steps 1/30 of a cycle, less than the rest band, so it cannot
// skip past the bottom into the next cycle.
constexpr double LIFT_CYCLE_SECONDS = 2.0;
constexpr double PUSHUP_CYCLE_SECONDS = 2.0;

void add_workout_content(engine::Scene& scene, engine::GameObject* canvas) {
    // Creation order is frame order: the tap is recorded before game_manager reads the click speed.
    auto* managers = scene.create("managers");
    auto* tap = managers->add_component<core::tap_manager>();
    managers->add_component<core::incremental_logic>();
    managers->add_component<core::upgrades_manager>();
    auto* game = managers->add_component<core::game_manager>();

    auto* player = scene.create("player");
    player->set_tag("player");
    auto* anim = player->add_component<engine::Animator>();
    // The clips kick the chest springs: a vertical bounce at the top of the lift, a shake at the top
    // of each push-up.
    anim->add_state({"lift", LIFT_CYCLE_SECONDS, {{0.5, "PingV"}}, "", ""});
    // A challenge holds "challenge" true; once it is false the push-up finishes its cycle and
    // the lift takes over.
    anim->add_state({"pushup", PUSHUP_CYCLE_SECONDS, {{0.5, "ShakeHContinuous"}}, "lift", "challenge"});
    anim->set_speed_parameter("anim.speed");

    // The full-screen tap control under the HUD.
    auto* area = scene.create(names::TAP_AREA, canvas);
    area->add_component<engine::RectLayout>()->stretch = true;
    engine::Ref<core::tap_manager> tap_ref(tap);
    area->add_component<engine::Button>()->on_click = [tap_ref] {
        if (auto* t = tap_ref.get()) t->ClickTap();
    };

    game->ring_pool = scene.create("ring.pool");
}

}  // namespace content
