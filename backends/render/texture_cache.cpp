#include "backends/render/texture_cache.h"

#include <stb_image.h>

#include "backends/render/texture_generator.h"

#include <algorithm>
#include <vector>

namespace rp::render {
namespace {

std::vector<unsigned char> pattern(int size, bool grid) {
    std::vector<unsigned char> px(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            unsigned char v;
            if (grid) {
                bool line = x % 32 < 2 || y % 32 < 2;
                v = line ? 196 : 238;
            } else {
                bool dark = ((x / 32) + (y / 32)) % 2 == 1;
                v = dark ? 170 : 240;
            }
            unsigned char* p = &px[(static_cast<size_t>(y) * size + x) * 4];
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    return px;
}

// The next smaller mipmap level of a power-of-two texture: each texel the mean of the four
// under it.
std::vector<unsigned char> halved(int w, int h, const unsigned char* rgba) {
    const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
    std::vector<unsigned char> out(static_cast<size_t>(nw) * nh * 4);
    const int x1 = w > 1 ? 1 : 0;
    const size_t row = h > 1 ? static_cast<size_t>(w) * 4 : 0;
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x) {
            const unsigned char* a = rgba + (static_cast<size_t>(y) * 2 * w + static_cast<size_t>(x) * 2) * 4;
            const unsigned char* b = a + x1 * 4;
            unsigned char* o = &out[(static_cast<size_t>(y) * nw + x) * 4];
            // Pairs across, then the two pairs, each rounded half up: the software rasterizer's
            // own mipmaps to the texel, so the picture stays as it was.
            for (int c = 0; c < 4; ++c) {
                const int top = (a[c] + b[c] + 1) >> 1, bottom = (a[row + c] + b[row + c] + 1) >> 1;
                o[c] = static_cast<unsigned char>((top + bottom + 1) >> 1);
            }
        }
    return out;
}

// File names come from scene data: keep them inside the texture folder.
bool safeName(const std::string& name) {
    if (name.empty() || name.find("..") != std::string::npos || name.front() == '/') return false;
    for (char c : name)
        if (c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

}  // namespace

TextureCache::~TextureCache() {
    for (auto& [name, id] : textures_) glDeleteTextures(1, &id);
    for (auto& [name, id] : normals_) glDeleteTextures(1, &id);
}

GLuint TextureCache::get(const std::string& name) {
    auto it = textures_.find(name);
    if (it != textures_.end()) return it->second;
    GLuint id = 0;
    if (name.empty()) {
        const unsigned char white[4] = {255, 255, 255, 255};
        id = make(1, 1, white, false);
    } else if (isGeneratedTexture(name)) {
        made(name);
        return textures_.at(name);
    } else if (name == "checker" || name == "grid") {
        auto px = pattern(256, name == "grid");
        id = make(256, 256, px.data(), true);
    } else {
        id = load(name);
        if (!id) id = get("checker");
    }
    textures_.emplace(name, id);
    return id;
}

GLuint TextureCache::normalMap(const std::string& name) {
    if (!isGeneratedTexture(name)) return 0;
    if (auto it = normals_.find(name); it != normals_.end()) return it->second;
    made(name);
    return normals_.at(name);
}

void TextureCache::made(const std::string& name) {
    // Both maps at once: a generated texture always has its relief.
    GeneratedTexture t = store_.get(name, seed_);
    textures_.emplace(name, make(t.width, t.height, t.rgba.data(), true));
    normals_.emplace(name, make(t.width, t.height, t.normal.data(), true));
}

GLuint TextureCache::load(const std::string& name) {
    if (!safeName(name) || dir_.empty()) return 0;
    int w = 0, h = 0, channels = 0;
    // Image rows go top first; texture coordinates have v = 0 at the bottom.
    stbi_set_flip_vertically_on_load(1);
    unsigned char* px = stbi_load((dir_ + "/" + name + ".png").c_str(), &w, &h, &channels, 4);
    if (!px) return 0;
    GLuint id = make(w, h, px, true);
    stbi_image_free(px);
    return id;
}

GLuint TextureCache::make(int w, int h, const unsigned char* rgba, bool mipmaps) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const bool powerOfTwo = (w & (w - 1)) == 0 && (h & (h - 1)) == 0;
    if (mipmaps && powerOfTwo) {
        // Each level the mean of the four texels under it, made here: a software rasterizer
        // takes milliseconds a texture for glGenerateMipmap, the level's start forty times.
        std::vector<unsigned char> level;
        for (int lw = w, lh = h, n = 1; lw > 1 || lh > 1; ++n) {
            level = halved(lw, lh, level.empty() ? rgba : level.data());
            lw = std::max(1, lw / 2);
            lh = std::max(1, lh / 2);
            glTexImage2D(GL_TEXTURE_2D, n, GL_RGBA8, lw, lh, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else if (mipmaps) {
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return id;
}

}  // namespace rp::render
