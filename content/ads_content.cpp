// The ad manager's part of the game scene: a root object of its own, so that it alone survives the
// loading of other scenes and a later manager can remove itself without taking anything with it.
#include "content/scenes.h"
#include "services/ads_manager.h"

namespace content {

void add_ads_content(engine::Scene& scene) { scene.create("ads.manager")->add_component<services::AdsManager>(); }

}  // namespace content
