// A floating 3D text (the level-up words): animate() pops it in with an elastic bounce, holds it,
// shrinks it away with a cubic ease, and meanwhile lets it rise 0.33 units a second for 3 seconds,
// after which it is put back, hidden at scale 0, where it started. With reduced motion it stands
// still at full size for the same time.
#pragma once
#include "engine/component.h"
#include "engine/routine.h"

namespace scene {

class text_behaviour final : public engine::Copyable<text_behaviour> {
public:
    static constexpr float POP_SECONDS = 0.75f;  // each of the grow and shrink phases
    static constexpr double HOLD_SECONDS = 0.5;
    static constexpr float RISE_SECONDS = 3.f;
    static constexpr float RISE_SPEED = 0.33f;  // units a second, in the parent's space

    void animate();
    engine::Routine pop_text();
    engine::Routine move_text();
};

}  // namespace scene
