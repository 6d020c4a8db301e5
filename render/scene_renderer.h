// The 3D picture of a scene: camera, sky, lit meshes, effects.
#pragma once
#include "engine/scene.h"

namespace render {

class SceneRenderer {
public:
    bool init();
    // Draws into the current framebuffer's viewport of w x h pixels.
    void draw(const engine::Scene& scene, int x, int y, int w, int h);
};

} // namespace render
