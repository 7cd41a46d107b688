// The generated surface textures: every name makes a texture, the same one every time, that
// tiles without a seam, with a normal map of unit normals; a few features sit where the
// renderer's materials expect them.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "backends/render/texture_generator.h"

using namespace rp::render;

namespace {

// The mean absolute difference of two columns (or rows) of a texture's colour.
double lineDifference(const GeneratedTexture& t, bool columns, int a, int b) {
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
    int x = std::min(t.width - 1, static_cast<int>(u * t.width)), y = std::min(t.height - 1, static_cast<int>(v * t.height));
    const unsigned char* p = &t.rgba[(static_cast<size_t>(y) * t.width + x) * 4];
    return (p[0] + p[1] + p[2]) / 3.0f;
}

}  // namespace

TEST(TextureGenerator, EveryTextureIsWholeRepeatableAndTiles) {
    ASSERT_GE(generatedTextureNames().size(), 15u);
    std::set<std::string> names(generatedTextureNames().begin(), generatedTextureNames().end());
    EXPECT_EQ(names.size(), generatedTextureNames().size()) << "a name listed twice";
    for (const auto& name : generatedTextureNames()) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(isGeneratedTexture(name));
        GeneratedTexture t = generateTexture(name, 1);
        ASSERT_GE(t.width, 64);
        ASSERT_EQ(t.width, t.height);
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
            EXPECT_LT(seam, inside * 2.5 + 4.0) << (columns ? "left and right" : "bottom and top") << " edges do not meet";
        }
        for (size_t i = 0; i < t.normal.size(); i += 4) {
            float x = t.normal[i] / 127.5f - 1, y = t.normal[i + 1] / 127.5f - 1, z = t.normal[i + 2] / 127.5f - 1;
            ASSERT_NEAR(std::sqrt(x * x + y * y + z * z), 1.0f, 0.03f);
            ASSERT_GT(z, 0.0f) << "a normal facing into the surface";
            ASSERT_EQ(t.rgba[i + 3], 255) << "surfaces are opaque";
        }
    }
    EXPECT_NE(generateTexture("rock", 1).rgba, generateTexture("rock", 2).rgba) << "another seed, another rock";
    EXPECT_EQ(generateTexture("no such texture").width, 0);
    EXPECT_FALSE(isGeneratedTexture("no such texture"));
}

TEST(TextureGenerator, FeaturesWhereTheMaterialsExpectThem) {
    // The road's edge lines near u = 0.05 and 0.95 and its centre dash in the first half of v.
    GeneratedTexture road = generateTexture("road");
    float asphalt = brightnessAt(road, 0.3f, 0.3f);
    EXPECT_GT(brightnessAt(road, 0.05f, 0.3f), asphalt + 80);
    EXPECT_GT(brightnessAt(road, 0.95f, 0.8f), asphalt + 80);
    EXPECT_GT(brightnessAt(road, 0.5f, 0.25f), asphalt + 80);
    EXPECT_LT(brightnessAt(road, 0.5f, 0.8f), asphalt + 30) << "the gap between dashes";
    // The kerb: a red and white checker, two blocks a side.
    GeneratedTexture kerb = generateTexture("kerb");
    const unsigned char* red = &kerb.rgba[(static_cast<size_t>(kerb.height / 4) * kerb.width + kerb.width * 3 / 4) * 4];
    const unsigned char* white = &kerb.rgba[(static_cast<size_t>(kerb.height * 3 / 4) * kerb.width + kerb.width * 3 / 4) * 4];
    EXPECT_GT(red[0], red[1] + 80);
    EXPECT_GT(white[1], 180);
    // Paintable surfaces stay light, so an object's colour shows through them.
    for (const char* name : {"barrel", "container", "metal", "water", "sandstone"}) EXPECT_GT(brightnessAt(generateTexture(name), 0.3f, 0.3f), 150) << name;
}
