/*
 * Builds a GL program from vertex and fragment source and feeds it uniforms by name. Both stages
 * must compile and link before build swaps the new program in, so a failed rebuild leaves the old
 * one usable. The setters write to whichever program is current, so use() has to come first.
 */
#include "backends/render/gl_program.h"

#include <glm/gtc/type_ptr.hpp>

namespace rp::render {
namespace {

GLuint compile(GLenum kind, const char* source, std::string* error) {
    // Owns the characters str points at; GL copies them in glShaderSource, so they need only last
    // until then.
    const std::string text = gl::glslForContext(source);
    const char* str = text.c_str();
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &str, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
        if (error) *error = std::string(kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

GlProgram::~GlProgram() {
    if (id_) glDeleteProgram(id_);
}

bool GlProgram::build(const char* vertexSource, const char* fragmentSource, std::string* error) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, error);
    if (!vs) return false;
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Attached shaders are only marked for deletion here and go away with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log - 1, nullptr, log);
        if (error) *error = std::string("link: ") + log;
        glDeleteProgram(p);
        return false;
    }
    if (id_) glDeleteProgram(id_);
    id_ = p;
    // Locations belong to one linked program; the old numbers could name other uniforms in this
    // one.
    locations_.clear();
    return true;
}

GLint GlProgram::location(const char* name) {
    auto it = locations_.find(name);
    if (it != locations_.end()) return it->second;
    // A name the program lacks gives -1, which is remembered too; glUniform calls ignore that
    // location.
    GLint loc = glGetUniformLocation(id_, name);
    locations_.emplace(name, loc);
    return loc;
}

void GlProgram::set(const char* name, const glm::mat3& m) {
    glUniformMatrix3fv(location(name), 1, GL_FALSE, glm::value_ptr(m));
}
void GlProgram::set(const char* name, const Mat4& m) {
    glUniformMatrix4fv(location(name), 1, GL_FALSE, glm::value_ptr(m));
}

}  // namespace rp::render
