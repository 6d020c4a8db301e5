// The in-house ads on screen: the banner along the bottom, the interstitial over everything with
// its close button after two seconds, and the rewarded video as a five-second countdown that
// earns its reward at the end and can be closed early (without it).
#pragma once
#include <glm/vec2.hpp>
#include "engine/engine.h"
#include "engine/ui.h"

namespace render {
class UiRenderer;
}  // namespace render

namespace front {

class AdOverlay {
public:
    static constexpr double CLOSE_AFTER = 2.0;   // seconds before an interstitial can be closed
    static constexpr double REWARD_AFTER = 5.0;  // seconds a rewarded video runs

    // Once a frame: a rewarded video watched to its end reports its reward.
    void update(engine::Engine& engine);
    void draw(render::UiRenderer& ui, engine::Engine& engine) const;
    // A press while an ad is showing belongs to the ad; true when it took the press.
    bool press(glm::vec2 canvas_point, engine::Engine& engine);
    bool showing() const;
    static engine::UiRect close_rect();
    static engine::UiRect banner_rect();
};

}  // namespace front
