#pragma once
// Textures by the names scene files give. An empty name is plain white; "checker" and
// "grid" are made here, and so are the generated surfaces (texture_generator.h), each with
// its normal map; any other name is looked for as textures/NAME.png beside the scenes and,
// when it is not there, drawn as the checker so that a missing file is easy to spot.
#include "backends/gl.h"
#include "backends/render/texture_generator.h"

#include <cstdint>
#include <map>
#include <string>

namespace rp::render {

class TextureCache {
public:
    explicit TextureCache(std::string textureDir) : dir_(std::move(textureDir)) {}
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    GLuint get(const std::string& name);
    // The normal map that goes with a generated texture; 0 for any other name.
    GLuint normalMap(const std::string& name);
    static bool hasNormalMap(const std::string& name) { return isGeneratedTexture(name); }

private:
    void made(const std::string& name);
    GLuint make(int w, int h, const unsigned char* rgba, bool mipmaps);
    GLuint load(const std::string& name);
    std::string dir_;
    std::map<std::string, GLuint, std::less<>> textures_;
    std::map<std::string, GLuint, std::less<>> normals_;
    std::uint32_t seed_ = 1;
};

}  // namespace rp::render
