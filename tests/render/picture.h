// Pictures drawn by the program (`irontap --screenshot`), read back for relational checks:
// regions that differ, colours that are present. No stored reference images.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <stb_image.h>
#include <string>
#include <unistd.h>
#include <vector>

struct Picture {
    int w = 0, h = 0;
    std::vector<std::uint8_t> px;  // RGB, rows from the top
    struct Rgb {
        float r, g, b;
    };
    Rgb at(int x, int y) const {
        auto i = (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3;
        return {px[i] / 255.f, px[i + 1] / 255.f, px[i + 2] / 255.f};
    }
    // Mean colour of a region given in fractions of the picture (x0, y0 top-left, to x1, y1).
    Rgb mean(float fx0, float fy0, float fx1, float fy1) const {
        double r = 0, g = 0, b = 0;
        long n = 0;
        for (int y = int(fy0 * h); y < int(fy1 * h); ++y)
            for (int x = int(fx0 * w); x < int(fx1 * w); ++x) {
                auto c = at(x, y);
                r += c.r, g += c.g, b += c.b, ++n;
            }
        if (!n) return {0, 0, 0};
        return {float(r / n), float(g / n), float(b / n)};
    }
    // Mean absolute difference from another picture of the same size over a region, 0 to 1.
    float diff(const Picture& o, float fx0, float fy0, float fx1, float fy1) const {
        double d = 0;
        long n = 0;
        for (int y = int(fy0 * h); y < int(fy1 * h); ++y)
            for (int x = int(fx0 * w); x < int(fx1 * w); ++x) {
                auto a = at(x, y), b = o.at(x, y);
                d += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
                ++n;
            }
        return n ? float(d / (3.0 * double(n))) : 0.f;
    }
    // Pixels brighter than `level` (all three channels) in a region.
    long bright(float level, float fx0 = 0, float fy0 = 0, float fx1 = 1, float fy1 = 1) const {
        long n = 0;
        for (int y = int(fy0 * h); y < int(fy1 * h); ++y)
            for (int x = int(fx0 * w); x < int(fx1 * w); ++x) {
                auto c = at(x, y);
                n += (c.r > level && c.g > level && c.b > level) ? 1 : 0;
            }
        return n;
    }
    static float luma(Rgb c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }
    // Relative luminance, from the sRGB channels made linear.
    static float luminance(Rgb c) {
        auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
        return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
    }
    // How far apart the light and the dark of a region are: the contrast ratio between its 90th
    // and 10th percentile of relative luminance. A text that reads has 3 or more against what
    // touches it; a white label on a white fill has about 1.
    float spread(float fx0, float fy0, float fx1, float fy1) const {
        std::vector<float> l;
        for (int y = int(fy0 * h); y < int(fy1 * h); ++y)
            for (int x = int(fx0 * w); x < int(fx1 * w); ++x) l.push_back(luminance(at(x, y)));
        if (l.empty()) return 0.f;
        std::sort(l.begin(), l.end());
        return (l[l.size() * 9 / 10] + 0.05f) / (l[l.size() / 10] + 0.05f);
    }
};

// Runs the program to draw one picture; empty picture if it failed.
inline Picture screenshot(const std::filesystem::path& dir, const std::string& name, const std::string& extra_args,
                          int frames, const std::string& size = "270x480") {
    std::filesystem::create_directories(dir);
    auto png = dir / (name + ".png");
    // The GL driver keeps allocations until exit; a sanitizer build should not call them leaks.
    std::string cmd = "SDL_VIDEODRIVER=offscreen LSAN_OPTIONS=detect_leaks=0 " + std::string(IRONTAP_BINARY) +
                      " --screenshot " + png.string() + " --frames " + std::to_string(frames) + " --size " + size +
                      " --clock 2026-06-01T12:00:00 " + extra_args + " > " + (dir / (name + ".log")).string() + " 2>&1";
    Picture p;
    if (std::system(cmd.c_str()) != 0) return p;
    int n = 0;
    unsigned char* data = stbi_load(png.c_str(), &p.w, &p.h, &n, 3);
    if (!data) return p;
    p.px.assign(data, data + std::size_t(p.w) * std::size_t(p.h) * 3);
    stbi_image_free(data);
    return p;
}
