// Draws the UI canvases of a scene over the 3D picture: images (their shape, their fill amount,
// and the picture of a model they name), text labels, and buttons with a pressed and a dimmed
// look. The 1080 x 1920 canvas is letterboxed into the window.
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

// How the UI shader fills a quad; the shapes are measured in the quad's local coordinates.
enum class QuadMode {
    rounded_rect,  // a rectangle with rounded corners
    glyph,         // the font atlas's coverage
    ring,
    diamond,
    disc,
    texture,  // a bound colour texture, tinted
};

// One quad of the UI, two triangles.
struct Quad {
    glm::vec2 lo{0}, hi{0};              // corners on the canvas, canvas units (y up)
    glm::vec2 uv_lo{0}, uv_hi{0};        // texture coordinates at those corners
    glm::vec2 local_lo{0}, local_hi{0};  // the same corners measured from the shape's centre
    glm::vec2 half{1, 1};                // half the shape's width and height
    float radius = 0;                    // corner radius, for QuadMode::rounded_rect
    QuadMode mode = QuadMode::rounded_rect;
    engine::Color color{1.f};
};

class UiRenderer {
public:
    bool init();
    ~UiRenderer();
    // Draws every active canvas of the scene, in canvas order, into the letterbox.
    void draw(const engine::Scene& scene, const Letterbox& box);
    // The texture of an image's picture (the object it names, drawn elsewhere); 0 when there is
    // nothing to show. It may change the GL state.
    std::function<GLuint(const engine::GameObject& subject)> picture_texture;
    // The button under the pointer while it is held (drawn darker), or null.
    const engine::GameObject* pressed = nullptr;
    // Extra full-screen layers the window draws on top (ads): a rectangle in canvas units.
    void begin(const Letterbox& box);
    void rect(const engine::UiRect& r, engine::Color c, float radius, QuadMode mode = QuadMode::rounded_rect);
    void text(const engine::UiRect& r, const std::string& s, float size, engine::Color c,
              engine::TextAlign align = engine::TextAlign::center);
    void end();
    const Font& font() const { return font_; }

private:
    void draw_object(const engine::GameObject* o);
    void single_line(const engine::UiRect& r, const std::string& s, float size, engine::Color c,
                     engine::TextAlign align);
    void image(const engine::GameObject* o, const engine::Image& im, const engine::UiRect& r);
    void quad(const Quad& q);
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
