// Draws the UI canvases of a scene over the 3D picture: images (their shape, their fill amount,
// and the picture of a model they name), text labels, and buttons with a pressed and a dimmed
// look. The 1080 x 1920 canvas is letterboxed into the window.
#pragma once
#include <functional>
#include <vector>
#include "engine/scene.h"
#include "engine/ui.h"
#include "render/drawn.h"
#include "render/font.h"
#include "render/shader.h"

namespace render {

// Where the canvas lands in a window of w x h pixels (letterboxed, centred).
struct Letterbox {
    int x = 0, y = 0, w = 0, h = 0;  // pixels, y up from the bottom of the window
    static Letterbox fit(int window_w, int window_h);
    // The canvas's shape scaled to cover the whole window (cut off at two sides), centred.
    static Letterbox cover(int window_w, int window_h);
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
    // The button the keyboard's focus is on (a ring round it), or null.
    const engine::GameObject* focused = nullptr;
    // When set, every image, rectangle and text drawn is appended to it (see DrawnItem).
    std::vector<DrawnItem>* record = nullptr;
    // Draws an ink picture (see Ink) instead of the UI: texts only, each in its id's colour. Ids
    // follow on from `next_ink`, which the caller starts.
    bool ink = false;
    int next_ink = 0;
    // Extra full-screen layers the window draws on top (ads): a rectangle in canvas units.
    void begin(const Letterbox& box);
    void rect(const engine::UiRect& r, engine::Color c, float radius, QuadMode mode = QuadMode::rounded_rect);
    // A rim of `outline` colour, `outline_width` canvas units wide, is drawn round the glyphs first.
    void text(const engine::UiRect& r, const std::string& s, float size, engine::Color c,
              engine::TextAlign align = engine::TextAlign::center, engine::Color outline = {0.f, 0.f, 0.f, 0.f},
              float outline_width = 0.f);
    void end();
    const Font& font() const { return font_; }

private:
    void draw_object(const engine::GameObject* o);
    void focus_ring(const engine::UiRect& r);
    // Lays out one line; each glyph's quad goes to `emit` with its index in the whole text.
    template <typename Emit>
    void single_line(const engine::UiRect& r, const std::string& s, float size, engine::TextAlign align, Emit&& emit);
    void image(const engine::GameObject* o, const engine::Image& im, const engine::UiRect& r);
    void quad(const Quad& q);
    void flush();
    void restore_state();

    Shader shader_;
    Font font_;
    GLuint vao_ = 0, vbo_ = 0;
    std::vector<float> verts_;
    Letterbox box_;
    const engine::GameObject* source_ = nullptr;  // the element being drawn, for the record
    int glyph_index_ = 0;
};

}  // namespace render
