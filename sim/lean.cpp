/*
 * Switches a scene's drawing off and disables the listed component kinds, so that a simulation
 * runs without them.
 */
#include "sim/lean.h"
#include "engine/ik.h"
#include "engine/particles.h"
#include "engine/physics.h"
#include "engine/pose.h"
#include "engine/scene.h"
#include "scene/boob_physics.h"
#include "scene/ik_noi.h"
#include "scene/ik_player.h"
#include "scene/lightning_system_chain.h"
#include "scene/rotate_me.h"
#include "scene/weather_manager.h"

namespace sim {

namespace {

// True when the component is one of the kinds or derives from one, since dynamic_cast accepts
// subclasses too.
template <typename... Kinds>
bool is_any(engine::Component* c) {
    return ((dynamic_cast<Kinds*>(c) != nullptr) || ...);
}

}  // namespace

int leave_out_drawing(engine::Scene& scene) {
    scene.set_drawn(false);
    int n = 0;
    // A copy: disabling may change the scene's lists.
    const std::vector<engine::Component*> all = scene.components();
    for (engine::Component* c : all) {
        // Components already disabled are left as they are and not counted, so the result is the
        // number this call switched off.
        if (!c->enabled()) continue;
        if (!is_any<engine::RigidBody, engine::Collider, engine::IkRig, engine::PoseDriver, engine::ParticleSystem,
                    scene::boobPhysics, scene::ikPlayer, scene::ikNoi, scene::LightningSystemChain,
                    scene::weather_manager, scene::rotate_me>(c))
            continue;
        c->set_enabled(false);
        ++n;
    }
    return n;
}

}  // namespace sim
