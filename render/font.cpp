/*
 * Bakes the printable ASCII of one font file into a single 1024 x 1024 coverage texture and keeps
 * a table of glyph boxes beside it. load() fills both and needs a current GL context; glyph() and
 * width() then only read the table. Everything stored is in pixels at the baked height of 96, so
 * callers scale by their own size over BAKE_PX.
 */
#include "render/font.h"
#include <cstring>
#include <stb_truetype.h>
#include "engine/files.h"
#include "engine/log.h"

namespace render {

const std::vector<std::string>& default_font_files() {
    static const std::vector<std::string> files = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    };
    return files;
}

bool Font::load(const std::vector<std::string>& candidates) {
    for (auto& path : candidates) {
        auto data = engine::read_file(path);
        if (!data) continue;
        constexpr int W = 1024, H = 1024;
        std::vector<unsigned char> pixels(std::size_t(W) * H, 0);
        stbtt_bakedchar baked[CHAR_COUNT];
        std::memset(baked, 0, sizeof baked);  // glyphs that do not fit stay empty, never random
        auto* bytes = reinterpret_cast<const unsigned char*>(data->data());
        int r = stbtt_BakeFontBitmap(bytes, 0, BAKE_PX, pixels.data(), W, H, FIRST_CHAR, CHAR_COUNT, baked);
        if (r <= 0) engine::log_warn("RENDER: the glyph atlas is too small for {}", path);
        stbtt_fontinfo info;
        if (stbtt_InitFont(&info, bytes, stbtt_GetFontOffsetForIndex(bytes, 0))) {
            int asc, desc, gap;
            stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
            ascent_ = float(asc) * stbtt_ScaleForPixelHeight(&info, BAKE_PX);
        }
        for (int i = 0; i < CHAR_COUNT; ++i) {
            auto& b = baked[i];
            // One atlas pixel is one baked pixel, so the box's size in the atlas is also its size
            // from the pen: x0 = 10, x1 = 60 and xoff = 2 give a quad from 2 to 52.
            glyphs_[std::size_t(i)] = {b.xoff,
                                       b.yoff,
                                       b.xoff + float(b.x1 - b.x0),
                                       b.yoff + float(b.y1 - b.y0),
                                       float(b.x0) / W,
                                       float(b.y0) / H,
                                       float(b.x1) / W,
                                       float(b.y1) / H,
                                       b.xadvance};
        }
        gl::GenTextures(1, &tex_);
        gl::BindTexture(GL_TEXTURE_2D, tex_);
        gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_R8, W, H, 0, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
        gl::GenerateMipmap(GL_TEXTURE_2D);
        // This filter reads the mip levels generated above; without them the texture would be
        // incomplete and sample as black.
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return true;
    }
    engine::log_error("RENDER: no font could be loaded (fonts-dejavu-core is needed)");
    return false;
}

Font::~Font() {
    if (tex_ && gl::DeleteTextures) gl::DeleteTextures(1, &tex_);
}

const Glyph* Font::glyph(unsigned c) const {
    // The result is never null: anything outside 32 to 127 becomes a question mark. Text is taken
    // byte by byte, so a two-byte UTF-8 character shows as two of them.
    if (c < FIRST_CHAR || c >= FIRST_CHAR + CHAR_COUNT) c = '?';
    return &glyphs_[c - FIRST_CHAR];
}

float Font::width(const std::string& text, float size) const {
    float w = 0;
    for (unsigned char c : text) w += glyph(c)->advance;
    // The sum is in baked pixels, without kerning: at size 48 it is halved.
    return w * size / BAKE_PX;
}

}  // namespace render
