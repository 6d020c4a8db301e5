#include "render/frame_renderer.h"
#include "render/gl.h"
#include "render/scene_renderer.h"

namespace render {

FrameRenderer::FrameRenderer() : scene_(std::make_unique<SceneRenderer>()) {}
FrameRenderer::~FrameRenderer() = default;

bool FrameRenderer::init() {
    if (!ui_.init() || !scene_->init(&ui_.font())) return false;
    ui_.picture_texture = [this](const engine::GameObject& subject) { return scene_->picture(subject); };
    return true;
}

void FrameRenderer::draw(engine::Engine& engine, int width, int height) {
    gl::Viewport(0, 0, width, height);
    gl::ClearColor(0.f, 0.f, 0.f, 1.f);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Letterbox box = Letterbox::fit(width, height);
    engine::Scene* scene = engine.scene();
    if (!scene) return;
    scene_->draw(*scene, box.x, box.y, box.w, box.h);
    ui_.draw(*scene, box);
    if (overlay) {
        ui_.begin(box);
        overlay(ui_, engine, overlay_user);
        ui_.end();
    }
}

}  // namespace render
