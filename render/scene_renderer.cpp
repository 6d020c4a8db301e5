#include "render/scene_renderer.h"
#include "render/gl.h"

namespace render {

bool SceneRenderer::init() { return true; }

void SceneRenderer::draw(const engine::Scene&, int x, int y, int w, int h) {
    gl::Enable(GL_SCISSOR_TEST);
    gl::Scissor(x, y, w, h);
    gl::ClearColor(0.42f, 0.62f, 0.86f, 1.f);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl::Disable(GL_SCISSOR_TEST);
}

} // namespace render
