// A reward ring: a coin-like pickup with a rigid body and a second, outline material. Spawned once
// per repetition into "ring.pool" with a burst of motion, it pops in with an elastic bounce while
// its white outline fades; on "moveToTarget" it flashes a yellow outline, leaves physics and flies
// to the cash counter. The challenge cups use it too (without the spawn burst).
#pragma once
#include "engine/component.h"
#include "engine/material.h"
#include "scene/pickup.h"

namespace scene {

class ring_behaviour final : public engine::Copyable<ring_behaviour, pickup> {
public:
    static constexpr float SPAWN_SECONDS = 1.f;   // the outline fade and the pop-in
    static constexpr float SPAWN_OUTLINE = 0.1f;  // outline width at spawn, fading to 0
    static constexpr float FLIGHT_OUTLINE = 0.15f;
    static constexpr engine::Color FLIGHT_WIRE{1.f, 235.f / 255.f, 4.f / 255.f, 1.f};  // yellow

    // The burst of a new ring: a random spin, a random push and one upwards, then the pop-in.
    void spawn();
    engine::Routine spawn_routine_outline();
    engine::Routine spawn_routine_size();
    void moveToTarget();
    engine::Routine Move();

    bool on_message(std::string_view name) override;

private:
    void let_go() override;
    // The ring's own copy of its outline material (index 1); nullptr, with an error, if it has none.
    engine::MaterialPtr outline_material(const char* step);
};

}  // namespace scene
