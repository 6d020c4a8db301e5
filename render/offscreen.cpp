/*
 * Makes a framebuffer with colour and depth storage of its own, and copies the pixels of the bound
 * framebuffer out as RGBA with the top row first. make() leaves its framebuffer bound, so the
 * drawing and the read_pixels() that follow use it until something else is bound.
 */
#include "render/offscreen.h"
#include <algorithm>

namespace render {

bool OffscreenTarget::make(int w, int h) {
    gl::GenFramebuffers(1, &fbo_);
    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl::GenRenderbuffers(1, &color_);
    gl::BindRenderbuffer(GL_RENDERBUFFER, color_);
    gl::RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    gl::GenRenderbuffers(1, &depth_);
    gl::BindRenderbuffer(GL_RENDERBUFFER, depth_);
    gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    return gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

OffscreenTarget::~OffscreenTarget() {
    // The pointer is null if GL was never loaded, and then there is nothing to free.
    if (!gl::DeleteFramebuffers) return;
    if (fbo_) gl::DeleteFramebuffers(1, &fbo_);
    if (color_) gl::DeleteRenderbuffers(1, &color_);
    if (depth_) gl::DeleteRenderbuffers(1, &depth_);
}

std::vector<std::uint8_t> read_pixels(int w, int h) {
    const auto row = std::size_t(w) * 4;
    std::vector<std::uint8_t> px(row * std::size_t(h));
    // The buffer is exactly w * h * 4 bytes, so rows must come without padding.
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // GL counts rows from the bottom.
    for (int y = 0; y < h / 2; ++y)
        std::swap_ranges(px.begin() + std::ptrdiff_t(row * std::size_t(y)),
                         px.begin() + std::ptrdiff_t(row * std::size_t(y + 1)),
                         px.begin() + std::ptrdiff_t(row * std::size_t(h - 1 - y)));
    // Blending can leave alpha below 255, which would make the picture see-through in places.
    for (auto i = std::size_t(3); i < px.size(); i += 4) px[i] = 255;
    return px;
}

}  // namespace render
