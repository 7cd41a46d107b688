#pragma once
// OpenGL for the platform layer: epoxy's loader on the desktop (a 3.3 core context), the
// browser's WebGL2 under emscripten (OpenGL ES 3.0). Shaders are written once, against the
// subset both have, in the desktop's "#version 330 core" form; glslForContext() turns that
// into what the running context compiles.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

#include <string>

namespace rp::gl {

// The "#version" line this build's shaders and ImGui's backend compile with.
#ifdef __EMSCRIPTEN__
inline constexpr const char* kGlslVersion = "#version 300 es";
#else
inline constexpr const char* kGlslVersion = "#version 330 core";
#endif

// A shader source written for "#version 330 core", in the form this build's context takes.
// ES has no default float precision in fragment shaders and none at all for shadow samplers.
inline std::string glslForContext(const char* source) {
    std::string s = source;
#ifdef __EMSCRIPTEN__
    const std::string desktop = "#version 330 core";
    if (s.rfind(desktop, 0) == 0)
        s.replace(0, desktop.size(),
                  "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                  "precision highp sampler2D;\nprecision highp sampler2DShadow;");
#endif
    return s;
}

}  // namespace rp::gl
