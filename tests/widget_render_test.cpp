// The widget test scene drawn by the game itself, offscreen, and looked at loosely: not
// blank, and each widget's colour where the layout puts it.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

struct Pixel {
    int r, g, b;
};

TEST(WidgetRender, WidgetTestSceneDrawsWhereTheLayoutSays) {
    // The game opens GL, whose drivers leak past exit: no leak checks for it, however this
    // test was started.
    const std::string game = std::string("ASAN_OPTIONS=detect_leaks=0 ") + RAMPRIDER_GAME_BINARY;
    if (std::system((game + " --has-window >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "this build cannot open a window";
    // Files of this process only: other build trees may run this test at the same time.
    const std::string base = ::testing::TempDir() + "ramprider_widget_test_" + std::to_string(getpid());
    const std::string shot = base + ".png";
    const std::string script = base + ".script";
    const std::string prefs = base + ".sqlite3";
    std::remove(shot.c_str());
    std::remove(prefs.c_str());
    {
        std::ofstream s(script);
        s << "wait-scene \"Widget Test\" 5\nset-field ProgressBar.value 62\nadvance 0.6\nscreenshot \"" << shot << "\"\n";
    }
    std::string cmd = "SDL_AUDIODRIVER=dummy " + game +
                      " --offscreen --scene \"Widget Test\" --script \"" + script + "\" --prefs \"" + prefs +
                      "\" --log /dev/null";
    int rc = std::system(cmd.c_str());
    std::remove(script.c_str());
    std::remove(prefs.c_str());
    if (rc != 0 && !std::ifstream(shot)) GTEST_SKIP() << "no offscreen GL here (exit " << rc << ")";
    ASSERT_EQ(rc, 0);

    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(shot.c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr);
    ASSERT_EQ(w, 1280);
    ASSERT_EQ(h, 720);
    auto at = [&](int x, int y) {
        unsigned char* p = px + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
        return Pixel{p[0], p[1], p[2]};
    };
    struct Spot {
        const char* what;
        int x, y;
        bool (*looks)(Pixel);
    } spots[] = {
        {"background", 100, 300, [](Pixel p) { return p.r < 40 && p.g < 40 && p.b < 60; }},
        {"dialog panel", 340, 180, [](Pixel p) { return p.b > 55 && p.b < 90 && p.r < 60; }},
        {"Play button", 400, 500, [](Pixel p) { return p.g > 150 && p.r < 90 && p.b < 120; }},
        {"Garage button", 880, 500, [](Pixel p) { return p.b > 180 && p.r < 90; }},
        {"progress fill (62 %)", 400, 260, [](Pixel p) { return p.r > 200 && p.g > 140 && p.b < 80; }},
        {"progress back", 880, 260, [](Pixel p) { return p.r < 40 && p.b < 50; }},
        {"toggle, on", 845, 320, [](Pixel p) { return p.g > 150 && p.r < 100; }},
        {"faded group, half see-through", 40, 666, [](Pixel p) { return p.r > 90 && p.r < 200 && p.g < 80; }},
        {"title text", 640, 48, [](Pixel p) { return p.r + p.g + p.b > 300; }},
    };
    for (auto& s : spots) {
        Pixel p = at(s.x, s.y);
        EXPECT_TRUE(s.looks(p)) << s.what << " at (" << s.x << ", " << s.y << ") is " << p.r << "," << p.g << "," << p.b;
    }
    stbi_image_free(px);
    std::remove(shot.c_str());
}

}  // namespace
