// The generated surface textures: every name makes a texture, the same one every time, that
// tiles without a seam, with a normal map of unit normals; a few features sit where the
// renderer's materials expect them. And their copies kept on disk between runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <vector>

#include <stdlib.h>

#include "backends/render/texture_generator.h"
#include "backends/render/texture_store.h"

using namespace rp::render;

namespace {

// The mean absolute difference of two columns (or rows) of a texture's colour.
double lineDifference(const GeneratedTexture& t, bool columns, int a, int b) {
    // `a` and `b` are x positions for columns and y positions for rows, while `i` runs along the
    // line. In a texture 64 wide, column 63 at i = 2 is texel 2 * 64 + 63 = 191, whose bytes start
    // at 764. Alpha is left out, and the result is on the scale of 0 to 255.
    double sum = 0;
    int n = columns ? t.height : t.width;
    for (int i = 0; i < n; ++i) {
        int ia = columns ? (i * t.width + a) : (a * t.width + i);
        int ib = columns ? (i * t.width + b) : (b * t.width + i);
        for (int c = 0; c < 3; ++c) sum += std::abs(t.rgba[static_cast<size_t>(ia) * 4 + c] - t.rgba[static_cast<size_t>(ib) * 4 + c]);
    }
    return sum / (n * 3);
}

float brightnessAt(const GeneratedTexture& t, float u, float v) {
    // Only the upper end is clamped, so `u` and `v` must not be negative and the texture must not
    // be empty. With a width of 64, u = 0.05 falls on column 3 and u = 1 on column 63 instead of
    // one past the end.
    int x = std::min(t.width - 1, static_cast<int>(u * t.width)), y = std::min(t.height - 1, static_cast<int>(v * t.height));
    const unsigned char* p = &t.rgba[(static_cast<size_t>(y) * t.width + x) * 4];
    return (p[0] + p[1] + p[2]) / 3.0f;
}

}  // namespace

TEST(TextureGenerator, EveryTextureIsWholeRepeatableAndTiles) {
    // Keeps an empty or shortened list from passing, since the loop below would then check little
    // or nothing.
    ASSERT_GE(generatedTextureNames().size(), 15u);
    std::set<std::string> names(generatedTextureNames().begin(), generatedTextureNames().end());
    EXPECT_EQ(names.size(), generatedTextureNames().size()) << "a name listed twice";
    for (const auto& name : generatedTextureNames()) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(isGeneratedTexture(name));
        GeneratedTexture t = generateTexture(name, 1);
        // The size checks are ASSERTs because the index arithmetic further down relies on them;
        // going on with a short buffer would read past its end.
        ASSERT_GE(t.width, 64);
        ASSERT_EQ(t.width, t.height);
        // A power of two shares no bit with the number below it: 64 & 63 is 0, while 96 & 95 is
        // 64.
        EXPECT_EQ(t.width & (t.width - 1), 0) << "mipmaps want a power of two";
        ASSERT_EQ(t.rgba.size(), static_cast<size_t>(t.width) * t.height * 4);
        ASSERT_EQ(t.normal.size(), t.rgba.size());
        EXPECT_EQ(generateTexture(name, 1).rgba, t.rgba) << "not the same texels twice";
        // Across the wrap the texels change no more than between neighbours inside.
        for (bool columns : {true, false}) {
            int last = (columns ? t.width : t.height) - 1;
            double seam = lineDifference(t, columns, last, 0);
            double inside = (lineDifference(t, columns, last / 2, last / 2 + 1) +
                             lineDifference(t, columns, last / 3, last / 3 + 1)) / 2;
            // With an inside difference of 10 the seam may reach 29. The added 4 leaves room for
            // almost flat textures, whose inside difference is close to 0.
            EXPECT_LT(seam, inside * 2.5 + 4.0) << (columns ? "left and right" : "bottom and top") << " edges do not meet";
        }
        // One step is one texel in both arrays, which were checked above to have the same size.
        for (size_t i = 0; i < t.normal.size(); i += 4) {
            // Maps a byte to -1 to 1: 0 becomes -1 and 255 becomes 1. One byte step is about
            // 0.008, so a stored normal is rarely exactly one long, hence the tolerance of 0.03.
            float x = t.normal[i] / 127.5f - 1, y = t.normal[i + 1] / 127.5f - 1, z = t.normal[i + 2] / 127.5f - 1;
            ASSERT_NEAR(std::sqrt(x * x + y * y + z * z), 1.0f, 0.03f);
            ASSERT_GT(z, 0.0f) << "a normal facing into the surface";
            ASSERT_EQ(t.rgba[i + 3], 255) << "surfaces are opaque";
        }
    }
    EXPECT_NE(generateTexture("rock", 1).rgba, generateTexture("rock", 2).rgba) << "another seed, another rock";
    // An unknown name gives an empty texture of width 0, which callers can test for.
    EXPECT_EQ(generateTexture("no such texture").width, 0);
    EXPECT_FALSE(isGeneratedTexture("no such texture"));
}

