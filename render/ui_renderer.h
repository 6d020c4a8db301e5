// Draws the UI canvases of a scene over the 3D picture: images (rounded rectangles and a few
// built-in pictures, with their fill amount), text labels, and buttons with a pressed and a
// dimmed look. The 1080 x 1920 canvas is letterboxed into the window.
#pragma once
#include <functional>
#include <vector>
#include "engine/scene.h"
#include "engine/ui.h"
#include "render/font.h"
#include "render/shader.h"

namespace render {

// Where the canvas lands in a window of w x h pixels (letterboxed, centred).
struct Letterbox {
    int x = 0, y = 0, w = 0, h = 0;  // pixels, y up from the bottom of the window
    static Letterbox fit(int window_w, int window_h);
    // Window pixel (y down, as input reports it) to canvas units (y up).
    glm::vec2 to_canvas(float px, float py, int window_h) const;
};

class UiRenderer {
public:
    bool init();
    ~UiRenderer();
    // Draws every active canvas of the scene, in canvas order, into the letterbox.
    void draw(const engine::Scene& scene, const Letterbox& box);
    // Textures for pictures drawn elsewhere ("load.icon.N"); 0 when there is none.
    std::function<GLuint(const std::string& picture)> picture_texture;
    // The button under the pointer while it is held (drawn darker), or null.
    const engine::GameObject* pressed = nullptr;
    // Extra full-screen layers the window draws on top (ads): a rectangle in canvas units.
    void begin(const Letterbox& box);
    void rect(const engine::UiRect& r, engine::Color c, float radius, int mode = 0);
    void text(const engine::UiRect& r, const std::string& s, float size, engine::Color c,
              engine::TextAlign align = engine::TextAlign::center);
    void end();
    const Font& font() const { return font_; }

private:
    void draw_object(const engine::GameObject* o);
    void single_line(const engine::UiRect& r, const std::string& s, float size, engine::Color c,
                     engine::TextAlign align);
    void image(const engine::GameObject* o, const engine::Image& im, const engine::UiRect& r);
    void quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, glm::vec2 local0,
              glm::vec2 local1, glm::vec2 half, float radius, float mode, engine::Color c);
    void flush();
    void restore_state();

    Shader shader_;
    Font font_;
    GLuint vao_ = 0, vbo_ = 0;
    std::vector<float> verts_;
    Letterbox box_;
    float dim_ = 1.f;
};

}  // namespace render
