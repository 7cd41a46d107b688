#pragma once
// Textures by the names scene files give. An empty name is plain white; "checker" and
// "grid" are made here; any other name is looked for as textures/NAME.png beside the scenes
// and, when it is not there, drawn as the checker so that a missing file is easy to spot.
#include "platform/gl.h"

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

private:
    GLuint make(int w, int h, const unsigned char* rgba, bool mipmaps);
    GLuint load(const std::string& name);
    std::string dir_;
    std::map<std::string, GLuint, std::less<>> textures_;
};

}  // namespace rp::render
