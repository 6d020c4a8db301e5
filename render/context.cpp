/*
 * Opens an SDL window with an OpenGL context and loads the GL function pointers; the destructor
 * undoes it all. Each step of open() depends on the one before, and the first failure returns its
 * reason as text. What had been made by then stays in the members for the destructor to free.
 */
#include "render/context.h"
#include <cstdlib>
#include <cstring>
#include "render/gl.h"

namespace render {

// A variable that is set but empty counts as no display.
bool has_display() {
    const char* d = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (d && *d) || (w && *w);
}

std::string Context::open(const char* title, int w, int h, bool visible, bool resizable) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return std::string("SDL_Init: ") + SDL_GetError();
#ifdef IRONTAP_GLES
    // SDL reads the GL attributes when it makes the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (resizable) flags |= SDL_WINDOW_RESIZABLE;
    window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window) return std::string("SDL_CreateWindow: ") + SDL_GetError();
    gl = SDL_GL_CreateContext(window);
    if (!gl) return std::string("SDL_GL_CreateContext: ") + SDL_GetError();
    if (const char* missing = gl::load()) return std::string("OpenGL function missing: ") + missing;
    return "";
}

Context::~Context() {
    // The context goes before the window it was made for, and SDL itself last.
    if (gl) SDL_GL_DeleteContext(gl);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
}

}  // namespace render
