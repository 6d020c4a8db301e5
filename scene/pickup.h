// What every reward pickup shares: the flight to the object named "ring.anchor" (where the HUD's
// cash counter is), the glow of that counter on arrival, and the floor clamp. The kinds differ in
// how long they fly and in what they switch off before they go (ring_behaviour, bar_behaviour).
#pragma once
#include <glm/vec3.hpp>
#include "engine/component.h"
#include "engine/routine.h"

namespace scene {

class pickup : public engine::Component {
public:
    static constexpr const char* MOVE_MESSAGE = "moveToTarget";

    // Every frame, in flight too: a pickup at or below the floor (world y <= 0) is put on it.
    void floor_clamp();
    void on_update() override;

protected:
    pickup() = default;
    pickup(const pickup& o) = default;

    // The flight, once the pickup has been detached from its pool (so that hiding the pool does
    // not stop it): `duration` seconds in a straight line to the anchor, spinning and shrinking
    // towards half its size; then the counter glows and the pickup is destroyed. Returns at once,
    // with an error logged, when there is no anchor.
    engine::Routine fly(float duration);
    // Detaches the pickup from its parent, keeping its place.
    void detach();
    // What the kind switches off once the flight has its start and end (after the anchor is found).
    virtual void let_go() {}
};

}  // namespace scene
