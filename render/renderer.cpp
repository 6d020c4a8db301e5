/*
 * Draws the scene in its letterbox, then the UI and the optional overlay, as one frame. Images
 * named load.icon.N get their texture from the scene renderer, through a callback set in init().
 */
#include "render/renderer.h"
#include <cstdlib>
#include <cstring>
#include "render/gl.h"
#include "render/scene_renderer.h"

namespace render {

Renderer::Renderer() : scene_(std::make_unique<SceneRenderer>()) {}
Renderer::~Renderer() = default;

bool Renderer::init() {
    if (!ui_.init() || !scene_->init(&ui_.font())) return false;
    ui_.picture_texture = [this](const std::string& picture) -> GLuint {
        const char* prefix = "load.icon.";
        // Before the first scene is drawn, or for another name, the answer is 0; "load.icon.7"
        // passes 7 on.
        if (!drawing_ || picture.rfind(prefix, 0) != 0) return 0;
        int load = std::atoi(picture.c_str() + std::strlen(prefix));
        return scene_->load_icon(*drawing_, load);
    };
    return true;
}

void Renderer::draw(engine::Engine& engine, int width, int height) {
    gl::Viewport(0, 0, width, height);
    gl::ClearColor(0.f, 0.f, 0.f, 1.f);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Letterbox box = Letterbox::fit(width, height);
    engine::Scene* scene = engine.scene();
    if (!scene) return;
    scene_->draw(*scene, box.x, box.y, box.w, box.h);
    // Set before the UI draws, as the picture callback reads it.
    drawing_ = scene;
    ui_.draw(*scene, box);
    if (overlay) {
        ui_.begin(box);
        overlay(ui_, engine, overlay_user);
        ui_.end();
    }
}

}  // namespace render
