// UI elements: objects under a Canvas carry a layout rectangle and, as they need, a text label,
// an image and a button. The canvas is a portrait 1080 x 1920 logical screen in its own units;
// the renderer scales it to the window. Positions follow the canvas's y-up convention: anchors
// run from (0,0) bottom-left to (1,1) top-right, and a position of (0, -185) is 185 units below
// the anchor.
#pragma once
#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <vector>
#include "engine/component.h"
#include "engine/object.h"

namespace engine {

using Color = glm::vec4;  // red, green, blue, alpha, each 0 to 1

// Marks the root of a UI tree. `order` sorts canvases when drawn (higher on top).
class Canvas final : public Component {
public:
    static constexpr float WIDTH = 1080.f;
    static constexpr float HEIGHT = 1920.f;
    int order = 0;
    bool culled = false;  // kept in the scene but not drawn
};

// Where an element sits inside its parent's rectangle. The anchor is a point of the parent
// (0,0 bottom-left to 1,1 top-right); `position` offsets the element's pivot (a point of the
// element itself, same convention) from it; `size` is the element's width and height;
// `stretch` makes the element fill its parent.
class RectLayout final : public Copyable<RectLayout> {
public:
    glm::vec2 anchor{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 position{0.f, 0.f};
    glm::vec2 size{100.f, 100.f};
    bool stretch = false;
};

enum class TextAlign { left, center, right };

class TextLabel final : public Copyable<TextLabel> {
public:
    std::string text;
    Color color{1.f, 1.f, 1.f, 1.f};
    bool enabled_flag = true;  // the element's own "shown" switch, apart from its object
    float font_size = 48.f;    // canvas units
    TextAlign align = TextAlign::center;
    bool bold = false;
    // A rim drawn round the glyphs, `outline_width` canvas units wide, so that the text reads on
    // a background of its own colour; its alpha follows the text's. 0 wide: none.
    Color outline{0.f, 0.f, 0.f, 1.f};
    float outline_width = 0.f;
};

// What an image draws in its rectangle; the shape is measured on the whole rectangle, whatever
// its fill.
enum class ImageShape {
    rectangle,  // its corners rounded by `corner_radius`
    disc,       // the largest circle that fits
    ring,       // a thick ring inside that circle
    diamond,    // corners at the middles of the rectangle's sides
    bullseye,   // a ring with a warm dot inside (a fingertip pressing)
};

class Image final : public Copyable<Image> {
public:
    Color color{1.f, 1.f, 1.f, 1.f};
    float fill = 1.f;  // 0 to 1: how much of it is drawn
    bool fill_horizontal = true;
    ImageShape shape = ImageShape::rectangle;
    float corner_radius = 0.f;  // canvas units; for ImageShape::rectangle
    // An object whose subtree of meshes the renderer draws into a texture shown over the shape
    // (a picture of a model). The renderer keeps that texture until the object dies or the scene
    // changes. None: the shape alone.
    ObjectRef picture;
    // Written over the shape in place of the picture when that has nothing to draw (no object, or
    // one without meshes); "" for nothing.
    std::string placeholder;
    bool blocks_pointer = true;  // a press on it is not a tap on the screen behind
};

class Button final : public Copyable<Button> {
public:
    bool interactable = true;
    std::function<void()> on_click;
    std::function<void()> on_refused;  // a press while it is dimmed (after the "locked" sound); may be empty
    // The press of a player or of the headless driver: only an active, interactable button acts.
    // Returns whether it acted.
    bool press();
};

// The path lookup the HUD and the driver use: the first name among the active objects of the
// scene, each further name among the children of the previous one; a number picks a child by index.
class Scene;
GameObject* find_path(const Scene& scene, const std::string& path);

// An element's rectangle on the canvas: lower-left corner and size, canvas units, y up.
struct UiRect {
    float x = 0, y = 0, w = Canvas::WIDTH, h = Canvas::HEIGHT;
    bool contains(float px, float py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
};
UiRect ui_rect(const GameObject* o);
// The rectangle a layout gives inside its parent's; with no layout (a plain container), the parent's.
UiRect layout_in(const RectLayout* layout, const UiRect& parent);
// The rectangles of a draw list's elements (ui_draw_list), in its order: each the rectangle
// ui_rect gives, with each parent laid out once.
void ui_rects(const std::vector<GameObject*>& drawn, std::vector<UiRect>& out);

// Whether the object is a UI element (has a Canvas at or above it).
bool is_ui_element(const GameObject* o);

// The UI elements on screen in the order they are drawn, later ones over earlier ones: the
// canvases that are active and not culled, by `order` (ties in scene order), each element before
// its children, children in their order. The renderer draws this list and the pointer searches
// it from the end, so that a press meets what the player sees on top.
std::vector<GameObject*> ui_draw_list(const Scene& scene);
// The same into `out`, whose storage is reused: for a press, which must not allocate.
void ui_draw_list(const Scene& scene, std::vector<GameObject*>& out);

// The part of an image's rectangle `r` that its fill leaves drawn.
UiRect filled_rect(const UiRect& r, const Image& im);
// Whether the image draws anything at all: not fully transparent, not filled to 0.
bool draws(const Image& im);
// Whether the canvas point `p` lies on what the image of `o` draws: inside its shape (measured
// on the whole rectangle) and its fill.
bool on_image(const GameObject* o, const Image& im, glm::vec2 p);
// The same for an element whose rectangle is known.
bool on_image(const UiRect& r, const Image& im, glm::vec2 p);

}  // namespace engine
