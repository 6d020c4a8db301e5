/*
 * Draws the 2D interface by turning rectangles, shapes, glyphs and pictures into one growing
 * vertex list for a single shader, which picks the shape from a mode carried in the vertices.
 * draw() opens with begin(), passes the objects in list order to draw_object(), which uses image()
 * and text(), then adds the focus ring and flushes. A batch is drawn with whatever GL state and
 * texture are current, so flush() must come before either changes, and restore_state() brings the
 * UI's own back. With `ink` set, glyphs alone are painted, in id colours; `record`, when set,
 * collects what was laid out.
 */
#include "render/ui_renderer.h"
#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include "engine/log.h"

namespace render {
namespace {

// a_mode: QuadMode's order (0 rounded rectangle, 1 glyph, 2 ring, 3 diamond, 4 disc, 5 texture)
const char* VS = R"(
in vec2 a_pos; in vec2 a_uv; in vec2 a_local; in vec2 a_half; in float a_radius; in float a_mode; in vec4 a_color;
uniform vec2 u_canvas;
out vec2 v_uv; out vec2 v_local; out vec2 v_half; out float v_radius; out float v_mode; out vec4 v_color;
void main() {
    v_uv = a_uv; v_local = a_local; v_half = a_half; v_radius = a_radius; v_mode = a_mode; v_color = a_color;
    gl_Position = vec4(a_pos / u_canvas * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Shapes are signed distances in canvas units, negative inside, and fwidth turns them into an edge
// about one pixel wide at any scale: d = 0 gives alpha 0.5, d = -w/2 gives 1. For m = 100 the ring
// covers radii 46 to 98. The mode arrives as a float, hence the comparisons halfway between whole
// numbers. Ink discards faint glyph pixels and writes alpha 1, so an id colour is never blended
// with what lies under it.
const char* FS = R"(
in vec2 v_uv; in vec2 v_local; in vec2 v_half; in float v_radius; in float v_mode; in vec4 v_color;
uniform sampler2D u_atlas; uniform int u_ink;
out vec4 o_color;
float box(vec2 p, vec2 b, float r) {
    vec2 q = abs(p) - b + vec2(r);
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
void main() {
    float a;
    if (v_mode > 4.5) {
        vec4 t = texture(u_atlas, v_uv);
        o_color = vec4(v_color.rgb * t.rgb, v_color.a * t.a);
        return;
    }
    if (v_mode > 0.5 && v_mode < 1.5) {
        a = texture(u_atlas, v_uv).r;
        if (u_ink == 1) {
            if (a < 0.5) discard;
            o_color = vec4(v_color.rgb, 1.0);
            return;
        }
    } else {
        float d;
        float m = min(v_half.x, v_half.y);
        if (v_mode < 0.5) d = box(v_local, v_half, min(v_radius, m));
        else if (v_mode < 2.5) d = abs(length(v_local) - m * 0.72) - m * 0.26;
        else if (v_mode < 3.5) d = (abs(v_local.x) / v_half.x + abs(v_local.y) / v_half.y - 1.0) * m * 0.7;
        else d = length(v_local) - m;
        float w = max(fwidth(d), 1e-3);
        a = clamp(0.5 - d / w, 0.0, 1.0);
    }
    o_color = vec4(v_color.rgb, v_color.a * a);
}
)";

// Floats per vertex: the attributes take 14 (2+2+2+2+1+1+4) and quad() ends the vertex with a
// zero. The stride in init() and the vertex count in flush() depend on the same number.
constexpr int FLOATS = 15;

// A bullseye is drawn as a ring here; image() adds the disc in its middle.
QuadMode mode_of(engine::ImageShape shape) {
    switch (shape) {
        case engine::ImageShape::rectangle: return QuadMode::rounded_rect;
        case engine::ImageShape::disc: return QuadMode::disc;
        case engine::ImageShape::ring:
        case engine::ImageShape::bullseye: return QuadMode::ring;
        case engine::ImageShape::diamond: return QuadMode::diamond;
    }
    // Reached only by a value outside the cases above, which then draws as a plain rectangle.
    return QuadMode::rounded_rect;
}

}  // namespace

// The smallest box of the canvas's aspect that fills the window, so one side may overhang and x or
// y go negative. If the canvas were 16:9, a 2000x1000 window would give w = 2000, h = 1125, y =
// -62. The max() keeps a window of zero height from dividing by zero.
Letterbox Letterbox::cover(int ww, int wh) {
    Letterbox b;
    const float aspect = engine::Canvas::WIDTH / engine::Canvas::HEIGHT;
    if (float(ww) / float(std::max(wh, 1)) > aspect) {
        b.w = ww;
        b.h = int(std::lround(float(ww) / aspect));
    } else {
        b.h = wh;
        b.w = int(std::lround(float(wh) * aspect));
    }
    b.x = (ww - b.w) / 2;
    b.y = (wh - b.h) / 2;
    return b;
}

// The largest box of the canvas's aspect inside the window, with the rest left as equal bars. For
// the same 16:9 example, 2000x1000 gives h = 1000, w = 1778, x = 111.
Letterbox Letterbox::fit(int ww, int wh) {
    Letterbox b;
    float aspect = engine::Canvas::WIDTH / engine::Canvas::HEIGHT;
    if (float(ww) / float(std::max(wh, 1)) > aspect) {
        b.h = wh;
        b.w = int(std::lround(float(wh) * aspect));
    } else {
        b.w = ww;
        b.h = int(std::lround(float(ww) / aspect));
    }
    b.x = (ww - b.w) / 2;
    b.y = (wh - b.h) / 2;
    return b;
}

// Takes window pixels with y down and returns canvas units with y up. With x = 111 and w = 1778,
// px = 1000 lands at half the canvas width. Points in the bars come out below zero or beyond the
// canvas size; they are not clamped.
glm::vec2 Letterbox::to_canvas(float px, float py, int window_h) const {
    float fy = float(window_h) - py;  // to y up
    return {(px - float(x)) / float(w) * engine::Canvas::WIDTH, (fy - float(y)) / float(h) * engine::Canvas::HEIGHT};
}

// Needs a current GL context. A shader that fails to build returns false before the font or any
// buffer is created.
bool UiRenderer::init() {
    if (!shader_.build("ui", VS, FS, {"a_pos", "a_uv", "a_local", "a_half", "a_radius", "a_mode", "a_color"}))
        return false;
    font_.load(default_font_files());
    gl::GenVertexArrays(1, &vao_);
    gl::GenBuffers(1, &vbo_);
    gl::BindVertexArray(vao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Component counts in the order of the attribute names above, which is also the order quad()
    // writes them; all three must change together.
    const int sizes[] = {2, 2, 2, 2, 1, 1, 4};
    std::size_t off = 0;
    for (GLuint i = 0; i < 7; ++i) {
        gl::EnableVertexAttribArray(i);
        gl::VertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, FLOATS * sizeof(float),
                                reinterpret_cast<void*>(off * sizeof(float)));
        off += std::size_t(sizes[i]);
    }
    gl::BindVertexArray(0);
    return true;
}

// The GL entry points are pointers and may still be null if GL was never loaded; zero handles mean
// init() did not get as far as creating them.
UiRenderer::~UiRenderer() {
    if (gl::DeleteBuffers && vbo_) gl::DeleteBuffers(1, &vbo_);
    if (gl::DeleteVertexArrays && vao_) gl::DeleteVertexArrays(1, &vao_);
}

// Quads left from an unfinished frame are dropped. The box is kept because restore_state() needs
// it again in mid-frame.
void UiRenderer::begin(const Letterbox& box) {
    box_ = box;
    verts_.clear();
    restore_state();
}

void UiRenderer::restore_state() {
    const Letterbox& box = box_;
    gl::Viewport(box.x, box.y, box.w, box.h);
    gl::Disable(GL_DEPTH_TEST);
    gl::Disable(GL_CULL_FACE);
    gl::Enable(GL_BLEND);
    // Alpha has its own factors so that coverage adds up in the target: 0.5 over 0.5 leaves 0.75,
    // where the colour factors would leave 0.5.
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    shader_.use();
    gl::Uniform2f(shader_.uniform("u_canvas"), engine::Canvas::WIDTH, engine::Canvas::HEIGHT);
    gl::Uniform1i(shader_.uniform("u_atlas"), 0);
    // `ink` reaches the shader only here, so it must be set before begin() and stay unchanged
    // until end().
    gl::Uniform1i(shader_.uniform("u_ink"), ink ? 1 : 0);
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindTexture(GL_TEXTURE_2D, font_.texture());
}

void UiRenderer::end() { flush(); }

// Draws the whole batch in one call. Depth testing is off, so the order in which quads were added
// is the order in which they cover each other.
void UiRenderer::flush() {
    if (verts_.empty()) return;
    gl::BindVertexArray(vao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, vbo_);
    gl::BufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts_.size() * sizeof(float)), verts_.data(), GL_STREAM_DRAW);
    gl::DrawArrays(GL_TRIANGLES, 0, GLsizei(verts_.size() / FLOATS));
    gl::BindVertexArray(0);
    verts_.clear();
}

// Half size, radius, mode and colour are the same at all six vertices, so interpolation leaves
// them constant; position, uv and local coordinates vary across the quad.
void UiRenderer::quad(const Quad& q) {
    const engine::Color c = q.color;
    const float mode = float(q.mode);
    // A corner takes x and y each from the low or the high side; two triangles, anticlockwise.
    auto push = [&](bool x_hi, bool y_hi) {
        auto pick = [&](glm::vec2 lo, glm::vec2 hi) { return glm::vec2(x_hi ? hi.x : lo.x, y_hi ? hi.y : lo.y); };
        const glm::vec2 p = pick(q.lo, q.hi), uv = pick(q.uv_lo, q.uv_hi), l = pick(q.local_lo, q.local_hi);
        float vtx[FLOATS] = {p.x,      p.y,  uv.x, uv.y, l.x, l.y, q.half.x, q.half.y,
                             q.radius, mode, c.r,  c.g,  c.b, c.a, 0.f};
        verts_.insert(verts_.end(), vtx, vtx + FLOATS);
    };
    push(false, false);
    push(true, false);
    push(true, true);
    push(false, false);
    push(true, true);
    push(false, true);
}

// The record entry is made even in ink mode, where nothing is painted. Local coordinates run from
// -half to half because the shader measures shapes from the centre.
void UiRenderer::rect(const engine::UiRect& r, engine::Color c, float radius, QuadMode mode) {
    if (record) record->push_back({source_, r, c, "", false, 0});
    if (ink) return;
    glm::vec2 half{r.w * 0.5f, r.h * 0.5f};
    quad({.lo = {r.x, r.y},
          .hi = {r.x + r.w, r.y + r.h},
          .local_lo = -half,
          .local_hi = half,
          .half = half,
          .radius = radius,
          .mode = mode,
          .color = c});
}

// Empty or fully transparent text leaves no trace: no quads, no record entry and no ink id used
// up.
void UiRenderer::text(const engine::UiRect& r, const std::string& s, float size, engine::Color c,
                      engine::TextAlign align, engine::Color outline, float outline_width) {
    if (s.empty() || c.a <= 0.f) return;
    std::vector<std::pair<engine::UiRect, std::string>> lines;
    if (font_.width(s, size) > r.w && s.find(' ') != std::string::npos) {
        // Too wide: wrap at spaces, lines stacked around the rectangle's middle.
        std::vector<std::string> wrapped;
        std::string line, word;
        // Greedy wrapping: a word joins the line if the result still fits, otherwise it starts the
        // next one. A word wider than the rectangle gets a line to itself and sticks out. Runs of
        // spaces collapse, since an empty word is ignored.
        auto flush_word = [&] {
            if (word.empty()) return;
            std::string trial = line.empty() ? word : line + " " + word;
            if (!line.empty() && font_.width(trial, size) > r.w) {
                wrapped.push_back(line);
                line = word;
            } else {
                line = trial;
            }
            word.clear();
        };
        for (char ch : s) {
            if (ch == ' ') flush_word();
            else word += ch;
        }
        // The last word has no space after it to trigger this.
        flush_word();
        if (!line.empty()) wrapped.push_back(line);
        // With size 20, two lines and a rectangle from y = 0 to 100, lh is 24 and top is 74, so
        // the lines occupy 50 to 74 and 26 to 50.
        const float lh = size * 1.2f;
        float top = r.y + r.h * 0.5f + lh * float(wrapped.size()) * 0.5f;
        for (std::size_t i = 0; i < wrapped.size(); ++i)
            lines.push_back({{r.x, top - lh * float(i + 1), r.w, lh}, wrapped[i]});
    } else {
        lines.push_back({r, s});
    }
    // Runs over all lines with the index restarted, so a glyph has the same index in every pass,
    // and the count carries on from one line to the next.
    auto glyphs = [&](auto&& fn) {
        glyph_index_ = 0;
        for (const auto& [lr, line] : lines) single_line(lr, line, size, align, fn);
    };
    if (!ink && outline_width > 0.f && outline.a > 0.f) {
        // The rim: the glyphs moved round a circle of the outline's width, under the text itself.
        outline.a *= c.a;
        for (glm::vec2 dir : Font::RIM_DIRECTIONS) {
            const glm::vec2 d = dir * outline_width;
            glyphs([&](Quad q, int) {
                q.lo += d;
                q.hi += d;
                q.color = outline;
                quad(q);
            });
        }
    }
    // Ids start one above the caller's next_ink, and the record entry carries the same id, which
    // ties ink colours back to their text.
    const int id = ink ? ++next_ink : 0;
    // The bounds start inside out, so if no glyph was emitted lo.x stays above hi.x and nothing is
    // recorded.
    glm::vec2 lo{1e9f}, hi{-1e9f};
    glyphs([&](Quad q, int index) {
        q.color = ink ? Ink::color(id, index) : c;
        lo = glm::min(lo, q.lo);
        hi = glm::max(hi, q.hi);
        quad(q);
    });
    if (record && lo.x <= hi.x) record->push_back({source_, {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}, c, s, false, id});
}

template <typename Emit>
void UiRenderer::single_line(const engine::UiRect& r, const std::string& s, float size, engine::TextAlign align,
                             Emit&& emit) {
    // Glyph metrics are stored for the baked size; k scales them to the requested one.
    const float k = size / Font::BAKE_PX;
    float w = font_.width(s, size);
    float x = r.x + (r.w - w) * 0.5f;
    if (align == engine::TextAlign::left) x = r.x;
    if (align == engine::TextAlign::right) x = r.x + r.w - w;
    // Vertically centred on the cap height.
    float baseline = r.y + r.h * 0.5f - size * 0.36f;
    for (unsigned char ch : s) {
        const Glyph* g = font_.glyph(ch);
        float gx0 = x + g->x0 * k, gx1 = x + g->x1 * k;
        // Glyph offsets run downwards while the canvas runs upwards, so y0 gives the top edge:
        // with k = 1, baseline 100, y0 = -30 and y1 = 5 the quad spans 95 to 130. The v
        // coordinates are swapped to match.
        float gy1 = baseline - g->y0 * k, gy0 = baseline - g->y1 * k;
        // Counted before the width test, so blanks take an index too and the first character is 1.
        ++glyph_index_;
        if (g->x1 > g->x0)
            emit(Quad{.lo = {gx0, gy0},
                      .hi = {gx1, gy1},
                      .uv_lo = {g->u0, g->v1},
                      .uv_hi = {g->u1, g->v0},
                      .mode = QuadMode::glyph},
                 glyph_index_);
        x += g->advance * k;
    }
}

void UiRenderer::image(const engine::GameObject* o, const engine::Image& im, const engine::UiRect& r) {
    if (!engine::draws(im)) return;
    engine::Color c = im.color;
    if (auto* b = o->get_component<engine::Button>()) {
        if (!b->interactable) c = glm::vec4(glm::vec3(c) * 0.55f, c.a * 0.75f);
        else if (pressed == o) c = glm::vec4(glm::vec3(c) * 0.75f, c.a);
    }
    glm::vec2 half{r.w * 0.5f, r.h * 0.5f};
    // Fill clips the quad; the shape is still measured on the whole rectangle.
    const engine::UiRect f = engine::filled_rect(r, im);
    // Only the far edges come from the filled part. At half of a 200 wide image local_hi.x is 0,
    // so a disc is cut through its centre, not squeezed.
    const float x1 = f.x + f.w, y1 = f.y + f.h;
    if (record) record->push_back({o, f, c, "", false, 0});
    if (!ink)
        quad({.lo = {r.x, r.y},
              .hi = {x1, y1},
              .local_lo = -half,
              .local_hi = {x1 - r.x - half.x, y1 - r.y - half.y},
              .half = half,
              .radius = im.corner_radius,
              .mode = mode_of(im.shape),
              .color = c});
    // The disc spans 36% of each side, centred by the 32% margins. In a square of half size 100
    // its radius is 36, clear of the ring's inner edge at 46.
    if (im.shape == engine::ImageShape::bullseye && !ink) {
        engine::UiRect inner{r.x + r.w * 0.32f, r.y + r.h * 0.32f, r.w * 0.36f, r.h * 0.36f};
        rect(inner, {1, 0.85f, 0.3f, c.a}, 0, QuadMode::disc);
    }
    const engine::GameObject* subject = im.picture.get();
    if (!subject && im.placeholder.empty()) return;
    // Waiting quads must go out first, because the callback may draw with GL state of its own.
    flush();
    GLuint tex = subject && picture_texture ? picture_texture(*subject) : 0;
    restore_state();  // a picture drawn for the first time used the GL state for itself
    if (tex && !ink) {
        flush();
        gl::BindTexture(GL_TEXTURE_2D, tex);
        quad({.lo = {r.x, r.y},
              .hi = {r.x + r.w, r.y + r.h},
              .uv_hi = {1, 1},
              .half = half,
              .mode = QuadMode::texture,
              .color = {1, 1, 1, c.a}});
        // The picture takes the atlas's place on texture unit 0, so its quad is drawn alone before
        // the atlas is bound again for later glyphs.
        flush();
        gl::BindTexture(GL_TEXTURE_2D, font_.texture());
    } else if (!tex) {
        text(r, im.placeholder, r.h * 0.14f, {0.3f, 0.3f, 0.35f, c.a});
    }
}

// source_ labels the record entries made meanwhile; it is cleared at the end, so the focus ring's
// entries have no object.
void UiRenderer::draw_object(const engine::GameObject* o) {
    source_ = o;
    engine::UiRect r = engine::ui_rect(o);
    if (auto* im = o->get_component<engine::Image>()) image(o, *im, r);
    if (auto* t = o->get_component<engine::TextLabel>(); t && t->enabled_flag) {
        engine::Color c = t->color;
        // Text on a dimmed button dims with it.
        for (auto* p = o; p; p = p->parent()) {
            if (auto* b = p->get_component<engine::Button>()) {
                if (!b->interactable) c.a *= 0.6f;
                // The nearest button decides, starting with the object itself; buttons further up
                // are not looked at.
                break;
            }
        }
        text(r, t->text, t->font_size, c, t->align, t->outline, t->outline_width);
    }
    source_ = nullptr;
}

void UiRenderer::draw(const engine::Scene& scene, const Letterbox& box) {
    begin(box);
    for (const auto* o : engine::ui_draw_list(scene)) draw_object(o);
    // Drawn after all objects, so nothing in the interface covers the ring.
    if (focused && focused->active_in_hierarchy()) focus_ring(engine::ui_rect(focused));
    end();
}

void UiRenderer::focus_ring(const engine::UiRect& r) {
    // White round black: whatever the colours beside it, one of the two stands out from them by
    // more than 3 : 1 (white from anything darker than mid-grey, black from anything lighter).
    auto frame = [&](float out, float in, engine::Color c) {
        // Four bars, the sides shortened by 2t so that corners are not painted twice. Around a
        // 100x40 rectangle the white frame is 132x72 with bars 8 thick and sides 56 high; black
        // fills from 8 down to 2 units out, leaving a 2 unit gap.
        const float x0 = r.x - out, y0 = r.y - out, w = r.w + 2 * out, h = r.h + 2 * out, t = out - in;
        rect({x0, y0, w, t}, c, 0);
        rect({x0, y0 + h - t, w, t}, c, 0);
        rect({x0, y0 + t, t, h - 2 * t}, c, 0);
        rect({x0 + w - t, y0 + t, t, h - 2 * t}, c, 0);
    };
    frame(16.f, 8.f, {1.f, 1.f, 1.f, 1.f});
    frame(8.f, 2.f, {0.f, 0.f, 0.f, 1.f});
}

}  // namespace render
