// A picture drawn off screen: a framebuffer of its own, and reading back what was drawn.
#pragma once
#include <cstdint>
#include <vector>
#include "render/gl.h"

namespace render {

class OffscreenTarget {
public:
    // Makes a w x h colour and depth target and binds it; false if the driver refused.
    bool make(int w, int h);
    ~OffscreenTarget();

private:
    GLuint fbo_ = 0, color_ = 0, depth_ = 0;
};

// The w x h pixels of the bound framebuffer as RGBA, rows from the top, alpha made opaque.
std::vector<std::uint8_t> read_pixels(int w, int h);

}  // namespace render