TEST(TextureGenerator, FeaturesWhereTheMaterialsExpectThem) {
    // The road's edge lines near u = 0.05 and 0.95 and its centre dash in the first half of v.
    GeneratedTexture road = generateTexture("road");
    // A point away from the painted lines serves as the reference, so the checks below compare
    // brightness with the asphalt and do not depend on how dark the road is.
    float asphalt = brightnessAt(road, 0.3f, 0.3f);
    EXPECT_GT(brightnessAt(road, 0.05f, 0.3f), asphalt + 80);
    EXPECT_GT(brightnessAt(road, 0.95f, 0.8f), asphalt + 80);
    EXPECT_GT(brightnessAt(road, 0.5f, 0.25f), asphalt + 80);
    EXPECT_LT(brightnessAt(road, 0.5f, 0.8f), asphalt + 30) << "the gap between dashes";
    // The kerb: a red and white checker, two blocks a side.
    GeneratedTexture kerb = generateTexture("kerb");
    // Both points lie at three quarters of the width, one at a quarter and one at three quarters
    // of the height, so they fall in the middle of two blocks that meet. For a side of 64 these
    // are column 48 in rows 16 and 48.
    const unsigned char* red = &kerb.rgba[(static_cast<size_t>(kerb.height / 4) * kerb.width + kerb.width * 3 / 4) * 4];
    const unsigned char* white = &kerb.rgba[(static_cast<size_t>(kerb.height * 3 / 4) * kerb.width + kerb.width * 3 / 4) * 4];
    // Red is told by how far it exceeds green, and white by a high green value, which a red block
    // lacks.
    EXPECT_GT(red[0], red[1] + 80);
    EXPECT_GT(white[1], 180);
    // Paintable surfaces stay light, so an object's colour shows through them.
    for (const char* name : {"barrel", "container", "metal", "water", "sandstone"}) EXPECT_GT(brightnessAt(generateTexture(name), 0.3f, 0.3f), 150) << name;
}

// ---- kept between runs -------------------------------------------------------------------------

