// Shader programs shared by the desktop and phone builds: the sources carry no version line;
// one is prepended here (GLSL 3.30 core, or GLSL ES 3.00 with precision defaults).
#pragma once
#include <string>
#include "render/gl.h"

namespace render {

class Shader {
public:
    Shader() = default;
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;
    // Attribute names are bound to locations 0, 1, 2... in order. Returns false (and logs) on error.
    bool build(const char* name, const std::string& vertex, const std::string& fragment,
               std::initializer_list<const char*> attributes);
    void use() const { gl::UseProgram(program_); }
    GLint uniform(const char* name) const { return gl::GetUniformLocation(program_, name); }
    GLuint id() const { return program_; }

private:
    GLuint program_ = 0;
};

// The version header of this build's shading language.
const char* shader_header();

}  // namespace render
