/*
 * Composes a frame from the scene renderer and the UI renderer, which share the UI's font. init()
 * comes before any drawing. The normal frame and the scene-only one are draw_layers() with
 * different flags; the ink picture first writes the world texts itself, then sends the UI through
 * the same layers with recording switched on.
 */
#include "render/frame_renderer.h"
#include "render/gl.h"
#include "render/scene_renderer.h"

namespace render {

FrameRenderer::FrameRenderer() : scene_(std::make_unique<SceneRenderer>()) {}
FrameRenderer::~FrameRenderer() = default;

bool FrameRenderer::init() {
    // The UI goes first because the scene's world texts borrow the font it loads.
    if (!ui_.init() || !scene_->init(&ui_.font())) return false;
    ui_.picture_texture = [this](const engine::GameObject& subject) { return scene_->picture(subject); };
    return true;
}

void FrameRenderer::draw(engine::Engine& engine, int width, int height) {
    draw_layers(engine, width, height, true, true);
}

void FrameRenderer::draw_scene_only(engine::Engine& engine, int width, int height) {
    draw_layers(engine, width, height, true, false);
}

std::vector<DrawnItem> FrameRenderer::draw_ink(engine::Engine& engine, int width, int height) {
    std::vector<DrawnItem> record;
    gl::Viewport(0, 0, width, height);
    gl::ClearColor(0.f, 0.f, 0.f, 1.f);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    engine::Scene* scene = engine.scene();
    if (!scene) return record;
    Letterbox box = Letterbox::fit(width, height);
    int next_ink = 0;
    // World texts take the ids from 1 and leave the last one used in next_ink; the UI counts on
    // from there, so no id is shared.
    scene_->draw_ink(*scene, box.x, box.y, box.w, box.h, next_ink, record);
    ui_.record = &record;
    ui_.ink = true;
    ui_.next_ink = next_ink;
    // Without the scene layer nothing is cleared, which keeps the world texts' ink.
    draw_layers(engine, width, height, false, true);
    // The record is a local: the pointer must not outlive this call.
    ui_.record = nullptr;
    ui_.ink = false;
    return record;
}

void FrameRenderer::draw_layers(engine::Engine& engine, int width, int height, bool with_scene, bool with_ui) {
    Letterbox box = Letterbox::fit(width, height);
    engine::Scene* scene = engine.scene();
    if (with_scene) {
        gl::Viewport(0, 0, width, height);
        gl::ClearColor(0.f, 0.f, 0.f, 1.f);
        gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (scene && (box.w < width || box.h < height)) {
            // The bars beside the canvas show the scene's own picture, enlarged to cover the
            // window and dimmed to BARS_BRIGHTNESS, rather than black.
            const Letterbox cover = Letterbox::cover(width, height);
            scene_->draw(*scene, cover.x, cover.y, cover.w, cover.h);
            gl::Viewport(0, 0, width, height);
            ui_.begin(Letterbox{0, 0, width, height});
            ui_.rect({}, {0.f, 0.f, 0.f, 1.f - BARS_BRIGHTNESS}, 0.f);
            ui_.end();
        }
        // SceneRenderer::draw clears only its own box, so the dimmed bars around it survive.
        if (scene) scene_->draw(*scene, box.x, box.y, box.w, box.h);
    }
    if (!scene || !with_ui) return;
    ui_.draw(*scene, box);
    if (overlay) {
        ui_.begin(box);
        overlay(ui_, engine, overlay_user);
        ui_.end();
    }
}

}  // namespace render
