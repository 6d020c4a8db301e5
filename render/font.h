// Text in DejaVu Sans through a baked glyph atlas (stb_truetype), drawn as textured quads.
#pragma once
#include <array>
#include <glm/vec2.hpp>
#include <string>
#include <vector>
#include "render/gl.h"

namespace render {

struct Glyph {
    float x0, y0, x1, y1;  // offsets from the pen, atlas pixels (y down)
    float u0, v0, u1, v1;
    float advance;
};

class Font {
public:
    static constexpr float BAKE_PX = 96.f;  // baked size; drawn scaled, linear filtered
    // The characters baked: printable ASCII. The web build cuts its font file to these (web.cmake
    // reads the two lines below).
    static constexpr int FIRST_CHAR = 32;
    static constexpr int CHAR_COUNT = 96;
    // A text's outline is its glyphs drawn once in each of these directions, under the text.
    static constexpr std::array<glm::vec2, 8> RIM_DIRECTIONS{
        glm::vec2{1.f, 0.f},  {0.70710678f, 0.70710678f},   {0.f, 1.f},  {-0.70710678f, 0.70710678f},
        glm::vec2{-1.f, 0.f}, {-0.70710678f, -0.70710678f}, {0.f, -1.f}, {0.70710678f, -0.70710678f}};
    ~Font();
    // Loads the first font file found; false if none could be baked.
    bool load(const std::vector<std::string>& candidates);
    const Glyph* glyph(unsigned c) const;
    // Width in canvas units of `text` at `size` units.
    float width(const std::string& text, float size) const;
    GLuint texture() const { return tex_; }
    float ascent() const { return ascent_; }  // in baked pixels

private:
    std::array<Glyph, CHAR_COUNT> glyphs_{};  // ASCII 32..127
    GLuint tex_ = 0;
    float ascent_ = 0;
};

const std::vector<std::string>& default_font_files();

}  // namespace render
