// One frame on screen: the 3D scene, then the UI canvases and the ad overlay on top.
#pragma once
#include <memory>
#include "engine/engine.h"
#include "render/ui_renderer.h"

namespace render {

class SceneRenderer;

// Draws what is on screen besides the scene and its canvases (the in-house ads).
using OverlayFn = void (*)(UiRenderer& ui, engine::Engine& engine, void* user);

class FrameRenderer {
public:
    FrameRenderer();
    ~FrameRenderer();
    bool init();
    // Beside the canvas, the scene enlarged to cover the window, at this share of its brightness.
    static constexpr float BARS_BRIGHTNESS = 0.4f;
    void draw(engine::Engine& engine, int width, int height);
    // The same frame without its UI and overlay: the 3D picture alone.
    void draw_scene_only(engine::Engine& engine, int width, int height);
    // The frame's ink picture (see Ink) in place of the frame, and what the frame draws, in order.
    std::vector<DrawnItem> draw_ink(engine::Engine& engine, int width, int height);
    UiRenderer& ui() { return ui_; }
    OverlayFn overlay = nullptr;
    void* overlay_user = nullptr;

private:
    void draw_layers(engine::Engine& engine, int width, int height, bool scene, bool ui);
    UiRenderer ui_;
    std::unique_ptr<SceneRenderer> scene_;
};

}  // namespace render