namespace {

namespace fs = std::filesystem;

struct Folder {
    fs::path path;
    Folder() {
        std::string tmpl = (fs::temp_directory_path() / "texture_store_XXXXXX").string();
        // mkdtemp replaces the X's in the string itself, so it needs a writable copy. If it fails,
        // `path` stays empty.
        if (mkdtemp(tmpl.data())) path = tmpl;
    }
    ~Folder() {
        // With an error code, remove_all reports a failed removal there instead of throwing a
        // filesystem error out of the destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
// The stream is a temporary, so it is flushed and closed when the statement ends, and the next
// read sees all the bytes.
void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes; }

}  // namespace

TEST(TextureStore, KeepsWhatItMadeAndReadsItBack) {
    Folder f;
    // With an empty path the store below would be called just `textures` and land in the current
    // directory.
    ASSERT_FALSE(f.path.empty());
    TextureStore store((f.path / "textures").string());
    // Comes straight from the generator, so both the fresh texture and the one read back are
    // compared with something the store had no part in.
    const GeneratedTexture made = generateTexture("cone", 3);
    GeneratedTexture first = store.get("cone", 3);
    EXPECT_FALSE(store.lastWasRead());
    EXPECT_TRUE(fs::exists(store.pathOf("cone", 3))) << "the folder is made when missing";
    GeneratedTexture again = store.get("cone", 3);
    // `lastWasRead` tells about the latest `get`, so it has to be checked before the next one.
    EXPECT_TRUE(store.lastWasRead());
    for (const GeneratedTexture* t : {&first, &again}) {
        EXPECT_EQ(t->width, made.width);
        EXPECT_EQ(t->rgba, made.rgba);
        EXPECT_EQ(t->normal, made.normal);
    }
    // Another seed is another file, never the first one read back.
    EXPECT_EQ(store.get("cone", 4).rgba, generateTexture("cone", 4).rgba);
    EXPECT_FALSE(store.lastWasRead());
    EXPECT_EQ(store.get("no such texture", 3).width, 0);
    EXPECT_FALSE(fs::exists(store.pathOf("no such texture", 3)));
    // No folder: made every time, nothing written.
    TextureStore none("");
    EXPECT_EQ(none.get("cone", 3).rgba, made.rgba);
    EXPECT_FALSE(none.lastWasRead());
}

TEST(TextureStore, ADamagedFileIsMadeAgainAndWrittenOver) {
    const GeneratedTexture made = generateTexture("kerb", 1);
    struct Case {
        const char* what;
        std::function<std::string(std::string)> damage;
    };
    // Takes the bytes by value, so the caller's string stays as it was. All four bytes from `at`
    // must lie inside the string, because memcpy does not check.
    auto setWord = [](std::string b, size_t at, std::uint32_t v) {
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    // Each entry turns the bytes of a good file into damaged ones. The 64 put at offset 8 must
    // differ from what the file holds there, or nothing is damaged. The last case sets both words
    // to 96, so the sides agree and only the power of two is wrong.
    const std::vector<Case> cases = {
        {"empty", [](std::string) { return std::string(); }},
        {"cut short", [](std::string b) { return b.substr(0, b.size() / 2); }},
        {"one byte longer", [](std::string b) { return b + "x"; }},
        {"a texel changed", [](std::string b) { b[b.size() / 3] ^= 0x10; return b; }},
        {"not our kind of file", [](std::string b) { b[0] = 'P'; return b; }},
        {"says it is wider than anything", [&](std::string b) { return setWord(b, 4, 1u << 30); }},
        {"says it is not square", [&](std::string b) { return setWord(b, 8, 64); }},
        {"says it is not a power of two", [&](std::string b) { return setWord(setWord(b, 4, 96), 8, 96); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case makes the first `get` write a good file, which is then
        // damaged; the second `get` has to notice.
        Folder f;
        TextureStore store(f.path.string());
        store.get("kerb", 1);
        const std::string path = store.pathOf("kerb", 1), sound = bytesOf(path);
        put(path, c.damage(sound));
        GeneratedTexture t = store.get("kerb", 1);
        EXPECT_FALSE(store.lastWasRead());
        EXPECT_EQ(t.width, made.width);
        EXPECT_EQ(t.rgba, made.rgba);
        EXPECT_EQ(t.normal, made.normal);
        // Comparing whole files also requires that the same texture is written as the same bytes
        // each time.
        EXPECT_EQ(bytesOf(path), sound) << "written over with a sound copy";
    }
}

TEST(TextureStore, DropsOlderGeneratorsFilesAndCarriesOnWithoutAFolder) {
    Folder f;
    TextureStore store(f.path.string());
    // The three names differ in one part each. `rocky` begins with `rock`, so clearing out by the
    // bare name would take it too; the match has to include the dash and the seed.
    const std::string old = (f.path / "rock-1-0000000000000000.rgba").string();
    const std::string otherSeed = (f.path / "rock-2-0000000000000000.rgba").string();
    const std::string otherName = (f.path / "rocky-1-0000000000000000.rgba").string();
    for (const auto& p : {old, otherSeed, otherName}) put(p, "old");
    store.get("rock", 1);
    EXPECT_FALSE(fs::exists(old)) << "the same texture from an older generator";
    EXPECT_TRUE(fs::exists(otherSeed));
    EXPECT_TRUE(fs::exists(otherName));
    EXPECT_TRUE(fs::exists(store.pathOf("rock", 1)));
    for (const auto& e : fs::directory_iterator(f.path))
        EXPECT_EQ(e.path().extension(), ".rgba") << "a half-written file left: " << e.path();

    // A plain file where the folder should be: the texture is made all the same.
    put((f.path / "blocked").string(), "x");
    TextureStore blocked((f.path / "blocked" / "textures").string());
    EXPECT_EQ(blocked.get("rock", 1).rgba, generateTexture("rock", 1).rgba);
    EXPECT_FALSE(blocked.lastWasRead());
}
