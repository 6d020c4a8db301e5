// A pickup without physics handling (the gold pile's pieces): on "moveToTarget" it flies to the
// cash counter as a ring does, a little slower, touching neither materials nor physics.
#pragma once
#include "engine/component.h"
#include "scene/pickup.h"

namespace scene {

class bar_behaviour final : public engine::Copyable<bar_behaviour, pickup> {
public:
    void moveToTarget();
    engine::Routine Move();
    bool on_message(std::string_view name) override;
};

}  // namespace scene
