#pragma once
// Generated textures kept on disk from one run to the next: making a level's set takes a
// tenth of a second on a fast machine and more under load, reading it back a few
// milliseconds. A file is named by its texture, its seed and the generator's key (a digest
// of the generator's source, so that a changed recipe never shows an old picture), and is
// checked whole before it is used: a short, foreign or damaged file is made again and
// written over. Nothing is kept when there is no folder for it (no home, the browser).
#include <cstdint>
#include <string>

#include "backends/render/texture_generator.h"

namespace rp::render {

class TextureStore {
public:
    // `dir` empty: every texture is made, nothing is written.
    explicit TextureStore(std::string dir) : dir_(std::move(dir)) {}

    // $XDG_CACHE_HOME/ramprider/textures (~/.cache/... when unset); empty without a home,
    // and in the browser, whose files live in memory.
    static std::string defaultDir();
    // The generator's key that names the files (the first 16 hex digits of its digest).
    static const char* key();

    // The texture `name` made from `seed`, read back when a sound copy is kept, else made
    // (and kept when it can be). Empty (width 0) for a name the generator does not know.
    GeneratedTexture get(const std::string& name, std::uint32_t seed);
    // Whether the last `get` read its texels from a kept file.
    bool lastWasRead() const { return lastRead_; }
    // The file that holds `name` made from `seed`.
    std::string pathOf(const std::string& name, std::uint32_t seed) const;

private:
    bool read(const std::string& path, GeneratedTexture& out) const;
    void write(const std::string& name, std::uint32_t seed, const GeneratedTexture& t) const;
    std::string dir_;
    bool lastRead_ = false;
};

}  // namespace rp::render
