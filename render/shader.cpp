/*
 * Compiles a vertex and a fragment body, each behind a shared version header, and links them into
 * one program. Failures are logged and reported as false. Building needs a current GL context with
 * its entry points loaded.
 */
#include "render/shader.h"
#include <vector>
#include "engine/log.h"

namespace render {

// GLSL wants #version first, so bodies must not carry their own; ES fragment shaders also have no
// default float precision.
const char* shader_header() {
#ifdef IRONTAP_GLES
    return "#version 300 es\nprecision highp float;\nprecision highp int;\n";
#else
    return "#version 330 core\n";
#endif
}

// Returns 0, never a valid shader name, on failure.
static GLuint compile(const char* name, GLenum kind, const std::string& body) {
    GLuint s = gl::CreateShader(kind);
    std::string src = std::string(shader_header()) + body;
    const char* p = src.c_str();
    gl::ShaderSource(s, 1, &p, nullptr);
    gl::CompileShader(s);
    GLint ok = 0;
    gl::GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        gl::GetShaderInfoLog(s, sizeof log, nullptr, log);
        engine::log_error("RENDER: shader {} does not compile: {}", name, log);
        gl::DeleteShader(s);
        return 0;
    }
    return s;
}

bool Shader::build(const char* name, const std::string& vertex, const std::string& fragment,
                   std::initializer_list<const char*> attributes) {
    GLuint vs = compile(name, GL_VERTEX_SHADER, vertex);
    GLuint fs = compile(name, GL_FRAGMENT_SHADER, fragment);
    if (!vs || !fs) return false;
    program_ = gl::CreateProgram();
    gl::AttachShader(program_, vs);
    gl::AttachShader(program_, fs);
    GLuint loc = 0;
    // Locations follow list order: the first name gets 0, the second 1. Bindings only take effect
    // at the next link, so this precedes it.
    for (const char* a : attributes) gl::BindAttribLocation(program_, loc++, a);
    gl::LinkProgram(program_);
    // Still attached, the shaders are only flagged here and go with the program.
    gl::DeleteShader(vs);
    gl::DeleteShader(fs);
    GLint ok = 0;
    gl::GetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        gl::GetProgramInfoLog(program_, sizeof log, nullptr, log);
        engine::log_error("RENDER: shader {} does not link: {}", name, log);
        return false;
    }
    return true;
}

Shader::~Shader() {
    // The entry point is null if GL was never loaded.
    if (program_ && gl::DeleteProgram) gl::DeleteProgram(program_);
}

}  // namespace render
