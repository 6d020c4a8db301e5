// The SDL window and its OpenGL context (3.3 core, or ES 3.0 in a phone build).
#pragma once
#include <SDL.h>
#include <string>

namespace render {

struct Context {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    ~Context();
    // `visible` false: a hidden window (screenshots). Returns "" or the reason it failed.
    std::string open(const char* title, int w, int h, bool visible, bool resizable);
};

// True when a window can be shown to a person (not SDL's offscreen or dummy driver).
bool has_display();

}  // namespace render
