#pragma once
// Textures by the names scene files give. An empty name is plain white; "checker" and
// "grid" are made here, and so are the generated surfaces (texture_generator.h), each with
// its normal map; any other name is looked for as textures/NAME.png beside the scenes and,
// when it is not there, drawn as the checker so that a missing file is easy to spot.
#include "backends/gl.h"
#include "backends/render/texture_generator.h"
#include "backends/render/texture_store.h"

#include <cstdint>
#include <map>
#include <string>

namespace rp::render {

class TextureCache {
public:
    // `storeDir`: where generated textures are kept between runs (texture_store.h).
    explicit TextureCache(std::string textureDir, std::string storeDir = TextureStore::defaultDir())
        : dir_(std::move(textureDir)), store_(std::move(storeDir)) {}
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
    TextureStore store_;
    std::map<std::string, GLuint, std::less<>> textures_;
    std::map<std::string, GLuint, std::less<>> normals_;
    std::uint32_t seed_ = 1;
};

}  // namespace rp::render
