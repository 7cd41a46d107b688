#pragma once
// A linked shader program with its uniforms looked up once (platform-internal: GL inside).
// Shaders are "#version 330 core" kept to what OpenGL ES 3.0 also has, so that the phone
// build only swaps the version line.
#include "backends/gl.h"

#include <string>
#include <unordered_map>

#include "engine/math.h"

namespace rp::render {

class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    // Compiles and links; false with `error` holding the driver's log.
    bool build(const char* vertexSource, const char* fragmentSource, std::string* error);
    GLuint id() const { return id_; }
    void use() const { glUseProgram(id_); }

    GLint location(const char* name);
    void set(const char* name, int v) { glUniform1i(location(name), v); }
    void set(const char* name, float v) { glUniform1f(location(name), v); }
    void set(const char* name, Vec2 v) { glUniform2f(location(name), v.x, v.y); }
    void set(const char* name, Vec3 v) { glUniform3f(location(name), v.x, v.y, v.z); }
    void set(const char* name, Vec4 v) { glUniform4f(location(name), v.x, v.y, v.z, v.w); }
    void set(const char* name, const glm::mat3& m);
    void set(const char* name, const Mat4& m);

private:
    GLuint id_ = 0;
    std::unordered_map<std::string, GLint> locations_;
};

}  // namespace rp::render
