// A small texture of RGBA float pixels written by code (positions for an effect graph, say).
// Pixels are kept here; `apply()` marks them ready, and the renderer uploads a texture whose
// version has moved since it last looked. Shared by pointer between the writer and the graph.
#pragma once
#include <cstdint>
#include <glm/vec4.hpp>
#include <memory>
#include <vector>

namespace engine {

class FloatTexture {
public:
    enum class Filter { point, bilinear };

    FloatTexture(int width, int height)
        : width_(width > 0 ? width : 1),
          height_(height > 0 ? height : 1),
          pixels_(std::size_t(width_) * std::size_t(height_), glm::vec4(0.f)) {}
    static std::shared_ptr<FloatTexture> make(int width, int height) {
        return std::make_shared<FloatTexture>(width, height);
    }

    int width() const { return width_; }
    int height() const { return height_; }
    Filter filter = Filter::point;
    bool mipmaps = false;
    bool linear_color = true;  // values are data, not sRGB colours

    // Outside the texture: ignored on write, zero on read.
    void set_pixel(int x, int y, glm::vec4 value) {
        if (inside(x, y)) pixels_[index(x, y)] = value;
    }
    glm::vec4 pixel(int x, int y) const { return inside(x, y) ? pixels_[index(x, y)] : glm::vec4(0.f); }
    // Row by row from (0, 0), width × height entries.
    const std::vector<glm::vec4>& pixels() const { return pixels_; }

    // The pixels written so far are to be uploaded.
    void apply() { ++version_; }
    std::uint64_t version() const { return version_; }

private:
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    std::size_t index(int x, int y) const { return std::size_t(y) * std::size_t(width_) + std::size_t(x); }
    int width_;
    int height_;
    std::vector<glm::vec4> pixels_;
    std::uint64_t version_ = 0;
};

}  // namespace engine
