/*
 * Answers a request for a texture from a file when one passes every check, and otherwise generates
 * it and tries to store it for the next run. A failed read or write is never reported: the caller
 * gets the generated texels either way, and only the last-read flag tells which path was taken.
 * Reader and writer share one header layout and one digest, so a change to either must be made in
 * both. An empty directory turns off both disk steps.
 */
#include "backends/render/texture_store.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/data_dir.h"

#ifndef RP_TEXTURE_KEY
#error "RP_TEXTURE_KEY: the build names the generator's digest (backends/render/CMakeLists.txt)"
#endif

namespace fs = std::filesystem;

namespace rp::render {
namespace {

// A file: "RPTX", width and height (4 bytes each, this machine's order), a 64-bit FNV-1a
// digest of the texels, the colour texels, the normal texels.
constexpr char kMagic[4] = {'R', 'P', 'T', 'X'};
// Magic at 0, width at 4, height at 8, digest at 12, texels from 20. The fields are copied one by
// one at these offsets, so no struct padding enters the file.
constexpr size_t kHeader = 4 + 4 + 4 + 8;
constexpr std::uint32_t kLargest = 4096;

// Hashes both vectors as one run of bytes, so where the first ends is not part of the result;
// `read` fixes that split from the width and height.
std::uint64_t digest(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    std::uint64_t h = 1469598103934665603ull;
    for (const auto* v : {&a, &b})
        for (unsigned char c : *v) {
            h ^= c;
            h *= 1099511628211ull;
        }
    return h;
}

}  // namespace

std::string TextureStore::defaultDir() {
#ifdef __EMSCRIPTEN__
    return {};
#else
    std::string why;
    const std::string base = userDir("XDG_CACHE_HOME", ".cache", why);
    return base.empty() ? std::string() : base + "/ramprider/textures";
#endif
}

const char* TextureStore::key() { return RP_TEXTURE_KEY; }

std::string TextureStore::pathOf(const std::string& name, std::uint32_t seed) const {
    return dir_ + "/" + name + "-" + std::to_string(seed) + "-" + key() + ".rgba";
}

GeneratedTexture TextureStore::get(const std::string& name, std::uint32_t seed) {
    // Cleared first, so an unknown name or a freshly made texture does not keep the answer of an
    // earlier call.
    lastRead_ = false;
    if (!isGeneratedTexture(name)) return {};
    GeneratedTexture t;
    if (!dir_.empty() && read(pathOf(name, seed), t)) {
        lastRead_ = true;
        return t;
    }
    t = generateTexture(name, seed);
    if (!dir_.empty()) write(name, seed, t);
    return t;
}

bool TextureStore::read(const std::string& path, GeneratedTexture& out) const {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    // Opening at the end makes `tellg` the file's size; its failure value of -1 is refused here
    // too.
    if (size < static_cast<std::streamoff>(kHeader)) return false;
    in.seekg(0);
    char header[kHeader];
    if (!in.read(header, kHeader) || std::memcmp(header, kMagic, 4) != 0) return false;
    std::uint32_t w = 0, h = 0;
    std::uint64_t sum = 0;
    std::memcpy(&w, header + 4, 4);
    std::memcpy(&h, header + 8, 4);
    std::memcpy(&sum, header + 12, 8);
    // Every generated texture is square, a power of two: anything else is not one of ours.
    if (w == 0 || w != h || w > kLargest || (w & (w - 1)) != 0) return false;
    const size_t texels = static_cast<size_t>(w) * h * 4;
    // Checked before the buffers are sized, so a wrong header cannot cause a large allocation. A
    // 256 × 256 texture has 262144 bytes per image, so its file must be exactly 20 + 524288 =
    // 524308 bytes.
    if (size != static_cast<std::streamoff>(kHeader + 2 * texels)) return false;
    // Filled locally and moved out only once the digest agrees, so a failed read leaves `out`
    // untouched.
    GeneratedTexture t;
    t.width = static_cast<int>(w);
    t.height = static_cast<int>(h);
    t.rgba.resize(texels);
    t.normal.resize(texels);
    if (!in.read(reinterpret_cast<char*>(t.rgba.data()), static_cast<std::streamsize>(texels)) ||
        !in.read(reinterpret_cast<char*>(t.normal.data()), static_cast<std::streamsize>(texels)))
        return false;
    if (digest(t.rgba, t.normal) != sum) return false;
    out = std::move(t);
    return true;
}

void TextureStore::write(const std::string& name, std::uint32_t seed, const GeneratedTexture& t) const {
    if (t.width <= 0) return;
    std::error_code ec;
    fs::create_directories(dir_, ec);
    if (ec) return;
    const std::string path = pathOf(name, seed);
    // Written beside the file and moved over it whole: another run starting at the same time
    // reads the old file or the new one, never half of one.
    const std::string part = path + "." + std::to_string(::getpid()) + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        char header[kHeader];
        const std::uint32_t w = static_cast<std::uint32_t>(t.width), h = static_cast<std::uint32_t>(t.height);
        const std::uint64_t sum = digest(t.rgba, t.normal);
        std::memcpy(header, kMagic, 4);
        std::memcpy(header + 4, &w, 4);
        std::memcpy(header + 8, &h, 4);
        std::memcpy(header + 12, &sum, 8);
        out.write(header, kHeader);
        out.write(reinterpret_cast<const char*>(t.rgba.data()), static_cast<std::streamsize>(t.rgba.size()));
        out.write(reinterpret_cast<const char*>(t.normal.data()), static_cast<std::streamsize>(t.normal.size()));
        // Closed before the test, because buffered bytes may fail to reach the disk only at this
        // point, and a short file must not be renamed into place.
        out.close();
        if (!out) {
            fs::remove(part, ec);
            return;
        }
    }
    fs::rename(part, path, ec);
    if (ec) {
        fs::remove(part, ec);
        return;
    }
    // The same texture from an older generator is never read again: drop it.
    const std::string stem = name + "-" + std::to_string(seed) + "-";
    const std::string mine = fs::path(path).filename().string();
    // Kept apart from `ec`, so that a file that cannot be removed does not end the walk.
    std::error_code walk;
    for (fs::directory_iterator it(dir_, walk), end; !walk && it != end; it.increment(walk)) {
        const std::string f = it->path().filename().string();
        // The suffix test spares the ".part" files that other runs may still be writing.
        if (f != mine && f.rfind(stem, 0) == 0 && f.size() > 5 && f.compare(f.size() - 5, 5, ".rgba") == 0)
            fs::remove(it->path(), ec);
    }
}

}  // namespace rp::render
