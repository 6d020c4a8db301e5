// What a frame's UI and world texts drew, in drawing order, for tools that check the picture:
// what covers what, and whether a text can be read against what is around it.
#pragma once
#include <string>
#include "engine/ui.h"

namespace render {

struct DrawnItem {
    const engine::GameObject* source = nullptr;  // the element drawn; null for a front-end's overlay
    engine::UiRect rect;  // canvas units: an image's drawn part, or the union of a text's glyph boxes
    engine::Color color{0.f};
    std::string text;    // what a text says; "" for an image or a plain rectangle
    bool world = false;  // a world-space text, projected through the camera onto the canvas
    int ink = 0;         // a text's id in the ink picture (from 1); 0 for anything else
};

// In an ink picture only the texts are drawn, the ink of each glyph (where its coverage reaches
// one half) in a colour of its own: red holds the text's id's low byte, blue its high byte, green
// the glyph's index in the text from 1. Everything else stays black.
struct Ink {
    int text = 0;   // 0: no ink here
    int glyph = 0;  // from 1
    static Ink of(unsigned char r, unsigned char g, unsigned char b) { return {r | (b << 8), g}; }
    static engine::Color color(int text, int glyph) {
        return {float(text & 255) / 255.f, float(glyph & 255) / 255.f, float((text >> 8) & 255) / 255.f, 1.f};
    }
};

}  // namespace render
