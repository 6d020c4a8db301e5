/*
 * Holds the GL function pointers, null until load() fills them through SDL, which needs a current
 * context and stops at the first name not found.
 */
#include "render/gl.h"
#include <SDL.h>

namespace render::gl {

#define IRONTAP_GL_DEFINE(type, name) type name = nullptr;
IRONTAP_GL_FUNCS(IRONTAP_GL_DEFINE)
#undef IRONTAP_GL_DEFINE

const char* load() {
#define IRONTAP_GL_LOAD(type, name)                                   \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name)); \
    if (!name) return "gl" #name;
    IRONTAP_GL_FUNCS(IRONTAP_GL_LOAD)
#undef IRONTAP_GL_LOAD
    return nullptr;
}

}  // namespace render::gl
