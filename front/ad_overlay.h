// The in-house ads drawn over the game: the banner along the bottom, the interstitial over
// everything with its close button after two seconds, and the rewarded video's countdown. Where
// they sit and what a press on them does is driver/house_ads.h, on the one press path.
#pragma once
#include "engine/engine.h"

namespace render {
class UiRenderer;
}  // namespace render

namespace front {

class AdOverlay {
public:
    // Once a frame: a rewarded video watched to its end reports its reward.
    void update(engine::Engine& engine);
    void draw(render::UiRenderer& ui, engine::Engine& engine) const;
    bool showing() const;
};

}  // namespace front
